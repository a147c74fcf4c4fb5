#pragma once
// The shadow of every device state the framework sets: what it wants, what the device holds, and a tree of
// contexts whose logs can be undone and redone. Only ApplyDirtyStates reaches the device, through the apply
// callback each record carries.
#include <cstdint>
#include <string>
#include <vector>

namespace Sorvan {

enum StateValueKind : uint32_t {
    STATEVALUE_INT = 0,
    STATEVALUE_FLOAT = 1,
    STATEVALUE_POINTER = 2,
    STATEVALUE_VECTOR = 3,
};

struct StateValue {
    uint32_t mKind = STATEVALUE_INT;
    uint32_t mWords[4] = {0, 0, 0, 0};
    // Pointers are wider than a word here, so they have a slot of their own.
    const void* mPointer = nullptr;

    static StateValue Int(uint32_t v);
    static StateValue Float(float f);
    static StateValue Pointer(const void* p);
    static StateValue Vector(float x, float y, float z, float w);

    uint32_t AsInt() const { return mWords[0]; }
    float AsFloat() const { return Component(0); }
    float Component(int i) const;
    const void* AsPointer() const { return mPointer; }
};

// Equality as the shadow sees it: by the first value's kind; floats compare as floats (a NaN never equals).
bool StateValuesEqual(const StateValue& a, const StateValue& b);

class RenderStateManager;
class StateRecord;

// Sends one record (and the sibling records it needs) to the device; true when the device accepted it.
using StateApplyCallback = bool (*)(StateRecord& record);

class StateRecord {
public:
    StateRecord() { LinkToSelf(); }
    StateRecord(RenderStateManager* owner, int group, uint32_t type, uint32_t index);
    // A copy keeps owner, place, values and callback; its links point to itself and its name is empty.
    StateRecord(const StateRecord& other);
    StateRecord& operator=(const StateRecord& other);

    bool IsDirty() const { return mDirtyNext != this; }
    bool InFrameworkList() const { return mFrameworkNext != this; }

    RenderStateManager* mOwner = nullptr;
    int mGroup = 0;
    uint32_t mType = 0;
    uint32_t mIndex = 0;
    StateRecord* mDirtyNext = nullptr;
    StateRecord* mDirtyPrev = nullptr;
    StateValue mCurrent, mDeviceDefault, mFramework, mApplied;
    StateRecord* mFrameworkNext = nullptr;
    StateRecord* mFrameworkPrev = nullptr;
    StateApplyCallback mCallback = nullptr;
    std::string mName;

private:
    void LinkToSelf();
};

struct StateChange {
    StateRecord* mRecord;
    StateValue mOld;
    StateValue mNew;
};

class StateContext {
public:
    StateContext() = default; // a root
    explicit StateContext(StateContext* parent);
    ~StateContext();
    StateContext(const StateContext&) = delete;
    StateContext& operator=(const StateContext&) = delete;

    // Hands the context's log to its children so they keep their view of the state when it changes.
    void DetachChildren();
    void PushMark();
    void UnwindMark();
    void RevertToMark();

    std::vector<StateChange> mLog;
    int mMark = 0;
    std::vector<int> mMarkStack;
    StateContext* mParent = nullptr;
    std::vector<StateContext*> mChildren;
};

class RenderStateManager {
public:
    RenderStateManager();
    RenderStateManager(const RenderStateManager&) = delete;
    RenderStateManager& operator=(const RenderStateManager&) = delete;

    virtual StateApplyCallback GetApplyCallback(const StateRecord& record) = 0;
    virtual ~RenderStateManager();
    virtual void Init() = 0;
    virtual void ResetAppliedToDefaults() = 0;
    virtual void RevertToBase();
    virtual void OnStatesChanging() {}

    void InitStateRecord(StateRecord& record, const std::string& name, const StateValue& value);
    void InitStateRecordWithFrameworkValue(StateRecord& record, const std::string& name,
                                           const StateValue& value, const StateValue& framework);

    void SetStateValue(StateRecord& record, const StateValue& value);
    void MarkDirty(StateRecord& record);
    void MarkClean(StateRecord& record);
    bool ApplyDirtyStates();
    void ResetToFrameworkValues();

    // Null: the root context.
    void SwitchContext(StateContext* context);
    void UndoChain(StateContext* context, bool onlyThis);
    void RedoChain(StateContext* context, bool onlyThis);

    StateContext* GetCurrentContext() { return mCurrentContext; }
    StateContext* GetRootContext() { return &mRootContext; }
    bool HasDirtyStates() const { return mDirtyHead.mDirtyNext != &mDirtyHead; }
    // The framework list from head to tail, for tests and diagnostics.
    std::vector<const StateRecord*> FrameworkRecords() const;

private:
    StateRecord mDirtyHead;
    StateRecord mFrameworkHead;
    StateContext mRootContext;
    StateContext* mCurrentContext;
};

} // namespace Sorvan
