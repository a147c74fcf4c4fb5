// The export and the process-wide state behind it: one engine, made by the
// first successful call and re-initialised by every later one, and one
// timing forwarder whose host each call replaces.
#include "webkin/CWebApi.h"
#include "webkin/CWebPerfApi.h"
#include "webkin/ChromiumCore.h"
#include "webkin/WebEngine.h"

#include <new>
#include <string>

namespace Webkin {

namespace {

Engine::WebCore* sEngine = nullptr;
CWebPerfApi sPerfApi;
Engine::WebCoreFactory* sFactory = nullptr;

std::wstring CopyPath(const wchar_t* path) {
    return path ? std::wstring(path) : std::wstring();
}

} // namespace

namespace Engine {

void SetWebCoreFactory(WebCoreFactory* factory) {
    delete sEngine;
    sEngine = nullptr;
    sFactory = factory;
}

} // namespace Engine

} // namespace Webkin

using namespace Webkin;

extern "C" __attribute__((visibility("default"))) IWebApi* WK_CreateWebApi(const WebApiConfig* config) {
    if (!config || config->version != kWebApiVersion) return nullptr;
    std::wstring cookieFile = CopyPath(config->cookieFile);
    std::wstring cacheFolder = CopyPath(config->cacheFolder);
    sPerfApi.SetHost(config->perfApi);
    if (!sEngine) {
        int logLevel = (config->flags & 1) ? 2 : 1;
        Engine::WebCoreFactory* factory = sFactory ? sFactory : &ChromiumCoreFactory();
        sEngine = factory->createWebCore(logLevel, true, 0, cookieFile, cacheFolder, &sPerfApi);
    } else {
        sEngine->reInit(cookieFile, cacheFolder);
    }
    if (!sEngine) return nullptr;
    return new (std::nothrow) CWebApi(sEngine);
}
