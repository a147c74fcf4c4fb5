#pragma once
#include <memory>
#include <string>

namespace Sorvan {

class PIEffect;

// A hold on one effect resource: while it lives the resource stays loaded. The effect it gives is
// the resource's own; the animation plays a duplicate of it.
class AnimEffectResource {
public:
    virtual ~AnimEffectResource() = default;
    virtual PIEffect* GetPIEffect() = 0; // null when the resource holds no effect
};

// Where animation frame commands find shared particle effects: the resource manager, which sits above
// the anim component, implements it and installs itself. Without one nothing is found and the command
// loads the effect file itself.
class AnimEffectSource {
public:
    virtual ~AnimEffectSource() = default;
    // The resource of a file path, or null.
    virtual std::shared_ptr<AnimEffectResource> GetEffectByPath(const std::string& path) = 0;
    // The particle-effect resource of an id ("PIEFFECT_" + the upper-cased name), or null.
    virtual std::shared_ptr<AnimEffectResource> GetEffectById(const std::string& id) = 0;
};

void SetAnimEffectSource(AnimEffectSource* source);
AnimEffectSource* GetAnimEffectSource();

} // namespace Sorvan
