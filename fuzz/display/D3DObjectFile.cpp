// A 3-D object file of outside bytes, parsed as the device's loader does and then read as its meshes are.
#include "framework/display/D3DObjectFile.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> copy(data, data + size); // exactly the input's length, so overreads are caught
    Sorvan::D3DObjectFile file;
    std::string error;
    if (!file.Parse(copy.data(), copy.size(), &error)) {
        if (error.empty() || !file.mGroups.empty()) __builtin_trap(); // a refusal says why and keeps nothing
        return 0;
    }
    // What the device reads of an accepted file: every vertex an index names lies inside the vertex block.
    volatile unsigned sum = 0;
    for (const Sorvan::D3DObjectFileGroup& group : file.mGroups)
        for (const Sorvan::D3DObjectFileMesh& mesh : group.mMeshes) {
            if (mesh.mVertices.size() != static_cast<size_t>(mesh.mVertexCount) * 36 ||
                mesh.mIndices.size() % 3)
                __builtin_trap();
            for (uint16_t index : mesh.mIndices)
                sum = sum + mesh.mVertices[static_cast<size_t>(index) * 36 + 35];
        }
    return 0;
}
