#include "framework/app/SorvanApp.h"

#include "framework/app/BuildStamp.h"

#include "framework/app/InternetManager.h"
#include "framework/core/MersenneTwister.h"

#include "framework/core/DebugOutput.h"
#include "framework/core/LittleEndian.h"
#include "framework/app/SignatureCheck.h"
#include "framework/core/StringUtil.h"
#include "platform/registry/RegistryStore.h"
#include "platform/window/MessageBox.h"
#include "platform/window/MessageIds.h"
#include "platform/window/Window.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace Sorvan {

namespace {

#ifndef SORVAN_STAMP_SALT
#define SORVAN_STAMP_SALT "0000000"
#endif

// The filler lets the release step find the area; a build from a checkout stamps its number and date at
// compile time instead. The salt is the build's either way.
#ifdef SORVAN_BUILD_STAMP
constinit volatile const BuildStampText kBuildStamp = MakeBuildStamp(SORVAN_BUILD_STAMP, SORVAN_STAMP_SALT);
#else
constinit volatile const BuildStampText kBuildStamp = MakeBuildStamp(
    "00000000SORVAN-BUILD-STAMP-AREA-------------------------------------------------", SORVAN_STAMP_SALT);
#endif

uint32_t NowSeconds() {
    return static_cast<uint32_t>(std::time(nullptr));
}

} // namespace

const char* SorvanApp::BuildStamp() {
    return const_cast<const char*>(kBuildStamp.text);
}

std::string SorvanApp::WholeBuildStamp() {
    // Read character by character, as the release step may have written them: NULs are kept.
    std::string area(kBuildStampSize - 1, '\0');
    for (size_t i = 0; i < area.size(); ++i)
        area[i] = kBuildStamp.text[i];
    return area;
}

SorvanApp::SorvanApp() {
    mCompanyName = "Tarnwick";
    mFullCompanyName = "Tarnwick Games";
    mDemoPrefix = "tarnwick";
    mDemoFileName = mDemoPrefix + ".dmo";
    mInternetManager = std::make_unique<InternetManager>(this, std::string());
    std::string stamp = BuildStamp();
    mBuildNum = std::atoi(stamp.substr(0, 8).c_str());
    if (mBuildNum != 0) mBuildDate = stamp.size() > 8 ? stamp.substr(8) : std::string();
}

SorvanApp::~SorvanApp() {
    // Writes the list back while the application still serves its file access.
    mInternetManager.reset();
}

void SorvanApp::Initialize() {
    // Only properties loaded before this point (by the game) can change these.
    mCrashWindowText = WStringToString(
        GetString("UNEXPECTED_ERROR", L"An unexpected error has occured!  Pressing 'Send Report' will send "
                                      L"us helpful debugging information "
                                      L"that may help us resolve this issue in the future.\r\n\r\nIf it "
                                      L"happens again, please tell us through "
                                      L"the support page of our web site."));
    mCrashPromptText = WStringToString(GetString(
        "PLEASE_HELP",
        L"Please help us out by providing as much information as you can about this crash. Is this the first "
        L"time it happened? Have you used other Tarnwick Rozovi games successfully before? Have you upgraded "
        L"your drivers or any software recently that may be interfering with this program?"));
    mCrashFailedText = WStringToString(
        GetString("FAILED_CONNECT_TARNWICK",
                  L"Failed to connect to Tarnwick servers.  Please check your Internet "
                  L"connection.\nIf you are on a dial-up connection, you may have to manually "
                  L"connect to your ISP."));
    // The report server; none by default, and then no report can be sent.
    mCrashReportURL = WStringToString(GetString("CrashReportURL", L""));
    OutputDebugText("Product: " + mProdName + "\r\n");
    OutputDebugText("BuildNum: " + std::to_string(mBuildNum) + "\r\n");
    OutputDebugText("BuildDate: " + mBuildDate + "\r\n");
    SorvanAppBase::Initialize();
    if (mIsScreenSaver) mNoExitPopup = true;
    // The list lives in the data folder, which is known only now.
    mInternetManager->mFolder = mAppDataFolder + "ads/";
    mInternetManager->Init();
    // The list server: none by default.
    std::wstring listURL = GetString("AdListURL", L"");
    if (!listURL.empty()) mInternetManager->StartListDownload(WStringToString(listURL));
}

void SorvanApp::UpdateOnce() {
    SorvanAppBase::UpdateOnce();
    mInternetManager->Update();
}

void SorvanApp::AfterMainLoop() {
    SorvanAppBase::AfterMainLoop();
    if (mNoExitPopup || !mInternetManager->HasPendingPopup()) return;
    if (Rand() % 2 == 0) mInternetManager->ShowPopup();
}

bool SorvanApp::VerifyDataFileSignature(const Buffer& data, const std::string& fileName) {
    return CheckDataFileSignature(data, fileName);
}

void SorvanApp::LoadPartnerProperties() {
    LoadProperties("properties\\partner.xml", !mIsScreenSaver);
    mProdName = WStringToString(GetString("ProdName", StringToWString(mProdName)));
    if (!mForceFullscreen) mIsWindowed = GetBoolean("DefaultWindowed", mIsWindowed);
    std::wstring title = GetString("Title", L"");
    if (!title.empty()) mTitle = title + L" " + StringToWString(mProductVersion);
    // The partner's name names the data folder, which is locked before the settings are read: it is
    // read here, from the machine's values and then the properties.
    TakeRegistryKey();
    ReadMachineString("PartnerName", mFullCompanyName);
    mFullCompanyName = WStringToString(GetString("PartnerName", StringToWString(mFullCompanyName)));
}

void SorvanApp::ReadMachineString(const char* name, std::string& out) {
    uint8_t data[1024] = {};
    uint32_t type = 0, count = sizeof data - 2;
    if (!RegistryRead(Sorvan::Platform::RegHive::LocalMachine, name, &type, data, &count) ||
        type != Sorvan::Platform::REG_SZ)
        return;
    out = WStringToString(Sorvan::Platform::RegistryTextFromBytes(data, count));
}

void SorvanApp::LoadSettings() {
    SorvanAppBase::LoadSettings();
    auto readDword = [&](Sorvan::Platform::RegHive hive, const char* name, uint32_t& out) {
        uint8_t data[4] = {};
        uint32_t type = 0, count = 4;
        if (!RegistryRead(hive, name, &type, data, &count) || type != Sorvan::Platform::REG_DWORD ||
            count != 4)
            return false;
        out = LoadLE32(data);
        return true;
    };
    ReadMachineString("ReferId", mReferId);
    mReferId = WStringToString(GetString("ReferId", StringToWString(mReferId)));
    uint32_t v = 0;
    if (readDword(Sorvan::Platform::RegHive::LocalMachine, "DontUpdate", v)) mDontUpdate = v != 0;
    if (!readDword(Sorvan::Platform::RegHive::CurrentUser, "LastVerCheckQueryTime", mLastVerCheckQueryTime) &&
        !readDword(Sorvan::Platform::RegHive::LocalMachine, "LastVerCheckQueryTime", mLastVerCheckQueryTime))
        mLastVerCheckQueryTime = NowSeconds();
    // A check stored as made in the future would hold off the next one until then (up to the year 2106).
    if (mLastVerCheckQueryTime > NowSeconds()) mLastVerCheckQueryTime = NowSeconds();
    mDontUpdate = GetBoolean("DontUpdate", mDontUpdate);
}

void SorvanApp::SaveSettings() {
    SorvanAppBase::SaveSettings();
    RegistryWriteInteger("LastVerCheckQueryTime", static_cast<int>(mLastVerCheckQueryTime));
}

bool SorvanApp::IsUpdateCheckDue() {
    if (mDontUpdate) return false;
    if (mLastVerCheckQueryTime == 0) return true;
    if (!mLastShutdownWasGraceful) return true;
    return static_cast<int64_t>(NowSeconds()) - static_cast<int64_t>(mLastVerCheckQueryTime) > 604800;
}

void SorvanApp::RecordUpdateCheck() {
    mLastVerCheckQueryTime = NowSeconds();
}

void SorvanApp::OpenUpdatePage() {
    OpenURL(mInternetManager->GetUpdateURL(), true);
    Shutdown();
}

void SorvanApp::OpenURLSucceeded(const std::string& url) {
    SorvanAppBase::OpenURLSucceeded(url);
    if (mShutdownOnURLOpen) mNoExitPopup = true;
}

std::string SorvanApp::GetCrashInfoText() {
    std::string s = SorvanAppBase::GetCrashInfoText();
    s += "Build Num: " + std::to_string(mBuildNum) + "\r\nBuild Date: " + mBuildDate + "\r\n";
    if (!mReferId.empty()) s += "ReferId: " + mReferId + "\r\n";
    return s;
}

void SorvanApp::AddCrashReportFields(std::map<std::string, std::string>& fields) {
    fields["buildnum"] = std::to_string(mBuildNum);
    fields["builddate"] = mBuildDate;
    fields["referid"] = mReferId;
}

void SorvanApp::HandleSwitch(const std::string& name, const std::string& value) {
    if (name != "-version") {
        SorvanAppBase::HandleSwitch(name, value);
        return;
    }
    std::string text = "Product: " + mProdName + "\r\nVersion: " + mProductVersion +
                       "\r\nBuild Num: " + std::to_string(mBuildNum) + "\r\nBuild Date: " + mBuildDate;
    // Without a display (over ssh, in a script) the request is answered all the same, where it was made.
    if (!WindowSystem::HasVideo()) {
        for (char c : text)
            if (c != '\r') std::fputc(c, stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        ExitProgram(0);
        return;
    }
    ShowSystemMessageBox(MessageBoxRequest{nullptr, StringToWString(text), L"Version Info",
                                           static_cast<uint32_t>(MB_ICONINFORMATION)});
    ExitProgram(0);
}

bool SorvanApp::HandleCopyData(Window*, uint32_t message, uint64_t, int64_t lParam, int64_t* result) {
    if (message != WM_COPYDATA) return false;
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (data && data->dwData == mNotifyMessage) {
        // The text arrives as 16-bit little-endian units.
        const uint8_t* p = static_cast<const uint8_t*>(data->lpData);
        std::wstring text;
        for (uint32_t i = 0; p && i + 1 < data->cbData; i += 2)
            text += static_cast<wchar_t>(p[i] | (p[i + 1] << 8));
        HandleCopyDataText(text);
    }
    if (result) *result = 1;
    return true;
}

} // namespace Sorvan
