#pragma once
#include <string>

namespace Sorvan {

class Color;
class Graphics;
class Matrix3;
class PIEffect;
struct QASpriteInst;
struct QAObjectInst;

// What an animation tells the program it plays in, and what it asks of it. Every operation has a
// default, so a listener overrides only what it needs. Not owned by the player.
class QivAnimListener {
public:
    virtual ~QivAnimListener() = default;

    // The frame command "playsample": the player plays nothing itself.
    virtual void OnPlaySample(const std::string& sampleName, int pan, double volume, double steps) {
        (void)sampleName, (void)pan, (void)volume, (void)steps;
    }
    // "addparticleeffect" asks here first; a non-null result is a new effect the player then owns.
    virtual PIEffect* OnLoadParticleEffect(const std::string& effectName) {
        (void)effectName;
        return nullptr;
    }
    // Around each object drawn; the answer says whether to ask again for that object of that instance.
    virtual bool OnBeforeObjectDraw(int id, Graphics* g, QASpriteInst* instance, QAObjectInst* object,
                                    const Matrix3* parentTransform, const Color* color) {
        (void)id, (void)g, (void)instance, (void)object, (void)parentTransform, (void)color;
        return false;
    }
    virtual bool OnAfterObjectDraw(int id, Graphics* g, QASpriteInst* instance, QAObjectInst* object,
                                   const Matrix3* parentTransform, const Color* color) {
        (void)id, (void)g, (void)instance, (void)object, (void)parentTransform, (void)color;
        return false;
    }
    // The main timeline stopped.
    virtual void OnAnimStopped(int id) { (void)id; }
    // Every frame command comes here first; true means handled, and the built-in handling is skipped.
    virtual bool OnCommandForSprite(int id, QASpriteInst* instance, const std::string& command,
                                    const std::string& parameter) {
        (void)instance;
        OnCommand(id, command, parameter);
        return false;
    }
    virtual void OnCommand(int id, const std::string& command, const std::string& parameter) {
        (void)id, (void)command, (void)parameter;
    }
};

} // namespace Sorvan
