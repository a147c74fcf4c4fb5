// 3-D objects on the device: loading an object file into meshes and drawing them lit and depth-tested.
#include "framework/core/DebugOutput.h"
#include "framework/core/PathUtils.h"
#include "framework/display/D3DInterface.h"
#include "framework/display/D3DObject.h"
#include "framework/display/D3DObjectFile.h"
#include "framework/display/D3DStateManager.h"
#include "framework/graphics/FontHost.h"
#include "framework/graphics/MemoryImage.h"

#include <cmath>
#include <cstring>

namespace Sorvan {

namespace {

// The mesh's texture: the listener's, else the image file beside the object file. Null when neither.
MemoryImage* LoadMeshTexture(SharedImageRef& out, D3DObject* object, const D3DObjectMesh& mesh,
                             const std::string& key, const std::string& fileName) {
    if (object->mListener)
        object->mListener->LoadMeshTexture(out, object, mesh.mGroupName, mesh.mMeshName, key, fileName);
    if (!out.GetMemoryImage() && GetFontHost())
        out = GetFontHost()->GetSharedImage(GetPathFrom(fileName, GetFileDir(object->mName, false)), "",
                                            nullptr, true);
    return out.GetMemoryImage();
}

} // namespace

bool D3DInterface::LoadObject(D3DObject* object) {
    object->mLoadFailed = true;
    std::vector<uint8_t> bytes;
    if (!GetFontHost() || !GetFontHost()->ReadBufferFromFile(object->mName, &bytes, false)) return false;
    // A damaged file is refused whole, before the object's frame is touched.
    D3DObjectFile file;
    std::string error;
    if (!file.Parse(bytes.data(), bytes.size(), &error)) {
        OutputDebugText("LoadObject " + object->mName + ": " + error + "\r\n");
        return false;
    }

    object->ReleaseFrame();
    object->mFrame = new D3DObjectFrame();
    D3DObjectListener* listener = object->mListener;
    if (listener) listener->OnObjectLoading(object);
    const bool bumps = (GetCapsFlags() & 0x02) != 0;
    for (D3DObjectFileGroup& group : file.mGroups) {
        for (D3DObjectFileMesh& read : group.mMeshes) {
            auto mesh = std::make_unique<D3DObjectMesh>();
            mesh->mGroupName = group.mName;
            mesh->mMeshName = read.mName;
            std::string textureFile, bumpFile;
            for (const auto& [key, value] : read.mProperties) {
                if (listener) listener->OnMeshProperty(object, group.mName, read.mName, key, value);
                if (key == "texture0.fileName") textureFile = value;
                if (key == "bump.fileName") bumpFile = value;
            }
            if (!textureFile.empty()) {
                MemoryImage* image =
                    LoadMeshTexture(mesh->mTexture, object, *mesh, "texture0.fileName", textureFile);
                if (!image) return false;
                image->mFlags |= MemoryImage::FLAG_NOTRIREP | MemoryImage::FLAG_MINSUBDIVIDE;
            }
            // Without pixel shaders 2.0 nothing could draw the bump map.
            if (bumps && !bumpFile.empty()) {
                MemoryImage* image =
                    LoadMeshTexture(mesh->mBumpTexture, object, *mesh, "bump.fileName", bumpFile);
                if (!image) return false;
                image->mFlags |= MemoryImage::FLAG_MINSUBDIVIDE;
            }
            mesh->mVertexFormat = read.mVertexFormat;
            mesh->mVertexCount = read.mVertexCount;
            mesh->mIndexCount = static_cast<int32_t>(read.mIndices.size());
            mesh->mVertexData = std::make_unique<uint8_t[]>(read.mVertices.size());
            if (!read.mVertices.empty())
                std::memcpy(mesh->mVertexData.get(), read.mVertices.data(), read.mVertices.size());
            mesh->mIndexData = std::make_unique<uint16_t[]>(read.mIndices.size());
            if (!read.mIndices.empty())
                std::memcpy(mesh->mIndexData.get(), read.mIndices.data(), read.mIndices.size() * 2);
            object->mFrame->mMeshes.push_back(std::move(mesh));
        }
    }
    object->mLoadFailed = false;
    return true;
}

namespace {

// Moves a mesh's vertices and indices from memory into managed device buffers; false stops the drawing.
bool UploadMesh(D3DInterface* device, D3DObjectMesh& mesh) {
    auto release = [](auto*& buffer) {
        if (buffer) buffer->Release();
        buffer = nullptr;
    };
    // A buffer whose filling failed last time is made again.
    if (mesh.mVertexData) release(mesh.mVertexBuffer);
    if (mesh.mIndexData) release(mesh.mIndexBuffer);
    if (mesh.mVertexData) {
        const uint32_t length = static_cast<uint32_t>(mesh.mVertexCount * mesh.mVertexStride);
        HRESULT hr = device->CreateVertexBuffer(length, false, mesh.mVertexFormat, D3DPOOL_MANAGED,
                                                &mesh.mVertexBuffer);
        if (hr < 0) {
            // Evicting the managed resources may make room.
            device->Flush(D3DInterface::FLUSH_EVICT);
            mesh.mVertexBuffer = nullptr;
            hr = device->CreateVertexBuffer(length, false, mesh.mVertexFormat, D3DPOOL_MANAGED,
                                            &mesh.mVertexBuffer);
            if (CheckD3DResult("", hr)) {
                mesh.mVertexBuffer = nullptr;
                return false;
            }
        }
        void* data = nullptr;
        if (device->LockVertexBuffer(mesh.mVertexBuffer, 0, 0, &data, D3DLOCK_NOSYSLOCK) < 0 || !data)
            return false;
        std::memcpy(data, mesh.mVertexData.get(), length);
        device->UnlockVertexBuffer(mesh.mVertexBuffer);
        mesh.mVertexData.reset();
    }
    if (mesh.mIndexData) {
        const uint32_t length = static_cast<uint32_t>(mesh.mIndexCount * 2);
        if (device->CreateIndexBuffer(length, D3DPOOL_MANAGED, &mesh.mIndexBuffer) < 0) {
            mesh.mIndexBuffer = nullptr;
            return false;
        }
        void* data = nullptr;
        if (device->LockIndexBuffer(mesh.mIndexBuffer, 0, 0, &data, D3DLOCK_NOSYSLOCK) < 0 || !data)
            return false;
        std::memcpy(data, mesh.mIndexData.get(), length);
        device->UnlockIndexBuffer(mesh.mIndexBuffer);
        mesh.mIndexData.reset();
    }
    return true;
}

} // namespace

void D3DInterface::DrawObject(D3DObject* object, const Matrix4* world, const Color& color, bool setDefaults) {
    (void)color; // objects take their colours from their vertices, textures and lights
    // Direct3D draws only inside a scene.
    if (!object || !mStateManager || !EnsureInScene()) return;
    FlushBatch();
    D3DStateManager& m = *mStateManager;
    m.GetCurrentContext()->PushMark();
    if (setDefaults) {
        SetAlphaTest(D3DCMP_ALWAYS, 0);
        SetDepthTest(D3DCMP_ALWAYS, false);
        SetBlendOverride(0xFFFF, 0xFFFF);
        SetBltDepth(0.5f);
        SetDrawMode(0);
        SetTextureLinearFilter(0, true);
        m.SetRenderState(D3DRS_LIGHTING, 1);
        m.SetSamplerState(D3DSAMP_ADDRESSU, 0, D3DTADDRESS_WRAP);
        m.SetSamplerState(D3DSAMP_ADDRESSV, 0, D3DTADDRESS_WRAP);
        m.SetRenderState(D3DRS_ZWRITEENABLE, 1);
        m.SetRenderState(D3DRS_ZENABLE, 1);
        m.SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        m.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        const LightColors light; // white diffuse, black specular and ambient, intensity 1
        const float half = 0.5f / std::sqrt(0.5f);
        m.SetDirectionalLight(0, Vector3f{half, 0.0f, half}, light);
        m.SetLightEnable(0, true);
        m.SetRenderState(D3DRS_AMBIENT, 0x40404040);
        if (mDepthNeedsClear) ClearZ();
    } else {
        SetDrawMode(0);
    }
    SetTransformMatrix(D3DTS_WORLD, world ? *world : Matrix4());
    if (!object->mFrame) {
        m.GetCurrentContext()->UnwindMark();
        return;
    }

    m.GetCurrentContext()->PushMark();
    StateContext* remembered = m.GetCurrentContext();
    D3DObjectListener* listener = object->mListener;
    if (listener) {
        listener->OnBeforeDrawObject(object);
        m.SwitchContext(remembered);
        SetDrawMode(0);
    }
    for (const std::unique_ptr<D3DObjectMesh>& owned : object->mFrame->mMeshes) {
        D3DObjectMesh& mesh = *owned;
        // Nothing to draw; an empty buffer could not even be made.
        if (mesh.mVertexCount <= 0 || mesh.mIndexCount <= 0) continue;
        if (!UploadMesh(this, mesh)) break;
        SetTexture(0, mesh.mTexture.GetMemoryImage());
        const bool bump = mesh.mBumpTexture.GetMemoryImage() != nullptr;
        if (bump) SetTexture(1, mesh.mBumpTexture.GetMemoryImage());
        m.SetFVF(mesh.mVertexFormat);
        m.SetStreamSource(mesh.mVertexBuffer, static_cast<uint32_t>(mesh.mVertexStride));
        m.SetIndices(mesh.mIndexBuffer);
        if (listener) {
            listener->OnBeforeDrawMesh(object, mesh.mGroupName, mesh.mMeshName, bump);
            m.SwitchContext(remembered);
            SetDrawMode(0);
        }
        m.ApplyDirtyStates();
        CheckD3DResult("",
                       DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<uint32_t>(mesh.mVertexCount),
                                            0, static_cast<uint32_t>(mesh.mIndexCount / 3)));
        if (listener) {
            listener->OnAfterDrawMesh(object, mesh.mGroupName, mesh.mMeshName);
            m.SwitchContext(remembered);
        }
    }
    if (listener) {
        listener->OnAfterDrawObject(object);
        m.SwitchContext(remembered);
    }
    m.GetCurrentContext()->UnwindMark();
    m.GetCurrentContext()->UnwindMark();
}

HRESULT D3DInterface::LockIndexBuffer(D3DIndexBuffer* buffer, uint32_t offset, uint32_t size, void** data,
                                      uint32_t flags) {
    return buffer ? buffer->Lock(offset, size, data, flags) : D3DERR_INVALIDCALL;
}

HRESULT D3DInterface::UnlockIndexBuffer(D3DIndexBuffer* buffer) {
    return buffer ? buffer->Unlock() : D3DERR_INVALIDCALL;
}

} // namespace Sorvan
