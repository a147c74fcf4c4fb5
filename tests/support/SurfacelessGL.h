#pragma once
#include "platform/d3d/gl/GLContext.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Sorvan::Test {

// A fixture on Mesa's EGL surfaceless platform. Where the machine has no EGL device the test is skipped
// with the reason; every other failure to start GL fails the test.
class SurfacelessGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        mContext = Platform::CreateSurfacelessContext(&why);
        if (!mContext)
            GTEST_SKIP() << "no EGL device for OpenGL tests (" << why
                         << "; `eglinfo -B` lists what EGL offers)";
    }
    void TearDown() override { mContext.reset(); }

    std::unique_ptr<Platform::GLContext> mContext;
};

} // namespace Sorvan::Test
