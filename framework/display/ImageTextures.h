#pragma once
#include "platform/d3d/D3DResource.h"

#include <cstdint>
#include <vector>

namespace Sorvan {

class D3DInterface;
class MemoryImage;

// An image flag beside MemoryImage's: the image is cut into fixed 64 x 64 tiles.
constexpr uint32_t IMAGE_TILES64 = 0x02;

// One texture of an image's grid; a tile's texture may be larger than the part of the image it shows.
struct TextureTile {
    D3DTexture* mTexture = nullptr; // one reference each
    D3DCubeTexture* mCubeTexture = nullptr;
    D3DVolumeTexture* mVolumeTexture = nullptr;
    int mTextureWidth = 0, mTextureHeight = 0;
};

int RoundUpToPowerOf2(int n);
bool HasSingleBitSet(int n);
// The tile size for an image side pair under the device's texture limits (gTextureCaps).
void ChooseTileSize(int* width, int* height, bool roundUp, bool powerOfTwo, uint32_t imageFlags);
// The largest power of two that covers n wasting at most 64 pixels, or leaves a remainder under 64 or of a
// power-of-two width.
int TileSizeTableEntry(int n);

// The device textures of one image: a row-major grid of tiles, or one cube or volume texture.
class ImageTextures {
public:
    explicit ImageTextures(D3DInterface* device) : mDevice(device) {}
    ~ImageTextures();
    ImageTextures(const ImageTextures&) = delete;
    ImageTextures& operator=(const ImageTextures&) = delete;

    // Rebuilds the textures when the image's size, pixels or flags changed since the last build.
    void Update(MemoryImage* image);
    void Build(MemoryImage* image);
    // Gives up every texture and the palette slot and takes the counts off the device totals.
    void Release();
    void LayOutTiles(MemoryImage* image);
    // The format code the image's textures get; may take a palette slot (the P8 bit of the process-wide
    // format set is cleared for good when the device refuses a palette).
    int ChooseFormat(MemoryImage* image);
    // The tile that holds image pixel (x, y); width and height shrink to the part inside that tile, and the
    // texture coordinates of that part come back. Null for cube and volume maps.
    D3DTexture* TileAt(int y, int x, int* width, int* height, float* uL, float* vT, float* uR, float* vB);

    D3DInterface* mDevice;
    std::vector<TextureTile> mTiles;
    int mPaletteSlot = -1;
    int mWidth = 0, mHeight = 0;
    int mColumns = 0, mRows = 0;
    int mTileWidth = 64, mTileHeight = 64;
    int mBitsVersion = 0;
    int mTextureBytes = 0, mImageBytes = 0;
    uint32_t mLastFrame = 0;
    float mMaxU = 0, mMaxV = 0;
    int mFormat = 0;
    uint32_t mImageFlags = 0;

private:
    void ReleaseTextures();
    bool TakePaletteSlot(MemoryImage* image);
    void FillTile(D3DTexture* texture, MemoryImage* image, int x, int y, int width, int height);
    void FillCube(MemoryImage* image);
    void FillVolume(MemoryImage* image);
    // Each gives the new texture, or null when it cannot be made even after evicting managed resources.
    D3DTexture* MakeTileTexture(bool renderTarget, int width, int height);
    D3DCubeTexture* MakeCubeTexture(int edge);
    D3DVolumeTexture* MakeVolumeTexture(int edge);
};

} // namespace Sorvan
