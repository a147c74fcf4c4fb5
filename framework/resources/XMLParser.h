#pragma once

#include <map>
#include <string>
#include <vector>

#include "framework/resources/EncodingParser.h"

namespace Sorvan {

class XMLElement {
public:
    enum {
        XML_NONE = 0,
        XML_START_TAG = 1,
        XML_END_TAG = 2,
        XML_TEXT = 3,
        XML_INSTRUCTION = 4,
        XML_COMMENT = 5,
    };
    using AttributeMap = std::map<std::wstring, std::wstring>;

    int mType = XML_NONE;
    std::wstring mSection;
    std::wstring mValue;
    std::wstring mValueRaw;
    std::wstring mText;
    AttributeMap mAttributes;
    AttributeMap mAttributesRaw;
    // Attribute names in the order first seen.
    std::vector<std::wstring> mAttributeOrder;
    std::vector<std::wstring> mAttributeOrderRaw;

    void Clear();
    // The decoded value of an attribute, or null.
    const std::wstring* GetAttribute(const std::wstring& name) const;
};

// The framework's pull parser for its own XML files (not a conforming parser:
// no DTD, CDATA or namespaces).
class XMLParser : public EncodingParser {
public:
    XMLParser() = default;
    ~XMLParser() override = default;

    bool OpenFile(const std::string& fileName) override;
    void SetStringSource(const std::wstring& source) override;
    virtual bool NextElement(XMLElement* element);

    // Elements nest at most this deep; deeper nesting fails with "Elements Nested Too Deep".
    static constexpr size_t kMaxDepth = 256;

    bool HasFailed() const { return mHasFailed; }
    std::wstring GetErrorText() const { return mErrorText; }
    int GetCurrentLineNum() const { return mLineNum; }
    std::string GetFileName() const { return mFileName; }

private:
    bool Fail(const std::wstring& text);
    void Reset();

    std::string mFileName;
    std::wstring mErrorText;
    int mLineNum = 0;
    bool mHasFailed = false;
    std::wstring mSection;
    size_t mDepth = 0; // start tags open, for the nesting bound
};

} // namespace Sorvan
