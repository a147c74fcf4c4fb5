#include "platform/os/MappedFile.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <string>

namespace Sorvan::Platform {
namespace {

TEST(MappedFile, MapsTheWholeFileAndMovesOwnership) {
    Testing::ScratchFolder dir;
    const std::string bytes("pak\0data\xff", 9);
    dir.WriteFile("main.pak", bytes);
    dir.WriteFile("empty.pak", "");
    dir.MakeFolder("folder");

    MappedFile file;
    ASSERT_TRUE(file.Open(dir / "main.pak"));
    ASSERT_EQ(file.Size(), bytes.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.Data()), file.Size()), bytes);

    MappedFile moved(std::move(file));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Data(), nullptr);
    EXPECT_TRUE(moved.IsOpen());
    EXPECT_EQ(moved.Data()[8], 0xFF);

    MappedFile empty;
    EXPECT_TRUE(empty.Open(dir / "empty.pak"));
    EXPECT_EQ(empty.Size(), 0u);
    EXPECT_EQ(empty.Data(), nullptr);

    MappedFile bad;
    EXPECT_FALSE(bad.Open(dir / "missing.pak"));
    EXPECT_FALSE(bad.Open(dir / "folder"));
    EXPECT_FALSE(bad.IsOpen());
}

} // namespace
} // namespace Sorvan::Platform
