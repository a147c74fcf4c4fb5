// The entry point of every test program. Before any test runs, the program gets a folder of its own for
// the user's configuration, data, cache and (when there is none) runtime files, so a test that forgets to
// point the settings store or a save elsewhere writes there, never into the account's files; the folder
// goes when the tests are done. Sound goes to the silent driver and windows to the offscreen one unless the
// caller chose others.
#include "tests/support/RemoveTree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Set to the program's folder; a death test's child (run anew) or a test program started by a test finds
// it and keeps to its parent's folder, which the parent deletes.
constexpr const char* kProgramFolder = "SORVAN_TEST_PROGRAM_FOLDER";

std::string gFolder;
pid_t gOwner = 0;

// Also when a test ends the program with exit(); never in a forked child that exits.
void RemoveProgramFolder() {
    if (gFolder.empty() || ::getpid() != gOwner) return;
    Sorvan::Testing::RemoveTree(gFolder);
    gFolder.clear();
}

// Named after the program, so a folder left by one that was killed says whose it is.
std::string MakeProgramFolder(const char* program) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/sorvan-tests-" +
                          std::filesystem::path(program).filename().string() + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {
        std::perror(pattern.c_str());
        std::exit(1);
    }
    std::string folder = name.data();
    const struct {
        const char* variable;
        const char* sub;
    } homes[] = {{"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"}, {"XDG_CACHE_HOME", "cache"}};
    for (const auto& h : homes) {
        std::string path = folder + "/" + h.sub;
        std::filesystem::create_directory(path);
        ::setenv(h.variable, path.c_str(), 1);
    }
    // Made with mode 0700 by mkdtemp, as a runtime folder must be.
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 0);
    ::setenv(kProgramFolder, folder.c_str(), 1);
    return folder;
}

} // namespace

int main(int argc, char** argv) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    // A program takes the offscreen driver only when asked for it.
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (std::getenv(kProgramFolder) == nullptr) {
        gFolder = MakeProgramFolder(argc > 0 ? argv[0] : "test");
        gOwner = ::getpid();
        std::atexit(RemoveProgramFolder);
    }
    testing::InitGoogleTest(&argc, argv);
    // The folder goes at exit, after the objects made while the tests ran are destroyed: a browser
    // engine's helper processes write there until its teardown stops them.
    return RUN_ALL_TESTS();
}
