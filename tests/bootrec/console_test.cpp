// The console dialogue on the fake PC: answers, names, banner, usage pages, failure notice.
#include "bootrec/console_dialogue.h"

#include <gtest/gtest.h>

#include <string>

#include "pc/fake/fake_pc_fixture.h"
#include "zelkard_texts.h"

namespace {

namespace fake = pc::fake;
using ConsoleTest = fake::FakePcTest;

const std::string kHints = zelkard_texts::kNamePrompt;

TEST_F(ConsoleTest, YesNoAnswers) {
    struct Case {
        std::string keys;
        char answer;  // 0: the program ends with status 1
        std::string printed;
    };
    // The expected text includes the echo of the key: a bare Enter prints its own newline before "
    // \nInvalid response", as x prints "x" before it.
    const Case cases[] = {
        {"y", 'Y', "Yes\n"},
        {"Y", 'Y', "Yes\n"},
        {"n", 'N', "No\n"},
        {"N", 'N', "No\n"},
        {"\n", 0, "\n \nInvalid response\n"},
        {"x", 0, "x \nInvalid response\n"},
        {"", 0, "\nNo answer: the input has ended.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        fake::reset();
        fake::add_input(c.keys);
        if (!c.keys.empty()) {
            fake::add_input("Y");  // never read: there is no second chance
        }
        // Stays 0 when the program ends inside ask_yes_no, so one comparison with c.answer serves
        // both outcomes.
        char answer = 0;
        const int status = fake::run_to_exit([&] { answer = ask_yes_no("Sure? "); });
        if (c.answer != 0) {
            EXPECT_EQ(status, fake::kReturnedWithoutExit);
        } else {
            EXPECT_EQ(status, 1);
        }
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(fake::output(), "Sure? " + c.printed);
    }
}

// Blanks, newlines and tabs before the name are skipped, and the newline that ends it is consumed,
// which leaves no input behind.
TEST_F(ConsoleTest, FileNamesAreUpperCased) {
    fake::add_input("  \n\ta:\\track.sav\n");
    char name[kNameBufferSize];
    EXPECT_EQ(ask_file_name(name), name);
    EXPECT_STREQ(name, "A:\\TRACK.SAV");
    EXPECT_EQ(fake::output(), kHints);
    EXPECT_EQ(fake::remaining_input(), "");
}

// The answer to the overwrite question is a single key without Enter: n refuses OLD.SAV, the next
// name follows at once, and y accepts OLDER.SAV, leaving "rest" unread. A read-only file counts as
// existing too. After a refusal the short prompt for another name appears, not the full hints.
TEST_F(ConsoleTest, AnExistingNameIsOverwrittenOnlyWhenTheUserAgrees) {
    fake::put_file("C:\\OLD.SAV", "x");
    fake::put_file("C:\\OLDER.SAV", "x", pc::kAttrReadOnly);
    fake::add_input("c:\\old.sav\nnC:\\OLDER.SAV\nyrest");
    char name[kNameBufferSize];
    ask_file_name(name);
    EXPECT_STREQ(name, "C:\\OLDER.SAV");
    EXPECT_EQ(fake::output(), kHints +
                                  "\nFile 'C:\\OLD.SAV' already exists.  "
                                  "Do you want to overwrite it? No\n"
                                  "Please enter another file name: "
                                  "\nFile 'C:\\OLDER.SAV' already exists.  "
                                  "Do you want to overwrite it? Yes\n");
    EXPECT_EQ(fake::remaining_input(), "rest");
}

// The bare name old.sav must match C:\OLD.SAV, or it would be taken at once and NEW.SAV never
// read. The second name ends with the input instead of a newline, which is enough.
TEST_F(ConsoleTest, AnotherNameThatIsFreeIsTaken) {
    fake::put_file("C:\\OLD.SAV", "x");
    fake::add_input("old.sav\nNnew.sav");
    char name[kNameBufferSize];
    ask_file_name(name);
    EXPECT_STREQ(name, "NEW.SAV");
}

// A wrong key here ends the program with status 1, just as in ask_yes_no; the name is not asked
// for again.
TEST_F(ConsoleTest, TheOverwriteQuestionAcceptsOnlyYOrN) {
    fake::put_file("C:\\OLD.SAV", "x");
    fake::add_input("C:\\OLD.SAV\nq");
    char name[kNameBufferSize];
    EXPECT_EQ(fake::run_to_exit([&] { ask_file_name(name); }), 1);
    EXPECT_EQ(fake::output(), kHints +
                                  "\nFile 'C:\\OLD.SAV' already exists.  "
                                  "Do you want to overwrite it? q \nInvalid response\n");
}

// Input of blanks alone is no name: the program ends instead of returning an empty one.
TEST_F(ConsoleTest, EndOfInputWhileANameIsAwaited) {
    fake::add_input(" \n ");
    char name[kNameBufferSize];
    EXPECT_EQ(fake::run_to_exit([&] { ask_file_name(name); }), 1);
    EXPECT_EQ(fake::output(), kHints + "\nNo answer: the input has ended.\n");
}

// The limit is tested from both sides: 255 characters come back whole, and one more ends the
// program with status 1 instead of cutting the word short.
TEST_F(ConsoleTest, WordsOfUpTo255CharactersAreTaken) {
    const std::string longest(255, 'w');
    fake::add_input(longest + "\n");
    char word[kNameBufferSize];
    read_word(word);
    EXPECT_EQ(std::string(word), longest);

    fake::reset();
    fake::add_input(longest + "w\n");
    EXPECT_EQ(fake::run_to_exit([&] { read_word(word); }), 1);
    EXPECT_EQ(fake::output(),
              "\nThe name typed is too long: at most 255 characters are allowed.\n");
}

TEST_F(ConsoleTest, ReadWordKeepsTheCase) {
    fake::add_input("a:\\Mixed.Sav");
    char word[kNameBufferSize];
    EXPECT_STREQ(read_word(word), "a:\\Mixed.Sav");
}

// The characters around the letters catch a range that is off by one: ` comes just before a, {
// just after z and @ just before A. The last two bytes lie above 7Fh, where a signed char is
// negative.
TEST_F(ConsoleTest, UpperCaseChangesOnlyAToZ) {
    char text[] = "az AZ 09 {}`@ \xe4\xfc";
    EXPECT_STREQ(upper_case(text), "AZ AZ 09 {}`@ \xe4\xfc");
}

TEST_F(ConsoleTest, BannerFirstLine) {
    show_banner();
    EXPECT_EQ(fake::output(), zelkard_texts::kBanner);
    // rfind with position 0 can match only at the start, so this is a test for the first line.
    EXPECT_EQ(fake::output().rfind("ZELKARD Maintenance Utility   Version 2.53\n", 0), 0u);
    EXPECT_EQ(fake::output().substr(fake::output().size() - 2), "\n\n");
}

// Only x is consumed, without Enter, and showing the usage ends the program with status 1.
TEST_F(ConsoleTest, UsagePagesWaitForOneKeyBetweenThem) {
    fake::add_input("xyz");
    EXPECT_EQ(fake::run_to_exit([] { show_usage(); }), 1);
    EXPECT_EQ(fake::output(),
              std::string(zelkard_texts::kUsageFirstPage) + zelkard_texts::kUsageSecondPage);
    EXPECT_EQ(fake::remaining_input(), "yz");
}

TEST_F(ConsoleTest, FailureNotice) {
    EXPECT_EQ(fake::run_to_exit([] { show_failure_notice(); }), 1);
    const std::string start =
        "\nRepair has failed.\n"
        "The data part of the MBR appears to be invalid.\n"
        "Please send us the file that you saved so we can analyze it.\n\n"
        "Orvane Systems, Inc.\n";
    EXPECT_EQ(fake::output().substr(0, start.size()), start);
}

// 3000 characters would show a formatting buffer of fixed size by a cut name. The two functions
// write to separate outputs, so each is compared alone.
TEST_F(ConsoleTest, PrintFormatsLongTextsWhole) {
    const std::string name(3000, 'n');
    print("<%s>", name.c_str());
    print_error("%d %s", -5, "x");
    EXPECT_EQ(fake::output(), "<" + name + ">");
    EXPECT_EQ(fake::error_output(), "-5 x");
}

}  // namespace
