// The report process's windows: SDL message boxes for the crash window and the retry box, one small SDL
// window of our own for the description and the progress.
#include "platform/crash/windows/CrashWindows.h"

#include "platform/crash/CrashHandler.h"
#include "platform/crash/CrashReport.h"
#include "platform/text/FontFace.h"
#include "platform/text/Utf16.h"

#include <SDL.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Sorvan::Platform {

namespace {

// The description and progress window, drawn in software into the SDL window's surface.
class ReportWindow {
public:
    ReportWindow(int width, int height, const char* title) {
        mWindow = SDL_CreateWindow(title, 80, 80, width, height, SDL_WINDOW_SHOWN);
        FontFace::Options bold;
        bold.bold = true;
        mBold = FontFace::Open("Arial", 12, bold);
        mText = FontFace::Open("Courier New", 11, FontFace::Options());
    }
    ~ReportWindow() {
        if (mWindow) SDL_DestroyWindow(mWindow);
    }
    bool Ok() const { return mWindow && mBold && mText; }
    void Resize(int width, int height, const char* title) {
        SDL_SetWindowSize(mWindow, width, height);
        SDL_SetWindowTitle(mWindow, title);
    }

    struct Button {
        SDL_Rect rect;
        const char* label;
    };

    // "Continue" or "Abort"; closing the window counts as "Abort".
    std::string RunDescription(const std::string& prompt, std::string& userText) {
        Button buttons[2] = {{{8, 268, 188, 24}, "Continue"}, {{204, 268, 188, 24}, "Abort"}};
        SDL_StartTextInput();
        for (;;) {
            SDL_Surface* s = Begin();
            if (!s) return "Abort";
            Wrapped(s, *mBold, prompt, {8, 8, 384, 84});
            Frame(s, {8, 92, 384, 168});
            Wrapped(s, *mText, userText + "_", {12, 96, 376, 160});
            for (const Button& b : buttons)
                DrawButton(s, b);
            SDL_UpdateWindowSurface(mWindow);
            SDL_Event e;
            if (!SDL_WaitEventTimeout(&e, 100)) continue;
            if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE))
                break;
            if (e.type == SDL_TEXTINPUT && userText.size() < 8192) userText += e.text.text;
            if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_BACKSPACE && !userText.empty()) {
                // Removes one whole UTF-8 character.
                do
                    userText.pop_back();
                while (!userText.empty() && (static_cast<unsigned char>(userText.back()) & 0xC0) == 0x80);
            }
            if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_RETURN) userText += "\r\n";
            if (e.type == SDL_MOUSEBUTTONUP) {
                SDL_Point at{e.button.x, e.button.y};
                if (SDL_PointInRect(&at, &buttons[0].rect)) {
                    SDL_StopTextInput();
                    return "Continue";
                }
                if (SDL_PointInRect(&at, &buttons[1].rect)) break;
            }
        }
        SDL_StopTextInput();
        return "Abort";
    }

    void RunProgress(CrashUi::Progress& progress) {
        Resize(240, 64, "Submitting Report");
        Button abort{{72, 36, 96, 22}, "Abort"};
        std::string text = "Please Wait";
        uint32_t lastDots = SDL_GetTicks();
        while (progress.Tick()) {
            if (SDL_GetTicks() - lastDots >= 1000) {
                lastDots = SDL_GetTicks();
                text = progress.Dots();
            }
            if (SDL_Surface* s = Begin()) {
                Line(s, *mBold, text, 24, 10);
                DrawButton(s, abort);
                SDL_UpdateWindowSurface(mWindow);
            }
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
                SDL_Point at{e.button.x, e.button.y};
                if (e.type == SDL_QUIT ||
                    (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) ||
                    (e.type == SDL_MOUSEBUTTONUP && SDL_PointInRect(&at, &abort.rect)))
                    progress.Abort();
            }
            SDL_Delay(20);
        }
    }

private:
    SDL_Surface* Begin() {
        SDL_Surface* s = SDL_GetWindowSurface(mWindow);
        if (s) SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0xF0, 0xF0, 0xF0));
        return s;
    }
    void Frame(SDL_Surface* s, SDL_Rect r) {
        SDL_FillRect(s, &r, SDL_MapRGB(s->format, 0x80, 0x80, 0x80));
        SDL_Rect inner{r.x + 1, r.y + 1, r.w - 2, r.h - 2};
        SDL_FillRect(s, &inner, SDL_MapRGB(s->format, 0xFF, 0xFF, 0xFF));
    }
    void DrawButton(SDL_Surface* s, const Button& b) {
        Frame(s, b.rect);
        int w = mBold->MeasureText(Utf8ToUtf16(b.label));
        Line(s, *mBold, b.label, b.rect.x + (b.rect.w - w) / 2,
             b.rect.y + (b.rect.h - mBold->GetHeight()) / 2);
    }
    // Black text with its top-left at (x, y).
    void Line(SDL_Surface* s, FontFace& font, const std::string& text, int x, int y) {
        std::wstring w = Utf8ToUtf16(text);
        int width = font.MeasureText(w) + 2, height = font.GetHeight();
        if (width <= 0 || height <= 0) return;
        std::vector<uint8_t> mask(static_cast<size_t>(width) * height, 0);
        font.RenderText(w, 0, 0, mask.data(), width, height);
        SDL_LockSurface(s);
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i) {
                int px = x + i, py = y + j;
                uint8_t a = mask[static_cast<size_t>(j) * width + i];
                if (a == 0 || px < 0 || py < 0 || px >= s->w || py >= s->h) continue;
                uint8_t* p = static_cast<uint8_t*>(s->pixels) + py * s->pitch + px * s->format->BytesPerPixel;
                uint32_t old = 0;
                std::memcpy(&old, p, s->format->BytesPerPixel);
                uint8_t r, g, b;
                SDL_GetRGB(old, s->format, &r, &g, &b);
                auto mix = [a](uint8_t c) { return static_cast<uint8_t>(c * (255 - a) / 255); };
                uint32_t now = SDL_MapRGB(s->format, mix(r), mix(g), mix(b));
                std::memcpy(p, &now, s->format->BytesPerPixel);
            }
        SDL_UnlockSurface(s);
    }
    // Word-wrapped text inside the rectangle; what does not fit below is left out.
    void Wrapped(SDL_Surface* s, FontFace& font, const std::string& text, SDL_Rect r) {
        int y = r.y;
        size_t pos = 0;
        while (pos < text.size() && y + font.GetHeight() <= r.y + r.h) {
            size_t end = text.find('\n', pos);
            std::string paragraph =
                text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
            pos = end == std::string::npos ? text.size() : end + 1;
            std::string line;
            size_t word = 0;
            do {
                size_t next = paragraph.find(' ', word);
                std::string piece =
                    paragraph.substr(word, next == std::string::npos ? std::string::npos : next - word);
                std::string trial = line.empty() ? piece : line + " " + piece;
                if (!line.empty() && font.MeasureText(Utf8ToUtf16(trial)) > r.w) {
                    Line(s, font, line, r.x, y);
                    y += font.GetHeight();
                    line = piece;
                } else {
                    line = trial;
                }
                word = next == std::string::npos ? paragraph.size() : next + 1;
            } while (word < paragraph.size());
            Line(s, font, line, r.x, y);
            y += font.GetHeight();
        }
    }

    SDL_Window* mWindow = nullptr;
    std::unique_ptr<FontFace> mBold, mText;
};

class SdlCrashUi : public CrashUi {
public:
    SdlCrashUi() { mVideo = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0; }
    ~SdlCrashUi() override {
        mWindow.reset();
        if (mVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    std::string ShowCrashWindow(const std::string& windowText, const std::string& crashText,
                                const std::vector<CrashWindowButton>& buttons) override {
        std::vector<SDL_MessageBoxButtonData> shown;
        for (const CrashWindowButton& b : buttons)
            if (b.enabled) shown.push_back({0, static_cast<int>(shown.size()), b.label.c_str()});
        std::string message = windowText + "\n\n" + crashText;
        int pressed = -1;
        if (!Box("Fatal Error!", message, shown, pressed)) {
            std::fprintf(stderr, "%s\n", windowText.c_str());
            return "Close Now";
        }
        return pressed >= 0 && pressed < static_cast<int>(shown.size()) ? shown[pressed].text : "Close Now";
    }

    std::string ShowDescriptionWindow(const std::string& prompt, std::string& userText) override {
        if (!mVideo) return "Abort";
        mWindow = std::make_unique<ReportWindow>(400, 300, "Error Details");
        if (!mWindow->Ok()) return "Abort";
        return mWindow->RunDescription(prompt, userText);
    }

    void RunProgressWindow(Progress& progress) override {
        if (!mWindow || !mWindow->Ok())
            mWindow = std::make_unique<ReportWindow>(240, 64, "Submitting Report");
        if (mWindow->Ok()) {
            mWindow->RunProgress(progress);
        } else {
            while (progress.Tick())
                SDL_Delay(20);
        }
        mWindow.reset();
    }

    bool ShowRetryBox(const std::string& text) override {
        std::vector<SDL_MessageBoxButtonData> buttons = {
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Retry"},
            {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Cancel"}};
        int pressed = 0;
        return Box("Connection Failed", text, buttons, pressed) && pressed == 1;
    }

    void SetClipboardText(const std::string& text) override {
        if (mVideo) SDL_SetClipboardText(text.c_str());
    }

private:
    bool Box(const char* title, const std::string& text, const std::vector<SDL_MessageBoxButtonData>& buttons,
             int& pressed) {
        if (!mVideo) return false;
        SDL_MessageBoxData data{};
        data.flags = SDL_MESSAGEBOX_ERROR;
        data.title = title;
        data.message = text.c_str();
        data.numbuttons = static_cast<int>(buttons.size());
        data.buttons = buttons.data();
        return SDL_ShowMessageBox(&data, &pressed) == 0;
    }

    bool mVideo = false;
    std::unique_ptr<ReportWindow> mWindow;
};

} // namespace

void RunReporterWithWindowsIfAsked(int argc, char** argv) {
    SetCrashUiFactory([]() -> std::unique_ptr<CrashUi> { return std::make_unique<SdlCrashUi>(); });
    // The display and sound layers both sit on SDL.
    SDL_version v;
    SDL_GetVersion(&v);
    CrashHandler::SetMediaLayerVersion("SDL " + std::to_string(v.major) + "." + std::to_string(v.minor) +
                                       "." + std::to_string(v.patch));
    CrashHandler::RunReporterIfAsked(argc, argv);
}

} // namespace Sorvan::Platform
