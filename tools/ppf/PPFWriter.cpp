#include "tools/ppf/PPFWriter.h"

#include "framework/core/StringUtil.h"
#include "framework/graphics/MemoryImage.h"

#include <cmath>
#include <cstring>
#include <fstream>

namespace Sorvan {

namespace {

class Writer {
public:
    explicit Writer(bool compact) : mCompact(compact) {}

    void Byte(uint8_t v) { mOut.push_back(static_cast<char>(v)); }
    void Short(int v) {
        Byte(static_cast<uint8_t>(v & 0xFF));
        Byte(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
    void Long(int32_t v) {
        uint32_t u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            Byte(static_cast<uint8_t>(u >> (8 * i)));
    }
    void Float(float f) {
        int32_t v;
        std::memcpy(&v, &f, 4);
        Long(v);
    }
    void Bool(bool b) {
        if (mCompact)
            Byte(b ? 1 : 0);
        else
            Long(b ? 1 : 0);
    }
    void String(const std::string& s) {
        size_t n = s.size() > 255 ? 255 : s.size();
        Byte(static_cast<uint8_t>(n));
        mOut.append(s, 0, n);
    }
    void Skip4(int count = 1) {
        for (int i = 0; i < count; ++i)
            Long(0);
    }
    void Zeros(int bytes) { mOut.append(static_cast<size_t>(bytes), '\0'); }
    void Colour12(uint32_t argb) {
        Long((argb >> 16) & 0xFF);
        Long((argb >> 8) & 0xFF);
        Long(argb & 0xFF);
    }

    // A class tag (archive form only): new classes in full, known ones by their first table index,
    // the table kept exactly as the reader keeps it.
    void Tag(const std::string& name) {
        if (mCompact) return;
        for (size_t i = 0; i < mClasses.size() && i <= 0x7FFF; ++i)
            if (mClasses[i] == name) {
                Short(static_cast<int>(0x8000 | i));
                mClasses.push_back(name);
                return;
            }
        Short(0xFFFF);
        Short(1);
        Short(static_cast<int>(name.size()));
        mOut += name;
        mClasses.push_back(name);
        mClasses.push_back(name);
    }
    size_t TableSize() const { return mClasses.size(); }

    static bool IsExactly(float v, float w) { return v == w && !std::signbit(v); }

    void Value(const PIValue& value) {
        const std::vector<PIValueKey>& keys = value.mKeys;
        int n = static_cast<int>(keys.size());
        bool curved = value.IsCurved() && n >= 2;
        std::vector<PITangents> tangents = TangentsOf(value.mTangents, value.mCurve, n, curved);
        if (mCompact) {
            uint8_t h = static_cast<uint8_t>(n < 7 ? n : 7);
            if (curved) h |= 8;
            bool omitTime = n >= 1 && IsExactly(keys[0].time, 0);
            int code = 0;
            if (n >= 1) {
                if (IsExactly(keys[0].value, 0))
                    code = 1;
                else if (IsExactly(keys[0].value, 1))
                    code = 2;
                else if (IsExactly(keys[0].value, 2))
                    code = 3;
            }
            if (omitTime) h |= 16;
            h |= static_cast<uint8_t>(code << 5);
            Byte(h);
            if (n >= 7) Short(n);
            for (int i = 0; i < n; ++i) {
                if (!(i == 0 && omitTime)) Float(keys[i].time);
                if (!(i == 0 && code)) Float(keys[i].value);
                if (curved) Tangents(tangents[i]);
            }
            return;
        }
        Short(n);
        bool overLife = n > 0 && keys.back().time <= 1.001f;
        for (const PIValueKey& k : keys)
            if (k.time != std::trunc(k.time) || std::fabs(k.time) > 2e9f) overLife = true;
        for (int i = 0; i < n; ++i) {
            Tag(overLife ? "CDataOverLifeKey" : "CDataKey");
            if (overLife)
                Float(keys[i].time);
            else
                Long(static_cast<int32_t>(keys[i].time));
            Float(keys[i].value);
            Tangents(tangents[i]);
            Skip4();
            Long(curved ? 0 : 1);
        }
    }

    void Path(const PIPath& path) {
        const std::vector<PIPathKey>& keys = path.mKeys;
        int n = static_cast<int>(keys.size());
        bool curved = path.IsCurved() && n >= 2;
        std::vector<PITangents> tangents = TangentsOf(path.mTangents, path.mCurve, n, curved);
        Short(n);
        if (mCompact && n > 1) Byte(curved ? 1 : 0);
        for (int i = 0; i < n; ++i) {
            Tag("CKey");
            Long(static_cast<int32_t>(keys[i].time));
            Float(static_cast<float>(keys[i].x));
            Float(static_cast<float>(keys[i].y));
            if (!mCompact || curved) Tangents(tangents[i]);
            if (!mCompact) {
                Skip4();
                Long(curved ? 0 : 1);
            }
        }
    }

    void PointKeys(const PIPath& path) {
        Short(static_cast<int>(path.mKeys.size()));
        for (const PIPathKey& k : path.mKeys) {
            Tag("CPointKey");
            Long(static_cast<int32_t>(k.time));
            Float(static_cast<float>(k.x));
            Float(static_cast<float>(k.y));
        }
    }

    void CEPoints(const std::vector<PIPath>& points) {
        Short(static_cast<int>(points.size()));
        for (const PIPath& p : points) {
            Tag("CEPoint");
            Skip4(2);
            PointKeys(p);
        }
    }

    std::string mOut;
    bool mCompact;

private:
    void Tangents(const PITangents& t) {
        Float(t.inX);
        Float(t.inY);
        Float(t.outX);
        Float(t.outY);
    }

    // The stored tangents, or the ones the curve's control points imply.
    static std::vector<PITangents> TangentsOf(const std::vector<PITangents>& stored, const BezierPath& curve,
                                              int n, bool curved) {
        std::vector<PITangents> out(static_cast<size_t>(n));
        if (!curved) return out;
        if (static_cast<int>(stored.size()) == n) return stored;
        for (int i = 0; i < n && i < curve.mCount; ++i) {
            const PointD& p = curve.mPoints[i];
            if (i > 0) {
                const PointD& c = curve.mControlPoints[2 * i - 1];
                out[i].inX = static_cast<float>(c.x - p.x);
                out[i].inY = static_cast<float>(c.y - p.y);
            }
            if (i < n - 1) {
                const PointD& c = curve.mControlPoints[2 * i];
                out[i].outX = static_cast<float>(c.x - p.x);
                out[i].outY = static_cast<float>(c.y - p.y);
            }
        }
        return out;
    }

    std::vector<std::string> mClasses;
};

void WriteParticleType(Writer& w, const PIEffectDef& def, const PIParticleType& pt) {
    w.Tag("CEmParticleType");
    w.Skip4(16);
    w.Bool(pt.additive);
    w.Bool(pt.attachedToEmitter);
    w.Bool(pt.darkPass);
    w.Bool(pt.followEmitter);
    w.Float(pt.followAmount);
    w.Bool(pt.flipX);
    w.Bool(pt.flipY);
    w.Bool(pt.randomStartFrame);
    w.Long(pt.colorRepeat);
    w.Long(pt.alphaRepeat);
    w.Bool(false);
    w.String(pt.name);
    w.Bool(pt.alignToMotion);
    w.Bool(pt.randomAngle);
    w.Bool(pt.keepAligned);
    w.Long(pt.startAngle);
    w.Long(pt.alignAngle);
    w.Long(pt.frameSkip);
    w.Bool(pt.randomColor);
    w.Skip4();
    w.Long(pt.textureIndex);
    w.Short(static_cast<int>(pt.colorPoints.size()));
    for (const PIColorPoint& c : pt.colorPoints) {
        w.Tag("CColorPoint");
        w.Byte(static_cast<uint8_t>(c.color >> 16));
        w.Byte(static_cast<uint8_t>(c.color >> 8));
        w.Byte(static_cast<uint8_t>(c.color));
        w.Float(c.position);
    }
    w.Short(static_cast<int>(pt.alphaPoints.size()));
    for (const PIAlphaPoint& a : pt.alphaPoints) {
        w.Tag("CAlphaPoint");
        w.Byte(static_cast<uint8_t>(a.alpha));
        w.Float(a.position);
    }
    for (int v = 0; v <= PT_VISIBILITY; ++v)
        w.Value(pt.values[v]);
    double cx = pt.centerX, cy = pt.centerY;
    if (!w.mCompact && pt.textureIndex >= 0 && pt.textureIndex < static_cast<int>(def.textures.size())) {
        const PITexture& t = def.textures[pt.textureIndex];
        if (!t.frames.empty())
            if (MemoryImage* image = t.frames[0].GetMemoryImage()) {
                if (image->mWidth > 0) cx *= image->mWidth;
                if (image->mHeight > 0) cy *= image->mHeight;
            }
    }
    w.Float(static_cast<float>(cx));
    w.Float(static_cast<float>(cy));
    w.Skip4(2);
    w.Bool(pt.uniformSize);
    w.Value(pt.values[PT_SIZE_Y]);
    w.Value(pt.values[PT_SIZE_Y_VARIATION]);
    w.Value(pt.values[PT_SIZE_Y_OVER_LIFE]);
    w.Long(pt.randomAngleRange);
    w.Long(pt.randomAngleOffset);
    w.Bool(pt.imageColorOnce);
    w.Bool(pt.imageColorAlways);
    w.Bool(pt.useEmitterAngle);
    w.Value(pt.values[PT_EMISSION_ANGLE]);
    w.Value(pt.values[PT_EMISSION_RANGE]);
    w.Skip4();
    w.Value(PIValue());
    w.Bool(pt.randomColorPoint);
    w.Bool(pt.imageAlphaAlways);
    w.Bool(pt.colorByIndex);
    w.Long(pt.particlesPerColor);
    w.Bool(pt.imageAlphaOnce);
}

void WriteTexture(Writer& w, const PITexture& t) {
    w.Tag("CMultiTexture");
    w.String(t.name);
    if (w.mCompact) {
        w.Short(t.frameCount);
        w.Short(t.rowCount);
        w.Bool(t.padded);
        w.String(t.imageFile);
        return;
    }
    w.Short(static_cast<int>(t.frames.size()));
    for (const SharedImageRef& frame : t.frames) {
        MemoryImage* image = frame.GetMemoryImage();
        int width = image ? image->mWidth : 0, height = image ? image->mHeight : 0;
        w.Tag("CTexture");
        w.String("");
        w.Skip4();
        w.Long(width);
        w.Long(height);
        w.Long(32);
        w.Skip4();
        const uint32_t* bits = image && width > 0 && height > 0 ? image->GetBits() : nullptr;
        for (int64_t i = 0; i < int64_t(width) * height; ++i) {
            uint32_t p = bits ? bits[i] : 0;
            w.Byte(static_cast<uint8_t>(p >> 16));
            w.Byte(static_cast<uint8_t>(p >> 8));
            w.Byte(static_cast<uint8_t>(p));
            w.Byte(static_cast<uint8_t>(p >> 24));
        }
    }
}

void WriteEmitter(Writer& w, const PIEmitterDef& e, const std::vector<int>& objectIndexOfType) {
    w.Tag("CEmitter");
    w.Skip4(14);
    w.Long(e.warmUpFrames);
    w.Skip4();
    w.String(e.name);
    w.Long(e.shape);
    w.Skip4(2);
    w.Bool(false); // round flag: a circle is written as shape 4
    w.Bool(e.sideFlip);
    w.Bool(e.sideRandom);
    w.Colour12(e.tint);
    w.Skip4();
    w.Long(e.pointCount);
    w.Long(e.emitterTypeIndex);
    w.Path(e.path);
    w.CEPoints(e.points);
    for (int v = 0; v <= EM_HEIGHT; ++v)
        w.Value(e.values[v]);
    w.Long(e.rowCount);
    w.Skip4();
    w.Value(e.values[EM_SIZE_Y_SCALE]);
    w.Skip4();
    w.Value(e.values[EM_UNUSED_18]);
    w.Short(static_cast<int>(e.imageNames.size()));
    for (const std::string& name : e.imageNames)
        w.String(name);
    w.Bool(e.maskFlag);
    w.String("");
    w.Skip4(2);
    w.Bool(e.maskInverted);
    w.Skip4(2);
    w.Bool(e.emitsEmitters);
    w.Short(static_cast<int>(e.extraEmitterTypes.size()));
    for (int t : e.extraEmitterTypes) {
        if (w.mCompact)
            w.Short(t);
        else
            w.Short(t >= 0 && t < static_cast<int>(objectIndexOfType.size()) ? objectIndexOfType[t] : -1);
    }
    w.Skip4(3);
}

void WriteLayer(Writer& w, const PILayerDef& l, const std::vector<int>& objectIndexOfType) {
    w.Tag("CLayer");
    w.String(l.name);
    w.Short(static_cast<int>(l.emitters.size()));
    for (const PIEmitterDef& e : l.emitters)
        WriteEmitter(w, e, objectIndexOfType);
    w.Short(static_cast<int>(l.deflectors.size()));
    for (const PIDeflector& d : l.deflectors) {
        w.Tag("CDeflector");
        w.String(d.name);
        w.Float(d.bounceFactor);
        w.Float(d.chance);
        w.Float(d.thickness);
        w.Bool(d.visibleInGame);
        w.Path(d.path);
        w.CEPoints(d.points);
        w.Value(d.onOff);
        w.Value(d.angle);
    }
    w.Short(static_cast<int>(l.blockers.size()));
    for (const PIBlocker& b : l.blockers) {
        w.Tag("CBlocker");
        w.String(b.name);
        w.Skip4(5);
        w.Path(b.path);
        w.CEPoints(b.points);
        w.Value(b.onOff);
        w.Value(b.angle);
    }
    w.Path(l.path);
    w.Value(l.angle);
    w.String("");
    w.Zeros(32);
    w.Short(0);
    w.Zeros(36);
    w.Short(static_cast<int>(l.forces.size()));
    for (const PIForce& f : l.forces) {
        w.Tag("CForce");
        w.String(f.name);
        w.Bool(f.visibleInGame);
        w.Path(f.path);
        w.Value(f.onOff);
        w.Value(PIValue());
        w.Value(f.strength);
        w.Value(f.width);
        w.Value(f.height);
        w.Value(f.angle);
        w.Value(f.direction);
    }
    w.Zeros(28);
}

std::string Write(const PIEffectDef& def, const PPFSettings& s, bool compact) {
    Writer w(compact);
    w.String(s.label);
    if (compact) w.Long(s.version);
    w.String(s.notes);
    w.Short(static_cast<int>(def.textures.size()));
    for (const PITexture& t : def.textures)
        WriteTexture(w, t);
    w.Short(static_cast<int>(def.emitterTypes.size()));
    std::vector<int> objectIndexOfType;
    for (const PIEmitterType& type : def.emitterTypes) {
        w.Tag("CEmitterType");
        objectIndexOfType.push_back(static_cast<int>(w.TableSize()));
        w.Skip4();
        w.String(type.name);
        w.Bool(false);
        w.Skip4();
        w.Bool(type.newestFirst);
        w.Short(static_cast<int>(type.particleTypes.size()));
        if (type.newestFirst)
            for (auto it = type.particleTypes.rbegin(); it != type.particleTypes.rend(); ++it)
                WriteParticleType(w, def, *it);
        else
            for (const PIParticleType& pt : type.particleTypes)
                WriteParticleType(w, def, pt);
        w.Skip4();
        for (const PIValue& v : type.values)
            w.Value(v);
        w.Skip4(2);
    }
    w.Short(static_cast<int>(def.layers.size()));
    for (const PILayerDef& l : def.layers)
        WriteLayer(w, l, objectIndexOfType);
    // Trailer.
    w.Colour12(s.backgroundColor.ToInt());
    w.Skip4(2);
    w.Short(s.framesPerSecond);
    w.Short(0);
    w.Short(0);
    w.Long(s.width);
    w.Long(s.height);
    w.Skip4(5);
    w.Long(s.startFrame);
    w.Long(s.lastFrame);
    w.String("");
    w.Byte(0);
    w.Short(0);
    w.Short(0);
    if (compact && s.version >= 1) {
        w.Long(static_cast<int32_t>(s.startState.size()));
        w.mOut.append(reinterpret_cast<const char*>(s.startState.data()), s.startState.size());
    }
    return w.mOut;
}

} // namespace

PPFSettings PPFSettingsOf(const PIEffect& effect) {
    PPFSettings s;
    s.label = effect.mFileLabel;
    s.version = effect.mVersion;
    s.notes = effect.mNotes;
    s.backgroundColor = effect.mBackgroundColor;
    s.framesPerSecond = effect.mFramesPerSecond;
    s.width = effect.mWidth;
    s.height = effect.mHeight;
    s.startFrame = effect.mStartFrame;
    s.lastFrame = effect.mLastFrame;
    const uint8_t* data = effect.mStartState.GetDataPtr();
    if (data) s.startState.assign(data, data + effect.mStartState.GetDataLen());
    return s;
}

std::string WritePPF(const PIEffectDef& def, const PPFSettings& settings) {
    return Write(def, settings, true);
}

std::string WriteIP3(const PIEffectDef& def, const PPFSettings& settings) {
    return Write(def, settings, false);
}

bool WriteEffectFile(const std::string& path, const PIEffectDef& def, const PPFSettings& settings) {
    bool compact = PIEffect::IsCompactFileName(path);
    std::string bytes = compact ? WritePPF(def, settings) : WriteIP3(def, settings);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace Sorvan
