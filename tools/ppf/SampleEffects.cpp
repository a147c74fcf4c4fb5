#include "tools/ppf/SampleEffects.h"

#include "framework/anim/AnimHost.h"
#include "framework/graphics/MemoryImage.h"

#include <cmath>

namespace Sorvan {

namespace {

PIValue Const(float v) {
    PIValue x;
    x.SetConstant(v);
    return x;
}

PIValue Keys(const std::vector<PIValueKey>& keys) {
    PIValue x;
    x.SetLinear(keys);
    return x;
}

PIPath At(double x, double y) {
    PIPath p;
    p.SetPoint(x, y);
    return p;
}

uint32_t Glow(int x, int y, int size, double sharpness) {
    double c = (size - 1) / 2.0;
    double d = std::sqrt((x - c) * (x - c) + (y - c) * (y - c)) / (size / 2.0);
    double a = d >= 1 ? 0 : std::pow(1 - d, sharpness);
    return static_cast<uint32_t>(a * 255 + 0.5) << 24 | 0xFFFFFF;
}

} // namespace

void FillImage(MemoryImage& image, int width, int height,
               const std::function<uint32_t(int x, int y)>& pixel) {
    image.Create(width, height);
    uint32_t* bits = image.GetBits();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bits[y * width + x] = pixel(x, y);
    image.BitsChanged();
}

PITexture MakeSampleTexture(const std::string& name, int width, int height,
                            const std::function<uint32_t(int x, int y)>& pixel) {
    PITexture t;
    t.name = name;
    t.frameCount = 1;
    t.imageFile = name + ".png";
    bool isNew = false;
    SharedImageRef ref = GetAnimSharedImage("!sample:" + name, "!", &isNew, true);
    if (MemoryImage* image = ref.GetMemoryImage()) FillImage(*image, width, height, pixel);
    t.frames.push_back(ref);
    return t;
}

uint32_t FireAndSparkleBark(int x, int y) {
    int stripe = ((x / 6) + (y / 3)) % 4;
    static const uint32_t colours[4] = {0xFF5A3418, 0xFF6B4020, 0xFF4A2A12, 0xFF74482A};
    return colours[stripe];
}

PIEffectDef MakeFireAndSparkle() {
    PIEffectDef def;
    def.textures.push_back(
        MakeSampleTexture("flame", 32, 32, [](int x, int y) { return Glow(x, y, 32, 1.6); }));
    def.textures.push_back(MakeSampleTexture("spark", 8, 8, [](int x, int y) { return Glow(x, y, 8, 0.7); }));

    PIEmitterType fire;
    fire.name = "fire";
    PIParticleType flame;
    flame.name = "flame";
    flame.textureIndex = 0;
    flame.additive = true;
    flame.values[PT_LIFE] = Const(1.1f);
    flame.values[PT_LIFE_VARIATION] = Const(0.4f);
    flame.values[PT_NUMBER] = Const(15);
    flame.values[PT_SIZE] = Const(26);
    flame.values[PT_SIZE_VARIATION] = Const(8);
    flame.values[PT_SIZE_Y] = Const(26);
    flame.uniformSize = true;
    flame.values[PT_VELOCITY] = Const(70);
    flame.values[PT_VELOCITY_VARIATION] = Const(25);
    flame.values[PT_WEIGHT] = Const(-0.4f);
    flame.values[PT_MOTION_RAND] = Const(6);
    flame.values[PT_SPIN] = Const(40);
    flame.values[PT_SPIN_VARIATION] = Const(60);
    flame.values[PT_SIZE_OVER_LIFE] = Keys({{0, 0.6f}, {0.3f, 1}, {1, 0.25f}});
    flame.values[PT_SIZE_Y_OVER_LIFE] = Keys({{0, 0.6f}, {0.3f, 1}, {1, 0.25f}});
    flame.values[PT_VELOCITY_OVER_LIFE] = Keys({{0, 1}, {1, 0.5f}});
    flame.values[PT_WEIGHT_OVER_LIFE] = Const(2);
    flame.values[PT_MOTION_RAND_OVER_LIFE] = Const(1);
    flame.values[PT_SPIN_OVER_LIFE] = Const(2);
    flame.values[PT_VISIBILITY] = Const(1);
    flame.values[PT_EMISSION_ANGLE] = Const(90);
    flame.values[PT_EMISSION_RANGE] = Const(24);
    flame.colorPoints = {{0xFFFFF0A0, 0}, {0xFFFFA020, 0.35f}, {0xFFE03010, 0.7f}, {0xFF401010, 1}};
    flame.alphaPoints = {{0, 0}, {200, 0.15f}, {150, 0.6f}, {0, 1}};
    flame.randomAngle = true;
    flame.randomAngleRange = 360;
    fire.particleTypes.push_back(flame);
    def.emitterTypes.push_back(fire);

    PIEmitterType sparks;
    sparks.name = "sparks";
    PIParticleType spark;
    spark.name = "spark";
    spark.textureIndex = 1;
    spark.additive = true;
    spark.darkPass = true;
    spark.values[PT_LIFE] = Const(1.6f);
    spark.values[PT_LIFE_VARIATION] = Const(0.8f);
    spark.values[PT_NUMBER] = Const(30);
    spark.values[PT_SIZE] = Const(5);
    spark.values[PT_SIZE_VARIATION] = Const(2);
    spark.values[PT_SIZE_Y] = Const(5);
    spark.uniformSize = true;
    spark.values[PT_VELOCITY] = Const(230);
    spark.values[PT_VELOCITY_VARIATION] = Const(90);
    spark.values[PT_WEIGHT] = Const(2.2f);
    spark.values[PT_BOUNCE] = Const(0.6f);
    spark.values[PT_MOTION_RAND] = Const(2);
    spark.values[PT_SIZE_OVER_LIFE] = Keys({{0, 1}, {1, 0.4f}});
    spark.values[PT_SIZE_Y_OVER_LIFE] = Keys({{0, 1}, {1, 0.4f}});
    spark.values[PT_VELOCITY_OVER_LIFE] = Const(1);
    spark.values[PT_WEIGHT_OVER_LIFE] = Const(2);
    spark.values[PT_BOUNCE_OVER_LIFE] = Const(1);
    spark.values[PT_MOTION_RAND_OVER_LIFE] = Const(1);
    spark.values[PT_VISIBILITY] = Const(1);
    spark.values[PT_EMISSION_ANGLE] = Const(90);
    spark.values[PT_EMISSION_RANGE] = Const(70);
    spark.colorPoints = {{0xFFFFFFFF, 0}, {0xFFFFE060, 0.4f}, {0xFFFF6010, 1}};
    spark.alphaPoints = {{255, 0}, {255, 0.7f}, {0, 1}};
    sparks.particleTypes.push_back(spark);
    def.emitterTypes.push_back(sparks);

    PILayerDef layer;
    layer.name = "fire";
    auto scales = [](PIEmitterDef& e) {
        for (int v :
             {EM_LIFE_SCALE, EM_NUMBER_SCALE, EM_SIZE_SCALE, EM_SIZE_Y_SCALE, EM_VELOCITY_SCALE,
              EM_WEIGHT_SCALE, EM_SPIN_SCALE, EM_MOTION_RAND_SCALE, EM_BOUNCE_SCALE, EM_ZOOM, EM_VISIBILITY})
            e.values[v] = Const(1);
        e.values[EM_ON_OFF] = Const(1);
    };
    PIEmitterDef flames;
    flames.name = "flames";
    flames.shape = SHAPE_LINE;
    flames.emitterTypeIndex = 0;
    flames.points = {At(-70, 0), At(70, 0)};
    flames.sideFlip = true; // emission angles count from the line's upper side
    flames.path.SetPoint(400, 470);
    scales(flames);
    PIEmitterDef sparkEmitter;
    sparkEmitter.name = "sparks";
    sparkEmitter.shape = SHAPE_POINT;
    sparkEmitter.emitterTypeIndex = 1;
    sparkEmitter.path.SetPoint(400, 466);
    sparkEmitter.warmUpFrames = 6;
    scales(sparkEmitter);
    sparkEmitter.values[EM_TINT_STRENGTH] = Keys({{0, 0}, {60, 0.35f}});
    sparkEmitter.tint = 0xFF3060FF;
    layer.emitters = {flames, sparkEmitter};

    PIDeflector floor;
    floor.name = "floor";
    floor.bounceFactor = 1;
    floor.chance = 1;
    floor.onOff = Const(1);
    floor.points = {At(120, 540), At(680, 540)};
    floor.transformedPoints = {{0, 0}, {0, 0}};
    layer.deflectors.push_back(floor);

    PIBlocker log;
    log.name = "log";
    log.onOff = Const(1);
    log.points = {At(330, 478), At(470, 478), At(490, 500), At(470, 522), At(330, 522), At(310, 500)};
    layer.blockers.push_back(log);

    PIForce wind;
    wind.name = "wind";
    wind.onOff = Const(1);
    wind.path.SetPoint(560, 320);
    wind.width = Const(260);
    wind.height = Const(300);
    wind.strength = Const(0.6f);
    wind.angle = Const(0);
    wind.direction = Const(0);
    layer.forces.push_back(wind);

    def.layers.push_back(layer);
    return def;
}

PPFSettings FireAndSparkleSettings() {
    PPFSettings s;
    s.label = "fire-and-sparkle";
    s.notes = "Rand: 20240\nEmitAfter: yes";
    s.backgroundColor = Color(16, 12, 24);
    s.framesPerSecond = 30;
    s.width = 800;
    s.height = 600;
    s.lastFrame = 300;
    return s;
}

} // namespace Sorvan
