#pragma once
#include "framework/anim/PointD.h"
#include "framework/graphics/Matrix3.h"

#include <cstdint>

namespace Sorvan {

// The particle code's constants, as its files were authored against them (not full precision).
constexpr float kPIPi = 3.14159f;
constexpr float kPIHalfPi = kPIPi / 2;
constexpr float kPITwoPi = kPIPi * 2;

// Channels blended in place: f = 0 (or below, or not a number) gives a.
uint32_t BlendColor(uint32_t a, uint32_t b, float f);
float DegreesToRadians(float degrees);
// x when n is 1, else the fractional part of n x (toward 0).
float RepeatFraction(float x, int n);
// The vector divided by its length; unchanged when the length is 0.
void NormalizeVector(float* x, float* y);
PointD TransformPointD(const PointD& p, const Matrix3& m);
float Matrix3ScaleFactor(const Matrix3& m);
bool Matrix3IsIdentity(const Matrix3& m);
// v truncated to an int, held to the int range (0 for not a number): coordinates read from files may be
// of any size.
int TruncToInt(double v);
// Whether segments a1-a2 and b1-b2 cross (both parameters within [0, 1]); parallel ones never do.
bool SegmentIntersect(const PointD& a1, const PointD& a2, const PointD& b1, const PointD& b2, PointD* out);

} // namespace Sorvan
