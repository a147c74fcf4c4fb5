#pragma once

#include <string>

namespace Sorvan {

// What the configuration engine needs from the program around it: the named
// property maps the script's "property" variables are bound to, and whole-file reads
// and writes. The application supplies its own; tests use CfgPropertyMap.
class ICfgHost {
public:
    virtual bool GetBoolean(const std::string& name, bool defaultValue) = 0;
    virtual int GetInteger(const std::string& name) = 0; // 0 when absent
    virtual double GetDouble(const std::string& name, double defaultValue) = 0;
    virtual std::wstring GetString(const std::string& name, const std::wstring& defaultValue) = 0;
    virtual void SetBoolean(const std::string& name, bool value) = 0;
    virtual void SetInteger(const std::string& name, int value) = 0;
    virtual void SetDouble(const std::string& name, double value) = 0;
    virtual void SetString(const std::string& name, const std::wstring& value) = 0;

    // The whole file, or false with the bytes empty.
    virtual bool ReadFile(const std::string& fileName, std::string& bytes) = 0;
    virtual bool WriteFile(const std::string& fileName, const std::string& bytes) = 0;

protected:
    ~ICfgHost() = default;
};

} // namespace Sorvan
