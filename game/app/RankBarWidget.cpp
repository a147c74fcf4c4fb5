#include "game/app/RankBarWidget.h"

#include "framework/anim/PIEffect.h"
#include "framework/core/FormatString.h"
#include "framework/core/StringUtil.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Graphics3D.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/Transform.h"
#include "framework/widget/ButtonWidget.h"
#include "game/app/Quor3App.h"
#include "game/app/Quor3DialogButton.h"
#include "game/board/Board.h"
#include "game/common/ArtScale.h"
#include "game/common/GameDrawUtils.h"
#include "game/common/Tweak.h"
#include "game/online/FacebookWidget.h"
#include "game/player/Profile.h"
#include "game/resources/ResourceIds.h"

#include <algorithm>
#include <climits>

namespace Sorvan {

namespace {

int Clamped(int cel, const Image* image) {
    int count = image ? image->GetCelCount() : 1;
    return std::clamp(cel, 0, std::max(count - 1, 0));
}

bool Online() {
    return gQuor3App && gQuor3App->IsSignedIn();
}

Point Offset(const MemoryImage* image) {
    Point p = GetImageLayoutPosition(image);
    return Point{ScaleForArtRes(p.mX), ScaleForArtRes(p.mY)};
}

void DrawAtOffset(Graphics* g, MemoryImage* image, int cel = -1) {
    if (!image) return;
    Point at = Offset(image);
    if (cel < 0)
        g->DrawImage(image, at.mX, at.mY);
    else
        g->DrawImageCel(image, at.mX, at.mY, Clamped(cel, image));
}

// Scales what follows about (cx, cy) until PopScale: a device transform in 3-D, the drawing state in 2-D.
void PushScale(Graphics* g, float sx, float sy, int cx, int cy) {
    ScaleGraphicsAbout(g, sx, sy, static_cast<float>(cx), static_cast<float>(cy));
}

void PopScale(Graphics* g) {
    PopGraphicsScale(g);
}

std::wstring ThousandsOf(uint64_t points) {
    return FormatThousandsUnsigned64(points / 1000) + L",000";
}

// The visible part of the fill image for a progress.
double FillCurve(double v) {
    static CurvedVal curve;
    static bool set = false;
    if (!set) {
        curve.SetDefinition("b+0,1,0,1,#3:( P9.:5      ~h[8Y P~a:(");
        set = true;
    }
    return curve.ValueAt(std::clamp(v, 0.0, 1.0));
}

} // namespace

RankBarWidget::RankBarWidget(bool isAnimated, unsigned gained)
    : Dialog(nullptr, nullptr, kDialogId, false, L"", L"", L"", BUTTONS_NONE), animated(isAnimated),
      pointsGained(gained), fill(isAnimated ? 0.0f : 1.0f) {
    mMouseVisible = false;
    mClip = false;
    if (!animated) {
        opening.SetFixed(1.0);
        return;
    }
    opening.SetDefinitionRef(nullptr, TWEAK_CURVE(4, "b+0,2,0.033333,1,####        cY### >P###"));
    int rank = ProfileRank();
    for (auto [crest, r] : {std::pair{&oldCrest, rank - 1}, std::pair{&newCrest, rank}}) {
        *crest = new MemoryImage();
        (*crest)->Create(ScaleForArtRes(240), ScaleForArtRes(300));
        RenderRankCrest(*crest, r);
    }
}

RankBarWidget::~RankBarWidget() {
    if (okButton) {
        RemoveWidget(okButton);
        delete okButton;
    }
    delete effect;
    delete oldCrest;
    delete newCrest;
}

int RankBarWidget::ProfileRank() {
    Profile* profile = gQuor3App ? gQuor3App->mProfile : nullptr;
    if (!profile) return 0;
    return Online() ? profile->onlineRank : profile->offlineRank;
}

int64_t RankBarWidget::ProfilePoints() {
    Profile* profile = gQuor3App ? gQuor3App->mProfile : nullptr;
    if (!profile) return 0;
    return Online() ? profile->onlineLifetimePoints : profile->offlineLifetimePoints;
}

std::wstring RankBarWidget::RankName(int rank) {
    if (!gQuor3App || gQuor3App->mRankNames.empty()) return L"";
    const auto& names = gQuor3App->mRankNames;
    return names[static_cast<size_t>(std::clamp(rank, 0, static_cast<int>(names.size()) - 1))];
}

void RankBarWidget::GetSpan(uint64_t* start, uint64_t* end) const {
    int r = GetRankFromXP(ProfilePoints());
    if (fill >= 1.0f) {
        *start = GetXPForRank(r);
        *end = GetXPForRank(r + 1);
    } else {
        *start = GetXPForRank(r - 1);
        *end = GetXPForRank(r);
    }
}

float RankBarWidget::Fraction(int64_t points, uint64_t start, uint64_t end) {
    if (end <= start) return 0.0f;
    double v = (static_cast<double>(points) - static_cast<double>(start)) / static_cast<double>(end - start);
    return static_cast<float>(std::clamp(v, 0.0, 1.0));
}

double RankBarWidget::FillShown(double fraction) {
    return FillCurve(fraction);
}

void RankBarWidget::Update() {
    Dialog::Update();
    if (!animated) return;
    if (!opening.Step() && opening.GetValue() == 0.0) {
        if (gSorvanAppBase) gSorvanAppBase->KillDialogObject(this);
        return;
    }
    Board* board = gQuor3App ? gQuor3App->mBoard : nullptr;
    if (board && !okButton) {
        okButton = MakeQuor3DialogButton(kOkButtonId, ScaleForArtRes(TWEAK_INT(5, 210)), board);
        okButton->SetLabel(L"OK");
        okButton->Resize(mWidth / 2 - ScaleForArtRes(TWEAK_INT(6, 100)),
                         mHeight + ScaleForArtRes(TWEAK_INT(7, 130)), okButton->mWidth, okButton->mHeight);
        okButton->mWidgetFlagsMod.mAddFlags |= FlagDraw;
        AddWidget(okButton);
    }
    if (opening.GetValue() == 1.0) fill = std::min(fill + 0.01f, 1.0f);
    if (fill >= 1.0f) {
        secondFill = std::min(secondFill + 0.01f, 1.0f);
        if (!flashStretch.IsSet()) {
            flash.SetDefinition("b;0,1,0.02,1,####O~###         Q####");
            flashStretch.SetDefinition("b;0,1,0.02,1,#1H:         ~~###");
            nameScale.SetDefinition("b;0,1.5,0.02,1,####    }~###     $`###");
            oldCrestFade.SetDefinition("b;0,1,0.01,1,#3e?         ~~###");
            newCrestFade.SetDefinition("b;0,1,0.02,1,####     $~###    }####");
            if (PIEFFECT_RANKBAR) {
                effect = PIEFFECT_RANKBAR->Duplicate();
                Matrix3 m;
                float scale = ScaleForArtResF(1.0f);
                m.Scale(scale, scale);
                m.Translate(static_cast<float>(mWidth / 2),
                            static_cast<float>(mHeight / 2 + ScaleForArtRes(TWEAK_INT(8, 25))));
                effect->SetEmitterTransform(m);
            }
            if (gQuor3App) gQuor3App->PlaySoundEffect(SOUND_RANKUP, 0, 1.0, 0.0);
        }
        for (CurvedVal* c : {&flash, &flashStretch, &nameScale, &oldCrestFade, &newCrestFade})
            c->Step();
        // Once the new crest's fade turns back from its top, the crest has come in whole.
        const float newFade = static_cast<float>(newCrestFade.GetValue());
        newCrestShown = newFade < newCrestShown ? 1.0f : newFade;
    }
    if (effect) effect->Update();
    MarkDirty();
}

Rect RankBarWidget::CrestRect(int which) {
    const int w = ScaleForArtRes(240), h = ScaleForArtRes(300);
    const int x = which == 0 ? TWEAK_INT(23, 360) : TWEAK_INT(27, 360);
    const int y = which == 0 ? TWEAK_INT(24, -171) : TWEAK_INT(28, -171);
    return Rect(ScaleForArtRes(x) - w / 2, ScaleForArtRes(y) - h / 2, w, h);
}

Rect RankBarWidget::FrameRect() const {
    MemoryImage* bkg = IMAGE_CURVED_DIALOG_BACKGROUND;
    if (!bkg) return Rect(0, 0, mWidth, mHeight);
    return Rect(mWidth / 2 - bkg->mWidth / 2,
                mHeight / 2 - bkg->mHeight / 2 - ScaleForArtRes(TWEAK_INT(12, 70)), bkg->mWidth,
                bkg->mHeight);
}

Rect RankBarWidget::TextBox(int which) const {
    const Rect frame = FrameRect();
    const int insetX = ScaleForArtRes(TWEAK_INT(13, 100)), insetY = ScaleForArtRes(TWEAK_INT(14, 130));
    const int w = std::max(mWidth, frame.mWidth) - 2 * insetX,
              h = std::max(mHeight, frame.mHeight) - 2 * insetY;
    Rect box(frame.mX + insetX + ScaleForArtRes(TWEAK_INT(15, 130)),
             frame.mY + insetY + ScaleForArtRes(TWEAK_INT(16, -30)), w, h);
    if (which != 0) {
        box.mX -= ScaleForArtRes(TWEAK_INT(17, 130));
        box.mY += ScaleForArtRes(TWEAK_INT(18, 480));
    }
    return box;
}

std::wstring RankBarWidget::Text(int which) {
    const int r = GetRankFromXP(ProfilePoints());
    if (which == 0)
        return L"For earning " + ThousandsOf(GetXPForRank(r)) +
               L"\nlifetime points, you have\nbeen promoted to";
    return L"Your next rank will be earned at\n" + ThousandsOf(GetXPForRank(r + 1)) + L" lifetime points";
}

Rect RankBarWidget::TextExtent(int which) const {
    Font* font = FONT_DIALOG_SMALL_TEXT;
    const Rect box = TextBox(which);
    if (!font) return Rect(box.mX, box.mY, 0, 0);
    int width = 0, lines = 0;
    const std::wstring text = Text(which);
    for (size_t from = 0; from <= text.size(); ++lines) {
        const size_t end = std::min(text.find(L'\n', from), text.size());
        width = std::max(width, font->StringWidth(text.substr(from, end - from)));
        from = end + 1;
    }
    return Rect(box.mX, box.mY, std::min(width, box.mWidth), lines * font->GetLineSpacing());
}

void RankBarWidget::Draw(Graphics* g) {
    // On a 3-D device the bar grows in with its opening; the 2-D path shows it whole.
    const bool growing = g->Get3D() && opening.GetValue() != 1.0;
    if (growing)
        PushScale(g, static_cast<float>(opening.GetValue()), static_cast<float>(opening.GetValue()),
                  mWidth / 2, mHeight / 2);
    g->PushState();
    g->SetColorizeImages(true);
    const Color white(TWEAK_INT(9, 255), TWEAK_INT(10, 255), TWEAK_INT(11, 255), 255);
    g->SetColor(white);
    const int64_t p = ProfilePoints();
    const int r = GetRankFromXP(p);
    uint64_t start = 0, end = 0;
    GetSpan(&start, &end);
    const float before = Fraction(p - static_cast<int64_t>(pointsGained), start, end);
    const float now = Fraction(p, start, end);

    if (animated) {
        if (MemoryImage* bkg = IMAGE_CURVED_DIALOG_BACKGROUND) {
            const Rect frame = FrameRect();
            g->DrawImage(bkg, frame.mX, frame.mY);
            g->SetFont(FONT_DIALOG_SMALL_TEXT);
            g->SetColor(Color(0, 0, 0));
            g->WriteWordWrapped(Text(0), TextBox(0));
            g->WriteWordWrapped(Text(1), TextBox(1));
            g->SetColor(white);
        }
        DrawAtOffset(g, IMAGE_RANKUPBAR_CURVED_BKG);
    } else {
        DrawAtOffset(g, IMAGE_RANKUPBAR_BKG);
    }
    DrawAtOffset(g, IMAGE_RANKUPBAR_BASE);

    if (MemoryImage* fillImage = IMAGE_RANKUPBAR_FILL) {
        const double v = animated ? before + (1.0 - before) * fill : now;
        const int w = static_cast<int>(FillCurve(v) * fillImage->mWidth);
        Point at = Offset(fillImage);
        if (w > 0) g->DrawImageSrc(Rect(0, 0, w, fillImage->mHeight), fillImage, at.mX, at.mY);
        if (secondFill > 0 && IMAGE_RANKUPBAR_SECOND_FILL) {
            MemoryImage* second = IMAGE_RANKUPBAR_SECOND_FILL;
            const int w2 = std::min(static_cast<int>(FillCurve(secondFill * now) * fillImage->mWidth) +
                                        ScaleForArtRes(TWEAK_INT(19, 11)),
                                    second->mWidth);
            Point at2 = Offset(second);
            if (w2 > 0) g->DrawImageSrc(Rect(0, 0, w2, second->mHeight), second, at2.mX, at2.mY);
        }
    }

    if (animated) {
        const int q = ProfileRank();
        const double oldFade = oldCrestFade.GetValue(), newFade = newCrestFade.GetValue();
        const struct {
            MemoryImage* image;
            double alpha, growX, growY;
            Rect at;
        } crests[] = {
            {oldCrest, 1.0 - oldFade, TWEAK_DOUBLE(21, 0.75) * oldFade, TWEAK_DOUBLE(22, 0.75) * oldFade,
             CrestRect(0)},
            // A departure (an obvious fault mended): its fade curve swells and runs back to 0, and followed
            // to its end it would take the crest of the rank reached away and leave the announcement
            // without it. The crest keeps the strength it came in with; its size swells and settles with
            // the curve.
            {newCrest, std::max(newFade, static_cast<double>(newCrestShown)),
             TWEAK_DOUBLE(25, 0.25) * newFade, TWEAK_DOUBLE(26, 0.25) * newFade, CrestRect(1)},
        };
        for (const auto& crest : crests) {
            if (!crest.image || crest.alpha <= 0) continue;
            g->SetColor(Color(255, 255, 255, static_cast<int>(std::min(crest.alpha, 1.0) * 255)));
            Transform t;
            t.Scale(static_cast<float>(1 + crest.growX), static_cast<float>(1 + crest.growY));
            g->DrawImageTransformF(crest.image, t, static_cast<float>(crest.at.mX + crest.at.mWidth / 2),
                                   static_cast<float>(crest.at.mY + crest.at.mHeight / 2));
        }
        g->SetColor(white);
        if (nameScale.GetValue() > 0 && FONT_DIALOG_HEADER) {
            auto* font = dynamic_cast<ImageFont*>(FONT_DIALOG_HEADER);
            SetFontLayerColor(font, "OUTLINE", Color(128, 64, 32));
            SetFontLayerColor(font, "GLOW", Color(192, 96, 48));
            g->SetFont(FONT_DIALOG_HEADER);
            const std::wstring name = RankName(q);
            const int cx = mWidth / 2 + ScaleForArtRes(TWEAK_INT(30, 130)),
                      cy = -ScaleForArtRes(TWEAK_INT(31, 100));
            const int wrap = static_cast<int>(mWidth / TWEAK_DOUBLE(29, 3.1));
            // The wrapped name stands centred on its place and pops up to one and a half times its size
            // and back about it.
            const int height = Graphics::GetWordWrappedHeight(name, g, wrap);
            const float scale = static_cast<float>(nameScale.GetValue());
            PushScale(g, scale, scale, cx, cy);
            g->WriteWordWrapped(name, Rect(cx - wrap / 2, cy - height / 2, wrap, height), -1, 0);
            PopScale(g);
        }
        if (flashStretch.IsActive() && IMAGE_RANKUPBAR_FILL) {
            g->SetDrawMode(Graphics::DRAWMODE_ADDITIVE);
            const int grey = static_cast<int>(flash.GetValue() * 255);
            g->SetColor(Color(grey, grey, grey));
            DrawAtOffset(g, IMAGE_RANKUPBAR_FILL);
            // The second, fainter pass spreads the flash wide along the bar.
            const int faint = static_cast<int>(flash.GetValue() * 64);
            g->SetColor(Color(faint, faint, faint));
            const double stretch = flashStretch.GetValue();
            PushScale(g, static_cast<float>(1 + TWEAK_DOUBLE(32, 3.0) * stretch),
                      static_cast<float>(1 + TWEAK_DOUBLE(33, 0.2) * stretch), mWidth / 2, mHeight / 2);
            DrawAtOffset(g, IMAGE_RANKUPBAR_FILL);
            PopScale(g);
            g->SetDrawMode(Graphics::DRAWMODE_NORMAL);
        }
        if (effect) effect->Draw(g);
    } else if (FONT_RANKBAR) {
        auto* font = dynamic_cast<ImageFont*>(FONT_RANKBAR);
        SetFontLayerColor(font, "OUTLINE", Color(0, 0, 0));
        SetFontLayerColor(font, "GLOW", Color(0, 0, 0));
        g->SetFont(FONT_RANKBAR);
        const int y = ScaleForArtRes(TWEAK_INT(20, 100));
        const int width = IMAGE_RANKUPBAR_BKG ? IMAGE_RANKUPBAR_BKG->mWidth : mWidth;
        g->WriteString((Online() ? L"Online " : L"Offline ") + FormatWString(L"Rank: %d", ProfileRank() + 1),
                       ScaleForArtRes(TWEAK_INT(34, 90)), y, -1, -1);
        g->WriteString(RankName(r), 0, y, width, 0);
        const uint64_t remaining = end > static_cast<uint64_t>(std::max<int64_t>(p, 0))
                                       ? end - static_cast<uint64_t>(std::max<int64_t>(p, 0))
                                       : 0;
        g->WriteString(
            FormatWString(L"%sk to go", FormatThousandsUnsigned64((remaining + 999) / 1000).c_str()),
            width - ScaleForArtRes(TWEAK_INT(35, 90)), y, -1, 1);
        SetFontLayerColor(font, "OUTLINE", Color(255, 255, 255));
        SetFontLayerColor(font, "GLOW", Color(255, 255, 255));
    }
    g->PopState();
    if (growing) PopScale(g);
}

RankCrestLayout GetRankCrestLayout(int a, int ribbonCels, int medalCels, int topMedalCels, int decoCels) {
    RankCrestLayout out;
    a = std::max(a, 0);
    const int t = a / 10;
    const int d = a - t;
    const bool tenth = (a + 1) % 10 == 0;
    auto clampCel = [](int cel, int count) { return std::clamp(cel, 0, std::max(count - 1, 0)); };
    if (a >= 99) {
        out.ribbonCel = clampCel(ribbonCels - 1, ribbonCels);
    } else if (!tenth) {
        out.ribbonCel = clampCel(std::min(d % 3, 1) + 2 * ((d / 3) % 3), ribbonCels);
        if (a >= 10 && a < 20) out.ribbonCut = TWEAK_INT(36, 50);
        if (a >= 20 && a < 30) out.ribbonCut = TWEAK_INT(39, 110);
    }
    if (a > 69)
        out.topMedalCel = clampCel((a - 69) / 10 + (a - 70) / 10, topMedalCels);
    else
        out.medalCel = clampCel(t + d / 3, medalCels);
    if (a > 98)
        out.decoCel = clampCel(decoCels - 1, decoCels);
    else if (d % 3 == 2 || tenth)
        out.decoCel = clampCel(t, decoCels);
    static const int kTensAdjust[8] = {0, 0, 20, 0, 0, 0, -25, 5};
    out.numberX = TWEAK_INT(53, 122) + (a == 6 ? TWEAK_INT(51, 4) : a < 3 ? TWEAK_INT(52, 2) : 0);
    out.numberY =
        TWEAK_INT(54, 135) + kTensAdjust[std::min(t, 7)] + (tenth && a < 99 ? TWEAK_INT(50, 40) : 0);
    return out;
}

void RenderRankCrest(MemoryImage* image, int rank) {
    if (!image) return;
    image->Clear();
    auto cels = [](const Image* i) { return i ? i->GetCelCount() : 0; };
    RankCrestLayout layout = GetRankCrestLayout(rank, cels(IMAGE_CRESTS_RIBBONS), cels(IMAGE_CRESTS_MEDALS),
                                                cels(IMAGE_CRESTS_TOP_MEDALS), cels(IMAGE_CRESTS_DECO));
    Graphics g(image);
    if (MemoryImage* ribbons = IMAGE_CRESTS_RIBBONS; ribbons && layout.ribbonCel >= 0) {
        Point at = Offset(ribbons);
        const int cut = std::min(ScaleForArtRes(layout.ribbonCut), ribbons->GetCelHeight());
        const int cw = ribbons->GetCelWidth(), ch = ribbons->GetCelHeight();
        const int col = layout.ribbonCel % std::max(ribbons->mNumCols, 1);
        const int row = layout.ribbonCel / std::max(ribbons->mNumCols, 1);
        g.DrawImageSrc(Rect(col * cw, row * ch + cut, cw, ch - cut), ribbons, at.mX, at.mY + cut);
    }
    if (layout.topMedalCel >= 0) DrawAtOffset(&g, IMAGE_CRESTS_TOP_MEDALS, layout.topMedalCel);
    if (layout.medalCel >= 0) DrawAtOffset(&g, IMAGE_CRESTS_MEDALS, layout.medalCel);
    if (layout.decoCel >= 0) DrawAtOffset(&g, IMAGE_CRESTS_DECO, layout.decoCel);
    if (FONT_CREST) {
        g.SetFont(FONT_CREST);
        g.SetColor(Color(255, 255, 255));
        const std::wstring number = FormatThousands(std::max(rank, 0) + 1);
        const int w = FONT_CREST->StringWidth(number);
        g.DrawString(number, ScaleForArtRes(layout.numberX) - w / 2, ScaleForArtRes(layout.numberY));
    }
}

} // namespace Sorvan
