#pragma once
#include "framework/app/SorvanAppBase.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Sorvan {

class InternetManager;

// What every product of the maker shares on top of the application base:
// the build stamp, the partner properties, machine-wide partner values, the
// weekly update check, "-version" and the copy-data hook.
class SorvanApp : public SorvanAppBase {
public:
    SorvanApp();
    ~SorvanApp() override;

    void UpdateOnce() override;
    void AfterMainLoop() override;
    void SaveSettings() override;
    void LoadSettings() override;
    void OpenURLSucceeded(const std::string& url) override;
    std::string GetCrashInfoText() override;
    void AddCrashReportFields(std::map<std::string, std::string>& fields) override;
    void HandleSwitch(const std::string& name, const std::string& value) override;
    void Initialize() override;
    void LoadPartnerProperties() override;
    // Signed data files are checked against the build's public key.
    bool VerifyDataFileSignature(const Buffer& data, const std::string& fileName) override;
    // WM_COPYDATA is always answered 1; only a block marked with the notify message carries text.
    bool HandleCopyData(Window* window, uint32_t message, uint64_t wParam, int64_t lParam,
                        int64_t* result) override;

    virtual bool IsUpdateCheckDue();
    virtual void RecordUpdateCheck();
    // Opens the update address of the advertisement list in the browser and ends the program.
    virtual void OpenUpdatePage();
    virtual void HandleCopyDataText(const std::wstring& text) { (void)text; }

    // A text value of the machine-wide settings; `out` stays where there is none.
    void ReadMachineString(const char* name, std::string& out);

    // The build stamp: 8 decimal digits of build number, then the build date;
    // the release step overwrites it in the program file.
    static const char* BuildStamp();
    // All 87 characters of the stamp's area, NULs included: the signature's salt lies past the date.
    static std::string WholeBuildStamp();

    std::unique_ptr<InternetManager> mInternetManager;
    std::string mReferId;
    uint32_t mLastVerCheckQueryTime = 0;
    bool mNoExitPopup = false;
    bool mDontUpdate = false;
    int mBuildNum = 0;
    std::string mBuildDate;
};

} // namespace Sorvan
