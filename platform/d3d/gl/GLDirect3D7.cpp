#include "platform/d3d/gl/GLDirect3D7.h"

#include "platform/d3d/D3DTypes.h"
#include "platform/d3d/gl/GLDevice9.h"
#include "platform/d3d/gl/GLFormats.h"
#include "platform/d3d/gl/StageProgram.h"
#include "platform/ddraw/DirectDraw.h"

#include <epoxy/gl.h>

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Sorvan::Platform {

namespace {

std::unique_ptr<GLContext> MakeContext(GLContextSource* fallback) {
    std::unique_ptr<GLContext> context = CreateSurfacelessContext();
    if (!context && fallback) context = fallback->Create(nullptr, nullptr);
    if (context && !context->MakeCurrent()) context.reset();
    return context;
}

// A texture surface's alpha is the bits its colour masks leave free (A8R8G8B8, A4R4G4B4, A1R5G5B5);
// none left means opaque.
uint32_t SurfacePixelToARGB(uint32_t pixel, const DDPixelFormat& f) {
    const uint32_t all = f.bitCount >= 32 ? 0xFFFFFFFFu : (1u << f.bitCount) - 1;
    const uint32_t alphaMask = all & ~(f.redMask | f.greenMask | f.blueMask);
    uint32_t argb = UnpackToARGB(pixel, f) & 0xFFFFFF;
    if (!alphaMask) return argb | 0xFF000000u;
    int low = 0;
    while (!(alphaMask & (1u << low)))
        ++low;
    const uint32_t top = alphaMask >> low;
    const uint32_t a = ((pixel & alphaMask) >> low) * 255u / top;
    return argb | a << 24;
}

uint32_t ReadPixel(const uint8_t* row, int x, int bytes) {
    uint32_t v = 0;
    for (int b = 0; b < bytes; ++b)
        v |= static_cast<uint32_t>(row[x * bytes + b]) << (8 * b);
    return v;
}

class GLDevice7 : public Direct3DDevice7 {
public:
    GLDevice7(std::unique_ptr<GLContext> context, DDSurface* target)
        : mContext(std::move(context)), mTarget(target), mPrograms(mContext->IsGLES()) {
        mTarget->AddRef();
    }

    // False when GL refuses the framebuffer.
    bool Start() {
        glGenTextures(1, &mColor);
        glBindTexture(GL_TEXTURE_2D, mColor);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, mTarget->Width(), mTarget->Height(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &mFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mColor, 0);
        glGenTextures(1, &mTexture);
        glGenVertexArrays(1, &mVertexArray);
        glGenBuffers(1, &mVertices);
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }

    ~GLDevice7() override {
        if (mBound) mBound->Release();
        mTarget->Release();
        if (!mContext->MakeCurrent()) return;
        glDeleteBuffers(1, &mVertices);
        glDeleteVertexArrays(1, &mVertexArray);
        glDeleteTextures(1, &mTexture);
        glDeleteFramebuffers(1, &mFramebuffer);
        glDeleteTextures(1, &mColor);
    }

    HRESULT BeginScene() override {
        if (mInScene || !mContext->MakeCurrent()) return DDERR_GENERIC;
        mInScene = true;
        return DD_OK;
    }

    HRESULT EndScene() override {
        if (!mInScene) return DDERR_GENERIC;
        mInScene = false;
        return ReadBack();
    }

    HRESULT Clear(uint32_t flags, uint32_t color, float) override {
        if (!Bind()) return DDERR_GENERIC;
        if (!(flags & D3DCLEAR7_TARGET)) return DD_OK;
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
                     (color >> 24) / 255.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        return DD_OK;
    }

    HRESULT SetRenderState(uint32_t state, uint32_t value) override {
        switch (state) {
        case D3DRENDERSTATE_ALPHABLENDENABLE:
            mBlend = value != 0;
            return DD_OK;
        case D3DRENDERSTATE_SRCBLEND:
            mSrcBlend = value;
            return DD_OK;
        case D3DRENDERSTATE_DESTBLEND:
            mDestBlend = value;
            return DD_OK;
        case D3DRENDERSTATE_CULLMODE:
            mCull = value;
            return DD_OK;
        default:
            return DDERR_UNSUPPORTED;
        }
    }

    HRESULT SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override {
        if (stage != 0 || type != D3DTSS7_ALPHAOP) return DDERR_UNSUPPORTED;
        mAlphaOp = static_cast<uint8_t>(value);
        return DD_OK;
    }

    HRESULT SetTexture(uint32_t stage, DDSurface* texture) override {
        if (stage != 0) return DDERR_INVALIDPARAMS;
        if (texture) texture->AddRef();
        if (mBound) mBound->Release();
        mBound = texture;
        return DD_OK;
    }

    HRESULT DrawPrimitive(uint32_t type, uint32_t fvf, const D3D7Vertex* vertices, uint32_t count,
                          uint32_t) override {
        if (type != D3DPT7_TRIANGLESTRIP || fvf != D3DFVF7_TLVERTEX_SPECULAR_TEX1 || !vertices || count < 3)
            return DDERR_INVALIDPARAMS;
        if (!Bind()) return DDERR_GENERIC;
        if (mBound && !UploadTexture()) return DDERR_GENERIC;

        StageProgramKey key;
        key.fvf = fvf;
        StageProgramKey::Stage& s = key.stages[0];
        s.textureKind = mBound ? StageProgramKey::Texture2D : StageProgramKey::NoTexture;
        // Direct3D 7's first stage: colour = texture x diffuse, alpha = the texture's (or x diffuse).
        s.colorOp = mBound ? D3DTOP_MODULATE : D3DTOP_SELECTARG2;
        s.colorArg1 = D3DTA_TEXTURE;
        s.colorArg2 = D3DTA_CURRENT;
        s.alphaOp = mBound ? mAlphaOp : static_cast<uint8_t>(D3DTOP_SELECTARG2);
        s.alphaArg1 = D3DTA_TEXTURE;
        s.alphaArg2 = D3DTA_CURRENT;
        key.lighting = false;
        const StageProgram* program = mPrograms.Get(key);
        if (!program) return DDERR_GENERIC;

        const int w = mTarget->Width(), h = mTarget->Height();
        glViewport(0, 0, w, h);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_DEPTH_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        if (mCull == D3DCULL7_NONE) {
            glDisable(GL_CULL_FACE);
        } else {
            // Rows are kept top first, so Direct3D's clockwise is GL's counter-clockwise.
            glEnable(GL_CULL_FACE);
            glFrontFace(GL_CCW);
            glCullFace(mCull == 2 ? GL_FRONT : GL_BACK);
        }
        if (mBlend) {
            glEnable(GL_BLEND);
            glBlendFunc(BlendFactor(mSrcBlend), BlendFactor(mDestBlend));
            glBlendEquation(GL_FUNC_ADD);
        } else {
            glDisable(GL_BLEND);
        }
        glUseProgram(program->program);
        glUniform2f(program->targetSize, static_cast<float>(w), static_cast<float>(h));
        glUniform2f(program->viewportSize, static_cast<float>(w), static_cast<float>(h));
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, mTexture);

        glBindVertexArray(mVertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, mVertices);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(D3D7Vertex)), vertices,
                     GL_STREAM_DRAW);
        const GLsizei stride = sizeof(D3D7Vertex);
        for (GLuint a = 0; a < AttribTexCoord0 + 8; ++a)
            glDisableVertexAttribArray(a);
        auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
        glEnableVertexAttribArray(AttribPosition);
        glVertexAttribPointer(AttribPosition, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(D3D7Vertex, x)));
        glEnableVertexAttribArray(AttribDiffuse);
        glVertexAttribPointer(AttribDiffuse, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              at(offsetof(D3D7Vertex, diffuse)));
        glEnableVertexAttribArray(AttribSpecular);
        glVertexAttribPointer(AttribSpecular, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              at(offsetof(D3D7Vertex, specular)));
        glEnableVertexAttribArray(AttribTexCoord0);
        glVertexAttribPointer(AttribTexCoord0, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(D3D7Vertex, u)));
        glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(count));
        return glGetError() == GL_NO_ERROR ? DD_OK : DDERR_GENERIC;
    }

private:
    bool Bind() {
        if (!mContext->MakeCurrent()) return false;
        glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
        return true;
    }

    // The bound surface's pixels as they are now, in GL's R, G, B, A bytes.
    bool UploadTexture() {
        DDSurfaceDescription locked;
        if (mBound->Lock(nullptr, &locked, DDLOCK_WAIT) != DD_OK) return false;
        const int w = locked.width, h = locked.height, bytes = locked.format.BytesPerPixel();
        std::vector<uint8_t> rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = static_cast<const uint8_t*>(locked.bits) + y * locked.pitch;
            for (int x = 0; x < w; ++x) {
                const uint32_t argb = SurfacePixelToARGB(ReadPixel(row, x, bytes), locked.format);
                uint8_t* out = &rgba[(static_cast<size_t>(y) * w + x) * 4];
                out[0] = static_cast<uint8_t>(argb >> 16), out[1] = static_cast<uint8_t>(argb >> 8);
                out[2] = static_cast<uint8_t>(argb), out[3] = static_cast<uint8_t>(argb >> 24);
            }
        }
        mBound->Unlock(nullptr);
        glBindTexture(GL_TEXTURE_2D, mTexture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        // Direct3D 7's default filtering: the nearest texel.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        return true;
    }

    // What GL drew goes into the render surface in the surface's own format.
    HRESULT ReadBack() {
        if (!Bind()) return DDERR_GENERIC;
        const int w = mTarget->Width(), h = mTarget->Height();
        std::vector<uint8_t> rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        if (glGetError() != GL_NO_ERROR) return DDERR_GENERIC;
        DDSurfaceDescription locked;
        if (HRESULT hr = mTarget->Lock(nullptr, &locked, DDLOCK_WAIT); hr != DD_OK) return hr;
        const int bytes = locked.format.BytesPerPixel();
        for (int y = 0; y < h && y < locked.height; ++y) {
            uint8_t* row = static_cast<uint8_t*>(locked.bits) + y * locked.pitch;
            for (int x = 0; x < w && x < locked.width; ++x) {
                const uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
                const uint32_t argb = 0xFF000000u | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
                const uint32_t v = PackARGB(argb, locked.format);
                for (int b = 0; b < bytes; ++b)
                    row[x * bytes + b] = static_cast<uint8_t>(v >> (8 * b));
            }
        }
        mTarget->Unlock(nullptr);
        return DD_OK;
    }

    std::unique_ptr<GLContext> mContext;
    DDSurface* mTarget;
    DDSurface* mBound = nullptr;
    StageProgramCache mPrograms;
    GLuint mFramebuffer = 0, mColor = 0, mTexture = 0, mVertexArray = 0, mVertices = 0;
    bool mInScene = false, mBlend = false;
    uint32_t mSrcBlend = D3DBLEND7_ONE, mDestBlend = 1 /* ZERO */, mCull = 3 /* CCW */;
    uint8_t mAlphaOp = D3DTOP_SELECTARG1;
};

class GLDirect3D7 : public Direct3D7 {
public:
    explicit GLDirect3D7(GLContextSource* fallback) : mFallback(fallback) {}

    HRESULT CreateDevice(DDSurface* target, Direct3DDevice7** out) override {
        if (!out) return DDERR_INVALIDPARAMS;
        *out = nullptr;
        if (!target || target->Width() <= 0 || target->Height() <= 0) return DDERR_INVALIDPARAMS;
        std::unique_ptr<GLContext> context = MakeContext(mFallback);
        if (!context) return DDERR_GENERIC;
        auto device = std::make_unique<GLDevice7>(std::move(context), target);
        if (!device->Start()) return DDERR_GENERIC;
        *out = device.release();
        return DD_OK;
    }

    HRESULT EnumTextureFormats(D3D7TextureFormatCallback callback, void* context) override {
        if (!callback) return DDERR_INVALIDPARAMS;
        static const D3D7TextureFormat kFormats[] = {
            {DDPF_ALPHAPIXELS | DDPF_RGB, 32, 0xFF000000, 0xFF0000, 0xFF00, 0xFF},
            {DDPF_ALPHAPIXELS | DDPF_RGB, 16, 0xF000, 0x0F00, 0x00F0, 0x000F},
            {DDPF_RGB, 16, 0, 0xF800, 0x07E0, 0x001F},
        };
        for (const D3D7TextureFormat& f : kFormats)
            if (callback(f, context) != D3DENUMRET7_OK) break;
        return DD_OK;
    }

private:
    GLContextSource* mFallback;
};

// The file of the GL driver this process runs: Mesa's driver where one is loaded, else the library that
// answers GL's entry points.
std::string DriverPath() {
    std::string found;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const char* name = info->dlpi_name;
            if (name && name[0] == '/' && (std::strstr(name, "_dri.so") || std::strstr(name, "libgallium"))) {
                *static_cast<std::string*>(data) = name;
                return 1;
            }
            return 0;
        },
        &found);
    if (!found.empty()) return found;
    // The entry point was resolved when the renderer's name was read.
    Dl_info info{};
    void* entry = reinterpret_cast<void*>(glGetString);
    if (entry && dladdr(entry, &info) && info.dli_fname && info.dli_fname[0] == '/') return info.dli_fname;
    return std::string();
}

// Two FNV-1a hashes of the adapter's names make a stable, name-based identifier (version 8, RFC 4122
// variant) that changes with the driver.
void NameGuid(const std::string& text, uint8_t guid[16]) {
    uint64_t halves[2] = {0xCBF29CE484222325ull, 0x84222325CBF29CE4ull};
    for (uint64_t& h : halves)
        for (unsigned char c : text) {
            h ^= c;
            h *= 0x100000001B3ull;
        }
    for (int i = 0; i < 16; ++i)
        guid[i] = static_cast<uint8_t>(halves[i / 8] >> (8 * (i % 8)));
    guid[6] = static_cast<uint8_t>((guid[6] & 0x0F) | 0x80);
    guid[8] = static_cast<uint8_t>((guid[8] & 0x3F) | 0x80);
}

} // namespace

HRESULT GLDirect3D7Provider::CreateDirect3D7(DirectDraw*, Direct3D7** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = new GLDirect3D7(mFallback);
    return DD_OK;
}

HRESULT GLDirect3D7Provider::GetDeviceIdentifier(DDDeviceIdentifier* out) {
    if (!out) return DDERR_INVALIDPARAMS;
    std::unique_ptr<GLContext> context = MakeContext(mFallback);
    if (!context) return DDERR_GENERIC;
    // Without the build details Mesa appends ("llvmpipe (LLVM 15.0.6, 256 bits)"), as the Direct3D 9
    // adapter names it, so the card lists and the compatibility rules see one name.
    const std::string renderer = context->Renderer();
    out->description = renderer.substr(0, renderer.find(" ("));
    out->driver = DriverPath();
    NameGuid(context->Vendor() + "\n" + renderer + "\n" + context->Version(), out->deviceGuid);
    return DD_OK;
}

} // namespace Sorvan::Platform
