// The game's answers to its render effects: a technique's compatibility redirect reads the string
// properties the configuration script set on the game application.
#include "framework/app/ConfigScript.h"
#include "framework/display/D3D9Interface.h"
#include "framework/display/D3DRenderEffect.h"
#include "framework/display/DDInterface.h"
#include "tests/support/FakeD3D.h"
#include "tests/support/game/TestGameApp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Sorvan::Test {

namespace {

class NoFunctionsScript : public ConfigScript {
public:
    void Run() override {}
};

class ScriptedGameApp : public TestGameApp {
public:
    ScriptedGameApp() : mOwnScript(mCfgMachine) { mCfgMachine = &script; }
    ~ScriptedGameApp() override {
        Background::WaitForAllLoads();
        mCfgMachine = mOwnScript;
    }
    NoFunctionsScript script;
    ConfigScript* mOwnScript;
};

EffectAnnotation Redirect(const std::string& property) {
    EffectAnnotation a{EffectAnnotation::STRING, std::vector<uint8_t>(property.begin(), property.end()),
                       "rfx_fallback_compat_property"};
    a.mValue.push_back(0);
    return a;
}

TechniqueDefinition Technique(const std::string& name, std::vector<EffectAnnotation> annotations) {
    TechniqueDefinition t;
    t.mName = name;
    t.mAnnotations = std::move(annotations);
    t.mPasses.emplace_back().mName = "P0";
    return t;
}

} // namespace

TEST(Quor3AppRenderEffect, TheScriptsStringPropertyRedirectsATechnique) {
    ScriptedGameApp app;
    std::wstring value = L"untouched";
    EXPECT_FALSE(app.GetStringProperty("compat_GreyTechnique", &value));
    EXPECT_EQ(value, L"untouched");
    app.SetString("compat_GreyTechnique", L"Cheap");
    ASSERT_TRUE(app.GetStringProperty("compat_GreyTechnique", &value));
    EXPECT_EQ(value, L"Cheap");

    ResetD3DProcessValues();
    CallLog log;
    FakeD3D fake(log);
    fake.InstallModules();
    {
        DDInterface display(&app);
        display.mWidth = 800;
        display.mHeight = 600;
        display.mDesktopWidth = 1024;
        display.mDesktopHeight = 768;
        D3D9Interface device;
        int code = -1;
        bool recommended = false;
        ASSERT_TRUE(device.Init(&display, &code, false, &recommended));

        EffectDefinition d;
        d.mTechniques = {Technique("Default", {Redirect("compat_GreyTechnique")}), Technique("Cheap", {}),
                         Technique("Unset", {Redirect("compat_NotSet")})};
        D3DRenderEffect redirected(&d, &device);
        EXPECT_EQ(redirected.GetTechniqueName(), "Cheap");
        // A property the script never set leaves the technique as it is.
        redirected.SelectTechnique("Unset", true);
        EXPECT_EQ(redirected.GetTechniqueName(), "Unset");
        device.Cleanup();
    }
    ResetD3DProcessValues();
}

} // namespace Sorvan::Test
