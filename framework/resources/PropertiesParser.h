#pragma once

#include <string>
#include <vector>

namespace Sorvan {

class Buffer;
class XMLParser;

// Where parsed properties go: the application's property maps.
class PropertiesTarget {
public:
    virtual ~PropertiesTarget() = default;
    virtual void SetString(const std::string& id, const std::wstring& value) = 0;
    virtual void SetBoolean(const std::string& id, bool value) = 0;
    virtual void SetInteger(const std::string& id, int value) = 0;
    virtual void SetDouble(const std::string& id, double value) = 0;
    // Inserts the list; an id that already holds a list keeps the earlier one.
    virtual void InsertStringVector(const std::string& id, const std::vector<std::string>& value) = 0;
};

// Reads a properties document (XML of typed named values) into the
// application's property maps.
class PropertiesParser {
public:
    explicit PropertiesParser(PropertiesTarget* app);
    virtual ~PropertiesParser();
    PropertiesParser(const PropertiesParser&) = delete;
    PropertiesParser& operator=(const PropertiesParser&) = delete;

    bool ParsePropertiesBuffer(const Buffer& buffer);
    std::wstring GetErrorText() const { return mError; }
    bool HasFailed() const { return mHasFailed; }

private:
    void Fail(const std::wstring& message);
    bool ParseProperties();
    bool ParseSingleElement(std::wstring* out);
    bool ParseStringArray(std::vector<std::string>* out);
    bool InputEnded();

    PropertiesTarget* mApp;
    XMLParser* mXMLParser = nullptr;
    std::wstring mError;
    bool mHasFailed = false;
};

} // namespace Sorvan
