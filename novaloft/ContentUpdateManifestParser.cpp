#include "novaloft/ContentUpdateManifestParser.h"

#include "novaloft/ContentUpdateInformation.h"
#include "novaloft/common/Helpers.h"

namespace DynamicContent {

using SorvanCommon::XMLElement;
using SorvanCommon::XMLParser;

ContentUpdateManifestParser::~ContentUpdateManifestParser() {
    for (auto& [name, info] : mPlatforms)
        info->Release();
}

bool ContentUpdateManifestParser::Error(const std::u16string& message) {
    std::u16string file = mParser ? SorvanCommon::StringToWString(mParser->GetFileName()) : std::u16string();
    int line = mParser ? mParser->GetCurrentLineNum() : 0;
    mErrorText = SorvanCommon::WStrFormat(u"Error in %s on line %d\n%s", file.c_str(), line, message.c_str());
    mError = true;
    return false;
}

// The text ended (or the reader failed) before a value's end tag. A reader's failure is recorded at the
// end of the parse; a text that just ends is recorded here, where nothing else would record it and a
// manifest cut inside a value would parse as whole.
bool ContentUpdateManifestParser::EndOfInput() {
    if (!mParser->HasFailed()) Error(u"Unexpected End of File");
    return false;
}

bool ContentUpdateManifestParser::Parse(const std::u16string& text) {
    XMLParser parser;
    parser.SetStringSourceW(text);
    mParser = &parser;
    XMLElement e;
    bool rootSeen = false;
    while (!mError && parser.NextElement(e)) {
        if (rootSeen) {
            Error(u"Extra data at the end of the root tag");
            break;
        }
        if (e.type == XMLElement::kStart) {
            if (e.value != u"ContentUpdateManifest") {
                Error(u"Invalid section '" + e.value + u"' encountered");
                break;
            }
            rootSeen = true;
            if (!ReadRoot()) break;
        } else if (e.type == XMLElement::kCData) {
            Error(u"Invalid CDATA section encountered");
        } else if (e.type == XMLElement::kText) {
            Error(u"Unexpected element '" + e.value + u"' encountered");
        }
    }
    // The reader's failure that nothing else recorded: an error without a message.
    if (!mError && parser.HasFailed()) Error(u"");
    // A text without any manifest in it is no manifest.
    if (!mError && !rootSeen) Error(u"Missing required section 'ContentUpdateManifest'");
    mParser = nullptr;
    return !mError;
}

bool ContentUpdateManifestParser::ReadRoot() {
    XMLElement e;
    bool platformSeen = false;
    while (mParser->NextElement(e)) {
        if (e.type == XMLElement::kEnd) break;
        if (e.type == XMLElement::kStart) {
            if (e.value == u"ProdName") {
                if (!ReadValue(mProdName)) return false;
            } else if (e.value == u"YourVersion") {
                if (!ReadValue(mYourVersion)) return false;
            } else if (e.value == u"Language") {
                if (!ReadValue(mLanguage)) return false;
            } else if (e.value == u"Platform") {
                if (!ReadPlatform(e)) return false;
                platformSeen = true;
            }
        } else if (e.type == XMLElement::kText) {
            return Error(u"Unexpected element '" + e.value + u"' encountered");
        } else if (e.type == XMLElement::kCData) {
            return Error(u"Unexpected CDATA section encountered");
        }
    }
    if (mProdName.empty()) return Error(u"Missing required section 'ProdName'");
    if (mLanguage.empty()) return Error(u"Missing required section 'Language'");
    if (!platformSeen) return Error(u"Missing required section 'Platform'");
    return true;
}

bool ContentUpdateManifestParser::ReadValue(std::u16string& out) {
    XMLElement e;
    for (;;) {
        if (!mParser->NextElement(e)) return EndOfInput();
        switch (e.type) {
        case XMLElement::kText:
            out = e.value;
            break;
        case XMLElement::kEnd:
            return true;
        case XMLElement::kStart:
            return Error(u"Unexpected section '" + e.value + u"' encountered");
        case XMLElement::kCData:
            return Error(u"Unexpected CDATA section encountered");
        default:
            break;
        }
    }
}

bool ContentUpdateManifestParser::ReadPlatform(const XMLElement& start) {
    auto name = start.attributes.find(u"name");
    if (name == start.attributes.end()) return Error(u"Missing required attribute 'name'");
    std::u16string platformName = name->second;
    std::u16string latest, uri, sourceHash, fileHash;
    int size = 0;
    bool haveLatest = false, haveUri = false, haveSourceHash = false, haveSize = false, haveFileHash = false;
    XMLElement e;
    while (mParser->NextElement(e)) {
        if (e.type == XMLElement::kEnd) break;
        if (e.type == XMLElement::kStart) {
            if (e.value == u"LatestVersion") {
                if (haveLatest) return Error(u"Unexpected section 'LatestVersion' encountered");
                if (!ReadValue(latest)) return false;
                haveLatest = true;
            } else if (e.value == u"Source") {
                if (haveUri || haveSourceHash) return Error(u"Unexpected section 'Source' encountered");
                if (!ReadSource(uri, sourceHash, haveUri, haveSourceHash)) return false;
            } else if (e.value == u"File") {
                if (haveSize || haveFileHash) return Error(u"Unexpected section 'File' encountered");
                if (!ReadFile(size, fileHash, haveSize, haveFileHash)) return false;
            }
        } else if (e.type == XMLElement::kText) {
            return Error(u"Unexpected element '" + e.value + u"' encountered");
        } else if (e.type == XMLElement::kCData) {
            return Error(u"Unexpected CDATA section encountered");
        }
    }
    // An empty version is no version: kept, the entry could never match the server's latest version and
    // the update would silently never be offered from a manifest reported as good.
    if (!haveLatest || latest.empty()) return Error(u"Missing required section 'LatestVersion'");
    if (!haveUri || !haveSourceHash) return Error(u"Missing required section 'Source'");
    if (!haveSize || !haveFileHash) return Error(u"Missing required section 'File'");
    auto* info = new ContentVersionInformation(latest, uri, sourceHash, size, fileHash);
    info->AddRef();
    mPlatforms.emplace(SorvanCommon::WStringToUpper(platformName), info);
    return true;
}

bool ContentUpdateManifestParser::ReadSource(std::u16string& uri, std::u16string& hash, bool& haveUri,
                                             bool& haveHash) {
    XMLElement e;
    while (mParser->NextElement(e)) {
        if (e.type == XMLElement::kEnd) break;
        if (e.type == XMLElement::kStart) {
            if (e.value == u"URI") {
                if (haveUri) return Error(u"Unexpected section 'URI' encountered");
                if (!ReadValue(uri)) return false;
                if (uri.empty()) return Error(u"Invalid value specified for element 'URI'");
                haveUri = true;
            } else if (e.value == u"Hash") {
                if (haveHash) return Error(u"Unexpected section 'Hash' encountered");
                if (!ReadValue(hash)) return false;
                if (hash.empty()) return Error(u"Invalid value specified for element 'Hash'");
                haveHash = true;
            }
        } else if (e.type == XMLElement::kText) {
            return Error(u"Unexpected element '" + e.value + u"' encountered");
        } else if (e.type == XMLElement::kCData) {
            return Error(u"Unexpected CDATA section encountered");
        }
    }
    if (!haveUri) return Error(u"Missing required section 'URI'");
    if (!haveHash) return Error(u"Missing required section 'Hash'");
    return true;
}

bool ContentUpdateManifestParser::ReadFile(int& size, std::u16string& hash, bool& haveSize, bool& haveHash) {
    XMLElement e;
    while (mParser->NextElement(e)) {
        if (e.type == XMLElement::kEnd) break;
        if (e.type == XMLElement::kStart) {
            if (e.value == u"Size") {
                if (haveSize) return Error(u"Unexpected section 'Size' encountered");
                std::u16string text;
                if (!ReadValue(text)) return false;
                if (text.empty() || !SorvanCommon::StringToIntW(text, size) || size < 0)
                    return Error(u"Invalid value specified for element 'Size'");
                haveSize = true;
            } else if (e.value == u"Hash") {
                if (haveHash) return Error(u"Unexpected section 'Hash' encountered");
                if (!ReadValue(hash)) return false;
                if (hash.empty()) return Error(u"Invalid value specified for element 'Hash'");
                haveHash = true;
            }
        } else if (e.type == XMLElement::kText) {
            return Error(u"Unexpected element '" + e.value + u"' encountered");
        } else if (e.type == XMLElement::kCData) {
            return Error(u"Unexpected CDATA section encountered");
        }
    }
    if (!haveSize) return Error(u"Missing required section 'Size'");
    if (!haveHash) return Error(u"Missing required section 'Hash'");
    return true;
}

bool ContentUpdateManifestParser::GetPlatforms(std::vector<IContentVersionInformation*>& out,
                                               const std::u16string& name) const {
    auto range = mPlatforms.equal_range(SorvanCommon::WStringToUpper(name));
    for (auto it = range.first; it != range.second; ++it) {
        it->second->AddRef();
        out.push_back(it->second);
    }
    return true;
}

} // namespace DynamicContent
