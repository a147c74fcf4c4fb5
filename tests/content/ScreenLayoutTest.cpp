// The game's screens drawn with the default content at the three art sizes, each in a window of its own
// size: what they show lies on the window.
#include "framework/core/StringUtil.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widget/AppDialog.h"
#include "framework/widget/Checkbox.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/BadgeAwardDialog.h"
#include "game/app/BadgeWidget.h"
#include "game/app/BoostWidget.h"
#include "game/app/ConnectOptionDialog.h"
#include "game/app/ConnectingDialog.h"
#include "game/app/HintDialog.h"
#include "game/app/NewUserDialog.h"
#include "game/app/OptionsDialog.h"
#include "game/app/PersonalScoresWidget.h"
#include "game/app/RankBarWidget.h"
#include "game/app/RecordsScreen.h"
#include "game/app/UserSelectionDialog.h"
#include "game/board/BadgeList.h"
#include "game/board/ZarnBoard.h"
#include "game/common/ArtScale.h"
#include "game/common/DialogIds.h"
#include "game/player/HighScores.h"
#include "game/player/Profile.h"
#include "game/resources/ResourceIds.h"
#include "tests/content/ArtSetApp.h"
#include "tests/content/DrawnBoxes.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/game/RecordedGame.h"
#include "tests/support/game/ScratchPlayers.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Sorvan::Test {
namespace {

std::string Describe(const DrawnBox& box) {
    const int id = GetResourceIdByPointer(box.image);
    const std::string what = !box.image             ? "a fill"
                             : id < RESOURCE_ID_MAX ? GetResourceNameById(id)
                                                    : "a picture of " + std::to_string(box.image->mWidth) +
                                                          "x" + std::to_string(box.image->mHeight);
    return what + " at (" + std::to_string(box.rect.mX) + "," + std::to_string(box.rect.mY) + ") " +
           std::to_string(box.rect.mWidth) + "x" + std::to_string(box.rect.mHeight);
}

// Grows the box (empty: width 0) over every pixel where two pictures of one size differ.
void GrowByDifferences(Rect& box, MemoryImage& a, MemoryImage& b) {
    for (int y = 0; y < a.mHeight; ++y)
        for (int x = 0; x < a.mWidth; ++x)
            if (a.GetBits()[y * a.mWidth + x] != b.GetBits()[y * b.mWidth + x]) {
                const int right = std::max(box.mX + box.mWidth, x + 1);
                const int bottom = std::max(box.mY + box.mHeight, y + 1);
                box.mX = box.mWidth ? std::min(box.mX, x) : x;
                box.mY = box.mHeight ? std::min(box.mY, y) : y;
                box.mWidth = right - box.mX;
                box.mHeight = bottom - box.mY;
            }
}

// A game under way with everything its panels can show: coins in the slot, a raised multiplier, a score
// and a best score of eight figures and three boosts; every picture, letter and fill of the board, its
// panels, buttons and overlay lies on the window.
TEST(ScreenLayout, TheGamesPanelsLieOnTheWindowAtEveryArtSize) {
    for (int art : {600, 768, 1200}) {
        SCOPED_TRACE("art " + std::to_string(art));
        ArtSetApp set(art);
        ASSERT_EQ(set.Error(), "");
        TestGameApp& app = set.app;
        auto* board = AddBoard<ZarnBoard>(app);
        board->game->boostsMask = 0x7;
        board->game->ResetGameState();
        board->NewGame();
        // The first gems fall in from above the window: the board is drawn once they have landed.
        for (int i = 0; i < 3000 && (board->game->startCountdown > 0 || !board->game->IsSettled()); ++i)
            app.UpdateOnce();
        ASSERT_EQ(board->game->startCountdown, 0);
        ASSERT_TRUE(board->game->IsSettled());
        board->coinSlotCurve.SetFixed(1);
        board->game->coinsShown = 12345678;
        board->game->scoreShown = board->game->score = 12345678;
        board->bestScoreAtStart = 98765432;
        board->game->multiplier = 8;

        DrawnBoxes screen(app.mWidth, app.mHeight);
        {
            std::unique_ptr<Graphics> g = screen.Begin();
            WidgetFlagsMod flags;
            flags.mFlags = FlagDraw; // nothing clipped to the board: what lies beyond the window is kept
            board->DrawAll(flags, g.get());
            board->DrawOverlay(g.get(), 1);
        }
        int slot = 0;
        for (const DrawnBox& box : screen.boxes) {
            slot += box.image == IMAGE_INGAMEUI_COIN_SLOT;
            const Rect& r = box.rect;
            const bool whole =
                r.mX <= 0 && r.mY <= 0 && r.mX + r.mWidth >= app.mWidth && r.mY + r.mHeight >= app.mHeight;
            // A fill over the whole screen and more (a darkening) is not placed.
            if (!box.image && whole) continue;
            EXPECT_TRUE(r.mX >= 0 && r.mY >= 0 && r.mX + r.mWidth <= app.mWidth &&
                        r.mY + r.mHeight <= app.mHeight)
                << Describe(box);
        }
        EXPECT_EQ(slot, 1) << "the coin slot is drawn";
        RemoveBoard(app, board);
    }
}

// A text as the player sees it: its letters' rectangle on the screen.
struct ShownText {
    std::wstring text;
    Rect box;
};

// Where the fonts below note their texts.
DrawnBoxes* gSurface = nullptr;
std::vector<ShownText>* gTexts = nullptr;

// A copy of one of the game's fonts that notes, for every text it draws on the surface, the rectangle its
// glyphs covered (all its layers, as scaled and clipped).
class NotingFont : public ImageFont {
public:
    explicit NotingFont(const ImageFont& font) : ImageFont(font) {}
    void DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color& color,
                    const Rect& clip) override {
        const size_t first = gSurface ? gSurface->boxes.size() : 0;
        ImageFont::DrawString(g, x, y, text, color, clip);
        if (!gSurface || !gTexts || color.mAlpha < 32 || gSurface->boxes.size() == first) return;
        Rect drawn = gSurface->boxes[first].rect;
        for (size_t i = first; i < gSurface->boxes.size(); ++i) {
            const Rect& r = gSurface->boxes[i].rect;
            const int right = std::max(drawn.mX + drawn.mWidth, r.mX + r.mWidth);
            const int bottom = std::max(drawn.mY + drawn.mHeight, r.mY + r.mHeight);
            drawn.mX = std::min(drawn.mX, r.mX);
            drawn.mY = std::min(drawn.mY, r.mY);
            drawn.mWidth = right - drawn.mX;
            drawn.mHeight = bottom - drawn.mY;
        }
        // The letters' own room (advance widths, ascent and descent) as far as it was drawn: the glyph
        // pictures' margins, which hold outline and glow, are left out; a scaled text keeps its drawn size.
        const float left = g->mTransX + static_cast<float>(x),
                    top = g->mTransY + static_cast<float>(y - GetAscent());
        const float sx = g->mScaleX, sy = g->mScaleY;
        const Rect metric(
            static_cast<int>(g->mScaleOrigX + (left - g->mScaleOrigX) * sx) - DrawnBoxes::kMargin,
            static_cast<int>(g->mScaleOrigY + (top - g->mScaleOrigY) * sy) - DrawnBoxes::kMargin,
            static_cast<int>(static_cast<float>(StringWidth(text)) * sx + 0.5f),
            static_cast<int>(static_cast<float>(GetHeight()) * sy + 0.5f));
        const Rect box = Rect::Intersection(drawn, metric);
        if (box.mWidth > 0 && box.mHeight > 0) gTexts->push_back({text, box});
    }
    Font* Duplicate() override { return new NotingFont(*this); }
};

// Every font of the game replaced by its noting copy while the object lives; made before the dialogs,
// which keep the fonts they were given.
class NotingFonts {
public:
    NotingFonts() {
        for (int id = 0; id < RESOURCE_ID_MAX; ++id) {
            if (kResourceKinds[id] != ResourceKind_Font) continue;
            auto** slot = static_cast<Font**>(kResourceGlobals[id]);
            auto* font = dynamic_cast<ImageFont*>(*slot);
            if (!font) continue;
            mSaved.push_back({slot, font});
            mCopies.push_back(std::make_unique<NotingFont>(*font));
            *slot = mCopies.back().get();
        }
    }
    ~NotingFonts() {
        for (auto [slot, font] : mSaved)
            *slot = font;
    }

private:
    std::vector<std::pair<Font**, Font*>> mSaved;
    std::vector<std::unique_ptr<NotingFont>> mCopies;
};

// Two texts meet when their rooms overlap by more than the few pixels by which a dialog sets its lines
// closer than the font's height (and the pixel by which a narrowed line's parts may round).
bool Meet(const Rect& a, const Rect& b, int slack) {
    const int across = std::min(a.mX + a.mWidth, b.mX + b.mWidth) - std::max(a.mX, b.mX);
    const int down = std::min(a.mY + a.mHeight, b.mY + b.mHeight) - std::max(a.mY, b.mY);
    return across > 1 && down > slack;
}

bool Within(const Rect& inner, const Rect& outer) {
    return inner.mX >= outer.mX && inner.mY >= outer.mY &&
           inner.mX + inner.mWidth <= outer.mX + outer.mWidth &&
           inner.mY + inner.mHeight <= outer.mY + outer.mHeight;
}

std::string Show(const ShownText& t) {
    return "\"" + WStringToString(t.text) + "\" at (" + std::to_string(t.box.mX) + "," +
           std::to_string(t.box.mY) + ") " + std::to_string(t.box.mWidth) + "x" +
           std::to_string(t.box.mHeight);
}

// What shows of a picture drawn unscaled: its rectangle less the clear rows and columns along its edges.
Rect Shown(const DrawnBox& box) {
    auto* picture = dynamic_cast<MemoryImage*>(const_cast<Image*>(box.image));
    const Rect& src = box.src;
    if (!picture || src.mWidth <= 0 || src.mHeight <= 0 || !picture->GetBits()) return box.rect;
    const uint32_t* bits = picture->GetBits();
    int left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    for (int y = 0; y < src.mHeight; ++y)
        for (int x = 0; x < src.mWidth; ++x)
            if (bits[(src.mY + y) * picture->mWidth + src.mX + x] >> 24) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
    if (left > right) return Rect(box.rect.mX, box.rect.mY, 0, 0);
    return Rect(box.rect.mX + left, box.rect.mY + top, right - left, bottom - top);
}

// The rectangle inside a dialog's frame: the frame picture's nine parts as drawn. The dialogs' sheets have
// no trim: the dialogs reach their edges.
Rect FrameInterior(const std::vector<DrawnBox>& boxes, const Image* frame) {
    int left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    for (const DrawnBox& b : boxes) {
        if (b.image != frame) continue;
        left = std::min(left, b.rect.mX);
        top = std::min(top, b.rect.mY);
        right = std::max(right, b.rect.mX + b.rect.mWidth);
        bottom = std::max(bottom, b.rect.mY + b.rect.mHeight);
    }
    if (left > right) return Rect();
    return Rect(left, top, right - left, bottom - top);
}

// One of the game's dialogs, opened as the game opens it.
struct DialogCase {
    const char* name;
    std::function<Dialog*(TestGameApp&)> open;
};

Dialog* Shown(TestGameApp& app, int id) {
    AppDialog* dialog = app.GetDialog(id);
    return dialog ? dynamic_cast<Dialog*>(dialog->GetDialogWidget()) : nullptr;
}

Dialog* Message(TestGameApp& app, int id, const wchar_t* header, const wchar_t* text, const wchar_t* footer,
                int buttons) {
    app.ShowDialog(id, true, header, text, footer, buttons);
    return Shown(app, id);
}

// The game's dialogs, each drawn open at the three art sizes: every text lies inside the dialog's frame
// and no two of its texts meet. In the badge presentation the grid's names stand back behind the
// darkening and are not counted as the dialog's texts then.
TEST(ScreenLayout, EveryDialogsTextsLieInsideItsFrameApartFromEachOther) {
    Testing::ScratchFolder scratch;
    ScratchAppData data{scratch};
    std::unique_ptr<ZarnBoard> awarding;
    const std::vector<DialogCase> cases = {
        {"tip",
         [](TestGameApp& app) -> Dialog* {
             app.AddDialog(kTipDialog,
                           new HintDialog(L"DIVUR ADAZ", L"You made a ^007700^DIVUR ADAZ^000000^ by "
                                                         L"matching 4 gems in a row. Match it for an "
                                                         L"explosion!"));
             return Shown(app, kTipDialog);
         }},
        {"buy a boost",
         [](TestGameApp& app) {
             return Message(
                 app, kTipDialog, L"BUY A BOOST!",
                 L"Use Coins to buy temporary Boost powerups! Each Boost lasts for three games. Try "
                 L"buying one now!",
                 L"OK", Dialog::BUTTONS_FOOTER);
         }},
        {"reset",
         [](TestGameApp& app) {
             return Message(app, kResetDialog, L"RESET", L"Abandon the current game and start over?", L"",
                            Dialog::BUTTONS_YES_NO);
         }},
        {"quit",
         [](TestGameApp& app) {
             return Message(app, kQuitDialog, L"QUIT", L"Do you want to quit Vantrel Zarn?", L"",
                            Dialog::BUTTONS_YES_NO);
         }},
        {"network error",
         [](TestGameApp& app) {
             return Message(app, kMessageDialog, L"Network Error",
                            L"Unable to login to Facebook, the network is unavailable.", L"OK",
                            Dialog::BUTTONS_FOOTER);
         }},
        {"welcome",
         [](TestGameApp& app) {
             app.ShowWelcomeDialog();
             return Shown(app, kNewUserDialog);
         }},
        {"new user",
         [](TestGameApp& app) {
             app.ShowNewUserDialog();
             return Shown(app, kNewUserDialog);
         }},
        {"rename",
         [](TestGameApp& app) -> Dialog* {
             auto* dialog = new NewUserDialog(true, true);
             app.AddDialogObject(dialog);
             return dialog;
         }},
        {"select a user",
         [](TestGameApp& app) {
             for (const wchar_t* name : {L"Tester", L"Annabel Lee-Wright", L"Bo"})
                 app.profile.CreateUser(name, true);
             app.ShowUserSelectionDialog();
             return Shown(app, kUserListDialog);
         }},
        {"delete user",
         [](TestGameApp& app) {
             return Message(app, kDeleteUserDialog, L"DELETE USER?",
                            L"Are you sure you want to delete user\n'Annabel Lee-Wright'", L"",
                            Dialog::BUTTONS_YES_NO);
         }},
        {"options",
         [](TestGameApp& app) -> Dialog* {
             auto* dialog = new OptionsDialog(false);
             app.AddDialogObject(dialog);
             return dialog;
         }},
        {"options in game",
         [](TestGameApp& app) {
             app.AddDialog(kOptionsDialog, new OptionsDialog(true));
             return Shown(app, kOptionsDialog);
         }},
        {"connect",
         [](TestGameApp& app) -> Dialog* {
             auto* dialog = new ConnectOptionDialog();
             app.AddDialogObject(dialog);
             return dialog;
         }},
        {"connecting",
         [](TestGameApp& app) -> Dialog* {
             auto* dialog = new FacebookConnectingDialog();
             app.AddDialogObject(dialog);
             return dialog;
         }},
        {"badge showcase",
         [](TestGameApp& app) -> Dialog* {
             app.profile.badgeLevels[3] = 2;
             auto* dialog = new BadgeAwardDialog(nullptr);
             app.AddDialogObject(dialog);
             return dialog;
         }},
        {"badge award",
         [&awarding](TestGameApp& app) -> Dialog* {
             // The widest badge line the game's names and levels make, in the header font.
             int widest = 0, id = 0, level = 1;
             for (int i = 0; i < BadgeWidget::kBadgeCount; ++i)
                 for (int l = 1; l <= 4; ++l) {
                     const wchar_t* const levels[] = {L"Bronze", L"Silver", L"Gold", L"Ruby"};
                     const int width = FONT_DIALOG_HEADER->StringWidth(std::wstring(levels[l - 1]) + L"  \"" +
                                                                       Badge::Name(i) + L"\"  Badge");
                     if (width > widest) widest = width, id = i, level = l;
                 }
             awarding = std::make_unique<ZarnBoard>();
             awarding->badges = new BadgeList(awarding.get());
             awarding->awardedBadges = {{id, level}};
             awarding->badges->badges[id]->level = level;
             auto* dialog = new BadgeAwardDialog(awarding.get());
             app.AddDialogObject(dialog);
             // On to the moment the badge's title shows in full.
             for (int i = 0; i < 400 && dialog->badgeWidget->overlayCurve.GetValue() < 1; ++i)
                 app.UpdateOnce();
             return dialog;
         }},
    };
    for (int art : {600, 768, 1200}) {
        ArtSetApp set(art);
        ASSERT_EQ(set.Error(), "");
        TestGameApp& app = set.app;
        NotingFonts fonts;
        for (const DialogCase& c : cases) {
            // The grid's names as the game's content gives them.
            app.mBadgeNames.back() = L"100K Club";
            SCOPED_TRACE(std::string(c.name) + " at art " + std::to_string(art));
            Dialog* dialog = c.open(app);
            ASSERT_NE(dialog, nullptr);
            if (auto* opening = dynamic_cast<Quor3Dialog*>(dialog)) opening->mOpenCurve.SetFixed(1);
            DrawnBoxes screen(app.mWidth, app.mHeight);
            std::vector<ShownText> texts;
            gSurface = &screen;
            gTexts = &texts;
            {
                std::unique_ptr<Graphics> g = screen.Begin();
                g->Translate(dialog->mX, dialog->mY);
                WidgetFlagsMod flags;
                flags.mFlags = FlagDraw;
                dialog->DrawAll(flags, g.get());
            }
            gSurface = nullptr;
            gTexts = nullptr;
            auto* badges = dynamic_cast<BadgeAwardDialog*>(dialog);
            const bool presenting = badges && badges->badgeWidget->PresentingAward();
            // The grid lies over the dialog's button: the button stands clear of it, or the grid would
            // take its clicks.
            if (badges && badges->mYesButton) {
                const Widget* grid = badges->badgeWidget;
                const Widget* ok = badges->mYesButton;
                EXPECT_FALSE(Meet(Rect(grid->mX, grid->mY, grid->mWidth, grid->mHeight),
                                  Rect(ok->mX, ok->mY, ok->mWidth, ok->mHeight), 0))
                    << "the OK stands clear of the grid";
            }
            if (presenting)
                texts.erase(std::remove_if(texts.begin(), texts.end(),
                                           [](const ShownText& t) {
                                               for (int i = 0; i < BadgeWidget::kBadgeCount; ++i)
                                                   if (t.text == Badge::Name(i)) return true;
                                               return false;
                                           }),
                            texts.end());
            EXPECT_FALSE(texts.empty());
            Rect inside = FrameInterior(screen.boxes, dialog->mComponentImage);
            ASSERT_GT(inside.mWidth, 0) << "the frame is drawn";
            // The connect question's NO stands on the frame's bottom edge by design, its foot on the
            // background's inset below it.
            if (std::string(c.name) == "connect")
                inside.mHeight = dialog->mY + dialog->mHeight - dialog->mBackgroundInsets.mBottom - inside.mY;
            // Its pictures too (the plaque stands on the frame's top by design).
            for (const DrawnBox& box : screen.boxes) {
                const int id = GetResourceIdByPointer(box.image);
                if (!box.image || box.image == dialog->mComponentImage || id >= RESOURCE_ID_MAX ||
                    box.image == IMAGE_CURVED_DIALOG_BADGE_PLAQUE)
                    continue;
                EXPECT_TRUE(Within(Shown(box), inside)) << Describe(box) << " shows inside the frame";
            }
            // No text runs onto a picture drawn whole (a badge's name onto the ring of the badge above);
            // texts on the pictures drawn in parts (buttons, panels, a list's lines) and texts lying wholly
            // on a picture are their labels. The grid behind a presented award's darkening is left out,
            // as its names are.
            for (size_t k = 0; k < screen.boxes.size(); ++k) {
                const DrawnBox& box = screen.boxes[k];
                const bool parts = (k > 0 && screen.boxes[k - 1].image == box.image) ||
                                   (k + 1 < screen.boxes.size() && screen.boxes[k + 1].image == box.image);
                const int id = GetResourceIdByPointer(box.image);
                if (!box.image || parts || id >= RESOURCE_ID_MAX) continue;
                if (presenting && GetResourceNameById(id).rfind("IMAGE_BADGE_", 0) == 0) continue;
                const Rect shown = Shown(box);
                for (const ShownText& t : texts)
                    if (Meet(t.box, shown, ScaleForArtRes(6)) && !Within(t.box, shown))
                        ADD_FAILURE() << Show(t) << " runs onto " << Describe(box);
            }
            for (size_t i = 0; i < texts.size(); ++i) {
                EXPECT_TRUE(Within(texts[i].box, inside))
                    << Show(texts[i]) << " lies inside the frame's (" << inside.mX << "," << inside.mY << ") "
                    << inside.mWidth << "x" << inside.mHeight;
                for (size_t j = i + 1; j < texts.size(); ++j)
                    EXPECT_FALSE(Meet(texts[i].box, texts[j].box, ScaleForArtRes(6)))
                        << Show(texts[i]) << " meets " << Show(texts[j]);
            }
            app.DeleteAllDialogs();
            app.ProcessDeferredDeletes();
            awarding.reset();
        }
    }
}

// The tip dialog's check box, its label "Disable Hints" and its two buttons, placed as the dialog places
// them, at the three art sizes: the ink of each (its pixels that show anything) stands apart from the
// others' by a clear pixel at least.
TEST(ScreenLayout, TheTipDialogsCheckBoxLabelAndButtonsStandApart) {
    Testing::ScratchFolder scratch;
    ScratchAppData data{scratch};
    for (int art : {600, 768, 1200}) {
        SCOPED_TRACE("art " + std::to_string(art));
        ArtSetApp set(art);
        ASSERT_EQ(set.Error(), "");
        TestGameApp& app = set.app;
        app.AddDialog(kTipDialog, new HintDialog(L"DIVUR ADAZ", L"You made a ^007700^DIVUR ADAZ^000000^ by "
                                                                L"matching 4 gems in a row. Match it for an "
                                                                L"explosion!"));
        auto* dialog = dynamic_cast<HintDialog*>(Shown(app, kTipDialog));
        ASSERT_NE(dialog, nullptr);
        dialog->mOpenCurve.SetFixed(1);
        ASSERT_NE(dialog->mYesButton, nullptr);
        ASSERT_NE(dialog->mNoButton, nullptr);
        // The bounds, in the dialog's own pixels, of what a drawing leaves different from another.
        auto differs = [&](const std::function<void(Graphics&)>& draw,
                           const std::function<void(Graphics&)>& base) {
            MemoryImage a, b;
            a.Create(dialog->mWidth, dialog->mHeight);
            b.Create(dialog->mWidth, dialog->mHeight);
            {
                Graphics g(&a);
                draw(g);
            }
            {
                Graphics g(&b);
                base(g);
            }
            Rect box;
            GrowByDifferences(box, a, b);
            return box;
        };
        auto nothing = [](Graphics&) {};
        auto child = [&](Widget* w) {
            return differs(
                [&](Graphics& g) {
                    g.Translate(w->mX, w->mY);
                    WidgetFlagsMod flags;
                    flags.mFlags = FlagDraw;
                    w->DrawAll(flags, &g);
                },
                nothing);
        };
        struct Part {
            const char* name;
            Rect ink;
        };
        const std::vector<Part> parts = {
            {"check box", child(dialog->disableHintsBox)},
            // The label is what the tip dialog's drawing adds to the plain dialog's.
            {"label", differs([&](Graphics& g) { dialog->Draw(&g); },
                              [&](Graphics& g) { dialog->Quor3Dialog::Draw(&g); })},
            {"OK", child(dialog->mYesButton)},
            {"REPLAY", child(dialog->mNoButton)},
        };
        for (size_t i = 0; i < parts.size(); ++i) {
            const Rect& a = parts[i].ink;
            ASSERT_GT(a.mWidth * a.mHeight, 0) << parts[i].name << " shows";
            for (size_t j = i + 1; j < parts.size(); ++j) {
                const Rect& b = parts[j].ink;
                const bool apart = a.mX + a.mWidth + 1 <= b.mX || b.mX + b.mWidth + 1 <= a.mX ||
                                   a.mY + a.mHeight + 1 <= b.mY || b.mY + b.mHeight + 1 <= a.mY;
                EXPECT_TRUE(apart) << parts[i].name << " (" << a.mX << "," << a.mY << ") " << a.mWidth << "x"
                                   << a.mHeight << " meets " << parts[j].name << " (" << b.mX << "," << b.mY
                                   << ") " << b.mWidth << "x" << b.mHeight << " in the dialog of "
                                   << dialog->mWidth << "x" << dialog->mHeight;
            }
        }
        app.DeleteAllDialogs();
        app.ProcessDeferredDeletes();
    }
}

// The options dialog writes "Music", "Sound" and "Voices" from its sheet's left edge, places its left check
// boxes 10 and its sliders' ends 10 from the sheet's edges: every letter shows wholly on the sheet, and the
// boxes and the sliders' tracks show clear of its edges, in both its forms, at every art.
TEST(ScreenLayout, TheOptionsDialogsLabelsAndControlsShowOnItsSheet) {
    for (int art : {600, 768, 1200}) {
        ArtSetApp set(art);
        ASSERT_EQ(set.Error(), "");
        for (bool inGame : {false, true}) {
            SCOPED_TRACE("art " + std::to_string(art) + (inGame ? " in game" : " from the menu"));
            DrawnBoxes screen(set.app.mWidth, set.app.mHeight);
            {
                NotingFonts fonts;
                OptionsDialog dialog(inGame);
                dialog.mOpenCurve.SetFixed(1);
                std::unique_ptr<Graphics> g = screen.Begin();
                g->Translate(dialog.mX, dialog.mY);
                WidgetFlagsMod flags;
                flags.mFlags = FlagDraw;
                dialog.DrawAll(flags, g.get());
            }
            // What shows of the sheet's nine parts.
            Rect sheet;
            for (const DrawnBox& box : screen.boxes)
                if (box.image == IMAGE_DIALOG_BACKGROUND)
                    sheet = sheet.mWidth > 0 ? Rect::Union(sheet, Shown(box)) : Shown(box);
            ASSERT_GT(sheet.mWidth, 0);
            const int clear = ScaleForArtRes(16);
            int boxes = 0, tracks = 0, letters = 0;
            for (const DrawnBox& box : screen.boxes) {
                const int id = GetResourceIdByPointer(box.image);
                const Rect shown = Shown(box);
                if (box.image == IMAGE_DIALOG_CHECKBOX_BLANK || box.image == IMAGE_DIALOG_CHECKBOX_CHECKED) {
                    ++boxes;
                    EXPECT_GE(shown.mX, sheet.mX + clear) << Describe(box);
                } else if (box.image == IMAGE_DIALOG_SLIDERBAR) {
                    ++tracks;
                    EXPECT_GE(shown.mX, sheet.mX + clear) << Describe(box);
                    EXPECT_LE(shown.mX + shown.mWidth, sheet.mX + sheet.mWidth - clear) << Describe(box);
                } else if (box.image && id >= RESOURCE_ID_MAX && shown.mWidth > 0) {
                    // A letter of one of the fonts' layers.
                    ++letters;
                    EXPECT_TRUE(Within(shown, sheet))
                        << Describe(box) << " shows at (" << shown.mX << "," << shown.mY << ") "
                        << shown.mWidth << "x" << shown.mHeight;
                }
            }
            EXPECT_EQ(boxes, 6);
            EXPECT_GT(tracks, 0);
            EXPECT_GT(letters, 0);
        }
    }
}

// A timed game under way at the set's art with 100 coins in the slot and a milestone's medal holding (its
// "Next" line for the milestone after `milestone`), the player's best before the game `best` and the score
// `score`: every picture the board draws and its texts as shown.
// A timed board added to the application and run until its game has started.
ZarnBoard* StartedBoard(TestGameApp& app) {
    auto* board = AddBoard<ZarnBoard>(app);
    board->game->ResetGameState();
    board->NewGame();
    for (int i = 0; i < 1000 && board->game->startCountdown > 0; ++i)
        app.UpdateOnce();
    return board;
}

// A board drawn as the game draws it, its widgets and, when asked, its overlay: every picture and every
// text it showed.
struct DrawnBoard {
    DrawnBoard(TestGameApp& app, Board* board, bool overlay) : screen(app.mWidth, app.mHeight) {
        NotingFonts fonts;
        gSurface = &screen;
        gTexts = &texts;
        {
            std::unique_ptr<Graphics> g = screen.Begin();
            WidgetFlagsMod flags;
            flags.mFlags = FlagDraw;
            board->DrawAll(flags, g.get());
            if (overlay) board->DrawOverlay(g.get(), 1);
        }
        gSurface = nullptr;
        gTexts = nullptr;
    }
    DrawnBoxes screen;
    std::vector<ShownText> texts;
};

struct MedalScene {
    MedalScene(TestGameApp& app, int milestone = 0, int best = 0, int score = 0)
        : screen(app.mWidth, app.mHeight) {
        NotingFonts fonts;
        auto* board = StartedBoard(app);
        board->coinSlotCurve.SetFixed(1);
        board->game->coinsShown = 100;
        board->milestoneCurve.SetFixed(0);
        board->lastMilestone = milestone;
        board->bestScoreAtStart = best;
        board->game->score = board->game->scoreShown = score;
        gSurface = &screen;
        gTexts = &texts;
        {
            std::unique_ptr<Graphics> g = screen.Begin();
            WidgetFlagsMod flags;
            flags.mFlags = FlagDraw;
            board->DrawAll(flags, g.get());
        }
        gSurface = nullptr;
        gTexts = nullptr;
        for (const ShownText& t : texts) {
            if (t.text == L"100") counter = &t;
            if (t.text.rfind(L"Next ", 0) == 0 || t.text == L"MAX") next = &t;
        }
        RemoveBoard(app, board);
    }
    DrawnBoxes screen;
    std::vector<ShownText> texts;
    const ShownText* counter = nullptr;
    const ShownText* next = nullptr;
};

// The counters after a big move, at the three art sizes: their words "GEMS" and "CASCADES" end left of the
// board's grid and run onto none of the left column's pictures (panels, slot, buttons).
TEST(ScreenLayout, TheCountersWordsStandBetweenTheLeftColumnAndTheGrid) {
    for (int art : {600, 768, 1200}) {
        SCOPED_TRACE("art " + std::to_string(art));
        ArtSetApp set(art);
        ASSERT_EQ(set.Error(), "");
        TestGameApp& app = set.app;
        auto* board = StartedBoard(app);
        board->coinSlotCurve.SetFixed(1);
        board->game->coinsShown = 99999;
        board->gemsPopupValue = 24;
        board->cascadePopupValue = 7;
        for (CurvedVal* curve :
             {&board->gemsPopupAlpha, &board->gemsPopupScale, &board->gemsPopupPulse,
              &board->cascadePopupAlpha, &board->cascadePopupScale, &board->cascadePopupPulse})
            curve->SetFixed(1);
        const DrawnBoard drawn(app, board, true);
        int words = 0;
        for (const ShownText& t : drawn.texts) {
            if (t.text != L"GEMS" && t.text != L"CASCADES") continue;
            ++words;
            EXPECT_LT(t.box.mX + t.box.mWidth, ScaleForArtRes(524)) << Show(t) << " ends left of the grid";
            for (const DrawnBox& box : drawn.screen.boxes) {
                const int id = GetResourceIdByPointer(box.image);
                if (id >= RESOURCE_ID_MAX || GetResourceNameById(id).rfind("IMAGE_INGAMEUI_", 0) != 0)
                    continue;
                EXPECT_FALSE(Meet(t.box, Shown(box), 0)) << Show(t) << " runs onto " << Describe(box);
            }
        }
        EXPECT_EQ(words, 2);
        RemoveBoard(app, board);
    }
}

// The coin counter in the board's slot, from a thousand coins to five figures, at the three art sizes: its
// amount and its coin lie on the catcher the slot hangs.
TEST(ScreenLayout, TheCoinCounterLiesOnItsCatcher) {
    for (int art : {600, 768, 1200}) {
        ArtSetApp set(art);
        ASSERT_EQ(set.Error(), "");
        TestGameApp& app = set.app;
        auto* board = StartedBoard(app);
        board->coinSlotCurve.SetFixed(1);
        for (int coins : {1000, 12345, 99999}) {
            SCOPED_TRACE("art " + std::to_string(art) + ", " + std::to_string(coins) + " coins");
            board->game->coinsShown = coins;
            const DrawnBoard drawn(app, board, false);
            const ShownText* amount = nullptr;
            for (const ShownText& t : drawn.texts)
                if (t.text == FormatThousands(coins)) amount = &t;
            Rect catcher, coin;
            for (const DrawnBox& box : drawn.screen.boxes) {
                if (box.image == IMAGE_INGAMEUI_COIN_CATCHER) catcher = Shown(box);
                if (box.image == IMAGE_DIALOG_SILVER_COIN) coin = Shown(box);
            }
            ASSERT_NE(amount, nullptr);
            ASSERT_GT(catcher.mWidth, 0);
            ASSERT_GT(coin.mWidth, 0);
            EXPECT_TRUE(Within(amount->box, catcher))
                << Show(*amount) << " on the catcher at (" << catcher.mX << "," << catcher.mY << ") "
                << catcher.mWidth << "x" << catcher.mHeight;
            EXPECT_TRUE(Within(coin, catcher)) << "the coin at (" << coin.mX << "," << coin.mY << ") on it";
        }
        RemoveBoard(app, board);
    }
}

// The records screen with a full top ten, the player's rows and another's, and a best score of seven
// figures, at the three art sizes: the best score's letters (every pixel their drawing changes, outline and
// glow included) and the list's rows as its widget shows them (pills and texts) share no pixel, and the
// rows lie on the window above the rank bar.
TEST(ScreenLayout, TheRecordsScreensBestScoreStandsApartFromTheTopTen) {
    Testing::ScratchFolder scratch;
    ScratchAppData data{scratch};
    for (int art : {600, 768, 1200}) {
        SCOPED_TRACE("art " + std::to_string(art));
        ArtSetApp set(art);
        ASSERT_EQ(set.Error(), "");
        TestGameApp& app = set.app;
        app.profile.currentUser = L"Tess";
        app.profile.stats[Stat::BestScore] = 8765432;
        for (int i = 0; i < HighScores::kSize; ++i) {
            app.highScores.names[i] = i % 2 ? L"Annabel Lee-Wright" : L"Tess";
            app.highScores.scores[i] = 8765432 - 654321 * i;
            app.highScores.times[i] = 1700000000 + 86400 * i;
        }
        RecordsScreen screen;
        screen.Resize(0, 0, app.mWidth, app.mHeight);
        const int w = app.mWidth, h = app.mHeight;
        auto drawScreen = [&](MemoryImage& canvas) {
            canvas.Create(w, h);
            Graphics g(&canvas);
            screen.Draw(&g);
        };
        MemoryImage with, without, rows;
        drawScreen(with);
        Font* score = FONT_SCORE;
        FONT_SCORE = nullptr; // the screen then writes no best score
        drawScreen(without);
        FONT_SCORE = score;
        rows.Create(w, h);
        {
            Graphics g(&rows);
            g.Translate(screen.personalScores->mX, screen.personalScores->mY);
            WidgetFlagsMod flags;
            flags.mFlags = FlagDraw | FlagClip;
            screen.personalScores->DrawAll(flags, &g);
        }
        int shared = 0, best = 0, rowsBottom = -1, rowsTop = h;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t a = with.GetBits()[y * w + x], b = without.GetBits()[y * w + x];
                bool changed = false;
                for (int k = 0; k < 32; k += 8)
                    changed |=
                        std::abs(static_cast<int>((a >> k) & 0xFF) - static_cast<int>((b >> k) & 0xFF)) > 16;
                const bool row = rows.GetBits()[y * w + x] >> 24 > 32;
                best += changed;
                shared += changed && row;
                if (row) rowsTop = std::min(rowsTop, y), rowsBottom = std::max(rowsBottom, y);
            }
        EXPECT_GT(best, 0) << "the best score is written";
        EXPECT_EQ(shared, 0) << "pixels of the best score on the rows";
        EXPECT_GE(rowsTop, 0);
        EXPECT_LT(rowsBottom, screen.rankBar->mY) << "the rows end above the rank bar";
    }
}

// In the closing phase the coins count up in the slot while a milestone's medal may still be showing: the
// counter's amount and the medal's "Next" line stand apart at every art.
TEST(ScreenLayout, TheCoinCounterAndTheMilestonesNextLineStandApart) {
    for (int art : {600, 768, 1200}) {
        SCOPED_TRACE("art " + std::to_string(art));
        ArtSetApp set(art);
        ASSERT_EQ(set.Error(), "");
        MedalScene scene(set.app);
        ASSERT_NE(scene.counter, nullptr);
        ASSERT_NE(scene.next, nullptr);
        EXPECT_FALSE(Meet(scene.counter->box, scene.next->box, 0))
            << Show(*scene.counter) << " meets " << Show(*scene.next);
    }
}

// A milestone's medal slides in from the left with its "Next" line and holds there for about three seconds:
// its ring and its medal lie on the window in the left column, left of the board's frame, the medal inside
// the ring, and hide nothing the player reads: no text of the board (the line, the coin counter, "HIGH
// SCORE" and the best score under it, or "NEW BEST SCORE", the score panel's), no button and no panel.
TEST(ScreenLayout, TheMilestonesMedalHoldsInTheLeftColumnOverNothingThePlayerReads) {
    struct Case {
        int milestone, best, score;
    };
    // The first milestone, the widest "Next" line, "MAX"; under a best score and past it.
    const Case cases[] = {{0, 98765, 25000}, {13, 987654, 450000}, {14, 987654, 500000},
                          {0, 20000, 25000}, {13, 400000, 450000}, {14, 400000, 500000}};
    for (int art : {600, 768, 1200}) {
        ArtSetApp set(art);
        ASSERT_EQ(set.Error(), "");
        for (const Case& c : cases) {
            SCOPED_TRACE("art " + std::to_string(art) + " milestone " + std::to_string(c.milestone) +
                         " best " + std::to_string(c.best) + " score " + std::to_string(c.score));
            MedalScene scene(set.app, c.milestone, c.best, c.score);
            const DrawnBox* ring = nullptr;
            const DrawnBox* medal = nullptr;
            const DrawnBox* frame = nullptr;
            for (const DrawnBox& box : scene.screen.boxes) {
                if (box.image == IMAGE_INGAMEUI_NORMAL_STAR_FRAME) ring = &box;
                if (box.image == IMAGE_INGAMEUI_STAR_MEDALS) medal = &box;
                if (box.image == IMAGE_INGAMEUI_TOP_FRAME) frame = &box;
            }
            ASSERT_NE(scene.counter, nullptr);
            ASSERT_NE(scene.next, nullptr);
            ASSERT_NE(ring, nullptr);
            ASSERT_NE(medal, nullptr);
            ASSERT_NE(frame, nullptr);
            const bool beaten = c.score > c.best;
            bool highScore = false, bestShown = false, newBest = false;
            for (const ShownText& t : scene.texts) {
                highScore = highScore || t.text == L"HIGH SCORE";
                bestShown = bestShown || t.text == FormatThousands(c.best);
                newBest = newBest || t.text == L"NEW BEST SCORE";
            }
            EXPECT_EQ(highScore, !beaten);
            EXPECT_EQ(bestShown, !beaten);
            EXPECT_EQ(newBest, beaten);
            const Rect window(0, 0, set.app.mWidth, set.app.mHeight);
            const Rect ringShown = Shown(*ring), medalShown = Shown(*medal);
            EXPECT_TRUE(Within(ringShown, window)) << Describe(*ring);
            EXPECT_TRUE(Within(medalShown, window)) << Describe(*medal);
            EXPECT_TRUE(Within(medalShown, ringShown)) << Describe(*medal) << " outside " << Describe(*ring);
            EXPECT_LE(ringShown.mX + ringShown.mWidth, frame->rect.mX)
                << Describe(*ring) << ", " << Describe(*frame);
            for (const ShownText& t : scene.texts)
                EXPECT_FALSE(Meet(ringShown, t.box, 0)) << Describe(*ring) << " meets " << Show(t);
            for (const DrawnBox& box : scene.screen.boxes) {
                if (box.image != IMAGE_INGAMEUI_TOP_WIDGET &&
                    box.image != IMAGE_INGAMEUI_BOTTOM_WIDGET_ZARN &&
                    box.image != IMAGE_INGAMEUI_HINT_BUTTON_ZARN &&
                    box.image != IMAGE_INGAMEUI_MENU_BUTTON_ZARN &&
                    box.image != IMAGE_INGAMEUI_RESET_BUTTON_ZARN && box.image != IMAGE_INGAMEUI_COIN_SLOT &&
                    box.image != IMAGE_INGAMEUI_COIN_CATCHER)
                    continue;
                EXPECT_FALSE(Meet(ringShown, Shown(box), 0)) << Describe(*ring) << " meets " << Describe(box);
            }
        }
    }
}

// The shop's rows write their prices (or the games left) 30 below each row, across the panel's bottom
// edge: each text stands wholly on the panel's picture, opaque under every one of its letters, so a grey
// price reads on the panel's dark body and not on whatever backdrop lies behind the shop.
TEST(ScreenLayout, TheShopsPricesStandOnItsPanel) {
    for (int art : {600, 768, 1200}) {
        SCOPED_TRACE("art " + std::to_string(art));
        ArtSetApp set(art);
        ASSERT_EQ(set.Error(), "");
        ASSERT_NE(IMAGE_BOOSTBAR_BKG, nullptr);
        DrawnBoxes screen(set.app.mWidth, set.app.mHeight);
        std::vector<ShownText> texts;
        {
            NotingFonts fonts;
            BoostWidget shop(false);
            shop.Resize(ScaleForArtRes(800) - IMAGE_BOOSTBAR_BKG->mWidth / 2, ScaleForArtRes(50),
                        IMAGE_BOOSTBAR_BKG->mWidth, IMAGE_BOOSTBAR_BKG->mHeight);
            gSurface = &screen;
            gTexts = &texts;
            {
                std::unique_ptr<Graphics> g = screen.Begin();
                g->Translate(shop.mX, shop.mY);
                WidgetFlagsMod flags;
                flags.mFlags = FlagDraw;
                shop.DrawAll(flags, g.get());
            }
            gSurface = nullptr;
            gTexts = nullptr;
        }
        const DrawnBox* panel = nullptr;
        for (const DrawnBox& box : screen.boxes)
            if (box.image == IMAGE_BOOSTBAR_BKG) panel = &box;
        ASSERT_NE(panel, nullptr);
        MemoryImage* picture = IMAGE_BOOSTBAR_BKG;
        int prices = 0;
        for (const ShownText& t : texts) {
            // The rows' numbers; the coin tab's balance stands above the panel's top.
            if (t.text.empty() || !std::iswdigit(t.text[0]) || t.box.mY < panel->rect.mY) continue;
            ++prices;
            int clear = 0;
            for (int y = t.box.mY; y < t.box.mY + t.box.mHeight; ++y)
                for (int x = t.box.mX; x < t.box.mX + t.box.mWidth; ++x) {
                    const int px = x - panel->rect.mX, py = y - panel->rect.mY;
                    const bool inside = px >= 0 && py >= 0 && px < picture->mWidth && py < picture->mHeight;
                    clear += !inside || (picture->GetBits()[py * picture->mWidth + px] >> 24) < 200;
                }
            EXPECT_EQ(clear, 0) << Show(t) << " over " << Describe(*panel);
        }
        EXPECT_EQ(prices, 5);
    }
}

// After a game the shop comes in animated: its panel slides down, then its rows bounce one after another to
// half as big again about their middles, drawn over the coin tab. At no update of the entrance does a row
// reach the balance written on the tab, nor the "BUY BOOSTS" that blinks in its place while a boost is
// affordable: inside the pixels either of them covers, the shop drawn with its rows is the shop drawn
// without them.
TEST(ScreenLayout, TheShopsBouncingRowsLeaveItsBalanceInSight) {
    for (int art : {600, 768, 1200}) {
        ArtSetApp set(art);
        ASSERT_EQ(set.Error(), "");
        TestGameApp& app = set.app;
        ASSERT_NE(IMAGE_BOOSTBAR_BKG, nullptr);
        for (int& uses : app.profile.offlineBoostGames)
            uses = 0;
        constexpr int kEnough = 1234567;
        for (int coins : {0, kEnough}) {
            SCOPED_TRACE("art " + std::to_string(art) + ", " + std::to_string(coins) + " coins");
            BoostWidget shop(true);
            const int width = IMAGE_BOOSTBAR_BKG->mWidth;
            shop.Resize(ScaleForArtRes(800) - width / 2, ScaleForArtRes(50), width,
                        IMAGE_BOOSTBAR_BKG->mHeight);
            auto render = [&](MemoryImage& picture, bool rows, int balance) {
                app.profile.stats[Stat::Coins] = balance;
                for (BoostWidgetButton* row : shop.buttons)
                    row->SetVisible(rows);
                picture.Create(app.mWidth, app.mHeight);
                Graphics g(&picture);
                g.Translate(shop.mX, shop.mY);
                WidgetFlagsMod flags;
                flags.mFlags = FlagDraw;
                shop.DrawAll(flags, &g);
                for (BoostWidgetButton* row : shop.buttons)
                    row->SetVisible(true);
                app.profile.stats[Stat::Coins] = coins;
            };
            app.profile.stats[Stat::Coins] = coins;
            Rect balance;      // where the balance or BUY BOOSTS shows, once the tab is at rest
            MemoryImage blank; // the tab at rest with no text on it (BUY BOOSTS between two blinks)
            bool blankTaken = false, buyTaken = false;
            int checked = 0, bouncing = 0;
            for (int update = 0; update < 320; ++update) {
                ++app.mUpdateCount;
                shop.Update();
                for (BoostWidgetButton* row : shop.buttons)
                    row->Update();
                if (shop.catcherDrop.IsActive() || shop.catcherDrop.GetValue() != 0) continue;
                const int blink = shop.mUpdateCnt % 30;
                if (!blankTaken && shop.mUpdateCnt < 300 && blink <= 10) {
                    render(blank, false, kEnough);
                    MemoryImage counter;
                    render(counter, false, 0);
                    GrowByDifferences(balance, blank, counter);
                    blankTaken = true;
                } else if (blankTaken && !buyTaken && shop.mUpdateCnt < 300 && blink > 10) {
                    MemoryImage buy;
                    render(buy, false, kEnough);
                    GrowByDifferences(balance, blank, buy);
                    buyTaken = true;
                }
                if (!buyTaken) continue;
                ASSERT_GT(balance.mWidth, 0);
                MemoryImage with, without;
                render(with, true, coins);
                render(without, false, coins);
                int covered = 0;
                for (int y = balance.mY; y < balance.mY + balance.mHeight; ++y)
                    for (int x = balance.mX; x < balance.mX + balance.mWidth; ++x)
                        covered +=
                            with.GetBits()[y * with.mWidth + x] != without.GetBits()[y * without.mWidth + x];
                EXPECT_EQ(covered, 0)
                    << "pixels of the balance (" << balance.mX << "," << balance.mY << ") " << balance.mWidth
                    << "x" << balance.mHeight << " covered at update " << shop.mUpdateCnt;
                ++checked;
                for (BoostWidgetButton* row : shop.buttons)
                    bouncing += row->bounce.GetValue() != 1.0;
                if (covered) break;
            }
            EXPECT_GT(checked, 0);
            EXPECT_GT(bouncing, 0) << "the rows bounced while the balance was watched";
        }
    }
}

} // namespace
} // namespace Sorvan::Test
