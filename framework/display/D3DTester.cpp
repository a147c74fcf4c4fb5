#include "framework/display/D3DTester.h"

#include "framework/core/PathUtils.h"
#include "framework/core/StringUtil.h"
#include "framework/display/D3DInterface.h"
#include "framework/display/DDInterface.h"
#include "platform/d3d/D3DModule.h"
#include "platform/ddraw/DirectDraw.h"
#include "platform/ddraw/Direct3D7.h"
#include "platform/ddraw/DirectXErrors.h"
#include "platform/os/ForkedCall.h"
#include "platform/registry/RegistryStore.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <memory>

#include <sys/stat.h>

namespace Sorvan {

namespace {

using Platform::RegistryStore;

RegistryStore& UserHive() {
    return RegistryStore::Hive(Platform::RegHive::CurrentUser);
}

// Sum of the squared channel differences; a pixel further than 768 from what was expected is wrong.
int ColorDistance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        int x = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        d += x * x;
    }
    return d;
}
constexpr int kWrongDistance = 768;

// A channel moved so that its mask's highest bit lands on `top`.
uint32_t WidenChannel(uint32_t pixel, uint32_t mask, int top) {
    if (!mask) return 0;
    int high = 31;
    while (!(mask & (1u << high)))
        --high;
    int shift = top - high;
    uint32_t v = pixel & mask;
    return shift >= 0 ? v << shift : v >> -shift;
}

HRESULT CollectFormat(const D3D7TextureFormat& f, void* context) {
    uint32_t& bits = *static_cast<uint32_t*>(context);
    const uint32_t rgbAlpha = DDPF_ALPHAPIXELS | DDPF_RGB;
    if ((f.flags & rgbAlpha) == rgbAlpha && f.bitCount == 32 && f.alphaMask == 0xFF000000 &&
        f.redMask == 0xFF0000 && f.greenMask == 0xFF00 && f.blueMask == 0xFF)
        bits |= 1;
    else if ((f.flags & rgbAlpha) == rgbAlpha && f.bitCount == 16 && f.alphaMask == 0xF000 &&
             f.redMask == 0x0F00 && f.greenMask == 0x00F0 && f.blueMask == 0x000F)
        bits |= 2;
    else if ((f.flags & rgbAlpha) == DDPF_RGB && f.bitCount == 16 && f.redMask == 0xF800 &&
             f.greenMask == 0x07E0 && f.blueMask == 0x001F)
        bits |= 4;
    else if ((f.flags & (DDPF_RGB | DDPF_PALETTEINDEXED8)) == (DDPF_RGB | DDPF_PALETTEINDEXED8))
        bits |= 8;
    return D3DENUMRET7_OK;
}

// True when one trimmed, non-empty line of the list occurs in the description, ignoring case.
bool ListMatches(const char* fileName, const std::string& description, bool* opened) {
    std::ifstream in(fileName);
    *opened = in.is_open();
    std::string line;
    while (in && std::getline(in, line)) {
        if (line.size() > 4000) line.resize(4000);
        line = TrimString(line);
        if (!line.empty() && FindNoCase(description.c_str(), line.c_str()) >= 0) return true;
    }
    return false;
}

} // namespace

bool D3DTester::sUse32BitTextures = true;
int D3DTester::sApartLimitMs = 20000;

// ---- D3DTestImage

D3DTestImage::~D3DTestImage() {
    delete[] mBits;
}

void D3DTestImage::Resize(int width, int height) {
    delete[] mBits;
    mBits = nullptr;
    mWidth = mHeight = 0;
    if (width <= 0 || height <= 0) return;
    const uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (count >= (uint64_t{1} << 30)) return;
    mBits = new uint32_t[count]();
    mWidth = width;
    mHeight = height;
}

// ---- D3DTester

struct D3DTester::TestDraw {
    const D3DTestImage* image;
    int x, y;
    uint32_t color;
};

namespace {

// The four blend stages, in the order they run; the clipping stage uses the first one's states.
const D3DTester::BlendStage kStages[] = {
    {D3DBLEND7_SRCALPHA, D3DBLEND7_INVSRCALPHA, false, 0xFF0000FF, 0xFFFFFFFF, 0x80FF0000, 0xFFFFFFFF,
     0x7F007F, "D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA", "D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA",
     "Alpha blend Not Supported", "Alpha blend test not uniform."},
    {D3DBLEND7_ONE, D3DBLEND7_ONE, false, 0xFF404040, 0xFFFFFFFF, 0xFF404040, 0xFFFFFFFF, 0x808080,
     "D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE", "D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE",
     "Additive blend not supported.", "Additive blend test not uniform."},
    {D3DBLEND7_SRCALPHA, D3DBLEND7_ONE, false, 0xFF404040, 0xFFFFFFFF, 0x80808080, 0xFFFFFFFF, 0x808080,
     "D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA", "D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE",
     "AlphaAdd blend not supported.", "AlphaAdd blend test not uniform."},
    {D3DBLEND7_SRCALPHA, D3DBLEND7_INVSRCALPHA, true, 0xFF0000FF, 0xFFFFFFFF, 0xFFFF0000, 0x80FFFFFF,
     0x7F007F, "D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA", "D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA",
     "AlphaModulated blend not supported.", "AlphaModulated blend test not uniform."},
};

} // namespace

D3DTester::~D3DTester() {
    Cleanup();
}

void D3DTester::SetVideoMemoryRequirements(unsigned recommendedMB, unsigned minimumMB) {
    mRecVidMemory = recommendedMB;
    mMinVidMemory = minimumMB;
}

void D3DTester::Cleanup() {
    delete mDevice;
    mDevice = nullptr;
    delete mD3D;
    mD3D = nullptr;
    for (DDSurface** s : {&mRenderSurface, &mTexture1, &mTexture2}) {
        if (*s) (*s)->Release();
        *s = nullptr;
    }
    if (mDD) mDD->Release();
    mDD = nullptr;
}

void D3DTester::Check(const std::string& step, int32_t hr) {
    if (hr < 0) throw TestException("DXError - " + step + ": " + GetDirectXErrorString(hr));
}

void D3DTester::StartTest(Window* window, DirectDraw* directDraw, DDInterface* display) {
    if (mPending) return;
    mPending = true;
    mDisplay = display;
    mWindow = window;
    mGivenDirectDraw = directDraw;
    DisplayHost* app = display ? display->mApp : nullptr;
    mTesting = !(app && app->IsPlayingDemo());
    if (!mTesting) return;
    const std::string key = app ? RemoveTrailingSlash(app->GetRegistryKeyName()) : std::string();
    mRegistryPath = key.empty() ? std::string() : "SOFTWARE\\" + key + "\\Test3D";
    mWriteResults = false;
    mNewResult = false;
    if (!mRegistryPath.empty()) UserHive().CreateKey(mRegistryPath);
    StartStagesApart(window, directDraw, display);
}

void D3DTester::RunTest(Window* window, DirectDraw* directDraw, DDInterface* display) {
    StartTest(window, directDraw, display);
    mPending = false;
    if (!mTesting) {
        Conclude(false);
        return;
    }
    FinishStagesApart();
    Conclude(true);
}

void D3DTester::Conclude(bool tested) {
    DisplayHost* app = mDisplay ? mDisplay->mApp : nullptr;
    if (tested) {
        if (!mRegistryPath.empty()) {
            if (mWriteResults) {
                // A set-up that got as far as deciding to store its result gives a new result.
                mNewResult = true;
            } else {
                // A set-up that failed this early is new unless an earlier start stored a result.
                mNewResult = UserHive().QueryValue(mRegistryPath, "FailureReason", nullptr, nullptr,
                                                   nullptr) != Platform::RegResult::Ok;
                mWriteResults = true;
            }
        }
        if (mWriteResults) WriteResults();
        Cleanup();
    }
    if (app) {
        app->DemoSyncString(&mFailureReason);
        app->DemoSyncString(&mWarning);
        app->DemoSyncBool(&mNewResult);
    }
}

void D3DTester::RunStages(Window* window, DirectDraw* directDraw, DDInterface* display) {
    if (!Setup(window, directDraw)) return;
    bool ok = true;
    for (const BlendStage& stage : kStages)
        if (ok) ok = RunBlendStage(stage);
    if (ok) ok = TestClipping(kStages[0]);
    if (ok) TestD3D(display);
}

namespace {

// The outcome of a test run apart, as the child sends it: length-prefixed fields.
void PutField(std::string& out, const std::string& field) {
    out += std::to_string(field.size()) + ":" + field;
}

bool TakeField(const std::string& in, size_t& at, std::string* field) {
    const size_t colon = in.find(':', at);
    if (colon == std::string::npos || colon == at || colon - at > 9) return false;
    size_t length = 0;
    for (size_t i = at; i < colon; ++i) {
        if (in[i] < '0' || in[i] > '9') return false;
        length = length * 10 + static_cast<size_t>(in[i] - '0');
    }
    if (length > in.size() - colon - 1) return false;
    *field = in.substr(colon + 1, length);
    at = colon + 1 + length;
    return true;
}

constexpr const char* kCannotRunApart = "apart-unavailable";

} // namespace

std::string D3DTester::EncodeOutcome() const {
    std::string out;
    for (const std::string* f : {&mFailureReason, &mWarning, &mDriverName, &mDescription})
        PutField(out, *f);
    PutField(out, std::string(reinterpret_cast<const char*>(mDeviceGuid), sizeof mDeviceGuid));
    PutField(out, std::to_string(mDriverYear));
    PutField(out,
             std::string(1, static_cast<char>('0' + (mWriteResults ? 1 : 0) + (sUse32BitTextures ? 2 : 0))));
    return out;
}

bool D3DTester::DecodeOutcome(const std::string& in) {
    std::string fields[7];
    size_t at = 0;
    for (std::string& f : fields)
        if (!TakeField(in, at, &f)) return false;
    if (at != in.size() || fields[4].size() != sizeof mDeviceGuid || fields[6].size() != 1 ||
        fields[6][0] < '0' || fields[6][0] > '3' || fields[5].empty() || fields[5].size() > 5 ||
        fields[5].find_first_not_of("0123456789") != std::string::npos)
        return false;
    mFailureReason = fields[0];
    mWarning = fields[1];
    mDriverName = fields[2];
    mDescription = fields[3];
    std::copy(fields[4].begin(), fields[4].end(), mDeviceGuid);
    mDriverYear = std::stoi(fields[5]);
    const int flags = fields[6][0] - '0';
    mWriteResults = (flags & 1) != 0;
    sUse32BitTextures = (flags & 2) != 0;
    return true;
}

// The set-up and the stages run in a forked copy where the backend can: a driver that crashes or hangs in
// the program itself would take it down at every start, since nothing is stored before the test ends and
// every start tests again.
void D3DTester::StartStagesApart(Window* window, DirectDraw* directDraw, DDInterface* display) {
    mApart.reset();
    SeparateProbeHost* const setup = GetSeparateProbeHost();
    if (!setup) return;
    mApart = std::make_unique<Platform::ForkedCall>();
    const bool started = mApart->Start(
        [=, this]() -> std::string {
            if (!setup->SetUpSeparateProbe()) return kCannotRunApart;
            RunStages(window, directDraw, display);
            Cleanup();
            return EncodeOutcome();
        },
        std::chrono::milliseconds(sApartLimitMs));
    if (!started) mApart.reset();
}

void D3DTester::FinishStagesApart() {
    if (!mApart) {
        RunStages(mWindow, mGivenDirectDraw, mDisplay);
        return;
    }
    std::string bytes;
    const Platform::ForkedCallResult result = mApart->Finish(&bytes);
    mApart.reset();
    TakeApartAnswer(result, bytes);
}

void D3DTester::TakeApartAnswer(Platform::ForkedCallResult result, const std::string& bytes) {
    switch (result) {
    case Platform::ForkedCallResult::NotStarted:
        RunStages(mWindow, mGivenDirectDraw, mDisplay);
        return;
    case Platform::ForkedCallResult::Ok:
        if (bytes == kCannotRunApart) {
            RunStages(mWindow, mGivenDirectDraw, mDisplay);
            return;
        }
        if (DecodeOutcome(bytes)) return;
        break;
    case Platform::ForkedCallResult::TimedOut:
        mFailureReason = "Direct3D test did not finish.";
        mWarning.clear();
        mWriteResults = true;
        return;
    case Platform::ForkedCallResult::Crashed:
        break;
    }
    // A driver that takes the test down (or garbles its answer) must not be used.
    mFailureReason = "Direct3D test crashed.";
    mWarning.clear();
    mWriteResults = true;
}

std::vector<D3DTester::StoredValue> D3DTester::ResultValues() const {
    auto dword = [](uint32_t v) {
        return std::vector<uint8_t>{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                                    static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    };
    auto text = [](const std::string& t) {
        std::vector<uint8_t> b;
        for (char c : t) {
            b.push_back(static_cast<uint8_t>(c));
            b.push_back(0);
        }
        b.push_back(0);
        b.push_back(0);
        return b;
    };
    return {{"Version", Platform::REG_DWORD, dword(3)},
            {"MinVidMemory", Platform::REG_DWORD, dword(mMinVidMemory)},
            {"RecVidMemory", Platform::REG_DWORD, dword(mRecVidMemory)},
            {"DisplayGUID", Platform::REG_BINARY, std::vector<uint8_t>(mDeviceGuid, mDeviceGuid + 16)},
            {"FailureReason", Platform::REG_SZ, text(mFailureReason)},
            {"Warning", Platform::REG_SZ, text(mWarning)}};
}

void D3DTester::WriteResults() {
    if (mRegistryPath.empty()) return;
    // A failing write is ignored: the result still holds for this run.
    RegistryStore& store = UserHive();
    store.BeginBatch();
    store.CreateKey(mRegistryPath);
    for (const StoredValue& v : ResultValues())
        store.SetValue(mRegistryPath, v.name, v.type, v.bytes.data(), static_cast<uint32_t>(v.bytes.size()));
    store.EndBatch();
}

void D3DTester::ReadAdapterIdentity() {
    // Direct3D 8 names the adapter first; DirectDraw's identifier stands in when it cannot.
    bool named = false;
    if (Platform::LibraryModule* module = Platform::OpenLibrary(kD3D8ModuleName)) {
        auto create =
            reinterpret_cast<Direct3DCreate8Function>(Platform::FindLibrarySymbol(module, kD3D8CreateName));
        if (D3DSystem8* d3d = create ? create(220) : nullptr) {
            D3DAdapterIdentifier id;
            if (d3d->GetAdapterIdentifier(0, D3DENUM_NO_WHQL_LEVEL, &id) >= 0) {
                mDriverName = id.Driver;
                mDescription = id.Description;
                std::copy(std::begin(id.DeviceIdentifier), std::end(id.DeviceIdentifier),
                          std::begin(mDeviceGuid));
                named = true;
            }
            d3d->Release();
        }
        Platform::CloseLibrary(module);
    }
    if (named) return;
    DDDeviceIdentifier id;
    Check("GetDeviceIdentifier", mDD->GetDeviceIdentifier(&id, 0));
    mDriverName = id.driver;
    mDescription = id.description;
    std::copy(std::begin(id.deviceGuid), std::end(id.deviceGuid), std::begin(mDeviceGuid));
}

void D3DTester::ReadDriverYear() {
    // Drivers are named by their full path here; a bare name has no folder to look in and gives no year.
    if (mDriverName.find_first_of("/\\") == std::string::npos) return;
    struct stat info {};
    if (stat(mDriverName.c_str(), &info) != 0) return;
    std::time_t t = info.st_mtime;
    std::tm parts{};
    if (gmtime_r(&t, &parts)) mDriverYear = parts.tm_year + 1900;
}

bool D3DTester::IsCardSupported(const std::string& description, int driverYear) {
    bool opened = false;
    if (ListMatches("vhwb.dat", description, &opened)) return false;
    bool listed = ListMatches("vhw.dat", description, &opened);
    if (opened) return listed;
    return driverYear >= 2002 || FindNoCase(description.c_str(), "nvidia") >= 0 ||
           FindNoCase(description.c_str(), "radeon") >= 0 || FindNoCase(description.c_str(), "ati ") >= 0;
}

bool D3DTester::Setup(Window* window, DirectDraw* directDraw) {
    Cleanup();
    mDriverYear = 0;
    mFailureReason.clear();
    mWarning.clear();
    try {
        if (directDraw) {
            directDraw->AddRef();
            mDD = directDraw;
        } else {
            // The display layer always has its creation entry point, so there is no lookup that could
            // fail with "No DirectDrawCreateEx".
            Check("DirectDrawCreateEx", DirectDraw::Create(&mDD, true));
        }
        ReadAdapterIdentity();

        uint32_t total = 0;
        HRESULT hr = mDD->GetAvailableVidMem(&total, nullptr);
        if (hr >= 0) {
            int width = 0, height = 0, bits = 0;
            if (DisplayBackend* backend = mDD->Backend()) backend->DesktopMode(width, height, bits);
            uint64_t bytes = static_cast<uint64_t>(bits / 8) * static_cast<uint64_t>(std::max(width, 0)) *
                                 static_cast<uint64_t>(std::max(height, 0)) +
                             total;
            const uint64_t mb = bytes >> 20;
            if (mb < mMinVidMemory) {
                mFailureReason = "Not enough video memory.";
                return false;
            }
            if (mb < mRecVidMemory) mWarning = "Low video memory.";
        } else {
            mWarning = "GetAvailableVidMem failed: " + GetDirectXErrorString(hr);
        }

        mWriteResults = true;
        mFailureReason.clear();
        mWarning.clear();

        ReadDriverYear();
        if (!IsCardSupported(mDescription, mDriverYear)) mWarning = "Unsupported video card: " + mDescription;

        Check("QueryInterface IID_IDirect3D7", mDD->QueryDirect3D7(&mD3D));
        Check("SetCooperativeLevel", mDD->SetCooperativeLevel(window, DDSCL_NORMAL));

        DDSurfaceDescription desc;
        desc.flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
        desc.caps = DDSCAPS_3DDEVICE | DDSCAPS_OFFSCREENPLAIN;
        desc.width = desc.height = 100;
        Check("CreateSurface (Primary)", mDD->CreateSurface(desc, &mRenderSurface));
        mCapture.Resize(100, 100);
        Check("CreateDevice", mD3D->CreateDevice(mRenderSurface, &mDevice));

        uint32_t formats = 0;
        Check("EnumTextureFormats", mD3D->EnumTextureFormats(&CollectFormat, &formats));
        if (formats & 1) {
            sUse32BitTextures = true;
        } else {
            mWarning = "A8R8G8B8 texture format not supported.";
            if (!(formats & 2)) {
                mFailureReason = "A4R4G4B4 and A8R8G8B8 texture formats not supported.";
                return false;
            }
            sUse32BitTextures = false;
        }

        DDSurfaceDescription tex;
        tex.flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
        tex.caps = DDSCAPS_TEXTURE;
        tex.caps2 = DDSCAPS2_TEXTUREMANAGE;
        tex.width = tex.height = 64;
        tex.format = sUse32BitTextures ? DDPixelFormat{32, 0xFF0000, 0xFF00, 0xFF}
                                       : DDPixelFormat{16, 0x0F00, 0x00F0, 0x000F};
        Check("CreateSurface (TextureSurface1)", mDD->CreateSurface(tex, &mTexture1));
        Check("CreateSurface (TextureSurfacd2)", mDD->CreateSurface(tex, &mTexture2));
        return true;
    } catch (const TestException& e) {
        mFailureReason = e.what();
        return false;
    }
}

void D3DTester::DrawTestImage(const D3DTestImage& image, int x, int y, uint32_t color) {
    for (int ty = 0; ty < image.mHeight; ty += 64) {
        for (int tx = 0; tx < image.mWidth; tx += 64) {
            const int w = std::min(64, image.mWidth - tx), h = std::min(64, image.mHeight - ty);
            DDSurfaceDescription locked;
            Check("Lock Texture", mTexture1->Lock(nullptr, &locked, DDLOCK_WAIT | DDLOCK_WRITEONLY));
            auto* rows = static_cast<uint8_t*>(locked.bits);
            if (w < 64 || h < 64)
                for (int r = 0; r < 64; ++r)
                    std::fill_n(rows + r * locked.pitch, 64 * locked.format.BytesPerPixel(), uint8_t{0});
            for (int r = 0; r < h; ++r) {
                for (int c = 0; c < w; ++c) {
                    const uint32_t p = image.At(tx + c, ty + r);
                    if (sUse32BitTextures) {
                        reinterpret_cast<uint32_t*>(rows + r * locked.pitch)[c] = p;
                    } else {
                        reinterpret_cast<uint16_t*>(rows + r * locked.pitch)[c] =
                            static_cast<uint16_t>(((p >> 16) & 0xF000) | ((p >> 12) & 0x0F00) |
                                                  ((p >> 8) & 0x00F0) | ((p >> 4) & 0x000F));
                    }
                }
            }
            Check("Texture Unlock", mTexture1->Unlock(nullptr));
            Check("SetTexture theTexture", mDevice->SetTexture(0, mTexture1));
            const float left = static_cast<float>(x + tx) - 0.5f, top = static_cast<float>(y + ty) - 0.5f;
            const D3D7Vertex strip[4] = {{left, top, 0, 1, color, 0, 0, 0},
                                         {left, top + 64, 0, 1, color, 0, 0, 1},
                                         {left + 64, top, 0, 1, color, 0, 1, 0},
                                         {left + 64, top + 64, 0, 1, color, 0, 1, 1}};
            Check("DrawPrimitive",
                  mDevice->DrawPrimitive(D3DPT7_TRIANGLESTRIP, D3DFVF7_TLVERTEX_SPECULAR_TEX1, strip, 4,
                                         D3DDP7_WAIT));
            Check("SetTexture NULL", mDevice->SetTexture(0, nullptr));
        }
    }
}

void D3DTester::CopyPrimary() {
    DDSurfaceDescription locked;
    Check("CopyPrimary Lock", mRenderSurface->Lock(nullptr, &locked, DDLOCK_WAIT));
    const DDPixelFormat& f = locked.format;
    if (f.bitCount == 24) {
        mRenderSurface->Unlock(nullptr);
        throw TestException("Can't test 24-bit mode.");
    }
    if (f.bitCount != 32 && f.bitCount != 16) {
        mRenderSurface->Unlock(nullptr);
        throw TestException("Invalid Color Depth");
    }
    const auto* rows = static_cast<const uint8_t*>(locked.bits);
    const int width = std::min(mCapture.mWidth, locked.width),
              height = std::min(mCapture.mHeight, locked.height);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = rows + y * locked.pitch;
        for (int x = 0; x < width; ++x) {
            const uint32_t p = f.bitCount == 32 ? reinterpret_cast<const uint32_t*>(row)[x]
                                                : reinterpret_cast<const uint16_t*>(row)[x];
            mCapture.At(x, y) = 0xFF000000u | (WidenChannel(p, f.redMask, 23) & 0xFF0000) |
                                (WidenChannel(p, f.greenMask, 15) & 0xFF00) |
                                (WidenChannel(p, f.blueMask, 7) & 0xFF);
        }
    }
    mRenderSurface->Unlock(nullptr);
}

bool D3DTester::RenderScene(const BlendStage& states, const TestDraw* draws, int count) {
    bool inScene = false;
    try {
        Check("", mDevice->BeginScene());
        inScene = true;
        Check("Clear", mDevice->Clear(D3DCLEAR7_TARGET, 0xFF000000, 1.0f));
        Check("D3DRENDERSTATE_ALPHABLENDENABLE, TRUE",
              mDevice->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1));
        Check(states.srcStep, mDevice->SetRenderState(D3DRENDERSTATE_SRCBLEND, states.srcBlend));
        Check(states.destStep, mDevice->SetRenderState(D3DRENDERSTATE_DESTBLEND, states.destBlend));
        Check("D3DRENDERSTATE_CULLMODE, D3DCULL_NONE",
              mDevice->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL7_NONE));
        if (states.modulateAlpha)
            Check("D3DTSS_ALPHAOP, D3DTOP_MODULATE",
                  mDevice->SetTextureStageState(0, D3DTSS7_ALPHAOP, D3DTOP7_MODULATE));
        for (int i = 0; i < count; ++i)
            DrawTestImage(*draws[i].image, draws[i].x, draws[i].y, draws[i].color);
        inScene = false;
        Check("", mDevice->EndScene());
        CopyPrimary();
        return true;
    } catch (const TestException& e) {
        if (inScene) mDevice->EndScene();
        mFailureReason = e.what();
        return false;
    }
}

bool D3DTester::RunBlendStage(const BlendStage& stage) {
    D3DTestImage first, second;
    first.Resize(64, 64);
    second.Resize(64, 64);
    std::fill_n(first.mBits, 64 * 64, stage.firstFill);
    std::fill_n(second.mBits, 64 * 64, stage.secondFill);
    const TestDraw draws[2] = {{&first, 0, 0, stage.firstColor}, {&second, 0, 0, stage.secondColor}};
    if (!RenderScene(stage, draws, 2)) return false;
    int wrong = 0;
    bool uniform = true;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            if (ColorDistance(mCapture.At(x, y), stage.expected) > kWrongDistance) ++wrong;
            if (mCapture.At(x, y) != mCapture.At(0, 0)) uniform = false;
        }
    if (wrong > 0) {
        mFailureReason = stage.failure;
        return false;
    }
    if (!uniform) mWarning = stage.warning;
    return true;
}

bool D3DTester::TestClipping(const BlendStage& alphaStates) {
    D3DTestImage stripes;
    stripes.Resize(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            stripes.At(x, y) = (x & 1) ? 0xFFFFFFFF : 0xFF000000;
    const TestDraw draw = {&stripes, -2, -2, 0xFFFFFFFF};
    if (!RenderScene(alphaStates, &draw, 1)) return false;
    for (int y = 0; y < 62; ++y)
        for (int x = 0; x < 62; ++x)
            if (ColorDistance(mCapture.At(x, y), (x & 1) ? 0xFFFFFF : 0) > kWrongDistance) {
                mWarning = "Clip problem detected.";
                return true;
            }
    return true;
}

bool D3DTester::TestD3D(DDInterface* display) {
    bool recommended = true, started = false;
    for (auto create : {&CreateD3D9Interface, &CreateD3D8Interface}) {
        std::unique_ptr<D3DInterface> device(create());
        if (device && device->Init(display, nullptr, true, &recommended)) {
            started = true;
            break;
        }
    }
    if (!started) {
        mFailureReason = "Direct3D 8 and 9 unavailable";
        return false;
    }
    DisplayHost* app = display ? display->mApp : nullptr;
    bool is3D = false;
    const bool stored = app && app->RegistryReadBoolean("Is3D", &is3D);
    if (!((stored && is3D) || (app && app->Is3DChosenAgainstAdvice()) || recommended))
        mWarning = "Direct3D not recommended";
    return true;
}

} // namespace Sorvan
