#pragma once
#include <string>

namespace Sorvan {

struct CurveTableEntry;

// The framework's animated number: maps a position onto a value between value0 and value1 along a
// curve given by type or by a definition text. The position moves by Step/Advance/SetPosition, follows
// the application's update counter (time-driven curves) or another curve (linked curves). A plain
// value object: copies share the table and the link.
class CurvedVal {
public:
    enum Mode { MODE_CLAMP = 0, MODE_REPEAT = 1, MODE_BOUNCE = 2 };
    enum CurveType {
        CURVE_UNSET = 0,
        CURVE_LINEAR = 1,
        CURVE_EASE_IN = 2,
        CURVE_EASE_OUT = 3,
        CURVE_EASE_IN_OUT = 4,
        CURVE_FAST_SLOW_FAST = 5,
        CURVE_DEFINITION = 6
    };

    CurvedVal() = default;

    void SetDefinition(const std::string& text, CurvedVal* linkedCurve = nullptr);
    // A tweakable definition: ref is the address GetModValCurve returns; a changed text is re-parsed.
    void SetDefinitionRef(CurvedVal* linkedCurve, const char* const* ref);
    void SetDefinitionScaled(const std::string& text);
    void SetDefinitionRefScaled(const char* const* ref);
    void SetFixed(double v);
    void SetRepeat() { mMode = MODE_REPEAT; }
    bool IsSet() const { return mCurveType != CURVE_UNSET; }

    // The reads record what they read: GetValue keeps the value (mLastValue, which saved games store),
    // re-reads a changed tweak text, and does both along the curves it is linked to.
    double GetValue();
    double GetPosition();
    double ValueAt(double x);
    // The same value and position, changing nothing here or along the linked curves (for drawing).
    double PeekValue() const;
    double PeekPosition() const;
    bool SetPosition(double x);
    bool Advance(double dx);
    bool Step();
    bool PassedPosition(double x);
    double PositionOfStep(int n) const { return n * mStep + mRangeStart; }
    int StepCount() const;
    bool IsLastStep();
    bool IsFinished();
    bool IsActive();
    bool RefreshDefinition();
    bool ClampPosition();
    void ParseDefinition(const std::string& text);

    std::string ToString();
    void ToStringProxy(char* buffer, int size);
    // The shared samples, or null for a curve without a table.
    const float* GetCurveTable() const;

    int mMode = MODE_CLAMP;
    int mCurveType = CURVE_UNSET;
    double mStep = 0;
    double mValue0 = 0;
    double mValue1 = 1.0;
    const char* const* mDefinitionRef = nullptr;
    const char* mDefinitionSeen = nullptr;
    int mStartUpdate = 0;
    CurvedVal* mLinkedCurve = nullptr;
    const CurveTableEntry* mCurveTable = nullptr; // the shared entry: its samples and its spline
    double mLastValue = 0;
    double mPreviousValue = 0;
    double mRangeStart = 0;
    double mRangeEnd = 1.0;
    bool mNoClamp = false;
    bool mKeepRunning = false;
    bool mLinkGivesValue = false;
    bool mDone = false;
    bool mUseSpline = false;
    bool mTimeDriven = false;
    double mPreviousPosition = 0;
    double mPosition = 0;

private:
    // Written out where the reads are: the board reads thousands of curves a tick, and a call per
    // step of a read costs it measurably.
    [[gnu::always_inline]] inline double OwnPosition() const;
    [[gnu::always_inline]] inline double Bounced(double p) const;
    [[gnu::always_inline]] inline bool DefinitionChanged() const;
    // The value at x, with the fraction f of the range (x - start) / range taken beforehand.
    [[gnu::always_inline]] inline double ValueFor(double x, double range, double f) const;
};

} // namespace Sorvan
