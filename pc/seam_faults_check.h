// For GoogleTest fixtures on any PC: at a test's end, a failure for every fault it armed that
// never struck; at its start, forgetting those of code run outside a fixture.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "pc/seam_faults.h"

namespace pc::faults {

inline void forget_missed() {
    disarm_all();
    take_missed();
}

inline void fail_for_faults_that_never_struck() {
    disarm_all();
    for (const std::string& missed : take_missed()) {
        ADD_FAILURE() << "a fault that never struck: " << missed;
    }
}

}  // namespace pc::faults
