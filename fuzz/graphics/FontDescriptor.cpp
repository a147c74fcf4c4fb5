// A font descriptor of outside bytes: loaded, then measured and drawn at two scales.
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "fuzz/graphics/FuzzFontHost.h"
#include "fuzz/resources/FuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SorvanFuzz::FontHost host;
    Sorvan::SetFontHost(&host);
    const std::string& path = SorvanFuzz::WriteInput(".txt", data, size);
    {
        Sorvan::ImageFont font(path, &host);
        Sorvan::MemoryImage dest(nullptr);
        dest.Create(64, 32);
        Sorvan::Graphics g(&dest);
        font.DrawString(&g, 2, 20, L"AB o\x100", Sorvan::Color::White, Sorvan::Rect());
        font.StringWidth(L"AVTo");
        font.SetScale(1.5);
        font.AddTag("glow");
        font.DrawString(&g, 2, 20, L"AB o", Sorvan::Color::White, Sorvan::Rect());
        std::vector<uint8_t> body(static_cast<size_t>(font.WriteToBuffer(nullptr, 0)));
        font.WriteToBuffer(body.data(), static_cast<int32_t>(body.size()));
    }
    host.mStore.SweepSharedImages();
    return 0;
}
