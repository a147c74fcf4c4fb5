#include "platform/os/SharedLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace Sorvan::Platform;

namespace {

// The build tree's copy of the browser bridge: tests run from <build>/tests, libraries sit in <build>/lib.
std::string BuiltBridge() {
    const char* binary = std::getenv("SORVAN_BINARY_DIR");
    return binary ? std::string(binary) + "/lib/libwebkin.so" : std::string();
}

} // namespace

TEST(SharedLibrary, OpensByAbsolutePathAndFindsTheExport) {
    SharedLibrary library;
    ASSERT_TRUE(library.Open(BuiltBridge())) << library.Error();
    EXPECT_TRUE(library.IsOpen());
    EXPECT_EQ(library.Path(), BuiltBridge());
    EXPECT_NE(library.Find("WK_CreateWebApi"), nullptr);
    EXPECT_TRUE(library.Error().empty());

    // Internal names stay hidden; the error names what was looked for.
    EXPECT_EQ(library.Find("NoSuchEntryPoint"), nullptr);
    EXPECT_NE(library.Error().find("NoSuchEntryPoint"), std::string::npos) << library.Error();
    library.Close();
    EXPECT_FALSE(library.IsOpen());
    EXPECT_EQ(library.Find("WK_CreateWebApi"), nullptr);
    EXPECT_FALSE(library.Error().empty());
}

TEST(SharedLibrary, RefusesWhatIsNotAnOpenableAbsolutePath) {
    struct Case {
        std::string path, errorHolds;
    };
    // A bare name would go through the system's search order, so it is refused before dlopen sees it.
    const Case cases[] = {{"libwebkin.so", "not an absolute path"},
                          {"./libwebkin.so", "not an absolute path"},
                          {"", "not an absolute path"},
                          {"/no/such/folder/libwebkin.so", "/no/such/folder/libwebkin.so"},
                          {"/etc/hostname", "/etc/hostname"}};
    for (const Case& c : cases) {
        SharedLibrary library;
        EXPECT_FALSE(library.Open(c.path)) << c.path;
        EXPECT_FALSE(library.IsOpen()) << c.path;
        EXPECT_NE(library.Error().find(c.errorHolds), std::string::npos) << c.path << ": " << library.Error();
    }
}

TEST(SharedLibrary, CandidatesAreTheExecutablesFolderThenLibBesideIt) {
    const char* binary = std::getenv("SORVAN_BINARY_DIR");
    ASSERT_NE(binary, nullptr);
    const std::vector<std::string> expected = {std::string(binary) + "/tests/libwebkin.so",
                                               std::string(binary) + "/lib/libwebkin.so"};
    EXPECT_EQ(LibraryCandidatesBesideExecutable("libwebkin.so"), expected);
}
