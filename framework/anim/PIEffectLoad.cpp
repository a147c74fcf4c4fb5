// The effect file in its two forms, read into the definition and the running layers.
#include "framework/anim/AnimHost.h"
#include "framework/anim/PIEffect.h"
#include "framework/core/PathUtils.h"
#include "framework/core/Profiler.h"
#include "framework/core/StringUtil.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/resources/PakInterface.h"
#include "framework/resources/imagelib/ImageLib.h"

#include <algorithm>
#include <cstdlib>

namespace Sorvan {

namespace {

// Start states beyond this are taken for damage rather than data.
constexpr int32_t kMaxStartStateBytes = 16 << 20;

void Skip(PIEffect* e, int bytes) {
    uint8_t scratch[64];
    while (bytes > 0) {
        int n = bytes > 64 ? 64 : bytes;
        e->ReadBytes(scratch, n);
        bytes -= n;
    }
}

} // namespace

std::string PIEffect::ReadClassName() {
    uint16_t tag = static_cast<uint16_t>(ReadShort());
    std::string name;
    if (tag == 0xFFFF) {
        ReadShort(); // schema number
        int n = ReadShort();
        if (n > 0) {
            name.resize(static_cast<size_t>(n));
            ReadBytes(name.data(), n);
        }
        mClassNames.push_back(name);
        mClassNames.push_back(name);
    } else if (tag & 0x8000) {
        size_t index = tag & 0x7FFF;
        if (index >= mClassNames.size()) {
            SetError("Bad class index " + std::to_string(index) + " (the class table holds " +
                     std::to_string(mClassNames.size()) + ")");
            mStopReading = true; // nothing after a broken tag can be trusted
            return name;
        }
        name = mClassNames[index];
        mClassNames.push_back(name);
    } else {
        name.resize(tag);
        if (tag > 0) ReadBytes(name.data(), tag);
        mClassNames.push_back(name);
        mClassNames.push_back(name);
    }
    return name;
}

bool PIEffect::ExpectClass(const std::string& expected) {
    if (mCompact) return true;
    std::string name = ReadClassName();
    if (name != expected) return SetError("Expected '" + expected + "'");
    return true;
}

bool PIEffect::CheckRecord(const char* what) {
    if (!Stopped()) return true;
    SetError(std::string("Unexpected end of file before ") + what);
    return false;
}

void PIEffect::ReadValue(PIValue& value) {
    ProfilerScope profile("PIEffect::ReadValue");
    int count;
    bool curved = false;
    bool timeOmitted = false;
    int firstValueCode = 0;
    if (mCompact) {
        uint8_t h = ReadByte();
        count = h & 7;
        if (count == 7) count = ReadShort();
        curved = (h & 8) != 0 && count >= 2;
        timeOmitted = (h & 16) != 0;
        firstValueCode = (h >> 5) & 3;
    } else {
        count = ReadShort();
    }
    if (count < 0) count = 0;
    std::vector<PIValueKey> keys(static_cast<size_t>(count));
    std::vector<PITangents> tangents(static_cast<size_t>(count));
    for (int i = 0; i < count && !Stopped(); ++i) {
        PIValueKey& k = keys[i];
        PITangents& t = tangents[i];
        if (mCompact) {
            k.time = i == 0 && timeOmitted ? 0.0f : ReadFloat();
            k.value = i == 0 && firstValueCode ? static_cast<float>(firstValueCode - 1) : ReadFloat();
            if (curved) t = {ReadFloat(), ReadFloat(), ReadFloat(), ReadFloat()};
        } else {
            std::string cls = ReadClassName();
            if (cls == "CDataKey")
                k.time = static_cast<float>(ReadLong());
            else if (cls == "CDataOverLifeKey")
                k.time = ReadFloat();
            else {
                SetError("CDataKey or CDataOverLifeKey expected");
                continue;
            }
            k.value = ReadFloat();
            t = {ReadFloat(), ReadFloat(), ReadFloat(), ReadFloat()};
            ReadLong();
            if ((ReadLong() & 1) == 0) curved = true;
        }
    }
    curved = curved && count >= 2;
    if (!curved && count == 2 && keys[0].value == keys[1].value) keys.pop_back();
    if (curved)
        value.SetCurved(keys, tangents);
    else
        value.SetLinear(keys);
}

void PIEffect::ReadPath(PIPath& path) {
    int count = ReadShort();
    if (count < 0) count = 0;
    bool curved = false;
    if (mCompact && count > 1) curved = ReadByte() != 0;
    std::vector<PIPathKey> keys(static_cast<size_t>(count));
    std::vector<PITangents> tangents(static_cast<size_t>(count));
    for (int i = 0; i < count && !Stopped(); ++i) {
        if (!mCompact) ExpectClass("CKey");
        keys[i].time = static_cast<float>(ReadLong());
        keys[i].x = ReadFloat();
        keys[i].y = ReadFloat();
        if (!mCompact || curved) tangents[i] = {ReadFloat(), ReadFloat(), ReadFloat(), ReadFloat()};
        if (!mCompact) {
            ReadLong();
            if ((ReadLong() & 1) == 0) curved = true;
        }
    }
    if (curved && count > 1)
        path.SetCurved(keys, tangents);
    else
        path.SetLinear(keys);
}

void PIEffect::ReadCEPoints(std::vector<PIPath>& points) {
    int count = ReadShort();
    for (int i = 0; i < count && !Stopped(); ++i) {
        ExpectClass("CEPoint");
        ReadLong();
        ReadLong();
        PIPath p;
        ReadPointKeys(p);
        points.push_back(std::move(p));
    }
}

void PIEffect::ReadPointKeys(PIPath& path) {
    int count = ReadShort();
    if (count < 0) count = 0;
    std::vector<PIPathKey> keys;
    for (int i = 0; i < count && !Stopped(); ++i) {
        if (!mCompact) ExpectClass("CPointKey");
        PIPathKey k;
        k.time = static_cast<float>(ReadLong());
        k.x = ReadFloat();
        k.y = ReadFloat();
        keys.push_back(k);
    }
    std::vector<PIPathKey> all = path.mKeys;
    all.insert(all.end(), keys.begin(), keys.end());
    path.SetLinear(all);
}

bool PIEffect::ReadTexture(int number, int* frameCounter) {
    (void)number;
    ProfilerScope profile("Loading textures");
    if (!CheckRecord("a texture")) return false;
    ExpectClass("CMultiTexture");
    PITexture texture;
    texture.name = ReadString();
    int frames = ReadShort();
    if (mCompact) {
        int rows = ReadShort();
        // No frames or no rows would divide by zero when cels are laid out and frames chosen: one each.
        texture.frameCount = frames < 1 ? 1 : frames;
        texture.rowCount = rows < 1 ? 1 : rows;
        texture.padded = ReadBool();
        texture.imageFile = ReadString();
        texture.image = GetImage(&texture, texture.imageFile);
        if (MemoryImage* image = texture.image.GetMemoryImage()) {
            if (image->mNumRows == 1 && image->mNumCols == 1) {
                image->mNumRows = texture.rowCount;
                int cols = texture.frameCount / texture.rowCount;
                image->mNumCols = cols < 1 ? 1 : cols;
            }
            PrepareImage(image);
        } else {
            SetError("Unable to load image: " + texture.imageFile);
        }
    } else {
        texture.frameCount = frames < 1 ? 1 : frames;
        texture.padded = false;
        for (int f = 0; f < frames; ++f) {
            if (!CheckRecord("a texture frame")) return false;
            ExpectClass("CTexture");
            ReadString(); // frame name
            ReadLong();
            int32_t width = ReadLong();
            int32_t height = ReadLong();
            int32_t bits = ReadLong();
            ReadLong();
            if (width < 0 || height < 0 || int64_t(width) * int64_t(height) > ImageLib::kMaxImagePixels) {
                SetError("Bad texture size " + std::to_string(width) + " x " + std::to_string(height) +
                         " in texture '" + texture.name + "'");
                mStopReading = true;
                return false;
            }
            // The pixels are read before the image is made, so a damaged size costs no more memory
            // than the file holds.
            std::vector<uint32_t> pixels;
            for (int32_t y = 0; y < height && width > 0; ++y) {
                for (int32_t x = 0; x < width; ++x) {
                    uint8_t c[4];
                    if (bits == 8) {
                        ReadBytes(c, 1);
                        pixels.push_back(static_cast<uint32_t>(c[0]) << 24 | 0x00FFFFFFu);
                    } else {
                        ReadBytes(c, 4);
                        pixels.push_back(static_cast<uint32_t>(c[3]) << 24 |
                                         static_cast<uint32_t>(c[0]) << 16 |
                                         static_cast<uint32_t>(c[1]) << 8 | c[2]);
                    }
                }
                if (!CheckRecord("the end of a texture's pixels")) return false;
            }
            bool isNew = false;
            std::string name = "!" + mFileName + ":" + std::to_string((*frameCounter)++);
            // The variant "!", where the effect's own rule gives an empty one: the shared-image store
            // makes an empty image only for a variant that starts with "!" and decodes the file of the
            // name otherwise, and no file is named "!<effect>:n", so with an empty variant every effect
            // with pictures would fail to load (an obvious fault).
            SharedImageRef ref = GetAnimSharedImage(name, "!", &isNew, true);
            MemoryImage* image = ref.GetMemoryImage();
            if (!image) {
                SetError("Unable to load image: " + name);
                mStopReading = true;
                return false;
            }
            image->Create(width, height);
            PrepareImage(image);
            if (uint32_t* px = image->GetBits(); px && !pixels.empty())
                std::copy(pixels.begin(), pixels.end(), px);
            if (isNew) image->BitsChanged();
            texture.frames.push_back(ref);
        }
    }
    mDef->textures.push_back(std::move(texture));
    return true;
}

void PIEffect::ReadParticleType(PIParticleType& pt) {
    ExpectClass("CEmParticleType");
    Skip(this, 16 * 4);
    pt.additive = ReadBool();
    pt.attachedToEmitter = ReadBool();
    pt.darkPass = ReadBool();
    pt.followEmitter = ReadBool();
    pt.followAmount = ReadFloat();
    pt.flipX = ReadBool();
    pt.flipY = ReadBool();
    pt.randomStartFrame = ReadBool();
    pt.colorRepeat = ReadLong();
    pt.alphaRepeat = ReadLong();
    ReadBool();
    pt.name = ReadString();
    pt.alignToMotion = ReadBool();
    pt.randomAngle = ReadBool();
    pt.keepAligned = ReadBool();
    pt.startAngle = ReadLong();
    pt.alignAngle = ReadLong();
    pt.frameSkip = ReadLong();
    pt.randomColor = ReadBool();
    ReadLong();
    pt.textureIndex = ReadLong();
    int colors = ReadShort();
    for (int i = 0; i < colors && !Stopped(); ++i) {
        ExpectClass("CColorPoint");
        uint8_t r = ReadByte(), g = ReadByte(), b = ReadByte();
        float pos = ReadFloat();
        pt.colorPoints.push_back({0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b, pos});
    }
    int alphas = ReadShort();
    for (int i = 0; i < alphas && !Stopped(); ++i) {
        ExpectClass("CAlphaPoint");
        int a = ReadByte();
        float pos = ReadFloat();
        pt.alphaPoints.push_back({a, pos});
    }
    for (int v = 0; v <= PT_VISIBILITY && !Stopped(); ++v)
        ReadValue(pt.values[v]);
    float cx = ReadFloat(), cy = ReadFloat();
    pt.centerX = cx;
    pt.centerY = cy;
    if (!mCompact && pt.textureIndex >= 0 && pt.textureIndex < static_cast<int>(mDef->textures.size())) {
        const PITexture& t = mDef->textures[pt.textureIndex];
        if (!t.frames.empty())
            if (MemoryImage* image = t.frames[0].GetMemoryImage()) {
                if (image->mWidth > 0) pt.centerX = cx / static_cast<double>(image->mWidth);
                if (image->mHeight > 0) pt.centerY = cy / static_cast<double>(image->mHeight);
            }
    }
    ReadLong();
    ReadLong();
    pt.uniformSize = ReadBool();
    ReadValue(pt.values[PT_SIZE_Y]);
    ReadValue(pt.values[PT_SIZE_Y_VARIATION]);
    ReadValue(pt.values[PT_SIZE_Y_OVER_LIFE]);
    pt.randomAngleRange = ReadLong();
    pt.randomAngleOffset = ReadLong();
    pt.imageColorOnce = ReadBool();
    pt.imageColorAlways = ReadBool();
    pt.useEmitterAngle = ReadBool();
    ReadValue(pt.values[PT_EMISSION_ANGLE]);
    ReadValue(pt.values[PT_EMISSION_RANGE]);
    ReadLong();
    PIValue discarded;
    ReadValue(discarded);
    pt.randomColorPoint = ReadBool();
    pt.imageAlphaAlways = ReadBool();
    pt.colorByIndex = ReadBool();
    pt.particlesPerColor = ReadLong();
    pt.imageAlphaOnce = ReadBool();
    if (!Stopped() && (pt.textureIndex < 0 || pt.textureIndex >= static_cast<int>(mDef->textures.size()))) {
        SetError("Bad texture index " + std::to_string(pt.textureIndex) + " in particle type '" + pt.name +
                 "' (the file has " + std::to_string(mDef->textures.size()) + " textures)");
        mStopReading = true;
    }
}

void PIEffect::ReadEmitterType(PIEmitterType& type) {
    ExpectClass("CEmitterType");
    int objectIndex = static_cast<int>(mClassNames.size());
    mDef->objectIndexToEmitterType[objectIndex] = static_cast<int>(&type - mDef->emitterTypes.data());
    ReadLong();
    type.name = ReadString();
    ReadBool();
    ReadLong();
    type.newestFirst = ReadBool();
    int count = ReadShort();
    for (int i = 0; i < count; ++i) {
        if (!CheckRecord("a particle type")) return;
        PIParticleType pt;
        ReadParticleType(pt);
        if (type.newestFirst)
            type.particleTypes.insert(type.particleTypes.begin(), std::move(pt));
        else
            type.particleTypes.push_back(std::move(pt));
    }
    ReadLong();
    for (int v = 0; v < ET_VALUE_COUNT && !Stopped(); ++v)
        ReadValue(type.values[v]);
    ReadLong();
    ReadLong();
}

void PIEffect::ReadEmitter(PIEmitterDef& d, std::vector<bool>& typeUsed) {
    ExpectClass("CEmitter");
    Skip(this, 14 * 4);
    d.warmUpFrames = ReadLong();
    ReadLong();
    d.name = ReadString();
    d.shape = ReadLong();
    ReadLong();
    ReadLong();
    bool round = ReadBool();
    if (round && d.shape == SHAPE_ELLIPSE) d.shape = SHAPE_CIRCLE;
    d.sideFlip = ReadBool();
    d.sideRandom = ReadBool();
    uint8_t r = static_cast<uint8_t>(ReadLong()), g = static_cast<uint8_t>(ReadLong()),
            b = static_cast<uint8_t>(ReadLong());
    d.tint = 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    ReadLong();
    d.pointCount = ReadLong();
    d.emitterTypeIndex = ReadLong();
    int types = static_cast<int>(mDef->emitterTypes.size());
    if (!Stopped() && (d.emitterTypeIndex < 0 || d.emitterTypeIndex >= types)) {
        SetError("Bad emitter type index " + std::to_string(d.emitterTypeIndex) + " in emitter '" + d.name +
                 "' (the file has " + std::to_string(types) + " emitter types)");
        mStopReading = true;
        return;
    }
    ReadPath(d.path);
    ReadCEPoints(d.points);
    for (int v = 0; v <= EM_HEIGHT && !Stopped(); ++v)
        ReadValue(d.values[v]);
    d.rowCount = ReadLong();
    ReadLong();
    ReadValue(d.values[EM_SIZE_Y_SCALE]);
    ReadLong();
    ReadValue(d.values[EM_UNUSED_18]);
    int names = ReadShort();
    for (int i = 0; i < names && !Stopped(); ++i)
        d.imageNames.push_back(ReadString());
    d.maskFlag = ReadBool();
    ReadString();
    ReadLong();
    ReadLong();
    d.maskInverted = ReadBool();
    ReadLong();
    ReadLong();
    d.emitsEmitters = ReadBool();
    int extras = ReadShort();
    for (int i = 0; i < extras && !Stopped(); ++i) {
        int index = ReadShort();
        if (!mCompact) {
            auto [it, inserted] = mDef->objectIndexToEmitterType.try_emplace(index, 0);
            index = it->second;
        }
        if (index < 0 || index >= types) {
            SetError("Bad extra emitter type index " + std::to_string(index) + " in emitter '" + d.name +
                     "' (the file has " + std::to_string(types) + " emitter types)");
            mStopReading = true;
            return;
        }
        d.extraEmitterTypes.push_back(index);
    }
    ReadLong();
    ReadLong();
    ReadLong();
    if (Stopped()) return;
    typeUsed[d.emitterTypeIndex] = true;
    for (int t : d.extraEmitterTypes)
        typeUsed[t] = true;
}

void PIEffect::ReadLayer(PILayerDef& layer, std::vector<bool>& typeUsed) {
    ExpectClass("CLayer");
    layer.name = ReadString();
    int emitters = ReadShort();
    if (emitters < 0) emitters = 0;
    for (int i = 0; i < emitters; ++i) {
        if (!CheckRecord("an emitter")) return;
        layer.emitters.emplace_back();
        ReadEmitter(layer.emitters.back(), typeUsed);
    }
    int deflectors = ReadShort();
    for (int i = 0; i < deflectors; ++i) {
        if (!CheckRecord("a deflector")) return;
        PIDeflector d;
        ExpectClass("CDeflector");
        d.name = ReadString();
        d.bounceFactor = ReadFloat();
        d.chance = ReadFloat();
        d.thickness = ReadFloat();
        d.visibleInGame = ReadBool();
        ReadPath(d.path);
        ReadCEPoints(d.points);
        d.transformedPoints.assign(d.points.size(), PointD{0, 0});
        ReadValue(d.onOff);
        ReadValue(d.angle);
        layer.deflectors.push_back(std::move(d));
    }
    int blockers = ReadShort();
    for (int i = 0; i < blockers; ++i) {
        if (!CheckRecord("a blocker")) return;
        PIBlocker b;
        ExpectClass("CBlocker");
        b.name = ReadString();
        Skip(this, 5 * 4);
        ReadPath(b.path);
        ReadCEPoints(b.points);
        ReadValue(b.onOff);
        ReadValue(b.angle);
        layer.blockers.push_back(std::move(b));
    }
    ReadPath(layer.path);
    layer.initialPosition = layer.path.GetPosition(0);
    ReadValue(layer.angle);
    ReadString();
    Skip(this, 32);
    int names = ReadShort();
    for (int i = 0; i < names && !Stopped(); ++i)
        ReadString();
    Skip(this, 36);
    int forces = ReadShort();
    for (int i = 0; i < forces; ++i) {
        if (!CheckRecord("a force")) return;
        PIForce f;
        ExpectClass("CForce");
        f.name = ReadString();
        f.visibleInGame = ReadBool();
        ReadPath(f.path);
        ReadValue(f.onOff);
        PIValue discarded;
        ReadValue(discarded);
        ReadValue(f.strength);
        ReadValue(f.width);
        ReadValue(f.height);
        ReadValue(f.angle);
        ReadValue(f.direction);
        layer.forces.push_back(std::move(f));
    }
    Skip(this, 28);
}

void PIEffect::PruneUnused(std::vector<bool>& typeUsed) {
    PIEffectDef& def = *mDef;
    std::vector<bool> textureUsed(def.textures.size(), false);
    for (size_t t = 0; t < def.emitterTypes.size(); ++t)
        if (typeUsed[t])
            for (const PIParticleType& pt : def.emitterTypes[t].particleTypes)
                if (pt.textureIndex >= 0 && pt.textureIndex < static_cast<int>(textureUsed.size()))
                    textureUsed[pt.textureIndex] = true;
    std::vector<int> typeMap(def.emitterTypes.size(), -1), textureMap(def.textures.size(), -1);
    std::vector<PIEmitterType> types;
    for (size_t t = 0; t < def.emitterTypes.size(); ++t)
        if (typeUsed[t]) {
            typeMap[t] = static_cast<int>(types.size());
            types.push_back(std::move(def.emitterTypes[t]));
        }
    std::vector<PITexture> textures;
    for (size_t t = 0; t < def.textures.size(); ++t)
        if (textureUsed[t]) {
            textureMap[t] = static_cast<int>(textures.size());
            textures.push_back(std::move(def.textures[t]));
        }
    def.emitterTypes = std::move(types);
    def.textures = std::move(textures);
    for (PIEmitterType& t : def.emitterTypes)
        for (PIParticleType& pt : t.particleTypes)
            pt.textureIndex = textureMap[pt.textureIndex];
    for (PILayerDef& l : def.layers)
        for (PIEmitterDef& e : l.emitters) {
            e.emitterTypeIndex = typeMap[e.emitterTypeIndex];
            for (int& x : e.extraEmitterTypes)
                x = typeMap[x];
        }
}

void PIEffect::ReadTrailer() {
    uint8_t r = static_cast<uint8_t>(ReadLong()), g = static_cast<uint8_t>(ReadLong()),
            b = static_cast<uint8_t>(ReadLong());
    mBackgroundColor = Color(r, g, b, 255);
    ReadLong();
    ReadLong();
    mFramesPerSecond = ReadShort();
    ReadShort();
    ReadShort();
    mWidth = ReadLong();
    mHeight = ReadLong();
    Skip(this, 5 * 4);
    mStartFrame = ReadLong();
    mLastFrame = ReadLong();
    ReadString();
    ReadByte();
    ReadShort();
    ReadShort();
    if (mCompact && mVersion >= 1) {
        int32_t n = ReadLong();
        if (n > kMaxStartStateBytes) {
            SetError("Bad start state length " + std::to_string(n));
            mStopReading = true;
            return;
        }
        if (n > 0) {
            std::vector<uint8_t> bytes(static_cast<size_t>(n));
            for (int32_t at = 0; at < n && !Stopped(); at += 4096)
                ReadBytes(bytes.data() + at, n - at < 4096 ? n - at : 4096);
            if (!CheckRecord("the end of the start state")) return;
            mStartState.Clear();
            mStartState.SetData(bytes.data(), n);
        }
    } else {
        mStartState.Clear();
    }
}

void PIEffect::ParseNotes() {
    size_t start = 0;
    while (start <= mNotes.size()) {
        size_t end = mNotes.find('\n', start);
        std::string line =
            TrimString(mNotes.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (!line.empty()) {
            size_t colon = line.find(':');
            if (colon == std::string::npos)
                mProperties[UpperCase(line)] = "";
            else
                mProperties[UpperCase(line.substr(0, colon))] = TrimString(line.substr(colon + 1));
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // Every piece before a comma is a seed, an empty one 0 as atoi reads it; the piece after the last
    // comma is one only when it holds something, so a trailing comma (or no "Rand") adds none. Counted
    // as a seed 0, the empty rest would give every effect without "Rand" the one seed 0: each of its
    // copies would then run the same particles.
    std::string seeds = GetProperty("Rand", "");
    size_t at = 0;
    for (;;) {
        size_t comma = seeds.find(',', at);
        std::string piece =
            TrimString(seeds.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos) {
            if (!piece.empty()) mRandSeeds.push_back(std::atoi(piece.c_str()));
            break;
        }
        mRandSeeds.push_back(std::atoi(piece.c_str()));
        at = comma + 1;
    }
    mEmitAfter = GetProperty("EmitAfter", "no") != "no";
}

bool PIEffect::IsCompactFileName(const std::string& fileName) {
    // Only the file's own name counts: an effect under a folder such as "fx.ppfold" keeps its form.
    return LowerCase(GetFileName(fileName)).find(".ppf") != std::string::npos;
}

bool PIEffect::LoadIP3(const std::string& fileName) {
    ProfilerScope profile("PIEffect::LoadIP3");
    if (mDef->refCount > 1) {
        ReleaseDef();
        mDef = new PIEffectDef();
    }
    Clear();
    mVersion = 0;
    mChecksum = 0;
    mFileName = fileName;
    mCompact = IsCompactFileName(fileName);
    if (!OpenBlockReader(fileName)) {
        SetError("Unable to open file: " + fileName);
        mLoaded = false;
        return false;
    }
    PIEffectDef& def = *mDef;
    mFileLabel = ReadString();
    if (mCompact) {
        mVersion = ReadLong();
        if (mVersion < 0) SetError("PPF version too old");
    }
    mNotes = ReadString();
    bool complete = false;
    int frameCounter = 0;
    std::vector<bool> typeUsed;
    do {
        int textures = ReadShort();
        for (int i = 0; i < textures; ++i)
            if (!ReadTexture(i, &frameCounter)) break;
        if (!CheckRecord("the emitter types")) break;
        // Records join their lists as they are read, so a damaged count costs nothing.
        int types = ReadShort();
        for (int i = 0; i < types && !Stopped(); ++i) {
            if (!CheckRecord("an emitter type")) break;
            def.emitterTypes.emplace_back();
            ReadEmitterType(def.emitterTypes.back());
        }
        if (!CheckRecord("the layers")) break;
        typeUsed.assign(def.emitterTypes.size(), false);
        int layers = ReadShort();
        for (int i = 0; i < layers && !Stopped(); ++i) {
            if (!CheckRecord("a layer")) break;
            def.layers.emplace_back();
            ReadLayer(def.layers.back(), typeUsed);
        }
        if (!CheckRecord("the trailer")) break;
        ReadTrailer();
        if (!CheckRecord("the end of the file")) break;
        complete = true;
    } while (false);
    CloseBlockReader();
    if (complete) {
        PruneUnused(typeUsed);
    } else {
        // A file cut short or with a bad index leaves nothing that could be run or drawn.
        def.Clear();
        mStartState.Clear();
    }
    BuildRunningState(nullptr);
    for (PILayer& layer : mLayers)
        for (PIEmitter& e : layer.emitters)
            if (e.def->maskFlag && !e.def->imageNames.empty())
                e.mask = GetImage(nullptr, e.def->imageNames.back());
    ParseNotes();
    AnimHost* host = GetAnimHost();
    if (mError.empty() && (!host || host->RegisterEffectsWithCache())) RegisterWithCache();
    mLoaded = mError.empty();
    return mLoaded;
}

} // namespace Sorvan
