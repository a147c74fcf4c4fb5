// quorzarn: the game. Its data comes from main.pak beside the program; the command line is the
// game's switches (-600, -768, -1200, -wide, -zarn, -testbkg=NAME, -webroot=URL) and the
// framework's.
#include "framework/app/CommandLine.h"
#include "framework/cfg/CfgAppBinding.h"
#include "framework/core/StringUtil.h"
#include "framework/resources/PakInterface.h"
#include "game/app/Quor3App.h"
#include "platform/crash/windows/CrashWindows.h"
#include "platform/d3d/gl/GLBackend.h"
#include "platform/window/MessageBox.h"
#include "platform/window/MessageIds.h"

#include <unistd.h>

#include <string>

namespace {

std::string ProgramFolder() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string path(buf, static_cast<size_t>(n));
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

} // namespace

int main(int argc, char** argv) {
    Sorvan::Platform::RunReporterWithWindowsIfAsked(argc, argv);
    using namespace Sorvan;
    auto quoted = [](const std::string& s) { return s.find(' ') == std::string::npos ? s : '"' + s + '"'; };
    std::string line = '"' + std::string(argv[0]) + '"';
    for (int i = 1; i < argc; ++i)
        line += " " + quoted(argv[i]);
    SetProcessCommandLine(line);
    // The 3-D device's module ("d3d9.dll"): the OpenGL backend. Whether a device starts is the display's
    // choice; the window is made for OpenGL only when one may start (SorvanAppBase::WillStart3D).
    Platform::RegisterGLBackendUnlessOff();
    InstallConfigScriptEngine();
    // The archive is opened before the application exists: its construction already reads the
    // compatibility script and looks for the art sets.
    PakInterface pak;
    // A damaged archive is told of once, before anything reads from it, and the program ends.
    std::string damage;
    if (!AddContentArchive(pak, ProgramFolder() + "/main.pak", damage)) {
        ShowSystemMessageBox(MessageBoxRequest{nullptr, UTF8ToWString(damage), L"FATAL ERROR", MB_ICONERROR});
        return 1;
    }
    return RunQuor3App(nullptr);
}
