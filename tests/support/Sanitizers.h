#pragma once
// Whole-program runs that take minutes under the sanitizers run in the optimised tree only.
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SKIP_WHEN_SANITIZED() GTEST_SKIP() << "run in the optimised tree only: too slow with the sanitizers"
#else
#define SKIP_WHEN_SANITIZED() (void)0
#endif
