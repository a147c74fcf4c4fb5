#pragma once
#include "framework/anim/PIEffectDef.h"
#include "framework/anim/PIParticle.h"
#include "framework/core/MersenneTwister.h"
#include "framework/graphics/Color.h"
#include "framework/graphics/Matrix3.h"
#include "framework/resources/Buffer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Sorvan {

class Graphics;
class MemoryImage;
struct PakFileHandle;

// The running form of one emitter definition.
struct PIEmitter {
    const PIEmitterDef* def = nullptr;
    bool visible = false;
    bool emitting = true;
    std::vector<PIEmissionState> particleStates; // one per particle type of its emitter type
    std::vector<PIEmissionState> emitterStates;  // one per extra emitter type
    PIParticleGroup emitterParticles{nullptr, nullptr, 0, true, false};
    PIParticleGroup particles;
    Color tintColor = Color(0, 0, 0, 255);
    SharedImageRef mask;
    Matrix3 transform;
    PointD offset;
    float emissionScale = 1.0f;
    bool enabled = true;

    void SetTintColor(const Color& c) { tintColor = c; }
    void SetMask(const SharedImageRef& image) { mask = image; }
    void SetTransform(const Matrix3& m) { transform = m; }
    void SetOffset(double x, double y) { offset = {x, y}; }
    void SetEmissionScale(float s) { emissionScale = s; }
    void SetEnabled(bool on) { enabled = on; }
};

// The running form of one layer definition.
struct PILayer {
    const PILayerDef* def = nullptr;
    std::vector<PIEmitter> emitters;
    bool visible = true;
    Color tint = Color::White;
    MemoryImage* colorImage = nullptr; // not owned; set by the owner
    int colorImageX = 0, colorImageY = 0;
    Matrix3 transform;

    void SetVisible(bool on) { visible = on; }
    void SetTint(const Color& c) { tint = c; }
    void SetColorImage(MemoryImage* image, int x = 0, int y = 0) {
        colorImage = image;
        colorImageX = x;
        colorImageY = y;
    }
    PIEmitter* GetEmitter(int index);
    // The first emitter whose name equals name ignoring case; the first emitter for an empty name.
    PIEmitter* FindEmitter(const std::string& name);
};

// One particle effect: a definition shared with its duplicates, running layers and emitters of its
// own, its own random generator, the file's settings, and the error of its last load.
class PIEffect {
public:
    PIEffect();
    PIEffect(const PIEffect& other);
    PIEffect& operator=(const PIEffect&) = delete;
    virtual ~PIEffect(); // virtual, so that effects with their own image hooks are deleted whole

    PIEffect* Duplicate() const { return new PIEffect(*this); }

    // --- Loading ---
    bool LoadIP3(const std::string& fileName);
    // True when the file is in the compact form: its file name (not a folder above it) holds ".ppf",
    // letter case aside.
    static bool IsCompactFileName(const std::string& fileName);
    bool SetError(const std::string& text);
    const std::string& GetError() const { return mError; }
    bool IsLoaded() const { return mLoaded; }

    // The loader's block reader, public for its tests: opens a file, reads through 1024-byte blocks
    // summing each whole word into the checksum, and closes it.
    bool OpenBlockReader(const std::string& fileName);
    void* ReadBytes(void* destination, int n);
    void CloseBlockReader();
    // A read ran past the end of the file since the reader was opened.
    bool ReadPastEnd() const { return mReadPastEnd; }

    // --- Images (virtual) ---
    virtual SharedImageRef GetImage(PITexture* texture, const std::string& fileName);
    virtual void PrepareImage(MemoryImage* image);
    virtual std::string WriteImage(const std::string& suffix, int number, MemoryImage* image);

    // --- Random numbers from the effect's own generator ---
    float RandSigned();
    float RandUnit();
    float RandSign();
    float RandSignedSquared();

    // --- Running ---
    void Update();
    bool HasEnded() const { return static_cast<float>(mLastFrame) <= mTime; }
    bool IsActive();
    PILayer* GetLayer(int index);
    PILayer* FindLayer(const std::string& name);
    std::string GetProperty(const std::string& key, const std::string& defaultValue = "") const;
    void ResetParticles();
    void Clear();
    PointD GetEmitterPosition(PIEmitter& emitter, bool transformed);
    PointD GetEmissionPoint(PIEmitter& emitter, PIParticle* particle, float* angle, bool* rejected);

    // --- Drawing ---
    void Draw(Graphics* g);

    // --- State ---
    bool SaveState(Buffer& b);
    bool LoadState(Buffer& b, bool startForm = false);
    void RegisterWithCache();
    bool IsCachedInService();
    bool RefreshCacheEntry();
    std::string GetCacheName() const;

    // --- Accessors for owners ---
    void SetDrawTransform(const Matrix3& m) { mDrawTransform = m; }
    void SetEmitterTransform(const Matrix3& m) { mEmitterTransform = m; }
    void SetSpeed(float speed) { mSpeed = speed; }
    void SetTint(const Color& c) { mTint = c; }
    float GetTime() const { return mTime; }
    int GetLayerCount() const { return static_cast<int>(mLayers.size()); }
    PIEffectDef* GetDef() const { return mDef; }
    int CountParticles() const; // live particles and emitter particles of every emitter

    // The effect's state.
    PakFileHandle* mFile = nullptr;
    int32_t mChecksum = 0;
    bool mCompact = false;
    int32_t mVersion = 0;
    std::string mFileName;
    std::string mWriteName;
    MersenneTwister mRandom;
    Buffer mStartState;
    uint8_t mBlock[1024] = {};
    uint8_t mScratch[4] = {};
    int32_t mBlockPos = 1024;
    std::string mNotes;
    std::vector<std::string> mClassNames;
    int32_t mWidth = 0, mHeight = 0;
    Color mBackgroundColor = Color(0, 0, 0, 255);
    int32_t mFramesPerSecond = 0;
    int32_t mStartFrame = 0;
    int32_t mLastFrame = 0;
    std::map<std::string, std::string> mProperties;
    PIEffectDef* mDef;
    std::vector<PILayer> mLayers;
    std::string mError;
    bool mLoaded = false;
    float mTime = 0;
    bool mFrameChanged = false;
    PIParticlePool mParticlePool{false};
    PIParticlePool mSubParticlePool{true};
    float mSpeed = 1.0f;
    Color mTint = Color::White;
    bool mEmitAfter = false;
    std::vector<int32_t> mRandSeeds;
    bool mReseed = true;
    Matrix3 mDrawTransform;
    Matrix3 mEmitterTransform;
    // Loader bookkeeping of our own: the file's label, and how much of the last block was filled.
    std::string mFileLabel;
    int mBlockFill = 1024;
    bool mReadPastEnd = false;
    bool mStopReading = false; // a read past the end or a bad index ends the load
    bool Stopped() const { return mReadPastEnd || mStopReading; }

    // --- Loader steps, public for tools/ppf's dump ---
    uint8_t ReadByte();
    int16_t ReadShort();
    int32_t ReadLong();
    float ReadFloat();
    bool ReadBool();
    std::string ReadString();
    std::string ReadClassName();
    bool ExpectClass(const std::string& name);
    void ReadValue(PIValue& value);
    void ReadPath(PIPath& path);
    void ReadPointKeys(PIPath& path);
    void ReadCEPoints(std::vector<PIPath>& points);

private:
    void ReleaseDef();
    void BuildRunningState(const PIEffect* source);
    // The loader's parts.
    bool ReadTexture(int number, int* frameCounter);
    void ReadEmitterType(PIEmitterType& type);
    void ReadParticleType(PIParticleType& type);
    void ReadLayer(PILayerDef& layer, std::vector<bool>& typeUsed);
    void ReadEmitter(PIEmitterDef& def, std::vector<bool>& typeUsed);
    void ReadTrailer();
    void ParseNotes();
    void PruneUnused(std::vector<bool>& typeUsed);
    bool CheckRecord(const char* what); // false (with an error) once a read ran past the end
    // The simulation's parts.
    void StepEmitter(PILayer& layer, PIEmitter& emitter, float updatesPerSecond);
    void UpdateParticleDef(const PIEmitterType* type, const PIParticleType* particleType, PILayer& layer,
                           PIEmitter& emitter, PIEmissionState& state, PIParticleGroup& group,
                           PIParticle* parent, float updatesPerSecond);
    void UpdateParticleGroup(PILayer& layer, PIEmitter& emitter, PIParticleGroup& group,
                             float updatesPerSecond);
    void UpdateParticleTransform(PILayer& layer, PIEmitter& emitter, const PIEmitterType* type,
                                 const PIParticleType* particleType, PIParticleGroup& group, PIParticle* p);
    // drawTransform x (m, moved to the position, then by the layer's position and angle).
    Matrix3 PlaceInLayer(Matrix3 m, const PointD& position, const PointD& layerPosition,
                         float layerAngle) const;
    void FreeParticle(PIParticleGroup& group, PIParticle* p);
    void FreeGroup(PIParticleGroup& group);
    void DrawLayer(PILayer& layer, Graphics* g);
    void DrawParticleGroup(PILayer& layer, PIEmitter& emitter, PIParticleGroup& group, Graphics* g,
                           bool dark);
    bool ReadLayersState(Buffer& b, int64_t endByte);
    void WriteLayersState(Buffer& b);
    float mUpdatesPerSecond = 100;
};

// Emission-state and particle records of the saved state.
void WriteEmissionState(const PIEmissionState& state, Buffer& b);
void ReadEmissionState(PIEmissionState& state, Buffer& b);
void WriteParticle(const PIParticle& p, Buffer& b, const PILayer& layer);
void ReadParticle(PIParticle& p, Buffer& b, PIEffect& effect, const PILayer& layer);

} // namespace Sorvan
