// Point-list comparisons shared by the curve tests.
#pragma once

#include "strandel_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace CurvesTestSupport {

template <class Pt>
void expectPoints(const std::vector<Pt>& got, const std::vector<Pt>& want, double eps = 1e-9)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        StrandelTestSupport::expectPoint(got[i], want[i], eps);
    }
}

} // namespace CurvesTestSupport
