#pragma once

#include "framework/cfg/ICfgHost.h"

#include <map>
#include <string>

namespace Sorvan {

// A self-contained host: four plain property maps and the local file system.
class CfgPropertyMap : public ICfgHost {
public:
    bool GetBoolean(const std::string& name, bool defaultValue) override;
    int GetInteger(const std::string& name) override;
    double GetDouble(const std::string& name, double defaultValue) override;
    std::wstring GetString(const std::string& name, const std::wstring& defaultValue) override;
    void SetBoolean(const std::string& name, bool value) override { mBools[name] = value; }
    void SetInteger(const std::string& name, int value) override { mInts[name] = value; }
    void SetDouble(const std::string& name, double value) override { mDoubles[name] = value; }
    void SetString(const std::string& name, const std::wstring& value) override { mStrings[name] = value; }

    bool ReadFile(const std::string& fileName, std::string& bytes) override;
    bool WriteFile(const std::string& fileName, const std::string& bytes) override;

    std::map<std::string, bool> mBools;
    std::map<std::string, int> mInts;
    std::map<std::string, double> mDoubles;
    std::map<std::string, std::wstring> mStrings;
};

} // namespace Sorvan
