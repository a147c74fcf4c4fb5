#include "framework/core/DebugOutput.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Matrix3.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/swtri/graphics/GraphicsTriangleRasterizer.h"
#include "tests/framework/widget/ProbeWidget.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Sorvan;
using namespace Sorvan::Test;
using V = std::vector<std::string>;

namespace {

struct Forest {
    V log;
    WidgetManager manager{nullptr};
    std::vector<std::unique_ptr<ProbeWidget>> owned;

    ProbeWidget* Make(const std::string& name, int z = 0, int x = 0, int y = 0, int w = 10, int h = 10) {
        owned.push_back(std::make_unique<ProbeWidget>(log, name, x, y, w, h));
        owned.back()->mZOrder = z;
        return owned.back().get();
    }
};

struct Tree : ::testing::Test, Forest {};

TEST_F(Tree, ZOrderedInsertionAndMoves) {
    struct Case {
        const char* what;
        std::function<void(Forest&, WidgetContainer&)> act;
        V order;
    };
    // Start: a(z0) b(z0) c(z1) d(z-1) added in that order.
    const std::vector<Case> cases = {
        {"insertion keeps z order, equal z in adding order",
         [](Forest&, WidgetContainer&) {},
         {"d", "a", "b", "c"}},
        {"adding twice leaves one entry",
         [](Forest& t, WidgetContainer& c) { c.AddWidget(static_cast<Widget*>(t.owned[0].get())); },
         {"d", "a", "b", "c"}},
        {"send to back goes first in its z group only",
         [](Forest& t, WidgetContainer& c) { c.SendToBack(t.owned[1].get()); },
         {"d", "b", "a", "c"}},
        {"bring to front goes last in its z group only",
         [](Forest& t, WidgetContainer& c) { c.BringToFront(t.owned[3].get()); },
         {"d", "a", "b", "c"}},
        {"put behind takes the reference's z and lands before it",
         [](Forest& t, WidgetContainer& c) { c.PutBehind(t.owned[3].get(), t.owned[2].get()); },
         {"a", "b", "d", "c"}},
        {"put in front lands just after the reference",
         [](Forest& t, WidgetContainer& c) { c.PutInfront(t.owned[2].get(), t.owned[0].get()); },
         {"d", "a", "c", "b"}},
        {"moving a widget that is not a child does nothing",
         [](Forest& t, WidgetContainer& c) { c.BringToFront(t.Make("x")); },
         {"d", "a", "b", "c"}},
    };
    for (const Case& k : cases) {
        Forest t;
        WidgetContainer& root = t.manager;
        t.Make("a", 0);
        t.Make("b", 0);
        t.Make("c", 1);
        t.Make("d", -1);
        for (int i = 0; i < 4; ++i)
            root.AddWidget(t.owned[i].get());
        k.act(t, root);
        EXPECT_EQ(Names(root), k.order) << k.what;
        for (auto& w : t.owned)
            root.RemoveWidget(w.get());
    }
}

TEST_F(Tree, MovesTellTheWidgetAndMarkNothing) {
    ProbeWidget* a = Make("a");
    ProbeWidget* b = Make("b");
    manager.AddWidget(a);
    manager.AddWidget(b);
    a->mDirty = b->mDirty = false;
    manager.mDirty = false;
    log.clear();
    manager.BringToFront(a);
    EXPECT_EQ(log, V{"a:Order"});
    EXPECT_FALSE(a->mDirty || b->mDirty || manager.mDirty);
}

TEST_F(Tree, UpdateWalkSurvivesRemovalsDuringUpdate) {
    ProbeWidget* a = Make("a");
    ProbeWidget* b = Make("b");
    ProbeWidget* c = Make("c");
    ProbeWidget* d = Make("d");
    for (auto* w : {a, b, c, d})
        manager.AddWidget(w);
    struct Case {
        const char* what;
        std::function<void()> during;
        V updates;
    };
    // b removes itself: the walk goes on with c.
    b->mOnUpdate = [&] { manager.RemoveWidget(b); };
    manager.UpdateFrame();
    EXPECT_EQ(log, (V{"a:Update", "b:Update", "c:Update", "d:Update"}));
    log.clear();
    manager.UpdateFrame();
    EXPECT_EQ(log, (V{"a:Update", "c:Update", "d:Update"}));
    // c removes its next sibling d: the walk ends after c.
    c->mOnUpdate = [&] { manager.RemoveWidget(d); };
    log.clear();
    manager.UpdateFrame();
    EXPECT_EQ(log, (V{"a:Update", "c:Update"}));
    // A parent that removes itself (a dialog closing itself) takes its children out of this walk.
    ProbeWidget* e = Make("e");
    ProbeWidget* child = Make("child");
    e->AddWidget(child);
    manager.AddWidget(e);
    e->mOnUpdate = [&] { manager.RemoveWidget(e); };
    log.clear();
    manager.UpdateFrame();
    EXPECT_EQ(log, (V{"a:Update", "c:Update", "e:Update"}));
}

TEST_F(Tree, WidgetMovedDuringTheWalkIsUpdatedOncePerFrame) {
    ProbeWidget* a = Make("a");
    ProbeWidget* b = Make("b");
    ProbeWidget* c = Make("c");
    for (auto* w : {a, b, c})
        manager.AddWidget(w);
    // a moves itself to the front while it is updated: the walk reaches it again after c.
    a->mOnUpdate = [&] { manager.BringToFront(a); };
    manager.UpdateFrame();
    EXPECT_EQ(Of(log, "a"), (V{"a:Update", "a:Order"}));
    EXPECT_EQ(log.size(), 4u);
}

TEST_F(Tree, ReenteredWalkStopsInsteadOfSteppingPastTheEnd) {
    ProbeWidget* a = Make("a");
    ProbeWidget* b = Make("b");
    manager.AddWidget(a);
    manager.AddWidget(b);
    int reentries = 0;
    a->mOnUpdate = [&] {
        if (reentries++ == 0) {
            WidgetFlagsMod m;
            manager.InitModalFlags(m);
            manager.UpdateAll(m);
        }
    };
    manager.UpdateFrame();
    EXPECT_EQ(log, (V{"a:Update", "b:Update"}));
}

TEST_F(Tree, FlagMasksSwitchUpdatesPerSubtree) {
    ProbeWidget* parent = Make("p");
    ProbeWidget* child = Make("c");
    ProbeWidget* grandchild = Make("g");
    parent->AddWidget(child);
    child->AddWidget(grandchild);
    manager.AddWidget(parent);
    parent->mWidgetFlagsMod.mRemoveFlags = FlagUpdate;
    manager.UpdateFrame();
    EXPECT_EQ(log, V{});
    child->mWidgetFlagsMod.mAddFlags = FlagUpdate;
    manager.UpdateFrame();
    EXPECT_EQ(log, (V{"c:Update", "g:Update"}));
}

TEST_F(Tree, UnattachedContainerUpdatesNothing) {
    ProbeWidget* parent = Make("p");
    ProbeWidget* child = Make("c");
    parent->AddWidget(child);
    WidgetFlagsMod m{0x3D, 0x3D, true};
    parent->UpdateAll(m);
    EXPECT_EQ(log, V{});
    EXPECT_EQ(m.mFlags, 0x3Du);
}

TEST_F(Tree, IsBelowFollowsDepthFirstOrder) {
    ProbeWidget* a = Make("a", 5);
    ProbeWidget* a1 = Make("a1");
    ProbeWidget* b = Make("b", 0);
    ProbeWidget* b1 = Make("b1", 9);
    ProbeWidget* outside = Make("x");
    a->AddWidget(a1);
    b->AddWidget(b1);
    manager.AddWidget(a);
    manager.AddWidget(b);
    // b (z0) comes before a (z5) in the list; b1 has a higher z than a1 but is drawn first.
    EXPECT_TRUE(manager.IsBelow(b1, a1));
    EXPECT_FALSE(manager.IsBelow(a1, b1));
    EXPECT_TRUE(manager.IsBelow(a, a));
    EXPECT_TRUE(manager.IsBelow(b, b1));
    EXPECT_FALSE(manager.IsBelow(outside, outside));
}

TEST_F(Tree, MarkDirtyReachesWidgetsAboveOrUnderneath) {
    // bottom covers everything; mid and top overlap; far lies apart.
    ProbeWidget* bottom = Make("bottom", 0, 0, 0, 50, 50);
    ProbeWidget* mid = Make("mid", 0, 10, 10, 20, 20);
    ProbeWidget* top = Make("top", 0, 20, 20, 20, 20);
    ProbeWidget* far = Make("far", 0, 60, 60, 10, 10);
    manager.mWidth = manager.mHeight = 100;
    for (auto* w : {bottom, mid, top, far})
        manager.AddWidget(w);
    auto reset = [&] {
        for (auto* w : {bottom, mid, top, far})
            w->mDirty = false;
    };
    auto dirty = [&] {
        std::string s;
        for (auto* w : {bottom, mid, top, far})
            s += w->mDirty ? '1' : '0';
        return s;
    };
    reset();
    mid->MarkDirty();
    EXPECT_EQ(dirty(), "0110") << "opaque: only the intersecting widgets above";
    reset();
    mid->mHasAlpha = true;
    mid->MarkDirty();
    EXPECT_EQ(dirty(), "1110") << "with alpha: what lies under it too";
    reset();
    mid->mHasAlpha = false;
    top->MarkDirtyFull();
    EXPECT_EQ(dirty(), "1110") << "mid does not cover top's area, so the walk goes down to bottom";
    reset();
    ProbeWidget* cover = Make("cover", 0, 15, 15, 40, 40);
    manager.AddWidget(cover);
    manager.PutBehind(cover, top);
    reset();
    cover->mDirty = false;
    top->MarkDirtyFull();
    EXPECT_EQ(dirty(), "0010") << "an opaque widget under the whole area stops the downward walk";
    EXPECT_TRUE(cover->mDirty);
}

TEST_F(Tree, DrawWalkTranslatesClipsAndSkipsHidden) {
    ProbeWidget* a = Make("a", 0, 5, 6, 10, 10);
    ProbeWidget* a1 = Make("a1", 0, 1, 2, 3, 3);
    ProbeWidget* hidden = Make("h", 0, 0, 0, 3, 3);
    a->AddWidget(a1);
    a->AddWidget(hidden);
    hidden->mVisible = false;
    manager.AddWidget(a);
    MemoryImage image;
    image.Create(40, 40);
    manager.mScreenImage = &image;
    EXPECT_TRUE(manager.DrawScreen());
    EXPECT_EQ(log, (V{"a:Draw", "a1:Draw"}));
    log.clear();
    EXPECT_FALSE(manager.DrawScreen()) << "nothing dirty, nothing drawn";
    EXPECT_EQ(log, V{});
}

TEST_F(Tree, OverlaysFlushUnderHigherPriorityWidgets) {
    struct Queuer : ProbeWidget {
        using ProbeWidget::ProbeWidget;
        std::vector<int> priorities;
        void Draw(Graphics* g) override {
            ProbeWidget::Draw(g);
            for (int p : priorities)
                QueueOverlay(p);
        }
    };
    auto* q = new Queuer(log, "q", 0, 0, 10, 10);
    owned.emplace_back(q);
    q->priorities = {1, 0, 2};
    ProbeWidget* dialog = Make("dialog", 0, 0, 0, 10, 10);
    dialog->mPriority = 1;
    manager.AddWidget(q);
    manager.AddWidget(dialog);
    MemoryImage image;
    image.Create(20, 20);
    manager.mScreenImage = &image;
    manager.DrawScreen();
    EXPECT_EQ(log, (V{"q:Draw", "q:Overlay0", "q:Overlay1", "dialog:Draw", "q:Overlay2"}));
}

TEST_F(Tree, DeletingAnAttachedWidgetLeavesNoPointerBehind) {
    ProbeWidget* keep = Make("keep", 0, 0, 0, 50, 50);
    manager.AddWidget(keep);
    auto* parent = new ProbeWidget(log, "parent", 0, 0, 50, 50);
    auto* child = new ProbeWidget(log, "child", 0, 0, 50, 50);
    child->mWantsFocus = true;
    parent->AddWidget(child);
    manager.AddWidget(parent);
    manager.MouseMove(5, 5);
    manager.MouseDown(5, 5, 1);
    manager.PushModal(parent);
    EXPECT_EQ(manager.mCapture, child);
    EXPECT_EQ(manager.mFocusWidget, child);
    EXPECT_EQ(manager.mOverWidget, child);
    EXPECT_EQ(manager.mBaseModalWidget, parent);
    delete parent;
    EXPECT_EQ(manager.mCapture, nullptr);
    EXPECT_EQ(manager.mFocusWidget, nullptr);
    EXPECT_EQ(manager.mOverWidget, nullptr);
    EXPECT_EQ(manager.mBaseModalWidget, nullptr);
    EXPECT_EQ(child->mParent, nullptr);
    EXPECT_EQ(child->mWidgetManager, nullptr);
    EXPECT_EQ(Names(manager), V{"keep"});
    // Deleting the child afterwards touches nothing freed (checked by the address sanitizer).
    delete child;
    manager.MouseUp(5, 5, 1);
    EXPECT_EQ(manager.mOverWidget, keep);
}

TEST_F(Tree, ManagerGoingFirstLeavesWidgetsDeletable) {
    auto* m = new WidgetManager(nullptr);
    auto* w = new ProbeWidget(log, "w", 0, 0, 5, 5);
    m->AddWidget(w);
    delete m;
    EXPECT_EQ(w->mParent, nullptr);
    EXPECT_EQ(w->mWidgetManager, nullptr);
    delete w;
}

TEST_F(Tree, RemovingDetachesTheWholeSubtreeAndClearsModalStackEntries) {
    ProbeWidget* screen = Make("screen", 0, 0, 0, 50, 50);
    ProbeWidget* field = Make("field", 0, 0, 0, 10, 10);
    ProbeWidget* dialog = Make("dialog", 0, 0, 0, 20, 20);
    screen->AddWidget(field);
    manager.AddWidget(screen);
    manager.AddWidget(dialog);
    manager.SetFocus(field);
    manager.PushModal(dialog, FlagsMod{});
    manager.RemoveWidget(screen);
    EXPECT_EQ(field->mWidgetManager, nullptr);
    EXPECT_EQ(manager.mPreModalInfoList.back().mPrevFocusWidget, nullptr);
    manager.PopModal(dialog);
    EXPECT_EQ(manager.mFocusWidget, nullptr);
}

// A widget that paints: its colour, stripes of a shade over it, optionally spilling a translucent frame past
// its edges (it then does not clip), and counts its draws.
struct Painter : Widget {
    Painter(int x, int y, int w, int h, Color c) : colour(c) { Resize(x, y, w, h); }
    void Draw(Graphics* g) override {
        ++draws;
        g->SetColor(colour);
        g->FillRect(0, 0, mWidth, mHeight);
        for (int y = 0; y < mHeight; y += 4) {
            g->SetColor(Color(colour.mRed, colour.mGreen, (colour.mBlue + 40 * y) & 255, colour.mAlpha));
            g->FillRect(0, y, mWidth, 2);
        }
        if (spill) {
            if (clearsClip) g->ClearClipRect();
            g->SetColor(Color(250, 250, 0, 90));
            g->FillRect(-3, -3, mWidth + 6, mHeight + 6);
        }
    }
    void Recolour(const Color& c) {
        colour = c;
        MarkDirty();
    }
    Color colour;
    bool spill = false;
    bool clearsClip = false; // the spill leaves every clip, its parent's and the redrawn area's
    int draws = 0;
};

TEST(PartialRedraw, EveryFrameEqualsAFullRedrawAndOnlyTheChangedAreaIsDrawn) {
    WidgetManager manager{nullptr};
    Painter back(0, 0, 64, 48, Color(20, 40, 60));
    Painter panel(10, 8, 30, 20, Color(200, 30, 30, 100));
    Painter spark(3, 3, 4, 4, Color(0, 255, 0));
    Painter halo(18, 10, 6, 6, Color(0, 0, 255, 160));
    halo.mClip = false;
    halo.spill = true;
    Painter far(50, 36, 10, 10, Color(90, 90, 90));
    Painter veil(0, 0, 64, 48, Color(255, 255, 255, 60));
    panel.AddWidget(&spark);
    panel.AddWidget(&halo);
    for (Widget* w : std::initializer_list<Widget*>{&back, &panel, &far, &veil})
        manager.AddWidget(w);
    MemoryImage screen;
    screen.Create(64, 48);
    manager.mScreenImage = &screen;
    ASSERT_TRUE(manager.DrawScreen());
    const auto equalsFullRedraw = [&] {
        MemoryImage full;
        full.Create(64, 48);
        Graphics g(&full);
        manager.DrawAllTo(&g);
        return std::memcmp(full.GetBits(), screen.GetBits(), 64 * 48 * 4) == 0;
    };
    ASSERT_TRUE(equalsFullRedraw());

    struct Step {
        const char* what;
        std::function<void()> change;
        Rect drawn; // what the frame drew, in screen coordinates
        bool farDrawn;
    };
    const std::vector<Step> steps = {
        {"a child recoloured: its own rect, under and over it redrawn",
         [&] { spark.Recolour(Color(255, 0, 255)); }, Rect(13, 11, 4, 4), false},
        {"a child moved: where it was and where it is", [&] { spark.Move(20, 12); }, Rect(13, 11, 21, 13),
         false},
        {"a child that draws past its edges: all its clipping parent allows",
         [&] { halo.Recolour(Color(0, 128, 255, 200)); }, Rect(10, 8, 30, 20), false},
        {"two apart: both areas, each drawn on its own",
         [&] {
             spark.Recolour(Color(10, 10, 10));
             far.Recolour(Color(160, 60, 0));
         },
         Rect(30, 20, 30, 26), true},
        {"a see-through widget hidden: what it covered", [&] { panel.SetVisible(false); },
         Rect(10, 8, 30, 20), false},
        {"brought back", [&] { panel.SetVisible(true); }, Rect(10, 8, 30, 20), false},
    };
    for (const Step& step : steps) {
        const int farBefore = far.draws;
        step.change();
        EXPECT_TRUE(manager.DrawScreen()) << step.what;
        EXPECT_EQ(manager.mDrawnRect, step.drawn) << step.what;
        EXPECT_EQ(far.draws > farBefore, step.farDrawn) << step.what;
        EXPECT_TRUE(equalsFullRedraw()) << step.what;
    }
    const int backDraws = back.draws;
    EXPECT_FALSE(manager.DrawScreen()) << "nothing changed";
    EXPECT_EQ(back.draws, backDraws);
    for (Widget* w : std::initializer_list<Widget*>{&back, &panel, &far, &veil})
        manager.RemoveWidget(w);
    manager.mScreenImage = nullptr;
}

// A picture of varied pixels drawn enlarged through a matrix at a fractional place, as the menu's scene
// is: its triangles are cut by the clip and resampled by the software rasteriser.
struct EnlargedPicture : Widget {
    EnlargedPicture(int w, int h, bool filtered) : blend(filtered) {
        Resize(0, 0, w, h);
        picture.Create(13, 11);
        uint32_t seed = 12345;
        for (int i = 0; i < 13 * 11; ++i) {
            seed = seed * 1103515245u + 12345u;
            picture.GetBits()[i] = 0xFF000000u | (seed >> 8);
        }
        picture.BitsChanged();
    }
    void Draw(Graphics* g) override {
        // An opaque ground first, so that every pixel of the screen is drawn anew at each redraw.
        g->SetColor(Color(20, 40, 60));
        g->FillRect(0, 0, mWidth, mHeight);
        Matrix3 m;
        m.m[0][0] = 4.93f;
        m.m[1][1] = 4.41f;
        g->SetLinearBlend(blend);
        g->DrawImageMatrix(&picture, m, Rect(0, 0, 13, 11), 8.37f, 6.61f);
    }
    MemoryImage picture;
    bool blend;
};

// A 64 x 48 screen of the given top-level widgets, redrawn with the check of the dirty marking on and its
// reports collected.
struct CheckedScreen {
    explicit CheckedScreen(std::initializer_list<Widget*> tops) : widgets(tops) {
        manager.mCheckDirty = true;
        for (Widget* w : widgets)
            manager.AddWidget(w);
        screen.Create(64, 48);
        manager.mScreenImage = &screen;
        previous = SetDebugOutputSink([this](const std::string& text) { said += text; });
    }
    ~CheckedScreen() {
        SetDebugOutputSink(std::move(previous));
        for (Widget* w : widgets)
            manager.RemoveWidget(w);
        manager.mScreenImage = nullptr;
    }
    // A partial redraw, then the screen it left against the whole tree drawn afresh.
    void RedrawPartlyAndCompare(const std::string& what) {
        ASSERT_TRUE(manager.DrawScreen()) << what;
        EXPECT_LT(manager.mDrawnRect.mWidth * manager.mDrawnRect.mHeight, 64 * 48) << what;
        MemoryImage full;
        full.Create(64, 48);
        Graphics g(&full);
        manager.DrawAllTo(&g);
        EXPECT_EQ(std::memcmp(full.GetBits(), screen.GetBits(), 64 * 48 * 4), 0) << what;
    }
    std::vector<Widget*> widgets;
    WidgetManager manager{nullptr};
    MemoryImage screen;
    std::string said;
    DebugOutputSink previous;
};

// Redrawn in parts (the areas of a small widget that changes over it), the enlarged picture gives each
// pixel of an area the value of the whole redraw, along the area's edges too: the area only limits what
// is written. The check mode finds nothing stale, and every frame equals a whole redraw.
TEST(PartialRedraw, APictureEnlargedThroughAMatrixGivesTheWholeRedrawsPixelsInEveryArea) {
    InstallTriangleRasterizer();
    for (bool filtered : {false, true}) {
        EnlargedPicture scene(64, 48, filtered);
        Painter spot(23, 9, 17, 21, Color(200, 30, 30, 120));
        CheckedScreen checked{&scene, &spot};
        ASSERT_TRUE(checked.manager.DrawScreen());
        const struct {
            Color colour;
            Point at;
        } steps[] = {{Color(10, 200, 10, 90), {23, 9}},
                     {Color(90, 0, 90, 200), {5, 30}},
                     {Color(0, 0, 250, 60), {41, 2}},
                     {Color(250, 250, 0, 160), {0, 0}}};
        for (const auto& step : steps) {
            spot.Move(step.at.mX, step.at.mY);
            spot.Recolour(step.colour);
            checked.RedrawPartlyAndCompare("filtered " + std::to_string(filtered) + ", spot at " +
                                           std::to_string(step.at.mX) + "," + std::to_string(step.at.mY));
        }
        EXPECT_EQ(checked.manager.mStaleFrames, 0) << checked.said;
        EXPECT_EQ(checked.said, "");
    }
}

// A widget that clears the clip and draws a see-through glow past its parent's edges (as a help page
// does after each animation) reaches beyond the area a partial redraw draws. That area holds whatever clip
// is set or cleared inside it: the glow is not laid a second time over pixels that were not redrawn, and
// every frame equals a whole redraw.
TEST(PartialRedraw, AClipClearedInsideTheAreaStillEndsAtTheArea) {
    Painter back(0, 0, 64, 48, Color(20, 40, 60));
    Painter panel(10, 8, 30, 20, Color(200, 30, 30, 100));
    Painter glowing(27, 15, 5, 4, Color(0, 255, 0));
    glowing.spill = glowing.clearsClip = true;
    panel.AddWidget(&glowing);
    CheckedScreen checked{&back, &panel};
    ASSERT_TRUE(checked.manager.DrawScreen());
    for (const Color& colour : {Color(255, 0, 255), Color(10, 10, 10), Color(90, 200, 250)}) {
        glowing.Recolour(colour);
        checked.RedrawPartlyAndCompare("recoloured to red " + std::to_string(colour.mRed));
    }
    EXPECT_EQ(checked.manager.mStaleFrames, 0) << checked.said;
    EXPECT_EQ(checked.said, "");
}

TEST(PartialRedraw, TheCheckModeReportsAWidgetThatChangedWithoutMarkingItselfDirty) {
    WidgetManager manager{nullptr};
    manager.mCheckDirty = true;
    Painter back(0, 0, 32, 24, Color(20, 40, 60));
    Painter left(2, 2, 8, 8, Color(200, 30, 30));
    Painter right(20, 10, 6, 5, Color(0, 90, 200));
    for (Widget* w : std::initializer_list<Widget*>{&back, &left, &right})
        manager.AddWidget(w);
    MemoryImage screen;
    screen.Create(32, 24);
    manager.mScreenImage = &screen;
    std::string said;
    DebugOutputSink previous = SetDebugOutputSink([&](const std::string& text) { said += text; });
    ASSERT_TRUE(manager.DrawScreen());
    left.Recolour(Color(10, 200, 10));
    ASSERT_TRUE(manager.DrawScreen());
    EXPECT_EQ(manager.mStaleFrames, 0) << "a marked change leaves nothing stale";
    // Changed behind the manager's back: the next partial draw elsewhere leaves its old pixels.
    right.colour = Color(250, 250, 0);
    left.Recolour(Color(90, 0, 90));
    ASSERT_TRUE(manager.DrawScreen());
    EXPECT_EQ(manager.mStaleFrames, 1);
    EXPECT_EQ(said, "stale pixels after a partial redraw at 20,10 6x5, under Painter\n");
    // The check leaves the whole frame drawn: nothing stale remains, and a widget already named is not
    // named again.
    right.colour = Color(1, 2, 3);
    left.Recolour(Color(4, 5, 6));
    ASSERT_TRUE(manager.DrawScreen());
    EXPECT_EQ(manager.mStaleFrames, 2);
    EXPECT_EQ(said, "stale pixels after a partial redraw at 20,10 6x5, under Painter\n");
    SetDebugOutputSink(std::move(previous));
    for (Widget* w : std::initializer_list<Widget*>{&back, &left, &right})
        manager.RemoveWidget(w);
    manager.mScreenImage = nullptr;
}

} // namespace
