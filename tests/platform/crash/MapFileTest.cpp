#include "platform/crash/MapFile.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

namespace Sorvan::Platform {
namespace {

const char kMap[] = " Address         Publics by Value              Rva+Base     Lib:Object\r\n"
                    "\r\n"
                    " 0001:00000000       _main                      00401000 f   main.obj\r\n"
                    " 0001:00000100       ?Draw@Board@@QAEXXZ        00401100 f   board.obj\r\n"
                    " 0001:00000200       _ZN5Board4TickEv           00401200 f   board.obj\r\n"
                    " 0002:00000010       _gData                     00402010     data.obj\r\n"
                    "Line numbers for .\\main.obj(C:\\src\\main.cpp) segment .text\r\n"
                    "    12 0001:00000000    13 0001:00000010    15 0001:00000020    20 0001:00000100\r\n";

TEST(MapFile, LogicalAddressesBecomeSymbolsAndLines) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        // Exactly at a symbol: no distance.
        {"Logical Address: 0001:00000000\r\n",
         "Logical Address: _main\r\n    C:\\src\\main.cpp line 12 +0x0\r\n"},
        // The nearest symbol before, and the nearest line before.
        {"at 0001:00000018 here", "at _main+0x18\r\n    C:\\src\\main.cpp line 13 +0x8 here"},
        {"0001:00000104", "?Draw@Board@@QAEXXZ+0x4\r\n    C:\\src\\main.cpp line 20 +0x4"},
        // A mangled C++ name is made readable.
        {"0001:00000200", "Board::Tick()\r\n    C:\\src\\main.cpp line 20 +0x100"},
        // Nothing of the same section before it: left alone.
        {"0002:00000005", "0002:00000005"},
        {"0003:00000040", "0003:00000040"},
        {"0002:00000011", "_gData+0x1"},
        // Not an address: a colon without four and eight hex digits around it.
        {"Time Loaded: 00:01:02", "Time Loaded: 00:01:02"},
        {"0001:0000010", "0001:0000010"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveMapAddresses(c.in, kMap), c.out) << c.in;
    EXPECT_EQ(ResolveMapAddresses("0001:00000000", ""), "0001:00000000");
}

// A map describes one program: with the program's name, only its own addresses are named, those of a
// library's frames and of a fault in a library stay as they are.
TEST(MapFile, OnlyTheProgramsOwnAddressesAreNamed) {
    const std::string text = "Module: game\r\nLogical Address: 0001:00000018\r\n\r\n"
                             "0000000000401018  00007FFC00000000  0001:00000018 game\r\n"
                             "00007F0000001018  00007FFC00000040  0001:00000018 libc.so.6\r\n";
    const std::string named = ResolveMapAddresses(text, kMap, "game");
    EXPECT_EQ(named,
              "Module: game\r\nLogical Address: _main+0x18\r\n    C:\\src\\main.cpp line 13 +0x8\r\n\r\n"
              "0000000000401018  00007FFC00000000  _main+0x18\r\n    C:\\src\\main.cpp line 13 +0x8 game\r\n"
              "00007F0000001018  00007FFC00000040  0001:00000018 libc.so.6\r\n");
    const std::string library = "Module: libc.so.6\r\nLogical Address: 0001:00000018\r\n";
    EXPECT_EQ(ResolveMapAddresses(library, kMap, "game"), library);
    EXPECT_EQ(ResolveMapAddresses(library, kMap), "Module: libc.so.6\r\nLogical Address: _main+0x18\r\n    "
                                                  "C:\\src\\main.cpp line 13 +0x8\r\n");
}

TEST(MapFile, TheProgramsOwnMapComesFirst) {
    Testing::ScratchFolder work, program;
    work.WriteFile("a.map", "x");
    program.WriteFile("game.map", "x");
    program.WriteFile("b.map", "x");
    EXPECT_EQ(FindMapFile({work.Path(), program.Path()}, "game"), program / "game.map");
    EXPECT_EQ(FindMapFile({work.Path(), program.Path()}, "other"), work / "a.map");
}

TEST(MapFile, OnlyTheFirstMapFileOfTheFirstFolderThatHasOne) {
    Testing::ScratchFolder work, program;
    work.WriteFile("b.map", "x");
    work.WriteFile("a.map", "x");
    work.WriteFile("c.txt", "x");
    program.WriteFile("0.map", "x");
    EXPECT_EQ(FindMapFile({work.Path(), program.Path()}), work / "a.map");
    Testing::ScratchFolder empty;
    EXPECT_EQ(FindMapFile({empty.Path(), program.Path()}), program / "0.map");
    EXPECT_EQ(FindMapFile({empty.Path()}), "");
}

} // namespace
} // namespace Sorvan::Platform
