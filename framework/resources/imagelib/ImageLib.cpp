#include "framework/resources/imagelib/ImageLib.h"

#include <cstdlib>
#include <new>

#include <strings.h>

#include "framework/resources/PakInterface.h"

namespace Sorvan {
namespace ImageLib {

thread_local uint32_t AlphaColor = 0xFFFFFF;

Image::~Image() {
    delete[] mBits;
}

bool Image::Create(int width, int height, bool clear) {
    delete[] mBits;
    mBits = nullptr;
    mWidth = mHeight = 0;
    if (width <= 0 || height <= 0 || int64_t(width) * int64_t(height) > kMaxImagePixels) return false;
    const size_t words = size_t(width) * size_t(height) + 1;
    mBits = clear ? new (std::nothrow) uint32_t[words]() : new (std::nothrow) uint32_t[words];
    if (!mBits) return false;
    mBits[words - 1] = 0;
    mWidth = width;
    mHeight = height;
    return true;
}

uint32_t* Image::TakeBits() {
    uint32_t* bits = mBits;
    mBits = nullptr;
    mWidth = mHeight = 0;
    return bits;
}

namespace {

struct Format {
    const char* extension;
    Image* (*decode)(const std::string&, int);
};

const Format kFormats[] = {
    {".tga", GetTGAImage},      {".jpg", GetJPEGImage},     {".gif", GetGIFImage},
    {".jp2", GetJPEG2000Image}, {".j2k", GetJPEG2000Image}, {".png", GetPNGImage},
};

} // namespace

Image* GetImage(const std::string& fileName, bool lookForAlphaImage, int choice) {
    if (choice == -1) choice = PakGetDefaultChoice();
    if (choice == 0) {
        if (Image* image = GetImageByExtension(fileName, lookForAlphaImage, 2)) return image;
        return GetImageByExtension(fileName, lookForAlphaImage, 3);
    }
    return GetImageByExtension(fileName, lookForAlphaImage, choice);
}

Image* GetImageByExtension(const std::string& fileName, bool lookForAlphaImage, int choice) {
    size_t dot = fileName.rfind('.');
    size_t separator = fileName.find_last_of("/\\");
    std::string base = fileName, extension;
    if (dot != std::string::npos && (separator == std::string::npos || dot > separator)) {
        base = fileName.substr(0, dot);
        extension = fileName.substr(dot);
    }

    Image* image = nullptr;
    bool known = false;
    for (const Format& format : kFormats) {
        if (!extension.empty() && ::strcasecmp(extension.c_str(), format.extension) != 0) continue;
        known = true;
        image = format.decode(base + format.extension, choice);
        if (image) break;
    }
    if (!known) return nullptr;

    Image* alpha = nullptr;
    if (lookForAlphaImage) {
        size_t cut = separator == std::string::npos ? 0 : separator + 1;
        std::string inFolder = fileName.substr(0, cut) + "_" + fileName.substr(cut);
        alpha = GetImage(inFolder, false, choice);
        std::string inFront = "_" + fileName;
        if (!alpha && inFront != inFolder) alpha = GetImage(inFront, false, choice);
    }

    if (image && alpha) {
        if (image->mWidth == alpha->mWidth && image->mHeight == alpha->mHeight) {
            size_t n = size_t(image->mWidth) * size_t(image->mHeight);
            for (size_t i = 0; i < n; ++i)
                image->mBits[i] = (image->mBits[i] & 0x00FFFFFF) | ((alpha->mBits[i] & 0xFF) << 24);
        }
        delete alpha;
        return image;
    }
    if (alpha) {
        size_t n = size_t(alpha->mWidth) * size_t(alpha->mHeight);
        for (size_t i = 0; i < n; ++i)
            alpha->mBits[i] = ((alpha->mBits[i] & 0xFF) << 24) | (AlphaColor & 0xFFFFFF);
        return alpha;
    }
    return image;
}

} // namespace ImageLib
} // namespace Sorvan
