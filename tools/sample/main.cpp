// sorvan-sample: opens the framework's window and runs its main loop.
//   --self-test            script a run (see SampleApp) and report the results
//   --ready-file PATH      created once the loop runs
//   --report PATH          results appended here, one per line
//   --screenshot PREFIX    window contents saved as PREFIX-full.bmp and PREFIX-window.bmp
#include "framework/app/SubsystemFactories.h"
#include "tools/sample/SampleApp.h"

#include <cstring>

int main(int argc, char** argv) {
    using namespace Sorvan;
    SampleOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (a == "--self-test")
            options.selfTest = true;
        else if (a == "--ready-file")
            options.readyFile = value();
        else if (a == "--report")
            options.reportFile = value();
        else if (a == "--screenshot")
            options.screenshot = value();
    }
    SubsystemFactories& f = GetSubsystemFactories();
    f.display = [](SorvanAppBase* app) { return new SampleDisplay(app); };
    f.widgetManager = [](SorvanAppBase* app) { return new SampleWidgetManager(app); };

    int code = 0;
    {
        SampleApp app(options);
        app.Initialize();
        app.Start();
        if (options.selfTest) app.Report(std::string("closed_by_user ") + (app.mClosedByUser ? "1" : "0"));
    }
    return code;
}
