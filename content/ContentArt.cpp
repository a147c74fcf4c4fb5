#include "content/ContentArt.h"

#include "content/ContentGlyphs.h"
#include "game/resources/CelGrids.h"

#include <algorithm>
#include <cmath>

namespace Sorvan::Content {

namespace {

constexpr float kPi = 3.14159265358979f;
// The game backdrop's full moon, in picture heights from its middle: the disc, and where its light ends.
constexpr float kFullMoonCore = 0.17f, kFullMoonGlow = 0.33f;
// The clear part at each end of a slider's track, in track lengths: the handle's half-width on the
// dialogs' 600-long sliders (24 of 400 on the picture, which the slider tiles from its thirds).
constexpr float kSliderTrackEnd = 24.f / 400.f;

struct Px {
    float r = 0, g = 0, b = 0, a = 0;
};

struct Rgb {
    float r, g, b;
};

Rgb ToRgb(uint32_t c) {
    return {float((c >> 16) & 255) / 255.f, float((c >> 8) & 255) / 255.f, float(c & 255) / 255.f};
}

float Clamp01(float v) {
    return v < 0 ? 0 : v > 1 ? 1 : v;
}

uint32_t Pack(const Px& p) {
    auto byte = [](float v) { return uint32_t(Clamp01(v) * 255.f + 0.5f); };
    return byte(p.a) << 24 | byte(p.r) << 16 | byte(p.g) << 8 | byte(p.b);
}

Px Shaded(Rgb c, float light, float alpha) {
    return {c.r * light, c.g * light, c.b * light, alpha};
}

// Coverage of a signed distance (negative inside) with an edge one pixel wide.
float Cover(float d, float pixel) {
    return Clamp01(0.5f - d / pixel);
}

uint32_t Hash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

float Hash01(uint32_t a, uint32_t b) {
    return float(Hash(a * 0x9E3779B1U ^ Hash(b)) & 0xFFFF) / 65535.f;
}

// The gem silhouettes, one per colour, radius about 0.8 in cel units.
float GemShape(int color, float x, float y) {
    float ax = std::fabs(x), ay = std::fabs(y);
    switch (color) {
    case 0:
        return std::max(ax, ay) - 0.84f; // large square
    case 1:
        return std::sqrt(x * x + y * y) - 0.5f; // small round
    case 2:
        return std::max(std::max(ax - 0.93f, ay - 0.93f * 0.62f),
                        (ax + ay) * 0.7071f - 0.93f * 0.9f); // wide octagon
    case 3:
        return ax * 0.9f + ay * 0.6f - 0.67f; // tall diamond
    case 4:
        return std::max(y - 0.6f, ax * 0.868f - (y + 0.9f) * 0.496f); // triangle, point up
    case 5:
        return std::max(ax * 0.866f + ay * 0.5f, ay) - 0.77f; // hexagon
    default: {                                                // teardrop, point down
        float fy = -y;
        float circle = std::sqrt(x * x + (fy - 0.25f) * (fy - 0.25f)) - 0.55f;
        float cone = std::max(std::max(ax - 0.55f * (fy + 0.95f) / 1.2f, -0.95f - fy), fy - 0.25f);
        return std::min(circle, cone);
    }
    }
}

struct Cel {
    int cel, cels;
    float w, h; // pixels
    Rgb color;
    int gem; // gem colour index or -1
    uint32_t seed;
    float pixel;     // one pixel in units of the cel's half-size
    float below = 0; // canvas below the cel, pixels, over which its shading carries on
    float light = 1; // an emblem's brightness: dim when not earned
};

Px ShadeGem(const Cel& c, float x, float y, Art art) {
    float angle = 2 * kPi * float(c.cel) / float(std::max(c.cels, 1));
    float sx = std::max(0.28f, std::fabs(std::cos(angle)));
    float lx = x / sx;
    float d = GemShape(c.gem, lx, y) * sx;
    if (art == Art::GemShadow) {
        float a = Clamp01(0.5f - (GemShape(c.gem, lx, y - 0.06f) * sx) / 0.25f) * 0.55f;
        return {0, 0, 0, a};
    }
    float cover = Cover(d, c.pixel);
    if (cover <= 0) return {};
    float bevel = Clamp01(-d / 0.22f);
    float side = std::sin(angle) * 0.5f;
    if (art == Art::GemNormal) {
        float nx = (1 - bevel) * Clamp01(std::fabs(lx)) * (lx < 0 ? -1.f : 1.f) + side * 0.3f;
        float ny = (1 - bevel) * Clamp01(std::fabs(y)) * (y < 0 ? -1.f : 1.f);
        float nz = std::sqrt(std::max(0.f, 1 - nx * nx * 0.5f - ny * ny * 0.5f));
        return {nx * 0.5f + 0.5f, ny * 0.5f + 0.5f, nz, cover};
    }
    float facet = 0.62f + 0.38f * Clamp01(0.5f - lx * 0.35f - y * 0.45f + side);
    float light = bevel * facet + (1 - bevel) * (0.45f + 0.35f * Clamp01(-y - lx * 0.5f + 0.5f));
    float sp = std::exp(-((lx + 0.3f) * (lx + 0.3f) + (y + 0.35f) * (y + 0.35f)) * 18.f) * 0.8f;
    Px p = Shaded(c.color, light * 1.05f, cover);
    p.r += sp, p.g += sp, p.b += sp;
    return p;
}

// Rounded rectangle over the whole cel, in pixels: a trim border and a vertical gradient. A panel is
// drawn as a nine-part box whose middle third is tiled both ways, so its body is opaque and flat but for
// a light top and a dark bottom eighth (inside the corners' thirds): tiles meet without a seam, and so
// do corners that overlap in a box smaller than two of them.
// Signed distance (negative inside) from a point to a box of half-sizes (hx, hy) about the origin, with
// rounded corners.
float RoundedBoxDistance(float x, float y, float hx, float hy, float radius) {
    float qx = std::fabs(x) - (hx - radius), qy = std::fabs(y) - (hy - radius);
    return std::sqrt(std::max(qx, 0.f) * std::max(qx, 0.f) + std::max(qy, 0.f) * std::max(qy, 0.f)) +
           std::min(std::max(qx, qy), 0.f) - radius;
}

// Signed distance (negative inside) from a pixel to the cel's rectangle, one pixel in, with rounded corners.
float RoundedCelDistance(const Cel& c, float x, float y, float radius) {
    return RoundedBoxDistance(x, y, c.w * 0.5f - 1, c.h * 0.5f - 1, radius);
}

// A panel's pixel at the signed distance d from its outline.
Px ShadePanelAt(const Cel& c, float d, float y, float brightness, bool button) {
    float scale = std::min(c.w, c.h) / 64.f;
    float border = std::max(1.f, 3.f * scale);
    float cover = Cover(d, 1.f);
    if (cover <= 0) return {};
    float hy = c.h * 0.5f - 1;
    float t = (y + hy) / (2 * hy);
    if (button) {
        float light = (1.15f - 0.45f * t) * brightness;
        if (t < 0.45f) light += 0.18f * (1 - t / 0.45f);
        if (d > -border) return Shaded(ToRgb(0xE8B84A), 0.85f + 0.3f * (1 - t), cover);
        return Shaded(c.color, light, cover);
    }
    float top = Clamp01(1 - 8 * t), bottom = Clamp01(8 * t - 7);
    float edge = 0.15f * top * top - 0.15f * bottom * bottom;
    if (d > -border) return Shaded(ToRgb(0xE8B84A), 1.f + 2 * edge, cover);
    return Shaded(c.color, (1.f + edge) * brightness, cover);
}

Px ShadePanel(const Cel& c, float x, float y, float brightness, bool button) {
    float radius = std::max(2.f, 10.f * std::min(c.w, c.h) / 64.f);
    return ShadePanelAt(c, RoundedCelDistance(c, x, y, radius), y, brightness, button);
}

// A dialog's sheet: the panel's body and light, on a small radius and without the gold trim. The dialogs
// place their texts, pictures and buttons up to the sheet's edge and on it (buttons stand on its bottom
// edge), so a trim there would run under them.
Px ShadeSheet(const Cel& c, float x, float y) {
    float radius = std::max(2.f, 2.f * std::min(c.w, c.h) / 64.f);
    // Opaque to the cel's edge (the panels keep a clear pixel round theirs): a text written from the
    // sheet's edge, as the options dialog's labels are, shows its first column on the sheet.
    float cover = Cover(RoundedBoxDistance(x, y, c.w * 0.5f, c.h * 0.5f, radius), 1.f);
    if (cover <= 0) return {};
    float hy = c.h * 0.5f - 1;
    float t = (y + hy) / (2 * hy);
    float top = Clamp01(1 - 8 * t), bottom = Clamp01(8 * t - 7);
    return Shaded(c.color, 1.f + 0.15f * top * top - 0.15f * bottom * bottom, cover);
}

// A window drawn in light lines on a button's face: its frame and its title bar, in the middle of the cel.
Px ShadeWindowButton(const Cel& c, float x, float y, float brightness) {
    Px p = ShadePanel(c, x, y, brightness, true);
    if (p.a <= 0) return p;
    float line = std::max(1.f, c.h / 16.f);
    float hw = c.h * 0.34f, hh = c.h * 0.24f; // the window's half-size
    float ax = std::fabs(x), top = -hh;
    bool inside = ax <= hw && std::fabs(y) <= hh;
    bool frame = inside && (ax > hw - line || std::fabs(y) > hh - line || y < top + 2.5f * line);
    if (!frame) return p;
    return {0.98f, 0.96f, 1.f, p.a};
}

// The boost shop's panel: the coin tab lies behind it and shows through a notch in the middle of the
// top edge (340 x 30 of the 864 x 160 panel), where the balance is written over the panel's top line.
// Under each of its five rows (112 wide, their middles 160 apart from x 112) a tag hangs below the bottom
// edge, down to the canvas's end: the row's price or uses, written across that edge, stand on the panel's
// dark body, not on the backdrop.
Px ShadeShopPanel(const Cel& c, float x, float y, float canvasBottom) {
    float scale = std::min(c.w, c.h) / 64.f;
    float radius = std::max(2.f, 10.f * scale), border = std::max(1.f, 3.f * scale);
    const float unit = c.w / 864.f;
    float outline = RoundedCelDistance(c, x, y, radius);
    const float tagTop = c.h * 0.5f - 40 * unit, tagBottom = canvasBottom - 1;
    for (int k = 0; k < 5; ++k)
        outline = std::min(
            outline, RoundedBoxDistance(x - (112 + 160 * k - 432) * unit, y - (tagTop + tagBottom) * 0.5f,
                                        64 * unit, (tagBottom - tagTop) * 0.5f, std::max(2.f, 12 * unit)));
    float nx = c.w * 170.f / 864.f, ny = c.h * 30.f / 160.f, top = -c.h * 0.5f;
    // The notch as a rounded box reaching above the top edge; the panel keeps what lies outside it.
    float notch = RoundedBoxDistance(x, y - top, nx, ny, radius);
    Px p = ShadePanelAt(c, outline, y, 1.f, false);
    float cover = Cover(-notch, 1.f);
    if (cover <= 0) return {};
    if (notch < border) {
        Px trim = Shaded(ToRgb(0xE8B84A), 1.f, 1.f);
        p = {trim.r, trim.g, trim.b, p.a};
    }
    p.a *= cover;
    return p;
}

Px ShadeGlow(const Cel& c, float x, float y) {
    float r = std::sqrt(x * x + y * y);
    float a = Clamp01(1 - r);
    a *= a;
    bool dark = c.color.r + c.color.g + c.color.b == 0;
    return {c.color.r, c.color.g, c.color.b, dark ? a * 0.6f : a};
}

// Black whatever the recipe's colour: it is the dimming around a spotlight, drawn in the dimming's black.
// Clear over half its radius, so that the tip dialog beside the gem stays as light as it can.
Px ShadeHole(float x, float y) {
    float r = std::sqrt(x * x + y * y);
    float a = Clamp01((r - 0.5f) / 0.45f);
    return {0, 0, 0, a * a * (3 - 2 * a)};
}

Px ShadeGlowFrame(const Cel& c, float x, float y) {
    float m = std::max(std::fabs(x), std::fabs(y)) - 8.f / 9.f;
    float a = std::exp(-m * m * 600.f);
    float core = std::exp(-m * m * 4000.f) * 0.6f;
    return {c.color.r + core, c.color.g + core, c.color.b + core, Clamp01(a)};
}

Px ShadeStar(const Cel& c, float x, float y) {
    float turn = kPi * 0.5f * float(c.cel) / float(std::max(c.cels, 1));
    float rx = x * std::cos(turn) - y * std::sin(turn), ry = x * std::sin(turn) + y * std::cos(turn);
    float pulse = c.cels > 1 ? 0.6f + 0.4f * std::sin(kPi * float(c.cel) / float(c.cels)) : 1.f;
    float r = std::sqrt(rx * rx + ry * ry);
    float spikes = Clamp01(1 - (std::fabs(rx) * std::fabs(ry) * 14.f + r * 0.95f / pulse));
    float core = std::exp(-r * r * 10.f);
    float a = Clamp01(spikes * 1.4f + core);
    float white = core * 0.7f;
    return {c.color.r + white, c.color.g + white, c.color.b + white, a};
}

Px ShadeRing(const Cel& c, float x, float y) {
    float radius = c.cels > 1 ? 0.55f + 0.3f * float(c.cel) / float(c.cels - 1) : 0.78f;
    float r = std::sqrt(x * x + y * y);
    float band = std::fabs(r - radius) - 0.07f;
    float a = std::max(Cover(band, c.pixel), Clamp01(1 - std::fabs(r - radius) / 0.25f) * 0.35f);
    return Shaded(c.color, 0.8f + 0.4f * Clamp01(-y), a);
}

// An emblem's edge lies at 0.86 of its canvas's half-size, and the emblem is 0.7 of the ring's canvas
// across: the ring's band starts just outside it and its glow spreads outwards only, so no metal lies on
// the emblem.
constexpr float kLevelRingInner = 0.7f * 0.86f + 0.02f, kLevelRingWidth = 0.12f;

Px ShadeLevelRing(const Cel& c, float x, float y) {
    const float r = std::sqrt(x * x + y * y);
    const float middle = kLevelRingInner + kLevelRingWidth / 2;
    const float band = std::fabs(r - middle) - kLevelRingWidth / 2;
    const float glow = r > middle ? Clamp01(1 - (r - middle) / 0.2f) * 0.35f : 0.f;
    return Shaded(c.color, 0.8f + 0.4f * Clamp01(-y), std::max(Cover(band, c.pixel), glow));
}

Px ShadeCoin(const Cel& c, float x, float y) {
    float angle = 2 * kPi * float(c.cel) / float(std::max(c.cels, 1));
    float sx = std::max(0.12f, std::fabs(std::cos(angle)));
    float lx = x / sx;
    float r = std::sqrt(lx * lx + y * y);
    float cover = Cover((r - 0.85f) * sx, c.pixel);
    if (cover <= 0) return {};
    float rim = r > 0.68f ? 0.8f : 1.05f;
    float emboss = std::fabs(r - 0.4f) < 0.06f ? 1.25f : 1.f;
    float shine = 0.75f + 0.35f * Clamp01(-y - lx * 0.6f + 0.4f);
    return Shaded(c.color, rim * emboss * shine, cover);
}

// Colours the crests and badges take per cel when their recipe names none.
const uint32_t kCelColors[8] = {0xE8B84A, 0xC8CCD8, 0xC07840, 0x3FB8AF,
                                0xD9487A, 0x8A5CE0, 0xBFE4FF, 0x3CC85A};
// A badge level's metal, by level: not earned, Bronze, Silver, Gold, Ruby. The badge grid's ring and the
// award's big ring take one look per level from here.
const uint32_t kLevelColors[5] = {0x8C84A0, 0xC87533, 0xC8CCD8, 0xE8B84A, 0xD0243A};

uint32_t LevelColor(int cel, int cels) {
    const int level = 4 - (cels - 1 - cel);
    return kLevelColors[std::clamp(level, 0, 4)];
}

// The badges' own colours by badge id: none is a level's metal or near one (bronze, gold and ruby by hue,
// silver by its greyness).
const uint32_t kEmblemColors[12] = {0xC24FD0, 0x4F9FE0, 0x3CC8B4, 0x7A55DD, 0x4CC05A, 0x3FC0D8,
                                    0xD04F9E, 0x4468D8, 0x8EC83C, 0xA050D8, 0x34B07C, 0x5A8AE8};
// The pictures of the badges' emblems in badge-id order.
const char* const kEmblemNames[12] = {
    "IMAGE_BADGE_INFERNO",     "IMAGE_BADGE_STELLAR",      "IMAGE_BADGE_CHROMATIC",
    "IMAGE_BADGE_BLASTER",     "IMAGE_BADGE_PERFECTION",   "IMAGE_BADGE_SPEED",
    "IMAGE_BADGE_IGNITION",    "IMAGE_BADGE_MULTI",        "IMAGE_BADGE_ZIRO_RARERU",
    "IMAGE_BADGE_HIGH_ROLLER", "IMAGE_BADGE_LUCKY_STREAK", "IMAGE_BADGE_OVER_100K"};

int EmblemOf(const std::string& name, int cel, int cels, uint32_t seed) {
    if (cels != 2) return cel % 12;
    for (int id = 0; id < 12; ++id)
        if (name == kEmblemNames[id]) return id;
    return int(seed % 12);
}

// A badge's emblem (c.seed: its id): a rim in a darker shade of its colour round a star of its own.
Px ShadeEmblem(const Cel& c, float x, float y) {
    const float r = std::sqrt(x * x + y * y);
    const float cover = Cover(r - 0.86f, c.pixel);
    if (cover <= 0) return {};
    const float shade = (0.8f + 0.3f * Clamp01(-y)) * c.light;
    if (r > 0.72f) return Shaded(c.color, 0.6f * shade, cover);
    const int points = 3 + int(c.seed % 4);
    const float star = r - (0.34f + 0.16f * std::cos(std::atan2(y, x) * float(points)));
    return Shaded(c.color, (star < 0 ? 1.15f : 0.75f) * shade, cover);
}

Px ShadeBadge(const Cel& c, float x, float y) {
    float r = std::sqrt(x * x + y * y);
    float cover = Cover(r - 0.86f, c.pixel);
    if (cover <= 0) return {};
    float level = c.cels > 1 ? 0.55f + 0.45f * float(c.cel) / float(c.cels - 1) : 1.f;
    if (r > 0.72f) return Shaded(ToRgb(0xE8B84A), (0.8f + 0.3f * Clamp01(-y)) * level, cover);
    int points = 3 + int(c.seed % 4) + c.cel % 3;
    float a = std::atan2(y, x);
    float star = r - (0.34f + 0.16f * std::cos(a * float(points)));
    float light = (star < 0 ? 1.25f : 0.75f) * (0.8f + 0.3f * Clamp01(-y)) * level;
    return Shaded(c.color, light, cover);
}

Px ShadeMedal(const Cel& c, float x, float y) {
    float r = std::sqrt(x * x + y * y);
    float cover = Cover(r - 0.82f, c.pixel);
    if (cover <= 0) return {};
    float ring = std::fabs(r - 0.62f) < 0.05f ? 1.3f : 1.f;
    return Shaded(c.color, ring * (0.7f + 0.45f * Clamp01(0.6f - y * 0.6f - x * 0.3f)), cover);
}

// Two tails that start together at the top middle and spread as they hang, so that a medal drawn over
// their top hides where they meet; each ends in a swallowtail notch at the bottom.
Px ShadeRibbon(const Cel& c, float x, float y) {
    const float top = -c.h / std::min(c.w, c.h), bottom = -top;
    const float t = Clamp01((y - top) / (bottom - top));
    const float halfWidth = 0.3f;
    const float middle = (x < 0 ? -1.f : 1.f) * (0.32f + 0.3f * t);
    const float across = std::fabs(x - middle) / halfWidth; // 0 on a tail's middle line, 1 at its edges
    const float end = bottom - 0.06f - 0.22f * (1 - across);
    const float d = std::max(std::fabs(x - middle) - halfWidth, y - end);
    const float fold = 0.75f + 0.4f * (1 - across) * (x < 0 ? 1.f : 0.8f);
    return Shaded(c.color, fold, Cover(d, c.pixel));
}

// The tooltip's arrow cels go by the side of its point the box stands on: below it, above it, right of it
// and left of it, so each points back at the point: up, down, left and right (an unturned arrow points
// right, and a turn of a quarter towards negative angles points it up).
constexpr float kTooltipArrowTurns[kTooltipArrowFrames] = {-kPi * 0.5f, kPi * 0.5f, kPi, 0.f};

Px ShadeArrow(const Cel& c, float x, float y) {
    float turn = c.cels == kTooltipArrowFrames
                     ? kTooltipArrowTurns[std::clamp(c.cel, 0, kTooltipArrowFrames - 1)]
                     : 2 * kPi * float(c.cel) / float(std::max(c.cels, 1));
    float rx = x * std::cos(turn) + y * std::sin(turn), ry = -x * std::sin(turn) + y * std::cos(turn);
    float head = std::max(std::max(-rx - 0.1f, rx * 0.6f + std::fabs(ry) * 0.8f - 0.5f), -0.9f);
    float shaft = std::max(std::fabs(ry) - 0.18f, std::max(rx - 0.1f, -rx - 0.8f));
    float d = std::min(std::max(head, -rx - 0.1f), shaft);
    return Shaded(c.color, 0.85f + 0.3f * Clamp01(-ry), Cover(d, c.pixel));
}

// A night sky over hills. A menu's backdrop has a small moon high up; the game's has a large full moon in
// the middle of the picture, behind the board: the PLAY ball's lens magnifies the picture's middle, so the
// ball is as bright as its glass, and the shop above the results page stands on the dark sky.
Px ShadeBackdrop(const Cel& c, float x, float y, bool fullMoon) {
    float t = (y + c.h * 0.5f) / c.h;
    Rgb top = {c.color.r * 0.35f, c.color.g * 0.35f, c.color.b * 0.5f};
    Rgb bottom = {c.color.r * 1.3f + 0.05f, c.color.g * 1.1f, c.color.b * 1.2f};
    Rgb sky = {top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
               top.b + (bottom.b - top.b) * t};
    float u = (x + c.w * 0.5f) / std::max(c.h, 1.f);
    float phase = float(c.seed % 628) / 100.f;
    float hill = 0.78f + 0.06f * std::sin(u * 2.3f + phase) + 0.03f * std::sin(u * 6.1f + phase * 2);
    Rgb lit;
    if (fullMoon) {
        const float mu = c.w * 0.5f / std::max(c.h, 1.f);
        const float moon = std::sqrt((u - mu) * (u - mu) + (t - 0.5f) * (t - 0.5f));
        float glow = Clamp01((kFullMoonGlow - moon) / (kFullMoonGlow - kFullMoonCore));
        glow = glow * glow * (3 - 2 * glow);
        const Rgb light = {0.84f, 0.84f, 0.96f};
        lit = {sky.r + (light.r - sky.r) * glow, sky.g + (light.g - sky.g) * glow,
               sky.b + (light.b - sky.b) * glow};
    } else {
        float moon = std::sqrt((u - 0.75f - 0.3f * std::sin(phase)) * (u - 0.75f - 0.3f * std::sin(phase)) +
                               (t - 0.2f) * (t - 0.2f));
        float glow = Clamp01(1 - moon / 0.12f);
        lit = {sky.r + glow * 0.6f, sky.g + glow * 0.6f, sky.b + glow * 0.5f};
    }
    Rgb land = {sky.r * 0.35f, sky.g * 0.3f, sky.b * 0.45f};
    // The hill's outline is one pixel wide, so that a picture shown at twice its size keeps a smooth
    // line instead of doubled stairs.
    float ground = Clamp01((t - hill) * c.h + 0.5f);
    return {lit.r + (land.r - lit.r) * ground, lit.g + (land.g - lit.g) * ground,
            lit.b + (land.b - lit.b) * ground, 1};
}

Px ShadeForeground(const Cel& c, float x, float y) {
    float t = (y + c.h * 0.5f) / c.h;
    float u = (x + c.w * 0.5f) / std::max(c.h, 1.f);
    float phase = float(c.seed % 628) / 100.f;
    float crest = 0.45f + 0.15f * std::sin(u * 1.7f + phase) + 0.05f * std::sin(u * 4.3f + phase * 2);
    float cover = Clamp01((t - crest) * c.h + 0.5f);
    if (cover <= 0) return {};
    float shade = 0.55f - 0.3f * Clamp01((t - crest) / (1 - crest));
    return {c.color.r * shade, c.color.g * shade, c.color.b * shade, cover};
}

Px ShadeBar(const Cel& c, float x, float y) {
    float hy = c.h * 0.5f - 1, hx = c.w * 0.5f - 1;
    float qx = std::max(std::fabs(x) - (hx - hy), 0.f);
    float d = std::sqrt(qx * qx + y * y) - hy;
    float t = (x + hx) / (2 * hx);
    return Shaded(c.color, (0.7f + 0.5f * Clamp01(1 - (y + hy) / (2 * hy))) * (0.85f + 0.3f * t),
                  Cover(d, 1.f));
}

Px ShadeTexture(const Cel& c, float x, float y) {
    // Stones on a 4 x 4 grid that tiles, each a shade of its own.
    float u = (x + c.w * 0.5f) / c.w * 4, v = (y + c.h * 0.5f) / c.h * 4;
    int iu = int(u) & 3, iv = int(v) & 3;
    float fu = u - std::floor(u), fv = v - std::floor(v);
    float mortar = std::min(std::min(fu, 1 - fu), std::min(fv, 1 - fv));
    float shade = 0.75f + 0.35f * Hash01(c.seed + uint32_t(iu), uint32_t(iv));
    return Shaded(c.color, mortar < 0.04f ? 0.45f : shade, 1);
}

Px ShadeShard(const Cel& c, float x, float y) {
    float turn = 2 * kPi * float(c.cel) / float(std::max(c.cels, 1));
    float rx = x * std::cos(turn) - y * std::sin(turn), ry = x * std::sin(turn) + y * std::cos(turn);
    float spread = 0.4f + 0.4f * Hash01(c.seed, uint32_t(c.cel));
    float d = std::max(std::max(-ry - 0.6f, ry - 0.5f), std::fabs(rx) - spread * (0.6f - ry) * 0.8f);
    return Shaded(c.color, 0.8f + 0.4f * Clamp01(-rx), Cover(d, c.pixel));
}

Px ShadeFlame(const Cel& c, float x, float y) {
    float sway = c.cels > 1 ? 0.12f * std::sin(2 * kPi * float(c.cel) / float(c.cels)) : 0.f;
    float lx = x - sway * (0.6f - y);
    float body = std::sqrt(lx * lx + (y - 0.35f) * (y - 0.35f)) - 0.5f;
    float tip = std::max(std::max(std::fabs(lx) - 0.5f * (y + 0.9f) / 1.25f, -0.9f - y), y - 0.35f);
    float d = std::min(body, tip);
    float a = Clamp01(-d / 0.3f);
    float core = Clamp01(-d / 0.45f);
    return {c.color.r + core * 0.5f, c.color.g + core * 0.6f, c.color.b + core * 0.4f, a};
}

Px ShadeBolt(const Cel& c, float x, float y) {
    float u = (x + c.w * 0.5f) / c.w * 8;
    int i = int(u);
    float f = u - float(i);
    auto node = [&](int k) {
        return (Hash01(c.seed + uint32_t(c.cel) * 31u, uint32_t(k)) - 0.5f) * c.h * 0.6f;
    };
    float center = node(i) + (node(i + 1) - node(i)) * f;
    float dy = std::fabs(y - center) / std::max(1.f, c.h * 0.08f);
    float a = Clamp01(std::exp(-dy * dy) + std::exp(-dy * 0.5f) * 0.3f);
    float core = std::exp(-dy * dy * 4.f);
    return {c.color.r + core, c.color.g + core, c.color.b + core, a};
}

// Signed distances (negative inside) in units of the cel's half width.
float CapsuleDistance(float x, float y, float ax, float ay, float bx, float by, float r) {
    const float dx = bx - ax, dy = by - ay;
    const float t = Clamp01(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy));
    return std::hypot(x - ax - t * dx, y - ay - t * dy) - r;
}
float RoundBoxDistance(float x, float y, float cx, float cy, float hw, float hh, float r) {
    const float qx = std::fabs(x - cx) - hw + r, qy = std::fabs(y - cy) - hh + r;
    return std::hypot(std::max(qx, 0.f), std::max(qy, 0.f)) + std::min(std::max(qx, qy), 0.f) - r;
}

// An arrow pointing up and left with its tip at (0, 0), in units of its height.
float ArrowDistance(float u, float v) {
    return std::max(std::max(-u, -v + u * 0.3f), u * 1.1f + v * 0.55f - 0.85f);
}

// A shape in the cel's colour with a dark rim two pixels wide, from its signed distance in pixels.
Px ShadeRimmed(const Cel& c, float d) {
    const float cover = Cover(d, 1.f);
    const float inner = Cover(d + 2.f, 1.f);
    return Shaded(c.color, inner > 0.5f ? 1.f : 0.1f, cover);
}

// The mouse cursors: the display centres a cursor's picture on the pointer, so each shape has its hot spot
// (the arrow's tip, the hand's fingertip, the middle of the closed hand) at the cel's centre.
Px ShadeMouseCursor(const Cel& c, float x, float y, Art art) {
    const float half = c.w * 0.5f;
    const float u = x / half, v = y / (c.h * 0.5f);
    float d = 0;
    if (art == Art::CursorPointer) {
        d = ArrowDistance(u, v);
    } else if (art == Art::CursorHand) {
        d = std::min({CapsuleDistance(u, v, 0, 0.11f, 0, 0.55f, 0.11f),
                      RoundBoxDistance(u, v, 0.2f, 0.7f, 0.32f, 0.26f, 0.1f),
                      CapsuleDistance(u, v, -0.14f, 0.62f, -0.34f, 0.44f, 0.08f)});
    } else {
        d = std::min(RoundBoxDistance(u, v, 0.04f, 0.05f, 0.42f, 0.32f, 0.14f),
                     CapsuleDistance(u, v, -0.46f, 0.08f, -0.24f, 0.28f, 0.09f));
    }
    return ShadeRimmed(c, d * half);
}

Px ShadeCursor(const Cel& c, float x, float y) {
    // Pointer with its tip at the cel's top left.
    float px = (x + c.w * 0.5f) / c.w, py = (y + c.h * 0.5f) / c.h;
    return ShadeRimmed(c, ArrowDistance(px, py) * c.w);
}

Px ShadeOrb(const Cel& c, float x, float y) {
    float r = std::sqrt(x * x + y * y);
    float cover = Cover(r - 0.82f, c.pixel);
    if (cover <= 0) return {};
    float turn = 2 * kPi * float(c.cel) / float(std::max(c.cels, 1));
    float sx = 0.45f * std::cos(turn), sy = 0.45f * std::sin(turn) * 0.5f;
    float swirl = std::exp(-((x - sx) * (x - sx) + (y - sy) * (y - sy)) * 9.f);
    float light = 0.5f + 0.5f * Clamp01(0.6f - y * 0.5f - x * 0.3f) + swirl * 0.6f;
    float sp = std::exp(-((x + 0.3f) * (x + 0.3f) + (y + 0.4f) * (y + 0.4f)) * 20.f);
    Px p = Shaded(c.color, light, cover * (0.75f + 0.25f * Clamp01(r / 0.82f)));
    p.r += sp, p.g += sp, p.b += sp;
    return p;
}

Px ShadeRipple(const Cel& c, float x, float y) {
    float r = std::sqrt(x * x + y * y);
    float cover = Cover(r - 1, c.pixel);
    if (cover <= 0) return {};
    float d = Clamp01(r);
    return {d, d, d, cover};
}

Px ShadePixel(Art art, const Cel& c, float px, float py) {
    // Unit coordinates: the cel's shorter half-size is 1.
    float half = std::min(c.w, c.h) * 0.5f;
    float x = px / half, y = py / half;
    switch (art) {
    case Art::Gem:
    case Art::GemNormal:
    case Art::GemShadow:
        return ShadeGem(c, x, y, art);
    case Art::GemsShadowed: {
        Px shadow = {0, 0, 0, Clamp01(0.5f - GemShape(c.gem, x - 0.05f, y - 0.08f) / 0.2f) * 0.5f};
        // A gem at rest faces the viewer, as the first cel of its spin and its normal map do; the cel
        // index here picks the colour, not a turn.
        Cel faceOn = c;
        faceOn.cel = 0;
        Px gem = ShadeGem(faceOn, x, y, Art::Gem);
        float a = gem.a + shadow.a * (1 - gem.a);
        if (a <= 0) return {};
        return {gem.r * gem.a / a, gem.g * gem.a / a, gem.b * gem.a / a, a};
    }
    case Art::Panel:
        return ShadePanel(c, px, py, c.cels > 1 ? 1.f + 0.2f * float(c.cel) : 1.f, false);
    case Art::Sheet:
        return ShadeSheet(c, px, py);
    case Art::ShopPanel:
        return ShadeShopPanel(c, px, py, c.h * 0.5f + c.below);
    case Art::Button:
    case Art::WindowButton: {
        static const float states[3] = {1.f, 1.25f, 0.8f};
        if (art == Art::WindowButton) return ShadeWindowButton(c, px, py, states[c.cel % 3]);
        return ShadePanel(c, px, py, states[c.cel % 3], true);
    }
    case Art::Clear:
        return {};
    case Art::Glow:
        return ShadeGlow(c, x * half / (c.w * 0.5f), y * half / (c.h * 0.5f));
    case Art::Hole:
        return ShadeHole(x * half / (c.w * 0.5f), y * half / (c.h * 0.5f));
    case Art::GlowFrame:
        return ShadeGlowFrame(c, x * half / (c.w * 0.5f), y * half / (c.h * 0.5f));
    case Art::Star:
        return ShadeStar(c, x, y);
    case Art::Ring:
        return ShadeRing(c, x, y);
    case Art::LevelRing:
        return ShadeLevelRing(c, x, y);
    case Art::Emblem:
        return ShadeEmblem(c, x, y);
    case Art::Coin:
        return ShadeCoin(c, x, y);
    case Art::Badge:
        return ShadeBadge(c, x, y);
    case Art::Plate: {
        const float radius = c.h * 0.4f, unit = radius / 0.86f;
        return ShadeBadge(c, px / unit, (py - (c.h * 0.5f - radius)) / unit);
    }
    case Art::Medal:
        return ShadeMedal(c, x, y);
    case Art::Ribbon:
        return ShadeRibbon(c, x, y);
    case Art::Arrow:
        return ShadeArrow(c, x, y);
    case Art::ArrowDown:
        return ShadeArrow(c, y, -x);
    case Art::Backdrop:
    case Art::GameBackdrop:
        return ShadeBackdrop(c, px, py, art == Art::GameBackdrop);
    case Art::Foreground:
        return ShadeForeground(c, px, py);
    case Art::Bar:
        return ShadeBar(c, px, py);
    case Art::RowPill: {
        // A top-ten row's pill covers its texts' band only (the names' capitals from 14 of 64 below the
        // row's top, the line of score and date 58 below it), so the rows leave a wide gap between them.
        Cel band = c;
        band.h = c.h * (31.f / 32 - 3.f / 16);
        const float middle = c.h * ((3.f / 16 + 31.f / 32) * 0.5f - 0.5f);
        if (std::fabs(py - middle) > band.h * 0.5f) return {};
        return ShadeBar(band, px, py - middle);
    }
    case Art::CheckBox:
    case Art::CheckMark: {
        // Seven twelfths of the cel, square, at its right edge and a twelfth below its top; clear around
        // it.
        Cel box = c;
        box.w = box.h = std::min(c.w, c.h) * 7.f / 12.f;
        box.pixel = c.pixel * std::min(c.w, c.h) / box.w;
        const float half = box.w * 0.5f;
        const float bx = px - (c.w - box.w) * 0.5f, by = py - (-c.h * 0.5f + c.h / 12.f + half);
        if (std::fabs(bx) > half || std::fabs(by) > half) return {};
        return art == Art::CheckBox ? ShadePanel(box, bx, by, 1.f, false)
                                    : ShadeBadge(box, bx / half, by / half);
    }
    case Art::SliderTrack: {
        // The bar less kSliderTrackEnd of its length at each end, where the handle's middle stops.
        Cel bar = c;
        bar.w = c.w * (1 - 2 * kSliderTrackEnd);
        if (std::fabs(px) > bar.w * 0.5f) return {};
        return ShadeBar(bar, px, py);
    }
    case Art::Texture:
        return ShadeTexture(c, px, py);
    case Art::Shard:
        return ShadeShard(c, x, y);
    case Art::Flame:
        return ShadeFlame(c, x, y);
    case Art::Bolt:
        return ShadeBolt(c, px, py);
    case Art::Cursor:
        return ShadeCursor(c, px, py);
    case Art::CursorPointer:
    case Art::CursorHand:
    case Art::CursorGrab:
        return ShadeMouseCursor(c, px, py, art);
    case Art::Orb:
        return ShadeOrb(c, x, y);
    case Art::Ripple:
        return ShadeRipple(c, x, y);
    case Art::Word:
        break;
    }
    return {};
}

void DrawWordCel(const ImageRecipe& recipe, const std::string& name, const Cel& c, int ox, int oy,
                 ImageLib::Image* out) {
    int w = int(c.w), h = int(c.h);
    std::wstring text;
    for (const char* p = recipe.words; p && *p; ++p)
        text += wchar_t(static_cast<unsigned char>(*p));
    std::vector<uint8_t> mask;
    RenderWords("DejaVuSerif-Bold", text, std::max(4, h * 7 / 10), w, h, &mask);
    int radius = std::max(1, h / 24);
    std::vector<uint8_t> outline = DilateMask(mask, w, h, radius);
    std::vector<uint8_t> glow = BlurMask(DilateMask(mask, w, h, radius * 2), w, h, radius * 2);
    (void)name;
    for (int y = 0; y < h; y++) {
        float t = float(y) / float(std::max(h - 1, 1));
        for (int x = 0; x < w; x++) {
            size_t i = size_t(y) * size_t(w) + size_t(x);
            float m = float(mask[i]) / 255.f, o = float(outline[i]) / 255.f,
                  g = float(glow[i]) / 255.f * 0.5f;
            float light = 1.25f - 0.55f * t;
            // Text over its dark outline over a soft glow of the text's colour.
            Px fill = Shaded(c.color, light, m);
            float a1 = o + g * (1 - o);
            Px under = {
                c.color.r * 0.15f * o / std::max(a1, 1e-6f) + c.color.r * g * (1 - o) / std::max(a1, 1e-6f),
                c.color.g * 0.15f * o / std::max(a1, 1e-6f) + c.color.g * g * (1 - o) / std::max(a1, 1e-6f),
                c.color.b * 0.2f * o / std::max(a1, 1e-6f) + c.color.b * g * (1 - o) / std::max(a1, 1e-6f),
                a1};
            float a = fill.a + under.a * (1 - fill.a);
            Px p{};
            if (a > 0)
                p = {(fill.r * fill.a + under.r * under.a * (1 - fill.a)) / a,
                     (fill.g * fill.a + under.g * under.a * (1 - fill.a)) / a,
                     (fill.b * fill.a + under.b * under.a * (1 - fill.a)) / a, a};
            out->mBits[size_t(oy + y) * size_t(out->mWidth) + size_t(ox + x)] = Pack(p);
        }
    }
}

// A button's word, light over the face of every state cel, as the widget shows the picture unlabelled.
void DrawButtonLabel(const char* words, int w, int h, int ox, int oy, ImageLib::Image* out) {
    std::wstring text;
    for (const char* p = words; *p; ++p)
        text += wchar_t(static_cast<unsigned char>(*p));
    std::vector<uint8_t> mask;
    RenderWords("DejaVuSans-Bold", text, std::max(4, h * 9 / 20), w, h, &mask);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            float m = float(mask[size_t(y) * size_t(w) + size_t(x)]) / 255.f;
            if (m <= 0) continue;
            uint32_t& d = out->mBits[size_t(oy + y) * size_t(out->mWidth) + size_t(ox + x)];
            auto mix = [&](int shift) {
                float under = float((d >> shift) & 255);
                return uint32_t(under + (250.f - under) * m + 0.5f) << shift;
            };
            d = (d & 0xFF000000u) | mix(16) | mix(8) | mix(0);
        }
}

} // namespace

uint32_t SeedOf(const std::string& name) {
    uint32_t h = 2166136261U; // FNV-1a
    for (unsigned char ch : name)
        h = (h ^ ch) * 16777619U;
    return h;
}

bool DrawImage(const ImageRecipe& recipe, const std::string& name, int art, uint32_t seed,
               ImageLib::Image* out) {
    int cw1200 = 0, ch1200 = 0;
    CelSize1200(recipe, name, &cw1200, &ch1200);
    int cw = std::max(1, ScaleForArt(cw1200, art)), ch = std::max(1, ScaleForArt(ch1200, art));
    // Canvas beyond the last column and row of cels, where their shading carries on.
    const int moreX = ScaleForArt(recipe.extendRight, art), moreY = ScaleForArt(recipe.extendDown, art);
    if (!out->Create(cw * recipe.cols + moreX, ch * recipe.rows + moreY)) return false;
    int gem = GemColorOf(name);
    uint32_t color = recipe.color;
    if (color == 0 && gem >= 0) color = kGemColors[gem];
    for (int row = 0; row < recipe.rows; row++)
        for (int col = 0; col < recipe.cols; col++) {
            int index = row * recipe.cols + col;
            Cel c;
            c.cel = index;
            c.cels = recipe.rows * recipe.cols;
            c.w = float(cw);
            c.h = float(ch);
            uint32_t celColor = color;
            if (color == 0)
                celColor = recipe.art == Art::LevelRing
                               ? LevelColor(index, c.cels)
                               : kCelColors[(recipe.art == Art::Badge ? seed : uint32_t(index)) % 8];
            if (recipe.art == Art::GemsShadowed && recipe.color == 0 && gem < 0) {
                c.gem = index % kGemColorCount;
                celColor = kGemColors[c.gem];
            } else {
                c.gem = gem >= 0 ? gem : int(seed % kGemColorCount);
            }
            if (recipe.art == Art::GemsShadowed && recipe.color != 0)
                for (int k = 0; k < 7; k++)
                    if (kGemColors[k] == recipe.color) c.gem = k;
            c.seed = seed;
            if (recipe.art == Art::Emblem) {
                const int id = EmblemOf(name, index, c.cels, seed);
                celColor = kEmblemColors[id];
                c.seed = uint32_t(id);
                c.light = c.cels == 2 && index == 0 ? 0.55f : 1.f;
            }
            c.color = ToRgb(celColor);
            c.pixel = 2.f / float(std::min(cw, ch));
            int ox = col * cw, oy = row * ch;
            if (recipe.art == Art::Word) {
                DrawWordCel(recipe, name, c, ox, oy, out);
                continue;
            }
            const int shadedW = cw + (col == recipe.cols - 1 ? moreX : 0);
            const int shadedH = ch + (row == recipe.rows - 1 ? moreY : 0);
            c.below = float(shadedH - ch);
            for (int y = 0; y < shadedH; y++) {
                uint32_t* line = out->mBits + size_t(oy + y) * size_t(out->mWidth) + size_t(ox);
                float py = float(y) + 0.5f - float(ch) * 0.5f;
                for (int x = 0; x < shadedW; x++)
                    line[x] = Pack(ShadePixel(recipe.art, c, float(x) + 0.5f - float(cw) * 0.5f, py));
            }
            if (recipe.art == Art::Button && recipe.words) DrawButtonLabel(recipe.words, cw, ch, ox, oy, out);
        }
    return true;
}

void RenderWords(const std::string& face, const std::wstring& text, int pixels, int width, int height,
                 std::vector<uint8_t>* mask) {
    mask->assign(size_t(width) * size_t(height), 0);
    GlyphFace font;
    if (!font.Open(face, pixels)) return;
    int textWidth = font.Measure(text);
    if (textWidth > width * 9 / 10 && textWidth > 0) {
        pixels = std::max(4, pixels * (width * 9 / 10) / textWidth);
        if (!font.Open(face, pixels)) return;
        textWidth = font.Measure(text);
    }
    int x = (width - textWidth) / 2;
    int baseline = (height + font.Ascent() - font.Descent()) / 2;
    font.Render(text, x, baseline, mask->data(), width, height);
}

std::vector<uint8_t> DilateMask(const std::vector<uint8_t>& mask, int width, int height, int radius) {
    // Separable square maximum; close enough to a disc for outlines of a few pixels.
    std::vector<uint8_t> tmp(mask.size()), out(mask.size());
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            uint8_t m = 0;
            for (int k = std::max(0, x - radius); k <= std::min(width - 1, x + radius); k++)
                m = std::max(m, mask[size_t(y) * size_t(width) + size_t(k)]);
            tmp[size_t(y) * size_t(width) + size_t(x)] = m;
        }
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            uint8_t m = 0;
            for (int k = std::max(0, y - radius); k <= std::min(height - 1, y + radius); k++)
                m = std::max(m, tmp[size_t(k) * size_t(width) + size_t(x)]);
            out[size_t(y) * size_t(width) + size_t(x)] = m;
        }
    return out;
}

std::vector<uint8_t> BlurMask(const std::vector<uint8_t>& mask, int width, int height, int blur) {
    std::vector<uint8_t> tmp(mask.size()), out(mask.size());
    int span = 2 * blur + 1;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            int sum = 0;
            for (int k = x - blur; k <= x + blur; k++)
                if (k >= 0 && k < width) sum += mask[size_t(y) * size_t(width) + size_t(k)];
            tmp[size_t(y) * size_t(width) + size_t(x)] = uint8_t(sum / span);
        }
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            int sum = 0;
            for (int k = y - blur; k <= y + blur; k++)
                if (k >= 0 && k < height) sum += tmp[size_t(k) * size_t(width) + size_t(x)];
            out[size_t(y) * size_t(width) + size_t(x)] = uint8_t(sum / span);
        }
    return out;
}

} // namespace Sorvan::Content
