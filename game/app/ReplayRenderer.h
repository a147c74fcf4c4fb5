#pragma once
#include "framework/display/RTPoolRef.h"

#include <memory>

namespace Sorvan {

class Board;
class DDImage;
class MemoryImage;
class MovieWriter;
class WidgetManager;

// Plays a board's replay offscreen into a video: four board updates per frame (25 frames a second of
// game time), every frame drawn into "VidRender" and handed to the movie writer; the frame where the
// score first reached its highest value is kept as the video's picture.
class ReplayRenderer {
public:
    static constexpr int kUpdatesPerFrame = 4;

    // Moves the board's backdrop and the board into an offscreen tree of its own.
    explicit ReplayRenderer(Board* board);
    // Finishes an unfinished encoding first.
    ~ReplayRenderer();
    ReplayRenderer(const ReplayRenderer&) = delete;
    ReplayRenderer& operator=(const ReplayRenderer&) = delete;

    // Up to four board updates and one frame, once per application update; nothing once finished.
    void Update();

    Board* board;
    int updatesPerFrame = kUpdatesPerFrame;
    int updateCounter = 0;
    RTPoolRef renderTarget;
    DDImage* renderImage = nullptr; // "VidRender"
    MemoryImage* screenshot = nullptr;
    int bestScore = 0;
    WidgetManager* widgetManager = nullptr;
    int lastDrawCount = 0;
    int totalTicks = 0; // the replay's length, for the owner's progress text
    MovieWriter* movieWriter = nullptr;
    bool finished = false;
    int framesRecorded = 0;

private:
    // The render target when the pool gives none (no display).
    std::unique_ptr<DDImage> mOwnImage;
};

} // namespace Sorvan
