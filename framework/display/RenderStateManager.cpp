#include "framework/display/RenderStateManager.h"

#include <algorithm>
#include <cstring>

namespace Sorvan {

StateValue StateValue::Int(uint32_t v) {
    StateValue s;
    s.mKind = STATEVALUE_INT;
    s.mWords[0] = v;
    return s;
}

StateValue StateValue::Float(float f) {
    StateValue s;
    s.mKind = STATEVALUE_FLOAT;
    std::memcpy(&s.mWords[0], &f, 4);
    return s;
}

StateValue StateValue::Pointer(const void* p) {
    StateValue s;
    s.mKind = STATEVALUE_POINTER;
    s.mPointer = p;
    return s;
}

StateValue StateValue::Vector(float x, float y, float z, float w) {
    StateValue s;
    s.mKind = STATEVALUE_VECTOR;
    float f[4] = {x, y, z, w};
    std::memcpy(s.mWords, f, sizeof f);
    return s;
}

float StateValue::Component(int i) const {
    float f;
    std::memcpy(&f, &mWords[i], 4);
    return f;
}

bool StateValuesEqual(const StateValue& a, const StateValue& b) {
    switch (a.mKind) {
    case STATEVALUE_INT:
        return a.mWords[0] == b.mWords[0];
    case STATEVALUE_POINTER:
        return a.mPointer == b.mPointer;
    case STATEVALUE_FLOAT:
        return a.Component(0) == b.Component(0);
    case STATEVALUE_VECTOR:
        for (int i = 0; i < 4; ++i)
            if (!(a.Component(i) == b.Component(i))) return false;
        return true;
    default:
        return false;
    }
}

StateRecord::StateRecord(RenderStateManager* owner, int group, uint32_t type, uint32_t index)
    : mOwner(owner), mGroup(group), mType(type), mIndex(index) {
    LinkToSelf();
}

StateRecord::StateRecord(const StateRecord& other)
    : mOwner(other.mOwner), mGroup(other.mGroup), mType(other.mType), mIndex(other.mIndex),
      mCurrent(other.mCurrent), mDeviceDefault(other.mDeviceDefault), mFramework(other.mFramework),
      mApplied(other.mApplied), mCallback(other.mCallback) {
    LinkToSelf();
}

StateRecord& StateRecord::operator=(const StateRecord& other) {
    if (this == &other) return *this;
    mOwner = other.mOwner;
    mGroup = other.mGroup;
    mType = other.mType;
    mIndex = other.mIndex;
    mCurrent = other.mCurrent;
    mDeviceDefault = other.mDeviceDefault;
    mFramework = other.mFramework;
    mApplied = other.mApplied;
    mCallback = other.mCallback;
    mName.clear();
    LinkToSelf();
    return *this;
}

void StateRecord::LinkToSelf() {
    mDirtyNext = mDirtyPrev = this;
    mFrameworkNext = mFrameworkPrev = this;
}

StateContext::StateContext(StateContext* parent) : mParent(parent) {
    if (parent) parent->mChildren.push_back(this);
}

StateContext::~StateContext() {
    DetachChildren();
    if (mParent) {
        auto& siblings = mParent->mChildren;
        auto it = std::find(siblings.begin(), siblings.end(), this);
        if (it != siblings.end()) siblings.erase(it);
    }
}

void StateContext::DetachChildren() {
    if (mChildren.empty()) return;
    const int n = static_cast<int>(mLog.size());
    for (StateContext* child : mChildren) {
        if (n > 0) {
            std::vector<StateChange> log = mLog;
            log.insert(log.end(), child->mLog.begin(), child->mLog.end());
            child->mLog = std::move(log);
            child->mMark += n;
            for (int& m : child->mMarkStack)
                m += n;
        }
        child->mParent = mParent;
        if (mParent) mParent->mChildren.push_back(child);
    }
    mChildren.clear();
}

void StateContext::RevertToMark() {
    DetachChildren();
    bool first = true;
    while (static_cast<int>(mLog.size()) > mMark) {
        StateChange& change = mLog.back();
        RenderStateManager* owner = change.mRecord->mOwner;
        if (first && owner) owner->OnStatesChanging();
        first = false;
        change.mRecord->mCurrent = change.mOld;
        if (owner) owner->MarkDirty(*change.mRecord);
        mLog.pop_back();
    }
}

void StateContext::PushMark() {
    DetachChildren();
    mMarkStack.push_back(mMark);
    mMark = static_cast<int>(mLog.size());
}

void StateContext::UnwindMark() {
    DetachChildren();
    RevertToMark();
    if (mMarkStack.empty()) {
        mMark = 0;
        return;
    }
    mMark = mMarkStack.back();
    mMarkStack.pop_back();
}

RenderStateManager::RenderStateManager() : mCurrentContext(&mRootContext) {}

RenderStateManager::~RenderStateManager() = default;

void RenderStateManager::RevertToBase() {
    UndoChain(mCurrentContext, false);
}

void RenderStateManager::InitStateRecord(StateRecord& record, const std::string& name,
                                         const StateValue& value) {
    record.mApplied = record.mFramework = record.mDeviceDefault = record.mCurrent = value;
    record.mCallback = GetApplyCallback(record);
    record.mName = name;
}

void RenderStateManager::InitStateRecordWithFrameworkValue(StateRecord& record, const std::string& name,
                                                           const StateValue& value,
                                                           const StateValue& framework) {
    record.mApplied = record.mDeviceDefault = record.mCurrent = value;
    record.mFramework = framework;
    record.mCallback = GetApplyCallback(record);
    record.mName = name;
    if (!record.InFrameworkList()) {
        StateRecord* tail = mFrameworkHead.mFrameworkPrev;
        record.mFrameworkPrev = tail;
        record.mFrameworkNext = &mFrameworkHead;
        tail->mFrameworkNext = &record;
        mFrameworkHead.mFrameworkPrev = &record;
    }
}

void RenderStateManager::SetStateValue(StateRecord& record, const StateValue& value) {
    if (StateValuesEqual(value, record.mCurrent)) return;
    OnStatesChanging();
    mCurrentContext->DetachChildren();
    mCurrentContext->mLog.push_back(StateChange{&record, record.mCurrent, value});
    record.mCurrent = value;
    MarkDirty(record);
}

void RenderStateManager::MarkDirty(StateRecord& record) {
    if (record.mDirtyNext != &record) return;
    StateRecord* tail = mDirtyHead.mDirtyPrev;
    record.mDirtyPrev = tail;
    record.mDirtyNext = &mDirtyHead;
    tail->mDirtyNext = &record;
    mDirtyHead.mDirtyPrev = &record;
}

void RenderStateManager::MarkClean(StateRecord& record) {
    if (record.mDirtyNext == &record) return;
    record.mDirtyPrev->mDirtyNext = record.mDirtyNext;
    record.mDirtyNext->mDirtyPrev = record.mDirtyPrev;
    record.mDirtyNext = record.mDirtyPrev = &record;
}

bool RenderStateManager::ApplyDirtyStates() {
    bool ok = true;
    while (mDirtyHead.mDirtyPrev != &mDirtyHead) {
        StateRecord& record = *mDirtyHead.mDirtyPrev;
        if (StateValuesEqual(record.mCurrent, record.mApplied)) {
            MarkClean(record);
            continue;
        }
        if (record.mCallback) {
            // A callback cleans what it sends; clean the record anyway so a careless one cannot loop.
            ok = record.mCallback(record) && ok;
            MarkClean(record);
        } else {
            MarkClean(record);
        }
        record.mApplied = record.mCurrent;
    }
    return ok;
}

void RenderStateManager::ResetToFrameworkValues() {
    for (StateRecord* r = mFrameworkHead.mFrameworkPrev; r != &mFrameworkHead; r = r->mFrameworkPrev) {
        r->mCurrent = r->mFramework;
        MarkDirty(*r);
    }
}

std::vector<const StateRecord*> RenderStateManager::FrameworkRecords() const {
    std::vector<const StateRecord*> out;
    for (const StateRecord* r = mFrameworkHead.mFrameworkNext; r != &mFrameworkHead; r = r->mFrameworkNext)
        out.push_back(r);
    return out;
}

void RenderStateManager::UndoChain(StateContext* context, bool onlyThis) {
    for (StateContext* c = context; c; c = c->mParent) {
        if (!c->mLog.empty()) OnStatesChanging();
        for (auto it = c->mLog.rbegin(); it != c->mLog.rend(); ++it) {
            it->mRecord->mCurrent = it->mOld;
            MarkDirty(*it->mRecord);
        }
        if (onlyThis) break;
    }
}

void RenderStateManager::RedoChain(StateContext* context, bool onlyThis) {
    if (!context) return;
    if (!onlyThis && context->mParent) RedoChain(context->mParent, false);
    if (!context->mLog.empty()) OnStatesChanging();
    for (const StateChange& change : context->mLog) {
        change.mRecord->mCurrent = change.mNew;
        MarkDirty(*change.mRecord);
    }
}

void RenderStateManager::SwitchContext(StateContext* target) {
    if (!target) target = &mRootContext;
    StateContext* current = mCurrentContext;
    if (target == current) return;
    if (target == current->mParent) {
        UndoChain(current, true);
        mCurrentContext = target;
    } else if (target->mParent == current) {
        mCurrentContext = target;
        RedoChain(target, true);
    } else {
        UndoChain(current, false);
        mCurrentContext = target;
        RedoChain(target, false);
    }
}

} // namespace Sorvan
