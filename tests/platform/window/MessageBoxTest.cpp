#include "platform/window/MessageBox.h"

#include "platform/text/Utf16.h"
#include "platform/window/MessageIds.h"

#include <gtest/gtest.h>

#include <cstdlib>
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
