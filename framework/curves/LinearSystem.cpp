#include "framework/curves/LinearSystem.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Sorvan {

LinearSystem::LinearSystem(int n) : mSize(n < 0 ? 0 : n), mRows(mSize), mSolution(mSize, 0.0f) {}

float& LinearSystem::Row::At(int column) {
    if (values.empty()) {
        first = column;
        values.assign(1, 0.0f);
    } else if (column < first) {
        values.insert(values.begin(), static_cast<size_t>(first - column), 0.0f);
        first = column;
    } else if (column >= first + static_cast<int>(values.size())) {
        values.resize(static_cast<size_t>(column - first + 1), 0.0f);
    }
    return values[static_cast<size_t>(column - first)];
}

void LinearSystem::SetCoefficient(int row, int column, float value) {
    if (row < 0 || row >= mSize || column < 0 || column > mSize) return;
    if (column == mSize)
        mRows[row].constant = value;
    else
        mRows[row].At(column) = value;
}

void LinearSystem::SetConstant(int row, float value) {
    if (row >= 0 && row < mSize) mRows[row].constant = value;
}

float LinearSystem::GetCoefficient(int row, int column) const {
    if (row < 0 || row >= mSize || column < 0 || column > mSize) return 0;
    return column == mSize ? mRows[row].constant : mRows[row].Get(column);
}

void LinearSystem::Solve() {
    int n = mSize;
    // A row with no coefficient at or left of column i is 0 there: pivoting and elimination at i pass
    // it by untouched, and neither moves it, so the rows below the last one that reaches column i
    // need no visit and a spline of many points costs in proportion to its size.
    std::vector<int> lastRowFrom(static_cast<size_t>(n), -1);
    for (int r = 0; r < n; ++r)
        if (!mRows[r].values.empty() && mRows[r].first < n) lastRowFrom[mRows[r].first] = r;
    int last = -1;
    for (int i = 0; i < n; ++i) {
        last = std::max(last, lastRowFrom[i]);
        int end = std::max(last, i);
        // Partial pivoting; a later row wins only when strictly larger, so ties keep the upper row.
        int best = i;
        float bestAbs = std::fabs(mRows[i].Get(i));
        for (int r = i + 1; r <= end; ++r) {
            float a = std::fabs(mRows[r].Get(i));
            if (a > bestAbs) {
                best = r;
                bestAbs = a;
            }
        }
        if (best != i) std::swap(mRows[best], mRows[i]);
        const Row& pivot = mRows[i];
        float p = pivot.Get(i);
        for (int r = i + 1; r <= end; ++r) {
            Row& row = mRows[r];
            float a = row.Get(i);
            if (a == 0) continue; // m = 0 leaves the row as it is
            float m = a / p;
            if (m == 0) continue;
            row.constant = row.constant - m * pivot.constant;
            int from = pivot.first < i ? i : pivot.first;
            int to = pivot.first + static_cast<int>(pivot.values.size()) - 1;
            if (to >= from) {
                row.At(from);
                row.At(to);
            }
            for (int c = to; c >= from; --c)
                row.At(c) = row.Get(c) - m * pivot.Get(c);
        }
    }
    for (int j = n - 1; j >= 0; --j) {
        const Row& row = mRows[j];
        float sum = row.constant;
        int last = row.first + static_cast<int>(row.values.size()) - 1;
        for (int l = j + 1; l <= last && l < n; ++l)
            sum = sum - row.Get(l) * mSolution[l];
        mSolution[j] = sum / row.Get(j);
    }
}

void SolveSplineCoefficients(const std::vector<float>& values, std::vector<float>& out) {
    int n = static_cast<int>(values.size());
    if (n < 2) return;
    int segments = n - 1;
    LinearSystem system(4 * segments);
    int& row = system.mRowCursor;
    auto A = [](int i) { return 4 * i; };
    auto B = [](int i) { return 4 * i + 1; };
    auto C = [](int i) { return 4 * i + 2; };
    auto D = [](int i) { return 4 * i + 3; };
    system.SetCoefficient(row, C(0), 1.0f);
    system.SetConstant(row++, 0.0f);
    for (int i = 0; i < segments; ++i) {
        system.SetCoefficient(row, D(i), 1.0f);
        system.SetConstant(row++, values[i]);
        system.SetCoefficient(row, A(i), 1.0f);
        system.SetCoefficient(row, B(i), 1.0f);
        system.SetCoefficient(row, C(i), 1.0f);
        system.SetConstant(row++, values[i + 1] - values[i]);
        system.SetCoefficient(row, A(i), 3.0f);
        system.SetCoefficient(row, B(i), 2.0f);
        system.SetCoefficient(row, C(i), 1.0f);
        if (i + 1 < segments) system.SetCoefficient(row, C(i + 1), -1.0f);
        system.SetConstant(row++, 0.0f);
        if (i + 1 < segments) {
            system.SetCoefficient(row, A(i), 6.0f);
            system.SetCoefficient(row, B(i), 2.0f);
            system.SetCoefficient(row, B(i + 1), -2.0f);
            system.SetConstant(row++, 0.0f);
        }
    }
    system.Solve();
    out = system.Solution();
}

} // namespace Sorvan
