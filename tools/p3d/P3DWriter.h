#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Sorvan {

// Position, normal, colour and one texture coordinate: 36 bytes, vertex format kP3DVertexFormat.
struct P3DVertex {
    float x = 0, y = 0, z = 0;
    float nx = 0, ny = 0, nz = 1;
    uint32_t color = 0xFFFFFFFF; // 0xAARRGGBB
    float u = 0, v = 0;
};

constexpr uint32_t kP3DMagic = 0x3DBEEF00;
constexpr uint32_t kP3DVertexFormat = 0x002 | 0x010 | 0x040 | 0x100; // position, normal, colour, one texture

struct P3DMesh {
    std::string name;
    std::vector<std::pair<std::string, std::string>> properties; // e.g. ("texture0.fileName", "floor.png")
    uint32_t vertexFormat = kP3DVertexFormat;
    std::vector<P3DVertex> vertices;
    std::vector<uint16_t> indices; // three per triangle
    bool present = true;           // version 2: an absent mesh stores nothing more
};

struct P3DGroup {
    std::string name;
    std::vector<P3DMesh> meshes;
};

// The bytes of a 3-D object file: little-endian, strings as an int16 length and their bytes. Empty when a
// count does not fit its int16 field.
std::string WriteP3D(const std::vector<P3DGroup>& groups, int32_t version = 2);

} // namespace Sorvan
