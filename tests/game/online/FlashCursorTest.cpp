#include "game/online/FlashCursor.h"

#include "platform/os/ModuleList.h"
#include "platform/window/MessageIds.h"
#include "tests/support/game/TestGameApp.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Sorvan::Test {

namespace {

// A PE32 image importing GetCursorPos, an ordinal and `name` from user32.dll, and `name` from
// KERNEL32.dll too (which must stay). It ends with the user32 import's name, so any cut shorter than
// the whole image loses part of what the patch needs.
std::vector<uint8_t> SyntheticImage(const std::string& name) {
    std::vector<uint8_t> image(0x320 + name.size() + 1);
    auto put16 = [&](size_t at, uint32_t v) { image[at] = v & 0xFF, image[at + 1] = v >> 8 & 0xFF; };
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            image[at + i] = v >> 8 * i & 0xFF;
    };
    auto text = [&](size_t at, const std::string& s) { std::memcpy(&image[at], s.c_str(), s.size() + 1); };
    put16(0, 0x5A4D);
    put32(0x3C, 0x80);
    put32(0x80, 0x00004550);
    put16(0x80 + 20, 224);    // optional header size
    put16(0x98, 0x10B);       // PE32
    put32(0x98 + 92, 16);     // data directories
    put32(0x98 + 104, 0x200); // imports
    put32(0x98 + 108, 60);
    // KERNEL32 first, then user32, then the terminator.
    put32(0x200, 0x280), put32(0x200 + 12, 0x2D0), put32(0x200 + 16, 0x290);
    put32(0x214, 0x240), put32(0x214 + 12, 0x2C0), put32(0x214 + 16, 0x260);
    put32(0x240, 0x80000010), put32(0x244, 0x300), put32(0x248, 0x31E);
    put32(0x260, 0x11111111), put32(0x264, 0x22222222), put32(0x268, 0x33333333);
    put32(0x280, 0x31E), put32(0x290, 0x44444444);
    text(0x2C0, "user32.dll");
    text(0x2D0, "KERNEL32.dll");
    text(0x302, "GetCursorPos");
    text(0x320, name);
    return image;
}

uint32_t Read32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The image in a heap block of exactly its size, so that ASan sees any read past it.
struct PlainModule {
    explicit PlainModule(const std::vector<uint8_t>& bytes, std::string path = "npswf32.dll")
        : data(new uint8_t[bytes.size() ? bytes.size() : 1]) {
        if (!bytes.empty()) std::memcpy(data.get(), bytes.data(), bytes.size());
        module.path = std::move(path);
        module.base = data.get();
        module.size = bytes.size();
        module.protectedPages = false;
    }
    std::unique_ptr<uint8_t[]> data;
    Platform::LoadedModule module;
};

TEST(FlashCursorImports, TheCursorSetterOfUser32IsPatchedAndItsOldEntryReturned) {
    struct Case {
        std::string name;
        bool patched;
    };
    const Case cases[] = {
        {"SetCursor", true},    {"setCURSOR", true},     {"?SetCursor@@YGPAUHICON__@@PAU1@@Z", true},
        {"?SetCursor", true},   {"SetCursorPos", false}, {"?SetCursorPos@@YGHHH@Z", false},
        {"SetCursor@4", false},
    };
    for (const Case& c : cases) {
        PlainModule m(SyntheticImage(c.name));
        EXPECT_EQ(PatchPe32Import(m.module, "USER32.DLL", "SetCursor", 0xCAFEF00D),
                  c.patched ? 0x33333333u : 0u)
            << c.name;
        EXPECT_EQ(Read32(m.data.get() + 0x268), c.patched ? 0xCAFEF00Du : 0x33333333u) << c.name;
        EXPECT_EQ(Read32(m.data.get() + 0x260), 0x11111111u) << c.name;
        EXPECT_EQ(Read32(m.data.get() + 0x264), 0x22222222u) << c.name;
        EXPECT_EQ(Read32(m.data.get() + 0x290), 0x44444444u) << c.name; // KERNEL32's stays
    }
}

TEST(FlashCursorImports, UndecoratedNames) {
    const std::pair<std::string, std::string> cases[] = {
        {"SetCursor", "SetCursor"},
        {"?SetCursor@@YG", "SetCursor"},
        {"?SetCursor", "SetCursor"},
        {"?@x", ""},
        {"", ""},
        {"?" + std::string(2000, 'a'), std::string(1023, 'a')},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(UndecoratedImportName(in), out) << in;
}

TEST(FlashCursorImports, CutOrBrokenImagesPatchNothingAndReadNothingOutside) {
    const std::vector<uint8_t> whole = SyntheticImage("SetCursor");
    for (size_t size = 0; size < whole.size(); ++size) {
        PlainModule m(std::vector<uint8_t>(whole.begin(), whole.begin() + size));
        EXPECT_EQ(PatchPe32Import(m.module, "USER32.DLL", "SetCursor", 1), 0u) << size;
    }
    struct Damage {
        size_t at;
        uint32_t value;
        int bytes;
        const char* what;
    };
    const Damage damages[] = {
        {0, 0x4D5A, 2, "no MZ"},
        {0x3C, 0xFFFFFFFC, 4, "headers past the end"},
        {0x3C, static_cast<uint32_t>(whole.size() - 2), 4, "signature cut by the end"},
        {0x80, 0x00004551, 4, "wrong signature"},
        {0x98, 0x20B, 2, "not PE32"},
        {0x80 + 20, 96, 2, "optional header too short for the imports"},
        {0x98 + 92, 1, 4, "no import directory entry"},
        {0x98 + 108, 0, 4, "import size 0"},
        {0x98 + 104, 0xFFFFFFF0, 4, "import directory outside the image"},
        {0x98 + 104, static_cast<uint32_t>(whole.size() - 8), 4, "descriptor cut by the end"},
        {0x214 + 12, 0xFFFFFFFF, 4, "DLL name outside"},
        {0x214, 0x7FFFFFF0, 4, "name table outside"},
        {0x214 + 16, 0xFFFFFFFE, 4, "address table outside"},
        {0x214 + 16, static_cast<uint32_t>(whole.size() - 10), 4, "address entry cut by the end"},
        {0x248, 0xFFFFFFFE, 4, "name entry outside (the hint overflows 32 bits)"},
        {0x248, static_cast<uint32_t>(whole.size() - 2), 4, "name entry at the last bytes"},
    };
    for (const Damage& d : damages) {
        std::vector<uint8_t> bytes = whole;
        for (int i = 0; i < d.bytes; ++i)
            bytes[d.at + i] = d.value >> 8 * i & 0xFF;
        PlainModule m(bytes);
        EXPECT_EQ(PatchPe32Import(m.module, "USER32.DLL", "SetCursor", 1), 0u) << d.what;
        EXPECT_EQ(std::memcmp(m.data.get(), bytes.data(), bytes.size()), 0) << d.what;
    }
}

class InjectedModules : public Platform::ModuleSource {
public:
    bool List(std::vector<Platform::LoadedModule>& out) override {
        ++calls;
        out = modules;
        return ok;
    }
    std::vector<Platform::LoadedModule> modules;
    bool ok = true;
    int calls = 0;
};

class FlashCursorHook : public ::testing::Test {
protected:
    FlashCursorHook() {
        ResetFlashCursorHookForTests();
        Platform::SetModuleSourceForTests(&source);
    }
    ~FlashCursorHook() override {
        Platform::SetModuleSourceForTests(nullptr);
        ResetFlashCursorHookForTests();
    }
    InjectedModules source;
};

TEST_F(FlashCursorHook, LinuxListsNoModulesSoNothingInstalls) {
    Platform::SetModuleSourceForTests(nullptr);
    std::vector<Platform::LoadedModule> modules(1);
    EXPECT_TRUE(Platform::ListLoadedModules(modules));
    EXPECT_TRUE(modules.empty());
    InstallFlashCursorHook();
    EXPECT_EQ(FlashCursorOriginalEntry(), 0u);
}

TEST_F(FlashCursorHook, OnlyTheFirstPluginModuleIsTriedAndAnUpperCasePathMatches) {
    PlainModule other(SyntheticImage("SetCursor"), "/usr/lib/libother.so");
    PlainModule broken(std::vector<uint8_t>(16, 0), "C:\\Plugins\\NPSWF32.dll");
    PlainModule plugin(SyntheticImage("SetCursor"), "C:\\WINDOWS\\SYSTEM32\\MACROMED\\FLASH\\NPSWF32.DLL");

    source.ok = false;
    source.modules = {plugin.module};
    InstallFlashCursorHook(); // an unreadable list: silent, tried again later
    EXPECT_EQ(FlashCursorOriginalEntry(), 0u);

    source.ok = true;
    source.modules = {other.module, broken.module, plugin.module};
    InstallFlashCursorHook(); // the first match is not an image: the later one is not examined
    EXPECT_EQ(FlashCursorOriginalEntry(), 0u);
    EXPECT_EQ(Read32(plugin.data.get() + 0x268), 0x33333333u);

    source.modules = {other.module, plugin.module};
    InstallFlashCursorHook();
    EXPECT_EQ(FlashCursorOriginalEntry(), 0x33333333u);
    EXPECT_EQ(Read32(plugin.data.get() + 0x268), FlashCursorHookEntry());
    EXPECT_EQ(Read32(other.data.get() + 0x268), 0x33333333u);

    const int calls = source.calls;
    InstallFlashCursorHook(); // installed: no further search
    EXPECT_EQ(source.calls, calls);
}

std::string MapsPermissions(const void* address) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    const auto at = reinterpret_cast<uintptr_t>(address);
    while (std::getline(maps, line)) {
        std::istringstream in(line);
        std::string range, perms;
        in >> range >> perms;
        const size_t dash = range.find('-');
        const uintptr_t from = std::stoull(range.substr(0, dash), nullptr, 16);
        const uintptr_t to = std::stoull(range.substr(dash + 1), nullptr, 16);
        if (at >= from && at < to) return perms;
    }
    return "";
}

TEST_F(FlashCursorHook, ALoaderMappedImageIsWrittenThroughItsPageProtection) {
    const std::vector<uint8_t> bytes = SyntheticImage("SetCursor");
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* mapped = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    std::memcpy(mapped, bytes.data(), bytes.size());
    ASSERT_EQ(mprotect(mapped, page, PROT_READ), 0);
    Platform::LoadedModule module{"npswf32.dll", static_cast<uint8_t*>(mapped), bytes.size(), true};
    source.modules = {module};
    InstallFlashCursorHook();
    EXPECT_EQ(FlashCursorOriginalEntry(), 0x33333333u);
    EXPECT_EQ(Read32(static_cast<uint8_t*>(mapped) + 0x268), FlashCursorHookEntry());
    EXPECT_EQ(MapsPermissions(mapped).substr(0, 3), "r--");
    munmap(mapped, page);
}

class CursorKindApp : public TestGameApp {
public:
    ~CursorKindApp() override { Background::WaitForAllLoads(); }
    void SetCursorKind(int kind) override { kinds.push_back(kind); }
    std::vector<int> kinds;
};

TEST(FlashCursorHookCall, TheGamesKindIsChosenAndTheSystemCursorStillSet) {
    CursorKindApp app;
    const std::pair<int, int> cases[] = {
        {IDC_HAND, 1}, {IDC_IBEAM, 3}, {IDC_WAIT, 0}, {IDC_ARROW, 0}, {IDC_CROSS, 0}};
    for (const auto& [idc, kind] : cases) {
        const CursorHandle former = GetCursor();
        EXPECT_EQ(FlashSetCursorHook(LoadSystemCursor(idc)), former) << idc;
        EXPECT_EQ(GetCursor(), LoadSystemCursor(idc)) << idc;
        ASSERT_FALSE(app.kinds.empty());
        EXPECT_EQ(app.kinds.back(), kind) << idc;
    }
    EXPECT_EQ(app.kinds.size(), std::size(cases));
}

} // namespace

} // namespace Sorvan::Test
