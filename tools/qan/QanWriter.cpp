#include "tools/qan/QanWriter.h"

#include "framework/anim/QivAnim.h"
#include "framework/resources/Buffer.h"
#include "platform/os/FileSystem.h"

#include <cmath>
#include <map>

namespace Sorvan {

namespace {

constexpr int32_t kMagic = static_cast<int32_t>(0xBAF01954);

int32_t Round(double v) {
    if (!(v > -2147483648.0 && v < 2147483647.0))
        return v > 0 ? 0x7FFFFFFF : static_cast<int32_t>(0x80000000);
    return static_cast<int32_t>(std::lround(v));
}

bool FitsShort(int32_t v) {
    return v >= -32768 && v <= 32767;
}

void WriteCount(Buffer& b, size_t count) {
    if (count < 255) {
        b.WriteByte(static_cast<uint8_t>(count));
    } else {
        b.WriteByte(255);
        b.WriteShort(static_cast<int16_t>(std::min<size_t>(count, 32767)));
    }
}

// The 2 x 2 part: nothing for the identity, an angle when one reproduces it exactly, else 16.16.
enum class Linear { Identity, Angle, Matrix };

Linear ChooseLinear(const Matrix3& m, int version, int16_t* angle) {
    float m00 = m.m[0][0], m01 = m.m[0][1], m10 = m.m[1][0], m11 = m.m[1][1];
    if (m00 == 1 && m01 == 0 && m10 == 0 && m11 == 1) return Linear::Identity;
    double a = std::atan2(static_cast<double>(m10), static_cast<double>(m00));
    if (version == 2) a = -a; // that version stores the turn the other way
    int32_t thousandths = Round(a * 1000);
    if (FitsShort(thousandths)) {
        float r = static_cast<float>(static_cast<int16_t>(thousandths)) / 1000.0f;
        float c = std::cos(r), s = std::sin(r);
        if (version == 2) s = -s;
        if (c == m00 && -s == m01 && s == m10 && c == m11) {
            *angle = static_cast<int16_t>(thousandths);
            return Linear::Angle;
        }
    }
    return Linear::Matrix;
}

void WriteImage(Buffer& b, const QanImage& image, int version) {
    b.WriteString(image.name);
    if (version >= 4) {
        b.WriteShort(static_cast<int16_t>(image.authoredWidth));
        b.WriteShort(static_cast<int16_t>(image.authoredHeight));
    }
    const Matrix3& m = image.transform;
    if (version == 1) {
        b.WriteShort(static_cast<int16_t>(Round(std::atan2(m.m[1][0], m.m[0][0]) * 1000)));
    } else {
        b.WriteLong(Round(m.m[0][0] * 1310720.0));
        b.WriteLong(Round(m.m[0][1] * 1310720.0));
        b.WriteLong(Round(m.m[1][0] * 1310720.0));
        b.WriteLong(Round(m.m[1][1] * 1310720.0));
    }
    b.WriteShort(static_cast<int16_t>(Round(m.m[0][2] * 20.0)));
    b.WriteShort(static_cast<int16_t>(Round(m.m[1][2] * 20.0)));
}

void WriteAddition(Buffer& b, const QanAddition& a) {
    bool longNumber = a.objectNum < 0 || a.objectNum >= 0x7FF;
    uint16_t v = static_cast<uint16_t>(longNumber ? 0x7FF : a.objectNum);
    if (a.isSprite) v |= 0x8000;
    if (a.additive) v |= 0x4000;
    if (a.preloadFrames != 0) v |= 0x2000;
    if (a.name) v |= 0x1000;
    if (a.timeScale != 1.0f) v |= 0x0800;
    b.WriteShort(static_cast<int16_t>(v));
    if (longNumber) b.WriteLong(a.objectNum);
    b.WriteByte(static_cast<uint8_t>(a.resNum));
    if (a.preloadFrames != 0) b.WriteShort(static_cast<int16_t>(a.preloadFrames));
    if (a.name) b.WriteString(*a.name);
    if (a.timeScale != 1.0f) b.WriteLong(Round(a.timeScale * 65536.0));
}

void WriteMove(Buffer& b, const QanMove& move, int version) {
    bool longNumber = move.objectNum < 0 || move.objectNum >= 0x3FF;
    uint16_t v = static_cast<uint16_t>(longNumber ? 0x3FF : move.objectNum);
    int16_t angle = 0;
    Linear linear = ChooseLinear(move.transform, version, &angle);
    if (linear == Linear::Matrix) v |= 0x1000;
    if (linear == Linear::Angle) v |= 0x4000;
    int32_t tx = Round(move.transform.m[0][2] * 20.0), ty = Round(move.transform.m[1][2] * 20.0);
    bool longTranslation = !FitsShort(tx) || !FitsShort(ty);
    if (longTranslation) v |= 0x0800;
    if (move.srcRect) v |= 0x8000;
    if (move.color) v |= 0x2000;
    if (move.frameNum) v |= 0x0400;
    b.WriteShort(static_cast<int16_t>(v));
    if (longNumber) b.WriteLong(move.objectNum);
    const Matrix3& m = move.transform;
    if (linear == Linear::Matrix) {
        b.WriteLong(Round(m.m[0][0] * 65536.0));
        b.WriteLong(Round(m.m[0][1] * 65536.0));
        b.WriteLong(Round(m.m[1][0] * 65536.0));
        b.WriteLong(Round(m.m[1][1] * 65536.0));
    } else if (linear == Linear::Angle) {
        b.WriteShort(angle);
    }
    if (longTranslation) {
        b.WriteLong(tx);
        b.WriteLong(ty);
    } else {
        b.WriteShort(static_cast<int16_t>(tx));
        b.WriteShort(static_cast<int16_t>(ty));
    }
    if (move.srcRect) {
        b.WriteShort(static_cast<int16_t>(move.srcRect->mX * 20));
        b.WriteShort(static_cast<int16_t>(move.srcRect->mY * 20));
        b.WriteShort(static_cast<int16_t>(move.srcRect->mWidth * 20));
        b.WriteShort(static_cast<int16_t>(move.srcRect->mHeight * 20));
    }
    if (move.color) {
        b.WriteByte(static_cast<uint8_t>(move.color->mRed));
        b.WriteByte(static_cast<uint8_t>(move.color->mGreen));
        b.WriteByte(static_cast<uint8_t>(move.color->mBlue));
        b.WriteByte(static_cast<uint8_t>(move.color->mAlpha));
    }
    if (move.frameNum) b.WriteShort(static_cast<int16_t>(*move.frameNum));
}

void WriteFrame(Buffer& b, const QanFrame& frame, int version) {
    uint8_t flags = 0;
    if (!frame.removals.empty()) flags |= 0x01;
    if (!frame.additions.empty()) flags |= 0x02;
    if (!frame.moves.empty()) flags |= 0x04;
    if (frame.label) flags |= 0x08;
    if (frame.stop) flags |= 0x10;
    if (!frame.commands.empty()) flags |= 0x20;
    b.WriteByte(flags);
    if (!frame.removals.empty()) {
        WriteCount(b, frame.removals.size());
        for (int num : frame.removals) {
            if (num >= -32768 && num < 2047) {
                b.WriteShort(static_cast<int16_t>(num));
            } else {
                b.WriteShort(2047);
                b.WriteLong(num);
            }
        }
    }
    if (!frame.additions.empty()) {
        WriteCount(b, frame.additions.size());
        for (const QanAddition& a : frame.additions)
            WriteAddition(b, a);
    }
    if (!frame.moves.empty()) {
        WriteCount(b, frame.moves.size());
        for (const QanMove& m : frame.moves)
            WriteMove(b, m, version);
    }
    if (frame.label) b.WriteString(*frame.label);
    if (!frame.commands.empty()) {
        size_t count = std::min<size_t>(frame.commands.size(), 255);
        b.WriteByte(static_cast<uint8_t>(count));
        for (size_t i = 0; i < count; ++i) {
            b.WriteString(frame.commands[i].first);
            b.WriteString(frame.commands[i].second);
        }
    }
}

void WriteSprite(Buffer& b, const QanSprite& sprite, int version) {
    if (version >= 4) {
        b.WriteString(sprite.name);
        b.WriteLong(Round(sprite.frameRate * 65536.0));
    }
    b.WriteShort(static_cast<int16_t>(sprite.frames.size()));
    if (version >= 5) {
        int duration = sprite.workAreaDuration < 0
                           ? static_cast<int>(sprite.frames.size()) - 1 - sprite.workAreaStart
                           : sprite.workAreaDuration;
        b.WriteShort(static_cast<int16_t>(sprite.workAreaStart));
        b.WriteShort(static_cast<int16_t>(std::max(0, duration)));
    }
    for (const QanFrame& frame : sprite.frames)
        WriteFrame(b, frame, version);
}

} // namespace

std::string WriteQan(const QanFile& file) {
    Buffer b;
    b.WriteLong(kMagic);
    b.WriteLong(file.version);
    b.WriteByte(static_cast<uint8_t>(file.frameRate));
    b.WriteShort(file.x);
    b.WriteShort(file.y);
    b.WriteShort(static_cast<int16_t>(file.width));
    b.WriteShort(static_cast<int16_t>(file.height));
    b.WriteShort(static_cast<int16_t>(file.images.size()));
    for (const QanImage& image : file.images)
        WriteImage(b, image, file.version);
    b.WriteShort(static_cast<int16_t>(file.sprites.size()));
    for (const QanSprite& sprite : file.sprites)
        WriteSprite(b, sprite, file.version);
    if (file.version >= 4) b.WriteBoolean(file.hasMainSprite);
    if (file.version < 4 || file.hasMainSprite) WriteSprite(b, file.mainSprite, file.version);
    const uint8_t* data = b.GetDataPtr();
    return data ? std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(b.GetDataLen()))
                : std::string();
}

bool WriteQanFile(const std::string& path, const QanFile& file) {
    std::string bytes = WriteQan(file);
    return Platform::WriteFileAtomically(path, bytes.data(), bytes.size());
}

// --- From a loaded definition ---

namespace {

bool SameMatrix(const Matrix3& a, const Matrix3& b) {
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            if (a.m[r][c] != b.m[r][c]) return false;
    return true;
}

// Whether the object is the same one as in the previous frame, only moved.
bool SameObject(const QAObjectPos& a, const QAObjectPos& b) {
    return a.mIsSprite == b.mIsSprite && a.mAdditive == b.mAdditive && a.mResNum == b.mResNum &&
           a.mName == b.mName && a.mTimeScale == b.mTimeScale && b.mPreloadFrames == 0;
}

QanSprite SpriteOf(const QASpriteDef& def) {
    QanSprite sprite;
    sprite.name = def.mName ? *def.mName : std::string();
    sprite.frameRate = def.mFrameRate;
    sprite.workAreaStart = def.mWorkAreaStart;
    sprite.workAreaDuration = def.mWorkAreaDuration;
    std::map<int, std::string> labels;
    for (const auto& [label, frame] : def.mLabels)
        labels.emplace(frame, label);
    std::map<int, const QAObjectPos*> previous;
    for (size_t i = 0; i < def.mFrames.size(); ++i) {
        const QAFrame& f = def.mFrames[i];
        QanFrame frame;
        std::map<int, const QAObjectPos*> current;
        for (const QAObjectPos& p : f.mObjects)
            current[p.mObjectNum] = &p;
        for (const auto& [num, p] : previous) {
            auto it = current.find(num);
            if (it == current.end() || !SameObject(*p, *it->second)) frame.removals.push_back(num);
        }
        for (const QAObjectPos& p : f.mObjects) {
            auto it = previous.find(p.mObjectNum);
            bool added = it == previous.end() || !SameObject(*it->second, p);
            if (added) {
                QanAddition a;
                a.objectNum = p.mObjectNum;
                a.resNum = p.mResNum;
                a.isSprite = p.mIsSprite;
                a.additive = p.mAdditive;
                a.preloadFrames = p.mPreloadFrames;
                if (p.mName) a.name = *p.mName;
                a.timeScale = p.mTimeScale;
                frame.additions.push_back(a);
            }
            const QAObjectPos* before = added ? nullptr : it->second;
            QAObjectPos fresh;
            const QAObjectPos& base = before ? *before : fresh;
            bool moved = !SameMatrix(base.mTransform, p.mTransform) || base.mHasSrcRect != p.mHasSrcRect ||
                         (p.mHasSrcRect && !(base.mSrcRect == p.mSrcRect)) || !(base.mColor == p.mColor) ||
                         base.mFrameNum != p.mFrameNum;
            if (moved) {
                QanMove m;
                m.objectNum = p.mObjectNum;
                m.transform = p.mTransform;
                if (p.mHasSrcRect) m.srcRect = p.mSrcRect;
                if (!(base.mColor == p.mColor)) m.color = p.mColor;
                if (base.mFrameNum != p.mFrameNum) m.frameNum = p.mFrameNum;
                frame.moves.push_back(m);
            }
        }
        auto label = labels.find(static_cast<int>(i));
        if (label != labels.end()) frame.label = label->second;
        frame.stop = f.mStop;
        for (const QACommand& c : f.mCommands)
            frame.commands.emplace_back(c.mCommand, c.mParam);
        sprite.frames.push_back(std::move(frame));
        previous = std::move(current);
    }
    return sprite;
}

} // namespace

QanFile QanFileOf(const QivAnim& anim) {
    QanFile file;
    file.version = anim.mVersion;
    file.frameRate = anim.mFrameRate;
    file.x = static_cast<int16_t>(anim.mAnimX * 20);
    file.y = static_cast<int16_t>(anim.mAnimY * 20);
    file.width = static_cast<uint16_t>(anim.mAnimWidth * 20);
    file.height = static_cast<uint16_t>(anim.mAnimHeight * 20);
    for (const QAImage& record : anim.mImages) {
        QanImage image;
        image.name = record.mName;
        if (record.mCols != 1 || record.mRows != 1)
            image.name += " [" + std::to_string(record.mCols) + "," + std::to_string(record.mRows) + "]";
        if (record.mDrawMode == 1) image.name = "(add) " + image.name;
        image.authoredWidth = record.mAuthoredWidth;
        image.authoredHeight = record.mAuthoredHeight;
        image.transform = record.mTransform;
        file.images.push_back(image);
    }
    if (!anim.mDef) return file;
    for (const QASpriteDef& sprite : anim.mDef->mSprites)
        file.sprites.push_back(SpriteOf(sprite));
    file.hasMainSprite = anim.mDef->mMainSprite != nullptr;
    if (file.hasMainSprite) file.mainSprite = SpriteOf(*anim.mDef->mMainSprite);
    return file;
}

} // namespace Sorvan
