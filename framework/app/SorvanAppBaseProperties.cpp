// The application's property maps and the properties files that fill them.
#include "framework/app/SorvanAppBase.h"

#include "framework/core/StringUtil.h"
#include "framework/resources/PropertiesParser.h"

namespace Sorvan {

namespace {

// Feeds the parser's values into the application's maps.
class AppPropertiesTarget : public PropertiesTarget {
public:
    explicit AppPropertiesTarget(SorvanAppBase& app) : mApp(app) {}
    void SetString(const std::string& id, const std::wstring& value) override { mApp.SetString(id, value); }
    void SetBoolean(const std::string& id, bool value) override { mApp.SetBoolean(id, value); }
    void SetInteger(const std::string& id, int value) override { mApp.SetInteger(id, value); }
    void SetDouble(const std::string& id, double value) override { mApp.SetDouble(id, value); }
    void InsertStringVector(const std::string& id, const std::vector<std::string>& value) override {
        std::vector<std::wstring> wide;
        wide.reserve(value.size());
        for (const std::string& s : value)
            wide.push_back(StringToWString(s));
        mApp.mStringVectorProperties.emplace(id, std::move(wide));
    }

private:
    SorvanAppBase& mApp;
};

} // namespace

std::wstring SorvanAppBase::GetString(const std::string& name, const std::wstring& defaultValue) {
    auto it = mStringProperties.find(name);
    return it == mStringProperties.end() ? defaultValue : it->second;
}

bool SorvanAppBase::GetBoolean(const std::string& name, bool defaultValue) {
    auto it = mBoolProperties.find(name);
    return it == mBoolProperties.end() ? defaultValue : it->second;
}

int SorvanAppBase::GetInteger(const std::string& name) {
    auto it = mIntProperties.find(name);
    return it == mIntProperties.end() ? 0 : it->second;
}

double SorvanAppBase::GetDouble(const std::string& name, double defaultValue) {
    auto it = mDoubleProperties.find(name);
    return it == mDoubleProperties.end() ? defaultValue : it->second;
}

void SorvanAppBase::SetString(const std::string& name, const std::wstring& value) {
    mStringProperties[name] = value;
    // A numeric name also enters the numbered index, where the first definition stays.
    int number = 0;
    if (StringToInt(name, &number)) mNumberedStrings.emplace(number, value);
}

void SorvanAppBase::SetBoolean(const std::string& name, bool value) {
    mBoolProperties[name] = value;
}
void SorvanAppBase::SetInteger(const std::string& name, int value) {
    mIntProperties[name] = value;
}
void SorvanAppBase::SetDouble(const std::string& name, double value) {
    mDoubleProperties[name] = value;
}

bool SorvanAppBase::LoadProperties(const std::string& fileName, bool checkSignature) {
    Buffer buffer;
    if (!ReadBufferFromFile(fileName, &buffer)) return true;
    if (checkSignature && !VerifyDataFileSignature(buffer, fileName)) {
        ShowFatalErrorW(GetString("PROPERTIES_SIG_FAILED", L"Signature check failed on ") +
                        StringToWString(fileName) + L"'");
        return false;
    }
    AppPropertiesTarget target(*this);
    PropertiesParser parser(&target);
    if (!parser.ParsePropertiesBuffer(buffer)) {
        ShowFatalErrorW(parser.GetErrorText());
        return false;
    }
    return true;
}

} // namespace Sorvan
