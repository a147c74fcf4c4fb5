#include "framework/core/XPrintf.h"

#include "framework/core/StringUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using namespace xprintf;

namespace {

struct Result {
    std::string text;
    int length;
};
struct WResult {
    std::wstring text;
    int length;
};

template <typename... A> Result Narrow(const char* format, A... args) {
    char buffer[1024];
    std::memset(buffer, '#', sizeof buffer);
    int r = Format(buffer, 1000, format, args...);
    return Result{std::string(buffer), r};
}

template <typename... A> WResult Wide(const wchar_t* format, A... args) {
    wchar_t buffer[1024];
    std::fill(buffer, buffer + 1024, L'#');
    int r = Format(buffer, 1000, format, args...);
    return WResult{std::wstring(buffer), r};
}

// Both engines must print the same text for the same format (ASCII formats and arguments).
#define EXPECT_BOTH(expected, format, ...)                                                                   \
    do {                                                                                                     \
        Result n = Narrow(format, ##__VA_ARGS__);                                                            \
        EXPECT_EQ(n.text, expected) << "narrow format: " << format;                                          \
        EXPECT_EQ(n.length, int(std::strlen(expected))) << "narrow format: " << format;                      \
        WResult w = Wide(L"" format, ##__VA_ARGS__);                                                         \
        EXPECT_EQ(Sorvan::WStringToString(w.text), expected) << "wide format: " << format;                   \
        EXPECT_EQ(w.length, int(std::strlen(expected))) << "wide format: " << format;                        \
    } while (0)

TEST(XPrintfInteger, WidthsFlagsAndPrecision) {
    EXPECT_BOTH("   42|42   |00042", "%5d|%-5d|%05d", 42, 42, 42);
    EXPECT_BOTH("+0", "%+d", 0);
    EXPECT_BOTH("", "%.0d", 0);
    EXPECT_BOTH("     ", "%5.0d", 0);
    EXPECT_BOTH("-5", "%d", -5);
    EXPECT_BOTH(" 5", "% d", 5);
    EXPECT_BOTH("+5", "%+ d", 5);
    EXPECT_BOTH("-2147483648", "%d", int(0x80000000u));
    EXPECT_BOTH("4294967295", "%u", -1);
    EXPECT_BOTH("00042", "%.5d", 42);
    EXPECT_BOTH("-00042", "%.5d", -42);
    EXPECT_BOTH("     042", "%08.3d", 42); // a precision cancels zero padding
    EXPECT_BOTH("42      ", "%-08d", 42);
    EXPECT_BOTH("+0042", "%+05d", 42);
    EXPECT_BOTH("-0042", "%05d", -42);
    EXPECT_BOTH("    42", "%*d", 6, 42);
    EXPECT_BOTH("42", "%*d", -6, 42); // negative width: no fill
    EXPECT_BOTH("-42|0x2a|-4.0", "%*d|%#*x|%*.1f", int(0x80000000u), -42, int(0x80000000u), 42,
                int(0x80000000u), -4.0);
    EXPECT_BOTH("0007", "%.*d", 4, 7);
    EXPECT_BOTH("  0007", "%*.*d", 6, 4, 7);
    EXPECT_BOTH("7", "%.*d", -3, 7);
    EXPECT_BOTH("i7", "i%i", 7);
}

TEST(XPrintfInteger, RadixesAndPrefixes) {
    EXPECT_BOTH("0xff", "%#x", 255);
    EXPECT_BOTH("0", "%#x", 0);
    EXPECT_BOTH("0", "%#o", 0);
    EXPECT_BOTH("0", "%#.0o", 0); // octal with '#' keeps one digit
    EXPECT_BOTH("   0", "%#4.0o", 0);
    EXPECT_BOTH("", "%#.0x", 0);
    EXPECT_BOTH("0b101", "%#b", 5);
    EXPECT_BOTH("0B101", "%#B", 5);
    EXPECT_BOTH("0", "%b", 0);
    EXPECT_BOTH("10|010|010|0010", "%o|%#o|%#.3o|%#.4o", 8, 8, 8, 8);
    EXPECT_BOTH("deadbeef|DEADBEEF", "%x|%X", 0xDEADBEEFu, 0xDEADBEEFu);
    EXPECT_BOTH("      0xff", "%#10x", 255);
    EXPECT_BOTH("0x000000ff", "%#010x", 255);
    EXPECT_BOTH("0xff      |", "%-#10x|", 255);
    EXPECT_BOTH("0XAB", "%#X", 0xAB);
    EXPECT_BOTH("11111111111111111111111111111111", "%b", -1);
}

TEST(XPrintfInteger, SixtyFourBit) {
    EXPECT_BOTH("-1099511627776", "%I64d", -(1LL << 40));
    EXPECT_BOTH("123456789abcdef0", "%I64x", 0x123456789ABCDEF0LL);
    EXPECT_BOTH("18446744073709551615", "%I64u", -1LL);
    EXPECT_BOTH("1 2", "%I64d %d", 1LL, 2); // the 64-bit slot does not shift the next one
    EXPECT_BOTH("807060504030201", "%~I64x", 0x0102030405060708LL);
}

TEST(XPrintfInteger, EngineFlags) {
    EXPECT_BOTH("1011 010", "%^b", 4, 0x5A);
    EXPECT_BOTH("ab cd ef", "%^x", 2, 0xABCDEF);
    EXPECT_BOTH("123 456 7", "%^d", 3, 1234567);
    EXPECT_BOTH("0000 0101", "%^.8b", 4, 5);
    EXPECT_BOTH("1234", "%^d", 0, 1234);
    EXPECT_BOTH("78563412", "%~x", 0x12345678);
    EXPECT_BOTH("1,234,567", "%,d", 1234567);
    EXPECT_BOTH("-1,234,567", "%,d", -1234567);
    EXPECT_BOTH("-2,147,483,648", "%,d", int(0x80000000u));
    EXPECT_BOTH("3,000,000,000", "%,u", 3000000000u);
    EXPECT_BOTH("1,234,567,890,123", "%,I64d", 1234567890123LL);
    EXPECT_BOTH("   1,000", "%,8d", 1000);
    EXPECT_BOTH("1,000", "%,d", 1000);
}

TEST(XPrintfInteger, CharactersAndConstants) {
    EXPECT_BOTH("A", "%c", 'A');
    EXPECT_BOTH("    A", "%5c", 'A');
    EXPECT_BOTH("A  |", "%-3c|", 'A');
    EXPECT_BOTH("A", "%+c", 'A');
    EXPECT_BOTH("", "%c", 0);
    EXPECT_BOTH("A", "%C", 0x141); // narrow keeps the low byte
    EXPECT_BOTH("'A'", "%'c", 'A');
    EXPECT_BOTH("  'A'", "%'5c", 'A');
    EXPECT_BOTH("abcd7", "%m%d", 0x64636261, 7);
    EXPECT_BOTH("'cd'", "%'m", 0x6463);
    EXPECT_BOTH("ab", "%m", 0x00006261 | (0x63 << 24)); // stops at the first zero byte
    EXPECT_BOTH("", "%m", 0);
    EXPECT_BOTH("abcdefgh", "%I64m", 0x6867666564636261LL);
    EXPECT_BOTH("dcba", "%~m", 0x64636261);

    WResult w = Wide(L"%c%C", 0x20AC, 0x10041);
    EXPECT_EQ(w.text, L"\x20AC"
                      L"A");
}

TEST(XPrintfInteger, Pointers) {
    EXPECT_BOTH("00001234", "%p", reinterpret_cast<void*>(0x1234));
    EXPECT_BOTH("0X00001234", "%#p", reinterpret_cast<void*>(0x1234));
    EXPECT_BOTH("00000000", "%p", static_cast<void*>(nullptr));
    EXPECT_BOTH("123456789ABC", "%p", reinterpret_cast<void*>(0x123456789ABCull));
    EXPECT_BOTH("FFFFFFFFFFFFFFFF 7", "%p %d", reinterpret_cast<void*>(~0ull), 7);
}

TEST(XPrintfFloat, FixedAndExponent) {
    EXPECT_BOTH("1.500000e+003", "%e", 1500.0);
    EXPECT_BOTH("1.500000E+003", "%E", 1500.0);
    EXPECT_BOTH("0.050000", "%f", 0.05);
    EXPECT_BOTH("1.500000", "%f", 1.5);
    EXPECT_BOTH("0.00e+000", "%.2e", 0.0);
    EXPECT_BOTH("1.000000e-005", "%e", 1e-5);
    EXPECT_BOTH("-1.2e+300", "%.1e", -1.23e300);
    EXPECT_BOTH(" 1.235e+004", "%11.3e", 12345.678);
    EXPECT_BOTH("2", "%.0f", 2.5);
    EXPECT_BOTH("3.", "%#.0f", 3.0);
    EXPECT_BOTH("3.e+000", "%#.0e", 3.0);
    EXPECT_BOTH("+3.14", "%+.2f", 3.14159);
    EXPECT_BOTH(" 2.0", "% .1f", 2.0);
    EXPECT_BOTH("-0003.50", "%08.2f", -3.5);
    EXPECT_BOTH("3.50    |", "%-8.2f|", 3.5);
    EXPECT_BOTH("0.000000", "%f", -0.0); // only values below zero take a '-'
    EXPECT_BOTH("-0.000000", "%f", -1e-9);
    EXPECT_BOTH("    0.125", "%*.*f", 9, 3, 0.125);
    EXPECT_BOTH("1.5", "%.*f", 1, 1.5);
    EXPECT_BOTH("1.500000", "%.*f", -1, 1.5); // negative precision: none
    EXPECT_BOTH("inf", "%f", INFINITY);
    EXPECT_BOTH("-inf", "%f", -INFINITY);
    EXPECT_BOTH("1 2.500000 3", "%d %f %d", 1, 2.5, 3);
    Result big = Narrow("%f", 1e300);
    EXPECT_EQ(big.text.size(), 301u + 7u);
    EXPECT_EQ(big.text.substr(0, 4), "1000");
}

TEST(XPrintfFloat, GeneralGoesThroughTheCLibrary) {
    EXPECT_BOTH("0.0001", "%g", 0.0001);
    EXPECT_BOTH("1e+20", "%g", 1e20);
    EXPECT_BOTH("1E-10", "%G", 1e-10);
    EXPECT_BOTH("-00001.5", "%08.3g", -1.5);
    EXPECT_BOTH("2.5     |", "%-8g|", 2.5);
    EXPECT_BOTH("     2.5", "%8g", 2.5);
    EXPECT_BOTH("+2.50000", "%+#g", 2.5);
    EXPECT_BOTH("     inf", "%08g", INFINITY);
    EXPECT_BOTH("3.1", "%.2g", 3.14159);
}

TEST(XPrintfString, NarrowEngine) {
    EXPECT_EQ(Narrow("%s", "abc").text, "abc");
    EXPECT_EQ(Narrow("%5s", "abc").text, "  abc");
    EXPECT_EQ(Narrow("%-5s|", "abc").text, "abc  |");
    EXPECT_EQ(Narrow("%05s", "abc").text, "00abc");
    EXPECT_EQ(Narrow("%.2s", "abc").text, "ab");
    EXPECT_EQ(Narrow("%'s", "abc").text, "\"abc\"");
    EXPECT_EQ(Narrow("%'6s", "abc").text, " \"abc\"");
    EXPECT_EQ(Narrow("%-'6s|", "abc").text, "\"abc\" |");
    EXPECT_EQ(Narrow("%s", static_cast<const char*>(nullptr)).text, "(null)");
    EXPECT_EQ(Narrow("%.3s", static_cast<const char*>(nullptr)).text, "(nu");
    EXPECT_EQ(Narrow("%S", L"wide").text, "wide");
    EXPECT_EQ(Narrow("%S", L"\x00E9t\x00E9").text, "\xE9t\xE9");
    EXPECT_EQ(Narrow("[%S]", L"\x20AC").text, "[]");   // no byte for the unit: nothing printed
    EXPECT_EQ(Narrow("%.2S", L"ab\x20AC").text, "ab"); // only the printed part is converted
    // The precision limits what is read: no terminator is needed past it.
    const char unterminated[3] = {'x', 'y', 'z'};
    EXPECT_EQ(Narrow("%.3s", unterminated).text, "xyz");
}

TEST(XPrintfString, WideEngine) {
    EXPECT_EQ(Wide(L"%s", L"\x20AC"
                          L"abc")
                  .text,
              L"\x20AC"
              L"abc");
    EXPECT_EQ(Wide(L"%6s", L"abc").text, L"   abc");
    EXPECT_EQ(Wide(L"%S", "\xE9t\xE9").text, L"\x00E9t\x00E9");
    EXPECT_EQ(Wide(L"%'s", L"q").text, L"\"q\"");
    EXPECT_EQ(Wide(L"%s", static_cast<const wchar_t*>(nullptr)).text, L"(null)");
    EXPECT_EQ(Wide(L"%.1S", "xyz").text, L"x");
}

TEST(XPrintfSyntax, UnknownLettersAndEnds) {
    EXPECT_BOTH("d", "%ld", 5);
    EXPECT_BOTH("d5", "%ld%d", 5); // 'l' is a conversion of its own that reads nothing
    EXPECT_BOTH("5", "%q%d", 5);
    EXPECT_BOTH("%", "%%");
    EXPECT_BOTH("100%", "%d%%", 100);
    EXPECT_BOTH("abc", "abc%");
    EXPECT_BOTH("abc", "abc%-05");
    EXPECT_BOTH("x", "%{-note-}x");
    EXPECT_BOTH("xy", "x%{- -}y");
    EXPECT_BOTH("x", "x%{-unterminated");
    EXPECT_BOTH("ab", "a%{-}b-}b");
    EXPECT_BOTH("1 2", "%d %{-c-}%d", 1, 2); // comments take no slot
}

TEST(XPrintfSlots, PositionalFields) {
    EXPECT_BOTH("20 10", "%{1:d} %{0:d}", 10, 20);
    EXPECT_BOTH("255ff", "%{0:d}%{0:x}", 255);
    EXPECT_BOTH("1 2 3.142", "%d %d %{2:f:.3}", 1, 2, 3.14159);
    EXPECT_BOTH("5 5", "%d %{0:d}", 5);
    EXPECT_BOTH("  7", "%{d:3}", 7);
    EXPECT_BOTH("0x0010", "%{x:#06}", 16);
    EXPECT_BOTH("  9|  9", "%{0:d:*}|%{0:d:*}", 3, 9);
    EXPECT_BOTH("78", "%d%{@0:d}%d", 7, 8); // discarded field
    EXPECT_BOTH("8", "%{@:d}%d", 7, 8);     // an empty slot number is 0
    EXPECT_BOTH("3 1 2", "%{2:d} %{0:d} %d", 1, 2, 3);
    EXPECT_BOTH("", "%{2:d} %d %d", 1, 2, 3); // after slot 2 comes slot 3: slots 0 and 1 are gaps
}

TEST(XPrintfSlots, InconsistentSlotsGiveNothing) {
    const char* formats[] = {"%{1:d}",           "x%{3:d}%d", "%{unknown}", "%{0:d}%{0:s}",
                             "%{0:d}%{0:d:I64}", "%{-1:d}",   "%{999:d}",   "%{@d}"};
    for (const char* f : formats) {
        char buffer[64];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(Format(buffer, 64, f, 1, 2), 0) << f;
        EXPECT_STREQ(buffer, "") << f;
    }
    EXPECT_BOTH("", "%{1:d} %{1:d}", 10, 20);
}

TEST(XPrintfSlots, ManySlotsAreReadInOrder) {
    char buffer[256];
    int r = Format(buffer, 256, "%{9:d}%{8:d}%{7:d}%{6:d}%{5:d}%{4:d}%{3:d}%{2:d}%{1:d}%{0:d}", 0, 1, 2, 3, 4,
                   5, 6, 7, 8, 9);
    EXPECT_EQ(r, 10);
    EXPECT_STREQ(buffer, "9876543210");
    // More arguments than the engine's local array: the remainder is held on the heap.
    std::string format;
    for (int i = 0; i < 60; ++i)
        format += "%c";
    r = Format(buffer, 256, format.c_str(), 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm',
               'n', 'o', 'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z', 'A', 'B', 'C', 'D', 'E', 'F',
               'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y',
               'Z', '0', '1', '2', '3', '4', '5', '6', '7');
    EXPECT_EQ(r, 60);
    EXPECT_STREQ(buffer, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ01234567");
}

TEST(XPrintfSlots, MoreThan256SlotsAreRefused) {
    std::string format;
    for (int i = 0; i < 257; ++i)
        format += "%q"; // letters that read nothing still number slots
    char buffer[16];
    EXPECT_EQ(Format(buffer, 16, format.c_str()), 0);
    std::string ok;
    for (int i = 0; i < 256; ++i)
        ok += "%q";
    EXPECT_EQ(Format(buffer, 16, (ok + "x").c_str()), 1);
}

TEST(XPrintfCapacity, WritersBoundTheirOutput) {
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(Format(buffer, 4, "abcd"), -1);
    EXPECT_EQ(std::string(buffer, 5), "abcd#"); // full: no terminator written
    EXPECT_EQ(Format(buffer, 4, "abc"), 3);
    EXPECT_STREQ(buffer, "abc");
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(Format(buffer, 4, "%20d", 5), -1);
    EXPECT_EQ(std::string(buffer, 5), "    #");
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(Format(buffer, 4, "%s", "a long string"), -1);
    EXPECT_EQ(std::string(buffer, 5), "a lo#");
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(Format(buffer, 0, "x"), -1);
    EXPECT_EQ(buffer[0], '#');
    EXPECT_EQ(Format(buffer, 0, ""), -1); // no room even for the terminator

    wchar_t wbuffer[8];
    std::fill(wbuffer, wbuffer + 8, L'#');
    EXPECT_EQ(Format(wbuffer, 4, L"%-9s", L"x"), -1);
    EXPECT_EQ(std::wstring(wbuffer, 5), L"x   #");
    EXPECT_EQ(Format(wbuffer, 4, L"%.3s", L"xyzw"), 3);
    EXPECT_EQ(std::wstring(wbuffer), L"xyz");
}

TEST(XPrintfCapacity, HugeWidthsStopAtTheEnd) {
    char buffer[32];
    EXPECT_EQ(Format(buffer, 32, "%*d", 1000000000, 1), -1);
    EXPECT_EQ(Format(buffer, 32, "%*s", 2000000000, "x"), -1);
    EXPECT_EQ(Format(buffer, 32, "%*g", 2000000000, 1.0), -1);
    EXPECT_EQ(Format(static_cast<char*>(nullptr), 0, "%*d", 2000000000, 1), 0);
    EXPECT_EQ(Format(buffer, 32, "%.*d", 100000, 1), -1); // precision is held to the work area
}

TEST(XPrintfWriters, MemWriterCounts) {
    char buffer[8];
    MemBufferWriter w(buffer, 5);
    EXPECT_EQ(w.PutString("ab", 0), 2);
    EXPECT_EQ(w.PutString("cdefg", 0), 2); // 'e' fills the last place and is not counted
    EXPECT_EQ(w.GetLength(), 5);
    EXPECT_TRUE(w.IsFull());
    EXPECT_FALSE(w.PutChar('x'));
    EXPECT_EQ(std::string(buffer, 5), "abcde");

    // A count stops reading: the text needs no terminator after it.
    const char unterminated[3] = {'x', 'y', 'z'};
    MemBufferWriter u(buffer, 8);
    EXPECT_EQ(u.PutString(unterminated, 3), 3);
    EXPECT_STREQ(u.GetBuffer(), "xyz");

    MemBufferWriter v(buffer, 8);
    EXPECT_EQ(v.PutString("abcdef", 3), 3);
    EXPECT_TRUE(v.PutChar('z'));
    EXPECT_STREQ(v.GetBuffer(), "abcz");
    EXPECT_EQ(v.GetLength(), 4);

    NullBufferWriter& n = NullBufferWriter::Instance();
    EXPECT_FALSE(n.PutChar('a'));
    EXPECT_EQ(n.PutString("abc", 0), 0);
    EXPECT_EQ(n.GetLength(), 0);
    EXPECT_FALSE(n.IsFull());
    EXPECT_STREQ(n.GetBuffer(), "");
}

TEST(XPrintfN, StoresTheLengthSoFar) {
    int count = -1;
    long long count64 = -1;
    EXPECT_BOTH("abcdef", "abc%ndef%I64n", &count, &count64);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(count64, 6);
    EXPECT_BOTH("x", "x%n", static_cast<int*>(nullptr)); // no target: nothing stored
    char buffer[8];
    EXPECT_EQ(Format(buffer, 8, "ab%{@:n}", &count), 2);
    EXPECT_EQ(count, 0); // a discarded field counts its own (empty) output
}

int TwiceHandler(BufferWriter* w, const char*, ArgCursor* args, const char* spec) {
    int v = args->NextInt();
    char text[32];
    std::snprintf(text, sizeof text, "%d%s", v * 2, spec);
    w->PutString(text, 0);
    return 0;
}

int WTwiceHandler(WBufferWriter* w, const wchar_t*, ArgCursor* args, const wchar_t*) {
    int v = args->NextInt();
    double d = args->NextDouble();
    w->PutString(Sorvan::StringToWString(std::to_string(v * 2) + "/" + std::to_string(int(d))).c_str(), 0);
    return 0;
}

TEST(XPrintfFields, RegisteredHandlers) {
    EXPECT_EQ(Format(static_cast<char*>(nullptr), 0, "%{register:twice}", &TwiceHandler, "i"), 0);
    EXPECT_EQ(Narrow("%{twice}", 21).text, "42");
    EXPECT_EQ(Narrow("%{TWICE:!}", 5).text, "10!");
    EXPECT_EQ(Narrow("%{1:twice} %{0:d}", 3, 4).text, "8 3");
    EXPECT_EQ(Narrow("[%{@twice}]", 4).text, ""); // '@' without a slot drops the first letter
    EXPECT_EQ(Narrow("[%{@:twice}]%d", 4, 5).text, "[]5");
    // The wide table is separate: a name registered for narrow text only is unknown to wide text
    // (a name of its own, so that the test also holds when repeated in one process).
    Format(static_cast<char*>(nullptr), 0, "%{register:narrowonly}", &TwiceHandler, "i");
    EXPECT_EQ(Narrow("%{narrowonly}", 2).text, "4");
    EXPECT_EQ(Wide(L"%{narrowonly}", 1).length, 0);
    Format(static_cast<wchar_t*>(nullptr), 0, L"%{register:twice}", &WTwiceHandler, "id");
    EXPECT_EQ(Wide(L"%{twice}|%d", 4, 9.0, 1).text, L"8/9|1");
    // Registrations with a bad signature or name are refused.
    Format(static_cast<char*>(nullptr), 0, "%{register:badsig}", &TwiceHandler, "iq");
    EXPECT_EQ(Narrow("%{badsig}", 1).length, 0);
    std::string longName = "%{register:" + std::string(56, 'n') + "}";
    Format(static_cast<char*>(nullptr), 0, longName.c_str(), &TwiceHandler, "i");
    EXPECT_EQ(Narrow(("%{" + std::string(56, 'n') + "}").c_str(), 1).length, 0);
}

TEST(XPrintfVFormat, NoBufferGivesZero) {
    EXPECT_EQ(Format(static_cast<char*>(nullptr), 100, "abc%d", 5), 0);
    EXPECT_EQ(Format(static_cast<wchar_t*>(nullptr), 100, L"abc%d", 5), 0);
    char buffer[8];
    EXPECT_EQ(Format(buffer, 8, nullptr), 0);
}

} // namespace
