// A text opened in the edit window and run, as the console program runs it: each of its lines
// runs as a line whatever ends it (LF, CR LF, or CR alone as older systems wrote), never glued to
// the next.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace {

TEST(EditLineEnds, EveryLineOfTheTextRunsAsALine) {
    const struct {
        const char* what;
        const char* ends;
        int lines;  // as "Go to line:" counts them
    } cases[] = {{"LF", "\n", 3},
                 {"CR LF", "\r\n", 3},
                 {"CR alone", "\r", 3},
                 // A CR alone ends one line, and the CR LF after it the next (an empty one).
                 {"CR CR LF", "\r\r\n", 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tavo_test::TempTree tree;
        tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
        const std::string ends = c.ends;
        const auto file = tree.write_file(
            "steps.txt", "a = 7" + ends + "print a*11" + ends + "print \"two\"" + ends);
        const std::string last = std::to_string(c.lines);
        const tavo_test::TavoltRun run = tavo_test::run_tavolt(
            tree, "edit_file \"" + file.string() + "\"\nedit_select_all\nedit_run\nedit_goto\n" +
                      last + "\nedit_goto\n" + std::to_string(c.lines + 1) + "\nexit\n");
        EXPECT_EQ(run.exit_code, 0) << run.shown;
        const std::size_t first = run.shown.find("77");
        EXPECT_NE(first, std::string::npos) << run.shown;
        EXPECT_NE(run.shown.find("two", first), std::string::npos) << run.shown;
        EXPECT_EQ(run.shown.find("rror"), std::string::npos) << run.shown;
        // The last line is reached; one past it is refused with the count.
        EXPECT_EQ(tavo_test::times_shown(run.shown, "The text has only"), 1) << run.shown;
        EXPECT_NE(run.shown.find("The text has only " + last + " lines"), std::string::npos)
            << run.shown;
    }
}

}  // namespace
