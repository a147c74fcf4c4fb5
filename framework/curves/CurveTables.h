#pragma once
#include <string>
#include <vector>

namespace Sorvan {

constexpr int kCurveSamples = 8192;

// The Hermite curve of a definition with tangents: points (x, y, slope) in text order and one cubic
// per neighbouring pair, built once when its table entry is made.
class CurveSpline {
public:
    struct Point {
        float x, y, slope;
    };
    struct Segment {
        float c0, c1, c2, c3;
    };
    // Needs at least two points; false leaves the curve unbuilt (it then yields 0).
    bool Build();
    float Evaluate(float x) const;

    std::vector<Point> mPoints;
    std::vector<Segment> mSegments;
    bool mBuilt = false;
};

// One decoded point text: 8192 samples of the normalised curve at x = k / 8191, and its spline.
struct CurveTableEntry {
    std::string mPointText; // the text the entry was built from (saved games store it)
    std::vector<float> mSamples;
    CurveSpline mSpline;
};

struct CurvePoint {
    float x, y, angle; // angle in degrees
};

int DecodeCurveDigit(char c);
float DecodeCurveChar(char c);
float DecodeCurveAngle(char c0, char c1, char c2);
// The points of a point text; with tangents each point character is followed by three angle characters.
std::vector<CurvePoint> ParseCurvePoints(const std::string& pointText, bool withTangents);
// Fills the 8192 samples from the points (every index held to the table).
void BuildCurveTable(bool noClamp, const std::vector<CurvePoint>& points, float* samples);

// The process-wide map from point text to entry, under its own lock. An entry is built completely
// before it is published and never changes, so curves read it without the lock. The first definition
// of a point text decides the entry's noClamp.
const CurveTableEntry* FindOrCreateCurveTable(const std::string& pointText, bool withTangents, bool noClamp);
size_t CurveTableCount();

// The map only grows, which is right for a game whose point texts are a fixed set, but a caller that
// feeds endless distinct texts (a fuzzer) frees what it added: take a mark, and once no curve made
// since then is alive, release every entry created after it.
size_t CurveTableMark();
void ReleaseCurveTablesAfter(size_t mark);

} // namespace Sorvan
