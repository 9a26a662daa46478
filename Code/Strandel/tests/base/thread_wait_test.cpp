// A program of the kernel starts the OpenMP run time with passive waiting
// (a spin count of 0: idle threads sleep) unless its user chose otherwise.
#include <gtest/gtest.h>
#include <omp.h>

#include <cstdlib>
#include <string>

#include "CGeoPoint3d.h"

namespace {

TEST(ThreadWait, TheRunTimeStartedWithPassiveWaitingUnlessTheUserChoseOtherwise)
{
    // Something of the kernel, so that the test binary needs it.
    EXPECT_EQ(Vask::CGeoPoint3d(1, 2, 3).x, 1.0);
    const char* policy = std::getenv("OMP_WAIT_POLICY");
    if (std::getenv("GOMP_SPINCOUNT") || (policy && std::string(policy) != "PASSIVE"))
        GTEST_SKIP() << "the environment sets its own wait policy";
    ASSERT_NE(policy, nullptr);
    testing::internal::CaptureStderr();
    omp_display_env(1);
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("GOMP_SPINCOUNT = '0'"), std::string::npos) << shown;
}

} // namespace
