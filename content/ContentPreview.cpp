#include "content/ContentPreview.h"

#include "content/ContentArt.h"
#include "content/ContentRecipes.h"

#include <algorithm>
#include <filesystem>

namespace Sorvan::Content {

namespace {

constexpr int kSheet = 1600, kThumb = 150, kGap = 10;

void Blend(ImageLib::Image& dst, int x, int y, uint32_t argb) {
    if (x < 0 || y < 0 || x >= dst.mWidth || y >= dst.mHeight) return;
    uint32_t& d = dst.mBits[size_t(y) * size_t(dst.mWidth) + size_t(x)];
    uint32_t a = argb >> 24;
    auto mix = [&](int shift) {
        uint32_t s = (argb >> shift) & 255, t = (d >> shift) & 255;
        return ((s * a + t * (255 - a)) / 255) << shift;
    };
    d = 0xFF000000 | mix(16) | mix(8) | mix(0);
}

std::string ManifestAttribute(const std::string& element, const char* name) {
    std::string key = std::string(" ") + name + "=\"";
    size_t at = element.find(key);
    if (at == std::string::npos) return std::string();
    at += key.size();
    return element.substr(at, element.find('"', at) - at);
}

bool Save(const ImageLib::Image& image, const std::string& path, std::string* error) {
    if (!ImageLib::WritePNGImage(path, &image)) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace

bool WritePreview(const std::vector<ContentFile>& files, int art, const std::string& folder,
                  std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const ContentFile* manifest = nullptr;
    for (const ContentFile& f : files)
        if (f.path == "properties\\resources.xml") manifest = &f;
    if (!manifest) {
        *error = "no manifest to preview";
        return false;
    }
    ImageLib::Image sheet;
    int sheetNumber = 0, penX = kGap, penY = kGap;
    auto newSheet = [&] {
        sheet.Create(kSheet, kSheet);
        for (int i = 0; i < kSheet * kSheet; i++)
            sheet.mBits[i] = (((i % kSheet) / 16 + (i / kSheet) / 16) % 2) ? 0xFF303040 : 0xFF404050;
        penX = penY = kGap;
    };
    auto flush = [&] {
        return Save(sheet, folder + "/sheet-" + std::to_string(sheetNumber++) + ".png", error);
    };
    newSheet();
    std::vector<std::string> fonts;
    size_t at = 0;
    while ((at = manifest->data.find("<", at)) != std::string::npos) {
        size_t end = manifest->data.find('>', at);
        std::string element = manifest->data.substr(at, end - at);
        at = end;
        std::string id = ManifestAttribute(element, "id");
        if (element.compare(0, 5, "<Font") == 0) fonts.push_back(id);
        if (element.compare(0, 6, "<Image") != 0) continue;
        const ImageRecipe* recipe = FindImageRecipe(id);
        if (!recipe) continue;
        ImageLib::Image image;
        if (!DrawImage(*recipe, id, art, SeedOf(id), &image)) continue;
        float scale = std::min(1.f, float(kThumb) / float(std::max(image.mWidth, image.mHeight)));
        int w = std::max(1, int(float(image.mWidth) * scale)),
            h = std::max(1, int(float(image.mHeight) * scale));
        if (penX + w + kGap > kSheet) penX = kGap, penY += kThumb + kGap;
        if (penY + kThumb + kGap > kSheet) {
            if (!flush()) return false;
            newSheet();
        }
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                Blend(sheet, penX + x, penY + y,
                      image.mBits[size_t(int(float(y) / scale)) * size_t(image.mWidth) +
                                  size_t(int(float(x) / scale))]);
        // The cel grid in magenta, a yellow corner where the image has an offset.
        for (int c = 0; c <= recipe->cols; c++)
            for (int y = 0; y < h; y++)
                Blend(sheet, penX + std::min(w - 1, c * w / recipe->cols), penY + y, 0xC0FF00FF);
        for (int r = 0; r <= recipe->rows; r++)
            for (int x = 0; x < w; x++)
                Blend(sheet, penX + x, penY + std::min(h - 1, r * h / recipe->rows), 0xC0FF00FF);
        if (recipe->x != 0 || recipe->y != 0)
            for (int k = 0; k < 8; k++)
                for (int j = 0; j < 8 - k; j++)
                    Blend(sheet, penX + j, penY + k, 0xFFFFE000);
        penX += w + kGap;
    }
    if (!flush()) return false;

    // The gem strips at full size, one colour a row.
    {
        ImageLib::Image gems;
        const char* const colours[7] = {"RED", "WHITE", "GREEN", "YELLOW", "PURPLE", "ORANGE", "BLUE"};
        int cel = ScaleForArt(128, art);
        gems.Create(cel * 20, cel * 7 * 3);
        for (int i = 0; i < gems.mWidth * gems.mHeight; i++)
            gems.mBits[i] = 0xFF2A2040;
        int row = 0;
        for (const char* kind : {"IMAGE_GEMS_", "IMAGE_GEMSNORMAL_", "IMAGE_GEMSSHADOW_"})
            for (const char* colour : colours) {
                std::string id = std::string(kind) + colour;
                ImageLib::Image strip;
                if (const ImageRecipe* recipe = FindImageRecipe(id);
                    recipe && DrawImage(*recipe, id, art, SeedOf(id), &strip))
                    for (int y = 0; y < std::min(strip.mHeight, cel); y++)
                        for (int x = 0; x < std::min(strip.mWidth, gems.mWidth); x++)
                            Blend(gems, x, row * cel + y,
                                  strip.mBits[size_t(y) * size_t(strip.mWidth) + size_t(x)]);
                row++;
            }
        if (!Save(gems, folder + "/gems.png", error)) return false;
    }

    // The fonts: each one's sample line, its layers coloured as the dialogs colour them.
    const int line = 48;
    ImageLib::Image page;
    page.Create(kSheet, int(fonts.size()) * line + kGap);
    for (int i = 0; i < page.mWidth * page.mHeight; i++)
        page.mBits[i] = 0xFF2A2040;
    for (size_t i = 0; i < fonts.size(); i++) {
        const FontRecipe* recipe = FindFontRecipe(fonts[i]);
        if (!recipe) continue;
        std::vector<uint8_t> mask;
        std::wstring sample = L"Vantrel Zarn 0123456789 \u00C0\u00C9\u00CE\u00D5\u00DC\u00E7\u00DF AV To Wa";
        int pixels = std::min(line - 12, std::max(8, ScaleForArt(recipe->pixels, art)));
        RenderWords(recipe->face, sample, pixels, kSheet - 2 * kGap, line, &mask);
        int w = kSheet - 2 * kGap;
        std::vector<uint8_t> outline = DilateMask(mask, w, line, 2),
                             glow = BlurMask(DilateMask(mask, w, line, 4), w, line, 4);
        for (int y = 0; y < line; y++)
            for (int x = 0; x < w; x++) {
                size_t k = size_t(y) * size_t(w) + size_t(x);
                int px = kGap + x, py = kGap / 2 + int(i) * line + y;
                if (recipe->glow) Blend(page, px, py, uint32_t(glow[k] * 3 / 4) << 24 | 0xE040A0);
                if (recipe->outline) Blend(page, px, py, uint32_t(outline[k]) << 24 | 0x400020);
                Blend(page, px, py, uint32_t(mask[k]) << 24 | 0xFFFFFF);
            }
    }
    return Save(page, folder + "/fonts.png", error);
}

} // namespace Sorvan::Content
