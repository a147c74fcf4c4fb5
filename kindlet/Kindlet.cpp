#include "kindlet/Kindlet.h"

#include "platform/registry/RegistryStore.h"

#include <climits>
#include <cwctype>

namespace Kindlet {

const wchar_t* const kHelpText =
    L"Kindlet installs the Flash Player plug-in when the installed one is older than a required version.\n\n"
    L"Arguments, in this order:\n"
    L"  1  full path of the Flash Player installer\n"
    L"  2  lowest version that needs no installation, for example 10.1.2.3\n"
    L"  3  text of the box that announces the installation\n"
    L"  4  caption of that box\n"
    L"  5  text of the box shown when the user cancels the first one\n"
    L"  6  caption of that box\n\n"
    L"Please let the texts of both boxes tell the user why Flash Player is being installed.\n"
    L"Exit code 0: nothing to do, or the installer ran. Exit code 1: declined, or the installer could not "
    L"start.";

namespace {

int32_t WideToInt(const std::wstring& s, size_t begin, size_t end) {
    size_t i = begin;
    while (i < end && (s[i] == L' ' || (s[i] >= L'\t' && s[i] <= L'\r')))
        ++i;
    bool negative = false;
    if (i < end && (s[i] == L'+' || s[i] == L'-')) negative = s[i++] == L'-';
    int64_t value = 0;
    for (; i < end && s[i] >= L'0' && s[i] <= L'9'; ++i) {
        value = value * 10 + (s[i] - L'0');
        if (value > int64_t(INT_MAX) + 1) value = int64_t(INT_MAX) + 1; // saturate, never overflow
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return int32_t(value);
}

int Compare(int32_t a, int32_t b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

FlashVersion InstalledVersion() {
    FlashVersion none;
    std::string key = PluginKeyPath();
    if (!ReadRegistryString(key, "Path", nullptr, nullptr, nullptr) ||
        !ReadRegistryString(key, "XPTPath", nullptr, nullptr, nullptr))
        return none;
    // The stored text may be of any length and need not be terminated: read at
    // most the buffer, and end the text inside it.
    uint8_t buffer[1022];
    uint32_t type = 0, size = sizeof buffer;
    if (!ReadRegistryString(key, "Version", &type, buffer, &size) || type != Sorvan::Platform::REG_SZ)
        return none;
    return ParseFlashVersion(Sorvan::Platform::RegistryTextFromBytes(buffer, size));
}

} // namespace

FlashVersion ParseFlashVersion(const std::wstring& text) {
    FlashVersion v;
    int32_t* parts[4] = {&v.major, &v.minor, &v.build, &v.revision};
    size_t begin = 0;
    for (int part = 0; part < 4 && begin <= text.size(); ++part) {
        size_t dot = part < 3 ? text.find(L'.', begin) : std::wstring::npos;
        size_t end = dot == std::wstring::npos ? text.size() : dot;
        *parts[part] = WideToInt(text, begin, end);
        if (dot == std::wstring::npos) break;
        begin = dot + 1;
    }
    return v;
}

int CompareFlashVersions(const FlashVersion& installed, const FlashVersion& required) {
    if (int c = Compare(installed.major, required.major)) return c;
    if (int c = Compare(installed.minor, required.minor)) return c;
    if (int c = Compare(installed.build, required.build)) return c;
    return Compare(installed.revision, required.revision);
}

std::string PluginKeyPath() {
    return std::string("SOFTWARE\\MozillaPlugins\\") + KINDLET_PLUGIN_ID;
}

bool ReadRegistryString(const std::string& keyPath, const std::string& valueName, uint32_t* type, void* data,
                        uint32_t* size) {
    Sorvan::Platform::RegistryStore& machine =
        Sorvan::Platform::RegistryStore::Hive(Sorvan::Platform::RegHive::LocalMachine);
    uint32_t ignored = 0;
    if (data && !size) size = &ignored; // a buffer without a size cannot be filled
    return machine.QueryValue(keyPath, valueName, type, data, size) == Sorvan::Platform::RegResult::Ok;
}

int wWinMain(const std::vector<std::wstring>& args, MessageBoxes& boxes, InstallerRunner& runner) {
    if (args.size() < 2) return 0;
    if (args[1] == L"help") {
        boxes.Show(kHelpText, L"Kindlet Help", BoxKind::Ok);
        return 0;
    }
    if (args.size() < 7) return 0;

    FlashVersion required = ParseFlashVersion(args[2]);
    if (CompareFlashVersions(InstalledVersion(), required) >= 0) return 0;

    // Only an explicit "No" to "cancel the installation?" goes on; a box that
    // could not be shown never counts as consent.
    if (boxes.Show(args[3], args[4], BoxKind::OkCancel) != BoxAnswer::Ok &&
        boxes.Show(args[5], args[6], BoxKind::ErrorYesNoDefaultNo) != BoxAnswer::No)
        return 1;
    return runner.RunAndWait(args[1]) ? 0 : 1;
}

} // namespace Kindlet
