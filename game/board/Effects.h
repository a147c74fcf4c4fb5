#pragma once
#include "framework/curves/CurvedVal.h"
#include "framework/display/RTPoolRef.h"
#include "framework/graphics/Color.h"
#include "framework/graphics/Rect.h"
#include "framework/widget/Widget.h"

#include <cstdint>
#include <map>
#include <vector>

namespace Sorvan {

class Board;
class Graphics;
class Image;
class MemoryImage;
class PIEffect;
class QivAnim;

enum EffectType : uint32_t {
    FX_IMAGE = 0,
    FX_COIN_FLY = 1,
    FX_SPARKLET = 3,
    FX_FLAME = 4,
    FX_SPARK = 5,
    FX_SHARD = 6,
    FX_SPARKLE = 7,
    FX_STEAM = 8,
    FX_LIGHT = 11,
    FX_HYPER_FLARE = 14,
    FX_PARTICLES = 15,
    FX_ANIM = 16,
};

class EffectsManager;

// One short-lived visual: a sprite that moves, fades, spins and scales by the rules of its type, or
// (in the subclasses) a particle effect, an animation or a flying coin. Positions are art pixels;
// an effect attached to a gem keeps offsets from the gem's corner.
class Effect {
public:
    enum { FLAG_BOUNCE_SCALE = 1, FLAG_BOUNCE_ALPHA = 2, FLAG_DELAY = 4 };

    explicit Effect(uint32_t type);
    virtual ~Effect();
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    // Steps the two curves.
    virtual void Update();
    virtual void Draw(Graphics* g) { (void)g; }

    uint32_t type;
    uint8_t layer = 0;
    float x = 0, y = 0, z = 0;
    float dx = 0, dy = 0, dz = 0;
    int32_t pieceId = -1;
    float dxMult = 1.0f, dyMult = 1.0f, dzMult = 1.0f;
    float gravity = 0;
    int32_t frame = 0;
    float delay = 0;
    float damping = 0;
    float alpha = 1.0f;
    float dalpha = -0.01f;
    float maxAlpha = 1.0f;
    float scale = 1.0f;
    float dscale = 0;
    float minScale = 0;
    float maxScale = 10000.0f;
    Color color = Color(255, 255, 255, 255);
    float angle = 0;
    float dangle = 0;
    CurvedVal curveA, curveB;
    MemoryImage* image = nullptr;
    bool doubleUpdate = false;
    int32_t interval = 1;
    bool hueCycle = false;
    int32_t hue = 0;
    bool additive = false;
    float param0 = 0, param1 = 0, param2 = 0, param3 = 0;
    int32_t lightTag = -1;
    int32_t flags = 0;
    bool dead = false;
    EffectsManager* manager = nullptr;
    bool ownsImage = false;
    int32_t celSeed = 0; // varies the shard's cel from one shard to the next
};

// A particle effect placed on the board, or following a gem.
class ParticleEffect : public Effect {
public:
    // Runs a copy of the loaded effect; a null effect ends at its first update.
    explicit ParticleEffect(PIEffect* loaded);
    ~ParticleEffect() override;

    void Update() override;
    void Draw(Graphics* g) override;

    PIEffect* effect = nullptr;
    bool follow = false;
};

// An animation placed on the board, or following a gem.
class QivAnimEffect : public Effect {
public:
    explicit QivAnimEffect(QivAnim* loaded);
    ~QivAnimEffect() override;

    void Update() override;
    void Draw(Graphics* g) override;
    virtual bool PlayLabel(const std::string& name);
    virtual bool Play();

    QivAnim* anim = nullptr;
    bool doubleSpeed = true;
};

// A coin that flies from a gem (or from the boost panel) to the coin counter.
class CoinFlyEffect : public Effect {
public:
    CoinFlyEffect(Board* board, const class Piece* gem);

    void Update() override;
    void Draw(Graphics* g) override;

    Board* board;
    float coinPhase = 0;
    float startX = 240, startY = 260;
    CurvedVal progress, arc;
};

// One expanding shock-wave ring of the screen-distortion pass.
struct DistortionRecord {
    double x = 0, y = 0;
    double dirX = 0, dirY = 0;
    CurvedVal phase, motion, strength, radius;
};

// The owner of a layer of effects: updates them, draws them by type (layer 0 with the widget, layer
// 1 as an overlay) and runs the distortion rings on a 3-D device.
class EffectsManager : public Widget {
public:
    explicit EffectsManager(Board* board);
    ~EffectsManager() override;

    void AddedToManager(WidgetManager* manager) override;
    void Update() override;
    void Draw(Graphics* g) override;
    void DrawOverlay(Graphics* g) override;

    void AddEffect(Effect* effect);
    void RemovePieceEffects(int pieceId);
    void Clear();
    DistortionRecord* AddDistortion(float x, float y, float sizeFactor);
    void DrawEffects(Graphics* g, int layer);
    void DrawDistortion(Graphics* g);
    // The wave pass into the height image and the screen pass that reads it, on a 3-D device.
    void DrawDistortionPasses(Graphics* g, MemoryImage* height);
    int CountEffects(uint32_t type) const { return static_cast<int>(effects.count(type)); }

    Board* board;
    std::multimap<uint32_t, Effect*> effects;
    std::vector<DistortionRecord*> distortions;
    RTPoolRef heightImage;
    float alpha = 1.0f;

private:
    void UpdateEffect(Effect* e);
    void DrawEffect(Graphics* g, Effect* e, float ox, float oy);
};

// Four vertices of a screen-aligned rectangle with two texture sets, drawn as a strip with the
// image in stage 0.
void DrawQuad(const Rect& rect, Graphics* g, Image* image, const Color& color, float uvScale);

} // namespace Sorvan
