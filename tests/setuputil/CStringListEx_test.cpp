// CStringListEx: the cursor and the search from the cursor.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "setuputil/CStringListEx.h"
#include "support/Readback.h"

namespace {

using setuputil_test::Items;
using setuputil_test::Str;

void Fill(CStringListEx& list, const std::vector<const char*>& lines) {
    for (const char* line : lines) {
        list.AddTail(CString(line));
    }
}

// The element under the cursor, or "<end>", without moving the cursor for good.
std::string UnderCursor(CStringListEx& list) {
    if (list.IsAtEnd()) {
        return "<end>";
    }
    CString element;
    list.GetNext(element);
    list.StepBack();
    return Str(element);
}

void MoveCursorTo(CStringListEx& list, int index) {
    list.ResetCursor();
    CString skipped;
    for (int i = 0; i < index; ++i) {
        list.GetNext(skipped);
    }
}

TEST(CStringListEx, CursorWalksStepsBackAndSurvivesRemoval) {
    CStringListEx list;
    EXPECT_TRUE(list.IsAtEnd());
    list.StepBack();
    EXPECT_TRUE(list.IsAtEnd());

    Fill(list, {"a", "b", "c"});
    EXPECT_TRUE(list.IsAtEnd());
    list.StepBack();
    EXPECT_EQ(UnderCursor(list), "c");

    list.ResetCursor();
    std::vector<std::string> walked;
    while (!list.IsAtEnd()) {
        CString element;
        list.GetNext(element);
        walked.push_back(Str(element));
    }
    EXPECT_EQ(walked, (std::vector<std::string>{"a", "b", "c"}));

    list.ResetCursor();
    list.StepBack();
    EXPECT_TRUE(list.IsAtEnd());

    MoveCursorTo(list, 1);
    list.RemoveCurrent();
    EXPECT_EQ(UnderCursor(list), "c");
    list.RemoveCurrent();
    EXPECT_TRUE(list.IsAtEnd());
    list.StepBack();
    EXPECT_EQ(UnderCursor(list), "a");
    EXPECT_EQ(list.GetCount(), 1);

    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_TRUE(list.IsAtEnd());
}

TEST(CStringListEx, RemoveAllLeavesNoCursorOnARemovedElement) {
    CStringListEx list;
    Fill(list, {"a", "b"});
    list.ResetCursor();
    list.RemoveAll();
    EXPECT_TRUE(list.IsAtEnd());
    EXPECT_FALSE(list.Find(CString("a"), CString()));
}

struct FindCase {
    const char* name;
    std::vector<const char*> lines;
    int start;  // index of the element under the cursor, -1 for the end
    const char* item;
    const char* stop;
    BOOL found;
    const char* cursor;  // element under the cursor afterwards, "<end>" at the end
    int code;            // recorded error, 0 for none
    const char* arg;
};

TEST(CStringListEx, FindSearchesForwardFromTheCursor) {
    const FindCase cases[] = {
        {"empty list", {}, -1, "x", "", FALSE, "<end>", 107, "X"},
        {"later line, any case, inside a longer line",
         {"alpha", "set path=C:\\MURVEX\\BIN;%PATH%"},
         0,
         "murvex",
         "",
         TRUE,
         "set path=C:\\MURVEX\\BIN;%PATH%",
         0,
         ""},
        {"the search starts under the cursor",
         {"item", "b", "ITEM 2"},
         1,
         "item",
         "",
         TRUE,
         "ITEM 2",
         0,
         ""},
        {"only a to z are folded",
         {"\xC9T\xC9"},
         0,
         "\xE9t\xE9",
         "",
         FALSE,
         "\xC9T\xC9",
         107,
         "\xE9T\xE9"},
        {"stop text before the item",
         {"a", "[Stop] here", "item"},
         0,
         "Item",
         "[stop]",
         FALSE,
         "[Stop] here",
         106,
         "ITEM"},
        {"item and stop text in one line is a match",
         {"a", "item stop"},
         0,
         "item",
         "stop",
         TRUE,
         "item stop",
         0,
         ""},
        {"empty stop text never stops", {"", "x", "item"}, 0, "item", "", TRUE, "item", 0, ""},
        {"not found after the cursor", {"zzz", "b", "c"}, 1, "zzz", "", FALSE, "c", 107, "ZZZ"},
        {"cursor at the end of a full list", {"a", "b"}, -1, "a", "", FALSE, "b", 107, "A"},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.name);
        CStringListEx list;
        Fill(list, c.lines);
        if (c.start >= 0) {
            MoveCursorTo(list, c.start);
        }
        EXPECT_EQ(list.Find(CString(c.item), CString(c.stop)), c.found);
        EXPECT_EQ(UnderCursor(list), c.cursor);
        int code = -1;
        CString arg;
        list.m_errorInfo.TakeError(code, arg);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(Str(arg), c.arg);
    }
}

TEST(CStringListEx, FindAfterRemoveCurrentGoesOnWithTheFollowingElement) {
    CStringListEx list;
    Fill(list, {"CLS", "keep", "cls", "cls", "keep too"});
    list.ResetCursor();
    int removed = 0;
    while (list.Find(CString("CLS"), CString())) {
        list.RemoveCurrent();
        ++removed;
    }
    EXPECT_EQ(removed, 3);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"keep", "keep too"}));
}

TEST(CStringListEx, ErrorsGoIntoTheListsOwnRecordUnderItsTitle) {
    CStringListEx list;
    EXPECT_EQ(Str(list.m_errorInfo.m_strTitle), "String List Error!");
    EXPECT_FALSE(list.Find(CString("x"), CString()));
    EXPECT_EQ(list.m_errorInfo.m_nErrorCode, 107);
}

}  // namespace
