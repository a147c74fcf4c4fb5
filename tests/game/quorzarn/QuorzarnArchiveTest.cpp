// quorzarn with a damaged main.pak beside it: one message naming the archive, exit 1, nothing else shown.
// The program runs without a display, so its message boxes go to standard error with their caption.
#include "platform/os/ChildProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tools/pak/PakWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
constexpr uid_t kNobody = 65534;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Where the first entry's data begins: after the header, the directory and its terminator.
size_t FirstDataAt(const std::vector<std::pair<std::string, uint32_t>>& entries) {
    size_t at = 8 + 1;
    for (const auto& [name, size] : entries)
        at += 1 + 1 + name.size() + 12;
    return at;
}

// Where the data of the first entry whose name ends so lies in the archive's bytes.
size_t DataOf(const std::string& archive, const std::string& suffix) {
    std::vector<std::pair<std::string, uint32_t>> entries;
    if (!Sorvan::ReadPakDirectory(archive, entries)) return std::string::npos;
    size_t at = FirstDataAt(entries);
    for (const auto& [name, size] : entries) {
        if (name.size() >= suffix.size() && size > 0 &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return at + size / 2;
        at += size;
    }
    return std::string::npos;
}

// The archive's entries with their data, the check entry left out; false when the directory is damaged.
bool ReadPakEntries(const std::string& archive, std::vector<std::pair<std::string, std::string>>& out) {
    std::vector<std::pair<std::string, uint32_t>> entries;
    if (!Sorvan::ReadPakDirectory(archive, entries)) return false;
    size_t at = FirstDataAt(entries);
    for (const auto& [name, size] : entries) {
        if (at + size > archive.size()) return false;
        std::string data = archive.substr(at, size);
        for (char& c : data)
            c = static_cast<char>(static_cast<uint8_t>(c) ^ Sorvan::kPakScrambleByte);
        if (name != Sorvan::kPakCheckEntry) out.emplace_back(name, std::move(data));
        at += size;
    }
    return true;
}

struct ProgramRun {
    int exitCode = -1;
    std::string output;
};

// The program copied beside the archive given, started with fresh folders and no display.
ProgramRun RunWithArchive(const Sorvan::Testing::ScratchFolder& folder, const fs::path& program,
                          bool asNobody) {
    std::vector<std::string> argv = {"/usr/bin/env",
                                     "SDL_VIDEODRIVER=offscreen",
                                     "SDL_AUDIODRIVER=dummy",
                                     "DISPLAY=",
                                     "XDG_DATA_HOME=" + folder / "data",
                                     "XDG_CONFIG_HOME=" + folder / "config",
                                     "XDG_RUNTIME_DIR=" + folder / "run",
                                     "HOME=" + folder.Path(),
                                     program.string()};
    if (asNobody)
        argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    Sorvan::Platform::ChildProcess child;
    ProgramRun run;
    const std::string log = folder / "output.txt";
    if (!child.Start(argv, log) || !child.Wait(std::chrono::minutes(2))) return run;
    run.exitCode = WIFEXITED(child.Status()) ? WEXITSTATUS(child.Status()) : -1;
    run.output = ReadFile(log);
    return run;
}

TEST(QuorzarnArchive, ADamagedArchiveIsToldOnceAndTheProgramEndsWithOne) {
    const char* bin = std::getenv("SORVAN_BINARY_DIR");
    ASSERT_NE(bin, nullptr);
    const fs::path game = fs::path(bin) / "bin" / "quorzarn";
    const std::string whole = ReadFile(fs::path(bin) / "bin" / "main.pak");
    ASSERT_GT(whole.size(), 1000u);

    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        uint64_t length = 0; // made longer (sparse) on disk
        bool unreadable = false;
    } cases[] = {
        {"a flipped byte in the directory", [](std::string& b) { b[12] ^= 0x01; }},
        {"a flipped byte in a font", [](std::string& b) { b[DataOf(b, ".txt")] ^= 0x01; }},
        {"a flipped byte in a particle effect", [](std::string& b) { b[DataOf(b, ".ppf")] ^= 0x01; }},
        {"a flipped byte in an animation", [](std::string& b) { b[DataOf(b, ".qan")] ^= 0x01; }},
        {"cut in half", [](std::string& b) { b.resize(b.size() / 2); }},
        {"zero length", [](std::string& b) { b.clear(); }},
        {"3 GiB", [](std::string&) {}, uint64_t(3) << 30},
        {"a wrong magic", [](std::string& b) { b.replace(0, 4, "QRZN"); }},
        {"mode 000", [](std::string&) {}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sorvan::Testing::ScratchFolder folder;
        const fs::path program = folder / "quorzarn";
        // A link where the folders share a file system (the program finds main.pak beside the name it was
        // started by), a copy elsewhere.
        std::error_code linked;
        fs::create_hard_link(game, program, linked);
        if (linked) fs::copy_file(game, program);
        std::string bytes = whole;
        c.damage(bytes);
        folder.WriteFile("main.pak", bytes);
        const std::string archive = folder / "main.pak";
        if (c.length) ASSERT_EQ(::truncate(archive.c_str(), static_cast<off_t>(c.length)), 0);
        if (c.unreadable) ASSERT_EQ(::chmod(archive.c_str(), 0), 0);
        // A root test cannot be refused a read: the unreadable case runs as an ordinary user.
        const bool asNobody = c.unreadable && ::geteuid() == 0;
        if (asNobody) {
            ASSERT_EQ(::chmod(folder.Path().c_str(), 0777), 0);
            ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
        }
        ProgramRun run = RunWithArchive(folder, program, asNobody);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_EQ(Count(run.output, "FATAL ERROR"), 1) << run.output;
        EXPECT_EQ(Count(run.output, "main.pak"), 1) << run.output;
        EXPECT_NE(run.output.find("Please install the game again."), std::string::npos) << run.output;
        if (!c.length && !c.unreadable) EXPECT_EQ(ReadFile(archive), bytes) << "the archive is only read";
    }
}

TEST(QuorzarnArchive, ABrokenResourceManifestInASoundArchiveIsToldOnceAndTheProgramEndsWithOne) {
    // The manifest is read beside the start: its error must still come once, from the program's own
    // thread, and end the program cleanly.
    const char* bin = std::getenv("SORVAN_BINARY_DIR");
    ASSERT_NE(bin, nullptr);
    std::vector<std::pair<std::string, std::string>> entries;
    ASSERT_TRUE(ReadPakEntries(ReadFile(fs::path(bin) / "bin" / "main.pak"), entries));
    Sorvan::PakWriter writer;
    bool replaced = false;
    for (auto& [name, data] : entries) {
        if (name == "properties\\resources.xml") {
            data.resize(data.size() / 2); // cut inside an element
            replaced = true;
        }
        ASSERT_TRUE(writer.Add(name, data));
    }
    ASSERT_TRUE(replaced);
    Sorvan::Testing::ScratchFolder folder;
    const fs::path program = folder / "quorzarn";
    std::error_code linked;
    fs::create_hard_link(fs::path(bin) / "bin" / "quorzarn", program, linked);
    if (linked) fs::copy_file(fs::path(bin) / "bin" / "quorzarn", program);
    ASSERT_TRUE(writer.WriteTo(folder / "main.pak", true));
    ProgramRun run = RunWithArchive(folder, program, false);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_EQ(Count(run.output, "FATAL ERROR"), 1) << run.output;
    EXPECT_NE(run.output.find("resources.xml"), std::string::npos) << run.output;
}

} // namespace
