#include "framework/anim/QivAnim.h"
#include "framework/core/FormatString.h"
#include "tools/qan/QanWriter.h"

namespace Sorvan {

namespace {

// Reads the records and no image: each image record gets an empty entry.
class InspectedAnim : public QivAnim {
public:
    bool LoadSpriteImage(QAImage& image, const std::string&, const std::string&,
                         const std::string&) override {
        image.mImages.emplace_back();
        return true;
    }
};

std::string MatrixText(const Matrix3& m) {
    return FormatString("[%g %g %g %g | %g %g]", m.m[0][0], m.m[0][1], m.m[1][0], m.m[1][1], m.m[0][2],
                        m.m[1][2]);
}

void DumpSprite(std::string& out, const char* what, int index, const QASpriteDef& sprite) {
    out += FormatString("%s %d \"%s\" %g fps, %d frames, work area %d+%d, %d objects\n", what, index,
                        sprite.mName ? sprite.mName->c_str() : "", sprite.mFrameRate,
                        static_cast<int>(sprite.mFrames.size()), sprite.mWorkAreaStart,
                        sprite.mWorkAreaDuration, static_cast<int>(sprite.mObjects.size()));
    for (const auto& [label, frame] : sprite.mLabels)
        out += FormatString("  label \"%s\" frame %d\n", label.c_str(), frame);
    for (size_t i = 0; i < sprite.mFrames.size(); ++i) {
        const QAFrame& frame = sprite.mFrames[i];
        out += FormatString("  frame %d%s\n", static_cast<int>(i), frame.mStop ? " stop" : "");
        for (const QAObjectPos& p : frame.mObjects) {
            out += FormatString("    object %d %s %d%s%s%s", p.mObjectNum, p.mIsSprite ? "sprite" : "image",
                                p.mResNum, p.mAdditive ? " additive" : "", p.mName ? " named " : "",
                                p.mName ? p.mName->c_str() : "");
            if (p.mPreloadFrames) out += FormatString(" preload %d", p.mPreloadFrames);
            if (p.mTimeScale != 1.0f) out += FormatString(" timescale %g", p.mTimeScale);
            out += ' ';
            out += MatrixText(p.mTransform);
            if (p.mHasSrcRect)
                out += FormatString(" src %d,%d %dx%d", p.mSrcRect.mX, p.mSrcRect.mY, p.mSrcRect.mWidth,
                                    p.mSrcRect.mHeight);
            if (!p.mColor.IsWhite())
                out += FormatString(" colour %d,%d,%d,%d", p.mColor.mRed, p.mColor.mGreen, p.mColor.mBlue,
                                    p.mColor.mAlpha);
            if (p.mFrameNum) out += FormatString(" frame %d", p.mFrameNum);
            out += "\n";
        }
        for (const QACommand& c : frame.mCommands)
            out += FormatString("    command \"%s\" \"%s\"\n", c.mCommand.c_str(), c.mParam.c_str());
    }
}

} // namespace

bool LoadQanForInspection(const std::string& path, QivAnim& anim) {
    InspectedAnim inspected;
    bool ok = inspected.LoadQan(path);
    // The player keeps the definition; the inspecting subclass only decided how images load.
    anim.Unload();
    anim.mFileName = inspected.mFileName;
    anim.mVersion = inspected.mVersion;
    anim.mFrameRate = inspected.mFrameRate;
    anim.mAnimX = inspected.mAnimX, anim.mAnimY = inspected.mAnimY;
    anim.mAnimWidth = inspected.mAnimWidth, anim.mAnimHeight = inspected.mAnimHeight;
    anim.mImages = inspected.mImages;
    anim.mStructureSignature = inspected.mStructureSignature;
    anim.mError = inspected.mError;
    anim.mDef = inspected.mDef;
    if (anim.mDef) ++anim.mDef->mRefCount;
    anim.mMainInst = std::make_unique<QASpriteInst>();
    anim.mLoaded = ok;
    return ok;
}

std::string DumpQan(const QivAnim& anim) {
    std::string out = FormatString("qan version %d, frame rate %d, rect %d %d %d %d, %d images\n",
                                   anim.mVersion, anim.mFrameRate, anim.mAnimX, anim.mAnimY, anim.mAnimWidth,
                                   anim.mAnimHeight, static_cast<int>(anim.mImages.size()));
    for (size_t i = 0; i < anim.mImages.size(); ++i) {
        const QAImage& image = anim.mImages[i];
        out +=
            FormatString("image %d \"%s\" %dx%d cels%s, authored %dx%d, %s\n", static_cast<int>(i),
                         image.mName.c_str(), image.mCols, image.mRows, image.mDrawMode ? " additive" : "",
                         image.mAuthoredWidth, image.mAuthoredHeight, MatrixText(image.mTransform).c_str());
    }
    if (!anim.mDef) return out;
    for (size_t i = 0; i < anim.mDef->mSprites.size(); ++i)
        DumpSprite(out, "sprite", static_cast<int>(i), anim.mDef->mSprites[i]);
    if (anim.mDef->mMainSprite) DumpSprite(out, "main sprite", 0, *anim.mDef->mMainSprite);
    out += FormatString("structure checksum %08X\n", anim.mStructureSignature.GetCheckSum());
    return out;
}

} // namespace Sorvan
