#include "game/app/Quor3App.h"

namespace Sorvan {

int RunQuor3App(Quor3App* (*make)()) {
    for (;;) {
        Quor3App* app = make ? make() : new Quor3App();
        gQuor3App = app;
        app->Initialize();
        app->Start();
        app->Shutdown();
        bool restart = app->mRestart;
        delete app;
        if (!restart) return 0;
    }
}

} // namespace Sorvan
