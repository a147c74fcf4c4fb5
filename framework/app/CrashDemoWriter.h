#pragma once
#include "platform/crash/CrashHandler.h"

namespace Sorvan {

class SorvanAppBase;

// Hands the crash handler the demo being recorded: the stream as it stands and, built in the handler's
// buffer, the closing delta and end record the demo file would get at this update. Runs inside the signal
// handler, so it only reads the application's fields and copies bytes.
class CrashDemoWriter : public Platform::CrashHost {
public:
    explicit CrashDemoWriter(const SorvanAppBase* app) : mApp(app) {}
    bool DescribeCrashDemo(Platform::CrashDemoView& view) override;

private:
    const SorvanAppBase* mApp;
};

} // namespace Sorvan
