// Draws a small scene into a memory image with Graphics and writes it as a PNG file:
//   graphics-sample [output.png]
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageOperations.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/resources/imagelib/ImageLib.h"
#include "framework/swtri/graphics/GraphicsTriangleRasterizer.h"
#include "platform/crash/windows/CrashWindows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Sorvan;

namespace {

std::unique_ptr<MemoryImage> MakeGem(int size, uint32_t rgb) {
    std::vector<uint32_t> px(static_cast<size_t>(size) * size);
    float c = (size - 1) * 0.5f, r = size * 0.45f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float d = std::hypot(x - c, y - c);
            float a = std::clamp(r - d + 0.5f, 0.0f, 1.0f);
            float light =
                std::clamp(1.2f - std::hypot(x - c * 0.6f, y - c * 0.6f) / (size * 0.8f), 0.3f, 1.0f);
            auto ch = [&](int sh) { return static_cast<uint32_t>(((rgb >> sh) & 0xFF) * light); };
            px[static_cast<size_t>(y) * size + x] =
                static_cast<uint32_t>(a * 255) << 24 | ch(16) << 16 | ch(8) << 8 | ch(0);
        }
    auto img = std::make_unique<MemoryImage>(nullptr);
    img->SetBits(px.data(), size, size, true);
    return img;
}

std::unique_ptr<MemoryImage> MakeFrame() {
    // A 30 x 30 frame for nine-part boxes: light border, dark translucent centre.
    std::vector<uint32_t> px(30 * 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            bool border = x < 4 || y < 4 || x >= 26 || y >= 26;
            px[y * 30 + x] = border ? 0xFFE0C070 : 0xA0302010;
        }
    auto img = std::make_unique<MemoryImage>(nullptr);
    img->SetBits(px.data(), 30, 30, true);
    return img;
}

bool WritePng(const char* path, MemoryImage& img) {
    ImageLib::Image out;
    if (!out.Create(img.mWidth, img.mHeight)) return false;
    std::copy(img.GetBits(), img.GetBits() + img.PixelCount(), out.mBits);
    return ImageLib::WritePNGImage(path, &out);
}

} // namespace

int main(int argc, char** argv) {
    Sorvan::Platform::RunReporterWithWindowsIfAsked(argc, argv);
    const char* out = argc > 1 ? argv[1] : "graphics-sample.png";
    InstallTriangleRasterizer();
    MemoryImage screen(nullptr);
    screen.Create(480, 320);
    screen.SetTransparencyFlags(false, false);
    Graphics g(&screen);

    for (int y = 0; y < 320; y += 8) {
        g.SetColor(Color(20, 30 + y / 4, 60 + y / 3));
        g.FillRect(0, y, 480, 8);
    }

    auto frame = MakeFrame();
    g.DrawImageBox(frame.get(), Rect(10, 10, 460, 60));

    const uint32_t colours[] = {0xE03030, 0x30C040, 0x3060E0, 0xE0C020, 0xC040C0, 0xF0F0F0};
    std::vector<std::unique_ptr<MemoryImage>> gems;
    for (uint32_t c : colours)
        gems.push_back(MakeGem(40, c));
    for (int i = 0; i < 6; ++i)
        g.DrawImage(gems[i].get(), 30 + i * 70, 20);

    // Stretched (filtered and fast), mirrored, rotated and tinted gems.
    g.DrawImageStretched(gems[0].get(), 20, 90, 80, 80);
    g.SetFastStretch(true);
    g.DrawImageStretched(gems[1].get(), 110, 90, 80, 80);
    g.SetFastStretch(false);
    g.DrawImageMirror(Rect(0, 0, 40, 40), gems[2].get(), 210, 110);
    g.DrawImageRotated(270, 110, 0.6, gems[3].get());
    g.SetColor(Color(255, 128, 128, 200));
    g.SetColorizeImages(true);
    g.DrawImage(gems[5].get(), 330, 110);
    g.SetColorizeImages(false);
    Transform t;
    t.Scale(1.5f, 0.75f);
    g.DrawImageTransform(gems[4].get(), t, 420, 130);

    // A sheared, turned gem through the matrix path, and a textured triangle.
    Transform skew;
    skew.RotateDeg(25);
    skew.Scale(1.4f, 0.8f);
    g.SetLinearBlend(true);
    g.DrawImageTransform(gems[2].get(), skew, 440, 270);
    TriVertex v[3] = {};
    v[0].x = 400, v[0].y = 180, v[0].u = 0, v[0].v = 0;
    v[1].x = 470, v[1].y = 180, v[1].u = 1, v[1].v = 0;
    v[2].x = 400, v[2].y = 240, v[2].u = 0, v[2].v = 1;
    g.DrawTriangleTex(v, gems[0].get());
    g.SetLinearBlend(false);

    // Additive sparks.
    auto spark = MakeGem(12, 0xFFB040);
    g.SetDrawMode(Graphics::DRAWMODE_ADDITIVE);
    for (int i = 0; i < 40; ++i)
        g.DrawImage(spark.get(), 20 + (i * 53) % 440, 190 + (i * 37) % 40);
    g.SetDrawMode(Graphics::DRAWMODE_NORMAL);

    // Lines, a rectangle outline and a triangle.
    g.SetColor(Color(255, 255, 255));
    for (int i = 0; i < 12; ++i)
        g.DrawLine(20, 250, 20 + i * 12, 310);
    g.SetColor(Color(255, 220, 0, 160));
    g.DrawRect(180, 250, 80, 60);
    Point tri[3] = {{290, 310}, {340, 250}, {390, 310}};
    g.SetColor(Color(80, 200, 255, 200));
    g.FillPolygon(tri, false);
    // Antialiased line straight on the device.
    screen.DrawLine(200, 300, 470, 240, Color(255, 255, 255), 0, true);

    if (!WritePng(out, screen)) {
        std::fprintf(stderr, "graphics-sample: cannot write %s\n", out);
        return 1;
    }
    std::printf("wrote %s\n", out);
    return 0;
}
