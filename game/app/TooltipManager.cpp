#include "game/app/TooltipManager.h"

#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widget/AppDialog.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/Quor3App.h"
#include "game/common/ArtScale.h"
#include "game/common/GameDrawUtils.h"
#include "game/common/Tweak.h"
#include "game/online/CustomBrowserWidget.h"
#include "game/online/FacebookWidget.h"
#include "game/resources/ResourceIds.h"

#include <algorithm>
#include <climits>

namespace Sorvan {

namespace {

constexpr float kFadeStep = 0.04f;

// The owner lies under an open dialog, or under the log-in page while it shows: its tooltip would
// be hidden behind them.
bool IsCovered(Widget* owner) {
    if (!owner || !gQuor3App || !gQuor3App->mWidgetManager) return false;
    WidgetManager* manager = gQuor3App->mWidgetManager;
    for (AppDialog* dialog : gQuor3App->mDialogList)
        if (manager->IsBelow(owner, dialog->GetDialogWidget())) return true;
    FacebookWidget* social = gQuor3App->mSocialWidget;
    CustomBrowserWidget* view = social ? social->mMainView : nullptr;
    if (social && social->mLoginState == FacebookWidget::kLoginPage && view && view->mVisible &&
        view->mShowFade.GetValue() > 0 && manager->IsBelow(owner, view))
        return true;
    return false;
}

void WriteInFont(Graphics* g, Font* font, const std::wstring& text, const Rect& area) {
    if (!font) return;
    g->SetFont(font);
    g->WriteWordWrapped(text, area, -1, -1);
}

} // namespace

TooltipManager::TooltipManager() {
    mMouseVisible = false;
    mClip = false;
    mFadeCurve.SetDefinition("b+0,1,0.01,1,####         ~~###");
    mArrowOffset.SetFixed(-16.0);
}

int TooltipManager::BoxHeight(const std::wstring& title, const std::wstring& body, int width) {
    int height = (IMAGE_TOOLTIP ? IMAGE_TOOLTIP->GetHeight() : 0) - ScaleForArtRes(TWEAK_INT(1, 20));
    int text = 0;
    if (Font* font = FONT_TOOLTIP) {
        Graphics source;
        source.SetFont(font);
        text = Graphics::GetWordWrappedHeight(title + L"\n" + body, &source,
                                              width - ScaleForArtRes(TWEAK_INT(2, 80)));
    }
    if (height < text + ScaleForArtRes(TWEAK_INT(3, 75))) height = text + ScaleForArtRes(TWEAK_INT(4, 75));
    return height;
}

Point TooltipManager::BoxCorner(const TooltipEntry& entry) {
    const int gap = ScaleForArtRes(TWEAK_INT(5, 20));
    switch (entry.mDirection) {
    case 0:
        return {entry.mAnchorX - entry.mWidth / 2, entry.mAnchorY + gap};
    case 1:
        return {entry.mAnchorX - entry.mWidth / 2, entry.mAnchorY - gap - entry.mHeight};
    case 2:
        return {entry.mAnchorX + gap, entry.mAnchorY - entry.mHeight / 2};
    default:
        return {entry.mAnchorX - gap - entry.mWidth, entry.mAnchorY - entry.mHeight / 2};
    }
}

void TooltipManager::RequestTooltip(Widget* owner, const std::wstring& title, const std::wstring& body,
                                    int width, int direction, int delay, const Point& anchor) {
    if (IsCovered(owner)) return;
    for (TooltipEntry& entry : mEntries) {
        if (entry.mAnchorX == anchor.mX && entry.mAnchorY == anchor.mY && entry.mBody == body) {
            entry.mRequested = true;
            return;
        }
    }
    TooltipEntry entry;
    entry.mAnchorX = anchor.mX;
    entry.mAnchorY = anchor.mY;
    entry.mWidth = width;
    entry.mDirection = direction;
    entry.mTitle = title;
    entry.mBody = body;
    entry.mCountdown = delay;
    entry.mHeight = BoxHeight(title, body, width);
    // The box stands on the side its direction names, wherever that falls: a caller near an edge picks
    // the direction that keeps it on the screen.
    const Point box = BoxCorner(entry);
    entry.mBoxX = box.mX;
    entry.mBoxY = box.mY;
    mEntries.push_back(entry);
}

void TooltipManager::Update() {
    Widget::Update();
    // A tooltip fades, waits or leaves with every update: while one stands it is drawn again.
    if (!mEntries.empty() || mArrowOffset.IsActive()) MarkDirty();
    for (auto it = mEntries.begin(); it != mEntries.end();) {
        TooltipEntry& entry = *it;
        --entry.mCountdown;
        bool gone = false;
        if (entry.mCountdown > 0) {
            if (!entry.mRequested) {
                entry.mFade -= kFadeStep;
                gone = entry.mFade <= 0;
            }
        } else if (entry.mRequested) {
            entry.mFade = std::min(entry.mFade + kFadeStep, 1.0f);
            if (entry.mCountdown == -1 && gQuor3App) gQuor3App->PlaySoundEffect(SOUND_TOOLTIP, 0, 1.0, 0);
        } else {
            entry.mFade -= kFadeStep;
            gone = entry.mFade <= 0;
        }
        if (gone) {
            it = mEntries.erase(it);
            continue;
        }
        entry.mRequested = false;
        ++it;
    }
}

Point TooltipManager::ArrowCorner(const TooltipEntry& entry, double arrowOffset) {
    const int art = GetArtRes();
    const int half = ScaleForArtRes(64) / 2;
    const int out = ScaleForArtRes(TWEAK_INT(6, 51));
    const double k = arrowOffset * art / 1200;
    // The 768 arrows sit one pixel nearer the box when it lies above or left of the point.
    const int nudge = art == 768 ? 1 : 0;
    Point corner{entry.mAnchorX - half, entry.mAnchorY - half};
    switch (entry.mDirection) {
    case 0:
        corner.mY += static_cast<int>(k + out);
        break;
    case 1:
        corner.mY += static_cast<int>(-k - out - nudge);
        break;
    case 2:
        corner.mX += static_cast<int>(k + out);
        break;
    default:
        corner.mX += static_cast<int>(-k - out - nudge);
        break;
    }
    return corner;
}

void TooltipManager::Draw(Graphics* g) {
    // Tooltips cover the overlays.
    if (mWidgetManager) mWidgetManager->FlushOverlays(INT_MAX);
    for (const TooltipEntry& entry : mEntries) {
        const double a = mFadeCurve.ValueAt(entry.mFade);
        g->SetColorizeImages(true);
        g->SetColor(Color(255, 255, 255, static_cast<int>(a * 255)));
        if (MemoryImage* frame = IMAGE_TOOLTIP)
            g->DrawImageBox(frame, Rect(entry.mBoxX, entry.mBoxY, entry.mWidth, entry.mHeight));

        g->SetColor(Color(255, 255, 255, static_cast<int>(a * a * 255)));
        if (MemoryImage* arrow = IMAGE_TOOLTIP_ARROW) {
            const Point corner = ArrowCorner(entry, mArrowOffset.GetValue());
            g->DrawImageCel(arrow, corner.mX, corner.mY, entry.mDirection);
        }

        Rect text(entry.mBoxX + ScaleForArtRes(TWEAK_INT(7, 40)),
                  entry.mBoxY + ScaleForArtRes(TWEAK_INT(8, 30)),
                  entry.mWidth - ScaleForArtRes(TWEAK_INT(9, 80)),
                  entry.mHeight - ScaleForArtRes(TWEAK_INT(10, 50)));
        if (auto* bold = dynamic_cast<ImageFont*>(FONT_TOOLTIP_BOLD))
            SetFontLayerColor(bold, "Main", Color(255, 255, 255));
        WriteInFont(g, FONT_TOOLTIP_BOLD, entry.mTitle, text);
        text.mY += ScaleForArtRes(TWEAK_INT(11, 40));
        WriteInFont(g, FONT_TOOLTIP, entry.mBody, text);
    }
    g->SetColorizeImages(false);
    g->SetColor(Color(255, 255, 255));
}

} // namespace Sorvan
