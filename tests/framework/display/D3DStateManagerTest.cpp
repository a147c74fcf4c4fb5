#include "framework/display/D3DInterface.h"
#include "framework/display/D3DStateManager8.h"
#include "framework/display/D3DStateManager9.h"
#include "framework/core/DebugOutput.h"
#include "tests/support/FakeD3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Sorvan::Test {
namespace {

// A manager whose records log their own sends, to watch the shadow without a device.
class LoggingManager : public RenderStateManager {
public:
    static inline CallLog* sLog = nullptr;
    static inline bool sFail = false;
    static bool Send(StateRecord& r) {
        sLog->Add(r.mName + "=" + std::to_string(r.mCurrent.AsInt()));
        r.mOwner->MarkClean(r);
        return !sFail || r.mName != "B";
    }
    StateApplyCallback GetApplyCallback(const StateRecord&) override { return &Send; }
    void Init() override {
        for (int i = 0; i < 4; ++i)
            records.emplace_back(this, 0, i, 0);
        const char* names[] = {"A", "B", "C", "D"};
        for (int i = 0; i < 4; ++i)
            InitStateRecord(records[i], names[i], StateValue::Int(0));
    }
    void ResetAppliedToDefaults() override {
        for (auto& r : records)
            r.mApplied = r.mDeviceDefault;
    }
    std::vector<StateRecord> records;
};

class RenderStateManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoggingManager::sLog = &log;
        LoggingManager::sFail = false;
        m.records.reserve(4);
        m.Init();
    }
    StateRecord& A() { return m.records[0]; }
    StateRecord& B() { return m.records[1]; }
    StateRecord& C() { return m.records[2]; }
    CallLog log;
    LoggingManager m;
};

TEST_F(RenderStateManagerTest, SendsOnlyWhatDiffersNewestFirstAndGoesOnPastAFailure) {
    m.SetStateValue(A(), StateValue::Int(1));
    m.SetStateValue(B(), StateValue::Int(2));
    m.SetStateValue(C(), StateValue::Int(3));
    m.SetStateValue(C(), StateValue::Int(0)); // set back: stays dirty but costs no call
    LoggingManager::sFail = true;
    EXPECT_FALSE(m.ApplyDirtyStates());
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"B=2", "A=1"}));
    EXPECT_FALSE(m.HasDirtyStates());
    EXPECT_EQ(B().mApplied.AsInt(), 2u); // a refused value is not retried until it changes
    log.Clear();
    EXPECT_TRUE(m.ApplyDirtyStates());
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(RenderStateManagerTest, ANaNIsAlwaysResent) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    m.SetStateValue(A(), StateValue::Float(nan));
    m.ApplyDirtyStates();
    m.SetStateValue(A(), StateValue::Float(nan));
    m.ApplyDirtyStates();
    EXPECT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(m.GetCurrentContext()->mLog.size(), 2u);
    EXPECT_TRUE(StateValuesEqual(StateValue::Float(0.0f), StateValue::Float(-0.0f)));
}

TEST_F(RenderStateManagerTest, UnwindMarkRestoresNewestFirstAndKeepsTheOldLog) {
    StateContext* root = m.GetRootContext();
    m.SetStateValue(A(), StateValue::Int(9));
    root->PushMark();
    m.SetStateValue(A(), StateValue::Int(1));
    m.SetStateValue(B(), StateValue::Int(2));
    m.SetStateValue(A(), StateValue::Int(3));
    m.ApplyDirtyStates();
    log.Clear();
    root->UnwindMark();
    EXPECT_EQ(A().mCurrent.AsInt(), 9u);
    EXPECT_EQ(B().mCurrent.AsInt(), 0u);
    EXPECT_EQ(root->mLog.size(), 1u);
    EXPECT_EQ(root->mMark, 0);
    EXPECT_TRUE(root->mMarkStack.empty());
    m.ApplyDirtyStates();
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"B=0", "A=9"}));
}

TEST_F(RenderStateManagerTest, ChangingAParentHandsItsLogToTheChildren) {
    StateContext* root = m.GetRootContext();
    m.SetStateValue(A(), StateValue::Int(1));
    StateContext parent(root);
    m.SwitchContext(&parent);
    m.SetStateValue(B(), StateValue::Int(2));
    StateContext child(&parent);
    m.SwitchContext(&child);
    m.SetStateValue(C(), StateValue::Int(3));
    child.PushMark();
    m.SwitchContext(&parent);
    m.SetStateValue(B(), StateValue::Int(5)); // detaches the child
    EXPECT_EQ(child.mParent, root);
    EXPECT_EQ(child.mLog.size(), 2u);
    EXPECT_EQ(child.mMark, 2);
    ASSERT_EQ(child.mMarkStack.size(), 1u);
    EXPECT_EQ(child.mMarkStack[0], 1);
    EXPECT_TRUE(parent.mChildren.empty());
    // The child still sees the parent's old value of B.
    m.SwitchContext(&child);
    EXPECT_EQ(B().mCurrent.AsInt(), 2u);
    EXPECT_EQ(C().mCurrent.AsInt(), 3u);
    EXPECT_EQ(A().mCurrent.AsInt(), 1u);
    m.SwitchContext(nullptr);
}

TEST_F(RenderStateManagerTest, SiblingSwitchesUndoAndRedoThroughTheRoot) {
    StateContext* root = m.GetRootContext();
    m.SetStateValue(A(), StateValue::Int(1));
    StateContext a(root), b(root);
    m.SwitchContext(&a);
    m.SetStateValue(B(), StateValue::Int(2));
    m.SwitchContext(&b);
    EXPECT_EQ(B().mCurrent.AsInt(), 0u);
    EXPECT_EQ(A().mCurrent.AsInt(), 1u);
    m.SetStateValue(C(), StateValue::Int(3));
    m.ApplyDirtyStates();
    log.Clear();
    m.SwitchContext(&a);
    EXPECT_EQ(C().mCurrent.AsInt(), 0u);
    EXPECT_EQ(B().mCurrent.AsInt(), 2u);
    m.ApplyDirtyStates();
    // A was undone and redone to the value the device holds: no call for it.
    auto entries = log.Entries();
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "A=1"), 0);
    m.SwitchContext(root);
    EXPECT_EQ(B().mCurrent.AsInt(), 0u);
}

TEST_F(RenderStateManagerTest, DeletedContextsLeaveTheirParentsTidy) {
    StateContext* root = m.GetRootContext();
    auto* a = new StateContext(root);
    auto* b = new StateContext(a);
    EXPECT_EQ(root->mChildren.size(), 1u);
    delete a; // b moves up to the root
    EXPECT_EQ(b->mParent, root);
    ASSERT_EQ(root->mChildren.size(), 1u);
    EXPECT_EQ(root->mChildren[0], b);
    delete b;
    EXPECT_TRUE(root->mChildren.empty());
}

class D3DStateManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        LastD3DError.clear();
        D3DPresentParameters p;
        p.BackBufferWidth = 64;
        p.BackBufferHeight = 64;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        device9 = new FakeD3DDevice9(&fake, p, 0);
        device8 = new FakeD3DDevice8(&fake, p, 0);
        m9.SetDevice(device9);
        m9.Init();
        m8.SetDevice(device8);
        m8.Init();
        log.Clear();
    }
    void TearDown() override {
        device9->Release();
        device8->Release();
        LastD3DError.clear();
    }
    CallLog log;
    FakeD3D fake{log};
    FakeD3DDevice9* device9 = nullptr;
    FakeD3DDevice8* device8 = nullptr;
    D3DStateManager9 m9;
    D3DStateManager8 m8;
};

TEST_F(D3DStateManagerTest, TheRegistryHoldsEveryRecordWithItsName) {
    EXPECT_EQ(m9.RecordCount(), 3238u);
    EXPECT_EQ(m9.RenderRecord(D3DRS_LIGHTING).mName, "RS:LIGHTING");
    EXPECT_EQ(m9.TransformRecord(257, 0).mName, "TRANSFORM:257[0]");
    EXPECT_EQ(m9.TransformRecord(19, 2).mName, "TRANSFORM:TEXTURE3[2]");
    EXPECT_EQ(m9.TransformRecord(256, 1).mName, "TRANSFORM:WORLD[1]");
    EXPECT_EQ(m9.StageRecord(D3DTSS_TEXCOORDINDEX, 5).mName, "TSS:TEXCOORDINDEX[5]");
    EXPECT_EQ(m9.StageRecord(D3DTSS_TEXCOORDINDEX, 5).mDeviceDefault.AsInt(), 5u);
    EXPECT_EQ(m9.LightRecord(LIGHT_DIFFUSE, 3).mName, "LIGHT:DIFFUSE[3]");
    EXPECT_EQ(m9.MiscRecord(MISC_VERTEXSHADERCONST, 255).mName, "MISC:VERTEXSHADERCONST[255]");
    EXPECT_EQ(m9.ViewportRecord(VIEWPORT_MINZ).mName, "VIEWPORT_MINZ");
    EXPECT_EQ(m9.RenderRecord(165).mName, "");
    EXPECT_EQ(m9.RenderRecord(165).mCallback, nullptr);
    EXPECT_EQ(m9.RenderRecord(D3DRS_COLORWRITEENABLE + 22).mDeviceDefault.AsInt(), 0u); // COLORWRITEENABLE1
    EXPECT_FLOAT_EQ(m9.RenderRecord(154).mDeviceDefault.AsFloat(), 64.0f);              // POINTSIZE
    int named = 0;
    for (int i = 0; i < 256; ++i)
        named += !m9.RenderRecord(i).mName.empty();
    EXPECT_EQ(named, 102);
}

TEST_F(D3DStateManagerTest, TheThirtySevenFrameworkValuesComeInRegistrationOrder) {
    std::vector<std::string> names;
    for (const StateRecord* r : m9.FrameworkRecords())
        names.push_back(r->mName);
    std::vector<std::string> expected = {"RS:ZENABLE",         "RS:FILLMODE",         "RS:ZWRITEENABLE",
                                         "RS:ALPHATESTENABLE", "RS:SRCBLEND",         "RS:DESTBLEND",
                                         "RS:CULLMODE",        "RS:ALPHAREF",         "RS:ALPHAFUNC",
                                         "RS:DITHERENABLE",    "RS:ALPHABLENDENABLE", "RS:SPECULARENABLE",
                                         "RS:LIGHTING",        "TSS:COLOROP[0]",      "TSS:COLOROP[1]",
                                         "TSS:COLORARG1[0]",   "TSS:COLORARG2[0]",    "TSS:ALPHAOP[0]",
                                         "TSS:ALPHAOP[1]",     "TSS:ALPHAARG1[0]",    "TSS:ALPHAARG2[0]"};
    for (int s = 0; s < 8; ++s)
        expected.push_back("TSS:TEXTURETRANSFORMFLAGS[" + std::to_string(s) + "]");
    for (const char* n :
         {"SS:ADDRESSU[0]", "SS:ADDRESSV[0]", "SS:MAGFILTER[0]", "SS:MINFILTER[0]", "SS:MIPFILTER[0]",
          "MISC:SRCBLENDOVERRIDE", "MISC:DESTBLENDOVERRIDE", "MISC:BLTDEPTH"})
        expected.push_back(n);
    EXPECT_EQ(names, expected);

    // LIGHTING: device default 1, framework 0; resetting to framework values sends 0.
    StateRecord& lighting = m9.RenderRecord(D3DRS_LIGHTING);
    EXPECT_EQ(lighting.mApplied.AsInt(), 1u);
    m9.ResetToFrameworkValues();
    EXPECT_TRUE(m9.ApplyDirtyStates());
    EXPECT_EQ(log.Count("SetRenderState 137 0"), 1);
    EXPECT_EQ(log.Count("SetRenderState 8 3"), 0); // FILLMODE's framework value is its default
    EXPECT_EQ(log.With("SetSamplerState 0 7").size(), 1u);
}

TEST_F(D3DStateManagerTest, ResetAppliedToDefaultsLeavesNothingDirtyAndNextChangesAreSent) {
    m9.SetRenderState(D3DRS_ZENABLE, 0);
    m9.ApplyDirtyStates();
    log.Clear();
    m9.ResetAppliedToDefaults();
    EXPECT_TRUE(m9.ApplyDirtyStates());
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(m9.RenderRecord(D3DRS_ZENABLE).mApplied.AsInt(), 1u);
}

TEST_F(D3DStateManagerTest, VertexSizesAndFormatChanges) {
    EXPECT_EQ(GetFVFVertexSize(0x142), 24);
    EXPECT_EQ(GetFVFVertexSize(0x144), 28);
    EXPECT_EQ(GetFVFVertexSize(0x112), 32);
    EXPECT_EQ(GetFVFVertexSize(D3DFVF_SCREENVERTEX), 32);
    EXPECT_EQ(GetFVFVertexSize(0x2 | 0x200 | (3u << 16) | (1u << 18)), 12 + 4 + 12);
    m9.SetFVF(0x142);
    EXPECT_EQ(m9.GetFVFSize(), 24u);
    size_t logged = m9.GetCurrentContext()->mLog.size();
    m9.SetFVF(0x142);
    EXPECT_EQ(m9.GetCurrentContext()->mLog.size(), logged);
    m9.ApplyDirtyStates();
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"SetFVF 142"}));
}

TEST_F(D3DStateManagerTest, TypedSettersFanOut) {
    m9.SetMaterialSpecular(Color(255, 0, 0, 255), -1, 0.0f);
    EXPECT_EQ(m9.GetRenderState(D3DRS_SPECULARENABLE), 0u);
    EXPECT_EQ(m9.GetRenderState(D3DRS_SPECULARMATERIALSOURCE), 0u);
    m9.SetMaterialSpecular(Color(255, 0, 0, 255), 1, 0.5f);
    EXPECT_EQ(m9.GetRenderState(D3DRS_SPECULARENABLE), 1u);
    EXPECT_EQ(m9.GetRenderState(D3DRS_SPECULARMATERIALSOURCE), 2u);

    LightColors colors;
    m9.SetPointLight(1, {1, 2, 3}, colors, 10.0f, {0, 1, 0});
    size_t logged = m9.GetCurrentContext()->mLog.size();
    m9.SetPointLight(1, {1, 2, 3}, colors, 10.0f, {0, 1, 0});
    EXPECT_EQ(m9.GetCurrentContext()->mLog.size(), logged);

    Color c = StateValueToColor(StateValue::Vector(1.2f, -0.1f, 0.5f, 1.0f));
    EXPECT_EQ(c.mRed, 255);
    EXPECT_EQ(c.mGreen, 0);
    EXPECT_EQ(c.mBlue, 127);
    EXPECT_EQ(c.mAlpha, 255);

    float constants[4] = {1, 2, 3, 4};
    m9.SetPixelShaderConstants(constants, 0, 0);
    EXPECT_EQ(m9.GetCurrentContext()->mLog.size(), logged);
}

TEST_F(D3DStateManagerTest, OutOfRangeSlotsAndRegistersAreIgnored) {
    size_t logged = m9.GetCurrentContext()->mLog.size();
    float constants[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    m9.SetTextureRemap(8, 1);
    m9.SetTextureRemap(-1, 1);
    m9.SetTextureRemap(1, 8);
    m9.SetPixelShaderConstants(constants, 32, 1);
    m9.SetVertexShaderConstants(constants, 256, 2);
    EXPECT_EQ(m9.GetCurrentContext()->mLog.size(), logged);
    // A run that crosses the end keeps the registers that exist.
    m9.SetPixelShaderConstants(constants, 31, 2);
    EXPECT_EQ(m9.GetCurrentContext()->mLog.size(), logged + 1);
}

TEST_F(D3DStateManagerTest, SiblingLightPropertiesMakeOneSetLight) {
    m9.SetStateValue(m9.LightRecord(LIGHT_DIFFUSE, 2), StateValue::Vector(0.5f, 0.5f, 0.5f, 1));
    m9.SetStateValue(m9.LightRecord(LIGHT_RANGE, 2), StateValue::Float(7));
    EXPECT_TRUE(m9.ApplyDirtyStates());
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].rfind("SetLight 2 type 3 d(0.5,0.5,0.5,1)", 0), 0u);
    EXPECT_NE(log.Entries()[0].find("range 7"), std::string::npos);
}

TEST_F(D3DStateManagerTest, ARemappedTextureReachesItsNewStage) {
    D3DTexture* t = nullptr;
    ASSERT_EQ(device9->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), S_OK);
    log.Clear();
    m9.SetTextureRemap(1, 3);
    m9.SetTexture(1, t);
    m9.ApplyDirtyStates();
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"SetTexture 3 tex1"}));
    log.Clear();
    // Remapped again with the texture unchanged: it is sent to the new stage all the same, once.
    m9.SetTextureRemap(1, 5);
    m9.SetTextureRemap(1, 5);
    m9.ApplyDirtyStates();
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"SetTexture 5 tex1"}));
    t->Release();
}

TEST_F(D3DStateManagerTest, ScissorAndMatrixArriveWhole) {
    m9.SetScissorRect(10.9f, 20.2f, 100.7f, 200.0f);
    Matrix4 identity;
    m9.SetTransform(identity, D3DTS_WORLD); // default rows are zero, so identity is sent
    m9.ApplyDirtyStates();
    EXPECT_EQ(log.Count("SetScissorRect (10,20,100,200)"), 1);
    EXPECT_EQ(log.Count("SetTransform 256 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1"), 1);
    log.Clear();
    m9.SetStateValue(m9.TransformRecord(D3DTS_VIEW, 2), StateValue::Vector(0, 0, 2, 0));
    m9.ApplyDirtyStates();
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"SetTransform 2 0,0,0,0,0,0,0,0,0,0,2,0,0,0,0,0"}));
}

TEST_F(D3DStateManagerTest, AFailedCallIsRecordedWithItsLabel) {
    fake.FailCall("SetRenderState", D3DERR_INVALIDCALL);
    m9.SetRenderState(D3DRS_ZENABLE, 0);
    EXPECT_FALSE(m9.ApplyDirtyStates());
    EXPECT_EQ(LastD3DError, "SetRenderState: D3DERR_INVALIDCALL");
}

TEST_F(D3DStateManagerTest, TheOlderDeviceTranslatesOrSkips) {
    D3DVertexBuffer* vb = nullptr;
    ASSERT_EQ(device8->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb), S_OK);
    m8.SetStreamSource(vb, 32);
    m8.ApplyDirtyStates();
    log.Clear();

    m8.SetStateValue(m8.StreamRecord(STREAM_FREQ), StateValue::Int(2));
    EXPECT_TRUE(m8.ApplyDirtyStates());
    EXPECT_TRUE(log.Entries().empty());

    m8.SetStateValue(m8.StreamRecord(STREAM_OFFSET), StateValue::Int(16));
    EXPECT_TRUE(m8.ApplyDirtyStates());
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"SetStreamSource 0 vb1 32"}));
    log.Clear();

    m8.SetSamplerState(D3DSAMP_MAGFILTER, 1, 2);
    EXPECT_TRUE(m8.ApplyDirtyStates());
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"SetTextureStageState 1 16 2"}));
    log.Clear();

    std::string debug;
    auto previous = SetDebugOutputSink([&](const std::string& s) { debug += s; });
    m8.SetSamplerState(D3DSAMP_ADDRESSW, 0, 3);
    EXPECT_FALSE(m8.ApplyDirtyStates());
    SetDebugOutputSink(previous);
    EXPECT_EQ(debug, "Invalid D3D8 SamplerStateType passed in.\r\n");
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"SetTextureStageState 0 -1 3"}));
    EXPECT_EQ(MapSamplerStateToD3D8(D3DSAMP_MAXANISOTROPY), 21);
    EXPECT_EQ(MapSamplerStateToD3D8(20), -1);

    log.Clear();
    m8.SetFVF(0x1C4);
    m8.SetScissorRect(1, 2, 3, 4);
    EXPECT_TRUE(m8.ApplyDirtyStates());
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"SetVertexShader 1c4"}));
    vb->Release();
}

} // namespace
} // namespace Sorvan::Test
