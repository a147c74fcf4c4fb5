#pragma once

namespace Sorvan {

// Several settings written as one: while a SettingsBatch lives, the player's settings file is not
// rewritten for each value (each rewrite replaces the whole file and waits for the disk); its end writes
// them all at once. When that write fails, the values are taken back and the failure is reported in the
// debug output and told to the player (SorvanAppBase::TellSettingsProblems).
class SettingsBatch {
public:
    SettingsBatch();
    ~SettingsBatch();
    SettingsBatch(const SettingsBatch&) = delete;
    SettingsBatch& operator=(const SettingsBatch&) = delete;
};

} // namespace Sorvan
