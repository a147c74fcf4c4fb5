#include "platform/window/MessageBox.h"

#include "platform/text/Utf16.h"
#include "platform/window/MessageIds.h"
#include "tests/support/XvfbRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <sstream>
#include <string>

using namespace Sorvan;

// Without a display no box appears: the text reaches standard error and the
// answer is the box's default button, reported as not shown.
TEST(MessageBox, WithoutADisplayTheTextGoesToStandardError) {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    struct Case {
        uint32_t type;
        int answer;
    };
    const Case cases[] = {{MB_OK, IDOK},
                          {MB_OKCANCEL, IDOK},
                          {MB_YESNO | MB_ICONERROR, IDYES},
                          {MB_YESNO | MB_ICONERROR | MB_DEFBUTTON2, IDNO}};
    for (const Case& c : cases) {
        MessageBoxRequest request;
        request.caption = L"Caption \u00e9";
        request.text = L"Some text";
        request.type = c.type;
        bool shown = true;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(ShowSystemMessageBox(request, &shown), c.answer) << c.type;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Caption \xC3\xA9: Some text\n");
        EXPECT_FALSE(shown);
    }
}

// On a screen that holds 20 characters a line and 3 lines (280 x 210): lines break at the last space that
// fits, a longer word anywhere but inside a surrogate pair, and the lines past the last become "...".
TEST(MessageBox, TheTextIsFittedToTheScreen) {
    struct Case {
        std::wstring text, fitted;
        bool cut;
    };
    const Case cases[] = {
        {L"short text", L"short text", false},
        {L"The settings could not be saved to here", L"The settings could\nnot be saved to here", false},
        {L"abcdefghijklmnopqrstuvwxyz0123456789", L"abcdefghijklmnopqrst\nuvwxyz0123456789", false},
        {L"one\r\ntwo  three", L"one\ntwo  three", false},
        {L"a  lot   of    spaces  between words", L"a  lot   of\nspaces  between\nwords", false},
        {std::wstring(19, L'x') + L"\xD83D\xDE00yz", std::wstring(19, L'x') + L"\n\xD83D\xDE00yz", false},
        {L"a\nb\nc", L"a\nb\nc", false},
        {L"a\nb\nc\nd", L"a\nb\n...", true},
        {L"one two three four five six seven eight", L"one two three four\nfive six seven eight", false},
        {L"one two three four five six seven eight nine ten eleven twelve thirteen",
         L"one two three four\nfive six seven eight\n...", true},
    };
    for (const Case& c : cases) {
        bool cut = !c.cut;
        EXPECT_EQ(FitMessageBoxText(c.text, 280, 210, &cut), c.fitted) << Platform::Utf16ToUtf8(c.text);
        EXPECT_EQ(cut, c.cut) << Platform::Utf16ToUtf8(c.text);
    }
}

// The boxes that ran off a 1,024 x 768 screen: a settings message naming a long path, and a fatal error
// thousands of characters long. Fitted, no line is longer than 94 characters (940 pixels at the width
// taken) and there are at most 30 lines (600 pixels), so the box and its button are on the screen.
TEST(MessageBox, LongTextsFitA1024By768Screen) {
    const std::wstring path =
        L"/home/player/" + std::wstring(200, L'd') + L"/.config/Tarnwick/Quorzarn/settings.reg";
    std::wstring fatal = L"The content file fonts\\600\\dialog_header.txt is damaged: ";
    for (int i = 0; i < 400; ++i)
        fatal += L"glyph " + std::to_wstring(i) + L" has no image; ";
    for (const std::wstring& text :
         {L"The settings file " + path +
              L" cannot be opened: it is not a regular file.\nIt is left as it is, "
              L"and settings changed now will not be saved.",
          fatal}) {
        std::wistringstream lines(FitMessageBoxText(text, 1024, 768));
        std::wstring line;
        int count = 0;
        while (std::getline(lines, line)) {
            ++count;
            EXPECT_LE(line.size(), 94u) << Platform::Utf16ToUtf8(line);
        }
        EXPECT_GE(count, 3);
        EXPECT_LE(count, 30);
    }
}

// A text cut to fit goes whole to standard error, once, whether a box could be shown or not.
TEST(MessageBox, ACutTextIsWrittenWholeToStandardError) {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    std::wstring text;
    for (int i = 0; i < 100; ++i)
        text += L"line " + std::to_wstring(i) + L"\n";
    MessageBoxRequest request;
    request.caption = L"Caption";
    request.text = text;
    bool shown = true;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ShowSystemMessageBox(request, &shown), IDOK);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Caption: " + Platform::Utf16ToUtf8(text) + "\n");
    EXPECT_FALSE(shown);
}

// A box owned by a window, shown on a 1,280 x 1,024 screen, lies whole inside the screen wherever the
// window is: at the corner, where the damaged font descriptor's box came up (the window at 184, 146), at
// the far corner, partly off the screen, and larger than the screen. Each box is found by its caption
// once it is shown, measured, and answered with Return.
TEST(MessageBox, AnOwnedBoxLiesWholeInsideTheScreenWhereverItsWindowIs) {
    for (const char* tool : {"xvfb-run", "xdotool", "xwininfo"})
        if (!Sorvan::Test::OnPath(tool)) GTEST_SKIP() << tool << " is needed for this test";
    const char* bin = std::getenv("SORVAN_BINARY_DIR");
    ASSERT_NE(bin, nullptr);
    const std::string program = std::string(bin) + "/bin/sorvan-test-box-over";
    struct Case {
        int x, y, width, height;
    };
    const Case cases[] = {
        {0, 0, 1024, 768},       {184, 146, 1024, 768}, {256, 256, 1024, 768},
        {-200, -100, 1024, 768}, {0, 0, 1600, 1200},
    };
    Sorvan::Test::XvfbRunFolder folder;
    std::string script = "unset SDL_VIDEODRIVER; export XDG_RUNTIME_DIR='" + (folder / "run") + "'; cd '" +
                         folder.Path() + "'; ";
    // The box is found among the root's windows by its caption once it is mapped where it stays.
    const std::string measure =
        R"( & P=$!; W=; t=0; while [ $t -lt 300 ]; do )"
        R"(W=$(xwininfo -root -children | awk '/"BoxOverCaption"/{print $1}'); )"
        R"([ -n "$W" ] && xwininfo -id $W | grep -q IsViewable && break; sleep 0.1; t=$((t+1)); done; )"
        R"(xwininfo -id $W | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} )"
        R"(/Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}' > box$N; )"
        R"(xdotool windowfocus --sync $W key Return; wait $P; echo $? > status$N; )";
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        script += "N=" + std::to_string(i) + "; '" + program + "' " + std::to_string(c.x) + " " +
                  std::to_string(c.y) + " " + std::to_string(c.width) + " " + std::to_string(c.height) +
                  " 1400" + measure;
    }
    ASSERT_EQ(Sorvan::Test::RunUnderXvfb(script, folder / "log", 180, "1280x1024x24"), 0)
        << Sorvan::Test::ReadText(folder / "log");
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string where = "window " + std::to_string(c.width) + " x " + std::to_string(c.height) +
                                  " at " + std::to_string(c.x) + ", " + std::to_string(c.y);
        EXPECT_EQ(Sorvan::Test::ReadText(folder / ("status" + std::to_string(i))), "0\n") << where;
        std::istringstream box(Sorvan::Test::ReadText(folder / ("box" + std::to_string(i))));
        int x = -1, y = -1, width = 0, height = 0;
        ASSERT_TRUE(box >> x >> y >> width >> height) << where << "\n"
                                                      << Sorvan::Test::ReadText(folder / "log");
        EXPECT_GT(width, 600) << where << ": a box as wide as the damaged descriptor's";
        EXPECT_GE(x, 0) << where;
        EXPECT_GE(y, 0) << where;
        EXPECT_LE(x + width, 1280) << where << ": box " << width << " x " << height << " at " << x << ", "
                                   << y;
        EXPECT_LE(y + height, 1024) << where << ": box " << width << " x " << height << " at " << x << ", "
                                    << y;
    }
}
