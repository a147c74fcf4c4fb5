#pragma once
#include "webkin/WebEngine.h"

namespace Webkin {

// Forwards the engine's timing sections to the game's hook, when one is set.
class CWebPerfApi : public Engine::WebPerfApi {
public:
    void beginSection(const char* name) override {
        if (mHost) mHost->BeginSection(name);
    }
    void endSection(const char* name) override {
        if (mHost) mHost->EndSection(name);
    }
    void SetHost(IWebPerfApi* host) { mHost = host; }
    IWebPerfApi* Host() const { return mHost; }

private:
    IWebPerfApi* mHost = nullptr;
};

} // namespace Webkin
