#include "framework/core/DebugOutput.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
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

// A widget that paints its colour with stripes of a shade over it, and notes each draw by name.
struct Painter : Widget {
    Painter(V& log, std::string name, int x, int y, int w, int h, Color c)
        : log(log), name(std::move(name)), colour(c) {
        Resize(x, y, w, h);
        mHasAlpha = c.mAlpha < 255;
    }
    void Draw(Graphics* g) override {
        log.push_back(name);
        g->SetColor(colour);
        g->FillRect(0, 0, mWidth, mHeight);
        for (int y = 0; y < mHeight; y += 4) {
            g->SetColor(Color(colour.mRed, colour.mGreen, (colour.mBlue + 40 * y) & 255, colour.mAlpha));
            g->FillRect(0, y, mWidth, 2);
        }
    }
    void Recolour(const Color& c) {
        colour = c;
        MarkDirty();
    }
    V& log;
    std::string name;
    Color colour;
};

// Only the dirty top-level widgets are drawn, each whole with its subtree, in list order; a widget that
// is not dirty is not drawn even where it lies under or over a drawn one. The dirty marking makes every
// frame equal to the whole tree drawn afresh.
TEST(ScreenDraw, OnlyDirtyTopLevelWidgetsAreDrawnEachWithItsWholeSubtree) {
    V log;
    WidgetManager manager{nullptr};
    Painter back(log, "back", 0, 0, 64, 48, Color(20, 40, 60));
    Painter card(log, "card", 8, 6, 34, 24, Color(90, 90, 90));          // opaque, under all of the panel
    Painter panel(log, "panel", 10, 8, 30, 20, Color(200, 30, 30, 100)); // see-through
    Painter spark(log, "spark", 3, 3, 4, 4, Color(0, 255, 0));
    Painter halo(log, "halo", 8, 2, 6, 6, Color(0, 0, 255, 160));
    Painter far(log, "far", 50, 36, 10, 10, Color(160, 60, 0));
    Painter lid(log, "lid", 35, 20, 10, 10, Color(10, 200, 10)); // over a corner of the panel and the card
    panel.AddWidget(&spark);
    panel.AddWidget(&halo);
    manager.mWidth = 64;
    manager.mHeight = 48;
    for (Widget* w : std::initializer_list<Widget*>{&back, &card, &panel, &far, &lid})
        manager.AddWidget(w);
    MemoryImage screen;
    screen.Create(64, 48);
    manager.mScreenImage = &screen;
    ASSERT_TRUE(manager.DrawScreen());
    EXPECT_EQ(log, (V{"back", "card", "panel", "spark", "halo", "far", "lid"}));
    const auto equalsWholeTree = [&] {
        MemoryImage full;
        full.Create(64, 48);
        Graphics g(&full);
        manager.DrawAllTo(&g);
        return std::memcmp(full.GetBits(), screen.GetBits(), 64 * 48 * 4) == 0;
    };
    ASSERT_TRUE(equalsWholeTree());

    struct Step {
        const char* what;
        std::function<void()> change;
        V drawn;
    };
    const std::vector<Step> steps = {
        {"an opaque widget changed: it alone, not what it overlaps",
         [&] { lid.Recolour(Color(255, 0, 255)); }, V{"lid"}},
        {"a child of a see-through widget: its whole top-level widget, what lies under it down to the "
         "opaque widget covering it, and what lies over it",
         [&] { spark.Recolour(Color(10, 10, 10)); }, V{"card", "panel", "spark", "halo", "lid"}},
        {"an opaque widget apart from the others", [&] { far.Recolour(Color(0, 90, 200)); }, V{"far"}},
        {"a see-through widget hidden: what it covered", [&] { panel.SetVisible(false); }, V{"card", "lid"}},
        {"brought back", [&] { panel.SetVisible(true); }, V{"card", "panel", "spark", "halo", "lid"}},
    };
    for (const Step& step : steps) {
        log.clear();
        step.change();
        EXPECT_TRUE(manager.DrawScreen()) << step.what;
        EXPECT_EQ(log, step.drawn) << step.what;
        EXPECT_TRUE(equalsWholeTree()) << step.what;
        for (Widget* w : manager.mWidgets)
            EXPECT_FALSE(w->mDirty && w->mVisible) << step.what;
    }
    for (Widget* w : std::initializer_list<Widget*>{&back, &card, &panel, &far, &lid})
        manager.RemoveWidget(w);
    manager.mScreenImage = nullptr;
}

// With no dirty visible top-level widget nothing is drawn and the answer is false; a hidden widget keeps
// its dirty flag until it is drawn, and overlays queued outside a pass are dropped.
TEST(ScreenDraw, NoDirtyVisibleTopLevelWidgetDrawsNothingAndAnswersFalse) {
    V log;
    WidgetManager manager{nullptr};
    ProbeWidget shown(log, "shown", 0, 0, 10, 10), hidden(log, "hidden", 20, 0, 10, 10);
    manager.AddWidget(&shown);
    manager.AddWidget(&hidden);
    MemoryImage screen;
    screen.Create(40, 20);
    manager.mScreenImage = &screen;
    ASSERT_TRUE(manager.DrawScreen());
    hidden.SetVisible(false);
    shown.mDirty = false;
    manager.QueueOverlay(&shown, 0);
    log.clear();
    EXPECT_TRUE(hidden.mDirty);
    EXPECT_FALSE(manager.DrawScreen());
    EXPECT_EQ(log, V{}) << "no draw, and the overlay queued before the pass is dropped";
    EXPECT_TRUE(hidden.mDirty) << "kept for when it is shown";
    EXPECT_TRUE(manager.mDeferredOverlayWidgets.empty());
    hidden.SetVisible(true);
    EXPECT_TRUE(manager.DrawScreen());
    EXPECT_EQ(log, V{"hidden:Draw"});
    EXPECT_FALSE(hidden.mDirty);
    manager.RemoveWidget(&shown);
    manager.RemoveWidget(&hidden);
    manager.mScreenImage = nullptr;
}

// An off-screen tree drawing into a display image of its own holds that image locked for the pass, and
// gives the lock back only when it was taken; a refused lock still lets the frame be drawn.
TEST(ScreenDraw, AnOffScreenDisplayImageIsLockedForThePass) {
    struct Counted : DDImage {
        bool grant = true;
        int locks = 0, unlocks = 0;
        bool LockSurface() override {
            ++locks;
            if (grant) ++mLockCount;
            return grant;
        }
        bool UnlockSurface() override {
            ++unlocks;
            --mLockCount;
            return true;
        }
    };
    struct Case {
        bool grant;
        int heldDuringDraw, unlocks;
    };
    for (const Case& c : {Case{true, 1, 1}, Case{false, 0, 0}}) {
        V log;
        WidgetManager manager{nullptr};
        Counted image;
        image.grant = c.grant;
        image.Create(20, 20);
        ProbeWidget w(log, "w", 0, 0, 10, 10);
        int held = -1;
        w.mOnDraw = [&] { held = image.mLockCount; };
        manager.AddWidget(&w);
        manager.mScreenImage = &image;
        EXPECT_TRUE(manager.DrawScreen()) << c.grant;
        EXPECT_EQ(log, V{"w:Draw"}) << c.grant;
        EXPECT_EQ(image.locks, 1) << c.grant;
        EXPECT_EQ(held, c.heldDuringDraw) << c.grant;
        EXPECT_EQ(image.unlocks, c.unlocks) << c.grant;
        EXPECT_EQ(image.mLockCount, 0) << c.grant;
        manager.RemoveWidget(&w);
    }
}

TEST(ScreenDraw, TheCheckModeReportsAWidgetThatChangedWithoutMarkingItselfDirty) {
    V log;
    WidgetManager manager{nullptr};
    manager.mCheckDirty = true;
    Painter back(log, "back", 0, 0, 32, 24, Color(20, 40, 60));
    Painter left(log, "left", 2, 2, 8, 8, Color(200, 30, 30));
    Painter right(log, "right", 20, 10, 6, 5, Color(0, 90, 200));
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
    // Changed behind the manager's back: the next frame, which draws only the other widget, leaves its old
    // pixels.
    right.colour = Color(250, 250, 0);
    left.Recolour(Color(90, 0, 90));
    ASSERT_TRUE(manager.DrawScreen());
    EXPECT_EQ(manager.mStaleFrames, 1);
    EXPECT_EQ(said, "stale pixels after a redraw of the dirty widgets at 20,10 6x5 (30 pixels), under "
                    "Painter; drawn: Painter\n");
    // The check leaves the whole tree drawn: nothing stale remains, and a widget already named is not
    // named again.
    right.colour = Color(1, 2, 3);
    left.Recolour(Color(4, 5, 6));
    ASSERT_TRUE(manager.DrawScreen());
    EXPECT_EQ(manager.mStaleFrames, 2);
    EXPECT_EQ(said, "stale pixels after a redraw of the dirty widgets at 20,10 6x5 (30 pixels), under "
                    "Painter; drawn: Painter\n");
    SetDebugOutputSink(std::move(previous));
    for (Widget* w : std::initializer_list<Widget*>{&back, &left, &right})
        manager.RemoveWidget(w);
    manager.mScreenImage = nullptr;
}

} // namespace
