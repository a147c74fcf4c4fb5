#pragma once
#include "framework/anim/PIValue.h"
#include "framework/anim/PointD.h"
#include "framework/graphics/SharedImage.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Sorvan {

// One texture (CMultiTexture): separate frame images (archive form) or one image of cels (compact form).
struct PITexture {
    std::string name;
    std::vector<SharedImageRef> frames; // archive form
    SharedImageRef image;               // compact form
    int frameCount = 1;
    bool padded = false;
    // Compact form: the image file beside the effect and its rows of cels, as stored in the file.
    std::string imageFile;
    int rowCount = 1;
};

// Particle type values (PIParticleType::values).
enum PIParticleValue {
    PT_LIFE = 0,
    PT_NUMBER,
    PT_SIZE,
    PT_VELOCITY,
    PT_WEIGHT,
    PT_SPIN,
    PT_MOTION_RAND,
    PT_BOUNCE,
    PT_LIFE_VARIATION,
    PT_NUMBER_VARIATION,
    PT_SIZE_VARIATION,
    PT_VELOCITY_VARIATION,
    PT_WEIGHT_VARIATION,
    PT_SPIN_VARIATION,
    PT_MOTION_RAND_VARIATION,
    PT_BOUNCE_VARIATION,
    PT_SIZE_OVER_LIFE,
    PT_VELOCITY_OVER_LIFE,
    PT_WEIGHT_OVER_LIFE,
    PT_SPIN_OVER_LIFE,
    PT_MOTION_RAND_OVER_LIFE,
    PT_BOUNCE_OVER_LIFE,
    PT_VISIBILITY,
    PT_EMISSION_ANGLE,
    PT_EMISSION_RANGE,
    PT_SIZE_Y,
    PT_SIZE_Y_VARIATION,
    PT_SIZE_Y_OVER_LIFE,
    PT_VALUE_COUNT
};

// Emitter type values (PIEmitterType::values).
enum PIEmitterTypeValue {
    ET_EMITTER_PARTICLE_LIFE = 0,
    ET_EMITTER_PARTICLE_NUMBER = 1,
    ET_EMITTER_PARTICLE_VELOCITY = 2,
    ET_EMITTER_PARTICLE_WEIGHT = 3,
    ET_EMITTER_PARTICLE_SPIN = 4,
    ET_EMITTER_PARTICLE_MOTION_RAND = 5,
    ET_EMITTER_PARTICLE_BOUNCE = 6,
    ET_SUB_LIFE_SCALE = 8,
    ET_SUB_NUMBER_SCALE = 9,
    ET_SUB_SIZE_SCALE = 10,
    ET_SUB_SIZE_Y_SCALE = 11,
    ET_SUB_VELOCITY_SCALE = 12,
    ET_SUB_WEIGHT_SCALE = 13,
    ET_SUB_SPIN_SCALE = 14,
    ET_SUB_MOTION_RAND_SCALE = 15,
    ET_SUB_BOUNCE_SCALE = 16,
    ET_ZOOM = 17,
    ET_VISIBILITY = 18,
    ET_TINT_STRENGTH = 20,
    ET_SUB_EMISSION_ANGLE = 21,
    ET_SUB_EMISSION_RANGE = 22,
    ET_EMITTER_PARTICLE_LIFE_VARIATION = 23,
    ET_EMITTER_PARTICLE_SIZE_VARIATION = 25,
    ET_EMITTER_PARTICLE_VELOCITY_VARIATION = 27,
    ET_EMITTER_PARTICLE_WEIGHT_VARIATION = 28,
    ET_EMITTER_PARTICLE_SPIN_VARIATION = 29,
    ET_EMITTER_PARTICLE_MOTION_RAND_VARIATION = 30,
    ET_EMITTER_PARTICLE_BOUNCE_VARIATION = 31,
    ET_EMITTER_PARTICLE_ZOOM_VARIATION = 32,
    ET_SUB_NUMBER_OVER_PARENT_LIFE = 33,
    ET_SUB_SIZE_OVER_PARENT_LIFE = 34,
    ET_EMITTER_PARTICLE_VELOCITY_OVER_LIFE = 36,
    ET_EMITTER_PARTICLE_WEIGHT_OVER_LIFE = 37,
    ET_EMITTER_PARTICLE_SPIN_OVER_LIFE = 38,
    ET_EMITTER_PARTICLE_MOTION_RAND_OVER_LIFE = 39,
    ET_EMITTER_PARTICLE_BOUNCE_OVER_LIFE = 40,
    ET_SUB_ZOOM_OVER_PARENT_LIFE = 41,
    ET_VALUE_COUNT = 42
};

// Emitter values (PIEmitterDef::values).
enum PIEmitterValue {
    EM_LIFE_SCALE = 0,
    EM_NUMBER_SCALE,
    EM_SIZE_SCALE,
    EM_VELOCITY_SCALE,
    EM_WEIGHT_SCALE,
    EM_SPIN_SCALE,
    EM_MOTION_RAND_SCALE,
    EM_BOUNCE_SCALE,
    EM_ZOOM,
    EM_VISIBILITY,
    EM_TINT_STRENGTH,
    EM_EMISSION_ANGLE,
    EM_EMISSION_RANGE,
    EM_ON_OFF,
    EM_ANGLE,
    EM_WIDTH,
    EM_HEIGHT,
    EM_SIZE_Y_SCALE,
    EM_UNUSED_18,
    EM_VALUE_COUNT
};

enum PIEmitterShape {
    SHAPE_POINT = 0,
    SHAPE_LINE = 1,
    SHAPE_ELLIPSE = 2,
    SHAPE_RECTANGLE = 3,
    SHAPE_CIRCLE = 4
};

struct PIParticleType {
    std::string name;
    int textureIndex = 0;
    PIValue values[PT_VALUE_COUNT];
    double centerX = 0, centerY = 0; // the handle from the image centre, in fractions of the image

    bool uniformSize = false;
    bool additive = false;
    bool attachedToEmitter = false;
    bool darkPass = false;
    bool followEmitter = false;
    int frameSkip = 0;
    bool randomStartFrame = false;
    float followAmount = 0;
    bool flipX = false, flipY = false;
    int colorRepeat = 0, alphaRepeat = 0;
    bool randomColor = false;
    bool colorByIndex = false;
    bool imageColorOnce = false, imageColorAlways = false, imageAlphaOnce = false, imageAlphaAlways = false;
    int particlesPerColor = 0;
    bool randomColorPoint = false;
    bool useEmitterAngle = false;
    bool alignToMotion = false;
    bool keepAligned = false;
    bool randomAngle = false;
    int alignAngle = 0, startAngle = 0, randomAngleRange = 0, randomAngleOffset = 0;
    std::vector<PIColorPoint> colorPoints;
    std::vector<PIAlphaPoint> alphaPoints;
};

struct PIEmitterType {
    std::string name;
    PIValue values[ET_VALUE_COUNT];
    std::vector<PIParticleType> particleTypes;
    bool newestFirst = false;
};

struct PIEmitterDef {
    std::string name;
    int warmUpFrames = 0;
    int emitterTypeIndex = 0;
    int shape = SHAPE_POINT;
    bool sideFlip = false, sideRandom = false;
    int pointCount = 0;
    int rowCount = 0;
    bool emitsEmitters = false;
    std::vector<int> extraEmitterTypes;
    bool maskInverted = false;
    PIPath path;
    PIValue values[EM_VALUE_COUNT];
    std::vector<PIPath> points;
    // As stored in the file: the tint (ARGB, alpha 255), the image names (the last one is the mask's
    // file) and whether the mask is used.
    uint32_t tint = 0xFF000000;
    std::vector<std::string> imageNames;
    bool maskFlag = false;
};

struct PIDeflector {
    std::string name;
    float bounceFactor = 1;
    float chance = 1;
    float thickness = 0;
    bool visibleInGame = false;
    PIPath path;
    PIValue onOff;
    PIValue angle;
    std::vector<PIPath> points;
    std::vector<PointD> transformedPoints;
};

struct PIBlocker {
    std::string name;
    PIPath path;
    PIValue onOff;
    PIValue angle;
    std::vector<PIPath> points;
};

struct PIForce {
    std::string name;
    bool visibleInGame = false;
    PIPath path;
    PIValue strength, direction, onOff, angle, width, height;
    PointD transformed[5]; // four corners, then the centre
};

struct PILayerDef {
    std::string name;
    std::vector<PIEmitterDef> emitters;
    std::vector<PIDeflector> deflectors;
    std::vector<PIBlocker> blockers;
    std::vector<PIForce> forces;
    PIPath path;
    PointD initialPosition;
    PIValue angle;
};

// The definition shared by reference count between an effect and its duplicates.
struct PIEffectDef {
    int refCount = 1;
    std::vector<PIEmitterType> emitterTypes;
    std::vector<PITexture> textures;
    std::vector<PILayerDef> layers;
    std::map<int, int> objectIndexToEmitterType;

    void Clear() {
        emitterTypes.clear();
        textures.clear();
        layers.clear();
        objectIndexToEmitterType.clear();
    }
    // Drops every value's and path's evaluation cache.
    void ResetCaches();
};

} // namespace Sorvan
