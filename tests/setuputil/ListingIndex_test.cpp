// CListingIndex: a listing's entries found by name as the system compares names (only the
// letters a to z folded), the first listed of names that fold alike.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "setuputil/DirectoryListing.h"

namespace {

ListedEntry Entry(const char* pszName, DWORD dwId) {
    ListedEntry entry = {CString(pszName), FILE_ATTRIBUTE_ARCHIVE, 0, dwId};
    return entry;
}

TEST(ListingIndexTest, FindsTheFirstListedEntryOfANameAsNamesCompare) {
    const std::vector<ListedEntry> listing = {
        Entry("readme.txt", 1), Entry("DATA", 2),     Entry("README.TXT", 3), Entry("\xC4RGER", 4),
        Entry("Zeta", 5),       Entry("\xE4rger", 6), Entry("A", 7),          Entry("AB", 8),
    };
    const CListingIndex index(listing);
    struct Case {
        const char* name;
        DWORD id;  // 0: none
    };
    const Case cases[] = {
        {"README.TXT", 1},  // the first listed of the two
        {"ReadMe.Txt", 1},
        {"data", 2},
        {"zeta", 5},
        {"\xC4RGER", 4},  // letters beyond a to z
                          // are not folded
        {"\xE4RGER", 6},
        {"\xE4rger", 6},
        {"a", 7},
        {"ab", 8},
        {"ABC", 0},
        {"", 0},
        {"DAT", 0},
        {"ZZZ", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ListedEntry* pFound = index.Find(CString(c.name));
        if (c.id == 0) {
            EXPECT_EQ(pFound, nullptr);
        } else {
            ASSERT_NE(pFound, nullptr);
            EXPECT_EQ(pFound->dwIdLow, c.id);
        }
    }
}

TEST(ListingIndexTest, AnEmptyListingHoldsNothing) {
    const std::vector<ListedEntry> listing;
    const CListingIndex index(listing);
    EXPECT_EQ(index.Find(CString("A")), nullptr);
}

}  // namespace
