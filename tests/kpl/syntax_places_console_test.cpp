// Where a command line typed in the console is wrong: the syntax error names the place, never
// nothing, an empty text by its quotes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace {

TEST(SyntaxPlaces, ASyntaxErrorNamesWhereItIs) {
    const struct {
        const char* line;
        const char* shown;
    } cases[] = {
        // The blank ends the argument "2*", whose operator then has nothing after it.
        {"print 2* 3", "Syntax error at the blank before 3"},
        {"print 1, 2* 3 + 4", "Syntax error at the blank before 3 + 4"},
        // An empty text has no text of its own to name: its quotes stand for it.
        {"\"\"", "Syntax error at \"\""},
        {"  \"\"  // nothing", "Syntax error at \"\""},
    };
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    std::vector<std::string> lines;
    for (const auto& c : cases) lines.push_back(std::string(c.line) + "\n");
    const std::vector<std::string> shown = tavo_test::shown_by_case(tree, "", lines);
    ASSERT_EQ(shown.size(), std::size(cases));
    for (std::size_t k = 0; k < shown.size(); ++k) {
        SCOPED_TRACE(cases[k].line);
        EXPECT_NE(shown[k].find(cases[k].shown), std::string::npos) << shown[k];
        EXPECT_EQ(shown[k].find("Syntax error at \n"), std::string::npos) << shown[k];
    }
}

}  // namespace

// A text of a procedure's source longer than a text holds is refused with the limit, never said
// to be out of memory; one of the limit runs.
TEST(SyntaxPlaces, ATextTooLongForTheLanguageSaysItsLimit) {
    const struct {
        std::size_t length;
        bool taken;
    } cases[] = {{253, true}, {254, false}, {400, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        tavo_test::TempTree tree;
        tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
        const std::string text(c.length, 'q');
        tree.write_file("data/kpl/mine.kpl",
                        "procedure plong\n  body \"print \\\"" + text + "\\\"\"\n");
        const tavo_test::TavoltRun run = tavo_test::run_tavolt(tree, "compile 1 100\nplong\n");
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.shown.find("Out of memory"), std::string::npos) << run.shown;
        const bool refused =
            run.shown.find("A text has at most 253 characters") != std::string::npos;
        EXPECT_EQ(refused, !c.taken) << run.shown;
        // The text printed (a long line is wrapped) is the whole text, or nothing of it runs.
        if (c.taken) {
            const auto printed = std::count(run.shown.begin(), run.shown.end(), 'q');
            EXPECT_EQ(static_cast<std::size_t>(printed), c.length) << run.shown;
        } else {
            EXPECT_EQ(run.shown.find("\nqqqqqqqqqq"), std::string::npos) << run.shown;
        }
    }
}
