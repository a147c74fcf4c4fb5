#include "platform/d3d/gl/GLDevice9.h"

#include "platform/window/Window.h"
#include "platform/window/WindowGeometry.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace Sorvan::Platform {

namespace {

// Where the parts of a flexible vertex lie.
struct VertexLayout {
    int stride = 0;
    int position = 0, positionSize = 3;
    int normal = -1, diffuse = -1, specular = -1;
    int texCoords[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int texSizes[8] = {};
};

VertexLayout LayoutOf(uint32_t fvf) {
    VertexLayout l;
    int at = 0;
    switch (fvf & 0x00E) {
    case D3DFVF_XYZRHW:
        l.positionSize = 4, at = 16;
        break;
    case 0x006:
        at = 16;
        break; // XYZB1 .. XYZB5: the blend weights are skipped
    case 0x008:
        at = 20;
        break;
    case 0x00A:
        at = 24;
        break;
    case 0x00C:
        at = 28;
        break;
    case 0x00E:
        at = 32;
        break;
    default:
        at = 12;
        break;
    }
    if (fvf & D3DFVF_NORMAL) l.normal = at, at += 12;
    if (fvf & D3DFVF_PSIZE) at += 4;
    if (fvf & D3DFVF_DIFFUSE) l.diffuse = at, at += 4;
    if (fvf & D3DFVF_SPECULAR) l.specular = at, at += 4;
    const int count = TexCoordCount(fvf);
    for (int i = 0; i < count && i < 8; ++i) {
        l.texSizes[i] = TexCoordSize(fvf, i);
        l.texCoords[i] = at;
        at += 4 * l.texSizes[i];
    }
    l.stride = at;
    return l;
}

GLenum PrimitiveMode(uint32_t type) {
    switch (type) {
    case D3DPT_POINTLIST:
        return GL_POINTS;
    case D3DPT_LINELIST:
        return GL_LINES;
    case D3DPT_LINESTRIP:
        return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST:
        return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP:
        return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN:
        return GL_TRIANGLE_FAN;
    default:
        return GL_NONE;
    }
}

uint32_t VertexCount(uint32_t type, uint32_t primitives) {
    switch (type) {
    case D3DPT_POINTLIST:
        return primitives;
    case D3DPT_LINELIST:
        return primitives * 2;
    case D3DPT_LINESTRIP:
        return primitives + 1;
    case D3DPT_TRIANGLELIST:
        return primitives * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
        return primitives + 2;
    default:
        return 0;
    }
}

GLenum BlendEquation(uint32_t op) {
    switch (op) {
    case D3DBLENDOP_SUBTRACT:
        return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT:
        return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN:
        return GL_MIN;
    case D3DBLENDOP_MAX:
        return GL_MAX;
    default:
        return GL_FUNC_ADD;
    }
}

GLenum CompareFunc(uint32_t c) {
    switch (c) {
    case D3DCMP_NEVER:
        return GL_NEVER;
    case D3DCMP_LESS:
        return GL_LESS;
    case D3DCMP_EQUAL:
        return GL_EQUAL;
    case D3DCMP_LESSEQUAL:
        return GL_LEQUAL;
    case D3DCMP_GREATER:
        return GL_GREATER;
    case D3DCMP_NOTEQUAL:
        return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL:
        return GL_GEQUAL;
    default:
        return GL_ALWAYS;
    }
}

GLenum StencilOp(uint32_t op) {
    switch (op) {
    case D3DSTENCILOP_ZERO:
        return GL_ZERO;
    case D3DSTENCILOP_REPLACE:
        return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT:
        return GL_INCR;
    case D3DSTENCILOP_DECRSAT:
        return GL_DECR;
    case D3DSTENCILOP_INVERT:
        return GL_INVERT;
    case D3DSTENCILOP_INCR:
        return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR:
        return GL_DECR_WRAP;
    default:
        return GL_KEEP;
    }
}

float FloatOf(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The inverse of a 4 x 4 matrix by cofactors; the identity when it has none.
D3DMatrix Inverse(const D3DMatrix& a) {
    const float* m = &a.m[0][0];
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    D3DMatrix r;
    if (det == 0) {
        for (int i = 0; i < 4; ++i)
            r.m[i][i] = 1;
        return r;
    }
    for (int i = 0; i < 16; ++i)
        (&r.m[0][0])[i] = inv[i] / det;
    return r;
}

GLenum AddressMode(uint32_t a) {
    switch (a) {
    case D3DTADDRESS_MIRROR:
        return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
    case D3DTADDRESS_BORDER:
        return GL_CLAMP_TO_EDGE; // GLES 3.0 has no border colour
    default:
        return GL_REPEAT;
    }
}

void ColourOf(uint32_t argb, float out[4]) {
    out[0] = ((argb >> 16) & 0xFF) / 255.0f;
    out[1] = ((argb >> 8) & 0xFF) / 255.0f;
    out[2] = (argb & 0xFF) / 255.0f;
    out[3] = (argb >> 24) / 255.0f;
}

D3DMatrix Identity() {
    D3DMatrix m;
    for (int i = 0; i < 4; ++i)
        m.m[i][i] = 1;
    return m;
}

// Row-vector product, as Direct3D multiplies.
D3DMatrix Multiply(const D3DMatrix& a, const D3DMatrix& b) {
    D3DMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

void Transform(const D3DMatrix& m, const float in[4], float out[3]) {
    for (int j = 0; j < 3; ++j)
        out[j] = in[0] * m.m[0][j] + in[1] * m.m[1][j] + in[2] * m.m[2][j] + in[3] * m.m[3][j];
}

// The shader text of the program's GLSL interface: version line and precisions.
std::string ShaderHeader(bool gles) {
    return gles
               ? "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler3D;\n"
                 "precision highp samplerCube;\n#line 1\n"
               : "#version 330 core\n#line 1\n";
}

struct UserProgramKey {
    uint64_t vertexShader = 0, pixelShader = 0;
    StageProgramKey stages;
    bool operator==(const UserProgramKey&) const = default;
};
struct UserProgramKeyHash {
    size_t operator()(const UserProgramKey& k) const {
        return StageProgramKeyHash()(k.stages) ^ (k.vertexShader * 0x9E3779B97F4A7C15ull) ^
               (k.pixelShader << 17);
    }
};

struct UserProgram {
    StageProgram base;
    int vertexConstants = -1, pixelConstants = -1;
};

constexpr uint32_t kAvailableTextureMemory = 512u << 20;

class GLDevice9 : public D3DDevice9 {
public:
    GLDevice9(GLSystem9* system, std::unique_ptr<GLContext> context, Window* window)
        : mSystem(system), mContext(std::move(context)), mWindow(window) {
        mSystem->AddRef();
        mShared = std::make_shared<GLShared>();
        mShared->context = mContext.get();
        mShared->gles = mContext->IsGLES();
        mPrograms = std::make_unique<StageProgramCache>(mShared->gles);
    }

    // Builds the back buffer and the automatic depth buffer; false when GL refuses them.
    bool Start(const D3DPresentParameters& parameters) {
        if (!mContext->MakeCurrent()) return false;
        glGenFramebuffers(1, &mFramebuffer);
        glGenFramebuffers(1, &mReadFramebuffer);
        glGenVertexArrays(1, &mVertexArray);
        glGenBuffers(1, &mScratchVertices);
        glGenBuffers(1, &mScratchIndices);
        glGenSamplers(8, mSamplers);
        return BuildSwapChain(parameters);
    }

    ~GLDevice9() override {
        ReleaseBindings();
        SetHeld(mRenderTarget, nullptr);
        SetHeld(mDepth, nullptr);
        SetHeld(mVertexShader, nullptr);
        SetHeld(mPixelShader, nullptr);
        if (mBackBuffer) mBackBuffer->Release();
        if (mAutoDepth) mAutoDepth->Release();
        if (mContext->MakeCurrent()) {
            for (auto& [key, p] : mUserPrograms)
                if (p) glDeleteProgram(p->base.program);
            mPrograms.reset();
            glDeleteFramebuffers(1, &mFramebuffer);
            glDeleteFramebuffers(1, &mReadFramebuffer);
            glDeleteVertexArrays(1, &mVertexArray);
            glDeleteBuffers(1, &mScratchVertices);
            glDeleteBuffers(1, &mScratchIndices);
            glDeleteSamplers(8, mSamplers);
        } else if (mPrograms) {
            // The window went first (a screen-mode switch makes a new one before the display lets go of
            // the old device): its context takes its objects with it.
            mPrograms->Forget();
        }
        mShared->alive = false;
        mPrograms.reset();
        mContext.reset();
        mSystem->Release();
    }

    // ---- device ----
    HRESULT TestCooperativeLevel() override { return S_OK; } // OpenGL never loses its objects
    uint32_t GetAvailableTextureMem() override { return kAvailableTextureMemory; }
    HRESULT EvictManagedResources() override { return S_OK; }
    HRESULT GetDirect3D(D3DSystem9** system) override {
        if (!system) return D3DERR_INVALIDCALL;
        mSystem->AddRef();
        *system = mSystem;
        return S_OK;
    }
    HRESULT GetDeviceCaps(D3DCaps* caps) override {
        if (!caps) return D3DERR_INVALIDCALL;
        *caps = mSystem->Caps();
        return S_OK;
    }
    HRESULT GetDisplayMode(uint32_t, D3DDisplayMode* mode) override {
        return mSystem->GetAdapterDisplayMode(0, mode);
    }

    HRESULT Reset(D3DPresentParameters* parameters) override {
        if (!parameters) return D3DERR_INVALIDCALL;
        ReleaseBindings();
        SetHeld(mRenderTarget, mBackBuffer);
        SetHeld(mDepth, mAutoDepth);
        // Direct3D's rule: every default-pool object and every extra back-buffer reference must be gone.
        if (!mShared->defaultPool.empty() || (mBackBuffer && mBackBuffer->RefCount() > 2))
            return D3DERR_INVALIDCALL;
        SetHeld(mRenderTarget, nullptr);
        SetHeld(mDepth, nullptr);
        if (!mContext->MakeCurrent() || !BuildSwapChain(*parameters)) return D3DERR_INVALIDCALL;
        return S_OK;
    }

    HRESULT Present(const WinRect* source, const WinRect* destination, Window*, const void*) override {
        if (!mContext->MakeCurrent()) return D3DERR_INVALIDCALL;
        if (!mContext->HasWindow()) {
            glFlush();
            return S_OK;
        }
        int ww = 0, wh = 0;
        mContext->DrawableSize(ww, wh);
        const int bw = mBackBuffer->Width(), bh = mBackBuffer->Height();
        WinRect src{0, 0, bw, bh}, dst{0, 0, ww, wh};
        if (mParameters.Windowed) {
            // A window's rectangles are its client's own points: the caller has laid the picture out for
            // the client's present size, so the destination is shown where it says, one to one.
            if (source) src = *source;
            if (destination) dst = *destination;
        }
        const bool bars = dst != WinRect{0, 0, ww, wh};
        AttachColour(GL_READ_FRAMEBUFFER, mReadFramebuffer, mBackBuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        if (bars) {
            // Swapped buffers keep nothing: what the destination leaves uncovered is black.
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        // Rows are stored top first; the window's first row is at the bottom.
        const bool scaled = src.Width() != dst.Width() || src.Height() != dst.Height();
        glBlitFramebuffer(src.left, src.top, src.right, src.bottom, dst.left, wh - dst.top, dst.right,
                          wh - dst.bottom, GL_COLOR_BUFFER_BIT, scaled ? GL_LINEAR : GL_NEAREST);
        mContext->SwapBuffers();
        mFramebufferDirty = true;
        return S_OK;
    }

    HRESULT GetBackBuffer(uint32_t swapChain, uint32_t index, uint32_t, D3DSurface** surface) override {
        if (!surface || swapChain != 0 || index != 0 || !mBackBuffer) return D3DERR_INVALIDCALL;
        mBackBuffer->AddRef();
        *surface = mBackBuffer;
        return S_OK;
    }

    // ---- resources ----
    HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                          uint32_t pool, D3DTexture** texture, void*) override {
        if (!texture || !CheckTextureArgs(width, height, usage, format, pool)) return D3DERR_INVALIDCALL;
        auto* t = new GLTexture(mShared, static_cast<int>(width), static_cast<int>(height),
                                static_cast<int>(levels), usage, format, pool);
        return Hand(t, t->Store().Valid(), texture);
    }
    HRESULT CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                                uint32_t usage, uint32_t format, uint32_t pool, D3DVolumeTexture** texture,
                                void*) override {
        if (!texture || depth == 0 || (usage & D3DUSAGE_RENDERTARGET) ||
            !CheckTextureArgs(width, height, usage, format, pool))
            return D3DERR_INVALIDCALL;
        auto* t = new GLVolumeTexture(mShared, static_cast<int>(width), static_cast<int>(height),
                                      static_cast<int>(depth), static_cast<int>(levels), usage, format, pool);
        return Hand(t, t->Store().Valid(), texture);
    }
    HRESULT CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool,
                              D3DCubeTexture** texture, void*) override {
        if (!texture || (usage & D3DUSAGE_RENDERTARGET) || !CheckTextureArgs(edge, edge, usage, format, pool))
            return D3DERR_INVALIDCALL;
        auto* t =
            new GLCubeTexture(mShared, static_cast<int>(edge), static_cast<int>(levels), usage, format, pool);
        return Hand(t, t->Store().Valid(), texture);
    }
    HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                               D3DVertexBuffer** buffer, void*) override {
        if (!buffer || length == 0) return D3DERR_INVALIDCALL;
        *buffer = new GLVertexBuffer(mShared, length, usage, fvf, pool);
        return S_OK;
    }
    HRESULT CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                              D3DIndexBuffer** buffer, void*) override {
        if (!buffer || length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
            return D3DERR_INVALIDCALL;
        *buffer = new GLIndexBuffer(mShared, length, usage, format, pool);
        return S_OK;
    }
    HRESULT CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                               uint32_t, bool lockable, D3DSurface** surface, void*) override {
        if (!surface || width == 0 || height == 0 || multiSample != D3DMULTISAMPLE_NONE ||
            !FindGLFormat(format))
            return D3DERR_INVALIDCALL;
        auto* s = new GLSurface(mShared, GLSurface::RenderTarget, static_cast<int>(width),
                                static_cast<int>(height), format, D3DPOOL_DEFAULT, lockable);
        return Hand(s, s->Valid(), surface);
    }
    HRESULT CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                                      uint32_t, bool, D3DSurface** surface, void*) override {
        if (!surface || width == 0 || height == 0 || multiSample != D3DMULTISAMPLE_NONE ||
            !IsDepthFormat(format))
            return D3DERR_INVALIDCALL;
        auto* s = new GLSurface(mShared, GLSurface::DepthStencil, static_cast<int>(width),
                                static_cast<int>(height), format, D3DPOOL_DEFAULT, false);
        return Hand(s, s->Valid(), surface);
    }
    HRESULT CreateOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t pool,
                                        D3DSurface** surface, void*) override {
        if (!surface || width == 0 || height == 0 || !FindGLFormat(format) || pool == D3DPOOL_MANAGED)
            return D3DERR_INVALIDCALL;
        auto* s = new GLSurface(mShared, GLSurface::SystemMemory, static_cast<int>(width),
                                static_cast<int>(height), format, pool, true);
        return Hand(s, s->Valid(), surface);
    }

    HRESULT UpdateSurface(D3DSurface* source, const WinRect* sourceRect, D3DSurface* destination,
                          const D3DPoint* destPoint) override {
        auto* src = dynamic_cast<GLSurface*>(source);
        auto* dst = dynamic_cast<GLSurface*>(destination);
        if (!src || !dst || src->GetKind() != GLSurface::SystemMemory || src->Format() != dst->Format())
            return D3DERR_INVALIDCALL;
        WinRect r = sourceRect ? *sourceRect : WinRect{0, 0, src->Width(), src->Height()};
        D3DPoint p = destPoint ? *destPoint : D3DPoint{r.left, r.top};
        if (r.left < 0 || r.top < 0 || r.right > src->Width() || r.bottom > src->Height() || r.Width() <= 0 ||
            r.Height() <= 0 || p.x < 0 || p.y < 0 || p.x + r.Width() > dst->Width() ||
            p.y + r.Height() > dst->Height())
            return D3DERR_INVALIDCALL;
        const int bpp = FindGLFormat(src->Format())->bytesPerPixel;
        if (dst->IsColourTarget()) {
            if (!mContext->MakeCurrent()) return D3DERR_INVALIDCALL;
            UploadToTargetTexture(
                GL_TEXTURE_2D, dst->GLName(), dst->GLLevel(), p.x, p.y, r.Width(), r.Height(), src->Format(),
                src->Bits() + static_cast<size_t>(r.top) * src->Pitch() + r.left * bpp, src->Pitch());
            return S_OK;
        }
        D3DLockedRect locked;
        WinRect target{p.x, p.y, p.x + r.Width(), p.y + r.Height()};
        if (D3DFailed(dst->LockRect(&locked, &target, 0))) return D3DERR_INVALIDCALL;
        for (int y = 0; y < r.Height(); ++y)
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch,
                        src->Bits() + static_cast<size_t>(r.top + y) * src->Pitch() + r.left * bpp,
                        static_cast<size_t>(r.Width()) * bpp);
        return dst->UnlockRect();
    }

    HRESULT UpdateTexture(D3DBaseTexture* source, D3DBaseTexture* destination) override {
        GLTextureStore* src = StoreOf(source);
        GLTextureStore* dst = StoreOf(destination);
        if (!src || !dst || src->Pool() != D3DPOOL_SYSTEMMEM || dst->Pool() != D3DPOOL_DEFAULT)
            return D3DERR_INVALIDCALL;
        return dst->CopyFrom(*src) ? S_OK : D3DERR_INVALIDCALL;
    }

    HRESULT GetRenderTargetData(D3DSurface* renderTarget, D3DSurface* destination) override {
        auto* src = dynamic_cast<GLSurface*>(renderTarget);
        auto* dst = dynamic_cast<GLSurface*>(destination);
        if (!src || !dst || !src->IsColourTarget() || dst->GetKind() != GLSurface::SystemMemory ||
            src->Format() != dst->Format() || src->Width() != dst->Width() || src->Height() != dst->Height())
            return D3DERR_INVALIDCALL;
        if (!mContext->MakeCurrent()) return D3DERR_INVALIDCALL;
        ReadPixels(src, dst->Bits(), dst->Pitch());
        return S_OK;
    }

    HRESULT StretchRect(D3DSurface* source, const WinRect* sourceRect, D3DSurface* destination,
                        const WinRect* destRect, uint32_t filter) override {
        auto* src = dynamic_cast<GLSurface*>(source);
        auto* dst = dynamic_cast<GLSurface*>(destination);
        if (!src || !dst || !src->IsColourTarget() || !dst->IsColourTarget()) return D3DERR_INVALIDCALL;
        WinRect s = sourceRect ? *sourceRect : WinRect{0, 0, src->Width(), src->Height()};
        WinRect d = destRect ? *destRect : WinRect{0, 0, dst->Width(), dst->Height()};
        if (!Inside(s, src) || !Inside(d, dst)) return D3DERR_INVALIDCALL;
        if (!mContext->MakeCurrent()) return D3DERR_INVALIDCALL;
        AttachColour(GL_READ_FRAMEBUFFER, mReadFramebuffer, src);
        AttachColour(GL_DRAW_FRAMEBUFFER, mFramebuffer, dst);
        mFramebufferDirty = true;
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glBlitFramebuffer(s.left, s.top, s.right, s.bottom, d.left, d.top, d.right, d.bottom,
                          GL_COLOR_BUFFER_BIT,
                          filter == D3DTEXF_POINT || filter == D3DTEXF_NONE ? GL_NEAREST : GL_LINEAR);
        return S_OK;
    }

    HRESULT ColorFill(D3DSurface* surface, const WinRect* rect, uint32_t color) override {
        auto* s = dynamic_cast<GLSurface*>(surface);
        if (!s) return D3DERR_INVALIDCALL;
        WinRect r = rect ? *rect : WinRect{0, 0, s->Width(), s->Height()};
        if (!Inside(r, s)) return D3DERR_INVALIDCALL;
        if (s->IsColourTarget()) {
            if (!mContext->MakeCurrent()) return D3DERR_INVALIDCALL;
            AttachColour(GL_DRAW_FRAMEBUFFER, mFramebuffer, s);
            glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
            mFramebufferDirty = true;
            ClearArea(r, GL_COLOR_BUFFER_BIT, color, 1, 0, s->Format());
            return S_OK;
        }
        D3DLockedRect locked;
        if (D3DFailed(s->LockRect(&locked, &r, 0))) return D3DERR_INVALIDCALL;
        const uint8_t rgba[4] = {uint8_t(color >> 16), uint8_t(color >> 8), uint8_t(color),
                                 uint8_t(color >> 24)};
        std::vector<uint8_t> row(static_cast<size_t>(r.Width()) * 4);
        for (int x = 0; x < r.Width(); ++x)
            std::memcpy(&row[x * 4], rgba, 4);
        for (int y = 0; y < r.Height(); ++y)
            RowFromRGBA(s->Format(), row.data(),
                        static_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch,
                        r.Width());
        return s->UnlockRect();
    }

    HRESULT SetRenderTarget(uint32_t index, D3DSurface* surface) override {
        auto* s = dynamic_cast<GLSurface*>(surface);
        if (index != 0 || !s || !s->IsColourTarget()) return D3DERR_INVALIDCALL;
        SetHeld(mRenderTarget, s);
        // As on Direct3D, a new target resets the viewport and the scissor rectangle to the whole of it.
        mViewport =
            D3DViewport{0, 0, static_cast<uint32_t>(s->Width()), static_cast<uint32_t>(s->Height()), 0, 1};
        mScissor = WinRect{0, 0, s->Width(), s->Height()};
        mFramebufferDirty = true;
        return S_OK;
    }
    HRESULT GetRenderTarget(uint32_t index, D3DSurface** surface) override {
        if (!surface || index != 0) return D3DERR_INVALIDCALL;
        *surface = mRenderTarget;
        if (!mRenderTarget) return D3DERR_NOTFOUND;
        mRenderTarget->AddRef();
        return S_OK;
    }
    HRESULT SetDepthStencilSurface(D3DSurface* surface) override {
        auto* s = dynamic_cast<GLSurface*>(surface);
        if (surface && (!s || s->GetKind() != GLSurface::DepthStencil)) return D3DERR_INVALIDCALL;
        SetHeld(mDepth, s);
        mFramebufferDirty = true;
        return S_OK;
    }
    HRESULT GetDepthStencilSurface(D3DSurface** surface) override {
        if (!surface) return D3DERR_INVALIDCALL;
        *surface = mDepth;
        if (!mDepth) return D3DERR_NOTFOUND;
        mDepth->AddRef();
        return S_OK;
    }

    HRESULT BeginScene() override {
        if (mInScene) return D3DERR_INVALIDCALL;
        mInScene = true;
        return S_OK;
    }
    HRESULT EndScene() override {
        if (!mInScene) return D3DERR_INVALIDCALL;
        mInScene = false;
        if (mContext->MakeCurrent()) glFlush();
        return S_OK;
    }

    HRESULT Clear(uint32_t count, const D3DRect* rects, uint32_t flags, uint32_t color, float z,
                  uint32_t stencil) override {
        if ((count && !rects) || !mRenderTarget || !mContext->MakeCurrent()) return D3DERR_INVALIDCALL;
        if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !mDepth) return D3DERR_INVALIDCALL;
        BindFramebuffer();
        GLbitfield mask = 0;
        if (flags & D3DCLEAR_TARGET) mask |= GL_COLOR_BUFFER_BIT;
        if (flags & D3DCLEAR_ZBUFFER) mask |= GL_DEPTH_BUFFER_BIT;
        if ((flags & D3DCLEAR_STENCIL) && mDepth->HasStencil()) mask |= GL_STENCIL_BUFFER_BIT;
        WinRect area{static_cast<int>(mViewport.X), static_cast<int>(mViewport.Y),
                     static_cast<int>(mViewport.X + mViewport.Width),
                     static_cast<int>(mViewport.Y + mViewport.Height)};
        if (mRenderStates[D3DRS_SCISSORTESTENABLE]) area = Intersect(area, mScissor);
        if (count == 0) {
            ClearArea(area, mask, color, z, stencil, mRenderTarget->Format());
        } else {
            for (uint32_t i = 0; i < count; ++i)
                ClearArea(Intersect(area, WinRect{rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2}), mask,
                          color, z, stencil, mRenderTarget->Format());
        }
        return S_OK;
    }

    // ---- state ----
    HRESULT SetTransform(uint32_t state, const D3DMatrix* matrix) override {
        D3DMatrix* slot = TransformSlot(state);
        if (!matrix) return D3DERR_INVALIDCALL;
        if (slot) *slot = *matrix;
        return S_OK;
    }
    HRESULT GetTransform(uint32_t state, D3DMatrix* matrix) override {
        D3DMatrix* slot = TransformSlot(state);
        if (!matrix) return D3DERR_INVALIDCALL;
        *matrix = slot ? *slot : Identity();
        return S_OK;
    }
    HRESULT SetViewport(const D3DViewport* viewport) override {
        if (!viewport) return D3DERR_INVALIDCALL;
        mViewport = *viewport;
        return S_OK;
    }
    HRESULT GetViewport(D3DViewport* viewport) override {
        if (!viewport) return D3DERR_INVALIDCALL;
        *viewport = mViewport;
        return S_OK;
    }
    HRESULT SetMaterial(const D3DMaterial* material) override {
        if (!material) return D3DERR_INVALIDCALL;
        mMaterial = *material;
        return S_OK;
    }
    HRESULT SetLight(uint32_t index, const D3DLight* light) override {
        if (!light) return D3DERR_INVALIDCALL;
        if (index < 8) mLights[index] = *light; // the generated programs light with the first eight
        return S_OK;
    }
    HRESULT LightEnable(uint32_t index, bool enable) override {
        if (index < 8) mLightOn[index] = enable;
        return S_OK;
    }
    // Planes in world space, as the fixed-function pipeline takes them; the caps offer six.
    HRESULT SetClipPlane(uint32_t index, const float* plane) override {
        if (!plane || index >= 6) return D3DERR_INVALIDCALL;
        std::memcpy(mClipPlanes[index], plane, sizeof mClipPlanes[index]);
        return S_OK;
    }
    HRESULT SetRenderState(uint32_t state, uint32_t value) override {
        if (state >= 256) return D3DERR_INVALIDCALL;
        mRenderStates[state] = value;
        return S_OK;
    }
    HRESULT GetRenderState(uint32_t state, uint32_t* value) override {
        if (state >= 256 || !value) return D3DERR_INVALIDCALL;
        *value = mRenderStates[state];
        return S_OK;
    }
    HRESULT SetTexture(uint32_t stage, D3DBaseTexture* texture) override {
        if (stage >= 8) return stage < 261 ? S_OK : D3DERR_INVALIDCALL; // vertex-texture samplers: none here
        if (texture && !StoreOf(texture)) return D3DERR_INVALIDCALL;
        SetHeld(mTextures[stage], texture);
        return S_OK;
    }
    HRESULT SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override {
        if (stage >= 8 || type >= 33) return D3DERR_INVALIDCALL;
        mStageStates[stage][type] = value;
        return S_OK;
    }
    HRESULT SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) override {
        if (type >= 14) return D3DERR_INVALIDCALL;
        if (sampler < 8) mSamplerStates[sampler][type] = value;
        return S_OK;
    }
    HRESULT ValidateDevice(uint32_t* passes) override {
        if (!passes) return D3DERR_INVALIDCALL;
        *passes = 1;
        return S_OK;
    }
    HRESULT SetPaletteEntries(uint32_t palette, const PaletteEntry* entries) override {
        if (!entries) return D3DERR_INVALIDCALL;
        mPalettes[palette].assign(entries, entries + 256);
        return S_OK;
    }
    HRESULT GetPaletteEntries(uint32_t palette, PaletteEntry* entries) override {
        auto it = mPalettes.find(palette);
        if (!entries || it == mPalettes.end()) return D3DERR_INVALIDCALL;
        std::copy(it->second.begin(), it->second.end(), entries);
        return S_OK;
    }
    HRESULT SetCurrentTexturePalette(uint32_t) override { return S_OK; }
    HRESULT SetScissorRect(const WinRect* rect) override {
        if (!rect) return D3DERR_INVALIDCALL;
        mScissor = *rect;
        return S_OK;
    }
    HRESULT SetNPatchMode(float) override { return S_OK; }

    // ---- drawing ----
    HRESULT DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) override {
        auto* vb = dynamic_cast<GLVertexBuffer*>(mStream);
        const uint32_t n = VertexCount(type, primitiveCount);
        if (!vb || !n || PrimitiveMode(type) == GL_NONE) return D3DERR_INVALIDCALL;
        const VertexLayout layout = LayoutOf(mFvf);
        const uint32_t stride = mStreamStride ? mStreamStride : static_cast<uint32_t>(layout.stride);
        if (static_cast<uint64_t>(mStreamOffset) + static_cast<uint64_t>(startVertex + n) * stride >
            vb->Store().Length())
            return D3DERR_INVALIDCALL;
        if (!Prepare()) return D3DERR_INVALIDCALL;
        BindVertices(vb->Store().Bind(GL_ARRAY_BUFFER), mStreamOffset + startVertex * stride, stride, layout);
        glDrawArrays(PrimitiveMode(type), 0, static_cast<GLsizei>(n));
        return S_OK;
    }

    HRESULT DrawIndexedPrimitive(uint32_t type, int baseVertex, uint32_t, uint32_t numVertices,
                                 uint32_t startIndex, uint32_t primitiveCount) override {
        auto* vb = dynamic_cast<GLVertexBuffer*>(mStream);
        auto* ib = dynamic_cast<GLIndexBuffer*>(mIndices);
        const uint32_t n = VertexCount(type, primitiveCount);
        if (!vb || !ib || !n || PrimitiveMode(type) == GL_NONE || baseVertex < 0 || numVertices == 0)
            return D3DERR_INVALIDCALL;
        const uint32_t indexSize = ib->Is32Bit() ? 4 : 2;
        if (static_cast<uint64_t>(startIndex + n) * indexSize > ib->Store().Length())
            return D3DERR_INVALIDCALL;
        const VertexLayout layout = LayoutOf(mFvf);
        const uint32_t stride = mStreamStride ? mStreamStride : static_cast<uint32_t>(layout.stride);
        if (!Prepare()) return D3DERR_INVALIDCALL;
        BindVertices(vb->Store().Bind(GL_ARRAY_BUFFER),
                     mStreamOffset + static_cast<uint32_t>(baseVertex) * stride, stride, layout);
        ib->Store().Bind(GL_ELEMENT_ARRAY_BUFFER);
        glDrawElements(PrimitiveMode(type), static_cast<GLsizei>(n),
                       indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(static_cast<uintptr_t>(startIndex) * indexSize));
        return S_OK;
    }

    HRESULT DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices,
                            uint32_t stride) override {
        const uint32_t n = VertexCount(type, primitiveCount);
        if (!vertices || !n || !stride || PrimitiveMode(type) == GL_NONE) return D3DERR_INVALIDCALL;
        if (!Prepare()) return D3DERR_INVALIDCALL;
        glBindBuffer(GL_ARRAY_BUFFER, mScratchVertices);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n) * stride, vertices, GL_STREAM_DRAW);
        BindVertices(mScratchVertices, 0, stride, LayoutOf(mFvf));
        glDrawArrays(PrimitiveMode(type), 0, static_cast<GLsizei>(n));
        return S_OK;
    }

    HRESULT DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t numVertices,
                                   uint32_t primitiveCount, const void* indices, uint32_t indexFormat,
                                   const void* vertices, uint32_t stride) override {
        const uint32_t n = VertexCount(type, primitiveCount);
        if (!vertices || !indices || !n || !stride || PrimitiveMode(type) == GL_NONE || numVertices == 0 ||
            (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32))
            return D3DERR_INVALIDCALL;
        if (!Prepare()) return D3DERR_INVALIDCALL;
        const uint32_t indexSize = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
        glBindBuffer(GL_ARRAY_BUFFER, mScratchVertices);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(minIndex + numVertices) * stride, vertices,
                     GL_STREAM_DRAW);
        BindVertices(mScratchVertices, 0, stride, LayoutOf(mFvf));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mScratchIndices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(n) * indexSize, indices,
                     GL_STREAM_DRAW);
        glDrawElements(PrimitiveMode(type), static_cast<GLsizei>(n),
                       indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, nullptr);
        return S_OK;
    }

    HRESULT SetFVF(uint32_t fvf) override {
        mFvf = fvf;
        return S_OK;
    }
    HRESULT CreateVertexShader(const uint32_t* tokens, D3DVertexShader** shader) override {
        std::string text;
        if (!shader || !ReadShaderText(tokens, text)) return D3DERR_INVALIDCALL; // bytecode cannot run here
        *shader = new GLVertexShader(std::move(text));
        return S_OK;
    }
    HRESULT SetVertexShader(D3DVertexShader* shader) override {
        auto* s = dynamic_cast<GLVertexShader*>(shader);
        if (shader && !s) return D3DERR_INVALIDCALL;
        SetHeld(mVertexShader, s);
        return S_OK;
    }
    HRESULT SetVertexShaderConstantF(uint32_t first, const float* data, uint32_t count) override {
        if (!data || first >= 256 || count > 256 - first) return D3DERR_INVALIDCALL;
        std::memcpy(mVertexConstants[first], data, count * 4 * sizeof(float));
        return S_OK;
    }
    HRESULT CreatePixelShader(const uint32_t* tokens, D3DPixelShader** shader) override {
        std::string text;
        if (!shader || !ReadShaderText(tokens, text)) return D3DERR_INVALIDCALL;
        *shader = new GLPixelShader(std::move(text));
        return S_OK;
    }
    HRESULT SetPixelShader(D3DPixelShader* shader) override {
        auto* s = dynamic_cast<GLPixelShader*>(shader);
        if (shader && !s) return D3DERR_INVALIDCALL;
        SetHeld(mPixelShader, s);
        return S_OK;
    }
    HRESULT SetPixelShaderConstantF(uint32_t first, const float* data, uint32_t count) override {
        if (!data || first >= 32 || count > 32 - first) return D3DERR_INVALIDCALL;
        std::memcpy(mPixelConstants[first], data, count * 4 * sizeof(float));
        return S_OK;
    }
    HRESULT SetStreamSource(uint32_t stream, D3DVertexBuffer* buffer, uint32_t offset,
                            uint32_t stride) override {
        if (stream >= 16 || (buffer && !dynamic_cast<GLVertexBuffer*>(buffer))) return D3DERR_INVALIDCALL;
        if (stream != 0) return S_OK; // flexible vertices come from stream 0 only
        SetHeld(mStream, buffer);
        mStreamOffset = offset;
        mStreamStride = stride;
        return S_OK;
    }
    HRESULT SetStreamSourceFreq(uint32_t stream, uint32_t) override {
        return stream < 16 ? S_OK : D3DERR_INVALIDCALL;
    }
    HRESULT SetIndices(D3DIndexBuffer* buffer) override {
        if (buffer && !dynamic_cast<GLIndexBuffer*>(buffer)) return D3DERR_INVALIDCALL;
        SetHeld(mIndices, buffer);
        return S_OK;
    }

private:
    template <typename T> static void SetHeld(T*& slot, std::nullptr_t) {
        SetHeld(slot, static_cast<T*>(nullptr));
    }
    template <typename T, typename U> static void SetHeld(T*& slot, U* object) {
        if (slot == object) return;
        if (object) object->AddRef();
        if (slot) slot->Release();
        slot = object;
    }

    static bool IsDepthFormat(uint32_t f) {
        return f == D3DFMT_D16 || f == D3DFMT_D24X8 || f == D3DFMT_D24S8 || f == D3DFMT_D16_LOCKABLE;
    }
    static bool Inside(const WinRect& r, const GLSurface* s) {
        return r.left >= 0 && r.top >= 0 && r.right <= s->Width() && r.bottom <= s->Height() &&
               r.left < r.right && r.top < r.bottom;
    }
    static WinRect Intersect(const WinRect& a, const WinRect& b) {
        return WinRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                       std::min(a.bottom, b.bottom)};
    }

    bool CheckTextureArgs(uint32_t width, uint32_t height, uint32_t usage, uint32_t format,
                          uint32_t pool) const {
        if (width == 0 || height == 0 || !FindGLFormat(format) || (usage & D3DUSAGE_DEPTHSTENCIL))
            return false;
        if ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT) return false;
        const uint32_t max = mSystem->Caps().MaxTextureWidth;
        return width <= max && height <= max;
    }

    template <typename T, typename U> HRESULT Hand(T* object, bool valid, U** out) {
        if (!valid) {
            object->Release();
            *out = nullptr;
            return D3DERR_OUTOFVIDEOMEMORY;
        }
        *out = object;
        return S_OK;
    }

    D3DMatrix* TransformSlot(uint32_t state) {
        if (state == D3DTS_WORLD) return &mWorld;
        if (state == D3DTS_VIEW) return &mView;
        if (state == D3DTS_PROJECTION) return &mProjection;
        if (state >= D3DTS_TEXTURE0 && state < D3DTS_TEXTURE0 + 8)
            return &mTextureMatrices[state - D3DTS_TEXTURE0];
        return nullptr;
    }

    void ReleaseBindings() {
        for (auto& t : mTextures)
            SetHeld(t, static_cast<D3DBaseTexture*>(nullptr));
        SetHeld(mStream, static_cast<D3DVertexBuffer*>(nullptr));
        SetHeld(mIndices, static_cast<D3DIndexBuffer*>(nullptr));
    }

    // Direct3D's defaults for every state, as a new or reset device has them.
    void ResetStates(bool autoDepth) {
        std::fill(std::begin(mRenderStates), std::end(mRenderStates), 0u);
        mRenderStates[D3DRS_ZENABLE] = autoDepth ? 1 : 0;
        mRenderStates[D3DRS_FILLMODE] = D3DFILL_SOLID;
        mRenderStates[D3DRS_SHADEMODE] = 2;
        mRenderStates[D3DRS_ZWRITEENABLE] = 1;
        mRenderStates[D3DRS_LASTPIXEL] = 1;
        mRenderStates[D3DRS_SRCBLEND] = D3DBLEND_ONE;
        mRenderStates[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
        mRenderStates[D3DRS_CULLMODE] = D3DCULL_CCW;
        mRenderStates[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
        mRenderStates[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
        mRenderStates[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
        mRenderStates[D3DRS_CLIPPING] = 1;
        mRenderStates[D3DRS_LIGHTING] = 1;
        mRenderStates[D3DRS_COLORVERTEX] = 1;
        mRenderStates[D3DRS_LOCALVIEWER] = 1;
        mRenderStates[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
        mRenderStates[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
        mRenderStates[D3DRS_COLORWRITEENABLE] = 0xF;
        mRenderStates[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
        mRenderStates[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
        mRenderStates[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
        mRenderStates[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;
        mRenderStates[193] = 0xFFFFFFFF;          // BLENDFACTOR
        mRenderStates[D3DRS_FOGEND] = 0x3F800000; // 1.0
        mRenderStates[D3DRS_FOGDENSITY] = 0x3F800000;
        for (uint32_t op : {D3DRS_STENCILFAIL, D3DRS_STENCILZFAIL, D3DRS_STENCILPASS, D3DRS_CCW_STENCILFAIL,
                            D3DRS_CCW_STENCILZFAIL, D3DRS_CCW_STENCILPASS})
            mRenderStates[op] = D3DSTENCILOP_KEEP;
        mRenderStates[D3DRS_STENCILFUNC] = mRenderStates[D3DRS_CCW_STENCILFUNC] = D3DCMP_ALWAYS;
        mRenderStates[D3DRS_STENCILMASK] = mRenderStates[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
        std::memset(mClipPlanes, 0, sizeof mClipPlanes);
        for (int s = 0; s < 8; ++s) {
            std::fill(std::begin(mStageStates[s]), std::end(mStageStates[s]), 0u);
            mStageStates[s][D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
            mStageStates[s][D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
            mStageStates[s][D3DTSS_COLORARG1] = D3DTA_TEXTURE;
            mStageStates[s][D3DTSS_COLORARG2] = D3DTA_CURRENT;
            mStageStates[s][D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
            mStageStates[s][D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
            mStageStates[s][D3DTSS_TEXCOORDINDEX] = static_cast<uint32_t>(s);
            std::fill(std::begin(mSamplerStates[s]), std::end(mSamplerStates[s]), 0u);
            mSamplerStates[s][D3DSAMP_ADDRESSU] = mSamplerStates[s][D3DSAMP_ADDRESSV] =
                mSamplerStates[s][D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
            mSamplerStates[s][D3DSAMP_MAGFILTER] = mSamplerStates[s][D3DSAMP_MINFILTER] = D3DTEXF_POINT;
            mSamplerStates[s][D3DSAMP_MAXANISOTROPY] = 1;
            mTextureMatrices[s] = Identity();
            mLightOn[s] = false;
            mLights[s] = D3DLight{};
        }
        mWorld = mView = mProjection = Identity();
        mMaterial = D3DMaterial{};
        mFvf = 0;
    }

    bool BuildSwapChain(const D3DPresentParameters& p) {
        int width = static_cast<int>(p.BackBufferWidth), height = static_cast<int>(p.BackBufferHeight);
        if (width <= 0 || height <= 0) mContext->DrawableSize(width, height);
        if (width <= 0 || height <= 0) return false;
        uint32_t format = p.BackBufferFormat == D3DFMT_R5G6B5 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
        if (mBackBuffer) mBackBuffer->Release();
        if (mAutoDepth) mAutoDepth->Release();
        mAutoDepth = nullptr;
        mBackBuffer =
            new GLSurface(mShared, GLSurface::RenderTarget, width, height, format, D3DPOOL_DEFAULT, false);
        mShared->defaultPool.erase(mBackBuffer); // the device's own
        if (!mBackBuffer->Valid()) return false;
        if (p.EnableAutoDepthStencil) {
            uint32_t depth = IsDepthFormat(p.AutoDepthStencilFormat) ? p.AutoDepthStencilFormat : D3DFMT_D16;
            mAutoDepth =
                new GLSurface(mShared, GLSurface::DepthStencil, width, height, depth, D3DPOOL_DEFAULT, false);
            mShared->defaultPool.erase(mAutoDepth);
            if (!mAutoDepth->Valid()) return false;
        }
        mParameters = p;
        mParameters.BackBufferWidth = static_cast<uint32_t>(width);
        mParameters.BackBufferHeight = static_cast<uint32_t>(height);
        mParameters.BackBufferFormat = format;
        ResetStates(mAutoDepth != nullptr);
        SetRenderTarget(0, mBackBuffer);
        SetHeld(mDepth, mAutoDepth);
        mContext->SetSwapInterval(p.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
        // A new back buffer starts black, as Direct3D's does in practice.
        BindFramebuffer();
        ClearArea(WinRect{0, 0, width, height}, GL_COLOR_BUFFER_BIT | (mAutoDepth ? GL_DEPTH_BUFFER_BIT : 0),
                  0xFF000000, 1, 0, format);
        return true;
    }

    void AttachColour(GLenum target, GLuint framebuffer, GLSurface* s) {
        glBindFramebuffer(target, framebuffer);
        GLenum texTarget = GL_TEXTURE_2D;
        if (s->GetKind() == GLSurface::TextureLevel && s->GLFace() > 0)
            texTarget = GL_TEXTURE_CUBE_MAP_POSITIVE_X + s->GLFace();
        glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, texTarget, s->GLName(), s->GLLevel());
    }

    void BindFramebuffer() {
        if (!mFramebufferDirty) {
            glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
            return;
        }
        AttachColour(GL_FRAMEBUFFER, mFramebuffer, mRenderTarget);
        GLuint depth = mDepth ? mDepth->GLName() : 0;
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        if (mDepth && mDepth->HasStencil())
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
        else
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        mFramebufferDirty = false;
    }

    // Clears `area` of the bound draw framebuffer; targets without alpha keep alpha at one.
    void ClearArea(const WinRect& area, GLbitfield mask, uint32_t color, float z, uint32_t stencil,
                   uint32_t format) {
        if (area.left >= area.right || area.top >= area.bottom || !mask) return;
        glEnable(GL_SCISSOR_TEST);
        glScissor(area.left, area.top, area.right - area.left, area.bottom - area.top);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glStencilMask(0xFF);
        float c[4];
        ColourOf(color, c);
        if (format != D3DFMT_A8R8G8B8 && format != D3DFMT_A4R4G4B4) c[3] = 1;
        glClearColor(c[0], c[1], c[2], c[3]);
        glClearDepthf(z);
        glClearStencil(static_cast<GLint>(stencil));
        glClear(mask);
    }

    void ReadPixels(GLSurface* src, uint8_t* bits, int pitch) {
        AttachColour(GL_READ_FRAMEBUFFER, mReadFramebuffer, src);
        std::vector<uint8_t> rgba(static_cast<size_t>(src->Width()) * src->Height() * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, src->Width(), src->Height(), GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        for (int y = 0; y < src->Height(); ++y)
            RowFromRGBA(src->Format(), &rgba[static_cast<size_t>(y) * src->Width() * 4],
                        bits + static_cast<size_t>(y) * pitch, src->Width());
    }

    StageProgramKey BuildKey(bool allStages) const {
        StageProgramKey key;
        key.fvf = mFvf;
        const bool screen = (mFvf & 0x00E) == D3DFVF_XYZRHW;
        const int texCount = TexCoordCount(mFvf);
        for (int s = 0; s < 8; ++s) {
            const uint32_t* st = mStageStates[s];
            auto& k = key.stages[s];
            if (allStages) {
                // A pixel shader reads every coordinate set; the stage operations do not matter.
                if (s >= std::max(texCount, 1)) break;
                k = {D3DTOP_SELECTARG1,
                     D3DTA_CURRENT,
                     0,
                     D3DTOP_SELECTARG1,
                     D3DTA_CURRENT,
                     0,
                     static_cast<uint8_t>(s),
                     StageProgramKey::NoTexture,
                     TransformOf(st[D3DTSS_TEXTURETRANSFORMFLAGS])};
                continue;
            }
            if (st[D3DTSS_COLOROP] == D3DTOP_DISABLE || st[D3DTSS_COLOROP] == 0) {
                k.colorOp = D3DTOP_DISABLE;
                break;
            }
            k.colorOp = static_cast<uint8_t>(st[D3DTSS_COLOROP]);
            k.colorArg1 = static_cast<uint8_t>(st[D3DTSS_COLORARG1]);
            k.colorArg2 = static_cast<uint8_t>(st[D3DTSS_COLORARG2]);
            k.alphaOp = static_cast<uint8_t>(st[D3DTSS_ALPHAOP]);
            k.alphaArg1 = static_cast<uint8_t>(st[D3DTSS_ALPHAARG1]);
            k.alphaArg2 = static_cast<uint8_t>(st[D3DTSS_ALPHAARG2]);
            const uint32_t tci = st[D3DTSS_TEXCOORDINDEX];
            k.texCoordIndex = static_cast<uint8_t>((tci & 0xF) | ((tci >> 16) & 0xF) << 4);
            k.textureKind = TextureKindOf(mTextures[s]);
            k.transform = TransformOf(st[D3DTSS_TEXTURETRANSFORMFLAGS]);
        }
        // Fog and the user clip planes belong to the fixed-function pipeline: a program of the caller's own
        // does without them.
        if (mRenderStates[D3DRS_FOGENABLE] && !mVertexShader && !mPixelShader) {
            const uint32_t table = mRenderStates[D3DRS_FOGTABLEMODE],
                           vertex = mRenderStates[D3DRS_FOGVERTEXMODE];
            if (table >= D3DFOG_EXP && table <= D3DFOG_LINEAR) {
                key.fogSource = StageProgramKey::PixelFog;
                key.fogFormula = static_cast<uint8_t>(table);
            } else if (vertex >= D3DFOG_EXP && vertex <= D3DFOG_LINEAR && !screen) {
                key.fogSource = StageProgramKey::VertexFog;
                key.fogFormula = static_cast<uint8_t>(vertex);
                key.rangeFog = mRenderStates[D3DRS_RANGEFOGENABLE] != 0;
            } else {
                key.fogSource = StageProgramKey::SpecularFog; // the vertices carry the fog
            }
        }
        if (!screen && !mVertexShader && !mPixelShader)
            key.clipPlanes = static_cast<uint8_t>(mRenderStates[D3DRS_CLIPPLANEENABLE] & 0x3F);
        key.lighting = mRenderStates[D3DRS_LIGHTING] && !screen;
        if (key.lighting) {
            key.localViewer = mRenderStates[D3DRS_LOCALVIEWER] != 0;
            key.colorVertex = mRenderStates[D3DRS_COLORVERTEX] != 0;
            key.diffuseSource = static_cast<uint8_t>(mRenderStates[D3DRS_DIFFUSEMATERIALSOURCE]);
            key.ambientSource = static_cast<uint8_t>(mRenderStates[D3DRS_AMBIENTMATERIALSOURCE]);
            key.specularSource = static_cast<uint8_t>(mRenderStates[D3DRS_SPECULARMATERIALSOURCE]);
            key.emissiveSource = static_cast<uint8_t>(mRenderStates[D3DRS_EMISSIVEMATERIALSOURCE]);
            for (int i = 0; i < 8; ++i)
                if (mLightOn[i])
                    key.lights[i] = mLights[i].Type == D3DLIGHT_DIRECTIONAL
                                        ? StageProgramKey::DirectionalLight
                                        : StageProgramKey::PointLight;
        }
        key.specularEnable = mRenderStates[D3DRS_SPECULARENABLE] != 0;
        const uint32_t func = mRenderStates[D3DRS_ALPHAFUNC];
        if (mRenderStates[D3DRS_ALPHATESTENABLE] && func != D3DCMP_ALWAYS)
            key.alphaFunc = static_cast<uint8_t>(func);
        return key;
    }

    static uint8_t TransformOf(uint32_t flags) {
        const uint32_t count = std::min<uint32_t>(flags & 0xFF, 4);
        return static_cast<uint8_t>(count |
                                    (count && (flags & D3DTTFF_PROJECTED) ? StageProgramKey::kProjected : 0));
    }

    static uint8_t TextureKindOf(D3DBaseTexture* t) {
        GLTextureStore* s = t ? StoreOf(t) : nullptr;
        if (!s || !s->Valid()) return StageProgramKey::NoTexture;
        if (s->Target() == GL_TEXTURE_CUBE_MAP) return StageProgramKey::TextureCube;
        if (s->Target() == GL_TEXTURE_3D) return StageProgramKey::TextureVolume;
        return StageProgramKey::Texture2D;
    }

    const StageProgram* ProgramFor(const StageProgramKey& key, int& vertexConstants, int& pixelConstants) {
        vertexConstants = pixelConstants = -1;
        if (!mVertexShader && !mPixelShader) return mPrograms->Get(key);
        UserProgramKey uk{mVertexShader ? mVertexShader->Id() : 0, mPixelShader ? mPixelShader->Id() : 0,
                          key};
        auto it = mUserPrograms.find(uk);
        if (it == mUserPrograms.end()) {
            std::string vs, fs;
            GenerateStageShaders(key, mShared->gles, vs, fs);
            if (mVertexShader) vs = ShaderHeader(mShared->gles) + mVertexShader->Text();
            if (mPixelShader) fs = ShaderHeader(mShared->gles) + mPixelShader->Text();
            std::unique_ptr<UserProgram> p;
            std::string error;
            if (GLuint prog = LinkProgram(vs, fs, &error)) {
                p = std::make_unique<UserProgram>();
                p->base.program = prog;
                FindStageUniforms(p->base);
                p->vertexConstants = glGetUniformLocation(prog, "vc");
                p->pixelConstants = glGetUniformLocation(prog, "pc");
                glUseProgram(prog);
                for (int i = 0; i < 8; ++i) {
                    std::string name = (mPixelShader ? "s" : "uTexture") + std::to_string(i);
                    p->base.samplers[i] = glGetUniformLocation(prog, name.c_str());
                    if (p->base.samplers[i] >= 0) glUniform1i(p->base.samplers[i], i);
                }
            }
            it = mUserPrograms.emplace(uk, std::move(p)).first;
        }
        if (!it->second) return nullptr;
        vertexConstants = it->second->vertexConstants;
        pixelConstants = it->second->pixelConstants;
        return &it->second->base;
    }

    void ApplyRenderStates() {
        const uint32_t* rs = mRenderStates;
        const int tw = mRenderTarget->Width(), th = mRenderTarget->Height();
        // The viewport bounds every draw, as Direct3D clips to it; the scissor narrows it further.
        WinRect area{static_cast<int>(mViewport.X), static_cast<int>(mViewport.Y),
                     static_cast<int>(mViewport.X + mViewport.Width),
                     static_cast<int>(mViewport.Y + mViewport.Height)};
        if (rs[D3DRS_SCISSORTESTENABLE]) area = Intersect(area, mScissor);
        area = Intersect(area, WinRect{0, 0, tw, th});
        glEnable(GL_SCISSOR_TEST);
        glScissor(area.left, area.top, std::max(0, area.Width()), std::max(0, area.Height()));
        if ((mFvf & 0x00E) == D3DFVF_XYZRHW) {
            glViewport(0, 0, tw, th);
            glDepthRangef(0, 1);
        } else {
            glViewport(static_cast<GLint>(mViewport.X), static_cast<GLint>(mViewport.Y),
                       static_cast<GLsizei>(mViewport.Width), static_cast<GLsizei>(mViewport.Height));
            glDepthRangef(mViewport.MinZ, mViewport.MaxZ);
        }
        if (rs[D3DRS_ALPHABLENDENABLE]) {
            glEnable(GL_BLEND);
            auto factor = [](uint32_t src, uint32_t dst, GLenum& s, GLenum& d) {
                s = BlendFactor(src), d = BlendFactor(dst);
                if (src == 12) s = GL_SRC_ALPHA, d = GL_ONE_MINUS_SRC_ALPHA; // BOTHSRCALPHA
                if (src == 13) s = GL_ONE_MINUS_SRC_ALPHA, d = GL_SRC_ALPHA; // BOTHINVSRCALPHA
            };
            GLenum s, d, sa, da;
            factor(rs[D3DRS_SRCBLEND], rs[D3DRS_DESTBLEND], s, d);
            if (rs[D3DRS_SEPARATEALPHABLENDENABLE]) {
                factor(rs[D3DRS_SRCBLENDALPHA], rs[D3DRS_DESTBLENDALPHA], sa, da);
                glBlendFuncSeparate(s, d, sa, da);
                glBlendEquationSeparate(BlendEquation(rs[D3DRS_BLENDOP]),
                                        BlendEquation(rs[D3DRS_BLENDOPALPHA]));
            } else {
                glBlendFunc(s, d);
                glBlendEquation(BlendEquation(rs[D3DRS_BLENDOP]));
            }
            float c[4];
            ColourOf(rs[193], c);
            glBlendColor(c[0], c[1], c[2], c[3]);
        } else {
            glDisable(GL_BLEND);
        }
        if (rs[D3DRS_ZENABLE] && mDepth) {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(CompareFunc(rs[D3DRS_ZFUNC]));
        } else {
            glDisable(GL_DEPTH_TEST);
        }
        glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
        // Targets keep Direct3D's rows, so what Direct3D calls clockwise GL sees as counter-clockwise: GL's
        // front faces are Direct3D's clockwise ones.
        glFrontFace(GL_CCW);
        if (rs[D3DRS_CULLMODE] == D3DCULL_NONE) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(rs[D3DRS_CULLMODE] == D3DCULL_CW ? GL_FRONT : GL_BACK);
        }
        // The stencil test needs a depth surface with stencil bits; without one Direct3D passes every pixel.
        if (rs[D3DRS_STENCILENABLE] && mDepth && mDepth->HasStencil()) {
            glEnable(GL_STENCIL_TEST);
            const GLint ref = static_cast<GLint>(rs[D3DRS_STENCILREF] & 0xFF);
            const GLuint mask = rs[D3DRS_STENCILMASK];
            const bool twoSided = rs[D3DRS_TWOSIDEDSTENCILMODE] != 0;
            auto side = [&](GLenum face, uint32_t func, uint32_t fail, uint32_t zfail, uint32_t pass) {
                glStencilFuncSeparate(face, CompareFunc(rs[func]), ref, mask);
                glStencilOpSeparate(face, StencilOp(rs[fail]), StencilOp(rs[zfail]), StencilOp(rs[pass]));
            };
            side(GL_FRONT, D3DRS_STENCILFUNC, D3DRS_STENCILFAIL, D3DRS_STENCILZFAIL, D3DRS_STENCILPASS);
            if (twoSided)
                side(GL_BACK, D3DRS_CCW_STENCILFUNC, D3DRS_CCW_STENCILFAIL, D3DRS_CCW_STENCILZFAIL,
                     D3DRS_CCW_STENCILPASS);
            else
                side(GL_BACK, D3DRS_STENCILFUNC, D3DRS_STENCILFAIL, D3DRS_STENCILZFAIL, D3DRS_STENCILPASS);
            glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
        } else {
            glDisable(GL_STENCIL_TEST);
        }
        const uint32_t w = rs[D3DRS_COLORWRITEENABLE];
        const uint32_t f = mRenderTarget->Format();
        const bool hasAlpha = f == D3DFMT_A8R8G8B8 || f == D3DFMT_A4R4G4B4;
        glColorMask((w & 1) != 0, (w & 2) != 0, (w & 4) != 0, hasAlpha && (w & 8) != 0);
    }

    void ApplySamplers(int count) {
        for (int s = 0; s < count; ++s) {
            glActiveTexture(GL_TEXTURE0 + s);
            GLTextureStore* store = mTextures[s] ? StoreOf(mTextures[s]) : nullptr;
            if (!store || !store->Valid()) {
                glBindSampler(s, 0);
                continue;
            }
            glBindTexture(store->Target(), store->Name());
            const uint32_t* ss = mSamplerStates[s];
            const bool linearMag = ss[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR;
            const bool linearMin = ss[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
            GLenum minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
            if (ss[D3DSAMP_MIPFILTER] == D3DTEXF_POINT)
                minFilter = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
            else if (ss[D3DSAMP_MIPFILTER] >= D3DTEXF_LINEAR)
                minFilter = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
            GLuint sampler = mSamplers[s];
            glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, linearMag ? GL_LINEAR : GL_NEAREST);
            glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
            glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S,
                                static_cast<GLint>(AddressMode(ss[D3DSAMP_ADDRESSU])));
            glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T,
                                static_cast<GLint>(AddressMode(ss[D3DSAMP_ADDRESSV])));
            glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R,
                                static_cast<GLint>(AddressMode(ss[D3DSAMP_ADDRESSW])));
            glBindSampler(s, sampler);
        }
        glActiveTexture(GL_TEXTURE0);
    }

    void SetUniforms(const StageProgram& p, int vertexConstants, int pixelConstants) {
        glUniform2f(p.targetSize, static_cast<float>(mRenderTarget->Width()),
                    static_cast<float>(mRenderTarget->Height()));
        glUniform2f(p.viewportSize, static_cast<float>(std::max(1u, mViewport.Width)),
                    static_cast<float>(std::max(1u, mViewport.Height)));
        const D3DMatrix worldView = Multiply(mWorld, mView);
        glUniformMatrix4fv(p.worldView, 1, GL_FALSE, &worldView.m[0][0]);
        glUniformMatrix4fv(p.projection, 1, GL_FALSE, &mProjection.m[0][0]);
        float c[4];
        ColourOf(mRenderStates[D3DRS_TEXTUREFACTOR], c);
        glUniform4fv(p.textureFactor, 1, c);
        glUniform1f(p.alphaRef, static_cast<float>(mRenderStates[D3DRS_ALPHAREF] & 0xFF));
        if (p.stageConstants >= 0) {
            float constants[8][4];
            for (int s = 0; s < 8; ++s)
                ColourOf(mStageStates[s][D3DTSS_CONSTANT], constants[s]);
            glUniform4fv(p.stageConstants, 8, &constants[0][0]);
        }
        if (p.ambient >= 0) {
            ColourOf(mRenderStates[D3DRS_AMBIENT], c);
            glUniform4fv(p.ambient, 1, c);
            glUniform4fv(p.materialDiffuse, 1, &mMaterial.Diffuse.r);
            glUniform4fv(p.materialAmbient, 1, &mMaterial.Ambient.r);
            glUniform4fv(p.materialSpecular, 1, &mMaterial.Specular.r);
            glUniform4fv(p.materialEmissive, 1, &mMaterial.Emissive.r);
            glUniform1f(p.materialPower, mMaterial.Power);
            float diffuse[8][4], specular[8][4], ambient[8][4], attenuation[8][4], position[8][3],
                direction[8][3];
            for (int i = 0; i < 8; ++i) {
                const D3DLight& l = mLights[i];
                std::memcpy(diffuse[i], &l.Diffuse.r, sizeof diffuse[i]);
                std::memcpy(specular[i], &l.Specular.r, sizeof specular[i]);
                std::memcpy(ambient[i], &l.Ambient.r, sizeof ambient[i]);
                attenuation[i][0] = l.Attenuation0, attenuation[i][1] = l.Attenuation1;
                attenuation[i][2] = l.Attenuation2, attenuation[i][3] = l.Range > 0 ? l.Range : 1e30f;
                // Lights are given in world space; the programs light in camera space.
                const float pos[4] = {l.Position.x, l.Position.y, l.Position.z, 1};
                const float dir[4] = {l.Direction.x, l.Direction.y, l.Direction.z, 0};
                Transform(mView, pos, position[i]);
                Transform(mView, dir, direction[i]);
            }
            glUniform4fv(p.lightDiffuse, 8, &diffuse[0][0]);
            glUniform4fv(p.lightSpecular, 8, &specular[0][0]);
            glUniform4fv(p.lightAmbient, 8, &ambient[0][0]);
            glUniform4fv(p.lightAttenuation, 8, &attenuation[0][0]);
            glUniform3fv(p.lightPosition, 8, &position[0][0]);
            glUniform3fv(p.lightDirection, 8, &direction[0][0]);
        }
        if (p.textureMatrices >= 0)
            glUniformMatrix4fv(p.textureMatrices, 8, GL_FALSE, &mTextureMatrices[0].m[0][0]);
        if (p.fogColor >= 0) {
            ColourOf(mRenderStates[D3DRS_FOGCOLOR], c);
            glUniform4fv(p.fogColor, 1, c);
            glUniform3f(p.fogParams, FloatOf(mRenderStates[D3DRS_FOGSTART]),
                        FloatOf(mRenderStates[D3DRS_FOGEND]), FloatOf(mRenderStates[D3DRS_FOGDENSITY]));
        }
        if (p.clipPlanes >= 0) {
            // World-space planes into camera space: a plane row p keeps the points x with p . x >= 0, so in
            // camera space it becomes View^-1 p.
            const D3DMatrix inverse = Inverse(mView);
            float planes[6][4];
            for (int i = 0; i < 6; ++i)
                for (int r = 0; r < 4; ++r) {
                    float sum = 0;
                    for (int k = 0; k < 4; ++k)
                        sum += inverse.m[r][k] * mClipPlanes[i][k];
                    planes[i][r] = sum;
                }
            glUniform4fv(p.clipPlanes, 6, &planes[0][0]);
        }
        if (vertexConstants >= 0) glUniform4fv(vertexConstants, 256, &mVertexConstants[0][0]);
        if (pixelConstants >= 0) glUniform4fv(pixelConstants, 32, &mPixelConstants[0][0]);
    }

    // Binds the target, the states, the program and the textures of the next draw.
    bool Prepare() {
        if (!mRenderTarget || !mContext->MakeCurrent()) return false;
        BindFramebuffer();
        ApplyRenderStates();
        const StageProgramKey key = BuildKey(mPixelShader != nullptr);
        int vertexConstants = -1, pixelConstants = -1;
        const StageProgram* p = ProgramFor(key, vertexConstants, pixelConstants);
        if (!p) return false;
        glUseProgram(p->program);
        SetUniforms(*p, vertexConstants, pixelConstants);
        ApplySamplers(8);
        glBindVertexArray(mVertexArray);
        return true;
    }

    void BindVertices(GLuint buffer, uint32_t base, uint32_t stride, const VertexLayout& l) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        for (GLuint a = 0; a < AttribTexCoord0 + 8; ++a)
            glDisableVertexAttribArray(a);
        auto at = [base](int offset) {
            return reinterpret_cast<const void*>(static_cast<uintptr_t>(base + offset));
        };
        const GLsizei s = static_cast<GLsizei>(stride);
        glEnableVertexAttribArray(AttribPosition);
        glVertexAttribPointer(AttribPosition, l.positionSize, GL_FLOAT, GL_FALSE, s, at(l.position));
        if (l.normal >= 0) {
            glEnableVertexAttribArray(AttribNormal);
            glVertexAttribPointer(AttribNormal, 3, GL_FLOAT, GL_FALSE, s, at(l.normal));
        }
        if (l.diffuse >= 0) {
            glEnableVertexAttribArray(AttribDiffuse);
            glVertexAttribPointer(AttribDiffuse, 4, GL_UNSIGNED_BYTE, GL_TRUE, s, at(l.diffuse));
        }
        if (l.specular >= 0) {
            glEnableVertexAttribArray(AttribSpecular);
            glVertexAttribPointer(AttribSpecular, 4, GL_UNSIGNED_BYTE, GL_TRUE, s, at(l.specular));
        }
        for (int i = 0; i < 8; ++i)
            if (l.texCoords[i] >= 0) {
                glEnableVertexAttribArray(AttribTexCoord0 + i);
                glVertexAttribPointer(AttribTexCoord0 + i, l.texSizes[i], GL_FLOAT, GL_FALSE, s,
                                      at(l.texCoords[i]));
            }
    }

    GLSystem9* mSystem;
    std::unique_ptr<GLContext> mContext;
    Window* mWindow;
    GLSharedRef mShared;
    std::unique_ptr<StageProgramCache> mPrograms;
    std::unordered_map<UserProgramKey, std::unique_ptr<UserProgram>, UserProgramKeyHash> mUserPrograms;
    D3DPresentParameters mParameters;
    GLSurface* mBackBuffer = nullptr;
    GLSurface* mAutoDepth = nullptr;
    GLSurface* mRenderTarget = nullptr;
    GLSurface* mDepth = nullptr;
    GLuint mFramebuffer = 0, mReadFramebuffer = 0, mVertexArray = 0, mScratchVertices = 0,
           mScratchIndices = 0;
    GLuint mSamplers[8] = {};
    bool mFramebufferDirty = true;
    bool mInScene = false;

    uint32_t mRenderStates[256] = {};
    uint32_t mStageStates[8][33] = {};
    uint32_t mSamplerStates[8][14] = {};
    D3DMatrix mWorld, mView, mProjection, mTextureMatrices[8];
    D3DViewport mViewport;
    WinRect mScissor;
    D3DMaterial mMaterial;
    D3DLight mLights[8];
    bool mLightOn[8] = {};
    D3DBaseTexture* mTextures[8] = {};
    uint32_t mFvf = 0;
    D3DVertexBuffer* mStream = nullptr;
    uint32_t mStreamOffset = 0, mStreamStride = 0;
    D3DIndexBuffer* mIndices = nullptr;
    GLVertexShader* mVertexShader = nullptr;
    GLPixelShader* mPixelShader = nullptr;
    float mVertexConstants[256][4] = {};
    float mPixelConstants[32][4] = {};
    float mClipPlanes[6][4] = {};
    std::unordered_map<uint32_t, std::vector<PaletteEntry>> mPalettes;
};

void DesktopMode(D3DDisplayMode& mode) {
    SDL_DisplayMode m;
    mode = D3DDisplayMode{1024, 768, 60, D3DFMT_X8R8G8B8};
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDesktopDisplayMode(0, &m) == 0 && m.w > 0 && m.h > 0) {
        mode.Width = static_cast<uint32_t>(m.w);
        mode.Height = static_cast<uint32_t>(m.h);
        mode.RefreshRate = static_cast<uint32_t>(m.refresh_rate);
    }
}

} // namespace

uint32_t VendorIdOf(const std::string& vendor) {
    struct Known {
        const char* name;
        uint32_t id;
    };
    static const Known known[] = {{"NVIDIA", 0x10DE}, {"ATI", 0x1002},    {"AMD", 0x1002},
                                  {"Intel", 0x8086},  {"VMware", 0x15AD}, {"Mesa", 0}};
    for (const Known& k : known)
        if (vendor.find(k.name) != std::string::npos) return k.id;
    return 0;
}

GLSystem9::GLSystem9(GLContextSource* source) : mSource(source) {}

bool GLSystem9::Probe() {
    std::unique_ptr<GLContext> context = mSource->Create(nullptr, nullptr);
    if (!context || !context->MakeCurrent()) return false;
    mRenderer = context->Renderer();
    mVendor = context->Vendor();
    mVersion = context->Version();
    mVendorId = VendorIdOf(mVendor);
    GLint maxSize = 0, max3D = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &max3D);
    mCaps = D3DCaps{};
    mCaps.DeviceType = D3DDEVTYPE_HAL;
    mCaps.PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
    mCaps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    mCaps.DevCaps2 = D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES;
    // No palette alpha: P8 is not offered.
    mCaps.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP |
                        D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_VOLUMEMAP | D3DPTEXTURECAPS_PROJECTED;
    mCaps.RasterCaps =
        D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_FOGRANGE | D3DPRASTERCAPS_WFOG;
    mCaps.StencilCaps = D3DSTENCILCAPS_ALL | D3DSTENCILCAPS_TWOSIDED;
    mCaps.MaxUserClipPlanes = 6;
    mCaps.MaxTextureWidth = mCaps.MaxTextureHeight = static_cast<uint32_t>(maxSize);
    mCaps.MaxTextureAspectRatio = static_cast<uint32_t>(maxSize);
    mCaps.MaxVolumeExtent = static_cast<uint32_t>(max3D);
    mCaps.MaxTextureRepeat = 8192;
    mCaps.MaxAnisotropy = 1;
    mCaps.MaxTextureBlendStages = mCaps.MaxSimultaneousTextures = 8;
    mCaps.MaxActiveLights = 8;
    mCaps.MaxPrimitiveCount = 0xFFFFF;
    mCaps.MaxVertexIndex = 0xFFFFFF;
    mCaps.MaxStreams = 1;
    mCaps.MaxStreamStride = 255;
    mCaps.VertexShaderVersion = D3DVertexShaderVersion(2, 0);
    mCaps.MaxVertexShaderConst = 256;
    mCaps.PixelShaderVersion = D3DPixelShaderVersion(2, 0);
    mCaps.StretchRectFilterCaps = 0x03000300; // point and linear, min and mag
    mCaps.NumSimultaneousRTs = 1;
    mCaps.MaxPointSize = 1;
    return true;
}

HRESULT GLSystem9::GetAdapterIdentifier(uint32_t adapter, uint32_t, D3DAdapterIdentifier* id) {
    if (adapter != 0 || !id) return D3DERR_INVALIDCALL;
    *id = D3DAdapterIdentifier{};
    // The description is the renderer's own name without the build details Mesa appends in parentheses
    // ("llvmpipe (LLVM 15.0.6, 256 bits)"), so the compatibility rules see "llvmpipe" and the like.
    const std::string name = mRenderer.substr(0, mRenderer.find(" ("));
    std::snprintf(id->Description, sizeof id->Description, "%s", name.c_str());
    std::snprintf(id->Driver, sizeof id->Driver, "%s", mVersion.c_str());
    std::snprintf(id->DeviceName, sizeof id->DeviceName, "%s", "\\\\.\\DISPLAY1");
    id->VendorId = mVendorId;
    int numbers[4] = {};
    const char* at = mVersion.c_str();
    for (int i = 0; i < 4 && *at; ++i) {
        while (*at && (*at < '0' || *at > '9'))
            ++at;
        numbers[i] = static_cast<int>(std::strtol(at, const_cast<char**>(&at), 10));
    }
    id->DriverVersionHighPart = static_cast<uint32_t>(numbers[0] & 0xFFFF) << 16 | (numbers[1] & 0xFFFF);
    id->DriverVersionLowPart = static_cast<uint32_t>(numbers[2] & 0xFFFF) << 16 | (numbers[3] & 0xFFFF);
    return S_OK;
}

uint32_t GLSystem9::GetAdapterModeCount(uint32_t adapter, uint32_t format) {
    if (adapter != 0 || (format != D3DFMT_X8R8G8B8 && format != D3DFMT_R5G6B5)) return 0;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return 1;
    int n = SDL_GetNumDisplayModes(0);
    return n > 0 ? static_cast<uint32_t>(n) : 1;
}

HRESULT GLSystem9::EnumAdapterModes(uint32_t adapter, uint32_t format, uint32_t mode, D3DDisplayMode* out) {
    if (!out || mode >= GetAdapterModeCount(adapter, format)) return D3DERR_INVALIDCALL;
    SDL_DisplayMode m;
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDisplayMode(0, static_cast<int>(mode), &m) == 0) {
        *out = D3DDisplayMode{static_cast<uint32_t>(m.w), static_cast<uint32_t>(m.h),
                              static_cast<uint32_t>(m.refresh_rate), format};
        return S_OK;
    }
    DesktopMode(*out);
    out->Format = format;
    return S_OK;
}

HRESULT GLSystem9::GetAdapterDisplayMode(uint32_t adapter, D3DDisplayMode* mode) {
    if (adapter != 0 || !mode) return D3DERR_INVALIDCALL;
    DesktopMode(*mode);
    return S_OK;
}

HRESULT GLSystem9::CheckDeviceType(uint32_t adapter, uint32_t, uint32_t displayFormat,
                                   uint32_t backBufferFormat, bool windowed) {
    auto colour = [](uint32_t f) { return f == D3DFMT_X8R8G8B8 || f == D3DFMT_R5G6B5; };
    if (adapter != 0 || !colour(displayFormat) || !colour(backBufferFormat)) return D3DERR_NOTAVAILABLE;
    // GL draws either format into a framebuffer texture; full screen wants the display's own.
    if (!windowed && displayFormat != backBufferFormat) return D3DERR_NOTAVAILABLE;
    return S_OK;
}

HRESULT GLSystem9::CheckDeviceFormat(uint32_t adapter, uint32_t, uint32_t, uint32_t usage,
                                     uint32_t resourceType, uint32_t format) {
    if (adapter != 0) return D3DERR_INVALIDCALL;
    if (usage & D3DUSAGE_DEPTHSTENCIL)
        return format == D3DFMT_D16 || format == D3DFMT_D24X8 || format == D3DFMT_D24S8 ? S_OK
                                                                                        : D3DERR_NOTAVAILABLE;
    if (!FindGLFormat(format)) return D3DERR_NOTAVAILABLE;
    if ((usage & D3DUSAGE_RENDERTARGET) &&
        (format == D3DFMT_A4R4G4B4 || resourceType == D3DRTYPE_VOLUMETEXTURE))
        return D3DERR_NOTAVAILABLE;
    return S_OK;
}

HRESULT GLSystem9::CheckDepthStencilMatch(uint32_t adapter, uint32_t, uint32_t, uint32_t renderTargetFormat,
                                          uint32_t depthFormat) {
    if (adapter != 0) return D3DERR_INVALIDCALL;
    const bool depth =
        depthFormat == D3DFMT_D16 || depthFormat == D3DFMT_D24X8 || depthFormat == D3DFMT_D24S8;
    return depth && FindGLFormat(renderTargetFormat) ? S_OK : D3DERR_NOTAVAILABLE;
}

HRESULT GLSystem9::GetDeviceCaps(uint32_t adapter, uint32_t deviceType, D3DCaps* caps) {
    if (adapter != 0 || !caps || deviceType != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
    *caps = mCaps;
    return S_OK;
}

HRESULT GLSystem9::CreateDevice(uint32_t adapter, uint32_t deviceType, Window* focusWindow, uint32_t,
                                D3DPresentParameters* parameters, D3DDevice9** device) {
    if (!device) return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (adapter != 0 || deviceType != D3DDEVTYPE_HAL || !parameters) return D3DERR_INVALIDCALL;
    if (parameters->MultiSampleType != D3DMULTISAMPLE_NONE) return D3DERR_INVALIDCALL;
    Window* window = parameters->hDeviceWindow ? parameters->hDeviceWindow : focusWindow;
    std::string error;
    std::unique_ptr<GLContext> context = mSource->Create(window, &error);
    if (!context) return D3DERR_NOTAVAILABLE;
    auto* d = new GLDevice9(this, std::move(context), window);
    if (!d->Start(*parameters)) {
        d->Release();
        return D3DERR_NOTAVAILABLE;
    }
    *device = d;
    return S_OK;
}

} // namespace Sorvan::Platform
