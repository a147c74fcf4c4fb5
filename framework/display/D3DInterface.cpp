#include "framework/display/D3DInterface.h"
#include "framework/display/D3DContext.h"
#include "framework/display/ImageTextures.h"
#include "framework/display/TextureConvert.h"
#include "framework/graphics/DDImage.h"

#include "framework/core/CriticalSection.h"
#include "framework/core/DebugOutput.h"
#include "framework/core/FormatString.h"
#include "framework/display/D3D8Interface.h"
#include "framework/display/D3D9Interface.h"
#include "framework/display/D3DDynamicVertexBuffer.h"
#include "framework/display/D3DRenderEffect.h"
#include "framework/display/D3DObject.h"
#include "framework/display/D3DStateManager.h"
#include "framework/display/DDInterface.h"
#include "platform/ddraw/DirectXErrors.h"

#include <atomic>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <utility>

namespace Sorvan {

std::string LastD3DError;
bool D3DDeviceExists = false;
uint32_t gSupportedRenderTargetFormats = 0;
uint32_t gSupportedTextureFormats = 0;
TextureCaps gTextureCaps;
bool gStretchRectFromTextures = false;

void ResetD3DProcessValues() {
    gSupportedRenderTargetFormats = 0;
    gSupportedTextureFormats = 0;
    gTextureCaps = TextureCaps();
    gStretchRectFromTextures = false;
    LastD3DError.clear();
}

D3DInterface::D3DInterface() : mBatch(kBatchCapacity) {
    D3DDeviceExists = true;
    gTextureCaps = TextureCaps();
    ResetPaletteSlots();
}

D3DInterface::~D3DInterface() {
    DeleteEffects();
    for (auto& [handle, context] : mContexts) {
        delete context->mStateContext;
        delete context;
    }
    mContexts.clear();
    mCurrentContext = nullptr;
    D3DDeviceExists = false;
    delete mDynamicVertexBuffer;
}

void D3DInterface::ResetPaletteSlots() {
    mFreePaletteSlots.resize(65536);
    for (int i = 0; i < 65536; ++i)
        mFreePaletteSlots[i] = 65535 - i;
}

void D3DInterface::Cleanup() {
    Flush(FLUSH_END_SCENE);
    DeleteEffects();
    if (mStateManager) {
        ForgetContextStates();
        mStateManager->RevertToBase();
        delete mStateManager;
        mStateManager = nullptr;
    }
    if (mDrawCalls > 0)
        OutputDebugText(FormatString(
            "D3DInterface Metrics--------------------------\r\nDraw Primitive calls: %u\r\n"
            "Total primitives    : %u\r\nAverage prims/call  : %.3f\r\n"
            "-----------------------------------------------\r\n",
            mDrawCalls, mPrimitives, static_cast<double>(mPrimitives) / static_cast<double>(mDrawCalls)));
    mDrawCalls = mPrimitives = 0;
    if (mDisplay)
        for (D3DObject* object : mDisplay->m3DObjectSet)
            object->ReleaseFrame();
    for (MemoryImage* image : mTextureImages) {
        delete static_cast<ImageTextures*>(image->mRenderData);
        image->mRenderData = nullptr;
    }
    mTextureImages.clear();
    for (D3DResource** r : {&mDefaultRenderTarget, &mHeldTarget}) {
        if (*r) (*r)->Release();
        *r = nullptr;
    }
    mCurrentTarget = nullptr;
    mCurrentTargetImage = nullptr;
    mDescriptionTexts[0].clear();
    mDescriptionTexts[1].clear();
    ResetPaletteSlots();
    mTextureBytes = mImageBytes = 0;
    mTextureBytesThisFrame = 0;
    mFrameNumber = 1;
}

bool D3DInterface::EnsureInScene() {
    if (mDisplay && mDisplay->mApp && mDisplay->mApp->IsMinimized()) return false;
    if (mInScene) return true;
    if (!mStateManager) return false;
    if (CheckD3DResult("SetRenderTarget", SetDeviceRenderTarget(mDefaultRenderTarget))) {
        gD3DTrouble = true;
        return false;
    }
    gD3DTrouble = false;
    mCurrentTarget = mDefaultRenderTarget;
    mCurrentTargetImage = nullptr;
    StateContext* remembered = mStateManager->GetCurrentContext();
    mStateManager->SwitchContext(nullptr);
    if (BeginScene() < 0) {
        mStateManager->SwitchContext(remembered);
        return true;
    }
    mInScene = true;
    StateContext* root = mStateManager->GetCurrentContext();
    root->RevertToMark();
    mStateManager->ResetToFrameworkValues();
    SetupViewport(nullptr, true);
    root->PushMark();
    bool applied = mStateManager->ApplyDirtyStates();
    mStateManager->SwitchContext(remembered);
    return applied;
}

int D3DInterface::GetShadeOverride() {
    if (mCurrentTargetImage && (mCurrentTargetImage->mFlags & 0x100)) return 0;
    return mDisplay ? mDisplay->mShadeOverride : 0;
}

void D3DInterface::SetupViewport(DDImage* image, bool applyOverride) {
    D3DStateManager& m = *mStateManager;
    m.SetFVF(D3DFVF_SCREENVERTEX);
    int width = mBackBufferWidth, height = mBackBufferHeight;
    if (image) {
        width = image->mWidth;
        height = image->mHeight;
    } else if (int w = 0, h = 0; mDisplay && mDisplay->CurrentClientSize(w, h)) {
        // The window as it is at this scene: it may have been resized since the display started.
        width = w;
        height = h;
    }
    m.SetViewport(width, height, 0.0f, 1.0f);
    float yScale = 1.0f / std::tan(mFieldOfView / 2.0f);
    float xScale = yScale / (static_cast<float>(mBackBufferWidth) / static_cast<float>(mBackBufferHeight));
    float q = mFarPlane / (mFarPlane - mNearPlane);
    Matrix4 projection;
    const float p[16] = {xScale, 0, 0, 0, 0, yScale, 0, 0, 0, 0, q, 1, 0, 0, -mNearPlane * q, 0};
    projection = Matrix4::Matrix4Values(p);
    m.SetTransform(projection, D3DTS_PROJECTION);
    Matrix4 view;
    view.m[2][2] = -1.0f;
    m.SetTransform(view, D3DTS_VIEW);
    if (!applyOverride) return;

    // The stage's states in the order given, each as (state type, value).
    auto stageStates = [&](uint32_t stage, std::initializer_list<std::pair<uint32_t, uint32_t>> states) {
        for (const auto& [type, value] : states)
            SetTextureStageStateCached(value, stage, type);
    };
    auto selectFactor = [&](uint32_t alphaArg) {
        stageStates(0, {{D3DTSS_COLOROP, D3DTOP_SELECTARG1},
                        {D3DTSS_COLORARG1, D3DTA_TFACTOR},
                        {D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
                        {D3DTSS_ALPHAARG1, alphaArg}});
        stageStates(1, {{D3DTSS_COLOROP, D3DTOP_DISABLE}, {D3DTSS_ALPHAOP, D3DTOP_DISABLE}});
    };
    switch (GetShadeOverride()) {
    case 1:
    case 3:
    case 6:
        selectFactor(D3DTA_TFACTOR);
        SetRenderStateCached(0x10FFFFFF, D3DRS_TEXTUREFACTOR);
        break;
    case 2:
        stageStates(0, {{D3DTSS_COLOROP, D3DTOP_MODULATE},
                        {D3DTSS_COLORARG1, D3DTA_TEXTURE},
                        {D3DTSS_COLORARG2, D3DTA_DIFFUSE},
                        {D3DTSS_ALPHAOP, D3DTOP_MODULATE},
                        {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
                        {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE}});
        stageStates(1, {{D3DTSS_COLOROP, D3DTOP_ADD},
                        {D3DTSS_COLORARG1, D3DTA_CURRENT},
                        {D3DTSS_COLORARG2, D3DTA_TFACTOR},
                        {D3DTSS_ALPHAOP, D3DTOP_ADD},
                        {D3DTSS_ALPHAARG1, D3DTA_CURRENT},
                        {D3DTSS_ALPHAARG2, D3DTA_TFACTOR}});
        SetRenderStateCached(0x20101010, D3DRS_TEXTUREFACTOR);
        break;
    case 4:
        selectFactor(D3DTA_TFACTOR);
        SetRenderStateCached(D3DFILL_WIREFRAME, D3DRS_FILLMODE);
        SetRenderStateCached(0x40FFFFFF, D3DRS_TEXTUREFACTOR);
        break;
    case 5:
        selectFactor(D3DTA_TEXTURE);
        SetRenderStateCached(0x80808080, D3DRS_TEXTUREFACTOR);
        break;
    case 7:
        selectFactor(D3DTA_TFACTOR);
        m.SetBlendOverrides(D3DBLEND_ONE, D3DBLEND_ONE);
        SetRenderStateCached(0xFF010400, D3DRS_TEXTUREFACTOR);
        break;
    default:
        break;
    }
}

void D3DInterface::SetDrawMode(int drawMode) {
    uint32_t source = 0xFFFF, destination = 0xFFFF;
    mStateManager->GetBlendOverrides(&source, &destination);
    SetRenderStateCached(source != 0xFFFF ? source : D3DBLEND_SRCALPHA, D3DRS_SRCBLEND);
    uint32_t dest = destination != 0xFFFF ? destination : drawMode == 0 ? D3DBLEND_INVSRCALPHA : D3DBLEND_ONE;
    SetRenderStateCached(dest, D3DRS_DESTBLEND);
}

void D3DInterface::FlushBatch() {
    if (!mInScene || mBatchUsed == 0) return;
    DrawPrimitiveInternal(D3DPT_TRIANGLELIST, mBatchUsed / 3, mBatch.data(), sizeof(ScreenVertex),
                          D3DFVF_SCREENVERTEX);
    mPrimitives += mBatchUsed / 3;
    mDrawCalls += 1;
    mBatchUsed = 0;
}

void D3DInterface::DrawBatched(uint32_t type, uint32_t count, const ScreenVertex* v) {
    if (mDrawHook && !mDrawHook(mDrawHookValue, type, count, v, sizeof(ScreenVertex))) return;
    auto append = [&](const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
        mBatch[mBatchUsed++] = a;
        mBatch[mBatchUsed++] = b;
        mBatch[mBatchUsed++] = c;
    };
    if (type == D3DPT_TRIANGLELIST) {
        for (uint32_t t = 0; t < count; ++t) {
            if (mBatchUsed > kBatchCapacity - 3) FlushBatch();
            append(v[3 * t], v[3 * t + 1], v[3 * t + 2]);
        }
    } else if ((type == D3DPT_TRIANGLESTRIP || type == D3DPT_TRIANGLEFAN) && count * 3 <= kBatchCapacity) {
        if (kBatchCapacity - mBatchUsed < count * 3) FlushBatch();
        for (uint32_t t = 0; t < count; ++t) {
            if (type == D3DPT_TRIANGLEFAN)
                append(v[0], v[t + 1], v[t + 2]);
            else if (t % 2 == 0)
                append(v[t], v[t + 1], v[t + 2]);
            else // odd triangles of a strip swap their first two corners to keep the strip's winding:
                 // stored as they come they face the other way, and culling left on would drop them
                append(v[t + 1], v[t], v[t + 2]);
        }
    } else {
        FlushBatch();
        DrawPrimitiveInternal(type, count, v, sizeof(ScreenVertex), D3DFVF_SCREENVERTEX);
        mPrimitives += count;
        mDrawCalls += 1;
        return;
    }
    if (mBatchUsed + 3 > kBatchCapacity) FlushBatch();
}

void D3DInterface::SetRenderStateCached(uint32_t value, uint32_t state) {
    if (mStateManager->GetRenderState(state) == value) return;
    FlushBatch();
    mStateManager->SetRenderState(state, value);
}

void D3DInterface::SetTextureStageStateCached(uint32_t value, uint32_t stage, uint32_t type) {
    if (mStateManager->GetTextureStageState(type, stage) == value) return;
    FlushBatch();
    mStateManager->SetTextureStageState(type, stage, value);
}

void D3DInterface::SetSamplerStateCached(uint32_t value, uint32_t stage, uint32_t type) {
    if (mStateManager->GetSamplerState(type, stage) == value) return;
    FlushBatch();
    mStateManager->SetSamplerState(type, stage, value);
}

HRESULT D3DInterface::SetTextureCached(int stage, D3DBaseTexture* texture) {
    if (mStateManager->GetTexture(stage) == texture) return S_OK;
    FlushBatch();
    // The manager only records the texture; the device call and its own check come when states apply.
    mStateManager->SetTexture(stage, texture);
    return S_OK;
}

void D3DInterface::SetTransformMatrix(uint32_t transform, const Matrix4& matrix) {
    mStateManager->SetTransform(matrix, transform);
}

void D3DInterface::SetDepthTest(int compare, bool write) {
    SetRenderStateCached(write || compare != D3DCMP_ALWAYS ? 1 : 0, D3DRS_ZENABLE);
    SetRenderStateCached(write ? 1 : 0, D3DRS_ZWRITEENABLE);
    SetRenderStateCached(compare, D3DRS_ZFUNC);
}

void D3DInterface::SetAlphaTest(int compare, int reference) {
    SetRenderStateCached(compare != D3DCMP_ALWAYS ? 1 : 0, D3DRS_ALPHATESTENABLE);
    SetRenderStateCached(compare, D3DRS_ALPHAFUNC);
    SetRenderStateCached(reference, D3DRS_ALPHAREF);
}

void D3DInterface::SetWireframe(bool on) {
    SetRenderStateCached(on ? D3DFILL_WIREFRAME : D3DFILL_SOLID, D3DRS_FILLMODE);
}

void D3DInterface::SetCulling(bool cw, bool ccw) {
    if (cw && ccw) return;
    SetRenderStateCached(!cw && !ccw ? D3DCULL_NONE : ccw ? D3DCULL_CCW : D3DCULL_CW, D3DRS_CULLMODE);
}

void D3DInterface::SetLighting(bool on) {
    SetRenderStateCached(on ? 1 : 0, D3DRS_LIGHTING);
}

void D3DInterface::SetAmbient(const Color& color) {
    SetRenderStateCached(color.ToInt(), D3DRS_AMBIENT);
}

void D3DInterface::SetTextureFactor(uint32_t argb) {
    SetRenderStateCached(argb, D3DRS_TEXTUREFACTOR);
}

void D3DInterface::SetTextureWrap(int stage, bool wrap) {
    uint32_t mode = wrap ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP;
    SetSamplerStateCached(mode, stage, D3DSAMP_ADDRESSU);
    SetSamplerStateCached(mode, stage, D3DSAMP_ADDRESSV);
}

void D3DInterface::SetTextureLinearFilter(int stage, bool linear) {
    uint32_t filter = linear ? D3DTEXF_LINEAR : D3DTEXF_POINT;
    SetSamplerStateCached(filter, stage, D3DSAMP_MINFILTER);
    SetSamplerStateCached(filter, stage, D3DSAMP_MAGFILTER);
    SetSamplerStateCached(filter, stage, D3DSAMP_MIPFILTER);
}

void D3DInterface::SetTextureCoordSource(int stage, int index, int kind) {
    static const uint32_t kinds[] = {0, D3DTSS_TCI_CAMERASPACENORMAL, D3DTSS_TCI_CAMERASPACEPOSITION,
                                     D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR};
    uint32_t value = static_cast<uint32_t>(index) + (kind >= 1 && kind <= 3 ? kinds[kind] : 0);
    SetTextureStageStateCached(value, stage, D3DTSS_TEXCOORDINDEX);
    bool generated = false;
    for (int s = 0; s < 8; ++s)
        generated |= mStateManager->GetTextureStageState(D3DTSS_TEXCOORDINDEX, s) > 15;
    SetRenderStateCached(generated ? 1 : 0, D3DRS_NORMALIZENORMALS);
}

void D3DInterface::SetWorldTransform(const Matrix4* m) {
    SetTransformMatrix(D3DTS_WORLD, m ? *m : Matrix4());
}

void D3DInterface::SetViewTransform(const Matrix4* m) {
    SetTransformMatrix(D3DTS_VIEW, m ? *m : Matrix4());
}

void D3DInterface::SetProjectionTransform(const Matrix4* m) {
    SetTransformMatrix(D3DTS_PROJECTION, m ? *m : Matrix4());
}

void D3DInterface::SetTextureTransform(int stage, const Matrix4* m, int count) {
    if (m && count > 0) {
        SetTransformMatrix(D3DTS_TEXTURE0 + stage, *m);
        SetTextureStageStateCached(count, stage, D3DTSS_TEXTURETRANSFORMFLAGS);
    } else {
        SetTextureStageStateCached(0, stage, D3DTSS_TEXTURETRANSFORMFLAGS);
    }
}

void D3DInterface::SetBlendOverride(int source, int destination) {
    mStateManager->SetBlendOverrides(source, destination);
}

void D3DInterface::SetBltDepth(float depth) {
    mStateManager->SetBltDepth(depth);
}

void D3DInterface::PushTransform(const Matrix3& m, bool concatenate) {
    if (concatenate && !mTransformStack.empty()) {
        Matrix3 top;
        Matrix3::Multiply(top, mTransformStack.back(), m);
        mTransformStack.push_back(top);
    } else {
        mTransformStack.push_back(m);
    }
}

void D3DInterface::PopTransform() {
    if (!mTransformStack.empty()) mTransformStack.pop_back();
}

void D3DInterface::PopTransformTo(Matrix3* out) {
    *out = mTransformStack.empty() ? Matrix3() : mTransformStack.back();
    PopTransform();
}

void D3DInterface::PushState() {
    FlushBatch();
    if (mStateManager) mStateManager->GetCurrentContext()->PushMark();
}

void D3DInterface::PopState() {
    FlushBatch();
    if (mStateManager) mStateManager->GetCurrentContext()->UnwindMark();
}

HRESULT D3DInterface::LockVertexBuffer(D3DVertexBuffer* buffer, uint32_t offset, uint32_t size, void** data,
                                       uint32_t flags) {
    return buffer ? buffer->Lock(offset, size, data, flags) : static_cast<HRESULT>(0x8876086Cu);
}

HRESULT D3DInterface::UnlockVertexBuffer(D3DVertexBuffer* buffer) {
    return buffer ? buffer->Unlock() : static_cast<HRESULT>(0x8876086Cu);
}

namespace {
std::atomic<D3DInterfaceFactory*> gD3DFactory{nullptr};
std::atomic<D3DErrorHost*> gD3DErrorHost{nullptr};
} // namespace

D3DErrorHost* SetD3DErrorHost(D3DErrorHost* host) {
    return gD3DErrorHost.exchange(host);
}

bool CheckD3DResult(const std::string& label, HRESULT result) {
    if (result >= 0) return false;
    LastD3DError = label + ": " + GetDirectXErrorString(result);
    if (D3DErrorHost* host = gD3DErrorHost) host->WriteRuntimeError(LastD3DError);
    return true;
}

void SetD3DInterfaceFactory(D3DInterfaceFactory* factory) {
    gD3DFactory = factory;
}

D3DInterface* CreateD3D9Interface() {
    D3DInterfaceFactory* f = gD3DFactory;
    return f ? f->MakeD3D9Interface() : new D3D9Interface();
}
D3DInterface* CreateD3D8Interface() {
    D3DInterfaceFactory* f = gD3DFactory;
    return f ? f->MakeD3D8Interface() : new D3D8Interface();
}

// Image textures.
bool D3DInterface::PrepareImage(MemoryImage* image) {
    if (!image) return false;
    auto* textures = static_cast<ImageTextures*>(image->mRenderData);
    const bool created = textures == nullptr;
    if (created) {
        textures = new ImageTextures(this);
        image->mRenderData = textures;
        std::optional<ScopedLock> lock;
        if (mDisplay) lock.emplace(mDisplay->mCritSect);
        mTextureImages.insert(image);
    }
    const bool purge = created && image->mPurgeBits;
    textures->Update(image);
    // A render target's pixels live on the device; its bits are read back when asked for.
    if (purge || (image->mFlags & MemoryImage::FLAG_RENDERTARGET)) image->PurgeBits();
    return textures->mFormat != 0;
}

void D3DInterface::RemoveImageTextures(MemoryImage* image) {
    auto* textures = image ? static_cast<ImageTextures*>(image->mRenderData) : nullptr;
    if (!textures) return;
    FlushBatch();
    if (mStateManager && !textures->mTiles.empty() && textures->mTiles[0].mTexture) {
        bool unbound = false;
        for (int stage = 0; stage < 8; ++stage)
            if (mStateManager->GetTexture(stage) == textures->mTiles[0].mTexture) {
                mStateManager->SetTexture(stage, nullptr);
                unbound = true;
            }
        if (unbound) mStateManager->ApplyDirtyStates();
    }
    delete textures;
    image->mRenderData = nullptr;
    std::optional<ScopedLock> lock;
    if (mDisplay) lock.emplace(mDisplay->mCritSect);
    mTextureImages.erase(image);
}

bool D3DInterface::SetImageTexture(int stage, Image* image) {
    if (!image) {
        SetTextureCached(stage, nullptr);
        return true;
    }
    MemoryImage* memory = image->AsMemoryImage();
    if (!memory || !PrepareImage(memory)) return false;
    auto* textures = static_cast<ImageTextures*>(memory->mRenderData);
    if (textures->mPaletteSlot != -1 && mStateManager)
        mStateManager->SetTexturePalette(static_cast<uint32_t>(textures->mPaletteSlot));
    const TextureTile& tile = textures->mTiles[0];
    D3DBaseTexture* texture = tile.mTexture;
    if (textures->mImageFlags & MemoryImage::FLAG_CUBEMAP)
        texture = tile.mCubeTexture;
    else if (textures->mImageFlags & MemoryImage::FLAG_VOLUMEMAP)
        texture = tile.mVolumeTexture;
    SetTextureCached(stage, texture);
    return true;
}

namespace {

void ReadBackFormat(int format, const void* bits, int pitch, MemoryImage* image, int x, int y, int w, int h,
                    const PaletteEntry* palette) {
    switch (format) {
    case TEXFMT_A8R8G8B8:
    case TEXFMT_X8R8G8B8:
        ReadBack8888(bits, pitch, image, x, y, w, h);
        break;
    case TEXFMT_A4R4G4B4:
        ReadBack4444(bits, pitch, image, x, y, w, h);
        break;
    case TEXFMT_R5G6B5:
        ReadBack565(bits, pitch, image, x, y, w, h);
        break;
    case TEXFMT_P8: {
        uint32_t entries[256];
        std::memcpy(entries, palette, sizeof entries);
        ReadBackIndex8(bits, pitch, image, x, y, w, h, entries);
        break;
    }
    default:
        break;
    }
}

} // namespace

bool D3DInterface::ReadRenderTargetPixels(D3DSurface* target, int width, int height,
                                          std::vector<uint32_t>* out) {
    if (!target || width <= 0 || height <= 0) return false;
    auto* copy = static_cast<D3DSurface*>(CreateRenderTargetImage(width, height, false, false));
    if (!copy) return false;
    D3DSurfaceDesc desc{};
    D3DLockedRect locked{};
    bool ok = copy->GetDesc(&desc) == S_OK &&
              (desc.Format == D3DFMT_X8R8G8B8 || desc.Format == D3DFMT_A8R8G8B8) &&
              GetRenderTargetData(target, copy) == S_OK && copy->LockRect(&locked, nullptr, 0) == S_OK;
    if (ok) {
        out->resize(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            std::memcpy(out->data() + static_cast<size_t>(y) * width,
                        static_cast<const uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(y) * locked.Pitch,
                        static_cast<size_t>(width) * 4);
        copy->UnlockRect();
    }
    copy->Release();
    return ok;
}

bool D3DInterface::ReadBackImage(MemoryImage* image) {
    auto* textures = image ? static_cast<ImageTextures*>(image->mRenderData) : nullptr;
    if (!textures || !image->mBits ||
        (textures->mImageFlags & (MemoryImage::FLAG_CUBEMAP | MemoryImage::FLAG_VOLUMEMAP)) ||
        textures->mBitsVersion != image->mBitsChangedCount)
        return false;
    PaletteEntry palette[256] = {};
    if (textures->mFormat == TEXFMT_P8 && textures->mPaletteSlot >= 0)
        GetPaletteEntries(textures->mPaletteSlot, palette);
    const bool renderTarget = (textures->mImageFlags & MemoryImage::FLAG_RENDERTARGET) != 0;
    for (int r = 0; r < textures->mRows; ++r)
        for (int c = 0; c < textures->mColumns; ++c) {
            const TextureTile& tile = textures->mTiles[static_cast<size_t>(r) * textures->mColumns + c];
            const int x = c * textures->mTileWidth, y = r * textures->mTileHeight;
            const int w = std::min(image->mWidth - x, tile.mTextureWidth);
            const int h = std::min(image->mHeight - y, tile.mTextureHeight);
            if (!tile.mTexture) return false;
            if (!renderTarget) {
                D3DLockedRect locked{};
                if (CheckD3DResult("Lock Texture", tile.mTexture->LockRect(0, &locked, nullptr, 0)))
                    return false;
                ReadBackFormat(textures->mFormat, locked.pBits, locked.Pitch, image, x, y, w, h, palette);
                CheckD3DResult("Texture Unlock", tile.mTexture->UnlockRect(0));
                continue;
            }
            // Render-target textures cannot be locked: copy each through a system-memory surface.
            D3DSurface* copy = nullptr;
            if (CheckD3DResult("", CreateOffscreenSurface(w, h, textures->mFormat, &copy)) || !copy)
                return false;
            D3DSurface* level = nullptr;
            if (CheckD3DResult("", tile.mTexture->GetSurfaceLevel(0, &level)) || !level) {
                copy->Release();
                return false;
            }
            HRESULT hr = GetRenderTargetData(level, copy);
            if (hr == D3DERR_DEVICELOST) {
                // The picture is gone with the device: show that plainly, and tell the caller.
                std::fill(image->mBits, image->mBits + image->PixelCount(), 0xFF00FF00u);
                level->Release();
                copy->Release();
                return false;
            }
            bool ok = !CheckD3DResult("", hr);
            D3DLockedRect locked{};
            if (ok && !CheckD3DResult("Lock Surface", copy->LockRect(&locked, nullptr, 0))) {
                ReadBackFormat(textures->mFormat, locked.pBits, locked.Pitch, image, x, y, w, h, palette);
                if (textures->mFormat == TEXFMT_X8R8G8B8)
                    for (int j = 0; j < h; ++j) {
                        uint32_t* row = image->mBits + static_cast<size_t>(y + j) * image->mWidth + x;
                        for (int i = 0; i < w; ++i)
                            row[i] |= 0xFF000000u;
                    }
                copy->UnlockRect();
            }
            level->Release();
            copy->Release();
        }
    return true;
}

bool D3DInterface::SetRenderTargetImage(DDImage* image) {
    if (!image) return SetRenderTarget(mDisplay ? mDisplay->mDeviceDrawSurface : mDefaultRenderTarget);
    if (image == mCurrentTargetImage) return true;
    MemoryImage* memory = image->AsMemoryImage();
    if (!memory || !PrepareImage(memory)) return false;
    auto* textures = static_cast<ImageTextures*>(memory->mRenderData);
    D3DSurface* level = nullptr;
    if (textures->mTiles.empty() || !textures->mTiles[0].mTexture ||
        textures->mTiles[0].mTexture->GetSurfaceLevel(0, &level) < 0 || !level)
        return false;
    if (!SetRenderTarget(level)) {
        level->Release();
        return false;
    }
    // SetRenderTarget gave back the held surface, unless the level was the current target already.
    if (mHeldTarget) mHeldTarget->Release();
    mHeldTarget = level;
    mCurrentTargetImage = image;
    return true;
}

DDImage* D3DInterface::SwapScreenTarget(DDImage** image, D3DResource** surface) {
    if (!image || !*image || !mDisplay) return nullptr;
    if (!*surface) {
        mCurrentTargetImage = nullptr;
        SetRenderTargetImage(*image);
        *surface = mCurrentTarget;
        if (*surface) (*surface)->AddRef();
        ClearColor(Color::ColorARGBExact(0xFF000000));
    } else {
        SetRenderTarget(*surface);
    }
    DDImage* screen = mDisplay->mScreenImage;
    if (screen) {
        std::swap((*image)->mSurface, screen->mSurface);
        std::swap((*image)->mRenderData, screen->mRenderData);
    }
    std::swap(mDisplay->mDeviceDrawSurface, *surface);
    mCurrentTargetImage = screen;
    return *image;
}

int D3DInterface::GetImageTextureMemory(MemoryImage* image) {
    auto* textures = image ? static_cast<ImageTextures*>(image->mRenderData) : nullptr;
    return textures ? textures->mTextureBytes : 0;
}

int D3DInterface::GetImageTextureFormat(MemoryImage* image) {
    auto* textures = image ? static_cast<ImageTextures*>(image->mRenderData) : nullptr;
    return textures ? textures->mFormat : 0;
}

// Render effects.

RenderEffect* D3DInterface::GetEffect(EffectDefinition* definition) {
    if (!definition) return nullptr;
    D3DRenderEffect*& effect = mEffects[definition];
    if (!effect) effect = new D3DRenderEffect(definition, this);
    return effect;
}

RenderEffect* D3DInterface::GetEffect(RenderEffectDefinition* definition) {
    return GetEffect(static_cast<EffectDefinition*>(definition));
}

void D3DInterface::DeleteEffects() {
    for (auto& [definition, effect] : mEffects)
        delete effect;
    mEffects.clear();
    for (D3DRenderEffect* effect : mRetiredEffects)
        delete effect;
    mRetiredEffects.clear();
}

} // namespace Sorvan
