// A 3-D object file (.p3d) of outside bytes loaded as the display loads one: the device's loader reads it
// through the file layer, tells the listener of every property, asks for the textures and bump maps it
// names and builds the meshes the drawing uploads. A load that fails says so and leaves no frame half made
// from a file it refused; a load that succeeds holds only meshes whose every index names a vertex it has.
#include "framework/display/D3D9Interface.h"
#include "framework/display/D3DObject.h"
#include "framework/graphics/FontHost.h"
#include "framework/graphics/MemoryImage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace Sorvan;

// The file's bytes for any name; a small picture for every texture name but those starting with "none".
class FileHost : public FontHost {
public:
    SharedImageRef GetSharedImage(const std::string& name, const std::string&, bool*, bool) override {
        SharedImageRef ref;
        const size_t slash = name.find_last_of("\\/");
        if (name.compare(slash == std::string::npos ? 0 : slash + 1, 4, "none") != 0)
            ref.AssignUnshared(&picture);
        return ref;
    }
    bool ReadBufferFromFile(const std::string&, std::vector<uint8_t>* out, bool) override {
        *out = bytes;
        return true;
    }
    std::vector<uint8_t> bytes;
    MemoryImage picture;
};

class CountingListener : public D3DObjectListener {
public:
    void OnMeshProperty(D3DObject*, const std::string&, const std::string&, const std::string&,
                        const std::string&) override {
        ++properties;
    }
    size_t properties = 0;
};

// A device with pixel shaders 2.0, so that bump maps are loaded too.
class ShaderDevice : public D3D9Interface {
public:
    int GetCapsFlags() override { return 0x02 | 0x04 | 0x08 | 0x10; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FileHost host;
    static bool started = [] {
        host.picture.Create(2, 2);
        SetFontHost(&host);
        return true;
    }();
    (void)started;
    host.bytes.assign(data, data + size);
    host.picture.mFlags = 0;
    ShaderDevice device;
    CountingListener listener;
    D3DObject object(nullptr);
    object.mName = "objects\\fuzz.p3d";
    object.SetListener(&listener);
    const bool loaded = device.LoadObject(&object);
    if (loaded == object.mLoadFailed) __builtin_trap();
    if (!loaded) return 0;
    if (!object.mFrame) __builtin_trap();
    size_t indices = 0;
    volatile unsigned sum = 0;
    for (const auto& mesh : object.mFrame->mMeshes) {
        if (mesh->mVertexCount < 0 || mesh->mIndexCount < 0 || mesh->mIndexCount % 3 ||
            mesh->mVertexStride != D3DObjectMesh::kVertexStride)
            __builtin_trap();
        const uint8_t* vertices = mesh->mVertexData.get();
        for (int i = 0; i < mesh->mIndexCount; ++i) {
            const uint16_t index = mesh->mIndexData[static_cast<size_t>(i)];
            if (index >= mesh->mVertexCount) __builtin_trap();
            sum = sum + vertices[static_cast<size_t>(index) * D3DObjectMesh::kVertexStride + 35];
        }
        if (MemoryImage* texture = mesh->mTexture.GetMemoryImage())
            if ((texture->mFlags & (MemoryImage::FLAG_NOTRIREP | MemoryImage::FLAG_MINSUBDIVIDE)) !=
                (MemoryImage::FLAG_NOTRIREP | MemoryImage::FLAG_MINSUBDIVIDE))
                __builtin_trap();
        indices += static_cast<size_t>(mesh->mIndexCount);
    }
    // Every property of the file reached the listener: a loaded file has at least as many bytes as
    // properties times their two length fields.
    if (listener.properties * 4 > size || indices * 2 > size) __builtin_trap();
    return 0;
}
