#pragma once
#include <vector>

namespace Sorvan {

// n linear equations in n unknowns, solved in floats by Gaussian elimination with partial pivoting.
// Each row keeps only the run of columns that holds its non-zero coefficients, so the banded systems
// of the spline builder cost memory and time in proportion to their size; the arithmetic is that of
// the dense algorithm, since a coefficient that is not kept is 0 and subtracting m x 0 changes nothing.
class LinearSystem {
public:
    explicit LinearSystem(int n);

    void SetCoefficient(int row, int column, float value);
    void SetConstant(int row, float value);
    float GetCoefficient(int row, int column) const;
    void Solve();

    int Size() const { return mSize; }
    int ColumnCount() const { return mSize + 1; }
    const std::vector<float>& Solution() const { return mSolution; }
    int mRowCursor = 0; // the spline builder fills the rows one after the other

private:
    struct Row {
        int first = 0;             // column of values[0]
        std::vector<float> values; // columns first .. first + size - 1
        float constant = 0;
        float Get(int column) const {
            int k = column - first;
            return k >= 0 && k < static_cast<int>(values.size()) ? values[k] : 0.0f;
        }
        float& At(int column); // widens the run to hold the column
    };
    int mSize;
    std::vector<Row> mRows;
    std::vector<float> mSolution;
};

// Fits n - 1 cubic segments through values v0 .. vn-1 (slope 0 at both ends, equal slopes and second
// derivatives where segments meet) and writes their coefficients a, b, c, d per segment. Fewer than
// two values leave out as it was.
void SolveSplineCoefficients(const std::vector<float>& values, std::vector<float>& out);

} // namespace Sorvan
