#include "platform/os/ProcessLauncher.h"

#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

using namespace Sorvan::Platform;

TEST(ProcessLauncher, ArgumentsReachTheProgramVerbatim) {
    namespace fs = std::filesystem;
    Sorvan::Testing::ScratchFolder scratch;
    const fs::path dir = scratch.Path();
    // Shell syntax in an argument is only a strange file name.
    fs::path odd = dir / "a b; touch injected $(x) 'q'";
    ASSERT_TRUE(SpawnDetached({"touch", odd.string()}));
    for (int i = 0; i < 500 && !fs::exists(odd); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(fs::exists(odd));
    EXPECT_FALSE(fs::exists(dir / "injected"));
    EXPECT_FALSE(fs::exists("injected"));
}

TEST(ProcessLauncher, WhatCannotStartIsReported) {
    EXPECT_FALSE(SpawnDetached({}));
    EXPECT_FALSE(SpawnDetached({""}));
    EXPECT_FALSE(SpawnDetached({"/no/such/program-here"}));
}

TEST(ProcessLauncher, ReplacedLauncherSeesTheOpenerCall) {
    std::vector<std::vector<std::string>> calls;
    SetSpawnFunction([&](const std::vector<std::string>& argv) {
        calls.push_back(argv);
        return false;
    });
    EXPECT_FALSE(OpenURLWithDesktop("https://example.test/?a=1&b=2"));
    SetSpawnFunction(nullptr);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{"xdg-open", "https://example.test/?a=1&b=2"}));
}
