#include "framework/cfg/CfgAppBinding.h"

#include "tests/support/TestApp.h"

#include <fstream>

namespace Sorvan::Test {
namespace {

class CfgAppBindingTest : public AppTest {
protected:
    CfgAppBindingTest() {
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        InstallConfigScriptEngine();
    }
    ~CfgAppBindingTest() override {
        SetConfigScriptHost(nullptr);
        std::filesystem::current_path(previous);
    }
    std::filesystem::path previous;
};

TEST_F(CfgAppBindingTest, ScriptRunsAtConstructionOnTheApplicationsProperties) {
    std::ofstream("compat.cfg") << "property int level;\nproperty string name;\n"
                                   "level = level + 7;\nname = \"ok\";\n";
    auto app = MakeApp();
    ASSERT_NE(app->mCfgMachine, nullptr);
    EXPECT_EQ(app->GetInteger("level"), 7);
    EXPECT_EQ(app->GetString("name", L""), L"ok");
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(CfgAppBindingTest, ASyntaxErrorShowsOneBoxAndConstructionCompletes) {
    std::ofstream("compat.cfg") << "property int level;\nlevel = ;\n";
    auto app = MakeApp();
    EXPECT_EQ(app->mCfgMachine, nullptr);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0].rfind("Configuration file parse error: ", 0), 0u) << boxes.texts[0];
    EXPECT_GT(boxes.texts[0].size(), std::string("Configuration file parse error: ").size());
    EXPECT_EQ(gSorvanAppBase, app.get());
}

TEST_F(CfgAppBindingTest, AMissingScriptIsQuiet) {
    auto app = MakeApp();
    EXPECT_EQ(app->mCfgMachine, nullptr);
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(CfgAppBindingTest, DisplayReadyIsToldToTheScriptWithItsInterface) {
    std::ofstream("compat.cfg") << "property int compat_D3DInterface;\nproperty int seen;\n"
                                   "function DDInterfaceReady { seen = compat_D3DInterface + 5; }\n";
    auto app = MakeApp();
    ASSERT_NE(app->mCfgMachine, nullptr);
    app->SetInteger("compat_D3DInterface", 9); // the display sets it before the script hears of it
    EXPECT_EQ(app->GetInteger("seen"), 0);     // the top level does not call the function
    app->Initialize();
    EXPECT_EQ(app->GetInteger("compat_D3DInterface"), 0);
    EXPECT_EQ(app->GetInteger("seen"), 5);
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(CfgAppBindingTest, AScriptWithoutTheDisplayFunctionIsQuiet) {
    std::ofstream("compat.cfg") << "property int level;\nlevel = 3;\n";
    auto app = MakeApp();
    ASSERT_NE(app->mCfgMachine, nullptr);
    EXPECT_FALSE(app->mCfgMachine->CallFunction("DDInterfaceReady"));
    app->Initialize();
    EXPECT_EQ(app->GetInteger("level"), 3);
    EXPECT_EQ(app->GetInteger("compat_D3DInterface"), 0);
    EXPECT_TRUE(boxes.texts.empty());
}

} // namespace
} // namespace Sorvan::Test
