// The GoogleTest fixture of every test that runs the ZELKARD core on the fake PC: a fresh
// machine per test, and a failure for every fault the test armed that never struck.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "pc/fake/fake_pc.h"

namespace pc::fake {

class FakePcTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset();
        faults::take_missed();  // those of code run outside a fixture
    }
    void TearDown() override {
        reset();
        for (const std::string& missed : faults::take_missed()) {
            ADD_FAILURE() << "a fault that never struck: " << missed;
        }
    }
};

}  // namespace pc::fake
