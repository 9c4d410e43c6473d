// The GoogleTest fixture of every test that runs the ZELKARD core on the fake PC: a fresh
// machine per test, and a failure for every fault the test armed that never struck.
#pragma once

#include <gtest/gtest.h>

#include "pc/fake/fake_pc.h"
#include "pc/seam_faults_check.h"

namespace pc::fake {

class FakePcTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset();
        faults::forget_missed();
    }
    void TearDown() override {
        reset();
        faults::fail_for_faults_that_never_struck();
    }
};

}  // namespace pc::fake
