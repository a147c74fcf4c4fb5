#pragma once
#include <cstdint>
#include <vector>

// SDL's event records, declared here so that includers need not see SDL.
union SDL_Event;
struct SDL_KeyboardEvent;
struct SDL_TextInputEvent;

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
// What the translator asks of the window system. Without a host, size messages carry a zero size and a
// quit request sends nothing.
class EventTranslatorHost {
public:
    virtual ~EventTranslatorHost() = default;
    // The client size of a window, for the size messages SDL sends without one.
    virtual bool ClientSize(uint32_t windowId, int& w, int& h) = 0;
    // The window id that a quit request is sent to as a close.
    virtual uint32_t QuitTarget() = 0;
    // Gives a window the keyboard's focus and brings it to the top, as a press in it does on the system
    // the program was written for.
    virtual void TakeInputFocus(uint32_t windowId) { (void)windowId; }
};

class EventTranslator {
public:
    void SetEventTranslatorHost(EventTranslatorHost* host) { mHost = host; }

    void Translate(const SDL_Event& e, std::vector<RawMessage>& out);

    uint64_t ButtonFlags() const { return mButtons; }

private:
    uint64_t ModifierFlags() const;
    void Key(const SDL_KeyboardEvent& k, bool down, std::vector<RawMessage>& out);
    void Text(const SDL_TextInputEvent& t, std::vector<RawMessage>& out);

    EventTranslatorHost* mHost = nullptr;
    uint64_t mButtons = 0;
    bool mShift = false, mCtrl = false, mAlt = false;
    bool mMaximized = false;
    // The window that has the keyboard's focus as the focus events so far tell it; 0 for none.
    uint32_t mFocusWindow = 0;
};

} // namespace Sorvan
