// Kindlet's entry point: the command line as 16-bit text, the platform's
// message boxes, and the installer started directly.
#include "kindlet/Installer.h"
#include "kindlet/Kindlet.h"
#include "platform/text/Utf16.h"
#include "platform/window/MessageBox.h"
#include "platform/window/MessageIds.h"

#include <cstdlib>

namespace {

class PlatformMessageBoxes : public Kindlet::MessageBoxes {
public:
    Kindlet::BoxAnswer Show(const std::wstring& text, const std::wstring& caption,
                            Kindlet::BoxKind kind) override {
        using Kindlet::BoxAnswer;
        using Kindlet::BoxKind;
        Sorvan::MessageBoxRequest request;
        request.text = text;
        request.caption = caption;
        switch (kind) {
        case BoxKind::Ok:
            request.type = Sorvan::MB_OK;
            break;
        case BoxKind::OkCancel:
            request.type = Sorvan::MB_OKCANCEL;
            break;
        case BoxKind::ErrorYesNoDefaultNo:
            request.type = Sorvan::MB_YESNO | Sorvan::MB_ICONERROR | Sorvan::MB_DEFBUTTON2;
            break;
        }
        bool shown = false;
        const int answer = Sorvan::ShowSystemMessageBox(request, &shown);
        // A box nobody saw was closed, never answered: the tool takes its safe way.
        if (!shown) return BoxAnswer::Closed;
        switch (answer) {
        case Sorvan::IDOK:
            return BoxAnswer::Ok;
        case Sorvan::IDCANCEL:
            return BoxAnswer::Cancel;
        case Sorvan::IDYES:
            return BoxAnswer::Yes;
        case Sorvan::IDNO:
            return BoxAnswer::No;
        default:
            return BoxAnswer::Closed;
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    std::vector<std::wstring> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(Sorvan::Platform::Utf8ToUtf16(argv[i]));
    const char* sha = std::getenv("KINDLET_INSTALLER_SHA256");
    PlatformMessageBoxes boxes;
    Kindlet::SpawnInstallerRunner runner(sha ? sha : "");
    // A failure is told by the exit code alone.
    return Kindlet::wWinMain(args, boxes, runner);
}
