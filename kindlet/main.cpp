// Kindlet's entry point: the command line as 16-bit text, system message boxes,
// and the installer started directly.
#include "kindlet/Installer.h"
#include "kindlet/Kindlet.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>

namespace {

class SdlMessageBoxes : public Kindlet::MessageBoxes {
public:
    Kindlet::BoxAnswer Show(const std::wstring& text, const std::wstring& caption, Kindlet::BoxKind kind) override {
        using Kindlet::BoxAnswer;
        using Kindlet::BoxKind;
        std::string t = Kindlet::UnitsToUtf8(text), c = Kindlet::UnitsToUtf8(caption);
        SDL_MessageBoxButtonData buttons[2];
        int count = 0;
        Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
        switch (kind) {
        case BoxKind::Ok:
            buttons[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                                int(BoxAnswer::Ok), "OK"};
            break;
        case BoxKind::OkCancel:
            buttons[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, int(BoxAnswer::Ok), "OK"};
            buttons[count++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, int(BoxAnswer::Cancel), "Cancel"};
            break;
        case BoxKind::ErrorYesNoDefaultNo:
            flags = SDL_MESSAGEBOX_ERROR;
            buttons[count++] = {0, int(BoxAnswer::Yes), "Yes"};
            buttons[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                                int(BoxAnswer::No), "No"};
            break;
        }
        SDL_MessageBoxData data{flags, nullptr, c.c_str(), t.c_str(), count, buttons, nullptr};
        int hit = -1;
        if (SDL_ShowMessageBox(&data, &hit) != 0 || hit < 0) return BoxAnswer::Closed;
        return BoxAnswer(hit);
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::wstring> args;
    for (int i = 0; i < argc; ++i) args.push_back(Kindlet::Utf8ToUnits(argv[i]));
    const char* sha = std::getenv("KINDLET_INSTALLER_SHA256");
    SdlMessageBoxes boxes;
    Kindlet::SpawnInstallerRunner runner(sha ? sha : "");
    int code = Kindlet::wWinMain(args, boxes, runner);
    if (!runner.Problem().empty()) std::fprintf(stderr, "kindlet: %s\n", runner.Problem().c_str());
    return code;
}
