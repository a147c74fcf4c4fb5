#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Sorvan {

// The contents of a 3-D object file (magic 0x3DBEEF00): groups of meshes, each with its properties, its
// vertex format, its 36-byte vertices and three 16-bit indices per triangle. Little-endian; strings are an
// int16 length and their bytes; version 2 stores a present byte before each mesh.
struct D3DObjectFileMesh {
    std::string mName;
    std::vector<std::pair<std::string, std::string>> mProperties; // in file order
    uint32_t mVertexFormat = 0;
    int mVertexCount = 0;
    std::vector<uint8_t> mVertices; // mVertexCount × 36 bytes
    std::vector<uint16_t> mIndices; // three per triangle, each below mVertexCount
};

struct D3DObjectFileGroup {
    std::string mName;
    std::vector<D3DObjectFileMesh> mMeshes; // the absent meshes of version 2 left out
};

struct D3DObjectFile {
    static constexpr uint32_t kMagic = 0x3DBEEF00;
    static constexpr int kVertexBytes = 36;
    int32_t mVersion = 0;
    std::vector<D3DObjectFileGroup> mGroups;

    // False, with the reason in *error, for a file of another kind, a later version, a negative count, an
    // index past the vertices, or bytes missing; *this is then left empty.
    bool Parse(const uint8_t* data, size_t size, std::string* error);
};

} // namespace Sorvan
