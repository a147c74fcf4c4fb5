#pragma once
#include "framework/resources/imagelib/ImageLib.h"
#include "framework/manager/ResourceManager.h"
#include "tests/framework/resources/ResourceTestUtil.h"
#include "tests/support/FakeResourceHost.h"
#include "tests/support/SoundFixtures.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace Sorvan::Testing {

// A w x h PNG of one colour (pixel(x, y) when given) at a path relative to the current folder.
inline void WritePng(const std::string& path, int w, int h, uint32_t argb,
                     uint32_t (*pixel)(int x, int y) = nullptr) {
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    ImageLib::Image image;
    ASSERT_TRUE(image.Create(w, h));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            image.mBits[y * w + x] = pixel ? pixel(x, y) : argb;
    ASSERT_TRUE(ImageLib::WritePNGImage(path, &image)) << path;
}

inline void WriteText(const std::string& path, const std::string& text) {
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

inline void WriteWav(const std::string& path) {
    WriteText(path, Test::MakeWav(1, 22050, 8, std::string(64, '\x80')));
}

// A manifest of one group's elements.
inline std::string Manifest(const std::string& group, const std::string& body) {
    return "<ResourceManifest>\n<Resources id=\"" + group + "\">\n" + body +
           "</Resources>\n</ResourceManifest>\n";
}

// A manager over a fake host, in a scratch folder that is the current folder.
class ManagerFixture : public ::testing::Test {
protected:
    ManagerFixture() : mDir(mFolder.Path()), mManager(std::make_unique<ResourceManager>(&mHost)) {
        mManager->SetArtResolutions(1200, 1200);
    }

    bool Parse(const std::string& xml, const std::string& name = "m.xml") {
        WriteText(name, xml);
        return mManager->ParseResourcesFile(name);
    }

    ScratchFolder mFolder;
    ScopedCurrentDir mDir;
    FakeResourceHost mHost;
    std::unique_ptr<ResourceManager> mManager;
};

} // namespace Sorvan::Testing
