#include "framework/resources/Buffer.h"

#include <gtest/gtest.h>
#include <vector>

namespace Sorvan {
namespace {

std::vector<uint8_t> Bytes(const Buffer& b) {
    const uint8_t* p = b.GetDataPtr();
    return p ? std::vector<uint8_t>(p, p + b.GetDataLen()) : std::vector<uint8_t>();
}

Buffer FromBytes(std::initializer_list<uint8_t> bytes) {
    std::vector<uint8_t> v(bytes);
    Buffer b;
    b.SetData(v.data(), static_cast<int>(v.size()));
    return b;
}

TEST(Buffer, BitsThenAByteLayOutLeastSignificantFirst) {
    Buffer b;
    b.WriteNumBits(5, 3);
    b.WriteByte(0xAB);
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{0x5D, 0x05}));
    EXPECT_EQ(b.GetWriteBitPos(), 11);
    EXPECT_EQ(b.GetDataBitSize(), 11);
    EXPECT_EQ(b.GetDataLen(), 2);
    EXPECT_EQ(b.ReadNumBits(3, false), 5);
    EXPECT_EQ(b.ReadByte(), 0xAB);
}

TEST(Buffer, WriteLayoutTable) {
    struct Case {
        const char* what;
        void (*write)(Buffer&);
        std::vector<uint8_t> bytes;
        int writeBits;
    } cases[] = {
        {"bool", [](Buffer& b) { b.WriteBoolean(true); }, {0x01}, 8},
        {"short", [](Buffer& b) { b.WriteShort(-2); }, {0xFE, 0xFF}, 16},
        {"long", [](Buffer& b) { b.WriteLong(0x12345678); }, {0x78, 0x56, 0x34, 0x12}, 32},
        {"string", [](Buffer& b) { b.WriteString("ab"); }, {0x02, 0x00, 'a', 'b'}, 32},
        {"line", [](Buffer& b) { b.WriteLine("hi"); }, {'h', 'i', 13, 10}, 32},
        {"bits 1,0,1,1",
         [](Buffer& b) {
             b.WriteNumBits(1, 1);
             b.WriteNumBits(0, 1);
             b.WriteNumBits(3, 2);
         },
         {0x0D},
         4},
        {"32 bits", [](Buffer& b) { b.WriteNumBits(-1, 32); }, {0xFF, 0xFF, 0xFF, 0xFF}, 32},
        {"utf8 after 3 bits",
         [](Buffer& b) {
             b.WriteNumBits(7, 3);
             b.WriteUTF8String(L"");
         },
         {0x07, 0x00, 0x00},
         24},
        {"utf8 chars",
         [](Buffer& b) {
             b.WriteUTF8String(std::wstring{L'A', 0x00E9, 0x20AC, 0xD800});
         },
         {0x04, 0x00, 'A', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xED, 0xA0, 0x80},
         88},
        {"buffer",
         [](Buffer& b) {
             Buffer inner;
             inner.WriteNumBits(1, 1);
             b.WriteBuffer(inner);
         },
         {0x01, 0x00, 0x00, 0x00, 0x01},
         40},
        {"bytes off boundary",
         [](Buffer& b) {
             b.WriteNumBits(1, 4);
             const uint8_t raw[] = {0xAB, 0xCD};
             b.WriteBytes(raw, 2);
         },
         {0xB1, 0xDA, 0x0C},
         20},
    };
    for (const Case& c : cases) {
        Buffer b;
        c.write(b);
        EXPECT_EQ(Bytes(b), c.bytes) << c.what;
        EXPECT_EQ(b.GetWriteBitPos(), c.writeBits) << c.what;
    }
}

TEST(Buffer, RoundTripOfMixedValuesAtOddBitOffsets) {
    Buffer b;
    b.WriteNumBits(3, 2);
    b.WriteLong(-123456789);
    b.WriteNumBits(-5, 7);
    b.WriteShort(31000);
    b.WriteString("hello");
    b.WriteBoolean(false);
    b.WriteUTF8String(L"caf\u00e9 \u20ac");
    Buffer nested;
    nested.WriteLong(77);
    b.WriteBuffer(nested);
    b.WriteLine("last");

    Buffer r;
    r.SetData(b.GetDataPtr(), b.GetDataLen());
    EXPECT_EQ(r.ReadNumBits(2, false), 3);
    EXPECT_EQ(r.ReadLong(), -123456789);
    EXPECT_EQ(r.ReadNumBits(7, true), -5);
    EXPECT_EQ(r.ReadShort(), 31000);
    EXPECT_EQ(r.ReadString(), "hello");
    EXPECT_FALSE(r.ReadBoolean());
    EXPECT_EQ(r.ReadUTF8String(), L"caf\u00e9 \u20ac");
    Buffer got;
    r.ReadBuffer(got);
    EXPECT_EQ(got.GetDataLen(), 4);
    EXPECT_EQ(got.ReadLong(), 77);
    EXPECT_EQ(r.ReadLine(), "last");
    EXPECT_TRUE(r.AtEnd());
}

TEST(Buffer, SignExtensionFollowsTheLastBitRead) {
    Buffer b = FromBytes({0x05}); // bits 1, 0, 1
    EXPECT_EQ(b.ReadNumBits(3, true), -3);
    b.SeekFront();
    EXPECT_EQ(b.ReadNumBits(2, true), 1);
    b.SeekFront();
    EXPECT_EQ(b.ReadNumBits(8, true), 5);
    // Past the end the missing bits are 0 and the position stays at the end.
    b.SeekFront();
    EXPECT_EQ(b.ReadNumBits(12, false), 5);
    EXPECT_EQ(b.GetReadBitPos(), 8);
}

TEST(Buffer, ReadsPastTheEndGiveZeroAndStay) {
    Buffer one = FromBytes({0xFF});
    one.ReadNumBits(4, false);
    EXPECT_EQ(one.ReadByte(), 0);
    EXPECT_EQ(one.GetReadBitPos(), 4);
    EXPECT_EQ(one.ReadLong(), 0);

    Buffer empty;
    EXPECT_EQ(empty.ReadByte(), 0);
    EXPECT_EQ(empty.ReadString(), "");
    EXPECT_EQ(empty.ReadUTF8String(), L"");
    EXPECT_EQ(empty.ReadLine(), "");
    EXPECT_EQ(empty.GetDataPtr(), nullptr);
    EXPECT_EQ(empty.GetCheckSum(), 0u);
    EXPECT_TRUE(empty.AtEnd());
}

// A reader that needs whole data learns that a read ran out; reads that fit never say so, and going
// back to the front forgets it.
TEST(Buffer, AReadThatRunsOutIsNoted) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        void (*read)(Buffer&);
        bool pastEnd;
    } cases[] = {
        {"a long from four bytes", {1, 2, 3, 4}, [](Buffer& b) { b.ReadLong(); }, false},
        {"a long from three", {1, 2, 3}, [](Buffer& b) { b.ReadLong(); }, true},
        {"a short then a byte from two", {1, 2}, [](Buffer& b) { b.ReadShort(), b.ReadByte(); }, true},
        {"twelve bits of eight", {0xFF}, [](Buffer& b) { b.ReadNumBits(12, false); }, true},
        {"eight bits of eight", {0xFF}, [](Buffer& b) { b.ReadNumBits(8, false); }, false},
        {"a whole wide string", {2, 0, 'a', 'b'}, [](Buffer& b) { b.ReadUTF8String(); }, false},
        {"a cut wide string", {3, 0, 'a', 'b'}, [](Buffer& b) { b.ReadUTF8String(); }, true},
        {"a cut nested buffer",
         {5, 0, 0, 0, 1},
         [](Buffer& b) {
             Buffer in;
             b.ReadBuffer(in);
         },
         true},
        {"bytes beyond",
         {1},
         [](Buffer& b) {
             uint8_t out[2];
             b.ReadBytes(out, 2);
         },
         true},
    };
    for (const Case& c : cases) {
        Buffer b;
        b.SetData(c.bytes.data(), static_cast<int>(c.bytes.size()));
        c.read(b);
        EXPECT_EQ(b.ReadPastEnd(), c.pastEnd) << c.what;
        b.SeekFront();
        EXPECT_FALSE(b.ReadPastEnd()) << c.what;
    }
    Buffer b = FromBytes({1});
    b.ReadLong();
    b.SetData("abcd", 4);
    EXPECT_FALSE(b.ReadPastEnd());
    b.ReadLong();
    b.Clear();
    EXPECT_FALSE(b.ReadPastEnd());
}

TEST(Buffer, StoredLengthsAreCappedToTheBytesThere) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string expected;
        int readBits;
        bool pastEnd;
    } cases[] = {
        {"0xFFFF is negative", {0xFF, 0xFF, 'a', 'b'}, "", 16, false},
        {"0x8000 is negative", {0x00, 0x80, 'a'}, "", 16, false},
        {"longer than the data", {0x10, 0x00, 'a', 'b', 'c'}, "abc", 40, true},
        {"exact", {0x02, 0x00, 'x', 'y', 'z'}, "xy", 32, false},
        {"zero", {0x00, 0x00, 'q'}, "", 16, false},
        {"half a length", {0x02}, "", 8, true},
    };
    for (const Case& c : cases) {
        Buffer b;
        b.SetData(c.bytes.data(), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(b.ReadString(), c.expected) << c.what;
        EXPECT_EQ(b.GetReadBitPos(), c.readBits) << c.what;
        EXPECT_EQ(b.ReadPastEnd(), c.pastEnd) << c.what;
    }

    // A nested buffer claiming two gigabytes takes what is there.
    Buffer big = FromBytes({0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3});
    Buffer inner;
    big.ReadBuffer(inner);
    EXPECT_EQ(Bytes(inner), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(inner.GetDataBitSize(), 24);
    Buffer negative = FromBytes({0xFE, 0xFF, 0xFF, 0xFF, 1});
    negative.ReadBuffer(inner);
    EXPECT_EQ(inner.GetDataLen(), 0);
}

TEST(Buffer, Utf8Reading) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::wstring expected;
    } cases[] = {
        {"euro and e-acute", {0x02, 0x00, 0xE2, 0x82, 0xAC, 0xC3, 0xA9}, std::wstring{0x20AC, 0x00E9}},
        {"count beyond the bytes", {0x05, 0x00, 'a', 'b'}, L"ab"},
        {"stops at a bad sequence", {0x03, 0x00, 'a', 0xC0, 0x80, 'b'}, L"a"},
        {"surrogate refused", {0x02, 0x00, 'a', 0xED, 0xA0, 0x80}, L"a"},
        {"cut-off sequence", {0x02, 0x00, 'a', 0xE2, 0x82}, L"a"},
        {"negative count", {0xFF, 0xFF, 'a'}, L""},
        {"four bytes keep the low 16 bits",
         {0x02, 0x00, 0xF0, 0x9F, 0x98, 0x80, 'z'},
         std::wstring{0xF600, L'z'}},
    };
    for (const Case& c : cases) {
        Buffer b;
        b.SetData(c.bytes.data(), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(b.ReadUTF8String(), c.expected) << c.what;
    }
    // A failed sequence is not consumed.
    Buffer b = FromBytes({0x02, 0x00, 'a', 0xFF, 'z'});
    b.ReadUTF8String();
    EXPECT_EQ(b.ReadByte(), 0xFF);
}

TEST(Buffer, ReadLineDropsCarriageReturns) {
    Buffer b = FromBytes({'a', 'b', 0x0D, 0x0A, 'c', 'd'});
    EXPECT_EQ(b.ReadLine(), "ab");
    EXPECT_EQ(b.ReadLine(), "cd");
    EXPECT_EQ(b.ReadLine(), "");
    Buffer c = FromBytes({'x', 0x0D, 'y', 0x00, 'z'});
    EXPECT_EQ(c.ReadLine(), "xy");
    EXPECT_EQ(c.ReadLine(), "z");
}

TEST(Buffer, WholeBufferToWideText) {
    struct Case {
        std::vector<uint8_t> bytes;
        std::wstring expected;
    } cases[] = {
        {{0xEF, 0xBB, 0xBF, 0x41}, L"A"},
        {{0x41, 0xEF, 0xBB, 0xBF}, std::wstring{L'A', 0xFEFF}},
        {{0x41, 0x80, 0x42}, L"A"},
        {{}, L""},
    };
    for (const Case& c : cases) {
        Buffer b;
        b.SetData(c.bytes.data(), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(b.UTF8ToWideString(), c.expected);
    }
}

TEST(Buffer, CheckSumGoldens) {
    struct Case {
        std::string bytes;
        uint32_t crc;
    } cases[] = {
        {"123456789", 0x89A1897Fu},
        {"abc", 0x2C17398Cu},
        {"a", 0xA864DB20u},
        {std::string(1, '\0'), 0u},
        {"\xFF\xFF\xFF\xFF", 0xC704DD7Bu},
        {"", 0u},
    };
    for (const Case& c : cases) {
        Buffer b;
        b.WriteBytes(c.bytes.data(), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(b.GetCheckSum(), c.crc) << c.bytes;
    }
}

TEST(Buffer, ClearAndSetData) {
    Buffer b;
    b.WriteLong(5);
    b.ReadByte();
    b.Clear();
    EXPECT_EQ(b.GetDataLen(), 0);
    EXPECT_EQ(b.GetReadBitPos(), 0);
    EXPECT_EQ(b.GetWriteBitPos(), 0);
    const uint8_t raw[] = {9, 8};
    b.ReadByte();
    b.SetData(raw, 2);
    EXPECT_EQ(b.GetDataBitSize(), 16);
    EXPECT_EQ(b.ReadShort(), 0x0809);
}

} // namespace
} // namespace Sorvan
