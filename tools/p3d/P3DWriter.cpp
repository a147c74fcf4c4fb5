#include "tools/p3d/P3DWriter.h"

#include <cstring>
#include <limits>

namespace Sorvan {

namespace {

class Out {
public:
    void U8(uint8_t v) { s += char(v); }
    void U16(uint16_t v) { U8(uint8_t(v)), U8(uint8_t(v >> 8)); }
    void U32(uint32_t v) { U16(uint16_t(v)), U16(uint16_t(v >> 16)); }
    void F32(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    bool Count(size_t n) {
        if (n > size_t(std::numeric_limits<int16_t>::max())) return false;
        U16(uint16_t(n));
        return true;
    }
    bool Str(const std::string& text) {
        if (!Count(text.size())) return false;
        s += text;
        return true;
    }
    std::string s;
};

} // namespace

std::string WriteP3D(const std::vector<P3DGroup>& groups, int32_t version) {
    Out o;
    o.U32(kP3DMagic);
    o.U32(uint32_t(version));
    if (!o.Count(groups.size())) return std::string();
    for (const P3DGroup& g : groups) {
        if (!o.Str(g.name) || !o.Count(g.meshes.size())) return std::string();
        for (const P3DMesh& m : g.meshes) {
            if (version >= 2) {
                o.U8(m.present ? 1 : 0);
                if (!m.present) continue;
            }
            if (!o.Str(m.name) || !o.Count(m.properties.size())) return std::string();
            for (const auto& [key, value] : m.properties)
                if (!o.Str(key) || !o.Str(value)) return std::string();
            o.U16(0);
            o.U32(m.vertexFormat);
            if (!o.Count(m.vertices.size())) return std::string();
            for (const P3DVertex& v : m.vertices) {
                o.F32(v.x), o.F32(v.y), o.F32(v.z);
                o.F32(v.nx), o.F32(v.ny), o.F32(v.nz);
                o.U32(v.color);
                o.F32(v.u), o.F32(v.v);
            }
            if (m.indices.size() % 3 != 0 || !o.Count(m.indices.size() / 3)) return std::string();
            for (uint16_t i : m.indices)
                o.U16(i);
        }
    }
    return o.s;
}

} // namespace Sorvan
