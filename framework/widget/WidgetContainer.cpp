#include "framework/widget/WidgetContainer.h"

#include "framework/graphics/Graphics.h"
#include "framework/widget/Widget.h"
#include "framework/widget/WidgetManager.h"

#include <algorithm>
#include <iterator>

namespace Sorvan {

// The children outlive their container here, so none keeps a pointer to it.
WidgetContainer::~WidgetContainer() {
    for (Widget* w : mWidgets)
        w->mParent = nullptr;
    mWidgets.clear();
}

Rect WidgetContainer::GetRect() {
    return Rect(mX, mY, mWidth, mHeight);
}

bool WidgetContainer::Intersects(WidgetContainer* other) {
    return GetRect().Intersects(other->GetRect());
}

void WidgetContainer::InsertByZOrder(Widget* widget, WidgetList::iterator hint) {
    const int z = widget->mZOrder;
    auto it = hint;
    while (it != mWidgets.end() && (*it)->mZOrder < z)
        ++it;
    if (it != mWidgets.end() && !(it != mWidgets.begin() && (*std::prev(it))->mZOrder > z)) {
        mWidgets.insert(it, widget);
        return;
    }
    while (it != mWidgets.begin() && (*std::prev(it))->mZOrder > z)
        --it;
    mWidgets.insert(it, widget);
}

bool WidgetContainer::Unlink(Widget* widget) {
    auto it = std::find(mWidgets.begin(), mWidgets.end(), widget);
    if (it == mWidgets.end()) return false;
    if (mUpdateIterator == it) {
        ++mUpdateIterator;
        mUpdateIteratorModified = true;
    }
    mWidgets.erase(it);
    return true;
}

void WidgetContainer::AddWidget(Widget* widget) {
    if (HasWidget(widget)) return;
    InsertByZOrder(widget, mWidgets.end());
    widget->mWidgetManager = mWidgetManager;
    widget->mParent = this;
    if (mWidgetManager) {
        widget->AddedToManager(mWidgetManager);
        widget->MarkDirtyFull();
        mWidgetManager->RefreshMouseOver();
    }
    MarkDirty();
}

void WidgetContainer::DetachFromManager(Widget* widget) {
    WidgetManager* manager = widget->mWidgetManager;
    for (Widget* child : widget->mWidgets)
        if (child->mWidgetManager) DetachFromManager(child);
    manager->DisableWidget(widget);
    for (PreModalInfo& info : manager->mPreModalInfoList) {
        if (info.mPrevBaseModalWidget == widget) info.mPrevBaseModalWidget = nullptr;
        if (info.mPrevFocusWidget == widget) info.mPrevFocusWidget = nullptr;
    }
    widget->RemovedFromManager(manager);
    widget->MarkDirtyFull(widget);
    widget->mWidgetManager = nullptr;
}

void WidgetContainer::RemoveWidget(Widget* widget) {
    if (!HasWidget(widget)) return;
    if (widget->mWidgetManager) DetachFromManager(widget);
    widget->mParent = nullptr;
    Unlink(widget);
}

bool WidgetContainer::HasWidget(Widget* widget) {
    return std::find(mWidgets.begin(), mWidgets.end(), widget) != mWidgets.end();
}

void WidgetContainer::DisableWidget(Widget*) {}

void WidgetContainer::RemoveAllWidgets(bool doDelete, bool recursive) {
    while (!mWidgets.empty()) {
        Widget* w = mWidgets.front();
        RemoveWidget(w);
        if (recursive) w->RemoveAllWidgets(doDelete, recursive);
        if (doDelete) delete w;
    }
}

void WidgetContainer::SetFocus(Widget*) {}

bool WidgetContainer::IsBelowHelper(WidgetContainer* a, WidgetContainer* b, bool& found) {
    for (Widget* child : mWidgets) {
        if (child == a) {
            found = true;
            return true;
        }
        if (child == b) {
            found = true;
            return false;
        }
        bool r = static_cast<WidgetContainer*>(child)->IsBelowHelper(a, b, found);
        if (found) return r;
    }
    return false;
}

bool WidgetContainer::IsBelow(WidgetContainer* a, WidgetContainer* b) {
    bool found = false;
    return IsBelowHelper(a, b, found);
}

void WidgetContainer::MarkAllDirty() {
    MarkDirty();
    for (Widget* child : mWidgets) {
        child->mDirty = true;
        child->MarkAllDirty();
    }
}

void WidgetContainer::BringToFront(Widget* widget) {
    if (!Unlink(widget)) return;
    InsertByZOrder(widget, mWidgets.end());
    widget->OrderInManagerChanged();
}

void WidgetContainer::SendToBack(Widget* widget) {
    if (!Unlink(widget)) return;
    InsertByZOrder(widget, mWidgets.begin());
    widget->OrderInManagerChanged();
}

void WidgetContainer::PutBehind(Widget* widget, Widget* reference) {
    if (!Unlink(widget)) return;
    if (reference) widget->mZOrder = reference->mZOrder;
    auto hint = std::find(mWidgets.begin(), mWidgets.end(), reference);
    InsertByZOrder(widget, hint);
    widget->OrderInManagerChanged();
}

void WidgetContainer::PutInfront(Widget* widget, Widget* reference) {
    if (!Unlink(widget)) return;
    if (reference) widget->mZOrder = reference->mZOrder;
    auto hint = std::find(mWidgets.begin(), mWidgets.end(), reference);
    if (hint != mWidgets.end()) ++hint;
    InsertByZOrder(widget, hint);
    widget->OrderInManagerChanged();
}

Point WidgetContainer::GetAbsPos() {
    Point p{mX, mY};
    if (mParent) {
        Point q = mParent->GetAbsPos();
        p.mX += q.mX;
        p.mY += q.mY;
    }
    return p;
}

void WidgetContainer::MarkDirty(WidgetContainer* child) {
    if (child->mDirty) return;
    MarkDirty();
    child->mDirty = true;
    if (mParent) return;
    if (child->mHasAlpha) {
        MarkDirtyFull(child);
        return;
    }
    auto it = std::find(mWidgets.begin(), mWidgets.end(), child);
    if (it == mWidgets.end()) return;
    for (++it; it != mWidgets.end(); ++it) {
        Widget* w = *it;
        if (w->mVisible && w->Intersects(child)) MarkDirty(w);
    }
}

void WidgetContainer::MarkDirty() {
    if (mParent)
        mParent->MarkDirty(this);
    else
        mDirty = true;
}

void WidgetContainer::MarkDirtyFull(WidgetContainer* child) {
    MarkDirtyFull();
    child->mDirty = true;
    if (mParent) return;
    auto it = std::find(mWidgets.begin(), mWidgets.end(), child);
    if (it == mWidgets.end()) return;
    const Rect childRect = child->GetRect();
    for (auto down = it; down != mWidgets.begin();) {
        --down;
        Widget* w = *down;
        if (!w->mVisible) continue;
        if (!w->mHasAlpha && !w->mHasTransparencies) {
            Rect r = Rect::Intersection(Rect(0, 0, mWidth, mHeight), childRect);
            if (w->Contains(r.mX, r.mY) && w->Contains(r.mX + r.mWidth - 1, r.mY + r.mHeight - 1)) {
                w->MarkDirty();
                break;
            }
        }
        if (w->Intersects(child)) MarkDirty(w);
    }
    for (auto up = it; up != mWidgets.end(); ++up) {
        Widget* w = *up;
        if (w->mVisible && w->Intersects(child)) MarkDirty(w);
    }
}

void WidgetContainer::MarkDirtyFull() {
    if (mParent)
        mParent->MarkDirtyFull(this);
    else
        mDirty = true;
}

void WidgetContainer::AddedToManager(WidgetManager* manager) {
    for (Widget* child : mWidgets) {
        child->mWidgetManager = manager;
        child->AddedToManager(manager);
        MarkDirty();
    }
}

void WidgetContainer::RemovedFromManager(WidgetManager* manager) {
    for (Widget* child : mWidgets) {
        if (!child->mWidgetManager) continue; // already detached with its subtree
        manager->DisableWidget(child);
        child->RemovedFromManager(manager);
        child->mWidgetManager = nullptr;
    }
}

void WidgetContainer::Update() {
    ++mUpdateCnt;
}

void WidgetContainer::UpdateAll(WidgetFlagsMod& flagsMod) {
    FlagsModRestore restore(flagsMod);
    ApplyMods(flagsMod);
    const uint32_t flags = flagsMod.InForce();
    if (flags & FlagMarkDirty) MarkDirty();
    if (!mWidgetManager) return;
    if ((flags & FlagUpdate) && mWidgetManager->mUpdateCnt != mLastWMUpdateCount) {
        mLastWMUpdateCount = mWidgetManager->mUpdateCnt;
        Update();
        // An update may take the widget out of the tree (a dialog that closed itself).
        if (!mWidgetManager) return;
    }
    mUpdateIterator = mWidgets.begin();
    while (mUpdateIterator != mWidgets.end()) {
        mUpdateIteratorModified = false;
        Widget* w = *mUpdateIterator;
        if (w == mWidgetManager->mBaseModalWidget) flagsMod.mModalBaseReached = true;
        w->UpdateAll(flagsMod);
        if (!mUpdateIteratorModified) ++mUpdateIterator;
    }
    // A walk over this container that was re-entered from a child stops instead of stepping past the end.
    mUpdateIteratorModified = true;
}

void WidgetContainer::UpdateF(float) {}

void WidgetContainer::UpdateAllF(WidgetFlagsMod& flagsMod, float fraction) {
    FlagsModRestore restore(flagsMod);
    ApplyMods(flagsMod);
    if (flagsMod.InForce() & FlagUpdate) UpdateF(fraction);
    mUpdateIterator = mWidgets.begin();
    while (mUpdateIterator != mWidgets.end()) {
        mUpdateIteratorModified = false;
        Widget* w = *mUpdateIterator;
        if (mWidgetManager && w == mWidgetManager->mBaseModalWidget) flagsMod.mModalBaseReached = true;
        w->UpdateAllF(flagsMod, fraction);
        if (!mUpdateIteratorModified) ++mUpdateIterator;
    }
    mUpdateIteratorModified = true;
}

void WidgetContainer::Draw(Graphics*) {}

void WidgetContainer::DrawAll(WidgetFlagsMod& flagsMod, Graphics* g) {
    if (mWidgetManager && mWidgetManager->mMinDeferredOverlayPriority < mPriority)
        mWidgetManager->FlushOverlays(mPriority);
    FlagsModRestore restore(flagsMod);
    ApplyMods(flagsMod);
    const uint32_t flags = flagsMod.InForce();
    if (mClip && (flags & FlagClip)) g->ClipRect(0, 0, mWidth, mHeight);
    if (mWidgets.empty()) {
        if (flags & FlagDraw) Draw(g);
        return;
    }
    if (flags & FlagDraw) {
        g->PushState();
        Draw(g);
        g->PopState();
    }
    for (Widget* w : mWidgets) {
        if (!w->mVisible) continue;
        if (mWidgetManager && w == mWidgetManager->mBaseModalWidget) flagsMod.mModalBaseReached = true;
        g->PushState();
        g->Translate(w->mX, w->mY);
        w->DrawAll(flagsMod, g);
        w->mDirty = false;
        g->PopState();
    }
}

void WidgetContainer::SysColorChangedAll() {
    SysColorChanged();
    for (Widget* child : mWidgets)
        child->SysColorChangedAll();
}

void WidgetContainer::SysColorChanged() {}

} // namespace Sorvan
