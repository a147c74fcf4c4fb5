#include "platform/window/MessageBox.h"
#include "platform/window/MessageIds.h"

#include <gtest/gtest.h>

#include <cstdlib>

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
