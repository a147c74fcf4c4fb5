#pragma once

namespace Sorvan {

class SorvanAppBase;
class WidgetManager;
class ResourceManager;
class DDInterface;
class SoundManager;
class Window;

// Makes the objects the application owns. This class makes the framework's
// own; a program or a test installs a subclass (SetSubsystemFactory) before
// it builds its application.
class SubsystemFactory {
public:
    virtual ~SubsystemFactory() = default;
    virtual WidgetManager* CreateWidgetManager(SorvanAppBase* app);
    virtual ResourceManager* CreateResourceManager(SorvanAppBase* app);
    virtual DDInterface* CreateDisplay(SorvanAppBase* app);
    virtual SoundManager* CreateSoundManager(Window* window, bool useFMod);
};

// Null puts the framework's own factory back.
void SetSubsystemFactory(SubsystemFactory* factory);
SubsystemFactory& GetSubsystemFactory();

} // namespace Sorvan
