// The element sheet in the console program as the Drawing menu's item opens it, without a
// surface: the program asks which, offering the element the user is at, and a blank line takes
// the offer; a surface given on the line opens its element without a question.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace {

const std::string kLens = TAVO_INSTALL_DIR "/public/len/cooke_triplet.len";

std::string run_lines(const std::string& lines) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const tavo_test::TavoltRun run =
        tavo_test::run_tavolt(tree, "open . \"" + kLens + "\" no\n" + lines + "exit\nNo\n");
    EXPECT_EQ(run.exit_code, 0) << run.shown;
    return run.shown;
}

TEST(ElementSheetConsole, WithoutASurfaceTheElementTheUserIsAtIsOffered) {
    // The triplet's elements are surfaces 1-2, 3-4 and 6-7; surface 5 is the stop in air.
    const struct {
        const char* lines;
        const char* shows;  // the sheet's heading, or the refusal
        bool asked;
    } cases[] = {
        {"gto 6\nelement_sheet\n\n", "Element Surfaces 6 - 7", true},
        // At the back of an element the user is at that element.
        {"gto 7\nelement_sheet\n\n", "Element Surfaces 6 - 7", true},
        {"gto 2\nelement_sheet\n\n", "Element Surfaces 1 - 2", true},
        // Another element typed as the answer.
        {"gto 7\nelement_sheet\n3\n", "Element Surfaces 3 - 4", true},
        {"gto 6\nelement_sheet 1\n", "Element Surfaces 1 - 2", false},
        {"gto 5\nelement_sheet\n\n", "Surface 5 begins no element", true},
        {"gto 6\nelement_sheet\n12\n", "There is no surface 12", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        const std::string shown = run_lines(std::string(c.lines) + "exit_levels 1\n");
        EXPECT_NE(shown.find(c.shows), std::string::npos) << shown;
        EXPECT_EQ(shown.find("Enter surface:") != std::string::npos, c.asked) << shown;
    }
}

// A line that is no answer (a statement) cancels the question and then runs; no sheet opens.
TEST(ElementSheetConsole, ALineThatIsNoAnswerCancelsTheQuestionAndRuns) {
    const std::string shown = run_lines("gto 6\nelement_sheet\nprint \"went on\"\n");
    EXPECT_NE(shown.find("Enter surface:"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\nwent on\n"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Element Surfaces"), std::string::npos) << shown;
}

}  // namespace
