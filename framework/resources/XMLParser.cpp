#include "framework/resources/XMLParser.h"

#include <cwctype>

#include "framework/core/StringUtil.h"

namespace Sorvan {

void XMLElement::Clear() {
    *this = XMLElement();
}

const std::wstring* XMLElement::GetAttribute(const std::wstring& name) const {
    auto it = mAttributes.find(name);
    return it == mAttributes.end() ? nullptr : &it->second;
}

void XMLParser::Reset() {
    mSection.clear();
    mDepth = 0;
    mErrorText.clear();
    mLineNum = 1;
    mHasFailed = false;
}

bool XMLParser::OpenFile(const std::string& fileName) {
    if (!EncodingParser::OpenFile(fileName)) {
        // A failed open starts a new report; the file name stays the last
        // one opened.
        mLineNum = 0;
        mErrorText = L"Unable to open file " + StringToWString(fileName);
        mHasFailed = true;
        return false;
    }
    mFileName = fileName;
    Reset();
    return true;
}

void XMLParser::SetStringSource(const std::wstring& source) {
    Reset();
    EncodingParser::SetStringSource(source);
}

bool XMLParser::Fail(const std::wstring& text) {
    // Only the first error is kept, with the line it happened on.
    if (!mHasFailed) {
        mErrorText = text;
        mHasFailed = true;
    }
    return false;
}

namespace {

bool EndsWith(const std::wstring& s, const wchar_t* tail) {
    std::wstring t(tail);
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

} // namespace

bool XMLParser::NextElement(XMLElement* e) {
    if (mHasFailed) return false;
    for (;;) {
        e->Clear();
        e->mType = XMLElement::XML_NONE;
        e->mSection = mSection;

        bool inQuote = false, quoteClosed = false, spacePending = false, inAttributes = false,
             afterEquals = false;
        std::wstring attrName, attrValue;
        const std::wstring* lastAddedName = nullptr;
        std::wstring lastAddedKeyDecoded, lastAddedKeyRaw;

        auto addAttribute = [&]() {
            std::wstring name = XMLDecodeString(attrName), value = XMLDecodeString(attrValue);
            if (e->mAttributes.find(name) == e->mAttributes.end() && name != L"/")
                e->mAttributeOrder.push_back(name);
            e->mAttributes[name] = value;
            if (e->mAttributesRaw.find(attrName) == e->mAttributesRaw.end() && attrName != L"/")
                e->mAttributeOrderRaw.push_back(attrName);
            e->mAttributesRaw[attrName] = attrValue;
            lastAddedKeyDecoded = name;
            lastAddedKeyRaw = attrName;
            lastAddedName = &lastAddedKeyDecoded;
            attrName.clear();
            attrValue.clear();
            afterEquals = false;
        };

        bool complete = false;
        while (!complete) {
            wchar_t c = 0;
            switch (GetChar(&c)) {
            case ENC_INVALID_CHAR:
                return Fail(L"Illegal Character");
            case ENC_FAILURE:
                return Fail(L"Internal Error");
            case ENC_END_OF_INPUT:
                if (e->mType != XMLElement::XML_NONE) return Fail(L"Unexpected End of File");
                return false;
            case ENC_OK:
                break;
            }
            if (c == L'\n') ++mLineNum;

            if (e->mType == XMLElement::XML_COMMENT) {
                e->mText += c;
                if (c == L'>' && EndsWith(e->mText, L"-->")) {
                    e->mText.resize(e->mText.size() - 3);
                    complete = true;
                }
                continue;
            }
            if (e->mType == XMLElement::XML_INSTRUCTION) {
                std::wstring& target = (!e->mText.empty() || std::iswspace(wint_t(c))) ? e->mText : e->mValue;
                target += c;
                if (c == L'>' && EndsWith(target, L"?>")) {
                    target.resize(target.size() - 2);
                    complete = true;
                }
                continue;
            }

            bool inTag = e->mType == XMLElement::XML_START_TAG || e->mType == XMLElement::XML_END_TAG;
            if (c == L'"') {
                inQuote = !inQuote;
                if (!inQuote) quoteClosed = true;
                if (inTag) continue;
            } else if (!inQuote) {
                if (c == L'<') {
                    if (e->mType == XMLElement::XML_NONE) {
                        e->mType = XMLElement::XML_START_TAG;
                        continue;
                    }
                    if (e->mType == XMLElement::XML_TEXT) {
                        PutChar(c);
                        complete = true;
                        continue;
                    }
                    return Fail(L"Unexpected '<'");
                }
                if (c == L'>') {
                    if (e->mType == XMLElement::XML_START_TAG) {
                        bool selfClosing = false;
                        bool pending = !attrName.empty() || !attrValue.empty() || afterEquals;
                        if (attrName == L"/") {
                            selfClosing = true;
                        } else {
                            lastAddedName = nullptr;
                            if (pending) addAttribute();
                            if (lastAddedName) {
                                std::wstring& decoded = e->mAttributes[lastAddedKeyDecoded];
                                std::wstring& raw = e->mAttributesRaw[lastAddedKeyRaw];
                                if (EndsWith(decoded, L"/") || EndsWith(raw, L"/")) {
                                    if (EndsWith(decoded, L"/")) decoded.pop_back();
                                    if (EndsWith(raw, L"/")) raw.pop_back();
                                    selfClosing = true;
                                }
                            } else if (!pending && EndsWith(e->mValue, L"/")) {
                                e->mValue.pop_back();
                                selfClosing = true;
                            }
                        }
                        // Every element carries the path of the open tags: a document that only opens tags
                        // would cost time and memory with the square of its length.
                        if (mDepth >= kMaxDepth) return Fail(L"Elements Nested Too Deep");
                        if (selfClosing) PutString(L"</" + e->mValue + L">");
                        if (!mSection.empty()) mSection += L'/';
                        ++mDepth;
                        mSection += e->mValue;
                    } else if (e->mType == XMLElement::XML_END_TAG) {
                        if (mSection.empty()) return Fail(L"Unexpected End");
                        // The path's last component, behind its last "/" (a name written with a "/" in
                        // it counts as two components). Searched from the end, so the cost does not grow
                        // with the depth.
                        const size_t slash = mSection.rfind(L'/');
                        const size_t start = slash == std::wstring::npos ? 0 : slash + 1;
                        if (mSection.compare(start, std::wstring::npos, e->mValue) != 0)
                            return Fail(L"End '" + e->mValue + L"' Doesn't Match Start '" +
                                        mSection.substr(start) + L"'");
                        if (mDepth > 0) --mDepth;
                        mSection.resize(start == 0 ? 0 : start - 1);
                    } else {
                        return Fail(L"Unexpected '>'");
                    }
                    complete = true;
                    continue;
                }
                if (c == L'/' && e->mType == XMLElement::XML_START_TAG && e->mValue.empty()) {
                    e->mType = XMLElement::XML_END_TAG;
                    continue;
                }
                if (c == L'?' && e->mType == XMLElement::XML_START_TAG && e->mValue.empty()) {
                    e->mType = XMLElement::XML_INSTRUCTION;
                    continue;
                }
                if (std::iswspace(wint_t(c))) {
                    if (!e->mValue.empty()) spacePending = true;
                    if (e->mType == XMLElement::XML_START_TAG && e->mValue == L"!--")
                        e->mType = XMLElement::XML_COMMENT;
                    continue;
                }
                if (c <= 0x20) return Fail(L"Illegal Character");
            }

            // Store the character.
            if (e->mType == XMLElement::XML_NONE) e->mType = XMLElement::XML_TEXT;
            if (e->mType == XMLElement::XML_START_TAG) {
                if (spacePending) {
                    spacePending = false;
                    if (!inAttributes) {
                        inAttributes = true;
                        afterEquals = false;
                    } else if ((afterEquals && (!attrValue.empty() || quoteClosed)) ||
                               (!afterEquals && c != L'=')) {
                        addAttribute();
                    }
                }
                if (inAttributes) {
                    // An "=" inside a quoted value is part of the value: taken as the sign between name
                    // and value it would be dropped, and a value such as "a=b" (the query of an address)
                    // would come out as "ab".
                    if (c == L'=' && !inQuote) {
                        afterEquals = true;
                        quoteClosed = false;
                    } else if (afterEquals) {
                        attrValue += c;
                    } else {
                        attrName += c;
                    }
                } else {
                    e->mValue += c;
                }
            } else {
                if (spacePending) {
                    e->mValue += L' ';
                    spacePending = false;
                }
                e->mValue += c;
            }
        }

        e->mValueRaw = e->mValue;
        e->mValue = XMLDecodeString(e->mValueRaw);
        if (e->mType == XMLElement::XML_COMMENT) continue;
        return true;
    }
}

} // namespace Sorvan
