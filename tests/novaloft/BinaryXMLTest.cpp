#include <gtest/gtest.h>

#include <set>

#include "novaloft/common/BitBuffer.h"
#include "novaloft/common/XMLParser.h"
#include "tests/novaloft/NovaloftTestSupport.h"

namespace {

using namespace SorvanCommon;
using namespace NovaloftTest;

// Builds the bit stream of a packed document and lays it out as file bytes:
// complete groups of four stream bytes are stored as little-endian words
// whose most significant bit comes first; the rest follow in order.
class StreamWriter {
public:
    void Bits(uint32_t value, int n) {
        for (int i = n - 1; i >= 0; --i)
            mBits.push_back((value >> i) & 1);
    }
    void Number(uint32_t v) {
        int k = 0;
        while (k < 4 && ((v >> (24 - 8 * k)) & 0xFF) == 0)
            ++k;
        Bits(0, 1);
        for (int i = 0; i < k; ++i)
            Bits(1, 1);
        if (k < 4) Bits(0, 1);
        for (int byte = 3 - k; byte >= 0 && k < 4; --byte)
            Bits((v >> (8 * byte)) & 0xFF, 8);
    }
    void NumberLong(uint32_t v) // the k = 0 form: least significant byte first
    {
        Bits(0, 2);
        for (int byte = 0; byte < 4; ++byte)
            Bits((v >> (8 * byte)) & 0xFF, 8);
    }
    void String(const std::string& s) {
        Bits(0, 2);
        Bits(uint32_t(s.size()), 32);
        for (size_t chunk = 0; chunk < s.size(); chunk += 256) {
            size_t n = std::min<size_t>(256, s.size() - chunk);
            size_t i = 0;
            for (; i + 4 <= n; i += 4)
                for (int b = 3; b >= 0; --b)
                    Bits(uint8_t(s[chunk + i + size_t(b)]), 8);
            for (; i < n; ++i)
                Bits(uint8_t(s[chunk + i]), 8);
        }
    }
    size_t Size() const { return mBits.size(); }
    std::string FileBytes() const {
        std::vector<uint8_t> stream((mBits.size() + 7) / 8, 0);
        for (size_t k = 0; k < mBits.size(); ++k)
            if (mBits[k]) stream[k / 8] |= uint8_t(0x80 >> (k % 8));
        std::string out;
        size_t i = 0;
        for (; i + 4 <= stream.size(); i += 4)
            for (int b = 3; b >= 0; --b)
                out += char(stream[i + size_t(b)]);
        for (; i < stream.size(); ++i)
            out += char(stream[i]);
        return out;
    }

private:
    std::vector<int> mBits;
};

std::vector<std::string> Read(const std::string& fileBytes, std::string* error) {
    TempDir dir;
    WriteText(dir / "doc.bin", fileBytes);
    XMLParser parser;
    EXPECT_TRUE(parser.OpenFile(dir / "doc.bin"));
    EXPECT_EQ(parser.GetCurrentLineNum(), 0);
    std::vector<std::string> out;
    XMLElement e;
    while (parser.NextElement(e)) {
        std::string line =
            std::to_string(e.type) + "|" + N(e.section) + "|" + N(e.value) + "|" + N(e.text) + "|";
        for (auto& key : e.attributeOrder)
            line += N(key) + "=" + N(e.attributes.at(key)) + ";";
        out.push_back(line);
    }
    *error = parser.HasFailed() ? N(parser.GetErrorText()) : "";
    // a failed or finished parser stays so
    EXPECT_FALSE(parser.NextElement(e));
    return out;
}

std::string Plain(const std::string& table, const std::string& records) {
    return std::string("BINXML\0", 7) + table + records;
}

std::string U32(uint32_t v) {
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

TEST(BinaryXML, PlainDocuments) {
    struct Case {
        std::string bytes;
        std::vector<std::string> elements;
        std::string error;
    };
    const std::string oneA = U32(1) + "\x01"
                                      "a";
    const Case cases[] = {
        {Plain(oneA, std::string("\x01\x00\x00\x02\x00", 5)), {"1||a||", "2|a|a||"}, ""},
        {Plain(U32(1) + "\xFF" + U32(1) + "a", std::string("\x01\x00\x00\x02\x00", 5)),
         {"1||a||", "2|a|a||"},
         ""},
        {Plain(U32(3) + "\x01"
                        "a\x01"
                        "b\x05"
                        "a&lt;",
               std::string("\x01\x00\x01\x01\x02\x03\x02\x06\x02\x04\x00\x02\x02\x00", 14)),
         {"1||a||b=a<;", "3|a|a<||", "6|a|a<||", "4|a|a|a&lt;|", "2|a|a||"},
         ""},
        {Plain(oneA, std::string("\x02\x00", 2)), {}, "Unexpected End"},
        {Plain(oneA, std::string("\x01\x01", 2)), {}, "File Corrupted"}, // index equal to the table size
        {Plain(oneA, std::string("\x07", 1)), {}, "File Corrupted"},
        {Plain(oneA, std::string("\x01\x00\x02\x00\x00", 5)), {}, "File Corrupted"}, // attributes run out
        {Plain(U32(2), ""), {}, "File Corrupted"},
        {Plain(U32(1) + "\x02\xC3\x28", ""), {}, "File Corrupted"}, // undecodable UTF-8
        {std::string("BINXML", 6), {}, "Unexpected End of File"},
        {std::string("BINXML\x02", 7), {}, "File Corrupted"},
        {Plain(U32(1) + "\x03\xE2\x82\xAC", std::string("\x03\x00", 2)),
         {"3||\xAC||"},
         ""}, // U+20AC, low byte shown
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(Read(c.bytes, &error), c.elements) << testing::PrintToString(c.bytes);
        EXPECT_EQ(error, c.error) << testing::PrintToString(c.bytes);
    }
}

TEST(BinaryXML, TableOf256StringsUsesTwoByteRefs) {
    std::string table = U32(256);
    for (int i = 0; i < 256; ++i) {
        std::string s = "s" + std::to_string(i);
        table += char(s.size()) + s;
    }
    std::string error;
    auto elements = Read(Plain(table, std::string("\x01\xFF\x00\x00\x02\xFF\x00", 7)), &error);
    EXPECT_EQ(elements, (std::vector<std::string>{"1||s255||", "2|s255|s255||"}));
    EXPECT_EQ(error, "");
}

TEST(BinaryXML, PackedDocuments) {
    // The end mark may be followed by fewer than 8 spare bits; a whole byte
    // more is corruption.
    auto document = [](bool longNumbers, bool extraByte) {
        StreamWriter w;
        if (longNumbers)
            w.NumberLong(2);
        else
            w.Number(2);
        w.String("root");
        w.String("x&amp;y");
        w.Bits(1, 3); // start root
        w.Number(0);
        w.Number(1); // one attribute
        w.Number(1);
        w.Number(1);
        w.Bits(6, 3); // CDATA x&amp;y: decoded in binary documents
        w.Number(1);
        w.Bits(2, 3); // end root
        w.Number(0);
        w.Bits(0, 3); // end mark
        size_t spare = (8 - w.Size() % 8) % 8;
        if (extraByte) spare += 8;
        w.Bits(0, int(spare));
        return std::make_pair(std::string("BINXML\x01", 7) + w.FileBytes(), spare);
    };
    const std::vector<std::string> expected = {"1||root||x&y=x&y;", "6|root|x&y||", "2|root|root||"};
    std::set<size_t> residues;
    for (bool longNumbers : {false, true}) {
        auto [quiet, spare] = document(longNumbers, false);
        residues.insert(spare);
        std::string error;
        EXPECT_EQ(Read(quiet, &error), expected) << spare;
        EXPECT_EQ(error, "") << spare;
        auto [corrupt, more] = document(longNumbers, true);
        EXPECT_EQ(Read(corrupt, &error), expected) << more;
        EXPECT_EQ(error, "File Corrupted") << more;
    }
    EXPECT_EQ(residues.size(), 2u); // two different spare counts were tried
}

TEST(BitBuffer, NumbersAndStrings) {
    struct Case {
        std::vector<int> bits;
        bool ok;
        uint32_t number;
    };
    const Case cases[] = {
        {{0, 1, 1, 1, 1}, true, 0},
        {{0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 1}, true, 5},
        {{0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0,
          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         true,
         5},
        {{1, 0, 0}, false, 0},
        {{0, 1, 0, 0, 0}, false, 0}, // too few bits for the low bytes
    };
    for (const Case& c : cases) {
        BitBuffer buffer;
        std::vector<uint8_t> bytes((c.bits.size() + 7) / 8 + 4, 0);
        std::string stream(bytes.size(), '\0');
        for (size_t k = 0; k < c.bits.size(); ++k)
            if (c.bits[k]) stream[k / 8] = char(uint8_t(stream[k / 8]) | (0x80 >> (k % 8)));
        // feed whole bytes only, so pad the stream to its used length
        size_t used = (c.bits.size() + 7) / 8;
        for (size_t i = 0; i < used; ++i)
            buffer.AppendBits(reinterpret_cast<const uint8_t*>(stream.data()) + i, 8);
        uint32_t n = 99;
        EXPECT_EQ(buffer.ReadNumber(n), c.ok);
        if (c.ok) {
            EXPECT_EQ(n, c.number);
        }
    }
    // a string length of 5: 0 0 then the 32 bits of 5, most significant first
    StreamWriter w;
    w.String("hello");
    std::string file = w.FileBytes();
    BitBuffer buffer;
    buffer.AppendBytes(file.data(), file.size());
    std::string out;
    ASSERT_TRUE(buffer.ReadString(out));
    EXPECT_EQ(out, "hello");
    // reading past the end consumes nothing
    uint8_t byte = 0;
    size_t left = buffer.GetRemainingBits();
    EXPECT_FALSE(buffer.ReadBits(&byte, unsigned(left + 1)));
    EXPECT_EQ(buffer.GetRemainingBits(), left);
}

TEST(BitBuffer, AppendOrderAndGrowth) {
    BitBuffer buffer;
    EXPECT_EQ(buffer.GetCapacityBits(), 32u);
    const uint8_t bytes[5] = {0x01, 0x02, 0x03, 0x80, 0xAA};
    buffer.AppendBytes(bytes, 5);
    EXPECT_GE(buffer.GetCapacityBits(), 40u);
    uint8_t first = 0;
    ASSERT_TRUE(buffer.ReadBits(&first, 8));
    EXPECT_EQ(first, 0x80); // the group's fourth byte comes first
    uint8_t bit = 9;
    ASSERT_TRUE(buffer.ReadBit(bit));
    EXPECT_EQ(bit, 0);
    uint8_t rest[4] = {};
    ASSERT_TRUE(buffer.ReadBits(rest, 31));
    // 0x03 without its top bit, 0x02, 0x01 and 0xAA run on across the bytes
    EXPECT_EQ(rest[0], 0x06);
    EXPECT_EQ(rest[1], 0x04);
    EXPECT_EQ(rest[2], 0x03);
    EXPECT_EQ(rest[3], 0x2A);
}

} // namespace
