#include "framework/app/SettingsBatch.h"

#include "framework/app/SorvanAppBase.h"
#include "framework/core/DebugOutput.h"
#include "platform/registry/RegistryStore.h"

namespace Sorvan {

namespace {
Platform::RegistryStore& UserSettings() {
    return Platform::RegistryStore::Hive(Platform::RegHive::CurrentUser);
}
} // namespace

SettingsBatch::SettingsBatch() {
    UserSettings().BeginBatch();
}

SettingsBatch::~SettingsBatch() {
    if (UserSettings().EndBatch() == Platform::RegResult::Ok) return;
    OutputDebugText("The settings could not be saved\r\n");
    if (gSorvanAppBase) gSorvanAppBase->TellSettingsProblems();
}

} // namespace Sorvan
