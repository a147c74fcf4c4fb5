#include "framework/anim/PolygonTriangulation.h"

#include <cstddef>
#include <vector>

namespace Sorvan {

int PolygonOrientation(int count, const PointD* points) {
    float sum = 0;
    for (int k = 0; k < count; ++k) {
        const PointD& a = points[(k + count - 1) % count];
        const PointD& b = points[k];
        sum += static_cast<float>(a.x) * static_cast<float>(b.y) -
               static_cast<float>(a.y) * static_cast<float>(b.x);
    }
    return sum < 0 ? 1 : 0;
}

float DistanceSquared(float x1, float y1, float x2, float y2) {
    return (x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2);
}

namespace {

int Turn(const PointD& x, const PointD& b, const PointD& y) {
    float xx = static_cast<float>(x.x), xy = static_cast<float>(x.y);
    float bx = static_cast<float>(b.x), by = static_cast<float>(b.y);
    float yx = static_cast<float>(y.x), yy = static_cast<float>(y.y);
    return (by - yy) * (xx - yx) - (xy - yy) * (bx - yx) < 0 ? 1 : 0;
}

} // namespace

bool TriangulatePolygon(int count, const PointD* points, PointD* out, int* triangleCount) {
    if (count > kMaxTriangulationPoints) return false;
    *triangleCount = 0;
    if (count < 3) return false;
    int flag = PolygonOrientation(count, points);
    std::vector<int> list(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        list[i] = i;
    auto emit = [&](int a, int b, int c) {
        if (*triangleCount >= kMaxTriangles) return false;
        PointD* t = out + 3 * *triangleCount;
        t[0] = points[a];
        t[1] = points[b];
        t[2] = points[c];
        ++*triangleCount;
        return true;
    };
    while (list.size() > 3) {
        int n = static_cast<int>(list.size());
        int bestPos = -1;
        float bestDist = 0;
        for (int p = 0; p < n; ++p) {
            int prev = list[(p + n - 1) % n], ear = list[p], next = list[(p + 1) % n];
            const PointD &P = points[prev], &E = points[ear], &N = points[next];
            if (Turn(E, N, P) != flag) continue;
            bool empty = true;
            for (int q = 0; q < n && empty; ++q) {
                int b = list[q];
                if (b == prev || b == ear || b == next) continue;
                const PointD& B = points[b];
                if (Turn(P, B, E) != flag && Turn(N, B, P) != flag && Turn(E, B, N) != flag) empty = false;
            }
            if (!empty) continue;
            float d = DistanceSquared(static_cast<float>(P.x), static_cast<float>(P.y),
                                      static_cast<float>(N.x), static_cast<float>(N.y));
            if (bestPos < 0 || d < bestDist) {
                bestPos = p;
                bestDist = d;
            }
        }
        if (bestPos < 0) return false;
        int prev = list[(bestPos + n - 1) % n], ear = list[bestPos], next = list[(bestPos + 1) % n];
        if (!emit(prev, ear, next)) return false;
        list.erase(list.begin() + bestPos);
    }
    return emit(list[0], list[1], list[2]);
}

} // namespace Sorvan
