#include "framework/curves/CurveTables.h"

#include "framework/curves/ParametricSpline.h"

#include <cmath>
#include <map>
#include <memory>
#include <mutex>

namespace Sorvan {

bool CurveSpline::Build() {
    mSegments.clear();
    mBuilt = false;
    if (mPoints.size() < 2) return false;
    for (size_t i = 0; i + 1 < mPoints.size(); ++i) {
        const Point &p = mPoints[i], &q = mPoints[i + 1];
        float h = q.x - p.x;
        Segment s{p.y, 0, 0, 0};
        if (h != 0) { // two points at one x make a flat piece rather than a division by 0
            float m = (q.y - p.y) / h;
            s.c1 = p.slope;
            s.c2 = (m - p.slope) / h;
            s.c3 = (p.slope + q.slope - 2 * m) / (h * h);
        }
        mSegments.push_back(s);
    }
    mBuilt = true;
    return true;
}

float CurveSpline::Evaluate(float x) const {
    if (!mBuilt) return 0;
    size_t n = mPoints.size();
    if (!(x < mPoints[n - 1].x)) return mPoints[n - 1].y;
    size_t i = 0;
    while (i + 2 < n && !(x < mPoints[i + 1].x))
        ++i;
    const Segment& s = mSegments[i];
    float d = x - mPoints[i].x;
    return s.c0 + s.c1 * d + s.c2 * d * d + s.c3 * d * d * (x - mPoints[i + 1].x);
}

int DecodeCurveDigit(char c) {
    int v = static_cast<unsigned char>(c);
    return v < 92 ? v - 35 : v - 36;
}

float DecodeCurveChar(char c) {
    return static_cast<float>(DecodeCurveDigit(c) / 90.0);
}

float DecodeCurveAngle(char c0, char c1, char c2) {
    int d = DecodeCurveDigit(c0) * 8100 + DecodeCurveDigit(c1) * 90 + DecodeCurveDigit(c2);
    return static_cast<float>(d * 360.0 / 729000.0);
}

std::vector<CurvePoint> ParseCurvePoints(const std::string& text, bool withTangents) {
    const double kTenth = static_cast<double>(0.1f);
    std::vector<CurvePoint> points;
    float x = 0;
    size_t at = 0, n = text.size();
    while (at < n) {
        CurvePoint p{x, DecodeCurveChar(text[at++]), 0};
        if (withTangents) {
            // Missing angle characters at the end of the text count as '#' (0).
            char a[3] = {'#', '#', '#'};
            for (int k = 0; k < 3 && at < n; ++k)
                a[k] = text[at++];
            p.angle = DecodeCurveAngle(a[0], a[1], a[2]);
        }
        points.push_back(p);
        bool closed = false;
        while (at < n) {
            char c = text[at++];
            if (c == ' ') {
                x = static_cast<float>(x + kTenth);
                continue;
            }
            x = static_cast<float>(x + DecodeCurveChar(c) * kTenth);
            if (x > 1.0f) x = 1.0f;
            closed = true;
            break;
        }
        if (!closed) break;
    }
    return points;
}

namespace {

int CellOf(float v) {
    float s = v * 8191.0f + 0.5f;
    if (!(s >= 0)) return 0; // below 0 or not a number
    if (s >= 8191.0f) return kCurveSamples - 1;
    return static_cast<int>(s);
}

} // namespace

void BuildCurveTable(bool noClamp, const std::vector<CurvePoint>& points, float* T) {
    auto hold = [noClamp](float v) { return noClamp ? v : (v <= 0 ? 0.0f : (v >= 1 ? 1.0f : v)); };
    int n = static_cast<int>(points.size());
    if (n >= 2) {
        ParametricSpline spline;
        for (const CurvePoint& p : points)
            spline.AddPoint(p.x, p.y);
        spline.Build();
        int e = 0;
        float prev = 0;
        bool first = true;
        for (int i = 1; i < n; ++i) {
            int a = CellOf(points[i - 1].x), b = CellOf(points[i].x);
            if (a >= b) continue; // same cell, or backwards: nothing to add
            for (int k = 0; k <= b - a; ++k) {
                float t = static_cast<float>(k) / static_cast<float>(b - a) + static_cast<float>(i - 1);
                float y = spline.GetY(t);
                float xv = spline.GetX(t);
                if (!std::isfinite(xv)) continue;
                int c = CellOf(xv);
                if (c < e || c > b) continue;
                if (first) {
                    first = false;
                } else if (c <= e + 1) {
                    T[c] = hold(y);
                } else {
                    for (int m = e; m <= c; ++m) {
                        float f = static_cast<float>(m - e) / static_cast<float>(c - e);
                        T[m] = hold(prev * (1 - f) + y * f);
                    }
                }
                prev = y;
                e = c;
            }
        }
    }
    for (const CurvePoint& p : points)
        T[CellOf(p.x)] = p.y;
}

namespace {

struct TableSlot {
    std::unique_ptr<CurveTableEntry> entry;
    size_t serial; // creation order, for releasing what came after a mark
};

struct Tables {
    std::mutex lock;
    std::map<std::string, TableSlot> entries;
    size_t serial = 0;
};

Tables& GetTables() {
    static Tables* tables = new Tables(); // never destroyed: curves of static objects outlive main
    return *tables;
}

} // namespace

const CurveTableEntry* FindOrCreateCurveTable(const std::string& pointText, bool withTangents, bool noClamp) {
    Tables& tables = GetTables();
    std::lock_guard<std::mutex> guard(tables.lock);
    auto it = tables.entries.find(pointText);
    if (it != tables.entries.end()) return it->second.entry.get();
    auto entry = std::make_unique<CurveTableEntry>();
    entry->mPointText = pointText;
    std::vector<CurvePoint> points = ParseCurvePoints(pointText, withTangents);
    entry->mSamples.assign(kCurveSamples, 0.0f);
    BuildCurveTable(noClamp, points, entry->mSamples.data());
    for (const CurvePoint& p : points)
        entry->mSpline.mPoints.push_back({p.x, p.y, std::tan(p.angle * 3.1415927f / 180.0f)});
    entry->mSpline.Build();
    const CurveTableEntry* result = entry.get();
    tables.entries.emplace(pointText, TableSlot{std::move(entry), ++tables.serial});
    return result;
}

size_t CurveTableCount() {
    Tables& tables = GetTables();
    std::lock_guard<std::mutex> guard(tables.lock);
    return tables.entries.size();
}

size_t CurveTableMark() {
    Tables& tables = GetTables();
    std::lock_guard<std::mutex> guard(tables.lock);
    return tables.serial;
}

void ReleaseCurveTablesAfter(size_t mark) {
    Tables& tables = GetTables();
    std::lock_guard<std::mutex> guard(tables.lock);
    std::erase_if(tables.entries, [mark](const auto& item) { return item.second.serial > mark; });
}

} // namespace Sorvan
