#include "framework/graphics/MemoryImage.h"

#include "framework/graphics/RenderDevice3D.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace Sorvan {

namespace {

// The 32-bit ARGB layout, used when no display has told us its format.
NativeDisplay& DefaultDisplay() {
    static NativeDisplay d = [] {
        NativeDisplay n;
        n.SetMasks(32, 0xFF0000, 0xFF00, 0xFF);
        return n;
    }();
    return d;
}

NativeDisplay* HostDisplay(GraphicsHost* host) {
    NativeDisplay* d = host ? host->GetNativeDisplay() : nullptr;
    return d ? d : &DefaultDisplay();
}

template <typename T> T* Duplicate(const T* src, size_t n) {
    if (!src) return nullptr;
    T* p = new T[n];
    std::memcpy(p, src, n * sizeof(T));
    return p;
}

} // namespace

MemoryImage::MemoryImage() : MemoryImage(gGraphicsHost) {}

MemoryImage::MemoryImage(GraphicsHost* app) : mApp(app) {
    if (mApp) mApp->AddMemoryImage(this);
}

MemoryImage::MemoryImage(const MemoryImage& o)
    : Image(o), RenderDevice(), mBitsChangedCount(o.mBitsChangedCount), mHasTrans(o.mHasTrans),
      mHasAlpha(o.mHasAlpha), mIsVolatile(o.mIsVolatile), mPurgeBits(o.mPurgeBits), mWantPal(o.mWantPal),
      mBitsChanged(o.mBitsChanged), mApp(o.mApp) {
    MemoryImage& src = const_cast<MemoryImage&>(o);
    bool madeBits = false;
    if (!src.mBits && !src.mColorTable) {
        src.GetBits();
        madeBits = true;
    }
    size_t n = PixelCount();
    mBits = Duplicate(src.mBits, n + 1);
    mColorTable = Duplicate(src.mColorTable, 256);
    mColorIndices = Duplicate(src.mColorIndices, n);
    mNativeAlphaData = Duplicate(src.mNativeAlphaData, src.mColorTable ? 256 : n);
    mRLAlphaData = Duplicate(src.mRLAlphaData, n);
    mRLAdditiveData = Duplicate(src.mRLAdditiveData, n);
    if (madeBits) {
        delete[] src.mBits;
        src.mBits = nullptr;
    }
    if (mApp) mApp->AddMemoryImage(this);
}

MemoryImage::~MemoryImage() {
    if (mApp) mApp->RemoveMemoryImage(this);
    FreeAll();
}

void MemoryImage::FreeAll() {
    delete[] mBits;
    delete[] mNativeAlphaData;
    delete[] mRLAlphaData;
    delete[] mRLAdditiveData;
    delete[] mColorIndices;
    delete[] mColorTable;
    mBits = mNativeAlphaData = mColorTable = nullptr;
    mRLAlphaData = mRLAdditiveData = mColorIndices = nullptr;
}

namespace {
// Pixels of a width x height block, checked: a block, guard word included, must stay within 32-bit byte
// counts; larger sizes are refused as out of memory rather than wrapped around.
size_t CheckedPixelCount(int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    constexpr size_t kMaxPixels = (std::numeric_limits<uint32_t>::max() / sizeof(uint32_t)) - 1;
    if (w > kMaxPixels / h) throw std::bad_alloc();
    return w * h;
}
} // namespace

size_t MemoryImage::PixelCount() const {
    return CheckedPixelCount(mWidth, mHeight);
}

uint32_t* MemoryImage::AllocBits() {
    size_t n = PixelCount();
    uint32_t* p = new uint32_t[n + 1];
    p[n] = kGuardWord;
    return p;
}

void MemoryImage::BitsChanged() {
    ++mBitsChangedCount;
    mBitsChanged = true;
    delete[] mNativeAlphaData;
    mNativeAlphaData = nullptr;
    delete[] mRLAlphaData;
    mRLAlphaData = nullptr;
    delete[] mRLAdditiveData;
    mRLAdditiveData = nullptr;
    mNormalTriRep.clear();
    mAdditiveTriRep.clear();
    mTriRepsPending = false;
}

void MemoryImage::CommitBits() {
    if (!mBitsChanged) return;
    if (!mForcedMode) {
        mHasAlpha = false;
        auto scan = [this](const uint32_t* p, size_t n) {
            mHasTrans = false;
            bool trans = false, alpha = false;
            for (size_t i = 0; i < n; ++i) {
                uint32_t a = p[i] >> 24;
                trans |= a == 0;
                alpha |= a != 0 && a != 255;
            }
            mHasTrans = trans;
            mHasAlpha = alpha;
        };
        if (mBits)
            scan(mBits, PixelCount());
        else if (mColorTable)
            scan(mColorTable, 256);
        else
            mHasTrans = true;
    }
    // The triangles serve the 3-D device alone: a 2-D display leaves them until something asks for them.
    if (!mIsVolatile) {
        if (mApp && mApp->Is3DAccelerated()) {
            BuildTriReps(true);
        } else {
            mTriRepsPending = true;
            mPendingTriReps = {mNumCols, mNumRows, mHasAlpha || mHasTrans,
                               !(mFlags & (FLAG_RENDERTARGET | FLAG_NOTRIREP))};
        }
    }
    mBitsChanged = false;
}

void MemoryImage::BuildPendingTriReps() {
    if (!mTriRepsPending) return;
    mTriRepsPending = false;
    const PendingTriReps& p = mPendingTriReps;
    if (!p.allowed) return;
    if (p.normal) FillTriRep(mNormalTriRep, false, p.cols, p.rows);
    FillTriRep(mAdditiveTriRep, true, p.cols, p.rows);
}

const TriRepList& MemoryImage::NormalTriReps() {
    BuildPendingTriReps();
    return mNormalTriRep;
}

const TriRepList& MemoryImage::AdditiveTriReps() {
    BuildPendingTriReps();
    return mAdditiveTriRep;
}

uint32_t* MemoryImage::GetBits() {
    if (mBits) return mBits;
    size_t n = PixelCount();
    mBits = AllocBits();
    if (mColorTable) {
        for (size_t i = 0; i < n; ++i)
            mBits[i] = mColorTable[mColorIndices[i]];
        delete[] mColorIndices;
        mColorIndices = nullptr;
        delete[] mColorTable;
        mColorTable = nullptr;
        delete[] mNativeAlphaData;
        mNativeAlphaData = nullptr;
        return mBits;
    }
    if (mNativeAlphaData) {
        NativeDisplay* d = HostDisplay(mApp);
        auto chan = [](uint32_t v, uint32_t mask, uint32_t shift, uint32_t bits, uint32_t a) -> uint32_t {
            uint32_t c = ((v & mask) * 256u) >> (shift + bits);
            return ((c * 255u) / a) & 0xFF;
        };
        for (size_t i = 0; i < n; ++i) {
            uint32_t v = mNativeAlphaData[i];
            uint32_t a = v >> 24;
            if (!a) {
                mBits[i] = 0;
                continue;
            }
            mBits[i] = (a << 24) | (chan(v, d->mRedMask, d->mRedShift, d->mRedBits, a) << 16) |
                       (chan(v, d->mGreenMask, d->mGreenShift, d->mGreenBits, a) << 8) |
                       chan(v, d->mBlueMask, d->mBlueShift, d->mBlueBits, a);
        }
        return mBits;
    }
    if (mRenderData && mApp) {
        if (RenderDevice3D* dev = mApp->Get3DDevice())
            if (dev->ReadBackTexture(this)) return mBits;
    }
    std::fill(mBits, mBits + n, 0u);
    return mBits;
}

void MemoryImage::SetBits(const uint32_t* pixels, int width, int height, bool commit) {
    if (pixels == mBits && mBits) return;
    delete[] mColorIndices;
    mColorIndices = nullptr;
    delete[] mColorTable;
    mColorTable = nullptr;
    width = std::max(width, 0);
    height = std::max(height, 0);
    CheckedPixelCount(width, height); // refuse impossible sizes before anything changes
    if (width != mWidth || height != mHeight || !mBits) {
        delete[] mBits;
        mBits = nullptr;
        mWidth = width;
        mHeight = height;
        mBits = AllocBits();
    }
    size_t n = PixelCount();
    if (n) std::memcpy(mBits, pixels, n * sizeof(uint32_t));
    mBits[n] = kGuardWord;
    BitsChanged();
    if (commit) CommitBits();
}

void MemoryImage::Create(int width, int height) {
    CheckedPixelCount(width, height); // refuse impossible sizes before anything changes
    delete[] mBits;
    mBits = nullptr;
    // A colour table of the old size must not be expanded into the new one.
    delete[] mColorIndices;
    mColorIndices = nullptr;
    delete[] mColorTable;
    mColorTable = nullptr;
    mHasTrans = mHasAlpha = true;
    mWidth = std::max(width, 0);
    mHeight = std::max(height, 0);
    BitsChanged();
}

void MemoryImage::Clear() {
    uint32_t* bits = GetBits();
    std::fill(bits, bits + PixelCount(), 0u);
    BitsChanged();
}

void MemoryImage::SetTransparencyFlags(bool hasTrans, bool hasAlpha) {
    mForcedMode = true;
    mHasTrans = hasTrans;
    mHasAlpha = hasAlpha;
}

void MemoryImage::SetVolatile(bool isVolatile) {
    mIsVolatile = isVolatile;
}

const uint32_t* MemoryImage::GetNativeAlphaData(NativeDisplay* display) {
    CommitBits();
    if (mNativeAlphaData) return mNativeAlphaData;
    NativeDisplay* d = display ? display : &DefaultDisplay();
    if (mColorTable) {
        mNativeAlphaData = new uint32_t[256];
        for (int i = 0; i < 256; ++i) {
            uint32_t c = mColorTable[i], a = c >> 24;
            auto ch = [&](uint32_t v, uint32_t mask, uint32_t bits, uint32_t shift) {
                return ((((v * (a + 1)) >> 8) >> (8 - bits)) << shift) & mask;
            };
            mNativeAlphaData[i] = ch((c >> 16) & 0xFF, d->mRedMask, d->mRedBits, d->mRedShift) |
                                  ch((c >> 8) & 0xFF, d->mGreenMask, d->mGreenBits, d->mGreenShift) |
                                  ch(c & 0xFF, d->mBlueMask, d->mBlueBits, d->mBlueShift) | (a << 24);
        }
        return mNativeAlphaData;
    }
    const uint32_t* bits = GetBits();
    size_t n = PixelCount();
    mNativeAlphaData = new uint32_t[n ? n : 1];
    for (size_t i = 0; i < n; ++i) {
        uint32_t c = bits[i], a = c >> 24;
        auto ch = [&](uint32_t v, uint32_t mask, uint32_t nbits, uint32_t shift) {
            uint32_t r = v >> (8 - nbits);
            return ((((r + 1) * a) >> 8) << shift) & mask;
        };
        mNativeAlphaData[i] = ch((c >> 16) & 0xFF, d->mRedMask, d->mRedBits, d->mRedShift) |
                              ch((c >> 8) & 0xFF, d->mGreenMask, d->mGreenBits, d->mGreenShift) |
                              ch(c & 0xFF, d->mBlueMask, d->mBlueBits, d->mBlueShift) | (a << 24);
    }
    return mNativeAlphaData;
}

namespace {
// Each byte holds the length of the rest of its run within the row, capped at 255.
template <typename ClassOf> void BuildRuns(uint8_t* out, int width, int height, ClassOf classOf) {
    for (int y = 0; y < height; ++y) {
        uint8_t* row = out + static_cast<size_t>(y) * width;
        size_t base = static_cast<size_t>(y) * width;
        int x = width - 1;
        int run = 0, prev = -1;
        for (; x >= 0; --x) {
            int c = classOf(base + x);
            run = c == prev ? run + 1 : 1;
            prev = c;
            row[x] = static_cast<uint8_t>(std::min(run, 255));
        }
    }
}
int AlphaClass(uint32_t a) {
    return a == 0 ? 0 : (a == 255 ? 1 : 2);
}
} // namespace

const uint8_t* MemoryImage::GetRLAlphaData() {
    CommitBits();
    if (mRLAlphaData) return mRLAlphaData;
    size_t n = PixelCount();
    mRLAlphaData = new uint8_t[n ? n : 1];
    if (mColorTable) {
        BuildRuns(mRLAlphaData, mWidth, mHeight,
                  [this](size_t i) { return AlphaClass(mColorTable[mColorIndices[i]] >> 24); });
    } else {
        const uint32_t* src = mNativeAlphaData ? mNativeAlphaData : GetBits();
        BuildRuns(mRLAlphaData, mWidth, mHeight, [src](size_t i) { return AlphaClass(src[i] >> 24); });
    }
    return mRLAlphaData;
}

const uint8_t* MemoryImage::GetRLAdditiveData(NativeDisplay* display) {
    if (mRLAdditiveData) return mRLAdditiveData;
    const uint32_t* native = GetNativeAlphaData(display);
    size_t n = PixelCount();
    mRLAdditiveData = new uint8_t[n ? n : 1];
    if (mColorTable) {
        BuildRuns(mRLAdditiveData, mWidth, mHeight,
                  [this, native](size_t i) { return (native[mColorIndices[i]] & 0xFFFFFF) != 0 ? 1 : 0; });
    } else {
        BuildRuns(mRLAdditiveData, mWidth, mHeight,
                  [native](size_t i) { return (native[i] & 0xFFFFFF) != 0 ? 1 : 0; });
    }
    return mRLAdditiveData;
}

void MemoryImage::PurgeBits() {
    BuildPendingTriReps(); // from the pixels as committed, before they are dropped
    mPurgeBits = true;
    if (mApp && mApp->Is3DAccelerated()) {
        if (!mRenderData) return;
        delete[] mBits;
        mBits = nullptr;
        delete[] mColorIndices;
        mColorIndices = nullptr;
        delete[] mColorTable;
        mColorTable = nullptr;
        return;
    }
    if (!mBits && !mColorIndices) return;
    bool palettised = mColorTable != nullptr;
    GetNativeAlphaData(HostDisplay(mApp));
    delete[] mBits;
    mBits = nullptr;
    if (mRenderData) {
        delete[] mColorIndices;
        mColorIndices = nullptr;
        delete[] mColorTable;
        mColorTable = nullptr;
        // Per-entry data of a dropped colour table cannot stand for the pixels; the texture will.
        if (palettised) {
            delete[] mNativeAlphaData;
            mNativeAlphaData = nullptr;
        }
    }
}

void MemoryImage::DeleteSWBuffers() {
    if (!mBits && !mColorIndices) GetBits();
    delete[] mNativeAlphaData;
    mNativeAlphaData = nullptr;
    delete[] mRLAdditiveData;
    mRLAdditiveData = nullptr;
    delete[] mRLAlphaData;
    mRLAlphaData = nullptr;
}

void MemoryImage::DeleteNativeData() {
    if (!mBits && !mColorIndices) GetBits();
    delete[] mNativeAlphaData;
    mNativeAlphaData = nullptr;
    delete[] mRLAdditiveData;
    mRLAdditiveData = nullptr;
}

void MemoryImage::Delete3DBuffers() {
    if (mApp) mApp->RemoveImageData(this);
}

void MemoryImage::DeleteExtraBuffers() {
    DeleteSWBuffers();
    Delete3DBuffers();
}

void MemoryImage::ReInit() {
    if (mWantPal) Palletize();
    if (mPurgeBits) PurgeBits();
}

bool MemoryImage::Palletize() {
    CommitBits();
    if (mColorTable) return true;
    BuildPendingTriReps(); // building them later would turn the colour table back into pixels
    const uint32_t* bits = GetBits();
    if (!bits) return false;
    size_t n = PixelCount();
    uint32_t* table = new uint32_t[256];
    uint8_t* indices = new uint8_t[n ? n : 1];
    // Values met so far, sorted, each with its entry number.
    struct Entry {
        uint32_t value;
        uint8_t index;
    };
    Entry sorted[256];
    int used = 0;
    bool ok = true;
    for (size_t i = 0; i < n && ok; ++i) {
        uint32_t v = bits[i];
        int lo = 0, hi = used;
        while (lo < hi) {
            int mid = (lo + hi) / 2;
            if (sorted[mid].value < v)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo < used && sorted[lo].value == v) {
            indices[i] = sorted[lo].index;
            continue;
        }
        if (used == 256) {
            ok = false;
            break;
        }
        std::memmove(sorted + lo + 1, sorted + lo, (used - lo) * sizeof(Entry));
        sorted[lo] = {v, static_cast<uint8_t>(used)};
        table[used] = v;
        indices[i] = static_cast<uint8_t>(used);
        ++used;
    }
    if (!ok) {
        delete[] indices;
        delete[] table;
        mWantPal = false;
        return false;
    }
    // Unused entries repeat entry 0 so that the flags computed from the table stay those of the pixels.
    for (int i = used; i < 256; ++i)
        table[i] = used ? table[0] : 0;
    mColorTable = table;
    mColorIndices = indices;
    delete[] mBits;
    mBits = nullptr;
    delete[] mNativeAlphaData;
    mNativeAlphaData = nullptr;
    mWantPal = true;
    return true;
}

int MemoryImage::RasterFormat() const {
    return (!mForcedMode || mHasTrans || mHasAlpha) ? 0x8888 : 0x888;
}

} // namespace Sorvan
