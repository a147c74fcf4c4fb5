#pragma once
// A streaming reader of text and binary XML-like documents: one element per
// NextElement call.
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "novaloft/common/BitBuffer.h"
#include "novaloft/common/EncodingParser.h"

namespace SorvanCommon {

struct XMLElement {
    enum Type { kNone = 0, kStart = 1, kEnd = 2, kText = 3, kInstruction = 4, kComment = 5, kCData = 6 };
    int type = kNone;
    std::u16string section;
    std::u16string value;
    std::u16string rawValue;
    std::u16string text;
    std::map<std::u16string, std::u16string> attributes;
    std::map<std::u16string, std::u16string> rawAttributes;
    std::list<std::u16string> attributeOrder;    // keys of attributes, in the order last set
    std::list<std::u16string> rawAttributeOrder; // keys of rawAttributes
};

class XMLParser : public EncodingParser {
public:
    XMLParser() = default;
    ~XMLParser() override = default;

    bool OpenFile(const std::string& path) override;
    void SetStringSource(const std::string& bytes) override;
    void SetStringSourceW(const std::u16string& text) override;
    virtual bool NextElement(XMLElement& element);

    void Reset();
    void SetError(const std::u16string& text);
    bool AddAttribute(XMLElement& element, const std::u16string& name, const std::u16string& value);

    // Elements nest at most this deep; deeper nesting fails with "Elements Nested Too Deep".
    static constexpr size_t kMaxDepth = 256;

    bool HasFailed() const { return mFailed; }
    const std::u16string& GetErrorText() const { return mErrorText; }
    int GetCurrentLineNum() const { return mLineNum; }
    const std::string& GetFileName() const { return mFileName; }

private:
    bool NextTextElement(XMLElement& element);
    bool NextBinaryElement(XMLElement& element);
    bool ReadBinaryHeader();
    bool ReadStringRef(std::u16string& out);
    bool ReadU32(uint32_t& value);
    bool ReadU16(uint16_t& value);
    bool ReadByte(uint8_t& value);
    bool ReadBinaryCount(uint32_t& value);
    bool EndTagMatches(const std::u16string& name);
    void BeginElement(XMLElement& element);
    bool OpenSection(const std::u16string& name);

    std::string mFileName;
    std::u16string mErrorText;
    int mLineNum = 0;
    bool mFailed = false;
    std::u16string mSection;
    size_t mDepth = 0; // start tags opened and not yet closed
    int mBinaryState = 0;
    uint8_t mPacked = 0;
    std::vector<std::u16string> mStringTable;
    std::unique_ptr<BitBuffer> mBitBuffer;
    bool mBinaryEnd = false;
};

bool DecodeUTF8String(const std::string& bytes, std::u16string& out);

} // namespace SorvanCommon
