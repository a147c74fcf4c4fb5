#include "game/board/PieceArt.h"

#include "framework/graphics/Color.h"
#include "framework/graphics/ImageOperations.h"
#include "framework/graphics/MemoryImage.h"
#include "game/board/Board.h"
#include "game/board/Effects.h"
#include "game/boardgame/BoardGame.h"
#include "game/boardgame/Piece.h"
#include "game/common/GameDrawUtils.h"
#include "game/common/Tweak.h"
#include "game/resources/CelGrids.h"
#include "game/resources/ResourceIds.h"

#include <cmath>

namespace Sorvan {

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831855f;
// The game's outline table keeps one frame per spin cel and one colour per colour of the gem pictures.
static_assert(kGemOutlineFrames == kGemSpinFrames && kGemOutlineColors == kGemColorCount);
} // namespace

const Color GemTintColors[9] = {Color::ColorARGBExact(kGemTints[0]), Color::ColorARGBExact(kGemTints[1]),
                                Color::ColorARGBExact(kGemTints[2]), Color::ColorARGBExact(kGemTints[3]),
                                Color::ColorARGBExact(kGemTints[4]), Color::ColorARGBExact(kGemTints[5]),
                                Color::ColorARGBExact(kGemTints[6]), Color::ColorARGBExact(kGemTints[7]),
                                Color::ColorARGBExact(kGemTints[8])};
namespace {

// The gem picture each colour's outline was last built from.
MemoryImage*& BuiltFrom(int colour) {
    static MemoryImage* images[7] = {};
    return images[colour];
}

MemoryImage* GemImage(int colour) {
    MemoryImage* const images[7] = {IMAGE_GEMS_RED,    IMAGE_GEMS_WHITE,  IMAGE_GEMS_GREEN, IMAGE_GEMS_YELLOW,
                                    IMAGE_GEMS_PURPLE, IMAGE_GEMS_ORANGE, IMAGE_GEMS_BLUE};
    return images[colour];
}

// Walks out from the cel's centre until the picture turns transparent; art pixels of a 128 cell.
void BuildColourOutline(float* table, int colour, MemoryImage* image) {
    const uint32_t* bits = image->GetBits();
    int cels = image->GetCelCount();
    int w = image->GetCelWidth(), h = image->GetCelHeight();
    if (!bits || cels <= 0 || w <= 0 || h <= 0) return;
    float toArt = static_cast<float>(kCellSize) / static_cast<float>(w);
    for (int f = 0; f < kGemOutlineFrames; ++f) {
        Rect cel = image->GetCelRect(f % cels);
        float cx = static_cast<float>(cel.mX) + static_cast<float>(w) / 2;
        float cy = static_cast<float>(cel.mY) + static_cast<float>(h) / 2;
        for (int d = 0; d < kGemOutlineDirections; ++d) {
            float a = static_cast<float>(d) * kTwoPi / kGemOutlineDirections;
            float r = 0;
            for (float s = 0; s < static_cast<float>(w > h ? w : h) / 2; s += 0.5f) {
                int px = static_cast<int>(cx + std::cos(a) * s), py = static_cast<int>(cy + std::sin(a) * s);
                if (px < cel.mX || py < cel.mY || px >= cel.mX + w || py >= cel.mY + h) break;
                if ((bits[py * image->GetWidth() + px] >> 24) < 128) break;
                r = s;
            }
            table[(colour + 7 * f) * kGemOutlineDirections + d] = r * toArt;
        }
    }
}

} // namespace

void RebuildGemOutline() {
    float* table = GemOutlineToBuild();
    for (int c = 0; c < 7; ++c) {
        MemoryImage* image = GemImage(c);
        if (image == BuiltFrom(c)) continue;
        BuiltFrom(c) = image;
        for (int f = 0; f < kGemOutlineFrames; ++f)
            for (int d = 0; d < kGemOutlineDirections; ++d)
                table[(c + 7 * f) * kGemOutlineDirections + d] = 52.0f;
        if (image) BuildColourOutline(table, c, image);
    }
}

void Board::UpdatePieceEffects(Piece* gem) {
    if (gem->shake > 0) {
        gem->shakeAngle = RandSigned() * kPi;
        gem->shakeX = std::cos(gem->shakeAngle) * gem->shake * 128 / 20;
        gem->shakeY = std::sin(gem->shakeAngle) * gem->shake * 128 / 20;
    } else {
        gem->shakeX = gem->shakeY = 0;
    }
    EffectsManager* front = effectsAbove;
    EffectsManager* back = effectsBelow;
    if (!front || !back) return;
    bool threeD = game->tickInputs.threeD;
    int appCount = GetAppUpdateCount();

    if (gem->kind & KIND_DIVUR_ADAZ) {
        int n = TWEAK_INT(3, 3);
        for (int k = 0; k < n; ++k) {
            bool flame = Rand() % 2 == 0;
            Effect* e;
            EffectsManager* target;
            if (flame) {
                e = new Effect(FX_FLAME);
                target = Rand() % TWEAK_INT(4, 32) == 0 ? front : back;
                e->angle = 0;
                e->dangle = 0;
                e->alpha = 0;
                e->dalpha = TWEAK_FLOAT(5, 0.0075f) + RandSigned() * TWEAK_FLOAT(6, 0.0015f);
                if (threeD) {
                    e->scale = TWEAK_FLOAT(7, 0.12f) + RandSigned() * TWEAK_FLOAT(8, 0.035f);
                    e->dscale = TWEAK_FLOAT(9, 0.01f) + RandSigned() * TWEAK_FLOAT(10, 0.005f);
                }
                e->dy = TWEAK_FLOAT(11, -0.12f) + RandSigned() * TWEAK_FLOAT(12, -0.05f);
                if (gem->colour == 3)
                    e->color = Color(TWEAK_INT(13, 255), TWEAK_INT(14, 128), TWEAK_INT(15, 128));
                else
                    e->color = Color(TWEAK_INT(16, 255), TWEAK_INT(17, 255), TWEAK_INT(18, 255));
            } else {
                e = new Effect(FX_SPARKLET);
                target = Rand() % TWEAK_INT(19, 2) == 0 ? front : back;
                e->alpha = 1.0f;
                if (threeD) e->scale = TWEAK_FLOAT(20, 2.0f);
                e->dscale = TWEAK_FLOAT(21, -0.01f);
                e->frame = 0;
                e->image = threeD ? IMAGE_SPARKLET : IMAGE_SPARKLET_FAT;
                e->dy = TWEAK_FLOAT(22, -0.4f) + RandSigned() * TWEAK_FLOAT(23, 0.15f);
                int r = TWEAK_INT(24, 128);
                int g = TWEAK_INT(26, 48) + Rand() % TWEAK_INT(25, 32);
                int b = TWEAK_INT(28, 24) + Rand() % TWEAK_INT(27, 24);
                e->color = Color(r, g, b);
                if (gem->colour == 0)
                    e->color = Color(TWEAK_INT(29, 240), TWEAK_INT(30, 128), TWEAK_INT(31, 64));
                else if (gem->colour == 3)
                    e->color = Color(TWEAK_INT(32, 255), TWEAK_INT(33, 0), TWEAK_INT(34, 0));
            }
            float a = kPi + std::fabs(2 * kPi * RandSigned());
            float r = gem->GemEdgeRadius(a);
            if (flame && std::sin(a) > 0 && Rand() % 2 == 1) {
                float d = std::cos(a) >= 0 ? TWEAK_FLOAT(36, -0.001f) : TWEAK_FLOAT(35, 0.001f);
                float a1 = a + d, a2 = a + 2 * d;
                float t = std::atan2((std::sin(a1) + std::sin(a2)) / 2 - std::sin(a),
                                     (std::cos(a1) + std::cos(a2)) / 2 - std::cos(a));
                float s = TWEAK_FLOAT(37, 0.12f) + RandSigned() * TWEAK_FLOAT(38, 0.05f);
                e->dx = (std::cos(t) * s + e->dx) / 2;
                e->dy = (std::sin(t) * s + e->dy) / 2;
            }
            e->x = gem->x + 64 + std::cos(a) * r;
            e->y = gem->y + 64 + std::sin(a) * r + TWEAK_FLOAT(39, 2.0f);
            if (Rand() % TWEAK_INT(40, 6) != 0) {
                e->x -= gem->x;
                e->y -= gem->y;
                e->pieceId = gem->id;
            }
            target->AddEffect(e);
        }
        if ((appCount + gem->id) % TWEAK_INT(41, 12) == 0 || Rand() % TWEAK_INT(42, 30) == 0) {
            Effect* e = new Effect(FX_LIGHT);
            e->flags = Effect::FLAG_BOUNCE_ALPHA;
            e->x = gem->x + 64 + RandSigned() * TWEAK_FLOAT(43, 20.0f);
            e->y = gem->y + 64 + RandSigned() * TWEAK_FLOAT(44, 20.0f) + TWEAK_FLOAT(45, -5.0f);
            e->z = TWEAK_FLOAT(46, 0.08f);
            e->param0 = TWEAK_FLOAT(47, 30.0f);
            e->param1 = TWEAK_FLOAT(48, -0.1f);
            e->alpha = TWEAK_FLOAT(49, 0.0f);
            e->dalpha = TWEAK_FLOAT(50, 0.1f);
            e->scale = TWEAK_FLOAT(51, 140.0f);
            e->color = Color(TWEAK_INT(52, 255), TWEAK_INT(53, 140), TWEAK_INT(54, 48));
            if (Rand() % TWEAK_INT(55, 2) != 0) e->lightTag = gem->id;
            front->AddEffect(e);
        }
    }
    if (gem->kind & KIND_VEVOZIZIZA) {
        if ((appCount + gem->id) % TWEAK_INT(56, 12) == 0 || Rand() % TWEAK_INT(57, 35) == 0) {
            Effect* e = new Effect(FX_LIGHT);
            e->flags = Effect::FLAG_BOUNCE_ALPHA;
            e->x = gem->x + 64 + RandSigned() * TWEAK_FLOAT(58, 30.0f);
            e->y = gem->y + 64 + RandSigned() * TWEAK_FLOAT(59, 30.0f) + TWEAK_FLOAT(60, 0.0f);
            e->z = TWEAK_FLOAT(61, 0.08f);
            e->param0 = TWEAK_FLOAT(62, 30.0f);
            e->param1 = TWEAK_FLOAT(63, -0.3f);
            e->alpha = TWEAK_FLOAT(64, 0.0f);
            e->dalpha = TWEAK_FLOAT(65, 0.07f);
            e->scale = TWEAK_FLOAT(66, 140.0f);
            int hue = Rand() % 255;
            e->color = Color::ColorARGB(
                static_cast<int32_t>(HSLToRGB(TWEAK_INT(67, 255), hue, TWEAK_INT(68, 128)) | 0xFF000000u));
            if (Rand() % TWEAK_INT(69, 2) != 0) e->lightTag = gem->id;
            front->AddEffect(e);
        }
    }
}

} // namespace Sorvan
