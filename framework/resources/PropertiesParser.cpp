#include "framework/resources/PropertiesParser.h"

#include "framework/core/StringUtil.h"
#include "framework/resources/Buffer.h"
#include "framework/resources/XMLParser.h"

namespace Sorvan {

PropertiesParser::PropertiesParser(PropertiesTarget* app) : mApp(app) {}

PropertiesParser::~PropertiesParser() {
    delete mXMLParser;
}

void PropertiesParser::Fail(const std::wstring& message) {
    if (mHasFailed) return;
    mError = message;
    if (mXMLParser) {
        int line = mXMLParser->GetCurrentLineNum();
        if (line > 0) mError += L" on Line " + std::to_wstring(line);
        std::string file = mXMLParser->GetFileName();
        if (!file.empty()) mError += L" in File '" + StringToWString(file) + L"'";
    }
    mHasFailed = true;
}

// The document ended inside an element. The XML parser reports nothing for
// that, so a cut-off file would otherwise pass as a whole one.
bool PropertiesParser::InputEnded() {
    if (!mXMLParser->HasFailed()) Fail(L"Unexpected End of File");
    return false;
}

namespace {

std::string IdOf(const XMLElement& e) {
    const std::wstring* id = e.GetAttribute(L"id");
    return id ? WStringToString(*id) : std::string();
}

} // namespace

bool PropertiesParser::ParseSingleElement(std::wstring* out) {
    out->clear();
    XMLElement e;
    for (;;) {
        if (!mXMLParser->NextElement(&e)) return InputEnded();
        switch (e.mType) {
        case XMLElement::XML_TEXT:
            *out = e.mValue;
            break;
        case XMLElement::XML_START_TAG:
            Fail(L"Unexpected Section: '" + e.mValue + L"'");
            return false;
        case XMLElement::XML_END_TAG:
            return true;
        default:
            break;
        }
    }
}

bool PropertiesParser::ParseStringArray(std::vector<std::string>* out) {
    XMLElement e;
    for (;;) {
        if (!mXMLParser->NextElement(&e)) return InputEnded();
        switch (e.mType) {
        case XMLElement::XML_START_TAG: {
            if (e.mValue != L"String") {
                Fail(L"Invalid Section '" + e.mValue + L"'");
                return false;
            }
            std::wstring text;
            if (!ParseSingleElement(&text)) return false;
            out->push_back(WStringToString(text));
            break;
        }
        case XMLElement::XML_TEXT:
            Fail(L"Element Not Expected '" + e.mValue + L"'");
            return false;
        case XMLElement::XML_END_TAG:
            return true;
        default:
            break;
        }
    }
}

bool PropertiesParser::ParseProperties() {
    XMLElement e;
    for (;;) {
        if (!mXMLParser->NextElement(&e)) return InputEnded();
        if (e.mType == XMLElement::XML_END_TAG) return true;
        if (e.mType == XMLElement::XML_TEXT) {
            Fail(L"Element Not Expected '" + e.mValue + L"'");
            return false;
        }
        if (e.mType != XMLElement::XML_START_TAG) continue;

        std::string id = IdOf(e);
        const std::wstring& name = e.mValue;
        if (name == L"StringArray") {
            std::vector<std::string> list;
            if (!ParseStringArray(&list)) return false;
            mApp->InsertStringVector(id, list);
            continue;
        }
        if (name != L"String" && name != L"Boolean" && name != L"Integer" && name != L"Double") {
            Fail(L"Invalid Section '" + name + L"'");
            return false;
        }
        std::wstring kind = name;
        std::wstring text;
        if (!ParseSingleElement(&text)) return false;
        if (kind == L"String") {
            mApp->SetString(id, text);
        } else if (kind == L"Boolean") {
            std::wstring upper = UpperCaseW(text);
            if (upper == L"1" || upper == L"YES" || upper == L"ON" || upper == L"TRUE") {
                mApp->SetBoolean(id, true);
            } else if (upper == L"0" || upper == L"NO" || upper == L"OFF" || upper == L"FALSE") {
                mApp->SetBoolean(id, false);
            } else {
                Fail(L"Invalid Boolean Value: '" + upper + L"'");
                return false;
            }
        } else if (kind == L"Integer") {
            int value;
            if (!WStringToInt(text, &value)) {
                Fail(L"Invalid Integer Value: '" + text + L"'");
                return false;
            }
            mApp->SetInteger(id, value);
        } else {
            double value;
            if (!WStringToDouble(text, &value)) {
                Fail(L"Invalid Double Value: '" + text + L"'");
                return false;
            }
            mApp->SetDouble(id, value);
        }
    }
}

bool PropertiesParser::ParsePropertiesBuffer(const Buffer& buffer) {
    mError.clear();
    mHasFailed = false;
    delete mXMLParser;
    mXMLParser = new XMLParser;
    mXMLParser->SetStringSource(buffer.UTF8ToWideString());
    XMLElement e;
    while (mXMLParser->NextElement(&e)) {
        if (e.mType == XMLElement::XML_START_TAG) {
            if (e.mValue != L"Properties") {
                Fail(L"Invalid Section '" + e.mValue + L"'");
                break;
            }
            if (!ParseProperties()) break;
        } else if (e.mType == XMLElement::XML_TEXT) {
            Fail(L"Element Not Expected '" + e.mValue + L"'");
            break;
        }
    }
    if (mXMLParser->HasFailed()) Fail(mXMLParser->GetErrorText());
    delete mXMLParser;
    mXMLParser = nullptr;
    return !mHasFailed;
}

} // namespace Sorvan
