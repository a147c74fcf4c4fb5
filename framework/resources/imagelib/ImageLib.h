#pragma once

#include <cstdint>
#include <string>

struct jpeg_compress_struct;

namespace Sorvan {
namespace ImageLib {

// A plain 32-bit image: 0xAARRGGBB values (bytes B, G, R, A in memory), row by
// row from the top.
class Image {
public:
    Image() = default;
    virtual ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }

    // Allocates the bits, zeroed unless the decoder writes every pixel itself (`clear` false); false (and
    // no bits) when the size is empty, negative or larger than any image the program loads. One word is
    // kept past the last pixel, so a memory image can take the bits over as they are.
    bool Create(int width, int height, bool clear = true);
    // Hands the bits over (see mBits) and leaves the image empty.
    uint32_t* TakeBits();

    int mWidth = 0;
    int mHeight = 0;
    uint32_t* mBits = nullptr; // owned; new[] of width x height + 1 words
};

// The largest image decoded, in pixels; bigger files are refused rather than
// allocated.
constexpr int64_t kMaxImagePixels = int64_t(1) << 26;
// The most tiles a JPEG 2000 image may have (tiles of 128 x 128 pixels still cover the largest image).
constexpr uint64_t kMaxJPEG2000Tiles = uint64_t(1) << 12;

// Colour given to an image that exists only as an alpha file (0xRRGGBB); each thread's own, since images
// are decoded on several threads at once.
extern thread_local uint32_t AlphaColor;

Image* GetImage(const std::string& fileName, bool lookForAlphaImage, int choice = -1);
Image* GetImageByExtension(const std::string& fileName, bool lookForAlphaImage, int choice);

Image* GetTGAImage(const std::string& fileName, int choice);
Image* GetJPEGImage(const std::string& fileName, int choice);
Image* GetGIFImage(const std::string& fileName, int choice);
Image* GetJPEG2000Image(const std::string& fileName, int choice);
Image* GetPNGImage(const std::string& fileName, int choice);

void InitJPEG2000();
void CloseJPEG2000();

bool WriteJPEGImage(const std::string& fileName, const Image* image, int quality);
bool WritePNGImage(const std::string& fileName, const Image* image);
// The PNG file's bytes in memory, as WritePNGImage writes them.
bool EncodePNGImage(const Image* image, std::string* out);

// Quantisation table sets, coarsest (0) to finest (11), natural order.
extern const uint8_t kQuantTablesY[12][64];
extern const uint8_t kQuantTablesC[12][64];

// The 64 entries the quality mapping gives for one table set.
void ComputeQuantTable(int quality, const uint8_t (*tableSet)[64], unsigned int out[64]);
void SetQuantTable(int quality, const uint8_t (*tableSet)[64], jpeg_compress_struct* cinfo, int slot);

} // namespace ImageLib
} // namespace Sorvan
