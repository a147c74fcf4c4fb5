#include "game/app/TooltipManager.h"

#include "framework/graphics/MemoryImage.h"
#include "framework/widget/AppDialog.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/Quor3App.h"
#include "game/resources/ResourceIds.h"

#include <algorithm>

namespace Sorvan {

namespace {

constexpr float kFadeStep = 0.04f;

// The owner lies under an open dialog: its tooltip would be hidden behind it.
bool IsCovered(Widget* owner) {
    if (!owner || !gQuor3App || !gQuor3App->mWidgetManager) return false;
    WidgetManager* manager = gQuor3App->mWidgetManager;
    for (AppDialog* dialog : gQuor3App->mDialogList)
        if (manager->IsBelow(owner, dialog->GetDialogWidget())) return true;
    return false;
}

} // namespace

TooltipManager::TooltipManager() {
    mMouseVisible = false;
    mClip = false;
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
    // Without the text layout the box keeps the frame image's own height.
    entry.mHeight = std::max(0, (IMAGE_TOOLTIP ? IMAGE_TOOLTIP->GetHeight() : 0) - ScaleForArtRes(20));
    const int gap = ScaleForArtRes(20);
    switch (direction) {
    case 0:
        entry.mBoxX = anchor.mX - width / 2;
        entry.mBoxY = anchor.mY + gap;
        break;
    case 1:
        entry.mBoxX = anchor.mX - width / 2;
        entry.mBoxY = anchor.mY - gap - entry.mHeight;
        break;
    case 2:
        entry.mBoxX = anchor.mX + gap;
        entry.mBoxY = anchor.mY - entry.mHeight / 2;
        break;
    default:
        entry.mBoxX = anchor.mX - gap - width;
        entry.mBoxY = anchor.mY - entry.mHeight / 2;
        break;
    }
    mEntries.push_back(entry);
}

void TooltipManager::Update() {
    Widget::Update();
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

} // namespace Sorvan
