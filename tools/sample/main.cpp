// sorvan-sample: opens the framework's window and runs its main loop.
//   --self-test            script a run (see SampleApp) and report the results
//   --ready-file PATH      created once the loop runs
//   --report PATH          results appended here, one per line
//   --screenshot PREFIX    window contents saved as PREFIX-full.bmp and PREFIX-window.bmp
//   --diagnostics WHAT     from the start: "overlay" (F1), "boxes" (the frame-rate box and its graph) or
//   "all"
#include "framework/app/CommandLine.h"
#include "framework/cfg/CfgAppBinding.h"
#include "tools/sample/SampleApp.h"
#include "platform/crash/windows/CrashWindows.h"
#include "platform/d3d/gl/GLBackend.h"

#include <cstring>

int main(int argc, char** argv) {
    Sorvan::Platform::RunReporterWithWindowsIfAsked(argc, argv);
    using namespace Sorvan;
    SampleOptions options;
    // The sample's own options are taken here; the rest is the framework's command line.
    auto quoted = [](const std::string& s) { return s.find(' ') == std::string::npos ? s : '"' + s + '"'; };
    std::string frameworkLine = '"' + std::string(argv[0]) + '"';
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (a == "--self-test")
            options.selfTest = true;
        else if (a == "--ready-file")
            options.readyFile = value();
        else if (a == "--report")
            options.reportFile = value();
        else if (a == "--diagnostics")
            options.diagnostics = value();
        else if (a == "--screenshot")
            options.screenshot = value();
        else
            frameworkLine += " " + quoted(a);
    }
    SetProcessCommandLine(frameworkLine);
    // The 3-D device's module ("d3d9.dll"): the OpenGL backend. Whether a device starts is the display's
    // choice; SORVAN_3D=off leaves even the windows as the 2-D path makes them.
    Platform::RegisterGLBackendUnlessOff();
    InstallConfigScriptEngine();
    SampleFactory factory;
    SetSubsystemFactory(&factory);

    int code = 0;
    {
        SampleApp app(options);
        app.Initialize();
        app.Start();
        if (options.selfTest) app.Report(std::string("closed_by_user ") + (app.mClosedByUser ? "1" : "0"));
    }
    return code;
}
