#include "framework/core/ModVal.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/GraphicsRecorder.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widget/ButtonWidget.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/Background.h"
#include "game/board/Board.h"
#include "game/board/BoardArt.h"
#include "game/board/BoardDrawUtil.h"
#include "game/board/Effects.h"
#include "game/board/LightningZap.h"
#include "game/board/Points.h"
#include "game/board/ZarnBoard.h"
#include "game/common/GameDrawUtils.h"
#include "game/resources/ResourceIds.h"
#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/game/BoardPicture.h"
#include "tests/support/game/RecordedGame.h"
#include "tests/support/game/RecordingFont.h"
#include "tests/support/game/TestGameApp.h"
#include "tools/board-bot/BotGame.h"
#include "tools/board-bot/PlaceholderBoardArt.h"

#include <gtest/gtest.h>

#include <tuple>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace Sorvan::Test {

using Testing::RecordingImage;

namespace {

int Count(const std::vector<std::string>& calls, const std::string& prefix) {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) {
        return c.compare(0, prefix.size(), prefix) == 0;
    }));
}

bool Has(const std::vector<std::string>& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

class LoggingBoard;

// The game of a LoggingBoard: its pause and points factor are the board's to set.
class LoggingGame : public BotGame {
public:
    bool AllowsPause() override;
    float GetPointsFactor() override;
};

// A board that notes which gems its two passes draw, and may allow pausing.
class LoggingBoard : public BotBoard {
public:
    LoggingBoard() : BotBoard(std::make_unique<LoggingGame>()) {}
    void DrawPieceShadow(Graphics* g, Piece* gem) override {
        shadows.push_back(gem->id);
        BotBoard::DrawPieceShadow(g, gem);
    }
    void DrawPiece(Graphics* g, Piece* gem, float scale) override {
        pieces.push_back(gem->id);
        BotBoard::DrawPiece(g, gem, scale);
    }

    std::vector<int> shadows, pieces;
    bool allowPause = false;
    float pointsFactor = 1.0f;
};

bool LoggingGame::AllowsPause() {
    return static_cast<const LoggingBoard*>(screen)->allowPause;
}

float LoggingGame::GetPointsFactor() {
    return static_cast<const LoggingBoard*>(screen)->pointsFactor;
}

// The game application, noting the coin counters it is asked to draw.
class DrawingApp : public TestGameApp {
public:
    ~DrawingApp() override { Background::WaitForAllLoads(); }
    void DrawCoinCounter(int x, Graphics*, int amount, int y, bool silver) override {
        coinCounters.push_back(std::to_string(amount) + "@" + std::to_string(x) + "," + std::to_string(y) +
                               (silver ? " silver" : ""));
    }
    std::vector<std::string> coinCounters;
};

// A backdrop whose still picture is a plain grey 200 x 30 image.
class FlatBackground : public Background {
public:
    explicit FlatBackground(int width = 200, int height = 30)
        : Background("images\\1200\\backgrounds\\tide.qan") {
        picture.Create(width, height);
        std::fill(picture.GetBits(), picture.GetBits() + width * height, 0xFF808080u);
        picture.BitsChanged();
    }
    MemoryImage* GetFlatImage() override { return &picture; }
    MemoryImage picture;
};

// The game application at art 600 in an 800 x 600 window, the placeholder pictures and recording
// fonts in the board's art table, and a board showing a calm picture.
class BoardDrawing : public ::testing::Test {
protected:
    BoardDrawing() : placeholder(600) {
        app.mArtRes = 600;
        app.mWidth = 800;
        app.mHeight = 600;
        BoardArt& art = GetBoardArt();
        art = BoardArt();
        placeholder.Install(art);
        art.huge = &huge;
        art.timerLarge = &timerLarge;
        art.timerSmall = &timerSmall;
        art.speedText = &speedText;
        art.speedScore = &speedScore;
        art.multiplier = &multiplierFont;
        art.score = &scoreFont;
        art.tooltip = &tooltipFont;
        board = std::make_unique<LoggingBoard>();
        board->Resize(0, 0, 800, 600);
        board->game->tipsSeenMask = ~0u;
        SetBoardPicture(*board->game, NoMovePicture());
    }
    ~BoardDrawing() override { GetBoardArt() = BoardArt(); }

    std::vector<std::string> Draw(void (Board::*pass)(Graphics*)) {
        RecordingImage dest(800, 600);
        Graphics g(&dest);
        (board.get()->*pass)(&g);
        return dest.mCalls;
    }
    std::vector<std::string> DrawOverlay() {
        RecordingImage dest(800, 600);
        Graphics g(&dest);
        board->DrawOverlay(&g, 1);
        return dest.mCalls;
    }
    std::vector<std::string> DrawPiece(Piece* gem) {
        RecordingImage dest(800, 600);
        Graphics g(&dest);
        board->DrawPiece(&g, gem, 1.0f);
        return dest.mCalls;
    }

    DrawingApp app;
    PlaceholderBoardArt placeholder;
    std::vector<std::string> text;
    RecordingFont huge{text, "huge"}, timerLarge{text, "large"}, timerSmall{text, "small"},
        speedText{text, "chain"}, speedScore{text, "speed"}, multiplierFont{text, "mult"},
        scoreFont{text, "score"}, tooltipFont{text, "tip"};
    std::unique_ptr<LoggingBoard> board;
};

TEST_F(BoardDrawing, TheTimerShowsWholeSecondsRoundedUpInTheBottomFrame) {
    board->timeLimit = 61;
    const struct {
        int left;
        const char* shown;
    } cases[] = {{0, "0:00"}, {1, "0:01"}, {5999, "1:00"}, {6000, "1:00"}, {6001, "1:01"}};
    for (const auto& c : cases) {
        board->game->activeTicks = 6100 + 250 - c.left;
        ASSERT_EQ(board->game->GetTicksLeft(), c.left);
        text.clear();
        Draw(&Board::DrawTimer);
        // Centred on ScaleForArtRes(1036) = 518 at ScaleForArtRes(1127) + ScaleForArtRes(16); "m:ss" is 40
        // pixels wide.
        EXPECT_EQ(text,
                  std::vector<std::string>{std::string("small:") + c.shown + "@498,571[255,255,255,255]"});
    }
    board->timerCurve.SetFixed(1.0);
    text.clear();
    Draw(&Board::DrawTimer);
    EXPECT_EQ(text, std::vector<std::string>{"large:1:01@498,265[255,255,255,255]"});

    for (auto hide : {+[](LoggingBoard& b) { b.timerCurve.SetFixed(-0.5); },
                      +[](LoggingBoard& b) { b.game->watchingWebReplay = true; },
                      +[](LoggingBoard& b) { b.timeLimit = 0; }}) {
        hide(*board);
        text.clear();
        Draw(&Board::DrawTimer);
        EXPECT_TRUE(text.empty());
    }
}

TEST_F(BoardDrawing, GemsAtRestUseThePreRenderedStepOfTheirScale) {
    Piece* gem = board->game->GetPieceAt(0, 0);
    const BoardArt& art = GetBoardArt();
    const struct {
        double scale;
        int step;
        const char* at;
    } cases[] = {{1.0, 7, "(262,37)"}, {1.5, 0, "(234,9)"}, {0.5, 11, "(278,53)"}, {0.001, 14, "(290,65)"}};
    for (const auto& c : cases) {
        gem->scaleCurve.SetFixed(c.scale);
        int size = art.prerendered[gem->colour][c.step]->mWidth;
        std::string blt =
            std::string("Blt") + c.at + "(0,0," + std::to_string(size) + "," + std::to_string(size) + ")";
        std::vector<std::string> calls = DrawPiece(gem);
        EXPECT_EQ(Count(calls, blt), 1) << c.scale << ": " << ::testing::PrintToString(calls);
    }
}

TEST_F(BoardDrawing, ShadowsOnlyForMovingAndSpecialGemsNeverForADivurAdaz) {
    Piece* plain = board->game->GetPieceAt(0, 0);
    Piece* spinning = board->game->GetPieceAt(0, 1);
    Piece* divur = board->game->GetPieceAt(0, 2);
    Piece* varo = board->game->GetPieceAt(0, 3);
    Piece* detonator = board->game->GetPieceAt(0, 4);
    spinning->spin = 0.3f;
    divur->kind |= KIND_DIVUR_ADAZ;
    divur->spin = 0.5f;
    varo->kind |= KIND_VARO_RADE;
    detonator->kind = KIND_DETONATOR;
    detonator->colour = -1;
    Draw(&Board::DrawCounters);
    EXPECT_EQ(board->shadows, (std::vector<int>{spinning->id, varo->id, detonator->id}));
    (void)plain;
    // Every gem is drawn once, in row order.
    EXPECT_EQ(board->pieces.size(), 64u);
}

TEST_F(BoardDrawing, TheMovedGemLiesAboveTheOtherForTheWholeSwap) {
    Piece* a = board->game->GetPieceAt(2, 2);
    Piece* b = board->game->GetPieceAt(2, 3);
    SwapAnim swap;
    swap.pieceA = a;
    swap.pieceB = b;
    board->game->swapAnims.push_back(swap);
    Draw(&Board::DrawCounters);
    ASSERT_EQ(board->pieces.size(), 64u);
    EXPECT_EQ(board->pieces[62], b->id);
    EXPECT_EQ(board->pieces[63], a->id);
    EXPECT_EQ(std::count(board->pieces.begin(), board->pieces.end(), a->id), 1);
    // Both swapping gems cast a shadow.
    EXPECT_EQ(board->shadows, (std::vector<int>{a->id, b->id}));
}

// The counters' shadow colour is a tweak of the overlay's source (426): once the counters are drawn, a
// tweaking tool finds it there.
TEST_F(BoardDrawing, TheCountersShadowColourIsATweak) {
    GetBoardArt().popupCount = &huge;
    Draw(&Board::DrawCountPopups);
    std::string source;
    for (const auto& entry : GetModValSourcePaths())
        if (entry.first.ends_with("BoardOverlay.cpp")) source = entry.first;
    ASSERT_FALSE(source.empty());
    bool found = false;
    for (int line = 1; line < 5000 && !found; ++line)
        found = IsModValRegistered((kModValPrefix + source + "426," + std::to_string(line)).c_str());
    EXPECT_TRUE(found);
}

// A gem falling into the top row is drawn whole, over the top frame: at art 600 its upper half shows
// above the grid's top edge (y 37) as its lower half shows inside the grid.
TEST_F(BoardDrawing, AFallingGemShowsWholeAboveTheGridsTopEdge) {
    Piece* gem = board->game->GetPieceAt(0, 3);
    gem->y = 0;        // half above the grid, on its way into row 0
    gem->spin = 0.25f; // with its shadow
    MemoryImage dest;
    dest.Create(800, 600);
    Graphics g(&dest);
    board->DrawPieces(&g, false);
    const uint32_t* bits = dest.GetBits();
    int left = static_cast<int>(gem->x / 2), above = 0, inside = 0;
    for (int y = 0; y < 70; ++y)
        for (int x = left; x < left + 64; ++x)
            (y < 37 ? above : inside) += bits[y * 800 + x] >> 24 != 0;
    EXPECT_GT(above, 300);
    EXPECT_GT(inside, 300);
}

// A rewind replays the recorded gem pass as it was drawn: the falling gem comes back whole, its upper
// half above the grid's top edge too. Where no gem was drawn the rewound picture holds only the
// rewind's full-width tint and noise lines, so each row is one colour there.
TEST_F(BoardDrawing, TheRewindReplaysAFallingGemWhole) {
    GraphicsRecorder recorder;
    gGraphicsRecorder = &recorder;
    Piece* gem = board->game->GetPieceAt(0, 3);
    gem->y = 0;
    board->recorderRecordRequested = true;
    MemoryImage live;
    live.Create(800, 600);
    Graphics liveG(&live);
    board->DrawCounters(&liveG);
    ASSERT_TRUE(recorder.HasOperations());

    board->game->rewinding = true;
    board->game->recorderLayer = recorder.GetLastLayer();
    MemoryImage dest;
    dest.Create(800, 600);
    Graphics g(&dest);
    board->DrawPlaybackScreen(&g);
    gGraphicsRecorder = nullptr;
    const uint32_t* bits = dest.GetBits();
    int left = static_cast<int>(gem->x / 2), above = 0, inside = 0;
    for (int y = 0; y < 70; ++y)
        for (int x = left; x < left + 64; ++x)
            (y < 37 ? above : inside) += bits[y * 800 + x] != bits[y * 800 + 5];
    EXPECT_GT(above, 300);
    EXPECT_GT(inside, 300);
}

// Each of the four hint arrows points away from the hinted gem: along its side's outward direction the
// arrow is wide next to the gem and narrow at its far end. The arrows are told from the rest of the
// picture as what changes when their opacity goes from 0 to 1.
TEST_F(BoardDrawing, TheFourHintArrowsPointOutFromTheGem) {
    Piece* gem = board->game->GetPieceAt(3, 3);
    auto draw = [&](double opacity) {
        gem->hintArrowCurve.SetFixed(opacity);
        gem->hintDistanceCurve.SetFixed(80);
        MemoryImage dest;
        dest.Create(800, 600);
        Graphics g(&dest);
        board->DrawCounters(&g);
        return std::vector<uint32_t>(dest.GetBits(), dest.GetBits() + 800 * 600);
    };
    std::vector<uint32_t> with = draw(1), without = draw(0);
    // At art 600 the arrows (20 px) lie 30 to 50 px from the gem's centre.
    int cx = static_cast<int>((gem->x + 64) / 2), cy = static_cast<int>((gem->y + 64) / 2);
    auto width = [&](int ux, int uy, int t) {
        int n = 0;
        for (int s = -14; s <= 14; ++s) {
            int x = cx + ux * t - uy * s, y = cy + uy * t + ux * s;
            n += with[y * 800 + x] != without[y * 800 + x];
        }
        return n;
    };
    const int sides[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    for (const auto& u : sides) {
        int nearWidth = width(u[0], u[1], 33), farWidth = width(u[0], u[1], 47);
        EXPECT_GE(nearWidth, 10) << u[0] << "," << u[1];
        EXPECT_GT(nearWidth, farWidth + 6) << u[0] << "," << u[1];
    }
}

TEST_F(BoardDrawing, CoinsShowOnlyOnFullyOpaqueUnscaledGems) {
    Piece* gem = board->game->GetPieceAt(1, 1);
    gem->kind |= KIND_COIN;
    // The coin and its shadow are the only stretched draws of a gem at rest.
    EXPECT_EQ(Count(DrawPiece(gem), "StretchBlt"), 2);
    gem->selected = true;
    EXPECT_EQ(Count(DrawPiece(gem), "StretchBlt"), 1); // no shadow under a selected gem's coin
    gem->selected = false;
    gem->spin = 0.5f;
    EXPECT_EQ(Count(DrawPiece(gem), "StretchBlt"), 1); // nor once the coin has turned off cel 0
    gem->spin = 0;
    gem->alphaCurve.SetFixed(0.99);
    EXPECT_EQ(Count(DrawPiece(gem), "StretchBlt"), 0);
    gem->alphaCurve.SetFixed(1.0);
    gem->scaleCurve.SetFixed(0.9);
    EXPECT_EQ(Count(DrawPiece(gem), "StretchBlt"), 0);
}

TEST_F(BoardDrawing, TheFrameGlowsOverTheLastTenSecondsAndFadesAfterTheEnd) {
    board->timeLimit = 60;
    board->game->tickCount = 0; // sin(0) = 0: the glow is 127 x p
    const struct {
        int activeTicks;
        int glow; // -1: no glow pass
    } cases[] = {{250, -1},  {250 + 5000, -1}, {250 + 5500, 63}, {6250, 127},
                 {6350, 63}, {6450, 0},        {7000, 0}};
    for (const auto& c : cases) {
        board->game->activeTicks = c.activeTicks;
        std::vector<std::string> calls;
        for (const std::string& call : Draw(&Board::DrawFrame))
            if (call.rfind("Blt", 0) == 0) calls.push_back(call);
        std::string colour = "[" + std::to_string(c.glow) + "," + std::to_string(c.glow) + "," +
                             std::to_string(c.glow) + ",255]1";
        if (c.glow < 0) {
            EXPECT_EQ(calls.size(), 2u) << c.activeTicks;
        } else {
            ASSERT_EQ(calls.size(), 4u) << c.activeTicks;
            EXPECT_NE(calls[2].find(colour), std::string::npos) << calls[2];
            EXPECT_NE(calls[3].find(colour), std::string::npos) << calls[3];
        }
    }
    board->game->streamPlayback = true;
    board->game->ticksLeftShown = 0;
    board->game->activeTicks = 6250;
    EXPECT_EQ(Count(Draw(&Board::DrawFrame), "Blt"), 4);
    EXPECT_EQ(Count(Draw(&Board::DrawFrame), "Blt(259,25)(0,0,530,12)[0,0,0,255]1"), 1);
}

TEST_F(BoardDrawing, TheKeyboardCursorHidesWhileAGemIsSelected) {
    board->highlightCol = 2;
    board->highlightRow = 3;
    // At ScaleForArtRes(524 + 2 x 128), ScaleForArtRes(75 + 3 x 128), over the gem's own 64-pixel picture
    // there.
    EXPECT_EQ(Count(Draw(&Board::DrawCounters), "Blt(390,229)(0,0,64,64)"), 2);
    board->game->GetPieceAt(5, 5)->selected = true;
    EXPECT_EQ(Count(Draw(&Board::DrawCounters), "Blt(390,229)(0,0,64,64)"), 1);
}

TEST_F(BoardDrawing, NothingOfTheBoardIsDrawnAtFadeZeroNotEvenItsButtons) {
    ButtonWidget button(0, nullptr);
    button.Resize(10, 10, 100, 40);
    board->AddWidget(&button);
    app.mWidgetManager->AddWidget(board.get());
    RecordingImage shown(800, 600);
    Graphics g(&shown);
    app.mWidgetManager->DrawAllTo(&g);
    EXPECT_GT(shown.mCalls.size(), 64u);
    board->fadeCurve.SetFixed(0);
    RecordingImage hidden(800, 600);
    Graphics g2(&hidden);
    app.mWidgetManager->DrawAllTo(&g2);
    // The manager's own walk saves and restores the state; nothing is drawn.
    EXPECT_EQ(hidden.mCalls, (std::vector<std::string>{"PushState", "PopState"}));
    board->RemoveWidget(&button);
    board->game->gameOverTicks = 1; // nothing to save
    app.mWidgetManager->RemoveWidget(board.get());
}

TEST_F(BoardDrawing, TheReplaySignBlinksEveryTwentyUpdates) {
    board->game->replaying = true;
    std::string shown;
    for (int n = 0; n < 40; n += 5) {
        app.mUpdateCount = n;
        shown += Draw(&Board::DrawPlaybackScreen).empty() ? '.' : 'R';
    }
    EXPECT_EQ(shown, "RR..RR..");
    board->game->rewinding = true; // while the pictures rewind the sign gives way to the noise
    app.mUpdateCount = 0;
    EXPECT_EQ(Count(Draw(&Board::DrawPlaybackScreen), "Blt"), 0);
}

TEST_F(BoardDrawing, TheChainPictureShowsTheChainAndItsBoundedBonus) {
    board->game->zurazodGlow.SetFixed(1);
    const struct {
        int chain, last;
        float factor;
        std::vector<std::string> expected;
    } cases[] = {
        {1, 0, 1, {"chain:1 MATCH CHAIN@", "speed:SPEED +40@"}},
        {9, 0, 1, {"chain:9 MATCH CHAIN@", "speed:SPEED +200@"}},
        {15, 0, 1, {"chain:15 MATCH CHAIN@", "speed:SPEED +200@"}},
        {9, 0, 5, {"chain:9 MATCH CHAIN@", "speed:SPEED +1000@"}},
        {0, 6, 1, {"chain:6 MATCH CHAIN@"}},
    };
    for (const auto& c : cases) {
        board->game->speedLevel = c.chain;
        board->game->speedLevelLast = c.last;
        board->pointsFactor = c.factor;
        text.clear();
        board->RenderSpeedImage();
        ASSERT_EQ(text.size(), c.expected.size()) << ::testing::PrintToString(text);
        for (size_t i = 0; i < text.size(); ++i)
            EXPECT_EQ(text[i].rfind(c.expected[i], 0), 0u) << text[i];
    }
    board->game->zurazodGlow.SetFixed(0);
    text.clear();
    board->RenderSpeedImage();
    EXPECT_TRUE(text.empty());
}

// On the timed board every link of a chain earns five times its base bonus, and the picture shows what
// the link earned, not the board's pace.
TEST_F(BoardDrawing, TheTimedBoardsChainPictureShowsThePointsEachLinkEarns) {
    ZarnBoard zarn;
    zarn.game->tipsSeenMask = ~0u;
    SetBoardPicture(*zarn.game, NoMovePicture());
    zarn.game->lastMatchTick = 0;
    zarn.game->speedWindow = 50;
    std::vector<std::string> shown, earned;
    for (int link = 1; link <= 10; ++link) {
        zarn.game->idleTicks = zarn.game->lastMatchTick + 50;
        zarn.ShowPoints(700, 400, 50, Color::White, zarn.game->nextGroupId++, true, true, -1);
        const int before = zarn.game->score;
        zarn.game->AwardSpeedBonus(nullptr);
        zarn.pointsManager->Update();
        earned.push_back("speed:SPEED +" + std::to_string(zarn.game->score - before) + "@");
        zarn.game->zurazodGlow.SetFixed(1);
        text.clear();
        zarn.RenderSpeedImage();
        ASSERT_EQ(text.size(), 2u) << ::testing::PrintToString(text);
        shown.push_back(text[1].substr(0, text[1].find('@') + 1));
    }
    EXPECT_EQ(earned.front(), "speed:SPEED +200@");
    EXPECT_EQ(earned.back(), "speed:SPEED +1000@");
    EXPECT_EQ(shown, earned);
}

// The chain pictures are always drawn blended: their transparency flags stay set whatever they hold,
// the colour picture too, which its fill leaves opaque.
TEST_F(BoardDrawing, TheChainPicturesAreAlwaysBlended) {
    board->game->zurazodGlow.SetFixed(1);
    board->RenderSpeedImage();
    for (MemoryImage* image : board->speedImages) {
        image->CommitBits();
        EXPECT_TRUE(image->mHasTrans);
        EXPECT_TRUE(image->mHasAlpha);
    }
}

// The chain picture (180 x 45 at art 600) writes the chain's line centred on x 90 with its baseline at 50
// (180 and 100 of the 1200-line art), whatever its length, and the bonus centred on the picture's middle
// at 25 (50 of the art).
TEST_F(BoardDrawing, TheChainPicturesLinesStandAtTheirPlaces) {
    board->game->zurazodGlow.SetFixed(1);
    board->pointsFactor = 1;
    EXPECT_EQ(board->speedImages[0]->mWidth, 180);
    EXPECT_EQ(board->speedImages[0]->mHeight, 45);
    const struct {
        int chain;
        std::vector<std::string> expected;
    } cases[] = {
        // 13 and 14 characters of 10 pixels: 130 and 140 wide, never narrowed
        {5, {"chain:5 MATCH CHAIN@25,50[255,255,255,255]", "speed:SPEED +120@40,25[255,255,255,255]"}},
        {15, {"chain:15 MATCH CHAIN@20,50[255,255,255,255]", "speed:SPEED +200@40,25[255,255,255,255]"}},
    };
    for (const auto& c : cases) {
        board->game->speedLevel = c.chain;
        text.clear();
        board->RenderSpeedImage();
        EXPECT_EQ(text, c.expected);
    }
}

TEST(ChainWipe, FillsTheTextWithTheEffectsColoursFromTheLeft) {
    EXPECT_EQ(ChainWipeLimit(1.0, 180), 198);
    EXPECT_LT(ChainWipeLimit(0.5, 180), 0);
    EXPECT_EQ(ChainWipeLimit(0.75, 200), static_cast<int>((-0.95 + 1.8 * 0.75) * 200));
    MemoryImage chain, colours;
    chain.Create(4, 1);
    colours.Create(4, 1);
    for (int x = 0; x < 4; ++x) {
        chain.GetBits()[x] = x == 1 ? 0x80000080u : 0xFF0000FFu;
        colours.GetBits()[x] = 0xFFE09040u;
    }
    ChainColorWipe(&chain, &colours, 3);
    EXPECT_EQ(chain.GetBits()[0], 0xFFDF8F3Fu); // each channel x 255 / 256
    EXPECT_EQ(chain.GetBits()[1], 0x80704820u); // alpha kept, channels x 128 / 256
    EXPECT_EQ(chain.GetBits()[2], 0xFFDF8F3Fu);
    EXPECT_EQ(chain.GetBits()[3], 0xFF0000FFu); // right of the limit
    ChainColorWipe(&chain, &colours, ChainWipeLimit(0.5, 4));
    EXPECT_EQ(chain.GetBits()[3], 0xFF0000FFu);
}

TEST_F(BoardDrawing, PausedShowsOnlyOnBoardsThatPauseWithItsFade) {
    board->game->pauseTextFade = 0.5f;
    text.clear();
    {
        RecordingImage dest(800, 600);
        Graphics g(&dest);
        board->DrawOverlay(&g, 1);
    }
    EXPECT_EQ(Count(text, "huge:PAUSED"), 0);
    board->allowPause = true;
    for (float fade : {0.0f, 0.5f, 1.0f}) {
        board->game->pauseTextFade = fade;
        text.clear();
        RecordingImage dest(800, 600);
        Graphics g(&dest);
        board->DrawOverlay(&g, 1);
        // "PAUSED" is 60 wide: centred on 518 at ScaleForArtRes(540).
        EXPECT_TRUE(Has(text, "huge:PAUSED@488,270[255,255,255," +
                                  std::to_string(static_cast<int>(fade * 255)) + "]"))
            << ::testing::PrintToString(text);
    }
}

TEST_F(BoardDrawing, TheBadgeFliesThroughTheMiddleOrStraightToThePanelAtTimeUp) {
    board->game->multiplier = 3;
    board->multiplierSource[0] = 500;
    board->multiplierSource[1] = 400;
    board->multiplierColour = Color(255, 0, 0);
    board->multiplierFade.SetDefinition("b+0,1,0.01,1,####         ~~###");
    board->multiplierWhiten.SetFixed(0);
    board->multiplierScale.SetFixed(1);
    board->multiplierHop.SetFixed(0);
    auto front = [&] {
        RecordingImage dest(800, 600);
        Graphics g(&dest);
        board->DrawMultiplier(&g, true);
        return dest.mCalls;
    };
    // The badge cel is 150 x 150 at art 600; its top-left is the path point less 75.
    // G = (250, 200), the middle C = (518, 250), the panel H = (119, 126).
    const struct {
        float v;
        const char* at;
    } through[] = {{0, "(175,125)"}, {0.5f, "(443,175)"}, {1, "(44,51)"}};
    for (const auto& c : through) {
        board->multiplierFly.SetFixed(c.v);
        // The back layer (here fully transparent: no whitening) and the front layer.
        EXPECT_EQ(Count(front(), std::string("Blt") + c.at + "(300,0,150,150)"), 2) << c.v;
    }
    board->game->timeUp = true;
    board->multiplierFly.SetFixed(0.5f);
    // Halfway along the straight line from G to H, scaled 0.292 about itself.
    std::vector<std::string> calls = front();
    ASSERT_EQ(Count(calls, "StretchBlt"), 2) << ::testing::PrintToString(calls);
    std::string last = *std::find_if(calls.rbegin(), calls.rend(),
                                     [](const std::string& c) { return c.rfind("StretchBlt", 0) == 0; });
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(std::sscanf(last.c_str(), "StretchBlt(%d,%d,%d,%d)", &x, &y, &w, &h), 4) << last;
    EXPECT_NEAR(x + w / 2.0, 184, 1.5);
    EXPECT_NEAR(y + h / 2.0, 163, 1.5);
    EXPECT_NEAR(w, 150 * 0.292, 1.5);
    // Over once the fade and the whitening have run.
    board->multiplierFade.SetFixed(1);
    EXPECT_TRUE(front().empty());
}

// A Multiplier Gem collected in play, tick by tick as the update steps the curves: the badge leaves the
// gem, passes the middle of the screen and lands on the panel, inside the window all the way; the panel's
// text is hidden while it flies and reads the new value once it has landed, for good.
TEST_F(BoardDrawing, ACollectedMultiplierFliesFromItsGemToThePanelWhichThenReadsIt) {
    Piece* gem = board->game->GetPieceAt(6, 7); // bottom right: centre (1484, 907) in art pixels
    board->game->OnMultiplierRaised(gem);
    ASSERT_EQ(board->game->multiplier, 2);
    struct Badge {
        bool drawn = false;
        int x = 0, y = 0; // centre of the front layer
    };
    auto front = [&] {
        RecordingImage dest(800, 600);
        Graphics g(&dest);
        board->DrawMultiplier(&g, true);
        Badge b;
        for (const std::string& call : dest.mCalls) {
            int x = 0, y = 0, w = 0, h = 0;
            if (std::sscanf(call.c_str(), "Blt(%d,%d)", &x, &y) == 2) {
                b = {true, x + 75, y + 75}; // the cel is 150 x 150 at art 600
            } else if (std::sscanf(call.c_str(), "StretchBlt(%d,%d,%d,%d)", &x, &y, &w, &h) == 4) {
                b = {true, x + w / 2, y + h / 2};
            }
        }
        return b;
    };
    auto panelText = [&] {
        text.clear();
        RecordingImage dest(800, 600);
        Graphics g(&dest);
        board->DrawMultiplier(&g, false);
        return text;
    };
    Badge first = front();
    ASSERT_TRUE(first.drawn);
    // A blue gem's badge starts 10 higher, a purple one's 12 lower.
    const int dy = gem->colour == 6 ? -10 : gem->colour == 4 ? 12 : 0;
    EXPECT_NEAR(first.x, 742, 1);
    EXPECT_NEAR(first.y, (907 + dy) / 2, 1);
    EXPECT_TRUE(panelText().empty());
    bool passedMiddle = false;
    Badge last = first;
    int ticks = 0;
    for (; ticks < 400; ++ticks) {
        board->game->StepBoardCurves();
        board->StartMultiplierFade();
        Badge b = front();
        if (!b.drawn) break;
        EXPECT_TRUE(b.x >= 0 && b.x < 800 && b.y >= 0 && b.y < 600)
            << "tick " << ticks << ": " << b.x << "," << b.y;
        passedMiddle = passedMiddle || (std::abs(b.x - 518) <= 2 && std::abs(b.y - 250) <= 2);
        if (board->multiplierFly.PeekValue() < 1) EXPECT_TRUE(panelText().empty()) << "tick " << ticks;
        last = b;
    }
    EXPECT_TRUE(passedMiddle);
    // Landed on the panel point H = (119, 126), then faded out there.
    EXPECT_NEAR(last.x, 119, 1);
    EXPECT_NEAR(last.y, 126, 1);
    EXPECT_LT(ticks, 400);
    // "x2" is 20 wide: centred on ScaleForArtRes(241) = 120, at ScaleForArtRes(255) + ScaleForArtRes(20).
    const std::vector<std::string> shown{"mult:x2@110,137[255,255,255,255]"};
    EXPECT_EQ(panelText(), shown);
    for (int i = 0; i < 500; ++i) {
        board->game->StepBoardCurves();
        board->StartMultiplierFade();
    }
    EXPECT_FALSE(front().drawn);
    EXPECT_EQ(panelText(), shown);
}

// In a 3-D web replay both passes draw outside the view's transform and put it back, the back pass
// included, even when it has nothing to draw.
TEST_F(BoardDrawing, TheMultiplierPassesOfA3DWebReplayRestoreTheTransform) {
    Testing::FakeGraphicsHost host;
    Testing::RecordingDevice3D device;
    host.m3D = &device;
    host.mIs3D = true;
    board->game->watchingWebReplay = true;
    board->multiplierFade.SetDefinition("b+0,1,0.01,1,####         ~~###");
    for (int m : {1, 3}) {
        board->game->multiplier = m;
        for (bool front : {false, true}) {
            device.mCalls.clear();
            RecordingImage dest(800, 600);
            Graphics g(&dest);
            ASSERT_NE(g.Get3D(), nullptr);
            board->DrawMultiplier(&g, front);
            std::vector<std::string> transforms;
            for (const std::string& call : device.mCalls)
                if (call.find("Transform") != std::string::npos) transforms.push_back(call);
            EXPECT_EQ(transforms, (std::vector<std::string>{"PopTransformTo", "PushTransform 1"}))
                << "multiplier " << m << (front ? " front" : " back");
        }
    }
    board->game->watchingWebReplay = false;
    device.mCalls.clear();
    RecordingImage dest(800, 600);
    Graphics g(&dest);
    board->DrawMultiplier(&g, false);
    EXPECT_EQ(Count(device.mCalls, "PopTransformTo"), 0);
}

TEST_F(BoardDrawing, TheOverlayDrawsInItsOrderAndTheBannerFadesWithThePause) {
    board->game->gameOverTicks = 5;
    board->gameOverTextScale.SetFixed(1);
    board->gameOverTextAlpha.SetFixed(1);
    board->game->pauseTextFade = 0.5f;
    text.clear();
    RecordingImage dest(800, 600);
    Graphics g(&dest);
    board->DrawOverlay(&g, 1);
    // "GAME OVER" is 90 wide, centred on 518 at ScaleForArtRes(500); alpha 255 x (1 - 0.5).
    EXPECT_TRUE(Has(text, "huge:GAME OVER@473,250[255,255,255,127]")) << ::testing::PrintToString(text);
    board->gameOverTextScale.SetFixed(0);
    text.clear();
    board->DrawOverlay(&g, 1);
    EXPECT_EQ(Count(text, "huge:GAME OVER"), 0);
}

// A restart flashes the PLAY ball's picture (the board's backdrop) additively over the whole backdrop,
// from its left edge off the window: a picture of the backdrop's height as it is, one of half its height
// doubled, as the backdrop draws it. The coin slot carries the coin counter at its middle, never below 0.
TEST_F(BoardDrawing, TheRestartFlashAndTheCoinSlotsCounter) {
    for (auto [width, height, expected] :
         {std::tuple{960, 600, "Blt(0,0)(80,0,800,600)[255,255,255,127]1"},
          std::tuple{480, 300, "StretchBlt(-80,0,960,600)(0,0,480,300)(0,0,800,600)[255,255,255,127]1"}}) {
        FlatBackground backdrop(width, height);
        board->background = &backdrop;
        board->restartFlash.SetFixed(0);
        auto flashes = [&] {
            int n = 0;
            for (const std::string& c : Draw(&Board::Draw))
                n += c == expected;
            return n;
        };
        EXPECT_EQ(flashes(), 0) << height;
        board->restartFlash.SetFixed(0.5);
        EXPECT_EQ(flashes(), 1) << height;
        board->background = nullptr;
        EXPECT_EQ(flashes(), 0) << height;
    }

    BoardArt& art = GetBoardArt();
    MemoryImage slot, catcher;
    slot.Create(60, 60);
    catcher.Create(80, 48);
    art.coinSlot = &slot;
    art.coinCatcher = &catcher;
    art.offsets[&slot] = {60, 1060};
    Draw(&Board::Draw);
    EXPECT_TRUE(app.coinCounters.empty()) << "no slot before the coins come";
    board->coinSlotCurve.SetFixed(1);
    board->game->coinsShown = 42;
    Draw(&Board::Draw);
    board->game->coinsShown = -3;
    Draw(&Board::Draw);
    // The slot at (ScaleForArtRes(60 - 160), ScaleForArtRes(1060)) = (-50, 530), 60 wide; the counter 50
    // below its top.
    EXPECT_EQ(app.coinCounters, (std::vector<std::string>{"42@-20,580", "0@-20,580"}));
    art.coinSlot = art.coinCatcher = nullptr;
}

// The debug readout shows with the application's debug display: the backdrop's name, the update count
// and, while gems still settle, a red square.
TEST_F(BoardDrawing, TheDebugReadoutShowsOnlyWithTheDebugDisplay) {
    FlatBackground backdrop;
    board->background = &backdrop;
    board->game->tickCount = 321;
    board->game->pendingCount = 4;
    text.clear();
    std::vector<std::string> calls = DrawOverlay();
    EXPECT_EQ(Count(text, "tip:"), 0);
    app.mShowFPS = true;
    calls = DrawOverlay();
    EXPECT_TRUE(Has(text, "tip:tide@3,11[255,255,255,255]")) << ::testing::PrintToString(text);
    EXPECT_TRUE(Has(text, "tip:321@760,11[255,255,255,255]")) << ::testing::PrintToString(text);
    EXPECT_TRUE(Has(calls, "FillRect(25,25,25,25)[255,0,0,255]0")) << ::testing::PrintToString(calls);
    board->game->pendingCount = 0;
    calls = DrawOverlay();
    EXPECT_EQ(Count(calls, "FillRect(25,25,25,25)"), 0);
    app.mShowFPS = false;
    board->background = nullptr;
}

// The board on a 3-D display whose device has 4-4-4-4 textures and hands out the board's four effects.
// Each effect writes its parameters and passes into the device's call list, between the draws.
class BoardDrawing3D : public BoardDrawing {
protected:
    BoardDrawing3D() {
        host.m3D = &device;
        host.mIs3D = true;
        device.mFormatFlags = 2;
        device.mDetail = true;
        RenderEffectDefinition** globals[] = {&EFFECT_FRAME_INTERP, &EFFECT_GEM_LIGHT, &EFFECT_GEM_SUN,
                                              &EFFECT_REWIND};
        const char* names[] = {"frame", "light", "sun", "rewind"};
        for (int i = 0; i < 4; ++i) {
            definitions[i].mName = names[i];
            saved[i] = *globals[i];
            *globals[i] = &definitions[i];
            device.mEffects[&definitions[i]] = effects[i].get();
        }
        BoardArt& art = GetBoardArt();
        for (int c = 0; c < 7; ++c) {
            normals[c].Create(64 * 20, 64);
            normals[c].mNumCols = 20;
            art.gemsNormal[c] = &normals[c];
        }
        badge.Create(64 * 4, 64);
        badge.mNumCols = 4;
        streak.Create(64 * 7, 16);
        streak.mNumCols = 7;
        for (MemoryImage*& b : art.multiplierOld)
            b = &badge;
        art.multiplierOldStreak = &streak;
    }
    ~BoardDrawing3D() override {
        EFFECT_FRAME_INTERP = saved[0];
        EFFECT_GEM_LIGHT = saved[1];
        EFFECT_GEM_SUN = saved[2];
        EFFECT_REWIND = saved[3];
    }
    // The device's calls during one draw, less the context switches.
    std::vector<std::string> Calls3D(const std::function<void(Graphics*)>& draw) {
        RecordingImage dest(800, 600);
        Graphics g(&dest);
        device.mCalls.clear();
        draw(&g);
        std::vector<std::string> calls;
        for (const std::string& c : device.mCalls)
            if (c.rfind("Current", 0) != 0 && c.rfind("PrepareImage", 0) != 0) calls.push_back(c);
        return calls;
    }

    Testing::FakeGraphicsHost host;
    Testing::RecordingDevice3D device;
    RenderEffectDefinition definitions[4];
    RenderEffectDefinition* saved[4] = {};
    std::unique_ptr<Testing::RecordingRenderEffect> effects[4] = {
        std::make_unique<Testing::RecordingRenderEffect>("frame", device.mCalls),
        std::make_unique<Testing::RecordingRenderEffect>("light", device.mCalls, 2),
        std::make_unique<Testing::RecordingRenderEffect>("sun", device.mCalls),
        std::make_unique<Testing::RecordingRenderEffect>("rewind", device.mCalls)};
    MemoryImage normals[7], badge, streak;
};

// One gem of the calm picture drawn on the device, in each of the looks the device adds: the blend
// between spin cels, the depth-tested streak of a Multiplier Gem and the three kinds of light.
TEST_F(BoardDrawing3D, EachGemLookDrawsItsOwnCallSequence) {
    // The gem in row 2, column 3 has its corner at art (908, 331), (454, 165) at art 600.
    auto light = [](Piece& gem, float dx, int tag) {
        auto* e = new Effect(FX_LIGHT);
        e->x = gem.x + 64 + dx;
        e->y = gem.y + 64;
        e->z = 0.08f;
        e->alpha = 0.5f;
        e->param0 = 30;
        e->param1 = -0.1f;
        e->scale = 140;
        e->color = Color(255, 140, 48);
        e->lightTag = tag;
        return e;
    };
    // A bolt of a kind from the gem in (row, column), at half brightness.
    auto bolt = [](int row, int column, int kind) {
        return [=](Board& b, Piece&) {
            auto* zap = new LightningZap(&b, b.game->GetPieceAt(row, column), kind);
            zap->flash.SetFixed(0.5);
            b.game->zaps.push_back(zap);
        };
    };
    const struct Case {
        const char* name;
        std::function<void(Board&, Piece&)> set;
        std::vector<std::string> calls;
    } cases[] = {
        {"at rest",
         [](Board&, Piece&) {},
         {"PushState", "Blt(454,165)(0,0,64,64)[255,255,255,255]0", "PushState", "GetEffect light",
          "GetEffect sun", "PopState", "PopState"}},
        {"at rest, half size",
         [](Board&, Piece& gem) { gem.scaleCurve.SetFixed(0.5); },
         {"PushState", "StretchBlt(470,180,32,32)(0,0,64,64)[255,255,255,255]0", "PushState",
          "GetEffect light", "GetEffect sun", "PopState", "PopState"}},
        {"spinning",
         [](Board&, Piece& gem) { gem.spin = 0.2625f; },
         {"PushState", "GetEffect frame", "frame Params(0.05,0,0.25,0)", "frame Begin", "frame pass 0",
          "Blt(454,165)(320,0,64,64)[255,255,255,255]0", "frame End", "PushState", "GetEffect light",
          "GetEffect sun", "PopState", "PopState"}},
        {"spinning on a paused board",
         [](Board& b, Piece& gem) {
             gem.spin = 0.2625f;
             b.game->pauseFade = 0.5f;
         },
         {"PushState", "Blt(454,165)(320,0,64,64)[255,255,255,127]0", "PopState"}},
        {"a Multiplier Gem",
         [](Board& b, Piece& gem) {
             gem.kind |= KIND_MULTIPLIER;
             gem.streakCurve.SetFixed(10);
             b.game->multiplier = 3;
         },
         {"PushState",
          "Blt(454,165)(0,0,64,64)[255,255,255,255]0",
          "PushState",
          "Blt(454,165)(0,0,64,64)[160,160,160,255]1",
          "Blt(454,165)(64,0,64,64)[0,128,0,255]0",
          "PopState",
          "ClearZ",
          "SetAlphaTest 5 0",
          "SetDepthTest 8 1",
          "SetBltDepth 0.25",
          "SetBlendOverride 65535 65535",
          "Blt(454,165)(192,0,64,64)[64,255,64,255]0",
          "Blt(454,165)(128,0,64,64)[255,255,255,255]1",
          "SetAlphaTest 5 0",
          "SetDepthTest 7 0",
          "SetBltDepth 0.5",
          "SetBlendOverride 65535 65535",
          "Blt(454,170)(128,0,64,16)[255,255,255,255]1",
          "SetAlphaTest 8 0",
          "SetDepthTest 8 0",
          "SetBltDepth 0.5",
          "SetBlendOverride 65535 65535",
          "Blt(454,165)(64,0,64,64)[64,255,64,255]0",
          "Blt(454,165)(0,0,64,64)[255,255,255,255]1",
          "PushState",
          "GetEffect light",
          "GetEffect sun",
          "PopState",
          "PopState"}},
        {"a Multiplier Gem played back",
         [](Board& b, Piece& gem) {
             gem.kind |= KIND_MULTIPLIER;
             b.game->multiplier = 3;
             b.game->streamPlayback = true;
         },
         {"PushState", "Blt(454,165)(0,0,64,64)[255,255,255,255]0", "PushState",
          "Blt(454,165)(0,0,64,64)[160,160,160,255]1", "Blt(454,165)(64,0,64,64)[0,128,0,255]0", "PopState",
          "Blt(454,165)(64,0,64,64)[64,255,64,255]0", "Blt(454,165)(0,0,64,64)[255,255,255,255]1",
          "PushState", "GetEffect sun", "PopState", "PopState"}},
        {"a light in reach",
         [&](Board& b, Piece& gem) { b.effectsAbove->AddEffect(light(gem, 30, -1)); },
         {"PushState", "Blt(454,165)(0,0,64,64)[255,255,255,255]0", "PushState", "GetEffect light",
          "light LightPosition(0.0367187,0.5,0.08,0)", "light LightParams(0.5,30,-0.1,0)", "light Begin",
          "light pass 0", "BltF(454,165.5)(0,0,64,64)[255,140,48,255]1", "light pass 1",
          "BltF(454,165.5)(0,0,64,64)[255,140,48,255]1", "light End", "GetEffect sun", "PopState",
          "PopState"}},
        {"the gem's own light",
         [&](Board& b, Piece& gem) { b.effectsAbove->AddEffect(light(gem, 30, gem.id)); },
         {"PushState", "Blt(454,165)(0,0,64,64)[255,255,255,255]0", "PushState", "GetEffect light",
          "GetEffect sun", "PopState", "PopState"}},
        {"a light out of reach",
         [&](Board& b, Piece& gem) { b.effectsAbove->AddEffect(light(gem, 141, -1)); },
         {"PushState", "Blt(454,165)(0,0,64,64)[255,255,255,255]0", "PushState", "GetEffect light",
          "GetEffect sun", "PopState", "PopState"}},
        {"a row bolt one row up",
         bolt(1, 3, 0),
         {"PushState", "Blt(454,165)(0,0,64,64)[255,255,255,255]0", "PushState", "GetEffect light",
          "GetEffect sun", "sun Params(0.0109375,0.21875,0,0.12)", "sun SunVector(0,-0.4,0.15,0)",
          "sun Begin", "sun pass 0", "BltF(454,165.5)(0,0,64,64)[255,255,255,255]1", "sun End", "PopState",
          "PopState"}},
        {"a column bolt one row up",
         bolt(1, 3, 1),
         {"PushState", "Blt(454,165)(0,0,64,64)[255,255,255,255]0", "PushState", "GetEffect light",
          "GetEffect sun", "PopState", "PopState"}},
        {"a column bolt one column right",
         bolt(2, 4, 1),
         {"PushState", "Blt(454,165)(0,0,64,64)[255,255,255,255]0", "PushState", "GetEffect light",
          "GetEffect sun", "sun Params(0.0890625,1.78125,0.15,0)", "sun SunVector(0.4,0,0.15,0)", "sun Begin",
          "sun pass 0", "BltF(454,165.5)(0,0,64,64)[255,255,255,255]1", "sun End", "PopState", "PopState"}},
        {"the sun sweep 42 short of the gem",
         [](Board& b, Piece&) { b.sunSweep.SetFixed(500); },
         {"PushState", "Blt(454,165)(0,0,64,64)[255,255,255,255]0", "PushState", "GetEffect light",
          "GetEffect sun", "sun Params(0.0171875,0.34375,0.025,0.02)",
          "sun SunVector(-0.638322,-0.638322,0.429934,0)", "sun Begin", "sun pass 0",
          "BltF(454,165.5)(0,0,64,64)[255,255,255,255]1", "sun End", "PopState", "PopState"}},
        {"the sun sweep past reach",
         [](Board& b, Piece&) { b.sunSweep.SetFixed(300); },
         {"PushState", "Blt(454,165)(0,0,64,64)[255,255,255,255]0", "PushState", "GetEffect light",
          "GetEffect sun", "PopState", "PopState"}},
    };
    for (const Case& c : cases) {
        SetBoardPicture(*board->game, NoMovePicture());
        Piece* gem = board->game->GetPieceAt(2, 3);
        c.set(*board, *gem);
        std::vector<std::string> calls = Calls3D([&](Graphics* g) { board->DrawPiece(g, gem, 1.0f); });
        EXPECT_EQ(calls, c.calls) << c.name << "\n" << ::testing::PrintToString(calls);
        board->effectsAbove->Clear();
        for (Zap* zap : board->game->zaps)
            delete zap;
        board->game->zaps.clear();
        board->sunSweep = CurvedVal();
        board->game->pauseFade = 0;
        board->game->multiplier = 1;
        board->game->streamPlayback = false;
    }
}

// The exit zoom scales the board and its overlay about the board's middle in one device transform.
TEST_F(BoardDrawing3D, TheExitZoomWrapsTheBoardAndItsOverlayInOneTransform) {
    app.mWidgetManager->AddWidget(board.get());
    auto transforms = [&] {
        std::vector<std::string> t;
        for (const std::string& c : Calls3D([&](Graphics* g) { app.mWidgetManager->DrawAllTo(g); }))
            if (c.find("Transform") != std::string::npos) t.push_back(c);
        return t;
    };
    EXPECT_EQ(transforms(), std::vector<std::string>{});
    board->exitZoom.SetFixed(0.5);
    EXPECT_EQ(transforms(), (std::vector<std::string>{"PushTransform 1 m[0.5,0.5,200,150]", "PopTransform"}));
    board->game->gameOverTicks = 1; // nothing to save
    app.mWidgetManager->RemoveWidget(board.get());
}

// The device grows the banner about (518, 240) while the text keeps its place; the spotlight is one
// quad over the art whose texture coordinates put the hole, 960 / size pixels wide, on the point.
TEST_F(BoardDrawing3D, TheBannerAndTheSpotlightUseTheDevice) {
    text.clear();
    EXPECT_EQ(Calls3D([&](Graphics* g) { board->DrawBannerText(g, L"GAME OVER", 2.0f, 255); }),
              (std::vector<std::string>{"PushState", "PushTransform 1 m[2,2,-518,-240]", "PopTransform",
                                        "PopState"}));
    EXPECT_TRUE(Has(text, "huge:GAME OVER@473,250[255,255,255,255]")) << ::testing::PrintToString(text);
    EXPECT_EQ(Calls3D([&](Graphics* g) { board->DrawSpotlight(g, 400, 300, 0.5f, 2.0f); }),
              (std::vector<std::string>{"SetTextureWrap 0 0", "SetTexture 0 img",
                                        "DrawPrimitive fmt=452 type=5 n=2[0,0,0,127]0 t(0,0)blend (0,0 "
                                        "-0.333333,-0.125) (960,0 1.66667,-0.125) (0,600 -0.333333,1.125) "
                                        "(960,600 1.66667,1.125)",
                                        "SetTexture 0 null"}));
}

// The playback noise on the device: runs down the screen's left column drawn from the board's noise
// generator, as many red runs as five per recorded layer still to rewind (at most 50) and a green one
// per three; a replay that only plays back gets a black column and two to four faint green runs.
TEST_F(BoardDrawing3D, ThePlaybackNoiseRunsDownTheLeftColumn) {
    GraphicsRecorder recorder;
    gGraphicsRecorder = &recorder;
    MemoryImage dot;
    dot.Create(2, 2);
    dot.mFilePath = "dot"; // the recorder keeps only pictures with a name
    {
        RecordingImage scratch(800, 600);
        Graphics g(&scratch);
        recorder.mRecording = true;
        for (int layer = 16; layer <= 20; ++layer) {
            recorder.mCurrentLayer = layer;
            recorder.DrawImage(&dot, &g, 0, 0);
        }
        recorder.mRecording = false;
    }
    board->effectRandom.Seed(77);
    auto fills = [&] {
        std::vector<std::string> f;
        for (const std::string& c : Calls3D([&](Graphics* g) { board->DrawPlaybackScreen(g); }))
            if (c.rfind("FillRect", 0) == 0) f.push_back(c);
        return f;
    };
    // A run as the device gets it: cut at the picture's bottom.
    auto run = [](int y, int h, const char* colour) {
        return "FillRect(0," + std::to_string(y) + ",1," + std::to_string(std::min(h, 600 - y)) + ")" +
               colour;
    };
    // Rewinding layer 20 of 16..20: four layers to go once it is shown, so 20 red runs and 1 green.
    board->game->rewinding = true;
    board->game->recorderLayer = 20;
    MersenneTwister expected = board->effectRandom;
    std::vector<std::string> want{"FillRect(0,0,1,600)[32,16,0,255]0"};
    for (int i = 0; i < 20; ++i) {
        int y = static_cast<int>(expected.Next() % 600);
        want.push_back(run(y, static_cast<int>(expected.Next() % 30) + 30, "[255,0,0,40]0"));
    }
    int y = static_cast<int>(expected.Next() % 600);
    want.push_back(run(y, static_cast<int>(expected.Next() % 10) + 2, "[0,255,0,64]1"));
    EXPECT_EQ(fills(), want);
    // Playing back only.
    board->game->rewinding = false;
    board->game->replaying = true;
    expected = board->effectRandom;
    want = {"FillRect(0,0,1,600)[0,0,0,255]0"};
    for (int i = 0; i < 2 + static_cast<int>(expected.Next() % 3); ++i) {
        y = static_cast<int>(expected.Next() % 600);
        want.push_back(run(y, static_cast<int>(expected.Next() % 6) + 4, "[0,255,0,4]1"));
    }
    EXPECT_EQ(fills(), want);
    EXPECT_GE(want.size(), 3u);
    gGraphicsRecorder = nullptr;
}

// The base board's game, drawn through the board's own art table.
struct BaseBoardGame {
    static constexpr const char* kName = "BaseBoard";
    static BotGameResult Play(TestGameApp& app, uint32_t seed,
                              const std::function<void(Board&)>& afterUpdate) {
        return PlayBotGame(app, seed, 20000, [&](BotBoard& board) { afterUpdate(board); });
    }
};

// The timed board's game with every boost and a best score to beat, so that the icons, the high-score
// panel, the new best score and the medal are drawn too.
struct TimedBoardGame {
    static constexpr const char* kName = "TimedBoard";
    static BotGameResult Play(TestGameApp& app, uint32_t seed,
                              const std::function<void(Board&)>& afterUpdate) {
        std::vector<std::string> log;
        RecordingFont font(log, "timed");
        MemoryImage icon;
        icon.Create(55, 55);
        MemoryImage* const savedIcons[] = {
            IMAGE_BOOST_ICON_UI_5_SECONDS,   IMAGE_BOOST_ICON_UI_FREE_MULTIPLIER,
            IMAGE_BOOST_ICON_UI_MYSTERY_GEM, IMAGE_BOOST_ICON_UI_DETONATE,
            IMAGE_BOOST_ICON_UI_SCRAMBLE,    IMAGE_INGAMEUI_STAR_MEDALS};
        Font* const savedFonts[] = {FONT_SPEED_TEXT, FONT_SPEED_SCORE, FONT_SPEED_BONUS, FONT_SCORE};
        IMAGE_BOOST_ICON_UI_5_SECONDS = IMAGE_BOOST_ICON_UI_FREE_MULTIPLIER =
            IMAGE_BOOST_ICON_UI_MYSTERY_GEM = IMAGE_BOOST_ICON_UI_DETONATE = IMAGE_BOOST_ICON_UI_SCRAMBLE =
                IMAGE_INGAMEUI_STAR_MEDALS = &icon;
        FONT_SPEED_TEXT = FONT_SPEED_SCORE = FONT_SPEED_BONUS = FONT_SCORE = &font;
        for (int& c : app.profile.offlineBoostGames)
            c = 1;
        app.profile.stats[Stat::BestScore] = 30000;
        app.profile.tipFlags = ~0u;
        bool drawn = false, highScore = false, newBest = false, medal = false;
        BotGameResult result = PlayZarnBotGame(app, seed, 20000, [&](ZarnBotBoard& board) {
            afterUpdate(board);
            for (const std::string& text : log) {
                drawn = true;
                highScore = highScore || text.find("timed:HIGH SCORE") == 0;
                newBest = newBest || text.find("timed:NEW BEST SCORE") == 0;
                medal = medal || text.find("timed:Next ") == 0;
            }
            log.clear();
        });
        // A drawn game showed the timed board's own panels, not just the base board's.
        if (drawn) {
            EXPECT_TRUE(highScore && newBest && medal);
        }
        IMAGE_BOOST_ICON_UI_5_SECONDS = savedIcons[0];
        IMAGE_BOOST_ICON_UI_FREE_MULTIPLIER = savedIcons[1];
        IMAGE_BOOST_ICON_UI_MYSTERY_GEM = savedIcons[2];
        IMAGE_BOOST_ICON_UI_DETONATE = savedIcons[3];
        IMAGE_BOOST_ICON_UI_SCRAMBLE = savedIcons[4];
        IMAGE_INGAMEUI_STAR_MEDALS = savedIcons[5];
        FONT_SPEED_TEXT = savedFonts[0];
        FONT_SPEED_SCORE = savedFonts[1];
        FONT_SPEED_BONUS = savedFonts[2];
        FONT_SCORE = savedFonts[3];
        return result;
    }
};

template <class Game> class DrawingDeterminism : public ::testing::Test {};
using Games = ::testing::Types<BaseBoardGame, TimedBoardGame>;
TYPED_TEST_SUITE(DrawingDeterminism, Games, NamedTypes);

// A whole bot game drawn after every update into an 800 x 600 picture plays exactly as the same game
// undrawn: the same board after every update, the same stream, and a save state (with the timed
// board's mode record) that a draw leaves byte for byte as it was.
TYPED_TEST(DrawingDeterminism, DrawingNeverChangesTheGame) {
    auto play = [](bool draw, std::vector<std::string>& hashes, int& stateChecks) {
        TestGameApp app;
        app.mArtRes = 600;
        app.mWidth = 800;
        app.mHeight = 600;
        GraphicsRecorder recorder;
        gGraphicsRecorder = &recorder;
        PlaceholderBoardArt placeholder(600);
        BoardArt& art = GetBoardArt();
        art = BoardArt();
        placeholder.Install(art);
        std::vector<std::string> log;
        RecordingFont font(log, "any");
        for (Font** f : {&art.huge, &art.timerLarge, &art.timerSmall, &art.speedText, &art.speedScore,
                         &art.multiplier, &art.score, &art.popupCount, &art.popupText})
            *f = &font;
        MemoryImage screen;
        screen.Create(800, 600);
        BotGameResult result = TypeParam::Play(app, 0xD7A3u, [&](Board& board) {
            hashes.push_back(BoardHash(board));
            if (!draw) return;
            Buffer before, after;
            bool check = board.game->tickCount % 97 == 0 && board.game->WriteSaveState(before);
            Graphics g(&screen);
            app.mWidgetManager->DrawAllTo(&g);
            log.clear();
            if (check) {
                ASSERT_TRUE(board.game->WriteSaveState(after));
                ASSERT_EQ(before.GetDataLen(), after.GetDataLen());
                ASSERT_EQ(0, std::memcmp(before.GetDataPtr(), after.GetDataPtr(),
                                         static_cast<size_t>(before.GetDataLen())))
                    << "update " << board.game->tickCount;
                ++stateChecks;
            }
        });
        gGraphicsRecorder = nullptr;
        art = BoardArt();
        EXPECT_TRUE(result.finished);
        return result.streamMD5;
    };
    std::vector<std::string> undrawn, drawn;
    int checks = 0;
    std::string plain = play(false, undrawn, checks);
    std::string shown = play(true, drawn, checks);
    EXPECT_EQ(plain, shown);
    ASSERT_EQ(undrawn.size(), drawn.size());
    for (size_t i = 0; i < undrawn.size(); ++i)
        ASSERT_EQ(undrawn[i], drawn[i]) << "update " << i;
    EXPECT_GT(checks, 20);
}

} // namespace

} // namespace Sorvan::Test
