// The Direct3D 9 device's queries over the recording fake: texture format codes, the description texts and
// the dynamic vertex buffer's positions.
#include "framework/display/D3DDynamicVertexBuffer.h"
#include "tests/support/D3DDeviceFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace Sorvan::Test {
namespace {

TEST(D3D9Queries, FormatCodesBecomeDirect3DFormats) {
    Device9 f;
    ASSERT_TRUE(f.Init());
    struct Case {
        int code;
        const char* format; // as the fake logs it; empty when creation must fail
    } cases[] = {{1, " f21 "}, {2, " f26 "}, {4, " f23 "}, {16, " f22 "}, {3, ""}, {0, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        f.log.Clear();
        D3DTexture* texture = nullptr;
        HRESULT hr = f.device->CreateTexture(16, 16, 1, false, c.code, D3DPOOL_MANAGED, &texture);
        if (*c.format) {
            ASSERT_EQ(hr, S_OK);
            ASSERT_EQ(f.log.With("CreateTexture").size(), 1u);
            EXPECT_NE(f.log.With("CreateTexture")[0].find(c.format), std::string::npos)
                << f.log.With("CreateTexture")[0];
            texture->Release();
        } else {
            // Not a single format bit: Direct3D is asked for an unknown format and refuses it.
            EXPECT_LT(hr, 0);
            EXPECT_EQ(texture, nullptr);
        }
    }
}

TEST(D3D9Queries, DescriptionTexts) {
    Device9 f;
    ASSERT_TRUE(f.Init());
    D3DInterface& d = *f.device;
    EXPECT_EQ(d.DescribeDevice(0), "\"Fake Adapter\" V.10de D.1234 S.5678 R.a1 \"fakedrv.so\" 6.14.10.9147");
    EXPECT_EQ(d.DescribeDevice(1), ""); // the host knows no library versions
    EXPECT_EQ(d.DescribeDevice(2), "1024x768x32 (X8R8G8B8) @ 60Hz");
    EXPECT_EQ(d.DescribeDevice(3), "800x600x32 (X8R8G8B8)");
    // The screen's 800 x 600 render target is all the texture memory so far.
    EXPECT_EQ(d.DescribeDevice(4), "0kB Drawn (0%) / 1875kB Alloced / 0kB Wasted (0%)");
    EXPECT_EQ(d.DescribeDevice(5), "");
    EXPECT_EQ(d.DescribeDevice(6), "");
    // The adapter text is built once per device.
    f.log.Clear();
    d.DescribeDevice(0);
    EXPECT_TRUE(f.log.With("GetAdapterIdentifier").empty());

    struct Memory {
        int texture, image;
        uint32_t drawn;
        const char* text;
    } memory[] = {
        {1, 0, 0, "0kB Drawn (0%) / 1kB Alloced / 1kB Wasted (100%)"},
        {3000, 1000, 2048, "2kB Drawn (66%) / 3kB Alloced / 2kB Wasted (66%)"},
        {4096, 4096, 1, "1kB Drawn (25%) / 4kB Alloced / 0kB Wasted (0%)"},
    };
    for (const Memory& m : memory) {
        d.mTextureBytes = m.texture;
        d.mImageBytes = m.image;
        d.mTextureBytesThisFrame = m.drawn;
        EXPECT_EQ(d.DescribeDevice(4), m.text);
    }
    d.mTextureBytes = d.mImageBytes = 0;
    d.mTextureBytesThisFrame = 0;

    // A mode without a refresh rate leaves the rate off; a 16-bit back buffer names its format.
    Device9 g;
    g.fake.displayMode.RefreshRate = 0;
    g.host.desktopBits = 16;
    ASSERT_TRUE(g.Init());
    EXPECT_EQ(g.device->DescribeDevice(2), "1024x768x32 (X8R8G8B8)");
    EXPECT_EQ(g.device->DescribeDevice(3), "800x600x16 (R5G6B5)");
    g.device->Cleanup();
    for (int kind : {2, 3, 4})
        EXPECT_EQ(g.device->DescribeDevice(kind), "") << kind;
}

// After 100 vertices a write of 1000 does not fit behind them: the buffer is discarded and the write starts
// at 0; the next one follows it.
TEST(D3D9Queries, TheDynamicBufferRestartsAtItsFrontWithDiscard) {
    Device9 f;
    ASSERT_TRUE(f.Init());
    D3DDynamicVertexBuffer buffer;
    ASSERT_TRUE(buffer.Create(f.device.get()));
    std::vector<ScreenVertex> v(1000);
    f.log.Clear();
    EXPECT_EQ(buffer.Write(f.device.get(), 100, v.data()), 0);
    EXPECT_EQ(buffer.Write(f.device.get(), 1000, v.data()), 0);
    EXPECT_EQ(buffer.Write(f.device.get(), 20, v.data()), 1000);
    EXPECT_EQ(f.log.With("Lock"),
              (Strings{"Lock vb1 0 3200 1000", "Lock vb1 0 32000 2000", "Lock vb1 32000 640 1000"}));
    f.fake.FailCall("Lock", D3DERR_INVALIDCALL);
    EXPECT_EQ(buffer.Write(f.device.get(), 1, v.data()), -1);
    EXPECT_EQ(LastD3DError, "D3DDynamicVertexBuffer::Write Lock: D3DERR_INVALIDCALL");
    buffer.Release();
}

} // namespace
} // namespace Sorvan::Test
