// Tests that need the algorithm adapter skip when the module folder has none
// (a build narrowed to the kernel).
#pragma once

#include "GeoAlgorithmAdapter.h"

#include <gtest/gtest.h>

#define REQUIRE_ADAPTER()                                                                          \
    do {                                                                                           \
        ::Vask::AlgorithmAdapterConnection probe;                                                  \
        if (probe.context().status != 0)                                                           \
            GTEST_SKIP() << "no adapter library in the module folder";                             \
    } while (0)
