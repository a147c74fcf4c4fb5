#pragma once
#include "webkin/WebEngine.h"

namespace Webkin {

// The game's handle on the process-wide engine. Releasing it leaves the
// engine and every view alive.
class CWebApi final : public IWebApi {
public:
    explicit CWebApi(Engine::WebCore* core) : mCore(core) {}

    void Release() override;
    void Update() override;
    void Pause() override;
    void Resume() override;
    IWebView* CreateWebView(int width, int height, bool transparent, bool engineOption,
                            int engineValue) override;
    void SetBaseDirectory(const std::string& folder) override;
    std::string GetBaseDirectory() override;
    void SetCustomResponsePage(int statusCode, const std::string& fileName) override;

private:
    ~CWebApi() = default;

    Engine::WebCore* mCore;
};

} // namespace Webkin
