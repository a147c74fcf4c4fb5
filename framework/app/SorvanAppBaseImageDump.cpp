// The developer's image dump: every image in memory, largest first, as an HTML page with a PNG copy and a
// JPEG thumbnail of each.
#include "framework/app/ImageMemory.h"
#include "framework/app/SorvanAppBase.h"
#include "framework/core/PathUtils.h"
#include "framework/core/StringUtil.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/resources/imagelib/ImageLib.h"
#include "platform/os/Clock.h"
#include "platform/os/FileSystem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace Sorvan {

namespace {

// What the dump needs of one image, taken while the image set is locked.
struct ImageSnapshot {
    ImageMemoryCounts counts;
    int width = 0, height = 0;
    bool hasPixels = false; // the copy gave width x height pixels: the files can be written
    bool purge = false, volatileFlag = false, forced = false, hasAlpha = false, hasTrans = false;
    bool hasRenderData = false;
    std::string path;
    std::vector<uint32_t> pixels; // width x height, as a copy of the image gives them
};

std::string Cell(const std::string& text, bool right = false) {
    return std::string(right ? "<TD ALIGN=RIGHT>" : "<TD>") + text + "</TD>\n";
}

std::string Either(int64_t count, const char* label) {
    return count ? std::string(label) + "<BR>" + GroupedCount(count) : std::string("&nbsp;");
}

void WriteImages(const std::string& folder, int n, const ImageSnapshot& s) {
    char name[32];
    if (!s.hasPixels) return;
    ImageLib::Image thumb;
    if (thumb.Create(64, 64)) {
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                int col = static_cast<int>((x + 0.5) * s.width) / 64;
                int row = static_cast<int>((y + 0.5) * s.height) / 64;
                thumb.mBits[y * 64 + x] = s.pixels[static_cast<size_t>(row) * s.width + col];
            }
        std::snprintf(name, sizeof name, "thumb%04d.jpg", n);
        ImageLib::WriteJPEGImage(folder + name, &thumb, 80);
    }
    ImageLib::Image full;
    if (full.Create(s.width, s.height)) {
        std::memcpy(full.mBits, s.pixels.data(), s.pixels.size() * sizeof(uint32_t));
        std::snprintf(name, sizeof name, "img%04d.png", n);
        ImageLib::WritePNGImage(folder + name, &full);
    }
}

} // namespace

void SorvanAppBase::DumpImages() {
    std::string folder =
        (mAppDataFolder.empty() ? AddTrailingSlash(GetAppDataFolder()) : mAppDataFolder) + "_dump/";
    DeleteDirectoryTree(folder);
    // Made again until making it fails, a tenth of a second apart: the loop ends once the folder stands
    // (or cannot be made, and then the writes below fail quietly).
    while (Platform::MakeDirectory(GetDiskPath(folder)))
        Sleep(100);

    // The loading thread adds and removes images: everything is copied out under the set's lock, where a
    // walk without one would read images deleted under it.
    std::vector<ImageSnapshot> images;
    D3DInterface* device = RunningDevice();
    {
        MemoryImageSetLock lock(*this);
        std::vector<MemoryImage*> set(mMemoryImageSet.begin(), mMemoryImageSet.end());
        for (MemoryImage* image : set) {
            ImageSnapshot s;
            s.counts = CountImageMemory(image, device);
            s.width = image->mWidth;
            s.height = image->mHeight;
            s.purge = image->mPurgeBits;
            s.volatileFlag = image->mIsVolatile;
            s.forced = image->mForcedMode;
            s.hasAlpha = image->mHasAlpha;
            s.hasTrans = image->mHasTrans;
            s.hasRenderData = image->mRenderData != nullptr;
            s.path = image->mFilePath;
            if (image->PixelCount() > 0) {
                MemoryImage copy(*image);
                const uint32_t* bits = copy.GetBits();
                if (bits) s.pixels.assign(bits, bits + copy.PixelCount());
            }
            // An image without pixels keeps its size in the page and has no files.
            s.hasPixels = s.width > 0 && s.height > 0 &&
                          s.pixels.size() == static_cast<size_t>(s.width) * static_cast<size_t>(s.height);
            images.push_back(std::move(s));
        }
    }
    std::stable_sort(images.begin(), images.end(), [](const ImageSnapshot& a, const ImageSnapshot& b) {
        return a.counts.Total() > b.counts.Total();
    });

    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[64] = {};
    asctime_r(&local, stamp);
    std::string page =
        std::string("<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>") + stamp + "</B></FONT><BR>";
    ImageMemoryCounts sum;
    for (const ImageSnapshot& s : images) {
        sum.bits += s.counts.bits;
        sum.palette += s.counts.palette;
        sum.surface += s.counts.surface;
        sum.texture += s.counts.texture;
        sum.nativeAlpha += s.counts.nativeAlpha;
        sum.rlAlpha += s.counts.rlAlpha;
        sum.rlAdditive += s.counts.rlAdditive;
    }
    page += "Total Image Allocation: " + GroupedCount(sum.Total()) + " bytes<BR>";
    page += "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>";
    for (size_t i = 0; i < images.size(); ++i) {
        const ImageSnapshot& s = images[i];
        char name[96];
        page += "<TR>\n";
        std::snprintf(name, sizeof name, "<A HREF=img%04d.png><IMG SRC=thumb%04d.jpg WIDTH=64 HEIGHT=64></A>",
                      static_cast<int>(i), static_cast<int>(i));
        page += Cell(name);
        page += Cell(std::to_string(s.width) + " x " + std::to_string(s.height) + "<BR>" +
                         GroupedCount(s.counts.Total()) + " bytes",
                     true);
        if (s.counts.bits)
            page += Cell(std::string(s.purge ? "mBits (nobits set)<BR>" : "mBits<BR>") +
                         GroupedCount(s.counts.bits));
        else
            page += Cell(s.purge ? "nobits" : "&nbsp;");
        page += Cell(Either(s.counts.palette, "Palletized"));
        page += Cell(Either(s.counts.surface, "DDSurface"));
        page +=
            Cell(s.hasRenderData ? std::string("Texture<BR>") + TextureFormatName(s.counts.textureFormat) +
                                       "<BR>" + GroupedCount(s.counts.texture)
                                 : std::string("&nbsp;"));
        page += Cell(s.volatileFlag ? "Volatile" : "&nbsp;");
        page += Cell(s.forced ? "Forced" : "&nbsp;");
        page += Cell(s.hasAlpha ? "HasAlpha" : "&nbsp;");
        page += Cell(s.hasTrans ? "HasTrans" : "&nbsp;");
        page += Cell(Either(s.counts.nativeAlpha, "NativeAlpha"));
        page += Cell(Either(s.counts.rlAlpha, "RLAlpha"));
        page += Cell(Either(s.counts.rlAdditive, "RLAdditive"));
        page += Cell(s.path.empty() ? "&nbsp;" : s.path);
        page += "</TR>\n";
        WriteImages(folder, static_cast<int>(i), s);
    }
    page += "<TD>Totals</TD>";
    for (int64_t v : {sum.Total(), sum.bits, sum.palette, sum.surface, sum.texture})
        page += Cell(GroupedCount(v));
    for (int k = 0; k < 4; ++k)
        page += Cell("&nbsp;");
    for (int64_t v : {sum.nativeAlpha, sum.rlAlpha, sum.rlAdditive})
        page += Cell(GroupedCount(v));
    page += Cell("&nbsp;");
    page += "</TABLE></CENTER></BODY></HTML>\n";
    if (FILE* f = std::fopen(GetDiskPath(folder + "imagelist.html").c_str(), "wb")) {
        std::fwrite(page.data(), 1, page.size(), f);
        std::fclose(f);
    }
}

} // namespace Sorvan
