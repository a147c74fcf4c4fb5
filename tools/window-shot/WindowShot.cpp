#include "tools/window-shot/WindowShot.h"

#include "framework/app/CommandLine.h"
#include "framework/display/DDInterface.h"
#include "framework/resources/imagelib/ImageLib.h"
#include "platform/ddraw/DirectDraw.h"
#include "platform/ddraw/SdlDisplayBackend.h"

#include <algorithm>
#include <cstdlib>

namespace Sorvan {

WindowToolArgs ReadWindowToolArgs(int argc, char** argv, int defaultUpdates,
                                  const std::vector<std::string>& ownOptions) {
    WindowToolArgs args;
    args.updates = defaultUpdates;
    std::string frameworkLine = '"' + std::string(argc > 0 ? argv[0] : "") + '"';
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool own = std::find(ownOptions.begin(), ownOptions.end(), a) != ownOptions.end();
        if (a == "--screenshot" && i + 1 < argc)
            args.screenshot = argv[++i];
        else if (a == "--updates" && i + 1 < argc)
            args.updates = std::atoi(argv[++i]);
        else if (own && i + 1 < argc)
            args.extra[a] = argv[++i];
        else
            frameworkLine += " " + a;
    }
    args.updates = std::max(args.updates, 1);
    SetProcessCommandLine(frameworkLine);
    return args;
}

bool ReadWindowPixels(DDInterface* display, int& width, int& height, std::vector<uint32_t>& pixels) {
    auto* backend = dynamic_cast<SdlDisplayBackend*>(GetDisplayBackend());
    return backend && display && backend->ReadBack(display->mWindow, width, height, pixels);
}

bool SaveWindowScreenshot(DDInterface* display, const std::string& path) {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    if (!ReadWindowPixels(display, w, h, px)) return false;
    ImageLib::Image out;
    if (!out.Create(w, h)) return false;
    for (size_t i = 0; i < px.size(); ++i)
        out.mBits[i] = px[i] | 0xFF000000u;
    return ImageLib::WritePNGImage(path, &out);
}

} // namespace Sorvan
