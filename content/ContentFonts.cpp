#include "content/ContentFonts.h"

#include "content/ContentArt.h"
#include "content/ContentGlyphs.h"
#include "framework/resources/imagelib/ImageLib.h"

#include <algorithm>
#include <cstdio>

namespace Sorvan::Content {

namespace {

constexpr int kStripWidth = 1024;
// A glow's peak opacity, out of 255.
constexpr int kGlowStrength = 150;

struct Layout {
    std::vector<int> x, y, w, h, offsetX, advance;
    int width = 0, height = 0;
};

std::string Quote(wchar_t c) {
    if (c == L'\'' || c == L'\\') return std::string("'\\") + char(c) + "'";
    return std::string("'") + char(static_cast<unsigned char>(c)) + "'";
}

struct Layer {
    std::string name;
    std::vector<uint8_t> mask;
    const char* colorMult; // the starting colour; the game recolours layers by name
    int baseOrder;
    int drawMode;
    int offsetY;
    const char* colorAdd = nullptr; // added after the colour it is drawn in
};

bool EncodeMask(const std::vector<uint8_t>& mask, int width, int height, std::string* png) {
    ImageLib::Image image;
    if (!image.Create(width, height)) return false;
    for (size_t i = 0; i < mask.size(); i++)
        image.mBits[i] =
            uint32_t(mask[i]) << 24 | 0xFFFFFF; // white throughout: only alpha varies, which packs best
    return ImageLib::EncodePNGImage(&image, png);
}

} // namespace

std::wstring FontCharacters() {
    std::wstring chars;
    for (wchar_t c = 0x20; c <= 0x7E; c++)
        chars += c;
    for (wchar_t c = 0xA0; c <= 0xFF; c++)
        chars += c;
    return chars;
}

bool MakeFont(const FontRecipe& recipe, const std::string& name, int art, std::vector<ContentFile>* files,
              std::string* error) {
    int pixels = std::max(6, ScaleForArt(recipe.pixels, art));
    GlyphFace face;
    if (!face.Open(recipe.face, pixels)) {
        *error = "cannot open the face " + GlyphFace::FacePath(recipe.face) +
                 " (Debian packages fonts-dejavu-core and fonts-dejavu-extra)";
        return false;
    }
    std::string special = recipe.special ? recipe.special : "";
    bool decorated = recipe.outline || recipe.glow || !special.empty();
    int radius = std::max(1, pixels / 16);
    int pad = decorated ? radius * 3 + 1 : 1;
    std::wstring chars = FontCharacters();
    int lineHeight = face.Ascent() + face.Descent() + 2 * pad;

    std::vector<Glyph> glyphs;
    Layout layout;
    int penX = 0, penY = 0;
    for (wchar_t c : chars) {
        glyphs.push_back(face.Render(c));
        const Glyph& g = glyphs.back();
        int w = g.width + 2 * pad;
        if (penX + w > kStripWidth) penX = 0, penY += lineHeight;
        layout.x.push_back(penX);
        layout.y.push_back(penY);
        layout.w.push_back(w);
        layout.h.push_back(lineHeight);
        layout.offsetX.push_back(g.left - pad);
        layout.advance.push_back(g.advance);
        penX += w;
        layout.width = std::max(layout.width, penX);
    }
    layout.height = penY + lineHeight;
    // Only letters and digits: the other signs may reach left of their pen.
    if (recipe.inkFromPen)
        for (size_t i = 0; i < chars.size(); i++) {
            const wchar_t c = chars[i];
            const bool alnum =
                (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
            if (alnum && glyphs[i].width > 0 && glyphs[i].left < 0) layout.offsetX[i] -= glyphs[i].left;
        }
    const int offsetY = -pad - ScaleForArt(recipe.raise, art);
    std::vector<uint8_t> mask(size_t(layout.width) * size_t(layout.height), 0);
    for (size_t i = 0; i < glyphs.size(); i++) {
        const Glyph& g = glyphs[i];
        for (int gy = 0; gy < g.height; gy++)
            for (int gx = 0; gx < g.width; gx++) {
                int px = layout.x[i] + pad + gx, py = layout.y[i] + pad + face.Ascent() - g.top + gy;
                if (py < layout.y[i] || py >= layout.y[i] + lineHeight) continue;
                mask[size_t(py) * size_t(layout.width) + size_t(px)] =
                    g.coverage[size_t(gy) * size_t(g.width) + size_t(gx)];
            }
    }

    int W = layout.width, H = layout.height;
    std::vector<Layer> layers;
    auto outline = [&] { return DilateMask(mask, W, H, radius); };
    // Sixteen levels are plenty for a soft glow, and pack several times smaller. The game sets a glow's
    // colour with full alpha (white to put it back), so its strength lives in the mask itself.
    auto glow = [&] {
        std::vector<uint8_t> g = BlurMask(DilateMask(mask, W, H, radius * 2), W, H, radius * 2);
        for (uint8_t& v : g)
            v = uint8_t((v * kGlowStrength / 255 + 8) / 17 * 17);
        return g;
    };
    if (special == "play") {
        layers.push_back({"GLOWOUTLINE", glow(), "(1 1 1 1)", -2, 0, 0});
        layers.push_back({"BOTTOMGLOW", glow(), "(1 1 1 0.7)", -1, 1, radius});
        layers.push_back({"MAIN", mask, "(1 1 1 1)", 0, 0, 0});
    } else if (special == "counter") {
        // A light halo whatever the colour the number is drawn in, so that a dark colour reads on the
        // dark ground; the outline stays black and keeps the digits apart from the halo.
        layers.push_back({"GLOW", glow(), "(0 0 0 1)", -2, 0, 0, "(1 1 1 0)"});
        layers.push_back({"OUTLINE", outline(), "(0 0 0 1)", -1, 0, 0});
        layers.push_back({"Main", mask, "(1 1 1 1)", 0, 0, 0});
    } else if (special == "floaters") {
        layers.push_back({"GLOW", glow(), "(1 1 1 0.8)", -2, 0, 0});
        layers.push_back({"OUTLINE", outline(), "(1 1 1 1)", -1, 0, 0});
        layers.push_back({"Main", mask, "(1 1 1 1)", 0, 0, 0});
    } else {
        // Outline and glow start black, so that text the game draws in one colour stands out from its
        // ground instead of swelling into a block of that colour; the game recolours them by name where
        // it wants them otherwise.
        if (recipe.glow) layers.push_back({"GLOW", glow(), "(0 0 0 1)", -2, 0, 0});
        if (recipe.outline) layers.push_back({"OUTLINE", outline(), "(0 0 0 1)", -1, 0, 0});
        layers.push_back({"Main", mask, "(1 1 1 1)", 0, 0, 0});
        if (special == "bevel") {
            // A faint sheen on the strokes' upper left edges, added over the letters: the badge grid turns
            // it white with white letters, and it stays white when the top ten writes its names dark on
            // the pale pills, so it may lighten a dark stroke only a little.
            constexpr int kBevelStrength = 64;
            std::vector<uint8_t> bevel(mask.size(), 0);
            for (int y = 1; y < H; y++)
                for (int x = 1; x < W; x++) {
                    int d = int(mask[size_t(y) * size_t(W) + size_t(x)]) -
                            int(mask[size_t(y - 1) * size_t(W) + size_t(x - 1)]);
                    bevel[size_t(y) * size_t(W) + size_t(x)] =
                        uint8_t(std::clamp(d, 0, 255) * kBevelStrength / 255);
                }
            layers.push_back({"Bevel", bevel, "(1 0.95 0.8 1)", 1, 1, 0});
        }
    }

    std::string stem = ContentPath(name);
    stem = stem.substr(stem.rfind('\\') + 1);
    stem = stem.substr(0, stem.size() - 4);
    std::string folder = "fonts\\" + std::to_string(art) + "\\";

    std::string text = "# " + name + ": " + recipe.face + " at " + std::to_string(pixels) +
                       " pixels, made by sorvan-content\n";
    text += "Define Chars (";
    for (size_t i = 0; i < chars.size(); i++)
        text += (i ? " " : "") + Quote(chars[i]);
    text += ");\nDefine Rects (";
    for (size_t i = 0; i < chars.size(); i++)
        text += "(" + std::to_string(layout.x[i]) + " " + std::to_string(layout.y[i]) + " " +
                std::to_string(layout.w[i]) + " " + std::to_string(layout.h[i]) + ")";
    text += ");\nDefine Offsets (";
    for (size_t i = 0; i < chars.size(); i++)
        text += "(" + std::to_string(layout.offsetX[i]) + " " + std::to_string(offsetY) + ")";
    text += ");\nDefine Widths (";
    for (size_t i = 0; i < chars.size(); i++)
        text += (i ? " " : "") + std::to_string(layout.advance[i]);
    text += ");\n";
    std::string pairs, offsets;
    const std::wstring kerned = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz.,-'";
    for (wchar_t a : kerned)
        for (wchar_t b : kerned) {
            int k = face.Kerning(a, b);
            if (k == 0 || a == L'\'' || b == L'\'') continue;
            pairs += std::string(pairs.empty() ? "'" : " '") + char(a) + char(b) + "'";
            offsets += (offsets.empty() ? "" : " ") + std::to_string(k);
        }
    text += "SetDefaultPointSize " + std::to_string(pixels) + ";\n";
    // Layers of equal masks share one image.
    for (size_t l = 0; l < layers.size(); l++) {
        const Layer& layer = layers[l];
        size_t base = l;
        for (size_t k = 0; k < l && base == l; k++)
            if (layer.mask == layers[k].mask) base = k;
        std::string file = stem + "_" + std::to_string(base) + ".png";
        if (base == l) {
            std::string png;
            if (!EncodeMask(layer.mask, W, H, &png)) {
                *error = "cannot encode " + file;
                return false;
            }
            files->push_back({folder + file, std::move(png)});
        }
        const std::string& n = layer.name;
        text += "CreateLayer " + n + ";\n";
        text += "LayerSetImage " + n + " '" + file + "';\n";
        text += "LayerSetImageMap " + n + " Chars Rects;\n";
        text += "LayerSetCharOffsets " + n + " Chars Offsets;\n";
        text += "LayerSetCharWidths " + n + " Chars Widths;\n";
        text += "LayerSetAscent " + n + " " + std::to_string(face.Ascent()) + ";\n";
        text += "LayerSetPointSize " + n + " " + std::to_string(pixels) + ";\n";
        text += "LayerSetColorMult " + n + " " + layer.colorMult + ";\n";
        if (layer.colorAdd) text += "LayerSetColorAdd " + n + " " + layer.colorAdd + ";\n";
        text += "LayerSetBaseOrder " + n + " " + std::to_string(layer.baseOrder) + ";\n";
        if (layer.drawMode) text += "LayerSetDrawMode " + n + " 1;\n";
        if (layer.offsetY) text += "LayerSetOffset " + n + " (0 " + std::to_string(layer.offsetY) + ");\n";
        if (!pairs.empty()) text += "LayerSetKerningPairs " + n + " (" + pairs + ") (" + offsets + ");\n";
    }
    files->push_back({folder + stem + ".txt", std::move(text)});
    return true;
}

} // namespace Sorvan::Content
