#pragma once
#include "framework/anim/PointD.h"

namespace Sorvan {

constexpr int kMaxTriangulationPoints = 100;
constexpr int kMaxTriangles = 256;

// 1 when the polygon's signed area (shoelace sum in floats) is negative, else 0.
int PolygonOrientation(int count, const PointD* points);
float DistanceSquared(float x1, float y1, float x2, float y2);
// Ear clipping of a simple polygon into at most 256 triangles (three points each in out). False for
// more than 100 points, when no ear is found or past 256 triangles; triangles written before a
// failure stay in out and are counted. Fewer than three points give no triangle and false.
bool TriangulatePolygon(int count, const PointD* points, PointD* out, int* triangleCount);

} // namespace Sorvan
