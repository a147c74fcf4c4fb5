#pragma once
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace Sorvan {

// A window message before it is matched to a window: SDL's window id.
struct RawMessage {
    uint32_t windowId = 0;
    uint32_t message = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
};

// Turns SDL events into the messages a window procedure expects, with the
// message and virtual-key numbers of the program's own data. Holds the little
// state that the messages need (held buttons, modifiers).
class EventTranslator {
public:
    // Gives the client size of a window for the size messages SDL sends without one.
    std::function<bool(uint32_t windowId, int& w, int& h)> clientSize;
    // Gives the window id that a quit request is sent to as a close.
    std::function<uint32_t()> quitTarget;

    void Translate(const SDL_Event& e, std::vector<RawMessage>& out);

    uint64_t ButtonFlags() const { return mButtons; }

private:
    uint64_t ModifierFlags() const;
    void Key(const SDL_KeyboardEvent& k, bool down, std::vector<RawMessage>& out);
    void Text(const SDL_TextInputEvent& t, std::vector<RawMessage>& out);

    uint64_t mButtons = 0;
    bool mShift = false, mCtrl = false, mAlt = false;
    bool mMaximized = false;
};

} // namespace Sorvan
