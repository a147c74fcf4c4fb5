#pragma once
#include "framework/resources/Buffer.h"

#include <memory>
#include <string>

namespace Sorvan {

class MemoryImage;
class ReplayRenderer;
class SoundManager;
class ZarnBoard;

// A web replay rendered to an Ogg video: a fresh timed board plays the blob back offscreen while the
// movie writer is the application's sound manager. Start once, Step once per application update while
// it returns true, then Finish. The online page's video request and the developer tool both run it.
class ReplayVideo {
public:
    ReplayVideo();
    ~ReplayVideo();
    ReplayVideo(const ReplayVideo&) = delete;
    ReplayVideo& operator=(const ReplayVideo&) = delete;

    // False, with the reason in error, for a blob the board refuses or one that goes out of step at
    // once; nothing is left running then.
    bool Start(const Buffer& replayBlob, int width = 640, int height = 480);
    // One renderer batch; false once the playback has ended.
    bool Step();
    // 0..100, from the board's tick and the replay's length.
    double Progress() const;
    // The application's own sound manager back (its voices forgotten), the board and renderer gone.
    // video: the Ogg file; screenshot: the frame of the highest score (owned by the caller, may be
    // null). False, with the reason in error, when no frame was encoded or the encoder failed.
    bool Finish(Buffer& video, std::unique_ptr<MemoryImage>& screenshot);

    // The running renderer (null before Start and after Finish).
    ReplayRenderer* Renderer() const { return mRenderer; }

    std::string error;
    int frames = 0;
    bool desynced = false;
    // User CPU seconds the encoder's worker spent, known after Finish.
    double encoderUserSeconds = 0;

private:
    void Abandon();

    ZarnBoard* mBoard = nullptr;
    ReplayRenderer* mRenderer = nullptr;
    SoundManager* mOwnSoundManager = nullptr;
    bool mStarted = false;
};

} // namespace Sorvan
