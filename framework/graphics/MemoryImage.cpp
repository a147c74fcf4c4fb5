#include "framework/graphics/MemoryImage.h"

#include "framework/graphics/MemoryBlitOps.h"
#include "framework/graphics/PixelLanes.h"
#include "framework/graphics/RenderDevice3D.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <new>

namespace Sorvan {

using namespace PixelLanes;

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

// A 32-bit pixel in the display's layout: each channel reduced to the display's bits, then scaled by
// alpha; (r + 1) x alpha fits in 16 bits.
struct NativeValue {
    uint32_t mask[3], reduce[3], shift[3];
    template <class V> V operator()(V c) const {
        V a = c >> 24, out = a << 24;
        for (int i = 0; i < 3; ++i) {
            V r = ((c >> (16 - 8 * i)) & 0xFF) >> reduce[i];
            out |= ((MulHalves(r + 1, a) >> 8) << shift[i]) & mask[i];
        }
        return out;
    }
};

// The same in the display layout of the 32-bit pixels themselves: red and blue scaled in one
// multiplication of 16-bit halves.
struct NativeValue888 {
    template <class V> V operator()(V c) const {
        V a = c >> 24;
        V redBlue = (MulHalves((c & 0xFF00FF) + 0x10001, a | a << 16) >> 8) & 0xFF00FF;
        V green = MulHalves(((c >> 8) & 0xFF) + 1, a) & 0xFF00;
        return a << 24 | redBlue | green;
    }
};

template <typename T> T* Duplicate(const T* src, size_t n) {
    if (!src) return nullptr;
    T* p = new T[n];
    std::memcpy(p, src, n * sizeof(T));
    return p;
}

} // namespace

MemoryImage::MemoryImage() : MemoryImage(GetGraphicsHost()) {}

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
    DropDerivedValues();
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
    mKnownAllOpaque = false;
    DropDerivedValues();
    delete[] mNativeAlphaData;
    mNativeAlphaData = nullptr;
    delete[] mRLAlphaData;
    mRLAlphaData = nullptr;
    delete[] mRLAdditiveData;
    mRLAdditiveData = nullptr;
    mNormalTriRep.clear();
    mAdditiveTriRep.clear();
}

void MemoryImage::BitsChangedAllOpaque() {
    BitsChanged();
    mKnownAllOpaque = true;
}

void MemoryImage::CommitBits() {
    if (!mBitsChanged) return;
    if (!mForcedMode && mKnownAllOpaque) {
        mHasTrans = mHasAlpha = false;
    } else if (!mForcedMode) {
        mHasAlpha = false;
        auto scan = [this](const uint32_t* p, size_t n) {
            // Four at a time; once both kinds are seen the answer cannot change.
            U32x4 trans{}, alpha{};
            size_t i = 0;
            for (; i + 4 <= n; i += 4) {
                U32x4 a;
                std::memcpy(&a, p + i, sizeof a);
                a >>= 24;
                trans |= Mask(a == 0);
                alpha |= Mask(a != 0) & Mask(a != 255);
                if ((i & 60) == 60 && !NoneSet(trans) && !NoneSet(alpha)) break;
            }
            bool hasTrans = !NoneSet(trans), hasAlpha = !NoneSet(alpha);
            for (; i < n && !(hasTrans && hasAlpha); ++i) {
                uint32_t a = p[i] >> 24;
                hasTrans |= a == 0;
                hasAlpha |= a != 0 && a != 255;
            }
            mHasTrans = hasTrans;
            mHasAlpha = hasAlpha;
        };
        if (mBits)
            scan(mBits, PixelCount());
        else if (mColorTable)
            scan(mColorTable, 256);
        else
            mHasTrans = true;
    }
    if (!mIsVolatile && !mSkipTriRepRebuild) BuildTriReps(true);
    mBitsChanged = false;
    mKnownAllOpaque = false;
}

uint32_t* MemoryImage::GetBits() {
    if (mBits) return mBits;
    DropDerivedValues();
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
            if (dev->ReadBackImage(this)) return mBits;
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

void MemoryImage::AdoptBits(uint32_t* bits, int width, int height, bool commit) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    CheckedPixelCount(width, height); // refuse impossible sizes before anything changes
    delete[] mColorIndices;
    mColorIndices = nullptr;
    delete[] mColorTable;
    mColorTable = nullptr;
    delete[] mBits;
    mWidth = width;
    mHeight = height;
    mBits = bits ? bits : AllocBits();
    mBits[PixelCount()] = kGuardWord;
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

namespace {
// Turns a row of class codes into run lengths: each byte the length of the rest of its run within the
// row, counting itself, capped at 255. Run ends are found eight bytes at a time, each byte compared with
// the one after it; the lengths of a run are copied from a count-down table.
void ClassesToRuns(uint8_t* row, int width) {
    // kCountdown[i] = min(512 - i, 255): the last n bytes of it are a run of n's lengths, when n <= 512.
    static const std::array<uint8_t, 512> kCountdown = [] {
        std::array<uint8_t, 512> countdown{};
        for (int i = 0; i < 512; ++i)
            countdown[static_cast<size_t>(i)] = static_cast<uint8_t>(std::min(512 - i, 255));
        return countdown;
    }();
    auto fill = [row](int from, int end) {
        if (end - from > 512) {
            std::memset(row + from, 255, static_cast<size_t>(end - from - 512));
            from = end - 512;
        }
        const uint8_t* lengths = kCountdown.data() + 512 - (end - from);
        int n = end - from, i = 0;
        for (; i + 16 <= n; i += 16)
            std::memcpy(row + from + i, lengths + i, 16);
        for (; i < n; ++i)
            row[from + i] = lengths[i];
    };
    int begin = 0, x = 0;
    for (; x + 8 < width; x += 8) {
        uint64_t here;
        std::memcpy(&here, row + x, 8);
        if constexpr (std::endian::native == std::endian::big) here = __builtin_bswap64(here);
        uint64_t differ = here ^ ((here >> 8) | static_cast<uint64_t>(row[x + 8]) << 56);
        while (differ) {
            int last = x + std::countr_zero(differ) / 8; // the last byte of its run
            fill(begin, last + 1);
            begin = last + 1;
            differ &= ~(uint64_t{0xFF} << (8 * (last - x)));
        }
    }
    for (; x + 1 < width; ++x)
        if (row[x] != row[x + 1]) {
            fill(begin, x + 1);
            begin = x + 1;
        }
    fill(begin, width);
}

// Class codes of a row of 32-bit values, sixteen at a time, then their runs.
template <class ClassOf>
void BuildRuns(uint8_t* out, const uint32_t* values, int width, int height, ClassOf classOf) {
    for (int y = 0; y < height; ++y) {
        uint8_t* row = out + static_cast<size_t>(y) * width;
        const uint32_t* in = values + static_cast<size_t>(y) * width;
        int x = 0;
        for (; x + 16 <= width; x += 16) {
            U32x4 v[4];
            std::memcpy(v, in + x, sizeof v);
            U8x16 codes = NarrowToBytes(classOf(v[0]), classOf(v[1]), classOf(v[2]), classOf(v[3]));
            std::memcpy(row + x, &codes, sizeof codes);
        }
        for (; x < width; ++x)
            row[x] = static_cast<uint8_t>(classOf(in[x]));
        ClassesToRuns(row, width);
    }
}

// Transparent 0, opaque 1, translucent 2.
struct AlphaClass {
    template <class V> V operator()(V value) const {
        V a = value >> 24;
        return Select(Mask(a == 255), Splat<V>(1), Splat<V>(2)) & ~Mask(a == 0);
    }
};
// Black 0, anything else 1.
struct AdditiveClass {
    template <class V> V operator()(V value) const { return ~Mask((value & 0xFFFFFF) == 0) & 1; }
};

bool IsLayout888(const NativeDisplay* d) {
    return d->mRedMask == 0xFF0000 && d->mGreenMask == 0xFF00 && d->mBlueMask == 0xFF;
}

// The display values of 32-bit pixels in their own layout, row by row, and with `runs` also a run-length
// table (of the alpha classes, or with `additive` of the black and the other values), in the same pass
// while each row is at hand. An opaque pixel is its own value and a transparent one is 0: only groups
// with translucent pixels need the arithmetic.
void MakeNative888(const uint32_t* bits, uint32_t* native, uint8_t* runs, bool additive, int width,
                   int height) {
    const NativeValue888 value;
    auto classOf = [additive](auto pixel, auto nativeValue) {
        return additive ? AdditiveClass{}(nativeValue) : AlphaClass{}(pixel);
    };
    for (int y = 0; y < height; ++y) {
        const size_t start = static_cast<size_t>(y) * width;
        const uint32_t* in = bits + start;
        uint32_t* out = native + start;
        int x = 0;
        for (; x + 16 <= width; x += 16) {
            U32x4 c[4], classes[4];
            std::memcpy(c, in + x, sizeof c);
            // Sprites are mostly whole stretches of transparent or opaque pixels: those need no lane work.
            U32x4 all = c[0] & c[1] & c[2] & c[3], any = c[0] | c[1] | c[2] | c[3];
            if (AllSet(Mask((any >> 24) == 0))) {
                std::memset(out + x, 0, sizeof c);
                if (runs) std::memset(runs + start + x, 0, 16);
                continue;
            }
            if (!additive && AllSet(Mask((all >> 24) == 255))) {
                std::memcpy(out + x, c, sizeof c);
                if (runs) std::memset(runs + start + x, 1, 16);
                continue;
            }
            for (int k = 0; k < 4; ++k) {
                U32x4 a = c[k] >> 24, pixel = c[k];
                if (AllSet(Mask(a == 0)))
                    c[k] = U32x4{};
                else if (!AllSet(Mask(a == 255)))
                    c[k] = value(c[k]);
                if (runs) classes[k] = classOf(pixel, c[k]);
            }
            std::memcpy(out + x, c, sizeof c);
            if (runs) {
                U8x16 codes = NarrowToBytes(classes[0], classes[1], classes[2], classes[3]);
                std::memcpy(runs + start + x, &codes, sizeof codes);
            }
        }
        for (; x < width; ++x) {
            out[x] = value(in[x]);
            if (runs) runs[start + x] = static_cast<uint8_t>(classOf(in[x], out[x]));
        }
        if (runs) ClassesToRuns(runs + start, width);
    }
}

} // namespace

const uint32_t* MemoryImage::GetNativeAlphaDataAndRuns(NativeDisplay* display, bool additive) {
    CommitBits();
    NativeDisplay* d = display ? display : &DefaultDisplay();
    uint8_t*& runs = additive ? mRLAdditiveData : mRLAlphaData;
    if (mNativeAlphaData || runs || mColorTable || !IsLayout888(d)) {
        if (additive)
            GetRLAdditiveData(display);
        else
            GetRLAlphaData();
        return GetNativeAlphaData(display);
    }
    const uint32_t* bits = GetBits();
    size_t n = PixelCount();
    mNativeAlphaData = new uint32_t[n ? n : 1];
    runs = new uint8_t[n ? n : 1];
    MakeNative888(bits, mNativeAlphaData, runs, additive, mWidth, mHeight);
    return mNativeAlphaData;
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
    if (IsLayout888(d)) {
        MakeNative888(bits, mNativeAlphaData, nullptr, false, mWidth, mHeight);
    } else {
        NativeValue native{{d->mRedMask, d->mGreenMask, d->mBlueMask},
                           {8 - d->mRedBits, 8 - d->mGreenBits, 8 - d->mBlueBits},
                           {d->mRedShift, d->mGreenShift, d->mBlueShift}};
        MapValues<U32x4>(mNativeAlphaData, bits, n, native);
    }
    return mNativeAlphaData;
}

const uint32_t* MemoryImage::GetNativePixelData(NativeDisplay* display) {
    const uint32_t* entries = GetNativeAlphaData(display);
    if (!mColorTable || !mColorIndices || !entries) return entries;
    if (mNativePixels.values && mNativePixels.entries == entries && mNativePixels.indices == mColorIndices)
        return mNativePixels.values;
    delete[] mNativePixels.values;
    size_t n = PixelCount();
    mNativePixels = {new uint32_t[n ? n : 1], entries, mColorIndices};
    for (size_t i = 0; i < n; ++i)
        mNativePixels.values[i] = entries[mColorIndices[i]];
    return mNativePixels.values;
}

const uint8_t* MemoryImage::GetRLAlphaData() {
    CommitBits();
    if (mRLAlphaData) return mRLAlphaData;
    size_t n = PixelCount();
    mRLAlphaData = new uint8_t[n ? n : 1];
    if (mColorTable) {
        for (size_t i = 0; i < n; ++i)
            mRLAlphaData[i] = static_cast<uint8_t>(AlphaClass{}(mColorTable[mColorIndices[i]]));
        for (int y = 0; y < mHeight; ++y)
            ClassesToRuns(mRLAlphaData + static_cast<size_t>(y) * mWidth, mWidth);
    } else {
        const uint32_t* src = mNativeAlphaData ? mNativeAlphaData : GetBits();
        BuildRuns(mRLAlphaData, src, mWidth, mHeight, AlphaClass{});
    }
    return mRLAlphaData;
}

const uint8_t* MemoryImage::GetRLAdditiveData(NativeDisplay* display) {
    if (mRLAdditiveData) return mRLAdditiveData;
    const uint32_t* native = GetNativeAlphaData(display);
    size_t n = PixelCount();
    mRLAdditiveData = new uint8_t[n ? n : 1];
    if (mColorTable) {
        for (size_t i = 0; i < n; ++i)
            mRLAdditiveData[i] = static_cast<uint8_t>(AdditiveClass{}(native[mColorIndices[i]]));
        for (int y = 0; y < mHeight; ++y)
            ClassesToRuns(mRLAdditiveData + static_cast<size_t>(y) * mWidth, mWidth);
    } else {
        BuildRuns(mRLAdditiveData, native, mWidth, mHeight, AdditiveClass{});
    }
    return mRLAdditiveData;
}

void MemoryImage::PurgeBits() {
    mPurgeBits = true;
    DropDerivedValues();
    if (mApp && mApp->Is3DAccelerated()) {
        if (!mRenderData) return;
        delete[] mBits;
        mBits = nullptr;
        // Per-entry data of a dropped colour table would be read as one value a pixel; the texture stands.
        if (mColorTable) {
            delete[] mNativeAlphaData;
            mNativeAlphaData = nullptr;
        }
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
    DropDerivedValues();
    delete[] mNativeAlphaData;
    mNativeAlphaData = nullptr;
    delete[] mRLAdditiveData;
    mRLAdditiveData = nullptr;
    delete[] mRLAlphaData;
    mRLAlphaData = nullptr;
}

void MemoryImage::DeleteNativeData() {
    if (!mBits && !mColorIndices) GetBits();
    delete[] mNativePixels.values;
    mNativePixels = {};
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
    DropDerivedValues();
    delete[] mBits;
    mBits = nullptr;
    delete[] mNativeAlphaData;
    mNativeAlphaData = nullptr;
    mWantPal = true;
    return true;
}

template <class T, class Make> const T* MemoryImage::GetDerived(DerivedValues<T>& derived, Make make) {
    const uint32_t* source = mColorTable ? mColorTable : GetBits();
    if (derived.values && derived.source == source && derived.version == mBitsChangedCount)
        return derived.values;
    delete[] derived.values;
    size_t n = mColorTable ? 256 : PixelCount();
    derived.values = new T[n ? n : 1];
    make(derived.values, source, n);
    derived.source = source;
    derived.version = mBitsChangedCount;
    return derived.values;
}

const uint32_t* MemoryImage::GetAdditiveValues() {
    return GetDerived(mAdditiveValues, [](uint32_t* out, const uint32_t* pixels, size_t n) {
        MapValues<U32x4>(out, pixels, n, MemoryBlitOps::WeighForAdding{});
    });
}

const uint64_t* MemoryImage::GetBlendValues() {
    return GetDerived(mBlendValues, [](uint64_t* out, const uint32_t* pixels, size_t n) {
        for (size_t i = 0; i < n; ++i)
            out[i] = MemoryBlitOps::BlendValue(pixels[i]);
    });
}

void MemoryImage::DropDerivedValues() {
    delete[] mAdditiveValues.values;
    mAdditiveValues = {};
    delete[] mBlendValues.values;
    mBlendValues = {};
    delete[] mNativePixels.values;
    mNativePixels = {};
}

int MemoryImage::RasterFormat() const {
    return (!mForcedMode || mHasTrans || mHasAlpha) ? 0x8888 : 0x888;
}

} // namespace Sorvan
