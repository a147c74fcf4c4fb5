#pragma once

namespace Sorvan {

// What one tick of the game reads of the screen around it. The board's screen gathers it before every
// tick, so the rules never ask the application, its dialogs or the render device themselves. The
// defaults are what a board sees with no application running.
struct TickInputs {
    bool hasFocus = true; // the application's window has the input focus
    bool optionsOpen = false;
    bool resetOpen = false; // the board's restart question is up
    bool helpOpen = false;
    bool threeD = false;      // the 3-D render device is in use
    bool inputPaused = false; // the player paused the game
    // The board stands at its full size (no zoom out running): only then the pause fades out.
    bool boardAtFullSize = true;
    // The restart picture sweeps over the board: the game stands still.
    bool restartSweep = false;
    // The art's resolution (art pixels of the screen's height): the shock wave's strength follows it.
    int artResolution = 1200;
};

} // namespace Sorvan
