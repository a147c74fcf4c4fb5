#include "framework/curves/CurvedVal.h"

#include "framework/curves/CurveHost.h"
#include "framework/curves/CurveTables.h"
#include "framework/core/StringUtil.h"

#include <cmath>
#include <cstdio>

namespace Sorvan {

namespace {
constexpr double kPi = 3.14159;
constexpr double kHalfPi = 1.570795;
constexpr double kTwoPi = 6.28318;
} // namespace

void CurvedVal::SetDefinition(const std::string& text, CurvedVal* linkedCurve) {
    mDefinitionRef = nullptr;
    mDefinitionSeen = nullptr;
    mStartUpdate = GetCurveUpdateCount();
    mDone = false;
    mLinkedCurve = linkedCurve;
    mCurveType = CURVE_DEFINITION;
    ParseDefinition(text);
    mPosition = mRangeStart;
}

void CurvedVal::SetDefinitionRef(CurvedVal* linkedCurve, const char* const* ref) {
    mDefinitionRef = ref;
    mDefinitionSeen = ref ? *ref : nullptr;
    mStartUpdate = GetCurveUpdateCount();
    mDone = false;
    mLinkedCurve = linkedCurve;
    mCurveType = CURVE_DEFINITION;
    ParseDefinition(mDefinitionSeen ? mDefinitionSeen : "");
    mPosition = mRangeStart;
}

void CurvedVal::SetDefinitionScaled(const std::string& text) {
    double v = GetValue();
    SetDefinition(text, nullptr);
    mValue1 = mValue1 * v;
}

void CurvedVal::SetDefinitionRefScaled(const char* const* ref) {
    double v = GetValue();
    SetDefinitionRef(nullptr, ref);
    mValue1 = mValue1 * v;
}

void CurvedVal::SetFixed(double v) {
    mCurveType = CURVE_LINEAR;
    mValue0 = mValue1 = v;
    mRangeStart = mRangeEnd = mPosition = 0;
    mLinkedCurve = nullptr;
    mDone = false;
}

double CurvedVal::OwnPosition() const {
    if (!mTimeDriven) return mPosition;
    double p = (GetCurveUpdateCount() - mStartUpdate) * mStep + mRangeStart;
    if (mMode == MODE_REPEAT || mMode == MODE_BOUNCE)
        p = std::fmod(p - mRangeStart, mRangeEnd - mRangeStart) + mRangeStart;
    else if (p > mRangeEnd)
        p = mRangeEnd;
    return p;
}

double CurvedVal::Bounced(double p) const {
    if (mMode == MODE_BOUNCE) {
        double range = mRangeEnd - mRangeStart;
        float f = static_cast<float>((p - mRangeStart) / range);
        p = f <= 0.5f ? mRangeStart + 2.0 * f * range : mRangeStart + 2.0 * (1.0 - f) * range;
    }
    return p;
}

bool CurvedVal::DefinitionChanged() const {
    return mDefinitionRef && *mDefinitionRef != mDefinitionSeen;
}

double CurvedVal::ValueFor(double x, double range, double f) const {
    double d;
    bool bounce = mMode == MODE_BOUNCE;
    switch (mCurveType) {
    case CURVE_UNSET:
    case CURVE_LINEAR:
        if (bounce) {
            double g = x - mRangeStart <= range / 2 ? 2 * f : 2 * (1 - f);
            return g * (mValue1 - mValue0) + mValue0;
        }
        if (mRangeEnd == mRangeStart) return mValue0;
        d = f;
        break;
    case CURVE_EASE_IN: {
        double e = f * kPi / 2;
        if (bounce) e *= 2;
        if (e > kHalfPi) e = kPi - e;
        d = 1 - std::cos(e);
        break;
    }
    case CURVE_EASE_OUT: {
        double e = f * kPi / 2;
        if (bounce) e *= 2;
        d = std::sin(e);
        break;
    }
    case CURVE_EASE_IN_OUT: {
        double e = f * kPi;
        if (bounce) e *= 2;
        d = (1 - std::cos(e)) / 2;
        break;
    }
    case CURVE_FAST_SLOW_FAST: {
        double e = f * kPi;
        if (bounce) e *= 2;
        if (e > kPi) e = kTwoPi - e;
        d = e < kHalfPi ? std::sin(e) / 2 : (2 - std::sin(e)) / 2;
        break;
    }
    case CURVE_DEFINITION: {
        if (!mCurveTable || mRangeEnd == mRangeStart) return 0;
        float g = static_cast<float>(f);
        if (g > 1) g = 1;
        if (bounce) g = g <= 0.5f ? 2 * g : 2 * (1 - g);
        if (mUseSpline) {
            double r = mCurveTable->mSpline.Evaluate(g);
            double v = mValue0 + r * (mValue1 - mValue0);
            if (!mNoClamp) {
                double lo = mValue0 < mValue1 ? mValue0 : mValue1;
                double hi = mValue0 < mValue1 ? mValue1 : mValue0;
                if (v < lo) v = lo;
                if (v > hi) v = hi;
            }
            return v;
        }
        const float* T = mCurveTable->mSamples.data();
        // A fraction below 0 (or not a number) has no sample of its own: it reads the first.
        if (!(g > 0)) return mValue0 + T[0] * (mValue1 - mValue0);
        float s = g * 8191.0f;
        int i = static_cast<int>(s);
        if (i >= kCurveSamples - 1) return mValue0 + T[kCurveSamples - 1] * (mValue1 - mValue0);
        float u = s - static_cast<float>(i);
        d = (1 - u) * T[i] + u * T[i + 1];
        break;
    }
    default:
        return mValue0;
    }
    return mValue0 + d * (mValue1 - mValue0);
}

double CurvedVal::GetValue() {
    mLastValue = ValueAt(GetPosition());
    return mLastValue;
}

double CurvedVal::PeekValue() const {
    double x = PeekPosition();
    double range = mRangeEnd - mRangeStart;
    double f = (x - mRangeStart) / range;
    if (mCurveType == CURVE_DEFINITION && DefinitionChanged()) {
        CurvedVal fresh = *this; // reads the changed text as GetValue would, without keeping it
        fresh.RefreshDefinition();
        return fresh.ValueFor(x, range, f);
    }
    return ValueFor(x, range, f);
}

// One bounce at the end, as one path: the board reads positions a hundred million times a game.
double CurvedVal::GetPosition() {
    double p = !mLinkedCurve                   ? OwnPosition()
               : mLinkedCurve->mLinkGivesValue ? mLinkedCurve->GetValue()
                                               : mLinkedCurve->GetPosition();
    return Bounced(p);
}

double CurvedVal::PeekPosition() const {
    double p = !mLinkedCurve                   ? OwnPosition()
               : mLinkedCurve->mLinkGivesValue ? mLinkedCurve->PeekValue()
                                               : mLinkedCurve->PeekPosition();
    return Bounced(p);
}

// The fraction is taken against the range before a changed tweak text is read.
double CurvedVal::ValueAt(double x) {
    double range = mRangeEnd - mRangeStart;
    double f = (x - mRangeStart) / range;
    if (mCurveType == CURVE_DEFINITION) RefreshDefinition();
    return ValueFor(x, range, f);
}

bool CurvedVal::SetPosition(double x) {
    mPreviousValue = GetValue();
    mPreviousPosition = x;
    mDone = false;
    mPosition = x;
    if (ClampPosition()) return true;
    mDone = true;
    return false;
}

bool CurvedVal::Advance(double dx) {
    mPreviousValue = GetValue();
    mPreviousPosition = mPosition;
    mPosition += dx;
    if (ClampPosition()) return true;
    if (!mDone) {
        mDone = true;
        return false;
    }
    return mKeepRunning;
}

bool CurvedVal::Step() {
    if (mStep == 0) return false;
    return Advance(mStep);
}

bool CurvedVal::PassedPosition(double x) {
    double lower, upper;
    if (mTimeDriven) {
        upper = GetPosition();
        lower = upper - 1.5 * mStep;
    } else {
        lower = mPreviousPosition;
        upper = mPosition;
    }
    return lower < x && x <= upper;
}

int CurvedVal::StepCount() const {
    if (mStep == 0) return -1;
    double n = std::ceil((mRangeEnd - mRangeStart) / mStep);
    if (!(n > -2e9 && n < 2e9)) return n > 0 ? 2000000000 : 0; // steps too small to count
    return static_cast<int>(n);
}

bool CurvedVal::IsLastStep() {
    return PassedPosition(PositionOfStep(StepCount() - 1));
}

bool CurvedVal::IsFinished() {
    if (mTimeDriven) mDone = GetPosition() == mRangeEnd;
    return mDone;
}

bool CurvedVal::IsActive() {
    return GetPosition() != mRangeEnd && mCurveType != CURVE_UNSET;
}

bool CurvedVal::RefreshDefinition() {
    if (!DefinitionChanged()) return false;
    const char* now = *mDefinitionRef;
    mDefinitionSeen = now;
    ParseDefinition(now ? now : "");
    return true;
}

bool CurvedVal::ClampPosition() {
    RefreshDefinition();
    switch (mMode) {
    case MODE_CLAMP:
        if (mPosition < mRangeStart) {
            mPosition = mRangeStart;
            return false;
        }
        if (mPosition > mRangeEnd) {
            mPosition = mRangeEnd;
            return false;
        }
        return true;
    case MODE_REPEAT:
    case MODE_BOUNCE:
        if (mPosition > mRangeEnd || mPosition < mRangeStart) {
            double d = mRangeEnd - mRangeStart;
            mPosition = std::fmod(mPosition - mRangeStart + d, d) + mRangeStart;
        }
        return true;
    default:
        return true;
    }
}

void CurvedVal::ParseDefinition(const std::string& text) {
    mStep = 0;
    mValue0 = 0;
    mValue1 = 1.0;
    mNoClamp = mKeepRunning = mLinkGivesValue = mUseSpline = mTimeDriven = false;
    int format = !text.empty() && text[0] == 'b' ? 1 : 0;
    size_t at = 1;
    if (format == 1) {
        int flags = text.size() > 1 ? DecodeCurveDigit(text[1]) : 0;
        mNoClamp = flags & 1;
        mKeepRunning = flags & 2;
        mLinkGivesValue = flags & 4;
        mUseSpline = flags & 8;
        mTimeDriven = flags & 16;
        at = 2;
    }
    if (at > text.size() || text.find(',', at) == std::string::npos) {
        mUseSpline = true;
        return;
    }
    double* fields[4] = {&mValue0, &mValue1, &mStep, &mRangeEnd};
    int count = format == 1 ? 4 : 3;
    for (int k = 0; k < count; ++k) {
        size_t comma = text.find(',', at);
        if (comma == std::string::npos) return;
        double v = 0;
        StringToDouble(text.substr(at, comma - at), &v);
        *fields[k] = static_cast<float>(v);
        at = comma + 1;
    }
    mCurveTable = FindOrCreateCurveTable(text.substr(at), mUseSpline, mNoClamp);
}

std::string CurvedVal::ToString() {
    char text[96];
    std::snprintf(text, sizeof text, "CV(%f -> %f)", GetPosition(), GetValue());
    return text;
}

void CurvedVal::ToStringProxy(char* buffer, int size) {
    CopyDebugText(buffer, size, ToString());
}

const float* CurvedVal::GetCurveTable() const {
    return mCurveTable ? mCurveTable->mSamples.data() : nullptr;
}

} // namespace Sorvan
