#pragma once
#include "platform/os/ModuleList.h"
#include "platform/window/Cursor.h"

#include <cstdint>
#include <string>

// The plug-in that pages' animated content runs in sets the mouse cursor itself. Its import of
// the system's cursor setter is pointed at the game's hook, which picks the game's own cursor kind
// and then lets the system's setter run. Installed from a finished page load until it succeeds once.
namespace Sorvan {

// The import-table entry of function (compared without case; a decorated "?name@..." counts by its
// name) imported from dll (without case) in a PE32 image, replaced by replacement. Returns the
// former entry, 0 when nothing was patched. Every offset read is checked against module.size.
uint32_t PatchPe32Import(const Platform::LoadedModule& module, const char* dll, const char* function,
                         uint32_t replacement);
// A decorated import name's plain name: what lies between the leading "?" and the first "@" (the
// rest when there is no "@"), at most 1,023 characters. Other names are returned as they are.
std::string UndecoratedImportName(const std::string& name);

// Looks for the plug-in's module (path containing "npswf32.dll" in any case; only the first match
// is tried) and patches its import; nothing once installed. Every failure is silent and the next
// finished page tries again.
void InstallFlashCursorHook();
// The replacement: kind 1 for the hand, 3 for the I-beam, 0 for any other cursor, set on the
// application; then the system's setter, whose result (the former cursor) it returns.
CursorHandle FlashSetCursorHook(CursorHandle cursor);
// The former import entry, 0 while the hook is not installed.
uint32_t FlashCursorOriginalEntry();
// The 4-byte entry the hook is written as. A PE32 table holds 32-bit addresses; in a 64-bit
// process this is the low half of the hook's address, which only tests' images ever see.
uint32_t FlashCursorHookEntry();
// Forgets the installation, so tests can install again.
void ResetFlashCursorHookForTests();

} // namespace Sorvan
