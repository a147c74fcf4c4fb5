#include "framework/core/AppLocale.h"
#include "framework/core/Ratio.h"
#include "framework/core/StringUtil.h"
#include "framework/core/SystemUtils.h"

#include <gtest/gtest.h>

namespace Sorvan {
namespace {

TEST(SystemUtils, PlatformAnswers) {
    EXPECT_FALSE(IsWin9x());
    EXPECT_TRUE(IsVistaOrLater());
    EXPECT_FALSE(GetWindowsVersionString().empty());
    std::vector<std::string> cpus = GetCPUInfo();
    ASSERT_FALSE(cpus.empty());
    EXPECT_EQ(cpus[0].rfind("CPU 0: \"", 0), 0u) << cpus[0];
    EXPECT_EQ(cpus[0].back(), '"');
    EXPECT_EQ(GetCPUInfo(), cpus);
}

TEST(Ratio, ReducesBySignedGreatestCommonDivisor) {
    struct Case {
        int n, d, rn, rd;
    } cases[] = {
        {1920, 1080, 16, 9}, {-4, 6, -2, 3}, {1280, 1024, 5, 4}, {0, 7, 0, 1}, {7, 0, 1, 0}, {3, 5, 3, 5},
    };
    for (const Case& c : cases) {
        Ratio r;
        r.Set(c.n, c.d);
        EXPECT_EQ(r.mNumerator, c.rn) << c.n << ":" << c.d;
        EXPECT_EQ(r.mDenominator, c.rd) << c.n << ":" << c.d;
        EXPECT_EQ(Ratio::Reduced(c.n, c.d), r);
    }
    Ratio unit;
    EXPECT_EQ(unit.mNumerator, 1);
    EXPECT_EQ(unit.mDenominator, 1);
}

TEST(AppLocale, SelectsTheGroupingOfNumbersAndFallsBackForUnknownNames) {
    struct Case {
        const wchar_t* name;
        const wchar_t* formatted;
    } cases[] = {
        {L"German_Germany", L"1.234.567"},
        {L"Klingon_Qonos", L"1,234,567"},
        {L"English_United States", L"1,234,567"},
        {L"C", L"1234567"},
        {L"", L"1,234,567"},
    };
    for (const Case& c : cases) {
        SetAppLocale(c.name);
        EXPECT_EQ(FormatThousands(1234567), c.formatted) << std::wstring(c.name).size();
    }
}

} // namespace
} // namespace Sorvan
