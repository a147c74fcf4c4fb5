#pragma once
// Reads and strictly checks an update manifest.
#include <map>
#include <string>
#include <vector>

#include "novaloft/DynamicContent.h"
#include "novaloft/common/XMLParser.h"

namespace DynamicContent {

class ContentVersionInformation;

class ContentUpdateManifestParser {
public:
    ContentUpdateManifestParser() = default;
    ContentUpdateManifestParser(const ContentUpdateManifestParser&) = delete;
    ContentUpdateManifestParser& operator=(const ContentUpdateManifestParser&) = delete;
    virtual ~ContentUpdateManifestParser();

    bool Parse(const std::u16string& text);
    std::u16string GetProdName() const { return mProdName; }
    std::u16string GetLanguage() const { return mLanguage; }
    std::u16string GetYourVersion() const { return mYourVersion; }
    const std::u16string& GetErrorText() const { return mErrorText; }
    // Appends the entries of that platform (letter case ignored), each with a
    // new reference for the list's owner; always true.
    bool GetPlatforms(std::vector<IContentVersionInformation*>& out, const std::u16string& name) const;

private:
    bool Error(const std::u16string& message);
    bool ReadRoot();
    bool ReadPlatform(const SorvanCommon::XMLElement& start);
    bool ReadSource(std::u16string& uri, std::u16string& hash, bool& haveUri, bool& haveHash);
    bool ReadFile(int& size, std::u16string& hash, bool& haveSize, bool& haveHash);
    bool ReadValue(std::u16string& out);
    bool EndOfInput();

    SorvanCommon::XMLParser* mParser = nullptr;
    std::u16string mErrorText;
    bool mError = false;
    std::multimap<std::u16string, ContentVersionInformation*> mPlatforms;
    std::u16string mProdName;
    std::u16string mLanguage;
    std::u16string mYourVersion;
};

} // namespace DynamicContent
