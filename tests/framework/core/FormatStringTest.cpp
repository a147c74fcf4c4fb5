#include "framework/core/FormatString.h"

#include "framework/core/DebugOutput.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace Sorvan;

namespace {

TEST(FormatStringTest, BuiltInFields) {
    xprintf::Float3 v{1, 2, 3};
    float p[3] = {1, 2, 3};
    EXPECT_EQ(FormatString("%{vec3:.1}", v), "(1.0, 2.0, 3.0)");
    EXPECT_EQ(FormatString("%{pvec3}", p), "(1.000000, 2.000000, 3.000000)");
    EXPECT_EQ(FormatString("%{VEC3:.2}", v), "(1.00, 2.00, 3.00)");
    EXPECT_EQ(FormatString("%{pvec3:.0} %d", p, 7), "(1, 2, 3) 7");
    EXPECT_EQ(FormatString("<%{pvec3}>", static_cast<float*>(nullptr)), "<>");
    EXPECT_EQ(FormatString("[%{vec3:s}]", v), "[]"); // a spec that is not a number format prints nothing
    EXPECT_EQ(FormatString("%{switch:zero|one|many}", 1), "one");
    EXPECT_EQ(FormatString("%{switch:zero|one|many}", 0), "zero");
    EXPECT_EQ(FormatString("%{switch:zero|one|many}", 7), "many");
    EXPECT_EQ(FormatString("%{switch:zero|one|many}", -1), "many");
    EXPECT_EQ(FormatString("%{switch:a||c}", 1), "");
    EXPECT_EQ(FormatString("%{if:on|off}", 0), "off");
    EXPECT_EQ(FormatString("%{if:on|off}", 5), "on");
    EXPECT_EQ(FormatString("%{if:on}", 0), "on");
    EXPECT_EQ(FormatString("%d %{if:item|items}", 3, 3), "3 item");
    EXPECT_EQ(FormatString("%d %{0:if:item|items}", 0), "0 items");
    EXPECT_EQ(FormatWString(L"%{switch:a|b\x20AC|c}!", 1), L"b\x20AC!");
    EXPECT_EQ(FormatWString(L"%{IF:yes|no}", 0), L"no");
    EXPECT_EQ(FormatWString(L"[%{vec3}]", v), L""); // vec3 is a narrow field only
}

TEST(FormatStringTest, EveryDayFormats) {
    EXPECT_EQ(FormatString("users\\replay_%08X.rpl", 0xBEEFu), "users\\replay_0000BEEF.rpl");
    EXPECT_EQ(FormatString("RANK,%d,%d", 3, 1200), "RANK,3,1200");
    EXPECT_EQ(FormatString("SOUND_VOICE_%dK", 10), "SOUND_VOICE_10K");
    EXPECT_EQ(FormatString("%d:\r\n\r\n", 12), "12:\r\n\r\n");
    EXPECT_EQ(FormatString("%s", ""), "");
    EXPECT_EQ(FormatString("%{1:d}"), ""); // refused slots give an empty text
    EXPECT_EQ(FormatWString(L"%s: %d", L"Score", 5), L"Score: 5");
    EXPECT_EQ(FormatWString(L"%S", "abc"), L"abc");
}

TEST(FormatStringTest, ShortTextsUseTheEngineLongOnesTheCLibrary) {
    // The engine writes three exponent digits, the C library two: the exponent tells who printed.
    const std::string pad146(146, 'p');
    std::string r159 = FormatString("%s%e", pad146.c_str(), 1.5);
    EXPECT_EQ(r159.size(), 159u);
    EXPECT_EQ(r159.substr(146), "1.500000e+000");
    const std::string pad147(147, 'p');
    std::string r160 = FormatString("%s%e", pad147.c_str(), 1.5);
    EXPECT_EQ(r160.size(), 159u);
    EXPECT_EQ(r160.substr(147), "1.500000e+00");

    const std::string pad160(160, 'x');
    EXPECT_EQ(FormatString("%s", pad160.c_str()), pad160);
    const std::string pad159(159, 'y');
    EXPECT_EQ(FormatString("%s", pad159.c_str()), pad159);

    const std::string big(100000, 'z');
    EXPECT_EQ(FormatString("<%s|%d|%I64d|%5.2f>", big.c_str(), 42, 1LL << 40, 2.5),
              "<" + big + "|42|1099511627776| 2.50>");
    EXPECT_EQ(FormatString("%s%c%S", big.c_str(), 'q', L"w"), big + "qw");
}

TEST(FormatStringTest, LongTextsWithEngineOnlyConversionsAreEmpty) {
    const std::string big(300, 'z');
    EXPECT_EQ(FormatString("%s%b", big.c_str(), 5), "");
    EXPECT_EQ(FormatString("%s%{if:a|b}%s", big.c_str(), 1, "x"), "");
    EXPECT_EQ(FormatString("%s%,d", big.c_str(), 5), "");
    int n = 0;
    EXPECT_EQ(FormatString("%s%n", big.c_str(), &n), "");
    EXPECT_EQ(n, 0);
    // Too long even for the largest try.
    const std::string huge(1400000, 'h');
    EXPECT_EQ(FormatString("%s", huge.c_str()), "");
}

TEST(FormatStringTest, LongTextsTheCLibraryCannotEncodeAreEmpty) {
    // A wide argument with a unit the narrow text has no byte for: the engine drops the field,
    // the C library fails the whole text, and a larger buffer does not change that.
    const std::string big(300, 'z');
    EXPECT_EQ(FormatString("%s%S", big.c_str(), L"\x0100"), "");
    EXPECT_EQ(FormatString("%S", std::wstring(200, L'\x0100').c_str()), "");
    // Short enough for the engine: only the field is dropped.
    EXPECT_EQ(FormatString("a%Sb", L"\x0100"), "ab");
}

TEST(FormatStringTest, WideTextsSwitchFormatterAt160) {
    const std::wstring pad146(146, L'p'), pad147(147, L'p');
    std::wstring r159 = FormatWString(L"%s%e", pad146.c_str(), 1.5);
    EXPECT_EQ(r159.substr(146), L"1.500000e+000");
    std::wstring r160 = FormatWString(L"%s%e", pad147.c_str(), 1.5);
    EXPECT_EQ(r160.substr(147), L"1.500000e+00");
    EXPECT_EQ(FormatWString(L"%s%{if:a|b}", pad147.c_str(), 1), pad147 + L"a");
    EXPECT_EQ(FormatWString(L"%s%{if:a|b}", std::wstring(170, L'p').c_str(), 1), L"");
}

TEST(FormatStringTest, LongWideTextsKeepTheEnginesStringTypes) {
    const std::wstring big(400, L'\x20AC');
    EXPECT_EQ(FormatWString(L"%s!%d", big.c_str(), 7), big + L"!7");
    EXPECT_EQ(FormatWString(L"%s%c%S", big.c_str(), L'\x0142', "ab"), big + L"\x0142"
                                                                            L"ab");
    EXPECT_EQ(FormatWString(L"%s%I64u", big.c_str(), 1ULL << 33), big + L"8589934592");
}

TEST(FormatStringTest, DebugPrintSendsTheFormattedText) {
    std::vector<std::string> seen;
    DebugOutputSink previous = SetDebugOutputSink([&](const std::string& t) { seen.push_back(t); });
    DebugPrint("Seed: %d\r\n", 1234);
    DebugPrintW(L"%s=%d", L"\x00E9", 2);
    const std::string big(500, 'b');
    DebugPrint("%s", big.c_str());
    SetDebugOutputSink(previous);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], FormatString("Seed: %d\r\n", 1234));
    EXPECT_EQ(seen[0], "Seed: 1234\r\n");
    EXPECT_EQ(seen[1], "\xC3\xA9=2");
    EXPECT_EQ(seen[2], big);
}

TEST(FormatStringTest, FirstUseFromManyThreadsSeesEveryField) {
    // Run in its own process by ctest, so this is the first formatting of the process.
    std::vector<std::thread> threads;
    std::vector<std::string> results(8);
    std::vector<std::wstring> wide(8);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            results[size_t(i)] = FormatString("%{if:on|off}%{switch:a|b|c}", i % 2, i % 3);
            wide[size_t(i)] = FormatWString(L"%{if:on|off}", i % 2);
        });
    for (auto& t : threads)
        t.join();
    for (int i = 0; i < 8; ++i) {
        std::string expected = std::string(i % 2 ? "on" : "off") + "abc"[i % 3];
        EXPECT_EQ(results[size_t(i)], expected);
        EXPECT_EQ(wide[size_t(i)], i % 2 ? L"on" : L"off");
    }
}

} // namespace
