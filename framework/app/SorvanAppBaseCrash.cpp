// What the crash handler needs of the application, prepared ahead of any crash.
#include "framework/app/CrashDemoWriter.h"
#include "framework/app/SorvanAppBase.h"
#include "framework/core/PathUtils.h"
#include "platform/os/Clock.h"

namespace Sorvan {

void SorvanAppBase::UpdateCrashInfo(bool force) {
    uint32_t now = GetTickCount();
    if (!force && now - mLastCrashInfoTick < 1000) return;
    mLastCrashInfoTick = now;
    Platform::CrashReportInfo info;
    info.hasApplication = true;
    info.productName = mProdName;
    info.productVersion = mProductVersion;
    AddCrashReportFields(info.fields);
    info.appLines = GetCrashInfoText();
    if (mRecordingDemo) {
        info.demoPath = GetDiskPath(mDemoFileName);
        std::vector<uint8_t> header = DemoFileHeader();
        info.demoHeader.assign(header.begin(), header.end());
    }
    info.crashDemoFile = GetCrashDemoFile();
    info.windowText = mCrashWindowText;
    info.promptText = mCrashPromptText;
    info.failedText = mCrashFailedText;
    info.reportURL = mCrashReportURL;
    Platform::CrashHandler::SetApplicationInfo(info);
}

} // namespace Sorvan
