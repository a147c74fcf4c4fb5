#include "novaloft/common/XMLParser.h"

#include <cstdio>

#include "novaloft/common/Helpers.h"
#include "novaloft/common/LittleEndian.h"

namespace SorvanCommon {

namespace {

bool IsWhite(char16_t c) {
    return c == u' ' || (c >= 9 && c <= 13);
}

} // namespace

void XMLParser::Reset() {
    mSection.clear();
    mDepth = 0;
    mLineNum = 1;
    mFailed = false;
    mErrorText.clear();
    mBinaryState = 0;
    mBinaryEnd = false;
    mBitBuffer.reset();
}

void XMLParser::SetError(const std::u16string& text) {
    mFailed = true;
    mErrorText = text;
}

bool XMLParser::OpenFile(const std::string& path) {
    if (!EncodingParser::OpenFile(path)) {
        mLineNum = 0;
        SetError(u"Unable to open file " + StringToWString(path));
        return false;
    }
    mFileName = path;
    Reset();
    mBinaryState = 1;
    mPacked = 0;
    mStringTable.clear();
    static const char16_t kMagic[] = u"BINXML";
    std::u16string read;
    bool binary = true;
    for (int i = 0; i < 6; ++i) {
        char16_t c;
        if (GetChar(&c) != kOk) {
            binary = false;
            break;
        }
        read += c;
        if (c != kMagic[i]) {
            binary = false;
            break;
        }
    }
    if (!binary) {
        mBinaryState = 0;
        for (size_t i = read.size(); i-- > 0;)
            PutChar(read[i]);
        return true;
    }
    mLineNum = 0;
    CloseFile();
    mFile = std::fopen(path.c_str(), "rb");
    if (!mFile || std::fseek(mFile, 6, SEEK_SET) != 0) {
        SetError(u"Unable to open file " + StringToWString(path));
        return false;
    }
    return true;
}

void XMLParser::SetStringSource(const std::string& bytes) {
    EncodingParser::SetStringSource(bytes);
    Reset();
}

void XMLParser::SetStringSourceW(const std::u16string& text) {
    EncodingParser::SetStringSourceW(text);
    Reset();
}

void XMLParser::BeginElement(XMLElement& e) {
    e.type = XMLElement::kNone;
    e.section = mSection;
    e.value.clear();
    e.rawValue.clear();
    e.text.clear();
    e.attributes.clear();
    e.rawAttributes.clear();
    e.attributeOrder.clear();
    e.rawAttributeOrder.clear();
}

bool XMLParser::AddAttribute(XMLElement& e, const std::u16string& name, const std::u16string& value) {
    if (name == u"/") return true;
    auto store = [](std::map<std::u16string, std::u16string>& map, std::list<std::u16string>& order,
                    const std::u16string& key, const std::u16string& val) {
        auto found = map.find(key);
        if (found != map.end()) {
            order.remove(key);
            found->second = val;
        } else {
            map.emplace(key, val);
        }
        order.push_back(key);
    };
    store(e.attributes, e.attributeOrder, XMLDecodeString(name), XMLDecodeString(value));
    store(e.rawAttributes, e.rawAttributeOrder, name, value);
    return true;
}

// Nesting is bounded: every element carries the path of its open tags, so a downloaded document that
// only opens tags would cost time and memory with the square of its length.
bool XMLParser::OpenSection(const std::u16string& name) {
    if (mDepth >= kMaxDepth) {
        SetError(u"Elements Nested Too Deep");
        return false;
    }
    if (!mSection.empty()) mSection += u'/';
    ++mDepth;
    mSection += name;
    return true;
}

// The open name is the path's last component, behind its last "/": a name written with a "/" in it counts
// as two components.
bool XMLParser::EndTagMatches(const std::u16string& name) {
    if (mSection.empty()) {
        SetError(u"Unexpected End");
        return false;
    }
    const size_t slash = mSection.rfind(u'/');
    const size_t start = slash == std::u16string::npos ? 0 : slash + 1;
    if (mSection.compare(start, std::u16string::npos, name) != 0) {
        SetError(u"End '" + name + u"' Doesn't Match Start '" + mSection.substr(start) + u"'");
        return false;
    }
    if (mDepth > 0) --mDepth;
    mSection.resize(start == 0 ? 0 : start - 1);
    return true;
}

bool XMLParser::NextElement(XMLElement& element) {
    if (mBinaryState != 0) return NextBinaryElement(element);
    return NextTextElement(element);
}

bool XMLParser::NextTextElement(XMLElement& e) {
    for (;;) {
        BeginElement(e);
        bool inQuotes = false, quoteClosed = false, pendingSpace = false, inAttributes = false,
             afterEquals = false;
        std::u16string attrName, attrValue, lastAttrName;
        bool finished = false;
        while (!finished) {
            char16_t c = 0;
            int status = GetChar(&c);
            if (status == kInvalid) {
                SetError(u"Illegal Character");
                return false;
            }
            if (status == kNoOut) {
                SetError(u"Internal Error");
                return false;
            }
            if (status != kOk) {
                if (e.type != XMLElement::kNone) SetError(u"Unexpected End of File");
                return false;
            }
            if (c == 0x0A) ++mLineNum;
            if (e.type == XMLElement::kComment) {
                e.text += c;
                size_t n = e.text.size();
                if (c == u'>' && n >= 3 && e.text[n - 2] == u'-' && e.text[n - 3] == u'-') {
                    e.text.erase(e.text.end() - 3, e.text.end());
                    finished = true;
                }
                continue;
            }
            if (e.type == XMLElement::kInstruction) {
                std::u16string& target = (!e.text.empty() || IsWhite(c)) ? e.text : e.value;
                target += c;
                size_t n = target.size();
                if (c == u'>' && n >= 2 && target[n - 2] == u'?') {
                    target.erase(target.end() - 2, target.end());
                    finished = true;
                }
                continue;
            }
            if (e.type == XMLElement::kCData) {
                e.value += c;
                size_t n = e.value.size();
                if (n >= 3 && c == u'>' && e.value[n - 2] == u']' && e.value[n - 3] == u']') {
                    e.value.erase(e.value.end() - 3, e.value.end());
                    e.rawValue = e.value;
                    return true;
                }
                continue;
            }
            bool content = false;
            if (c == u'"') {
                inQuotes = !inQuotes;
                if (e.type == XMLElement::kNone || e.type == XMLElement::kText) content = true;
                if (!inQuotes) quoteClosed = true;
            } else if (inQuotes) {
                content = true;
            } else if (c == u'<') {
                if (e.type == XMLElement::kText) {
                    PutChar(c);
                    finished = true;
                } else if (e.type == XMLElement::kNone) {
                    e.type = XMLElement::kStart;
                } else {
                    SetError(u"Unexpected '<'");
                    return false;
                }
            } else if (c == u'>') {
                if (e.type == XMLElement::kStart) {
                    bool selfClosing = false;
                    if (attrName == u"/") {
                        selfClosing = true;
                    } else {
                        if (!attrName.empty()) {
                            lastAttrName = attrName;
                            AddAttribute(e, attrName, attrValue);
                            attrName.clear();
                            attrValue.clear();
                        }
                        if (lastAttrName.empty()) {
                            if (!e.value.empty() && e.value.back() == u'/') {
                                e.value.pop_back();
                                selfClosing = true;
                            }
                        } else {
                            auto raw = e.rawAttributes.find(lastAttrName);
                            if (raw != e.rawAttributes.end() && !raw->second.empty() &&
                                raw->second.back() == u'/') {
                                std::u16string trimmed = raw->second.substr(0, raw->second.size() - 1);
                                AddAttribute(e, lastAttrName, trimmed);
                                selfClosing = true;
                            }
                        }
                    }
                    if (!OpenSection(e.value)) return false;
                    if (selfClosing) {
                        PutString(u"</" + e.value + u">");
                        attrName.clear();
                    }
                    finished = true;
                } else if (e.type == XMLElement::kEnd) {
                    if (!EndTagMatches(e.value)) return false;
                    finished = true;
                } else {
                    SetError(u"Unexpected '>'");
                    return false;
                }
            } else if (c == u'/' && e.type == XMLElement::kStart && e.value.empty()) {
                e.type = XMLElement::kEnd;
            } else if (c == u'?' && e.type == XMLElement::kStart && e.value.empty()) {
                e.type = XMLElement::kInstruction;
            } else if (IsWhite(c)) {
                if (!e.value.empty()) pendingSpace = true;
            } else if (c <= 0x20) {
                SetError(u"Illegal Character");
                return false;
            } else {
                content = true;
            }
            if (!content) continue;
            if (e.type == XMLElement::kNone) e.type = XMLElement::kText;
            if (e.type == XMLElement::kStart) {
                if (pendingSpace) {
                    if (!inAttributes) {
                        inAttributes = true;
                        afterEquals = false;
                    } else if (!inQuotes) {
                        if ((!afterEquals && c != u'=') ||
                            (afterEquals && (!attrValue.empty() || quoteClosed))) {
                            AddAttribute(e, attrName, attrValue);
                            attrName.clear();
                            attrValue.clear();
                            lastAttrName.clear();
                        }
                        afterEquals = false;
                    }
                    pendingSpace = false;
                }
                if (!inAttributes) {
                    e.value += c;
                    if (e.value == u"!--") {
                        e.type = XMLElement::kComment;
                    } else if (e.value == u"![CDATA[") {
                        e.value.clear();
                        e.type = XMLElement::kCData;
                    }
                } else if (!inQuotes && c == u'=') {
                    afterEquals = true;
                    quoteClosed = false;
                } else if (afterEquals) {
                    attrValue += c;
                } else {
                    attrName += c;
                }
            } else {
                if (pendingSpace) {
                    e.value += u' ';
                    pendingSpace = false;
                }
                e.value += c;
            }
        }
        if (!attrName.empty()) AddAttribute(e, attrName, attrValue);
        e.rawValue = e.value;
        e.value = XMLDecodeString(e.value);
        if (e.type != XMLElement::kComment) return true;
    }
}

// ---- binary documents ----

bool XMLParser::ReadByte(uint8_t& value) {
    return mFile && std::fread(&value, 1, 1, mFile) == 1;
}

bool XMLParser::ReadU16(uint16_t& value) {
    uint8_t b[2];
    if (!mFile || std::fread(b, 1, 2, mFile) != 2) return false;
    value = LoadLE16(b);
    return true;
}

bool XMLParser::ReadU32(uint32_t& value) {
    uint8_t b[4];
    if (!mFile || std::fread(b, 1, 4, mFile) != 4) return false;
    value = LoadLE32(b);
    return true;
}

// Plain counts: a byte, 255 meaning a u32 follows. Packed: a number.
bool XMLParser::ReadBinaryCount(uint32_t& value) {
    if (mPacked) return mBitBuffer->ReadNumber(value);
    uint8_t b;
    if (!ReadByte(b)) return false;
    if (b != 255) {
        value = b;
        return true;
    }
    return ReadU32(value);
}

bool DecodeUTF8String(const std::string& bytes, std::u16string& out) {
    EncodingParser decoder;
    decoder.SetEncodingType(EncodingParser::kUTF8);
    decoder.SetStringSource(bytes);
    out.clear();
    while (!decoder.EndOfFile()) {
        char16_t c;
        int status = decoder.GetChar(&c);
        if (status == EncodingParser::kOk)
            out += c;
        else if (status != EncodingParser::kEnd)
            return false;
    }
    return true;
}

bool XMLParser::ReadBinaryHeader() {
    if (mBinaryState != 1) return true;
    uint8_t packing;
    if (!ReadByte(packing)) {
        SetError(u"Unexpected End of File");
        return false;
    }
    if (packing > 1) {
        SetError(u"File Corrupted");
        return false;
    }
    mPacked = packing;
    if (mPacked) {
        mBitBuffer = std::make_unique<BitBuffer>();
        uint8_t block[512];
        size_t got;
        while ((got = std::fread(block, 1, sizeof block, mFile)) > 0)
            mBitBuffer->AppendBytes(block, got);
    }
    uint32_t count;
    bool ok = mPacked ? mBitBuffer->ReadNumber(count) : ReadU32(count);
    for (uint32_t i = 0; ok && i < count; ++i) {
        std::string bytes;
        if (mPacked) {
            ok = mBitBuffer->ReadString(bytes);
        } else {
            uint32_t length;
            ok = ReadBinaryCount(length);
            for (uint32_t k = 0; ok && k < length; ++k) {
                uint8_t b;
                ok = ReadByte(b);
                bytes += char(b);
            }
        }
        std::u16string text;
        ok = ok && DecodeUTF8String(bytes, text);
        if (ok) mStringTable.push_back(text);
    }
    if (!ok) {
        SetError(u"File Corrupted");
        return false;
    }
    mBinaryState = 2;
    return true;
}

bool XMLParser::ReadStringRef(std::u16string& out) {
    uint32_t index;
    size_t size = mStringTable.size();
    if (mPacked) {
        if (!mBitBuffer->ReadNumber(index)) return false;
    } else if (size < 256) {
        uint8_t b;
        if (!ReadByte(b)) return false;
        index = b;
    } else if (size < 65536) {
        uint16_t w;
        if (!ReadU16(w)) return false;
        index = w;
    } else if (!ReadU32(index)) {
        return false;
    }
    if (index >= size) return false;
    out = mStringTable[index];
    return true;
}

bool XMLParser::NextBinaryElement(XMLElement& e) {
    if (mBinaryState == 1 && !ReadBinaryHeader()) return false;
    BeginElement(e);
    if (mFailed || mBinaryEnd) return false;
    uint32_t tag;
    if (mPacked) {
        uint8_t bits = 0;
        if (!mBitBuffer->ReadBits(&bits, 3)) {
            SetError(u"Unexpected End of File");
            return false;
        }
        tag = bits;
    } else {
        uint8_t b;
        if (!ReadByte(b)) {
            if (!mFile || std::feof(mFile)) return false;
            SetError(u"Unexpected End of File");
            return false;
        }
        tag = b;
    }
    auto corrupted = [this]() {
        SetError(u"File Corrupted");
        return false;
    };
    switch (tag) {
    case 4:
        e.type = XMLElement::kInstruction;
        if (!ReadStringRef(e.rawValue) || !ReadStringRef(e.text)) return corrupted();
        break;
    case 6:
        e.type = XMLElement::kCData;
        if (!ReadStringRef(e.rawValue)) return corrupted();
        break;
    case 1: {
        e.type = XMLElement::kStart;
        uint32_t count;
        if (!ReadStringRef(e.rawValue) || !ReadBinaryCount(count)) return corrupted();
        for (uint32_t i = 0; i < count; ++i) {
            std::u16string name, value;
            if (!ReadStringRef(name) || !ReadStringRef(value)) return corrupted();
            AddAttribute(e, name, value);
        }
        if (!OpenSection(e.rawValue)) return false;
        break;
    }
    case 3:
        e.type = XMLElement::kText;
        if (!ReadStringRef(e.rawValue)) return corrupted();
        break;
    case 2:
        e.type = XMLElement::kEnd;
        if (!ReadStringRef(e.rawValue)) return corrupted();
        if (!EndTagMatches(e.rawValue)) return false;
        break;
    default:
        if (mPacked && tag == 0 && mBitBuffer->GetRemainingBits() < 8) {
            mBinaryEnd = true;
            return false;
        }
        return corrupted();
    }
    e.value = XMLDecodeString(e.rawValue);
    return true;
}

} // namespace SorvanCommon
