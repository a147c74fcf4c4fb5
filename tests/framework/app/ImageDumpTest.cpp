#include "tests/support/TestApp.h"

#include "framework/graphics/MemoryImage.h"
#include "framework/resources/imagelib/ImageLib.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace Sorvan::Test {
namespace {

class ImageDumpTest : public AppTest {
protected:
    std::string Page() {
        std::ifstream in(app->mAppDataFolder + "_dump/imagelist.html", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // An image of the set that the test owns.
    MemoryImage* Add(int width, int height, uint32_t color, const std::string& path) {
        auto image = std::make_unique<MemoryImage>();
        std::vector<uint32_t> px(static_cast<size_t>(width) * height, color);
        image->SetBits(px.data(), width, height);
        image->mFilePath = path;
        app->AddMemoryImage(image.get());
        images.push_back(std::move(image));
        return images.back().get();
    }
    void SetUp() override {
        app = MakeApp();
        // The application-data folder stands (the application makes it at start): the dump makes only
        // its own folder in it.
        std::filesystem::create_directories(folder / "data");
        app->mAppDataFolder = (folder / "data").string() + "/";
    }
    void TearDown() override {
        for (auto& i : images)
            app->RemoveMemoryImage(i.get());
    }
    std::unique_ptr<TestApp> app;
    std::vector<std::unique_ptr<MemoryImage>> images;
};

TEST_F(ImageDumpTest, AnEmptySet) {
    app->DumpImages();
    std::string page = Page();
    EXPECT_EQ(page.rfind("<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>", 0), 0u);
    size_t total = page.find("\n</B></FONT><BR>Total Image Allocation: 0 bytes<BR>");
    ASSERT_NE(total, std::string::npos) << page;
    EXPECT_EQ(
        page.substr(page.find("<TABLE")),
        "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4><TD>Totals</TD><TD>0</TD>\n<TD>0</TD>\n<TD>0</TD>\n"
        "<TD>0</TD>\n<TD>0</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n"
        "<TD>0</TD>\n<TD>0</TD>\n<TD>0</TD>\n<TD>&nbsp;</TD>\n</TABLE></CENTER></BODY></HTML>\n");
}

TEST_F(ImageDumpTest, APalettisedImageAndItsFiles) {
    MemoryImage* image = Add(10, 10, 0xFF336699, "images\\gem.png");
    image->GetBits()[3] = 0xFF000000;
    image->BitsChanged();
    ASSERT_TRUE(image->Palletize());
    ASSERT_EQ(image->mBits, nullptr);
    app->DumpImages();
    std::string page = Page();
    EXPECT_NE(page.find("Total Image Allocation: 1,124 bytes<BR>"), std::string::npos) << page;
    EXPECT_NE(
        page.find(
            "<TR>\n<TD><A HREF=img0000.png><IMG SRC=thumb0000.jpg WIDTH=64 HEIGHT=64></A></TD>\n"
            "<TD ALIGN=RIGHT>10 x 10<BR>1,124 bytes</TD>\n<TD>&nbsp;</TD>\n<TD>Palletized<BR>1,124</TD>\n"
            "<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n"),
        std::string::npos)
        << page;
    EXPECT_NE(page.find("<TD>images\\gem.png</TD>\n</TR>\n"), std::string::npos);
    // The copy rebuilt the pixels: a 10 x 10 PNG with them.
    std::unique_ptr<ImageLib::Image> png(
        ImageLib::GetPNGImage(app->mAppDataFolder + "_dump/img0000.png", -1));
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->mWidth, 10);
    EXPECT_EQ(png->mHeight, 10);
    EXPECT_EQ(png->mBits[0], 0xFF336699u);
    EXPECT_EQ(png->mBits[3], 0xFF000000u);
}

// A palettised image that was blitted to the display holds its native alpha data, one entry per colour,
// and those entries spread over its pixels; the count is the 1,024 bytes of the entries.
TEST_F(ImageDumpTest, APalettisedImagesNativeAlphaIsItsColourEntries) {
    MemoryImage* image = Add(10, 10, 0xFF336699, "gem.png");
    image->GetBits()[3] = 0xFF000000;
    image->BitsChanged();
    ASSERT_TRUE(image->Palletize());
    ASSERT_NE(image->GetNativePixelData(nullptr), image->mNativeAlphaData);
    app->DumpImages();
    std::string page = Page();
    EXPECT_NE(page.find("Total Image Allocation: 2,148 bytes<BR>"), std::string::npos) << page;
    EXPECT_NE(page.find("<TD>&nbsp;</TD>\n<TD>NativeAlpha<BR>1,024</TD>\n"), std::string::npos) << page;
}

TEST_F(ImageDumpTest, AOnePixelImagesThumbnailIsThatPixelEverywhere) {
    Add(1, 1, 0xFF20A040, "");
    app->DumpImages();
    std::unique_ptr<ImageLib::Image> thumb(
        ImageLib::GetJPEGImage(app->mAppDataFolder + "_dump/thumb0000.jpg", -1));
    ASSERT_NE(thumb, nullptr);
    ASSERT_EQ(thumb->mWidth, 64);
    ASSERT_EQ(thumb->mHeight, 64);
    for (int i = 1; i < 64 * 64; ++i)
        ASSERT_EQ(thumb->mBits[i], thumb->mBits[0]) << i;
    // Near the colour; JPEG keeps it within a few steps.
    EXPECT_NEAR(static_cast<int>((thumb->mBits[0] >> 8) & 0xFF), 0xA0, 4);
    EXPECT_NE(Page().find("<TD>mBits<BR>4</TD>"), std::string::npos);
}

TEST_F(ImageDumpTest, LargestFirstAndEqualTotalsInSetOrder) {
    MemoryImage* a = Add(4, 4, 0xFF000000, "a.png");
    MemoryImage* b = Add(4, 4, 0xFF000000, "b.png");
    Add(8, 8, 0xFF000000, "big.png");
    app->DumpImages();
    std::string page = Page();
    std::string first = a < b ? "a.png" : "b.png", second = a < b ? "b.png" : "a.png";
    size_t big = page.find("<TD>big.png</TD>"), one = page.find("<TD>" + first + "</TD>"),
           two = page.find("<TD>" + second + "</TD>");
    ASSERT_NE(big, std::string::npos);
    EXPECT_LT(big, one);
    EXPECT_LT(one, two);
    EXPECT_NE(page.find("Total Image Allocation: 384 bytes<BR>"), std::string::npos);
    EXPECT_NE(page.find("<TD>Totals</TD><TD>384</TD>\n<TD>384</TD>\n<TD>0</TD>\n"), std::string::npos);
}

// Images without pixels show their own sizes and get no files; the folder, made again after its removal,
// is made once more a tenth of a second later, which fails as it stands.
TEST_F(ImageDumpTest, ImagesWithoutPixelsKeepTheirSizesAndTheFolderIsMadeUntilItStands) {
    for (auto [width, height] : {std::pair{6, 0}, std::pair{-2, 3}}) {
        auto image = std::make_unique<MemoryImage>();
        image->mWidth = width;
        image->mHeight = height;
        app->AddMemoryImage(image.get());
        images.push_back(std::move(image));
    }
    std::filesystem::create_directories(folder / "data" / "_dump" / "old");
    clock.ClearSleeps();
    app->DumpImages();
    EXPECT_EQ(clock.Sleeps(), std::vector<uint32_t>{100});
    std::string page = Page();
    for (const char* size : {"6 x 0", "-2 x 3"})
        EXPECT_NE(page.find(std::string("<TD ALIGN=RIGHT>") + size + "<BR>0 bytes</TD>\n"), std::string::npos)
            << size << "\n"
            << page;
    const std::filesystem::path dump = folder / "data" / "_dump";
    EXPECT_TRUE(std::filesystem::exists(dump / "imagelist.html"));
    for (const char* file : {"img0000.png", "img0001.png", "thumb0000.jpg", "thumb0001.jpg", "old"})
        EXPECT_FALSE(std::filesystem::exists(dump / file)) << file;
}

} // namespace
} // namespace Sorvan::Test
