#include "game/app/BadgeWidget.h"

#include "framework/anim/PIEffect.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/Transform.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/BadgeAwardDialog.h"
#include "game/board/BadgeList.h"
#include "game/app/Quor3App.h"
#include "game/app/TooltipManager.h"
#include "game/board/ZarnBoard.h"
#include "game/common/ArtScale.h"
#include "game/common/GameDrawUtils.h"
#include "game/common/Tweak.h"
#include "game/player/Profile.h"
#include "game/resources/ResourceIds.h"

#include <algorithm>
#include <cmath>

namespace Sorvan {

namespace {

MemoryImage* BadgeIcon(int id) {
    MemoryImage* const icons[BadgeWidget::kBadgeCount] = {
        IMAGE_BADGE_INFERNO,     IMAGE_BADGE_STELLAR,     IMAGE_BADGE_CHROMATIC,    IMAGE_BADGE_BLASTER,
        IMAGE_BADGE_PERFECTION,  IMAGE_BADGE_SPEED,       IMAGE_BADGE_IGNITION,     IMAGE_BADGE_MULTI,
        IMAGE_BADGE_ZIRO_RARERU, IMAGE_BADGE_HIGH_ROLLER, IMAGE_BADGE_LUCKY_STREAK, IMAGE_BADGE_OVER_100K};
    return id >= 0 && id < BadgeWidget::kBadgeCount ? icons[id] : nullptr;
}

// A cel index computed from data, kept inside the image's cels.
int ClampCel(const Image* image, int cel) {
    const int count = image ? image->GetCelCount() : 1;
    return std::clamp(cel, 0, std::max(count - 1, 0));
}

// The cel centred on (cx, cy) at that zoom.
void DrawCelCentred(Graphics* g, MemoryImage* image, int cel, float cx, float cy, float zoom) {
    if (!image) return;
    const Rect src = image->GetCelRect(ClampCel(image, cel));
    if (zoom == 1.0f) {
        g->DrawImageSrc(src, image, static_cast<int>(cx) - src.mWidth / 2,
                        static_cast<int>(cy) - src.mHeight / 2);
        return;
    }
    DrawImageScaledRotated(g, src, cx, cy, zoom, zoom, 0, image);
}

ImageFont* AsImageFont(Font* font) {
    return dynamic_cast<ImageFont*>(font);
}

} // namespace

Point BadgeWidget::CellCentre(int i) {
    // The grid's points, where the upgrade effect plays and the presented badge flies from.
    return Point{ScaleForArtRes(78 + (i % 4) * 170), ScaleForArtRes(98 + (i / 4) * 175)};
}

Rect BadgeWidget::CellRect(int i) {
    MemoryImage* ring = IMAGE_BADGE_RING;
    return Rect((i % 4) * ScaleForArtRes(170), ScaleForArtRes(30) + (i / 4) * ScaleForArtRes(175),
                ring ? ring->GetCelWidth() : 0, ring ? ring->GetCelHeight() : 0);
}

Rect BadgeWidget::NameRect(int i) {
    Font* font = FONT_RECORDS_NAME;
    if (!font || i < 0 || i >= kBadgeCount) return Rect();
    const Rect cell = CellRect(i);
    const int width = font->StringWidth(Badge::Name(i));
    const int baseline = cell.mY - ScaleForArtRes(10);
    return Rect(cell.mX + cell.mWidth / 2 - width / 2, baseline - font->GetAscent(), width,
                font->GetHeight());
}

int BadgeWidget::LineBaseline(int line) const {
    return mHeight / 2 + (line == 0   ? -ScaleForArtRes(280)
                          : line == 1 ? -ScaleForArtRes(230)
                                      : ScaleForArtRes(260));
}

Rect BadgeWidget::PresentationLine(int line) const {
    Font* font = line == 1 ? FONT_DIALOG_HEADER : FONT_DIALOG_BUTTONS;
    if (!font) return Rect();
    return Rect(0, LineBaseline(line) - font->GetAscent(), mWidth, font->GetHeight());
}

BadgeWidget::BadgeWidget(Board* owner, BadgeAwardDialog* holder)
    : board(dynamic_cast<ZarnBoard*>(owner)), dialog(holder) {
    Resize(0, 0, ScaleForArtRes(TWEAK_INT(1, 665)), ScaleForArtRes(TWEAK_INT(2, 530)));
    // The presentation's texts and the darkening reach beyond the grid: the first line sits above the
    // widget and the darkening covers the whole screen.
    mClip = false;
    if (board && board->badges) {
        badgeList = board->badges;
    } else {
        badgeList = new BadgeList(nullptr);
        ownsList = true;
    }
    Refresh();
    if (board) NextAward();
}

BadgeWidget::~BadgeWidget() {
    delete upgradeEffect;
    if (ownsList) delete badgeList;
}

int BadgeWidget::AwardCount() const {
    return board ? static_cast<int>(board->awardedBadges.size()) : 0;
}

void BadgeWidget::Refresh() {
    Profile* profile = gQuor3App ? gQuor3App->mProfile : nullptr;
    for (int i = 0; i < kBadgeCount; ++i) {
        if (board)
            displayedLevels[i] = badgeList && badgeList->badges[i] ? badgeList->badges[i]->awardedLevel : 0;
        else
            displayedLevels[i] = profile ? profile->badgeLevels[i] : 0;
    }
}

void BadgeWidget::SetVisible(bool visible) {
    Widget::SetVisible(visible);
    if (!visible || board) return;
    if (badgeList) badgeList->RefreshLevels();
    Refresh();
}

void BadgeWidget::NextAward() {
    timeline.SetDefinitionRef(nullptr, TWEAK_CURVE(3, "b30,1,0.002,1,#         ~~"));
    iconCurve.SetDefinitionRef(&timeline, TWEAK_CURVE(4, "b+0,1,0.005,1,~###         Q~###O####"));
    overlayCurve.SetDefinitionRef(&timeline, TWEAK_CURVE(5, "b+0,1,0.005,1,#### 9~###        V~###4####"));
    fadeCurve.SetDefinitionRef(&timeline, TWEAK_CURVE(6, "b+0,1,0.005,1,~###       P~###  $####O####"));
    ++awardCursor;
    const int count = AwardCount();
    while (awardCursor < count) {
        const int id = board->awardedBadges[awardCursor].badge;
        if (id < 0 || id >= kBadgeCount || displayedLevels[id] <= 3) break;
        ++awardCursor;
    }
    if (awardCursor >= count) return;
    if (gQuor3App) gQuor3App->PlaySoundEffect(SOUND_BADGEAWARDED, 0, 1.0, 0);
    bigRingCel = board->awardedBadges[awardCursor].level - 1;
}

void BadgeWidget::Update() {
    Widget::Update();
    if (board) {
        if (iconCurve.GetValue() < 0.1) {
            if (!upgradeEffect && PresentingAward()) {
                const int id = std::clamp(board->awardedBadges[awardCursor].badge, 0, kBadgeCount - 1);
                if (PIEFFECT_BADGE_UPGRADE) {
                    upgradeEffect = PIEFFECT_BADGE_UPGRADE->Duplicate();
                    Matrix3 m;
                    const float scale = ScaleForArtResF(1.0f);
                    m.Scale(scale, scale);
                    const Point cell = CellCentre(id);
                    m.Translate(static_cast<float>(cell.mX), static_cast<float>(cell.mY));
                    upgradeEffect->SetEmitterTransform(m);
                    upgradeUpdates = 0;
                }
                if (gQuor3App) gQuor3App->PlaySoundEffect(SOUND_BADGEFALL, 0, 1.0, 0);
                if (badgeList && badgeList->badges[id]) displayedLevels[id] = badgeList->badges[id]->level;
                // Without the effect's art the award ends as the effect would.
                if (!upgradeEffect) NextAward();
            } else if (upgradeEffect &&
                       (!upgradeEffect->IsActive() || upgradeUpdates >= kMaxUpgradeUpdates)) {
                delete upgradeEffect;
                upgradeEffect = nullptr;
                if (awardCursor < AwardCount()) NextAward();
            }
        }
        if (upgradeEffect) {
            upgradeEffect->Update();
            ++upgradeUpdates;
        }
        if (iconCurve.IsSet() && iconCurve.GetValue() < 1 && gQuor3App)
            if (AppDialog* open = gQuor3App->GetDialog(BadgeAwardDialog::kDialogId))
                if (auto* award = dynamic_cast<Quor3Dialog*>(open->GetDialogWidget());
                    award && award->mOpenCurve.GetValue() == 0 && !award->mClosing)
                    award->mOpenCurve.SetDefinitionRef(nullptr,
                                                       TWEAK_CURVE(7, "b+0,2,0.033333,1,####         ~P###"));
        MarkDirty();
    }

    const bool dialogOpen = !dialog || dialog->mOpenCurve.GetValue() == 1;
    if (!mVisible || !mIsOver || !AwardsDone() || !dialogOpen || !mWidgetManager || !gQuor3App ||
        !gQuor3App->mTooltipManager || !IMAGE_BADGE_RING || !badgeList)
        return;
    const Point abs = GetAbsPos();
    const int mx = mWidgetManager->mLastMouseX - abs.mX, my = mWidgetManager->mLastMouseY - abs.mY;
    const int rw = IMAGE_BADGE_RING->GetCelWidth(), rh = IMAGE_BADGE_RING->GetCelHeight();
    for (int i = 0; i < kBadgeCount; ++i) {
        const Rect cell = CellRect(i);
        const int x = cell.mX, y = cell.mY;
        if (mx < x || my < y || mx >= x + rw || my >= y + rh || !badgeList->badges[i]) continue;
        Badge* badge = badgeList->badges[i];
        gQuor3App->mTooltipManager->RequestTooltip(
            this, badge->GetTitle(), L"^FFAACC^" + badge->GetDescription(), ScaleForArtRes(TWEAK_INT(8, 450)),
            0, 10, Point{abs.mX + x + rw / 2, abs.mY + y + rh - ScaleForArtRes(10)});
    }
}

void BadgeWidget::MouseDown(int, int, int, int) {
    if (!PresentingAward()) return;
    if (timeline.GetPosition() < 0.75 && iconCurve.GetValue() == 1) {
        timeline.SetDefinition("b30,1,0.033333,1,#         ~~");
        iconCurve.SetDefinition("b+0,1,0.005,1,~###         ~####", &timeline);
        overlayCurve.SetDefinition("b+0,1,0.005,1,~###         ~#A?v", &timeline);
        fadeCurve.SetDefinition("b+0,1,0.005,1,~###         ~#A?v", &timeline);
        return;
    }
    FinishAward();
}

void BadgeWidget::FinishAward() {
    if (!PresentingAward()) return;
    delete upgradeEffect;
    upgradeEffect = nullptr;
    const int id = std::clamp(board->awardedBadges[awardCursor].badge, 0, kBadgeCount - 1);
    if (Badge* badge = badgeList ? badgeList->badges[id] : nullptr) {
        displayedLevels[id] = badge->level;
        badge->awardedLevel = badge->level;
    }
    NextAward();
}

void BadgeWidget::Draw(Graphics* g) {
    MemoryImage* ring = IMAGE_BADGE_RING;
    g->PushState();
    g->SetColorizeImages(true);
    if (ImageFont* names = AsImageFont(FONT_RECORDS_NAME)) {
        SetFontLayerColor(names, "Main", Color::White);
        SetFontLayerColor(names, "Bevel", Color::White);
    }
    g->SetFont(FONT_RECORDS_NAME);
    const bool hover = g->Get3D() && AwardsDone() && mIsOver && mWidgetManager;
    const Point abs = GetAbsPos();
    for (int i = 0; i < kBadgeCount; ++i) {
        const Rect cell = CellRect(i);
        const int cx = cell.mX + cell.mWidth / 2, cy = cell.mY + cell.mHeight / 2;
        const int level = displayedLevels[i];
        g->SetColor(level == 0 ? Color(255, 255, 255, 128) : Color::White);
        if (FONT_RECORDS_NAME) {
            const int width = FONT_RECORDS_NAME->StringWidth(Badge::Name(i));
            g->DrawString(Badge::Name(i), cx - width / 2, cell.mY - ScaleForArtRes(10));
        }
        float zoom = 1.0f;
        if (hover) {
            const double art = ArtResRatio();
            const double dx = (mWidgetManager->mLastMouseX - abs.mX - cx) / art;
            const double dy = (mWidgetManager->mLastMouseY - abs.mY - cy) / art;
            const double d = std::sqrt(dx * dx + dy * dy) / 200;
            zoom = static_cast<float>(std::clamp(1.3 - d * d, 1.0, 1.2));
        }
        const float fx = static_cast<float>(cx), fy = static_cast<float>(cy);
        DrawCelCentred(g, IMAGE_BADGE_SHADOW, 0, fx, fy, zoom);
        DrawCelCentred(g, BadgeIcon(i), level > 0 ? 1 : 0, fx, fy, zoom);
        DrawCelCentred(g, ring, level, fx, fy, zoom);
    }

    if (PresentingAward() && overlayCurve.GetValue() > 0) {
        const double strength = overlayCurve.GetValue() * fadeCurve.GetValue();
        const int a = static_cast<int>(255 * strength);
        const int id = std::clamp(board->awardedBadges[awardCursor].badge, 0, kBadgeCount - 1);
        g->SetColor(Color(0, 0, 0, static_cast<int>(192 * strength)));
        const int screenX = gQuor3App ? gQuor3App->mScreenBounds.left : 0;
        g->FillRectR(Rect(-abs.mX - ScaleForArtRes(160) + screenX, -abs.mY, ScaleForArtRes(1920),
                          ScaleForArtRes(1200)));
        const int midX = mWidth / 2, midY = mHeight / 2;
        if (g->Get3D() && IMAGE_AWARD_GLOW) {
            MemoryImage* glow = IMAGE_AWARD_GLOW;
            const int gx = midX - glow->mWidth / 2, gy = midY - glow->mHeight / 2;
            g->SetColor(Color(0, 0, 0, a));
            g->DrawImage(glow, gx, gy);
            g->SetDrawMode(Graphics::DRAWMODE_ADDITIVE);
            g->SetColor(Color(static_cast<int>(0.7 * a), a, static_cast<int>(0.9 * a)));
            g->DrawImage(glow, gx, gy);
            g->SetDrawMode(Graphics::DRAWMODE_NORMAL);
        }
        for (Font* font : {FONT_DIALOG_BUTTONS, FONT_DIALOG_HEADER}) {
            SetFontLayerColor(AsImageFont(font), "OUTLINE", Color(0, 0, 0));
            SetFontLayerColor(AsImageFont(font), "GLOW", Color(0, 0, 0));
        }
        Badge* badge = badgeList ? badgeList->badges[id] : nullptr;
        if (FONT_DIALOG_BUTTONS) {
            g->SetFont(FONT_DIALOG_BUTTONS);
            g->SetColor(Color(255, 224, 0, a));
            g->WriteString(L"You have earned the", 0, LineBaseline(0), mWidth, 0);
            if (badge) g->WriteString(badge->GetEarnedText(), 0, LineBaseline(2), mWidth, 0);
        }
        if (FONT_DIALOG_HEADER && badge) {
            g->SetFont(FONT_DIALOG_HEADER);
            g->SetColor(Color(255, 255, 255, a));
            g->WriteString(badge->GetLevelName(false) + L"^FFFFFF^  \"" + Badge::Name(id) + L"\"  Badge", 0,
                           LineBaseline(1), mWidth, 0);
        }
        const double icon = iconCurve.GetValue();
        const float size = static_cast<float>(0.36 + (1 - 0.36) * icon);
        const Point cell = CellCentre(id);
        const double cellX = cell.mX, cellY = cell.mY;
        const float bx = static_cast<float>(cellX + (midX - cellX) * icon);
        const float by = static_cast<float>(cellY + (midY - cellY) * icon);
        g->SetColor(Color(255, 255, 255, static_cast<int>(255 * overlayCurve.GetValue())));
        DrawCelCentred(g, IMAGE_BADGES_BIG_ICON, id, bx, by, size);
        DrawCelCentred(g, IMAGE_BADGES_BIG_RING, bigRingCel, bx, by, size);
        SetFontLayerColor(AsImageFont(FONT_DIALOG_BUTTONS), "OUTLINE", Color(64, 0, 32));
        SetFontLayerColor(AsImageFont(FONT_DIALOG_BUTTONS), "GLOW", Color(224, 64, 160));
    }
    if (upgradeEffect) upgradeEffect->Draw(g);
    g->PopState();
}

} // namespace Sorvan
