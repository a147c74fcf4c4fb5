#include "framework/display/ImageTextures.h"

#include "framework/display/D3DInterface.h"
#include "framework/display/TextureConvert.h"
#include "framework/graphics/MemoryImage.h"

#include <algorithm>
#include <array>

namespace Sorvan {

int RoundUpToPowerOf2(int n) {
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

bool HasSingleBitSet(int n) {
    return n > 0 && (n & (n - 1)) == 0;
}

int TileSizeTableEntry(int n) {
    static const std::array<int, 4096> table = [] {
        std::array<int, 4096> t{};
        for (int i = 0; i < 4096; ++i) {
            int c = RoundUpToPowerOf2(i);
            if (c - i <= 64) {
                t[i] = c;
                continue;
            }
            int d = c / 2;
            while (i % d >= 64 && !HasSingleBitSet(i % d))
                d /= 2;
            t[i] = d;
        }
        return t;
    }();
    return n >= 0 && n < 4096 ? table[n] : RoundUpToPowerOf2(n);
}

void ChooseTileSize(int* width, int* height, bool roundUp, bool powerOfTwo, uint32_t imageFlags) {
    if (imageFlags & IMAGE_TILES64) {
        *width = *height = 64;
        return;
    }
    const TextureCaps& caps = gTextureCaps;
    int w = *width, h = *height;
    if (powerOfTwo) {
        if (roundUp || (imageFlags & MemoryImage::FLAG_MINSUBDIVIDE)) {
            w = w < caps.mMaxWidth ? RoundUpToPowerOf2(w) : caps.mMaxWidth;
            h = h < caps.mMaxHeight ? RoundUpToPowerOf2(h) : caps.mMaxHeight;
        } else {
            w = w < caps.mMaxWidth ? TileSizeTableEntry(w) : caps.mMaxWidth;
            h = h < caps.mMaxHeight ? TileSizeTableEntry(h) : caps.mMaxHeight;
        }
    }
    if (w < caps.mMinWidth)
        w = caps.mMinWidth;
    else if (w > caps.mMaxWidth)
        w = caps.mMaxWidth;
    if (h < caps.mMinHeight)
        h = caps.mMinHeight;
    else if (h > caps.mMaxHeight)
        h = caps.mMaxHeight;
    if (!(imageFlags & (MemoryImage::FLAG_MINSUBDIVIDE | MemoryImage::FLAG_RENDERTARGET)) && w > 512 &&
        h < w / 2)
        w = 512;
    // The doubling stops at the maximum side: a texture past it could not be made.
    const int64_t aspect = caps.mMaxAspectRatio;
    while (h < w && w > aspect * h && h * 2 <= caps.mMaxHeight)
        h *= 2;
    while (w < h && h > aspect * w && w * 2 <= caps.mMaxWidth)
        w *= 2;
    *width = w;
    *height = h;
}

ImageTextures::~ImageTextures() {
    Release();
}

void ImageTextures::ReleaseTextures() {
    for (TextureTile& tile : mTiles) {
        if (tile.mTexture) tile.mTexture->Release();
        if (tile.mCubeTexture) tile.mCubeTexture->Release();
        if (tile.mVolumeTexture) tile.mVolumeTexture->Release();
        tile.mTexture = nullptr;
        tile.mCubeTexture = nullptr;
        tile.mVolumeTexture = nullptr;
    }
    if (mDevice) {
        mDevice->mTextureBytes -= mTextureBytes;
        mDevice->mImageBytes -= mImageBytes;
    }
    mTextureBytes = mImageBytes = 0;
}

void ImageTextures::Release() {
    ReleaseTextures();
    mTiles.clear();
    if (mPaletteSlot >= 0 && mDevice) mDevice->mFreePaletteSlots.push_back(mPaletteSlot);
    mPaletteSlot = -1;
}

void ImageTextures::Update(MemoryImage* image) {
    if (mFormat != 0 && mWidth == image->mWidth && mHeight == image->mHeight &&
        mBitsVersion == image->mBitsChangedCount && mImageFlags == image->mFlags)
        return;
    Build(image);
}

bool ImageTextures::TakePaletteSlot(MemoryImage* image) {
    std::vector<int>& free = mDevice->mFreePaletteSlots;
    if (free.empty() || !image->mColorTable) return false;
    PaletteEntry entries[256];
    for (int i = 0; i < 256; ++i) {
        uint32_t c = image->mColorTable[i];
        entries[i] = PaletteEntry{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                                  static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 24)};
    }
    int slot = free.back();
    if (CheckD3DResult("SetPaletteEntries", mDevice->SetPaletteEntries(slot, entries))) {
        gSupportedTextureFormats &= ~static_cast<uint32_t>(TEXFMT_P8);
        return false;
    }
    free.pop_back();
    if (mPaletteSlot >= 0) free.push_back(mPaletteSlot);
    mPaletteSlot = slot;
    return true;
}

namespace {

// Creates a texture through `create`; a creation that fails is tried once more after the managed resources
// are evicted, and only that second failure is recorded. Stage 0 is unbound first, so the texture it holds
// can be evicted too.
template <class Texture, class Create>
Texture* CreateEvictingOnce(D3DInterface* device, const char* label, bool evictFirst, Create create) {
    if (CheckD3DResult("SetTexture NULL", device->SetTextureCached(0, nullptr))) return nullptr;
    if (evictFirst) device->Flush(D3DInterface::FLUSH_EVICT);
    Texture* texture = nullptr;
    if (create(&texture) >= 0) return texture;
    device->Flush(D3DInterface::FLUSH_EVICT);
    texture = nullptr;
    if (CheckD3DResult(label, create(&texture))) return nullptr;
    return texture;
}

} // namespace

D3DTexture* ImageTextures::MakeTileTexture(bool renderTarget, int width, int height) {
    const uint32_t pool = renderTarget ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
    return CreateEvictingOnce<D3DTexture>(mDevice, "CreateTexture", renderTarget, [&](D3DTexture** out) {
        return mDevice->CreateTexture(width, height, 1, renderTarget, mFormat, pool, out);
    });
}

D3DCubeTexture* ImageTextures::MakeCubeTexture(int edge) {
    return CreateEvictingOnce<D3DCubeTexture>(mDevice, "CreateCubeTexture", false, [&](D3DCubeTexture** out) {
        return mDevice->CreateCubeTexture(edge, mFormat, out);
    });
}

D3DVolumeTexture* ImageTextures::MakeVolumeTexture(int edge) {
    return CreateEvictingOnce<D3DVolumeTexture>(
        mDevice, "CreateVolumeTexture", false,
        [&](D3DVolumeTexture** out) { return mDevice->CreateVolumeTexture(edge, mFormat, out); });
}

void ImageTextures::FillTile(D3DTexture* texture, MemoryImage* image, int x, int y, int width, int height) {
    D3DLockedRect locked{};
    if (CheckD3DResult("Lock Texture", texture->LockRect(0, &locked, nullptr, 0))) return;
    ConvertRect(image, x, y, mDevice->GetDisplayFormat(), locked.pBits, locked.Pitch, width, height, mFormat);
    CheckD3DResult("Texture Unlock", texture->UnlockRect(0));
}

void ImageTextures::FillCube(MemoryImage* image) {
    static constexpr uint32_t kFaceOfCel[6] = {5, 1, 4, 0, 3, 2};
    D3DCubeTexture* cube = mTiles[0].mCubeTexture;
    const int cw = image->GetCelWidth(), ch = image->GetCelHeight();
    int x = 0, y = 0;
    for (uint32_t face : kFaceOfCel) {
        D3DLockedRect locked{};
        if (CheckD3DResult("Lock Cube Texture", cube->LockRect(face, 0, &locked, nullptr, 0))) return;
        ConvertRect(image, x, y, mDevice->GetDisplayFormat(), locked.pBits, locked.Pitch, cw, ch, mFormat);
        CheckD3DResult("Cube Texture Unlock", cube->UnlockRect(face, 0));
        x += cw;
        if (x >= image->mWidth) {
            x = 0;
            y += ch;
        }
    }
}

void ImageTextures::FillVolume(MemoryImage* image) {
    D3DVolumeTexture* volume = mTiles[0].mVolumeTexture;
    D3DLockedBox locked{};
    if (CheckD3DResult("Lock Volume Texture", volume->LockBox(0, &locked, nullptr, 0))) return;
    const int cw = image->GetCelWidth(), ch = image->GetCelHeight();
    // The volume holds as many slices as its edge; further cels have nowhere to go.
    const int slices = volume->Depth();
    int k = 0;
    for (int row = 0; row < image->mNumRows && k < slices; ++row)
        for (int col = 0; col < image->mNumCols && k < slices; ++col, ++k)
            ConvertRect(image, col * cw, row * ch, mDevice->GetDisplayFormat(),
                        static_cast<uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(k) * locked.SlicePitch,
                        locked.RowPitch, cw, ch, mFormat);
    CheckD3DResult("Volume Texture Unlock", volume->UnlockBox(0));
}

void ImageTextures::Build(MemoryImage* image) {
    image->DeleteSWBuffers();
    image->CommitBits();
    int format = ChooseFormat(image);
    bool creating = false;
    if (mWidth != image->mWidth || mHeight != image->mHeight || mFormat != format ||
        mImageFlags != image->mFlags || mTiles.empty() ||
        (!mTiles[0].mTexture && !mTiles[0].mCubeTexture && !mTiles[0].mVolumeTexture)) {
        ReleaseTextures();
        mFormat = format;
        mImageFlags = image->mFlags;
        LayOutTiles(image);
        creating = true;
    }
    const int bpp = TextureFormatBytesPerPixel(mFormat);
    const int paletteBytes = mPaletteSlot >= 0 ? 1024 : 0;
    const int imageBytes = image->mWidth * image->mHeight * bpp + paletteBytes;
    auto addCounts = [&](int textureBytes) {
        mTextureBytes = textureBytes + paletteBytes;
        mImageBytes = imageBytes;
        mDevice->mTextureBytes += mTextureBytes;
        mDevice->mImageBytes += mImageBytes;
    };
    if (mImageFlags & (MemoryImage::FLAG_CUBEMAP | MemoryImage::FLAG_VOLUMEMAP)) {
        TextureTile& tile = mTiles[0];
        const bool cube = (mImageFlags & MemoryImage::FLAG_CUBEMAP) != 0;
        if (creating) {
            if (cube)
                tile.mCubeTexture = MakeCubeTexture(mTileWidth);
            else
                tile.mVolumeTexture = MakeVolumeTexture(mTileWidth);
            if (!tile.mCubeTexture && !tile.mVolumeTexture) {
                mFormat = 0;
                return;
            }
            addCounts(image->mWidth * image->mHeight * bpp);
        }
        if (cube)
            FillCube(image);
        else
            FillVolume(image);
    } else {
        const bool renderTarget = (mImageFlags & MemoryImage::FLAG_RENDERTARGET) != 0;
        int textureBytes = 0;
        size_t index = 0;
        for (int y = 0; y < image->mHeight; y += mTileHeight)
            for (int x = 0; x < image->mWidth; x += mTileWidth, ++index) {
                TextureTile& tile = mTiles[index];
                if (creating) {
                    tile.mTexture = MakeTileTexture(renderTarget, tile.mTextureWidth, tile.mTextureHeight);
                    if (!tile.mTexture) {
                        mFormat = 0;
                        mDevice->mTextureBytes += textureBytes;
                        mTextureBytes = textureBytes;
                        return;
                    }
                    textureBytes += tile.mTextureWidth * tile.mTextureHeight * bpp;
                }
                if (!renderTarget) {
                    FillTile(tile.mTexture, image, x, y, tile.mTextureWidth, tile.mTextureHeight);
                    continue;
                }
                // Render-target textures cannot be locked: fill a system-memory copy and send that.
                D3DTexture* scratch = nullptr;
                if (CheckD3DResult("", mDevice->CreateTexture(tile.mTextureWidth, tile.mTextureHeight, 1,
                                                              false, mFormat, D3DPOOL_SYSTEMMEM, &scratch)) ||
                    !scratch)
                    return;
                FillTile(scratch, image, x, y, tile.mTextureWidth, tile.mTextureHeight);
                scratch->AddDirtyRect(nullptr);
                tile.mTexture->AddDirtyRect(nullptr);
                CheckD3DResult("UpdateTexture", mDevice->UpdateTexture(scratch, tile.mTexture));
                scratch->Release();
            }
        if (creating) addCounts(textureBytes);
    }
    mWidth = image->mWidth;
    mHeight = image->mHeight;
    mBitsVersion = image->mBitsChangedCount;
}

D3DTexture* ImageTextures::TileAt(int y, int x, int* width, int* height, float* uL, float* vT, float* uR,
                                  float* vB) {
    if (mImageFlags & (MemoryImage::FLAG_CUBEMAP | MemoryImage::FLAG_VOLUMEMAP)) return nullptr;
    size_t index = static_cast<size_t>(y / mTileHeight) * mColumns + x / mTileWidth;
    if (index >= mTiles.size()) return nullptr;
    const TextureTile& tile = mTiles[index];
    int x0 = x % mTileWidth, y0 = y % mTileHeight;
    int x2 = std::min(x0 + *width, tile.mTextureWidth), y2 = std::min(y0 + *height, tile.mTextureHeight);
    *width = x2 - x0;
    *height = y2 - y0;
    const float tw = static_cast<float>(tile.mTextureWidth), th = static_cast<float>(tile.mTextureHeight);
    *uL = static_cast<float>(x0) / tw;
    *vT = static_cast<float>(y0) / th;
    *uR = static_cast<float>(x2) / tw;
    *vB = static_cast<float>(y2) / th;
    return tile.mTexture;
}

void ImageTextures::LayOutTiles(MemoryImage* image) {
    const uint32_t flags = image->mFlags;
    const bool pow2 = gTextureCaps.mPowerOfTwo;
    mTiles.clear();
    if (flags & (MemoryImage::FLAG_CUBEMAP | MemoryImage::FLAG_VOLUMEMAP)) {
        mTileWidth = image->GetCelWidth();
        mTileHeight = image->GetCelHeight();
        mColumns = mRows = 1;
        mMaxU = mMaxV = 1.0f;
        mTiles.push_back(TextureTile{nullptr, nullptr, nullptr, mTileWidth, mTileHeight});
        return;
    }
    int tw = image->mWidth, th = image->mHeight;
    ChooseTileSize(&tw, &th, false, pow2, flags);
    int rw = tw, rh = th, bw = tw, bh = th;
    if (int r = image->mWidth % tw) {
        rw = r;
        rh = th;
        ChooseTileSize(&rw, &rh, true, pow2, flags);
    }
    if (int b = image->mHeight % th) {
        bw = tw;
        bh = b;
        ChooseTileSize(&bw, &bh, true, pow2, flags);
    }
    int cw = rw, ch = bh;
    ChooseTileSize(&cw, &ch, true, pow2, flags);
    mTileWidth = tw;
    mTileHeight = th;
    mColumns = (image->mWidth + tw - 1) / tw;
    mRows = (image->mHeight + th - 1) / th;
    mTiles.assign(static_cast<size_t>(mColumns) * mRows, TextureTile{nullptr, nullptr, nullptr, tw, th});
    for (int row = 0; row < mRows; ++row) {
        TextureTile& t = mTiles[static_cast<size_t>(row) * mColumns + mColumns - 1];
        t.mTextureWidth = rw;
        t.mTextureHeight = rh;
    }
    for (int col = 0; col < mColumns; ++col) {
        TextureTile& t = mTiles[static_cast<size_t>(mRows - 1) * mColumns + col];
        t.mTextureWidth = bw;
        t.mTextureHeight = bh;
    }
    mTiles.back().mTextureWidth = cw;
    mTiles.back().mTextureHeight = ch;
    mMaxU = static_cast<float>(image->mWidth) / static_cast<float>(tw);
    mMaxV = static_cast<float>(image->mHeight) / static_cast<float>(th);
}

int ImageTextures::ChooseFormat(MemoryImage* image) {
    const uint32_t flags = image->mFlags;
    const uint32_t supported = gSupportedTextureFormats;
    int format = TEXFMT_A8R8G8B8;
    if (!image->mHasAlpha && !image->mHasTrans) {
        if ((supported & TEXFMT_R5G6B5) && !(flags & MemoryImage::FLAG_A8R8G8B8) &&
            (!(flags & MemoryImage::FLAG_RENDERTARGET) || mDevice->GetDisplayFormat() == D3DFMT_R5G6B5))
            format = TEXFMT_R5G6B5;
        else if (flags & MemoryImage::FLAG_RENDERTARGET)
            format = TEXFMT_X8R8G8B8;
    }
    if (image->mColorIndices && (supported & TEXFMT_P8) && TakePaletteSlot(image)) format = TEXFMT_P8;
    if (format == TEXFMT_A8R8G8B8) {
        const bool wants4444 = (flags & MemoryImage::FLAG_A4R4G4B4) != 0;
        if ((!wants4444 && !(supported & TEXFMT_A8R8G8B8)) ||
            (wants4444 && ((supported & TEXFMT_A4R4G4B4) || !(supported & TEXFMT_A8R8G8B8))))
            format = TEXFMT_A4R4G4B4;
    }
    return format;
}

} // namespace Sorvan
