// A font cache body of outside bytes: read, then measured and drawn.
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "fuzz/graphics/FuzzFontHost.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SorvanFuzz::FontHost host;
    Sorvan::SetFontHost(&host);
    std::vector<uint8_t> copy(data, data + size); // exactly the input's length, so overreads are caught
    {
        std::unique_ptr<Sorvan::ImageFont> font(Sorvan::ImageFont::ImageFontEmpty());
        // A body is read only in the state a first load writes, so it is drawn in that state.
        if (font->ReadFromBuffer(copy.data(), copy.size())) {
            Sorvan::MemoryImage dest(nullptr);
            dest.Create(64, 32);
            Sorvan::Graphics g(&dest);
            font->DrawString(&g, 2, 20, L"AB o", Sorvan::Color::White, Sorvan::Rect());
            font->StringWidth(L"AVTo");
        }
    }
    host.mStore.SweepSharedImages();
    return 0;
}
