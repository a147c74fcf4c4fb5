#pragma once
// An application as a display sees it that answers every question with nothing; the settings it hands the
// display are a field a test fills.
#include "framework/display/DisplayHost.h"

namespace Sorvan::Test {

class StubDisplayHost : public DisplayHost {
public:
    DisplaySettings GetDisplaySettings() override { return settings; }
    bool IsMouseIn() override { return false; }
    void SetVSyncBroken() override {}
    void SetCustomCursorDirty() override {}
    D3DObjectListener* GetD3DObjectListener() override { return nullptr; }
    void AddMemoryImage(MemoryImage*) override {}
    void RemoveMemoryImage(MemoryImage*) override {}
    RTPool* GetRTPool() override { return nullptr; }

    DisplaySettings settings;
};

} // namespace Sorvan::Test
