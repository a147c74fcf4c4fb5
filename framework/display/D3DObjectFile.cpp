#include "framework/display/D3DObjectFile.h"

#include "framework/core/LittleEndian.h"

#include <cstring>

namespace Sorvan {

namespace {

// Little-endian reads that report running out of bytes instead of reading past them.
class ObjectReader {
public:
    ObjectReader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    size_t Remaining() const { return mSize - mPos; }
    bool Bytes(void* out, size_t count) {
        if (count > Remaining()) return false;
        if (count) std::memcpy(out, mData + mPos, count);
        mPos += count;
        return true;
    }
    bool U8(uint8_t* v) { return Bytes(v, 1); }
    bool I16(int16_t* v) {
        uint8_t b[2];
        if (!Bytes(b, 2)) return false;
        *v = static_cast<int16_t>(LoadLE16(b));
        return true;
    }
    bool U32(uint32_t* v) {
        uint8_t b[4];
        if (!Bytes(b, 4)) return false;
        *v = LoadLE32(b);
        return true;
    }
    bool String(std::string* s) {
        int16_t length = 0;
        if (!I16(&length) || length < 0 || static_cast<size_t>(length) > Remaining()) return false;
        s->assign(reinterpret_cast<const char*>(mData + mPos), static_cast<size_t>(length));
        mPos += static_cast<size_t>(length);
        return true;
    }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPos = 0;
};

bool ParseMesh(ObjectReader& r, D3DObjectFileMesh* mesh, std::string* error) {
    auto fail = [&](const std::string& what) {
        *error = "mesh \"" + mesh->mName + "\": " + what;
        return false;
    };
    int16_t properties = 0;
    if (!r.I16(&properties)) return fail("truncated");
    if (properties < 0) return fail("negative property count");
    for (int p = 0; p < properties; ++p) {
        std::string key, value;
        if (!r.String(&key) || !r.String(&value)) return fail("truncated property");
        mesh->mProperties.emplace_back(std::move(key), std::move(value));
    }
    int16_t reserved = 0, vertices = 0, triangles = 0;
    if (!r.I16(&reserved) || !r.U32(&mesh->mVertexFormat) || !r.I16(&vertices)) return fail("truncated");
    if (vertices < 0) return fail("negative vertex count");
    mesh->mVertexCount = vertices;
    mesh->mVertices.resize(static_cast<size_t>(vertices) * D3DObjectFile::kVertexBytes);
    if (!r.Bytes(mesh->mVertices.data(), mesh->mVertices.size())) return fail("truncated vertices");
    if (!r.I16(&triangles)) return fail("truncated");
    if (triangles < 0) return fail("negative triangle count");
    mesh->mIndices.resize(static_cast<size_t>(triangles) * 3);
    for (uint16_t& index : mesh->mIndices) {
        int16_t raw = 0;
        if (!r.I16(&raw)) return fail("truncated indices");
        index = static_cast<uint16_t>(raw);
        if (index >= vertices) return fail("index " + std::to_string(index) + " past the vertices");
    }
    return true;
}

} // namespace

bool D3DObjectFile::Parse(const uint8_t* data, size_t size, std::string* error) {
    mVersion = 0;
    mGroups.clear();
    std::string reason;
    ObjectReader r(data, size);
    uint32_t magic = 0, version = 0;
    int16_t groups = 0;
    bool ok = false;
    if (!r.U32(&magic) || magic != kMagic) {
        reason = "not a 3-D object file";
    } else if (!r.U32(&version) || static_cast<int32_t>(version) > 2) {
        reason = "unknown version";
    } else if (!r.I16(&groups)) {
        reason = "truncated";
    } else {
        mVersion = static_cast<int32_t>(version) < 0 ? 0 : static_cast<int32_t>(version);
        ok = true;
        for (int g = 0; ok && g < groups; ++g) {
            D3DObjectFileGroup group;
            int16_t meshes = 0;
            if (!r.String(&group.mName) || !r.I16(&meshes)) {
                reason = "truncated group";
                ok = false;
                break;
            }
            if (meshes < 0) {
                reason = "group \"" + group.mName + "\": negative mesh count";
                ok = false;
                break;
            }
            for (int m = 0; ok && m < meshes; ++m) {
                uint8_t present = 1;
                if (mVersion == 2 && !r.U8(&present)) {
                    reason = "truncated mesh";
                    ok = false;
                    break;
                }
                if (!present) continue;
                D3DObjectFileMesh mesh;
                if (!r.String(&mesh.mName)) {
                    reason = "truncated mesh";
                    ok = false;
                    break;
                }
                ok = ParseMesh(r, &mesh, &reason);
                if (ok) group.mMeshes.push_back(std::move(mesh));
            }
            if (ok) mGroups.push_back(std::move(group));
        }
    }
    if (ok) return true;
    mVersion = 0;
    mGroups.clear();
    if (error) *error = reason;
    return false;
}

} // namespace Sorvan
