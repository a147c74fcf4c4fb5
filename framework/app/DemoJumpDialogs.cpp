#include "framework/app/DemoJumpDialogs.h"

#include "framework/app/SorvanAppBase.h"
#include "framework/display/DDInterface.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/SysFont.h"
#include "framework/widget/WidgetManager.h"
#include "platform/os/Clock.h"
#include "platform/window/MessageIds.h"
#include "platform/window/Window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace Sorvan {

namespace {

constexpr int kDialogX = 10, kDialogY = 10, kDialogWidth = 200;
constexpr size_t kMaxJumpText = 500;

std::wstring Widen(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

} // namespace

std::string DemoMarkerText(const DemoFileMarker& marker, int demoLength, int frameTime) {
    int64_t t = static_cast<int64_t>(demoLength - marker.mUpdate) * frameTime;
    char time[48];
    std::snprintf(time, sizeof time, " (%02d:%02d:%02d)", static_cast<int>(t / 3600000),
                  static_cast<int>(t / 60000 % 60), static_cast<int>(t / 1000 - (t / 60000) * 60));
    return marker.mName + time;
}

int DemoJumpTarget(const std::string& text, int demoLength, int frameTime) {
    int64_t seconds = 0;
    size_t start = 0;
    for (;;) {
        size_t colon = text.find(':', start);
        seconds = seconds * 60 + std::atoi(text.substr(start, colon - start).c_str());
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return static_cast<int>(demoLength - (seconds + 1) * 1000 / std::max(frameTime, 1));
}

DemoJumpDialog::DemoJumpDialog(SorvanAppBase* app, Kind kind) : mApp(app), mKind(kind) {
    mFont = std::make_unique<SysFont>(app, "Tahoma", 8, SysFont::kAnsiCharset);
    // Dialog units: a quarter of the font's average character width, an eighth of its height.
    const std::wstring letters = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    mBaseX = std::max(1, (mFont->StringWidth(letters) / 26 + 1) / 2);
    mBaseY = std::max(1, mFont->GetHeight());
    if (kind == kMarkerList) {
        for (const DemoFileMarker& m : app->mDemoMarkerList) {
            if (m.mUpdate <= app->mUpdateCount) continue; // already passed
            mItems.push_back(DemoMarkerText(m, app->mDemoLastUpdateNum, app->mFrameTime));
            mItemUpdates.push_back(m.mUpdate);
        }
        if (!mItems.empty()) mSelection = 0;
    } else {
        if (app->ReadLiveSetting("DemoJumpTime", &mText)) {
            mText = mText.substr(0, kMaxJumpText);
            mTextSelected = true;
        }
    }
}

DemoJumpDialog::~DemoJumpDialog() = default;

DemoJumpDialog::Box DemoJumpDialog::Units(int x, int y, int w, int h) const {
    Box c = Client();
    return Box{c.x + x * mBaseX / 4, c.y + y * mBaseY / 8, w * mBaseX / 4, h * mBaseY / 8};
}

DemoJumpDialog::Box DemoJumpDialog::Client() const {
    int titleHeight = mBaseY + 6;
    int x = kDialogX * mBaseX / 4, y = kDialogY * mBaseY / 8 + titleHeight;
    int height = mKind == kMarkerList ? 200 : 50;
    return Box{x, y, kDialogWidth * mBaseX / 4, height * mBaseY / 8};
}

DemoJumpDialog::Box DemoJumpDialog::ListBox() const {
    Box c = Client();
    return Box{c.x + 10, c.y + 10, c.w - 20, c.h - 20};
}

DemoJumpDialog::Box DemoJumpDialog::CloseBox() const {
    Box c = Client();
    int size = mBaseY + 2;
    return Box{c.x + c.w - size - 2, c.y - mBaseY - 4, size, size};
}

void DemoJumpDialog::Choose(int item) {
    if (item < 0 || item >= static_cast<int>(mItemUpdates.size())) return;
    // A marker passed while the list was up is ignored; the list stays open.
    if (mItemUpdates[item] <= mApp->mUpdateCount) return;
    mApp->mFastForwardToUpdateNum = mItemUpdates[item];
    Close();
}

void DemoJumpDialog::Ok() {
    mApp->WriteLiveSetting("DemoJumpTime", mText);
    mApp->mFastForwardToUpdateNum = DemoJumpTarget(mText, mApp->mDemoLastUpdateNum, mApp->mFrameTime);
    Close();
}

bool DemoJumpDialog::HandleMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
    switch (message) {
    case WM_CLOSE:
        Close();
        return true;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (mKind == kMarkerList && !mItems.empty()) {
            int last = static_cast<int>(mItems.size()) - 1;
            if (wParam == static_cast<uint64_t>(VK_UP)) mSelection = std::max(0, mSelection - 1);
            if (wParam == static_cast<uint64_t>(VK_DOWN)) mSelection = std::min(last, mSelection + 1);
            if (wParam == static_cast<uint64_t>(VK_RETURN)) Choose(mSelection);
        }
        if (mKind == kMarkerList && wParam == static_cast<uint64_t>(VK_ESCAPE)) Close();
        return true;
    case WM_CHAR:
        if (mKind == kJumpToTime) {
            wchar_t c = static_cast<wchar_t>(wParam & 0xFFFF);
            if (c == L'\r') {
                Ok();
            } else if (c == 27) {
                Close();
            } else if (c == 8) {
                if (mTextSelected)
                    mText.clear();
                else if (!mText.empty())
                    mText.pop_back();
                mTextSelected = false;
            } else if (c >= 32 && c < 127) {
                if (mTextSelected) mText.clear();
                mTextSelected = false;
                if (mText.size() < kMaxJumpText) mText += static_cast<char>(c);
            }
        }
        return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        int x = LowWordSigned(lParam), y = HighWordSigned(lParam);
        if (mApp->mWidgetManager) mApp->mWidgetManager->ScaleMouseCoords(x, y);
        if (CloseBox().Contains(x, y)) {
            Close();
        } else if (mKind == kMarkerList) {
            Box list = ListBox();
            if (list.Contains(x, y)) {
                int item = mFirstVisible + (y - list.y - 2) / mFont->GetHeight();
                if (item >= 0 && item < static_cast<int>(mItems.size())) {
                    mSelection = item;
                    if (message == WM_LBUTTONDBLCLK) Choose(item);
                }
            }
        } else if (message == WM_LBUTTONDOWN) {
            if (Units(30, 25, 60, 15).Contains(x, y)) Ok();
            if (Units(100, 25, 60, 15).Contains(x, y)) Close();
        }
        return true;
    }
    default:
        // Any other input stays with the dialog while it is up.
        return (message >= WM_MOUSEMOVE && message <= WM_MBUTTONUP) || message == WM_KEYUP ||
               message == WM_SYSKEYUP || message == WM_MOUSEWHEEL;
    }
}

void DemoJumpDialog::Draw(Graphics& g) {
    Box c = Client();
    int titleHeight = mBaseY + 6;
    const Color face(240, 240, 240), frame(90, 90, 90), text(0, 0, 0), white(255, 255, 255);
    g.SetFont(mFont.get());
    g.SetColor(frame);
    g.FillRect(c.x - 2, c.y - titleHeight - 2, c.w + 4, c.h + titleHeight + 4);
    g.SetColor(Color(40, 80, 160));
    g.FillRect(c.x, c.y - titleHeight, c.w, titleHeight);
    g.SetColor(white);
    g.DrawString(mKind == kMarkerList ? L"Marker List" : L"Jump To Time", c.x + 4,
                 c.y - titleHeight + 3 + mFont->GetAscent());
    Box close = CloseBox();
    g.DrawString(L"x", close.x + (close.w - mFont->StringWidth(L"x")) / 2, close.y + mFont->GetAscent());
    g.SetColor(face);
    g.FillRect(c.x, c.y, c.w, c.h);
    auto field = [&](const Box& b) {
        g.SetColor(frame);
        g.FillRect(b.x, b.y, b.w, b.h);
        g.SetColor(white);
        g.FillRect(b.x + 1, b.y + 1, b.w - 2, b.h - 2);
    };
    if (mKind == kMarkerList) {
        Box list = ListBox();
        field(list);
        int lineHeight = mFont->GetHeight();
        int visible = std::max(1, (list.h - 4) / lineHeight);
        if (mSelection >= 0 && mSelection < mFirstVisible) mFirstVisible = mSelection;
        if (mSelection >= mFirstVisible + visible) mFirstVisible = mSelection - visible + 1;
        g.PushState();
        g.ClipRect(list.x + 1, list.y + 1, list.w - 2, list.h - 2);
        for (int i = mFirstVisible; i < static_cast<int>(mItems.size()) && i < mFirstVisible + visible; ++i) {
            int y = list.y + 2 + (i - mFirstVisible) * lineHeight;
            if (i == mSelection) {
                g.SetColor(Color(51, 153, 255));
                g.FillRect(list.x + 2, y, list.w - 4, lineHeight);
            }
            g.SetColor(i == mSelection ? white : text);
            g.DrawString(Widen(mItems[i]), list.x + 4, y + mFont->GetAscent());
        }
        g.PopState();
        return;
    }
    Box edit = Units(5, 5, 190, 15);
    field(edit);
    if (mTextSelected && !mText.empty()) {
        g.SetColor(Color(51, 153, 255));
        g.FillRect(edit.x + 3, edit.y + 2, mFont->StringWidth(Widen(mText)), edit.h - 4);
    }
    g.SetColor(mTextSelected ? white : text);
    int baseline = edit.y + (edit.h - mFont->GetHeight()) / 2 + mFont->GetAscent();
    g.DrawString(Widen(mText), edit.x + 3, baseline);
    if (!mTextSelected) {
        g.SetColor(text);
        int caret = edit.x + 3 + mFont->StringWidth(Widen(mText));
        g.FillRect(caret, edit.y + 2, 1, edit.h - 4);
    }
    const wchar_t* labels[2] = {L"Ok", L"Cancel"};
    Box buttons[2] = {Units(30, 25, 60, 15), Units(100, 25, 60, 15)};
    for (int i = 0; i < 2; ++i) {
        g.SetColor(i == 0 ? Color(0, 0, 0) : frame);
        g.FillRect(buttons[i].x, buttons[i].y, buttons[i].w, buttons[i].h);
        g.SetColor(Color(225, 225, 225));
        g.FillRect(buttons[i].x + 1, buttons[i].y + 1, buttons[i].w - 2, buttons[i].h - 2);
        g.SetColor(text);
        g.DrawString(labels[i], buttons[i].x + (buttons[i].w - mFont->StringWidth(labels[i])) / 2,
                     buttons[i].y + (buttons[i].h - mFont->GetHeight()) / 2 + mFont->GetAscent());
    }
}

// --- The application's side: a nested loop on the main thread ---

int SorvanAppBase::RunDemoJumpDialog(int kind) {
    DemoJumpDialog dialog(this, kind == 'L' ? DemoJumpDialog::kMarkerList : DemoJumpDialog::kJumpToTime);
    mDemoJumpDialog = &dialog;
    while (!dialog.Done() && !mShutdown) {
        Message msg;
        while (!dialog.Done() && WindowSystem::PeekMessage(msg))
            WindowSystem::DispatchMessage(msg);
        if (dialog.Done()) break;
        if (DDImage* screen = mDDInterface ? mDDInterface->GetScreenImage() : nullptr) {
            Graphics g(screen);
            dialog.Draw(g);
            mDDInterface->Redraw(nullptr);
        }
        Sleep(10);
    }
    mDemoJumpDialog = nullptr;
    // The time spent in the dialog causes no catch-up updates.
    mLastTimeCheck = timeGetTime();
    if (mWidgetManager) mWidgetManager->MarkAllDirty();
    return 0;
}

int SorvanAppBase::ShowMarkerListDialog() {
    return RunDemoJumpDialog('L');
}

int SorvanAppBase::ShowJumpToTimeDialog() {
    return RunDemoJumpDialog('J');
}

} // namespace Sorvan
