// CString: value semantics, clamped pieces, searches, trims, case, formatting, buffers and
// the string table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/CString.h"
#include "framework_test_res.h"

namespace {

std::string Str(const CString& s) {
    return std::string(static_cast<LPCTSTR>(s), s.GetLength());
}

TEST(CStringTest, NullPointerAndConstructorsGiveExpectedText) {
    const char* none = NULL;
    EXPECT_EQ(Str(CString(none)), "");
    EXPECT_TRUE(CString(none).IsEmpty());
    EXPECT_STREQ(static_cast<LPCTSTR>(CString()), "");
    EXPECT_EQ(Str(CString('x', 3)), "xxx");
    EXPECT_EQ(Str(CString('x', 0)), "");
    EXPECT_EQ(Str(CString('x', -2)), "");
    EXPECT_EQ(Str(CString("abcdef", 3)), "abc");
    EXPECT_EQ(Str(CString(none, 3)), "");

    CString s("old");
    s = none;
    EXPECT_TRUE(s.IsEmpty());
    s = 'q';
    EXPECT_EQ(Str(s), "q");
}

TEST(CStringTest, CopiesAreIndependent) {
    CString a("shared");
    CString b(a);
    CString c;
    c = a;
    b.SetAt(0, 'S');
    c += "!";
    a.MakeUpper();
    EXPECT_EQ(Str(a), "SHARED");
    EXPECT_EQ(Str(b), "Shared");
    EXPECT_EQ(Str(c), "shared!");
}

TEST(CStringTest, SelfAssignmentAndSelfAppendKeepTheText) {
    CString s("ab");
    s = s;
    EXPECT_EQ(Str(s), "ab");
    s += s;
    EXPECT_EQ(Str(s), "abab");
    s = static_cast<LPCTSTR>(s) + 1;  // a pointer into its own buffer
    EXPECT_EQ(Str(s), "bab");
}

TEST(CStringTest, CharactersOutOfRangeReadAsZeroAndAreNotWritten) {
    CString s("abc");
    EXPECT_EQ(s.GetAt(0), 'a');
    EXPECT_EQ(s[2], 'c');
    EXPECT_EQ(s.GetAt(3), '\0');
    EXPECT_EQ(s.GetAt(-1), '\0');
    s.SetAt(3, 'x');
    s.SetAt(-1, 'x');
    s.SetAt(1, 'B');
    EXPECT_EQ(Str(s), "aBc");
    s.Empty();
    EXPECT_EQ(s.GetLength(), 0);
}

TEST(CStringTest, ComparisonIsByUnsignedBytesAndNoCaseFoldsOnlyAsciiLetters) {
    struct Case {
        const char* a;
        const char* b;
        int compare;
        int compareNoCase;
    };
    const Case cases[] = {
        {"abc", "abc", 0, 0},
        {"abc", "ABC", 1, 0},
        {"abc", "abd", -1, -1},
        {"ab", "abc", -1, -1},
        {"", "", 0, 0},
        {"a", "", 1, 1},
        {"\xE4", "\xC4", 1, 1},  // bytes above 7Fh are not letters here
        {"\x80", "a", 1, 1},     // unsigned: 80h sorts after 'a'
        {"_", "A", 1, -1},       // folding goes to lower case, as the C library's stricmp
        {"Path\\File", "PATH\\FILE", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(CString(c.a).Compare(c.b), c.compare);
        EXPECT_EQ(CString(c.a).CompareNoCase(c.b), c.compareNoCase);
        EXPECT_EQ(CString(c.a) == c.b, c.compare == 0);
        EXPECT_EQ(CString(c.a) != CString(c.b), c.compare != 0);
        EXPECT_EQ(c.a == CString(c.b), c.compare == 0);
        EXPECT_EQ(CString(c.a) < c.b, c.compare < 0);
        EXPECT_EQ(c.a < CString(c.b), c.compare < 0);
        EXPECT_EQ(CString(c.a) >= CString(c.b), c.compare >= 0);
        EXPECT_EQ(CString(c.a) > c.b, c.compare > 0);
        EXPECT_EQ(c.a <= CString(c.b), c.compare <= 0);
    }
    const char* none = NULL;
    EXPECT_EQ(CString("").Compare(none), 0);
}

TEST(CStringTest, LeftRightMidClampTheirCounts) {
    const CString s("abcdef");
    struct Case {
        const char* what;
        CString got;
        const char* want;
    };
    const Case cases[] = {
        {"Left(2)", s.Left(2), "ab"},       {"Left(0)", s.Left(0), ""},
        {"Left(-1)", s.Left(-1), ""},       {"Left(6)", s.Left(6), "abcdef"},
        {"Left(99)", s.Left(99), "abcdef"}, {"Right(2)", s.Right(2), "ef"},
        {"Right(-5)", s.Right(-5), ""},     {"Right(99)", s.Right(99), "abcdef"},
        {"Mid(2)", s.Mid(2), "cdef"},       {"Mid(6)", s.Mid(6), ""},
        {"Mid(9)", s.Mid(9), ""},           {"Mid(-3)", s.Mid(-3), "abcdef"},
        {"Mid(1,2)", s.Mid(1, 2), "bc"},    {"Mid(4,99)", s.Mid(4, 99), "ef"},
        {"Mid(2,-1)", s.Mid(2, -1), ""},    {"Mid(-2,3)", s.Mid(-2, 3), "abc"},
        {"Mid(7,1)", s.Mid(7, 1), ""},      {"Mid(1,INT_MAX)", s.Mid(1, 0x7FFFFFFF), "bcdef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Str(c.got), c.want);
    }
}

TEST(CStringTest, FindAndReverseFindAnswerPositionsOrMinusOne) {
    const CString s("C:\\dir\\file.txt");
    struct Case {
        const char* what;
        int got;
        int want;
    };
    const Case cases[] = {
        {"Find('\\\\')", s.Find('\\'), 2},
        {"Find('\\\\', 3)", s.Find('\\', 3), 6},
        {"Find('\\\\', 7)", s.Find('\\', 7), -1},
        {"Find('z')", s.Find('z'), -1},
        {"Find('C', -4)", s.Find('C', -4), 0},
        {"Find('t', 99)", s.Find('t', 99), -1},
        {"Find(\"dir\")", s.Find("dir"), 3},
        {"Find(\"DIR\")", s.Find("DIR"), -1},
        {"Find(\"t\", 13)", s.Find("t", 13), 14},
        {"Find(\"txt\", 13)", s.Find("txt", 13), -1},
        {"Find(\"\")", s.Find(""), 0},
        {"Find(\"\", 15)", s.Find("", 15), 15},
        {"Find(\"\", 16)", s.Find("", 16), -1},
        {"Find(longer than text)", s.Find("C:\\dir\\file.txt.bak"), -1},
        {"ReverseFind('\\\\')", s.ReverseFind('\\'), 6},
        {"ReverseFind('C')", s.ReverseFind('C'), 0},
        {"ReverseFind('q')", s.ReverseFind('q'), -1},
        {"ReverseFind on empty", CString().ReverseFind('a'), -1},
        {"Find on empty", CString().Find("a"), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.got, c.want);
    }
}

TEST(CStringTest, TrimsRemoveEveryCLocaleWhiteSpaceCharacterAndNothingElse) {
    const char white[] = {' ', '\t', '\n', '\v', '\f', '\r'};
    for (char w : white) {
        SCOPED_TRACE(static_cast<int>(w));
        const std::string text = std::string(2, w) + "a" + w + "b" + std::string(2, w);
        CString left(text.c_str());
        left.TrimLeft();
        EXPECT_EQ(Str(left), text.substr(2));
        CString right(text.c_str());
        right.TrimRight();
        EXPECT_EQ(Str(right), text.substr(0, text.size() - 2));
    }
    // Not white space: NBSP (A0h), other control bytes, the letters of course.
    CString kept("\xA0\x1C\x01 x \x01\x1F\xA0");
    kept.TrimLeft();
    kept.TrimRight();
    EXPECT_EQ(Str(kept), "\xA0\x1C\x01 x \x01\x1F\xA0");
    CString all(" \t\n\v\f\r");
    all.TrimRight();
    EXPECT_TRUE(all.IsEmpty());
    CString all2(" \t\n\v\f\r");
    all2.TrimLeft();
    EXPECT_TRUE(all2.IsEmpty());
}

TEST(CStringTest, CaseChangesTouchOnlyAsciiLetters) {
    CString s("abz ABZ 09 @[`{ \xE4\xC4\xFF");
    s.MakeUpper();
    EXPECT_EQ(Str(s), "ABZ ABZ 09 @[`{ \xE4\xC4\xFF");
    s.MakeLower();
    EXPECT_EQ(Str(s), "abz abz 09 @[`{ \xE4\xC4\xFF");
}

TEST(CStringTest, FormatProducesTextsOfAnyLength) {
    CString s;
    s.Format("%s=%d (%c) %5.2f%%", "x", -42, 'q', 3.14159);
    EXPECT_EQ(Str(s), "x=-42 (q)  3.14%");
    const std::string big(5000, 'z');
    s.Format("[%s|%s]", big.c_str(), "end");
    EXPECT_EQ(Str(s), "[" + big + "|end]");
    s.Format("%0*d", 1000, 7);
    EXPECT_EQ(s.GetLength(), 1000);
    EXPECT_EQ(s.Right(2), "07");
    s.Format("");
    EXPECT_TRUE(s.IsEmpty());
    CString arg("abc");
    s.Format("<%s>", static_cast<LPCTSTR>(arg));
    EXPECT_EQ(Str(s), "<abc>");
}

TEST(CStringTest, ConcatenationWithStringsTextsAndCharacters) {
    const CString a("ab");
    EXPECT_EQ(Str(a + CString("cd")), "abcd");
    EXPECT_EQ(Str(a + "cd"), "abcd");
    EXPECT_EQ(Str("cd" + a), "cdab");
    EXPECT_EQ(Str(a + 'c'), "abc");
    EXPECT_EQ(Str('c' + a), "cab");
    const char* none = NULL;
    EXPECT_EQ(Str(a + none), "ab");
    CString s;
    s += "x";
    s += 'y';
    s += CString("z");
    s += none;
    EXPECT_EQ(Str(s), "xyz");
}

TEST(CStringTest, GetBufferKeepsTheTextAndReleaseBufferSetsTheLength) {
    CString s("abc");
    char* p = s.GetBuffer(10);
    EXPECT_STREQ(p, "abc");
    EXPECT_EQ(s.GetLength(), 3);  // until released
    std::memcpy(p, "0123456789", 10);
    p[10] = '\0';
    s.ReleaseBuffer();
    EXPECT_EQ(Str(s), "0123456789");

    p = s.GetBuffer(0);  // smaller than the text: the text stays
    EXPECT_STREQ(p, "0123456789");
    p[4] = '\0';
    s.ReleaseBuffer();
    EXPECT_EQ(Str(s), "0123");

    p = s.GetBuffer(20);
    std::memcpy(p, "ABCDEFGH", 8);
    s.ReleaseBuffer(5);
    EXPECT_EQ(Str(s), "ABCDE");

    // A release that finds no zero byte stops at the end of the room given.
    p = s.GetBuffer(6);
    std::memset(p, 'k', 6);
    s.ReleaseBuffer();
    EXPECT_EQ(Str(s), "kkkkkk");

    p = s.GetBufferSetLength(3);
    EXPECT_EQ(s.GetLength(), 3);
    EXPECT_EQ(Str(s), "kkk");
    p[0] = 'Z';
    EXPECT_EQ(Str(s), "Zkk");
}

TEST(CStringTest, LoadStringReadsTextsOfAnyLengthFromTheProgramsStringTable) {
    CString s;
    EXPECT_TRUE(s.LoadString(IDS_FW_SHORT));
    EXPECT_EQ(Str(s), "Short text");

    std::string longText;
    for (int i = 0; i < 600; ++i) {
        longText += static_cast<char>('A' + i % 26);
    }
    EXPECT_TRUE(s.LoadString(IDS_FW_LONG));
    EXPECT_EQ(Str(s), longText);

    s = "stale";
    EXPECT_FALSE(s.LoadString(IDS_FW_EMPTY_SLOT));
    EXPECT_TRUE(s.IsEmpty());

    s.Format(IDS_FW_FORMAT, 7, "nine");
    EXPECT_EQ(Str(s), "Value 7 of nine");
}

}  // namespace
