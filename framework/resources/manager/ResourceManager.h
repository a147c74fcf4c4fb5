#pragma once

namespace Sorvan {

class SorvanAppBase;

// The application's resources by id, loaded from the manifest.
class ResourceManager {
public:
    explicit ResourceManager(SorvanAppBase* app);
    virtual ~ResourceManager();

    SorvanAppBase* mApp;
};

} // namespace Sorvan
