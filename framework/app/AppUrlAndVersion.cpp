// Opening web addresses in the desktop's browser, and the product version.
#include "framework/app/SorvanAppBase.h"
#include "framework/core/StringUtil.h"

#include "platform/os/Clock.h"
#include "platform/os/ProcessLauncher.h"

#include <filesystem>

#ifndef SORVAN_PRODUCT_VERSION
#define SORVAN_PRODUCT_VERSION ""
#endif

namespace Sorvan {

namespace {

bool IsOpenableURL(const std::string& url) {
    return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://") ||
           StartsWithNoCase(url, "mailto:");
}

} // namespace

bool SorvanAppBase::OpenURL(const std::string& url, bool shutdownAfter) {
    if (mIsOpeningURL && url == mOpeningURL) return true;
    mShutdownOnURLOpen = shutdownAfter;
    mIsOpeningURL = true;
    mOpeningURL = url;
    mOpeningURLTime = GetTickCount();
    // Only web and mail addresses go to the opener: any other scheme could
    // name a local file or program.
    if (IsOpenableURL(url) && Platform::OpenURLWithDesktop(url)) return true;
    OpenURLFailed(url);
    return false;
}

void SorvanAppBase::OpenURLFailed(const std::string& url) {
    (void)url;
    mIsOpeningURL = false;
}

void SorvanAppBase::OpenURLSucceeded(const std::string& url) {
    (void)url;
    mIsOpeningURL = false;
    if (mShutdownOnURLOpen) Shutdown();
}

std::string SorvanAppBase::GetProductVersion(const std::string& path) {
    // Only our own program carries a version, compiled in by the build.
    std::error_code ec;
    if (!path.empty() && std::filesystem::equivalent(path, "/proc/self/exe", ec))
        return SORVAN_PRODUCT_VERSION;
    return std::string();
}

} // namespace Sorvan
