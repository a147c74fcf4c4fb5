// sorvan-test-box-over X Y WIDTH HEIGHT CHARACTERS: test code, not part of the program. Puts up a window
// of ours at that rectangle, then an error box it owns, captioned "BoxOverCaption", whose text is that
// many characters of words (as long as a damaged content file's message). Ends with 0 once the box is
// answered, 2 without a display.
#include "platform/window/MessageBox.h"
#include "platform/window/MessageIds.h"
#include "platform/window/Window.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    using namespace Sorvan;
    if (argc != 6) return 2;
    if (!WindowSystem::Init()) {
        std::fprintf(stderr, "sorvan-test-box-over: no display: %s\n", WindowSystem::NoVideoReason().c_str());
        return 2;
    }
    Window* owner =
        Window::Create(L"BoxOwner", 0, WS_POPUP | WS_VISIBLE, std::atoi(argv[1]), std::atoi(argv[2]),
                       std::atoi(argv[3]), std::atoi(argv[4]), &WindowSystem::DefWindowProc);
    if (!owner) {
        std::fprintf(stderr, "sorvan-test-box-over: no window: %s\n", SDL_GetError());
        return 2;
    }
    // The window is mapped and placed before the box asks where it is.
    for (int i = 0; i < 20; ++i) {
        Message m;
        while (WindowSystem::PeekMessage(m))
            WindowSystem::DispatchMessage(m);
        SDL_Delay(10);
    }
    std::wstring text;
    for (int i = 0; static_cast<int>(text.size()) < std::atoi(argv[5]); ++i)
        text += L"glyph " + std::to_wstring(i) + L" has no image; ";
    ShowSystemMessageBox(MessageBoxRequest{owner, text, L"BoxOverCaption", MB_ICONERROR});
    Window::Destroy(owner);
    return 0;
}
