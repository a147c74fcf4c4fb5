#include "framework/resources/manager/ResourceManager.h"

namespace Sorvan {

ResourceManager::ResourceManager(SorvanAppBase* app) : mApp(app) {}
ResourceManager::~ResourceManager() = default;

} // namespace Sorvan
