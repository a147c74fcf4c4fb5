#pragma once

namespace Sorvan {

// A screen aspect ratio, kept reduced.
struct Ratio {
    int mNumerator = 1;
    int mDenominator = 1;

    Ratio() = default;
    Ratio(int numerator, int denominator) { Set(numerator, denominator); }

    // 0:n gives 0:1 and n:0 gives 1:0; 0:0 is not a ratio and stays 0:0.
    void Set(int numerator, int denominator) {
        int a = numerator, b = denominator;
        while (b != 0) {
            int t = a % b;
            a = b;
            b = t;
        }
        if (a == 0) {
            mNumerator = numerator;
            mDenominator = denominator;
            return;
        }
        mNumerator = numerator / a;
        mDenominator = denominator / a;
    }

    static Ratio Reduced(int numerator, int denominator) { return Ratio(numerator, denominator); }

    bool operator==(const Ratio&) const = default;
};

} // namespace Sorvan
