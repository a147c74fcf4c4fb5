#include "tools/ppf/PPFWriter.h"

#include "framework/graphics/MemoryImage.h"

#include <cstdio>
#include <sstream>

namespace Sorvan {

namespace {

const char* const kParticleValueNames[PT_VALUE_COUNT] = {"life",
                                                         "number",
                                                         "size",
                                                         "velocity",
                                                         "weight",
                                                         "spin",
                                                         "motionRand",
                                                         "bounce",
                                                         "lifeVariation",
                                                         "numberVariation",
                                                         "sizeVariation",
                                                         "velocityVariation",
                                                         "weightVariation",
                                                         "spinVariation",
                                                         "motionRandVariation",
                                                         "bounceVariation",
                                                         "sizeOverLife",
                                                         "velocityOverLife",
                                                         "weightOverLife",
                                                         "spinOverLife",
                                                         "motionRandOverLife",
                                                         "bounceOverLife",
                                                         "visibility",
                                                         "emissionAngle",
                                                         "emissionRange",
                                                         "sizeY",
                                                         "sizeYVariation",
                                                         "sizeYOverLife"};

const char* const kEmitterValueNames[EM_VALUE_COUNT] = {
    "lifeScale",    "numberScale",     "sizeScale",     "velocityScale", "weightScale",
    "spinScale",    "motionRandScale", "bounceScale",   "zoom",          "visibility",
    "tintStrength", "emissionAngle",   "emissionRange", "onOff",         "angle",
    "width",        "height",          "sizeYScale",    "value18"};

std::string Num(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}

std::string Hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%08X", v);
    return b;
}

std::string Keys(const PIValue& v) {
    std::string s;
    for (const PIValueKey& k : v.mKeys)
        s += " (" + Num(k.time) + ", " + Num(k.value) + ")";
    if (v.IsCurved()) s += " curved";
    return s;
}

std::string Keys(const PIPath& p) {
    std::string s;
    for (const PIPathKey& k : p.mKeys)
        s += " (" + Num(k.time) + ": " + Num(k.x) + ", " + Num(k.y) + ")";
    if (p.IsCurved()) s += " curved";
    return s;
}

void Values(std::ostringstream& out, const std::string& indent, const PIValue* values, int count,
            const char* const* names) {
    for (int i = 0; i < count; ++i)
        if (!values[i].mKeys.empty())
            out << indent << (names ? names[i] : ("value " + std::to_string(i)).c_str()) << ":"
                << Keys(values[i]) << "\n";
}

} // namespace

std::string DumpEffect(PIEffect& e) {
    std::ostringstream out;
    PIEffectDef& def = *e.GetDef();
    out << "file \"" << e.mFileName << "\" form " << (e.mCompact ? "compact" : "archive") << " label \""
        << e.mFileLabel << "\" version " << e.mVersion << " checksum "
        << Hex(static_cast<uint32_t>(e.mChecksum)) << "\n";
    out << "loaded " << (e.IsLoaded() ? 1 : 0);
    if (!e.GetError().empty()) out << " error \"" << e.GetError() << "\"";
    out << "\n";
    if (!e.mNotes.empty()) out << "notes \"" << e.mNotes << "\"\n";
    for (size_t i = 0; i < def.textures.size(); ++i) {
        const PITexture& t = def.textures[i];
        out << "texture " << i << " \"" << t.name << "\" frames " << t.frameCount;
        if (!t.imageFile.empty() || t.frames.empty())
            out << " rows " << t.rowCount << " padded " << t.padded << " image \"" << t.imageFile << "\"";
        for (const SharedImageRef& f : t.frames)
            if (MemoryImage* image = f.GetMemoryImage()) out << " " << image->mWidth << "x" << image->mHeight;
        out << "\n";
    }
    for (size_t i = 0; i < def.emitterTypes.size(); ++i) {
        const PIEmitterType& t = def.emitterTypes[i];
        out << "emitter type " << i << " \"" << t.name << "\" newestFirst " << t.newestFirst << "\n";
        Values(out, "  ", t.values, ET_VALUE_COUNT, nullptr);
        for (size_t k = 0; k < t.particleTypes.size(); ++k) {
            const PIParticleType& p = t.particleTypes[k];
            out << "  particle type " << k << " \"" << p.name << "\" texture " << p.textureIndex
                << " centre (" << Num(p.centerX) << ", " << Num(p.centerY) << ")"
                << (p.additive ? " additive" : "") << (p.darkPass ? " darkPass" : "")
                << (p.attachedToEmitter ? " attached" : "")
                << (p.followEmitter ? " follow " + Num(p.followAmount) : "")
                << (p.randomStartFrame ? " randomStartFrame" : "") << (p.randomColor ? " randomColor" : "")
                << (p.randomColorPoint ? " randomColorPoint" : "") << (p.colorByIndex ? " colorByIndex" : "")
                << (p.alignToMotion ? " alignToMotion" : "") << (p.keepAligned ? " keepAligned" : "")
                << (p.randomAngle ? " randomAngle" : "") << " frameSkip " << p.frameSkip << "\n";
            out << "    colours";
            for (const PIColorPoint& c : p.colorPoints)
                out << " " << Hex(c.color) << "@" << Num(c.position);
            out << "; alphas";
            for (const PIAlphaPoint& a : p.alphaPoints)
                out << " " << a.alpha << "@" << Num(a.position);
            out << "\n";
            Values(out, "    ", p.values, PT_VALUE_COUNT, kParticleValueNames);
        }
    }
    for (size_t i = 0; i < def.layers.size(); ++i) {
        const PILayerDef& l = def.layers[i];
        out << "layer " << i << " \"" << l.name << "\" path:" << Keys(l.path) << "\n";
        if (!l.angle.mKeys.empty()) out << "  angle:" << Keys(l.angle) << "\n";
        for (size_t k = 0; k < l.emitters.size(); ++k) {
            const PIEmitterDef& m = l.emitters[k];
            out << "  emitter " << k << " \"" << m.name << "\" shape " << m.shape << " type "
                << m.emitterTypeIndex << " points " << m.pointCount << " rows " << m.rowCount << " warmUp "
                << m.warmUpFrames << " tint " << Hex(m.tint) << (m.emitsEmitters ? " emitsEmitters" : "");
            for (int x : m.extraEmitterTypes)
                out << " extra " << x;
            if (m.maskFlag && !m.imageNames.empty())
                out << " mask \"" << m.imageNames.back() << "\"" << (m.maskInverted ? " inverted" : "");
            out << "\n    path:" << Keys(m.path) << "\n";
            for (const PIPath& p : m.points)
                out << "    point:" << Keys(p) << "\n";
            Values(out, "    ", m.values, EM_VALUE_COUNT, kEmitterValueNames);
        }
        for (const PIDeflector& d : l.deflectors) {
            out << "  deflector \"" << d.name << "\" bounce " << Num(d.bounceFactor) << " chance "
                << Num(d.chance) << " thickness " << Num(d.thickness) << " onOff:" << Keys(d.onOff) << "\n";
            for (const PIPath& p : d.points)
                out << "    point:" << Keys(p) << "\n";
        }
        for (const PIBlocker& b : l.blockers) {
            out << "  blocker \"" << b.name << "\" onOff:" << Keys(b.onOff) << "\n";
            for (const PIPath& p : b.points)
                out << "    point:" << Keys(p) << "\n";
        }
        for (const PIForce& f : l.forces)
            out << "  force \"" << f.name << "\" strength:" << Keys(f.strength) << " width:" << Keys(f.width)
                << " height:" << Keys(f.height) << "\n";
    }
    out << "trailer background " << Hex(e.mBackgroundColor.ToInt()) << " fps " << e.mFramesPerSecond
        << " size " << e.mWidth << "x" << e.mHeight << " frames " << e.mStartFrame << ".." << e.mLastFrame
        << " start state " << e.mStartState.GetDataLen() << " bytes\n";
    for (const auto& [key, value] : e.mProperties)
        out << "property \"" << key << "\" = \"" << value << "\"\n";
    return out.str();
}

} // namespace Sorvan
