#include "framework/graphics/MemoryImage.h"

namespace Sorvan {

bool MemoryImage::BuildTriReps(bool force) {
    bool normal = true;
    if (mHasAlpha || mHasTrans) normal = BuildTriRep(mNormalTriRep, false, force);
    bool additive = BuildTriRep(mAdditiveTriRep, true, force);
    return normal && additive;
}

bool MemoryImage::BuildTriRep(TriRepList&, bool, bool) { return true; }

const TriRep* MemoryImage::PickTriRep(const TriRepList& list, float value) {
    if (list.empty() || !(value > 0.001f)) return nullptr;
    return &list.back();
}

void MemoryImage::FindCelTriRep(const Image* image, const TriRep& rep, std::vector<TriRep::Tri>& out,
                                const Rect& rect) {
    if (rep.mPieces.empty() || rep.mCols != image->mNumCols || rep.mRows != image->mNumRows) return;
    int cw = image->GetCelWidth(), ch = image->GetCelHeight();
    if (rect.mWidth != cw || rect.mHeight != ch || cw <= 0 || ch <= 0) return;
    int col = rect.mX / cw, row = rect.mY / ch;
    if (col < 0 || row < 0 || col >= rep.mCols || row >= rep.mRows) return;
    out = rep.mPieces[static_cast<size_t>(col + rep.mCols * row)].mTriangles;
}

} // namespace Sorvan
