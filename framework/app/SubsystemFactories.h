#pragma once
#include <functional>

namespace Sorvan {

class SorvanAppBase;
class WidgetManager;
class ResourceManager;
class DDInterface;
class SoundManager;
class Window;

// Makers of the objects the application owns. Empty entries make the
// framework's own classes; a program or a test may put its own in first.
struct SubsystemFactories {
    std::function<WidgetManager*(SorvanAppBase*)> widgetManager;
    std::function<ResourceManager*(SorvanAppBase*)> resourceManager;
    std::function<DDInterface*(SorvanAppBase*)> display;
    std::function<SoundManager*(Window* window, bool useFMod)> soundManager;
};

SubsystemFactories& GetSubsystemFactories();

} // namespace Sorvan
