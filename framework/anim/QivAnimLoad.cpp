#include "framework/anim/AnimHost.h"
#include "framework/anim/QivAnim.h"
#include "framework/core/PathUtils.h"
#include "framework/core/Profiler.h"
#include "framework/core/StringUtil.h"
#include "framework/graphics/ImageOperations.h"
#include "framework/graphics/MemoryImage.h"

#include <cmath>
#include <cstdlib>
#include <functional>

namespace Sorvan {

namespace {

constexpr uint32_t kQanMagic = 0xBAF01954;
constexpr int kMaxObjectNumber = 65535;
// Instances one sprite may unfold into, and object slots over all of them (each instance holds one
// per object number of its sprite); nesting beyond these is a damaged file, not an animation.
constexpr int64_t kMaxInstances = 4096;
constexpr int64_t kMaxObjectSlots = int64_t{1} << 20;

// A count of removals, additions or moves: a byte, or 255 and an int16.
int ReadCount(Buffer& b) {
    int count = b.ReadByte();
    if (count == 255) count = b.ReadShort();
    return count < 0 ? 0 : count;
}

// Cuts "(options)" or "options$" and "[cols,rows]" out of an image name.
void SplitImageName(std::string& name, std::string& options, int& cols, int& rows) {
    size_t open = name.find('(');
    size_t close = open == std::string::npos ? std::string::npos : name.find(')', open);
    size_t dollar = name.find('$');
    if (close != std::string::npos) {
        options = LowerCase(name.substr(open + 1, close - open - 1));
        name = TrimString(name.substr(0, open) + name.substr(close + 1));
    } else if (dollar != std::string::npos) {
        options = LowerCase(name.substr(0, dollar));
        name = TrimString(name.substr(dollar + 1));
    }
    cols = rows = 1;
    open = name.find('[');
    close = open == std::string::npos ? std::string::npos : name.find(']', open);
    if (close == std::string::npos) return;
    std::string grid = LowerCase(name.substr(open + 1, close - open - 1));
    name = TrimString(name.substr(0, open) + name.substr(close + 1));
    size_t comma = grid.find(',');
    if (comma == std::string::npos) return;
    // A grid below one cel each way would divide by zero when cels are placed.
    cols = std::max(1, std::atoi(grid.substr(0, comma).c_str()));
    rows = std::max(1, std::atoi(grid.substr(comma + 1).c_str()));
}

void MakeWhitePixel(QAImage& record) {
    bool isNew = false;
    SharedImageRef ref = GetAnimSharedImage("!whitepixel", "", &isNew, true);
    if (!ref.GetMemoryImage() && ref.mSharedImage) {
        // The loader knows no file of this name: the entry takes an image of ours.
        ref.mSharedImage->mImage = new MemoryImage();
        isNew = true;
    }
    MemoryImage* image = ref.GetMemoryImage();
    if (!image) return;
    if (isNew) {
        image->Create(1, 1);
        image->mHasTrans = false;
        image->mHasAlpha = false;
        image->GetBits()[0] = 0xFFFFFFFF;
        image->BitsChanged();
    }
    record.mImages.push_back(ref);
}

} // namespace

bool QivAnim::LoadQan(const std::string& fileName) {
    ProfilerScope profile("QivAnim::LoadQan");
    mFileName = fileName;
    if (mDef) return false;
    mMainInst = std::make_unique<QASpriteInst>();
    mDef = new QAAnimDef();

    Buffer b;
    if (!ReadAnimFile(fileName, &b)) {
        mError = "Unable to load file: " + fileName;
        return false;
    }
    std::string dir = GetFileDir(fileName);

    if (static_cast<uint32_t>(b.ReadLong()) != kQanMagic) {
        mError = "Invalid header";
        return false;
    }
    mVersion = b.ReadLong();
    if (static_cast<uint32_t>(mVersion) > 5) {
        mError = "Invalid version";
        return false;
    }
    mFrameRate = b.ReadByte();
    mAnimX = b.ReadShort() / 20;
    mAnimY = b.ReadShort() / 20;
    mAnimWidth = static_cast<uint16_t>(b.ReadShort()) / 20;
    mAnimHeight = static_cast<uint16_t>(b.ReadShort()) / 20;
    int imageCount = std::max<int>(0, b.ReadShort());
    mImages.resize(static_cast<size_t>(imageCount));

    for (QAImage& record : mImages) {
        record.mDrawMode = 0;
        std::string name = ApplyRemaps(b.ReadString());
        std::string options;
        SplitImageName(name, options, record.mCols, record.mRows);
        if (options.find("add") != std::string::npos) record.mDrawMode = 1;
        if (mVersion >= 4) {
            record.mAuthoredWidth = b.ReadShort();
            record.mAuthoredHeight = b.ReadShort();
        } else {
            record.mAuthoredWidth = record.mAuthoredHeight = -1;
        }
        Matrix3& m = record.mTransform;
        if (mVersion == 1) {
            float angle = static_cast<float>(b.ReadShort()) / 1000.0f;
            float c = std::cos(angle), s = std::sin(angle);
            m.m[0][0] = c, m.m[0][1] = -s, m.m[1][0] = s, m.m[1][1] = c;
        } else {
            m.m[0][0] = static_cast<float>(b.ReadLong() / 1310720.0);
            m.m[0][1] = static_cast<float>(b.ReadLong() / 1310720.0);
            m.m[1][0] = static_cast<float>(b.ReadLong() / 1310720.0);
            m.m[1][1] = static_cast<float>(b.ReadLong() / 1310720.0);
        }
        m.m[0][2] = static_cast<float>(b.ReadShort() / 20.0);
        m.m[1][2] = static_cast<float>(b.ReadShort() / 20.0);
        record.mName = name;
        if (name.empty()) {
            MakeWhitePixel(record);
        } else {
            size_t start = 0;
            while (true) {
                size_t comma = name.find(',', start);
                std::string piece =
                    name.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                LoadSpriteImage(record, dir, piece, piece);
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        }
        if (!mError.empty()) return false;
        if (mMirrored && mNewImage)
            for (SharedImageRef& image : record.mImages)
                if (MemoryImage* mi = image.GetMemoryImage()) MirrorImage(mi);
        OnImageLoaded(record);
    }

    mImageOffset = static_cast<int>(b.GetReadBitPos() / 8);
    int spriteCount = std::max<int>(0, b.ReadShort());
    mDef->mSprites.resize(static_cast<size_t>(spriteCount));
    for (QASpriteDef& sprite : mDef->mSprites)
        if (!ReadSprite(b, sprite)) return false;
    bool hasMain = mVersion >= 4 ? b.ReadBoolean() : true;
    if (hasMain) {
        mDef->mMainSprite = std::make_unique<QASpriteDef>();
        if (!ReadSprite(b, *mDef->mMainSprite)) return false;
    }
    if (!CheckSpriteNesting()) return false;

    mLoaded = true;
    mRandomSeeded = false;
    return true;
}

bool QivAnim::ReadSprite(Buffer& b, QASpriteDef& sprite) {
    if (mVersion >= 4) {
        mDef->mNames.push_back(b.ReadString());
        sprite.mName = &mDef->mNames.back();
        mStructureSignature.WriteString(*sprite.mName);
        sprite.mFrameRate = static_cast<float>(b.ReadLong() / 65536.0);
    } else {
        sprite.mFrameRate = static_cast<float>(mFrameRate);
    }
    int frameCount = b.ReadShort();
    int start = 0, duration = frameCount - 1;
    if (mVersion >= 5) {
        start = b.ReadShort();
        duration = b.ReadShort();
    }
    mStructureSignature.WriteShort(static_cast<int16_t>(frameCount));
    frameCount = std::max(0, frameCount);
    sprite.mFrames.resize(static_cast<size_t>(frameCount));

    std::map<int, QAObjectPos> display;
    std::vector<QAObjectPos>& pool = sprite.mObjectPool;
    std::vector<std::pair<size_t, size_t>> ranges(static_cast<size_t>(frameCount)); // start, count
    bool preloadShown = false; // the last records copied hold preload frames, which apply once
    for (int i = 0; i < frameCount; ++i) {
        QAFrame& frame = sprite.mFrames[static_cast<size_t>(i)];
        int flags = b.ReadByte();
        if (flags & 0x01) {
            for (int n = ReadCount(b); n > 0; --n) {
                int num = b.ReadShort();
                if (num >= 2047) num = b.ReadLong();
                display.erase(num);
            }
        }
        if (flags & 0x02) {
            for (int n = ReadCount(b); n > 0; --n) {
                uint16_t v = static_cast<uint16_t>(b.ReadShort());
                QAObjectPos pos;
                pos.mObjectNum = v & 0x7FF;
                if (pos.mObjectNum == 0x7FF) pos.mObjectNum = b.ReadLong();
                pos.mResNum = b.ReadByte();
                pos.mIsSprite = (v & 0x8000) != 0;
                pos.mAdditive = (v & 0x4000) != 0;
                if (v & 0x2000) pos.mPreloadFrames = b.ReadShort();
                if (v & 0x1000) {
                    mDef->mNames.push_back(b.ReadString());
                    pos.mName = &mDef->mNames.back();
                }
                if (v & 0x0800) {
                    pos.mTimeScale = static_cast<float>(b.ReadLong() / 65536.0);
                    // A scale that would stop or reverse time counts as none.
                    if (!(pos.mTimeScale > 0)) pos.mTimeScale = 1.0f;
                }
                if (pos.mObjectNum < 0 || pos.mObjectNum > kMaxObjectNumber) {
                    mError = "Invalid object number: " + std::to_string(pos.mObjectNum);
                    return false;
                }
                size_t limit = pos.mIsSprite ? mDef->mSprites.size() : mImages.size();
                if (static_cast<size_t>(pos.mResNum) >= limit) {
                    mError = std::string("Invalid ") + (pos.mIsSprite ? "sprite" : "image") +
                             " number: " + std::to_string(pos.mResNum);
                    return false;
                }
                if (sprite.mObjects.size() <= static_cast<size_t>(pos.mObjectNum))
                    sprite.mObjects.resize(static_cast<size_t>(pos.mObjectNum) + 1);
                QAObjectDef& object = sprite.mObjects[static_cast<size_t>(pos.mObjectNum)];
                object.mName = pos.mName;
                object.mSprite = pos.mIsSprite ? &mDef->mSprites[static_cast<size_t>(pos.mResNum)] : nullptr;
                display.emplace(pos.mObjectNum, pos);
            }
        }
        if (flags & 0x04) {
            for (int n = ReadCount(b); n > 0; --n) {
                uint16_t v = static_cast<uint16_t>(b.ReadShort());
                int num = v & 0x3FF;
                if (num == 0x3FF) num = b.ReadLong();
                Matrix3 m;
                if (v & 0x1000) {
                    m.m[0][0] = static_cast<float>(b.ReadLong() / 65536.0);
                    m.m[0][1] = static_cast<float>(b.ReadLong() / 65536.0);
                    m.m[1][0] = static_cast<float>(b.ReadLong() / 65536.0);
                    m.m[1][1] = static_cast<float>(b.ReadLong() / 65536.0);
                } else if (v & 0x4000) {
                    float angle = static_cast<float>(b.ReadShort()) / 1000.0f;
                    float c = std::cos(angle), s = std::sin(angle);
                    if (mVersion == 2) s = -s;
                    m.m[0][0] = c, m.m[0][1] = -s, m.m[1][0] = s, m.m[1][1] = c;
                }
                if (v & 0x0800) {
                    m.m[0][2] = static_cast<float>(b.ReadLong() / 20.0);
                    m.m[1][2] = static_cast<float>(b.ReadLong() / 20.0);
                } else {
                    m.m[0][2] = static_cast<float>(b.ReadShort() / 20.0);
                    m.m[1][2] = static_cast<float>(b.ReadShort() / 20.0);
                }
                Rect rect;
                if (v & 0x8000) {
                    rect.mX = b.ReadShort() / 20;
                    rect.mY = b.ReadShort() / 20;
                    rect.mWidth = b.ReadShort() / 20;
                    rect.mHeight = b.ReadShort() / 20;
                }
                Color color;
                if (v & 0x2000) {
                    color.mRed = b.ReadByte();
                    color.mGreen = b.ReadByte();
                    color.mBlue = b.ReadByte();
                    color.mAlpha = b.ReadByte();
                }
                int frameNum = (v & 0x0400) ? b.ReadShort() : 0;
                auto it = display.find(num);
                if (it == display.end()) continue;
                QAObjectPos& pos = it->second;
                pos.mTransform = m;
                pos.mHasSrcRect = (v & 0x8000) != 0;
                if (v & 0x8000) pos.mSrcRect = rect;
                if (v & 0x2000) pos.mColor = color;
                if (v & 0x0400) pos.mFrameNum = frameNum;
            }
        }
        if (flags & 0x08) sprite.mLabels.emplace(UpperCase(ApplyRemaps(b.ReadString())), i);
        if (flags & 0x10) frame.mStop = true;
        if (flags & 0x20) {
            for (int n = b.ReadByte(); n > 0; --n) {
                QACommand command;
                command.mCommand = ApplyRemaps(b.ReadString());
                command.mParam = ApplyRemaps(b.ReadString());
                frame.mCommands.push_back(std::move(command));
            }
        }
        // A frame that changes nothing shows what the frame before it showed: it shares its records.
        bool same = i > 0 && (flags & 0x07) == 0 && !preloadShown;
        if (same) {
            ranges[static_cast<size_t>(i)] = ranges[static_cast<size_t>(i) - 1];
            continue;
        }
        if (pool.capacity() < pool.size() + display.size())
            pool.reserve(pool.size() + display.size() * static_cast<size_t>(std::min(frameCount - i, 64)) +
                         pool.size() / 2);
        ranges[static_cast<size_t>(i)] = {pool.size(), display.size()};
        preloadShown = false;
        for (auto& [num, pos] : display) {
            pool.push_back(pos);
            preloadShown = preloadShown || pos.mPreloadFrames != 0;
            pos.mPreloadFrames = 0;
        }
    }
    for (int i = 0; i < frameCount; ++i)
        sprite.mFrames[static_cast<size_t>(i)].mObjects = std::span<QAObjectPos>(
            pool.data() + ranges[static_cast<size_t>(i)].first, ranges[static_cast<size_t>(i)].second);
    if (sprite.mFrames.empty()) sprite.mFrames.resize(1);
    // The work area lies inside the timeline, so the loop always lands on a frame.
    int last = static_cast<int>(sprite.mFrames.size()) - 1;
    start = std::clamp(start, 0, last);
    duration = std::clamp(duration, 0, last - start);
    sprite.mWorkAreaStart = start;
    sprite.mWorkAreaDuration = duration;
    for (const QAObjectDef& object : sprite.mObjects)
        mStructureSignature.WriteBoolean(object.mSprite != nullptr);
    return true;
}

// A sprite that contains itself, or nesting that unfolds into too many instances or object slots,
// cannot be played.
bool QivAnim::CheckSpriteNesting() {
    struct Size {
        int64_t instances = 0, slots = 0;
    };
    std::map<const QASpriteDef*, Size> sizes; // instances -1 while being counted
    std::function<bool(const QASpriteDef*, Size*)> count = [&](const QASpriteDef* sprite, Size* out) {
        auto [it, inserted] = sizes.emplace(sprite, Size{-1, 0});
        if (!inserted) {
            *out = it->second;
            return out->instances >= 0;
        }
        Size total{1, static_cast<int64_t>(sprite->mObjects.size())};
        for (const QAObjectDef& object : sprite->mObjects) {
            if (!object.mSprite) continue;
            Size child;
            if (!count(object.mSprite, &child)) return false;
            total.instances += child.instances;
            total.slots += child.slots;
            if (total.instances > kMaxInstances || total.slots > kMaxObjectSlots) return false;
        }
        sizes[sprite] = total;
        *out = total;
        return true;
    };
    Size size;
    bool ok = !mDef->mMainSprite || count(mDef->mMainSprite.get(), &size);
    for (const QASpriteDef& sprite : mDef->mSprites)
        ok = ok && count(&sprite, &size);
    if (!ok) mError = "Invalid sprite nesting";
    return ok;
}

SharedImageRef QivAnim::LoadImage(const std::string& directory, const std::string& displayName,
                                  const std::string& fileName) {
    if (fileName.empty()) {
        mError = "No image file name specified";
        return SharedImageRef();
    }
    for (const std::string& searchPath : mImageSearchPaths) {
        std::string path = GetPathFrom(searchPath, directory);
        if (!path.empty() && path.back() != '\\') path += '\\';
        path += fileName;
        SharedImageRef ref = GetAnimSharedImage(path, mMirrored ? "MIRRORED" : "", &mNewImage, true);
        if (MemoryImage* image = ref.GetMemoryImage()) {
            image->Palletize();
            return ref;
        }
    }
    mError = "Unable to load image: " + fileName + " (" + displayName + ")";
    return SharedImageRef();
}

bool QivAnim::LoadSpriteImage(QAImage& record, const std::string& directory, const std::string& displayName,
                              const std::string& fileName) {
    SharedImageRef ref = LoadImage(directory, displayName, fileName);
    MemoryImage* image = ref.GetMemoryImage();
    if (!image) return false;
    image->mNumCols = record.mCols;
    image->mNumRows = record.mRows;
    if (record.mImages.empty() && record.mAuthoredWidth != -1 && record.mAuthoredHeight != -1) {
        record.mTransform.m[0][2] -=
            (static_cast<float>(image->mWidth) - static_cast<float>(record.mAuthoredWidth) * mImageScale) /
            static_cast<float>(record.mCols + 1);
        record.mTransform.m[1][2] -=
            (static_cast<float>(image->mHeight) - static_cast<float>(record.mAuthoredHeight) * mImageScale) /
            static_cast<float>(record.mRows + 1);
    }
    record.mImages.push_back(ref);
    return true;
}

} // namespace Sorvan
