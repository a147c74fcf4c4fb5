// Page titles from outside: a title either leaves the position request alone or asks for a rectangle
// with a positive width and height, and a title from another origin changes nothing.
#include "fuzz/game/online/OnlineFuzz.h"

#include "framework/core/StringUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Sorvan;
    return Fuzz::ForEachEvent(
        data, size, [](Fuzz::ByteReader& in, Fuzz::FuzzSocialWidget& widget, uint8_t head) {
            widget.origin = (head & 1) ? in.Text() : widget.mLocalPageURL;
            widget.mLoginState = head & 2 ? 2 : 0;
            const std::wstring frame = head & 4 ? L"inner" : L"";
            const std::wstring title = StringToWString(in.Text());
            const std::string titleBefore = widget.mTitle;
            widget.mPosRect[0] = widget.mPosRect[1] = widget.mPosRect[2] = widget.mPosRect[3] = 0;
            widget.BrowserReceiveTitle(title, frame);
            const bool accepted = widget.origin == widget.mLocalPageURL && frame.empty();
            if (!accepted) {
                Fuzz::Check(widget.mTitle == titleBefore);
                Fuzz::Check(widget.mPosRect[2] == 0 && widget.mPosRect[3] == 0);
            }
            Fuzz::Check((widget.mPosRect[2] > 0 && widget.mPosRect[3] > 0) ||
                        (widget.mPosRect[0] == 0 && widget.mPosRect[1] == 0 && widget.mPosRect[2] == 0 &&
                         widget.mPosRect[3] == 0));
            if (accepted) Fuzz::Check(!widget.mModalPage || widget.mLoginState != 0);
            Fuzz::CheckBounds(widget);
        });
}
