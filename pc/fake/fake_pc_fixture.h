// The GoogleTest fixture of every test that runs the ZELKARD core on the fake PC: a fresh
// machine per test.
#pragma once

#include <gtest/gtest.h>

#include "pc/fake/fake_pc.h"

namespace pc::fake {

class FakePcTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
};

}  // namespace pc::fake
