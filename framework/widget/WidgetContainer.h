#pragma once
#include "framework/graphics/Rect.h"

#include <cstdint>
#include <list>

namespace Sorvan {

class Widget;
class WidgetManager;
class Graphics;

enum WidgetFlags : uint32_t {
    FlagUpdate = 0x01,
    FlagMarkDirty = 0x02,
    FlagDraw = 0x04,
    FlagClip = 0x08,
    FlagAllowMouse = 0x10,
    FlagAllowFocus = 0x20,
};

// A pair of masks: flags switched on, then flags switched off.
struct FlagsMod {
    uint32_t mAddFlags = 0;
    uint32_t mRemoveFlags = 0;
    uint32_t Apply(uint32_t flags) const { return (flags | mAddFlags) & ~mRemoveFlags; }
};

// The flags handed down the update and draw walks.
struct WidgetFlagsMod {
    uint32_t mFlags = 0;
    uint32_t mBelowModalFlags = 0;
    bool mModalBaseReached = true;
    uint32_t InForce() const { return mModalBaseReached ? mFlags : mBelowModalFlags; }
};

// Base of every widget and of the manager: the ordered children, the links to
// parent and manager, the dirty marking and the two per-frame walks.
class WidgetContainer {
public:
    using WidgetList = std::list<Widget*>;

    WidgetContainer() = default;
    WidgetContainer(const WidgetContainer&) = delete;
    WidgetContainer& operator=(const WidgetContainer&) = delete;

    virtual ~WidgetContainer();
    virtual Rect GetRect();
    virtual bool Intersects(WidgetContainer* other);
    virtual void AddWidget(Widget* widget);
    virtual void RemoveWidget(Widget* widget);
    virtual bool HasWidget(Widget* widget);
    virtual void DisableWidget(Widget* widget);
    virtual void RemoveAllWidgets(bool doDelete = false, bool recursive = false);
    virtual void SetFocus(Widget* widget);
    virtual bool IsBelow(WidgetContainer* a, WidgetContainer* b);
    virtual void MarkAllDirty();
    virtual void BringToFront(Widget* widget);
    virtual void SendToBack(Widget* widget);
    virtual void PutBehind(Widget* widget, Widget* reference);
    virtual void PutInfront(Widget* widget, Widget* reference);
    virtual Point GetAbsPos();
    virtual void MarkDirty(WidgetContainer* child);
    virtual void MarkDirty();
    virtual void MarkDirtyFull(WidgetContainer* child);
    virtual void MarkDirtyFull();
    virtual void AddedToManager(WidgetManager* manager);
    virtual void RemovedFromManager(WidgetManager* manager);
    virtual void Update();
    virtual void UpdateAll(WidgetFlagsMod& flagsMod);
    virtual void UpdateF(float fraction);
    virtual void UpdateAllF(WidgetFlagsMod& flagsMod, float fraction);
    virtual void Draw(Graphics* g);
    virtual void DrawAll(WidgetFlagsMod& flagsMod, Graphics* g);
    virtual void SysColorChangedAll();
    virtual void SysColorChanged();

    WidgetList mWidgets;
    WidgetManager* mWidgetManager = nullptr;
    WidgetContainer* mParent = nullptr;
    bool mUpdateIteratorModified = false;
    WidgetList::iterator mUpdateIterator = mWidgets.end();
    int mLastWMUpdateCount = 0;
    int mUpdateCnt = 0;
    bool mDirty = false;
    int mX = 0, mY = 0;
    int mWidth = 0, mHeight = 0;
    bool mHasAlpha = false;
    bool mClip = true;
    FlagsMod mWidgetFlagsMod;
    int mPriority = 0;
    int mZOrder = 0;

protected:
    // Inserts keeping the list sorted by z-order, as near the hint as the order allows.
    void InsertByZOrder(Widget* widget, WidgetList::iterator hint);
    // Unlinks a child, stepping a running update walk past it first.
    bool Unlink(Widget* widget);
    // Detaches a subtree from the manager so that no manager pointer outlives it.
    void DetachFromManager(Widget* widget);
    bool IsBelowHelper(WidgetContainer* a, WidgetContainer* b, bool& found);
    void ApplyMods(WidgetFlagsMod& m) const {
        m.mFlags = mWidgetFlagsMod.Apply(m.mFlags);
        m.mBelowModalFlags = mWidgetFlagsMod.Apply(m.mBelowModalFlags);
    }
};

// Restores a flags record when a walk leaves, also by an exception.
class FlagsModRestore {
public:
    explicit FlagsModRestore(WidgetFlagsMod& m) : mRef(m), mSaved(m) {}
    ~FlagsModRestore() {
        mRef.mFlags = mSaved.mFlags;
        mRef.mBelowModalFlags = mSaved.mBelowModalFlags;
    }
    FlagsModRestore(const FlagsModRestore&) = delete;
    FlagsModRestore& operator=(const FlagsModRestore&) = delete;

private:
    WidgetFlagsMod& mRef;
    WidgetFlagsMod mSaved;
};

} // namespace Sorvan
