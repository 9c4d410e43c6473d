// CStringList: order of head and tail insertion, walking both ways, positions that stay
// valid while other elements go, and searches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/CStringList.h"

namespace {

std::vector<std::string> Forward(const CStringList& list) {
    std::vector<std::string> out;
    for (POSITION pos = list.GetHeadPosition(); pos != NULL;) {
        out.push_back(static_cast<LPCTSTR>(list.GetNext(pos)));
    }
    return out;
}

std::vector<std::string> Backward(const CStringList& list) {
    std::vector<std::string> out;
    for (POSITION pos = list.GetTailPosition(); pos != NULL;) {
        out.push_back(static_cast<LPCTSTR>(list.GetPrev(pos)));
    }
    return out;
}

using Names = std::vector<std::string>;

TEST(CStringListTest, HeadAndTailInsertionKeepTheirOrderBothWays) {
    CStringList list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    EXPECT_EQ(list.GetTailPosition(), nullptr);
    list.AddHead("b");
    list.AddHead(CString("a"));
    list.AddTail("c");
    list.AddTail(CString("d"));
    EXPECT_EQ(list.GetCount(), 4);
    EXPECT_EQ(Forward(list), (Names{"a", "b", "c", "d"}));
    EXPECT_EQ(Backward(list), (Names{"d", "c", "b", "a"}));
    EXPECT_EQ(list.GetHead(), "a");
    EXPECT_EQ(list.GetTail(), "d");
}

TEST(CStringListTest, RemovingWhileWalkingKeepsTheNextPositionValid) {
    CStringList list;
    for (const char* name : {"keep1", "drop1", "drop2", "keep2", "drop3"}) {
        list.AddTail(name);
    }
    for (POSITION pos = list.GetHeadPosition(); pos != NULL;) {
        POSITION current = pos;
        const CString& value = list.GetNext(pos);
        if (value.Find("drop") == 0) {
            list.RemoveAt(current);
        }
    }
    EXPECT_EQ(Forward(list), (Names{"keep1", "keep2"}));
    EXPECT_EQ(Backward(list), (Names{"keep2", "keep1"}));

    // The same walking backwards.
    list.AddHead("dropA");
    list.AddTail("dropB");
    for (POSITION pos = list.GetTailPosition(); pos != NULL;) {
        POSITION current = pos;
        const CString& value = list.GetPrev(pos);
        if (value.Find("drop") == 0) {
            list.RemoveAt(current);
        }
    }
    EXPECT_EQ(Forward(list), (Names{"keep1", "keep2"}));
    EXPECT_EQ(list.GetCount(), 2);
}

TEST(CStringListTest, RemovingHeadTailAndTheLastElementLeavesAConsistentList) {
    CStringList list;
    list.AddTail("x");
    POSITION only = list.GetHeadPosition();
    list.RemoveAt(only);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    EXPECT_EQ(list.GetTailPosition(), nullptr);

    list.AddTail("1");
    list.AddTail("2");
    list.AddTail("3");
    EXPECT_EQ(list.RemoveHead(), "1");
    EXPECT_EQ(list.RemoveTail(), "3");
    EXPECT_EQ(Forward(list), (Names{"2"}));
    EXPECT_EQ(Backward(list), (Names{"2"}));
    EXPECT_EQ(list.RemoveTail(), "2");
    EXPECT_TRUE(list.IsEmpty());
    // Nothing to remove: an empty string, no change.
    EXPECT_EQ(list.RemoveHead(), "");
    EXPECT_EQ(list.RemoveTail(), "");
    EXPECT_EQ(list.GetHead(), "");
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(CStringListTest, InsertBeforeAndAfterAndAtTheEnds) {
    CStringList list;
    POSITION b = list.AddTail("b");
    list.InsertBefore(b, "a");
    POSITION c = list.InsertAfter(b, "c");
    list.InsertAfter(c, "d");
    list.InsertBefore(NULL, "head");
    list.InsertAfter(NULL, "tail");
    EXPECT_EQ(Forward(list), (Names{"head", "a", "b", "c", "d", "tail"}));
    EXPECT_EQ(Backward(list), (Names{"tail", "d", "c", "b", "a", "head"}));
}

TEST(CStringListTest, GetAtSetAtFindAndFindIndex) {
    CStringList list;
    for (const char* name : {"one", "two", "One", "two"}) {
        list.AddTail(name);
    }
    POSITION firstTwo = list.Find("two");
    ASSERT_NE(firstTwo, nullptr);
    EXPECT_EQ(firstTwo, list.FindIndex(1));
    EXPECT_EQ(list.Find("two", firstTwo), list.FindIndex(3));
    EXPECT_EQ(list.Find("two", list.FindIndex(3)), nullptr);
    EXPECT_EQ(list.Find("ONE"), nullptr);  // exact bytes
    EXPECT_EQ(list.Find("One"), list.FindIndex(2));
    EXPECT_EQ(list.FindIndex(4), nullptr);
    EXPECT_EQ(list.FindIndex(-1), nullptr);

    list.SetAt(firstTwo, "TWO");
    EXPECT_EQ(list.GetAt(firstTwo), "TWO");
    list.GetAt(list.FindIndex(0)) = "uno";  // the element itself, by reference
    EXPECT_EQ(Forward(list), (Names{"uno", "TWO", "One", "two"}));
}

TEST(CStringListTest, RemoveAllEmptiesAndTheListIsUsableAgain) {
    CStringList list;
    for (int i = 0; i < 25; ++i) {  // more than one block of nodes
        list.AddTail(CString('x', i));
    }
    EXPECT_EQ(list.GetCount(), 25);
    EXPECT_EQ(list.GetTail().GetLength(), 24);
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    list.AddHead("again");
    EXPECT_EQ(Forward(list), (Names{"again"}));
}

}  // namespace
