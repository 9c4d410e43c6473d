// The faults a test makes strike the seam's calls: when each strikes, and which never did.
#include "pc/seam_faults.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

namespace faults = pc::faults;

// Which of `calls` DOS file calls in a row the armed faults strike, and with what error
// (0 = served).
std::vector<int> errors_of(int calls) {
    std::vector<int> errors;
    for (int i = 0; i < calls; ++i) {
        int error = 0;
        errors.push_back(faults::strike(faults::call::dos_file, error) ? error : 0);
    }
    return errors;
}

class SeamFaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        faults::disarm_all();
        faults::take_missed();
    }
    void TearDown() override { SetUp(); }
};

TEST_F(SeamFaultsTest, AFaultStrikesItsCallOnceOrFromThenOn) {
    struct Case {
        const char* what;
        std::vector<faults::fault> armed;
        std::vector<int> errors;
    };
    const Case cases[] = {
        {"none", {}, {0, 0, 0, 0}},
        {"the next call", {{faults::call::dos_file, 1, EIO, false}}, {EIO, 0, 0, 0}},
        {"the third call", {{faults::call::dos_file, 3, ENOSPC, false}}, {0, 0, ENOSPC, 0}},
        {"from the second call on",
         {{faults::call::dos_file, 2, EACCES, true}},
         {0, EACCES, EACCES, EACCES}},
        {"two faults, the first armed wins where both strike",
         {{faults::call::dos_file, 2, EIO, true}, {faults::call::dos_file, 3, ENOSPC, false}},
         {0, EIO, EIO, EIO}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const faults::fault& f : c.armed) {
            faults::arm(f);
        }
        EXPECT_EQ(errors_of(4), c.errors);
        faults::disarm_all();
        EXPECT_EQ(faults::take_missed(), std::vector<std::string>());
    }
}

TEST_F(SeamFaultsTest, CallsAreCountedFromWhenTheFaultIsArmed) {
    errors_of(5);
    faults::arm({faults::call::dos_file, 2, EIO, false});
    EXPECT_EQ(errors_of(3), (std::vector<int>{0, EIO, 0}));
}

TEST_F(SeamFaultsTest, AFaultThatNeverStruckIsReportedOnce) {
    faults::arm({faults::call::dos_file, 4, EIO, false});
    errors_of(3);
    faults::disarm_all();
    EXPECT_EQ(faults::take_missed(),
              std::vector<std::string>{"the DOS file call number 4 (error 5) was never made"});
    EXPECT_EQ(faults::take_missed(), std::vector<std::string>());

    // One still armed counts too, and is reported only once.
    faults::arm({faults::call::dos_file, 2, ENOSPC, true});
    EXPECT_EQ(faults::take_missed().size(), 1u);
    faults::disarm_all();
    EXPECT_EQ(faults::take_missed(), std::vector<std::string>());
}

}  // namespace
