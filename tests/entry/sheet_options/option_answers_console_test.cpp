// A sheet option's question answered in the console with a code or a word its list does not
// offer: the question says why and asks again, and the next answer is taken.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

TEST(OptionAnswers, AChoiceNotOfferedIsRefusedAndAskedAgain) {
    const struct {
        const char* refused;
        const char* said;
    } cases[] = {
        {"99", "99 is not one of the choices: 7 free, 1 pk_th"},
        {"banana", "banana is not one of the choices: 7 free, 1 pk_th"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused);
        tavo_test::TempTree tree;
        tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
        const fs::path saved = tree.base() / "fixed.len";
        const tavo_test::TavoltRun run = tavo_test::run_tavolt(
            tree, "open \"" TAVO_INSTALL_DIR "/public/len/cooke_triplet.len\"\ngto 2\nthkopt ?\n" +
                      std::string(c.refused) + "\nfixed\nsave_as \"" + saved.string() +
                      "\"\nexit\n");
        EXPECT_EQ(run.exit_code, 0) << run.shown;
        EXPECT_NE(run.shown.find(c.said), std::string::npos) << run.shown;
        // The question came again and took "fixed": surface 2's thickness is fixed.
        const std::string lens = tavo_test::read_file(saved);
        const std::size_t second = lens.find("// SRF 2");
        ASSERT_NE(second, std::string::npos) << run.shown;
        EXPECT_EQ(lens.find("THF", second), lens.find("TH", second + 8)) << lens;
    }
}

}  // namespace

namespace {

// A thickness choice on the object surface, whose distance has choices of its own, is refused
// with the reason before it asks for anything, its choices not offered.
TEST(OptionAnswers, AThicknessChoiceOnTheObjectSurfaceIsRefusedWithItsReason) {
    const char* const cases[] = {"thkopt py", "thkopt 5", "thkopt pk_th", "thkopt ?"};
    for (const char* line : cases) {
        SCOPED_TRACE(line);
        tavo_test::TempTree tree;
        tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
        const tavo_test::TavoltRun run = tavo_test::run_tavolt(
            tree, "open \"" TAVO_INSTALL_DIR "/public/len/cooke_triplet.len\"\ngto 0\n" +
                      std::string(line) + "\nprint \"after\"\n");
        EXPECT_EQ(run.exit_code, 0) << run.shown;
        EXPECT_NE(run.shown.find("Surface 0 is the object surface: its distance is chosen with "
                                 "objthkopt, not thkopt"),
                  std::string::npos)
            << run.shown;
        EXPECT_EQ(run.shown.find("Enter"), std::string::npos) << run.shown;
        EXPECT_NE(run.shown.find("after\n"), std::string::npos) << run.shown;
        EXPECT_EQ(run.shown.find("PY "), std::string::npos) << run.shown;
        EXPECT_EQ(run.shown.find("7 free"), std::string::npos) << run.shown;
    }
}

}  // namespace

namespace {

// An option whose choice asks for a value takes it on its line as well: typed with the value,
// asked and answered, and the answered line taken from the history into a fresh session, each
// leaves the same lens; the answered line joins the history with its answer where it stands,
// and neither the typed line nor the one from the history asks anything.
TEST(OptionAnswers, AnAnswerJoinsTheOptionLineAndTheLineTakesItTyped) {
    const struct {
        const char* surface;
        const char* asked;   // the option line that asks
        const char* answer;  // its answer
        const char* joined;  // the line the history keeps
    } cases[] = {
        {"2", "thkopt py", "5", "thkopt py 5"},
        // The choice asked for joins the line as it is typed, not as a quoted text.
        {"2", "thkopt ?", "py\n7", "thkopt py 7"},
        {"2", "curvopt ?", "3\n-0.05", "curvopt 3 -0.05"},
        {"2", "curvopt pu", "-0.05", "curvopt pu -0.05"},
        {"3", "aperopt 2", "1", "aperopt 2 1"},
        {"3", "glassopt 5", "1", "glassopt 5 1"},
        // A code written as a real is the code, typed and answered (and kept as the code).
        {"2", "thkopt ?", "5.0\n7", "thkopt 5 7"},
        {"2", "curvopt 3.0", "-0.05", "curvopt 3.0 -0.05"},
        {"3", "aperopt 2e0", "1", "aperopt 2e0 1"},
        {"3", "glassopt 5.0", "1", "glassopt 5.0 1"},
    };
    const std::string open = "open \"" TAVO_INSTALL_DIR "/public/len/cooke_triplet.len\"\ngto ";
    const auto lens_after = [&](const std::string& lines, tavo_test::TavoltRun* run) {
        tavo_test::TempTree tree;
        tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
        *run = tavo_test::run_tavolt(tree, lines +
                                               "print \"lens\"\nLEN -1\nprint \"history\"\n"
                                               "history\nprint \"end\"\n");
        EXPECT_EQ(run->exit_code, 0) << run->shown;
        return tavo_test::shown_between(run->shown, "lens\n", "history\n");
    };
    tavo_test::TavoltRun untouched;
    const std::string before = lens_after(open + "2\n", &untouched);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        const std::string start = open + c.surface + "\n";
        tavo_test::TavoltRun asked;
        const std::string answered = lens_after(start + c.asked + "\n" + c.answer + "\n", &asked);
        EXPECT_NE(answered, before) << asked.shown;
        EXPECT_NE(answered.find("RADIUS DATA"), std::string::npos) << asked.shown;
        const std::string history = tavo_test::shown_between(asked.shown, "history\n", "end\n");
        EXPECT_NE(history.find(std::string("\n") + c.joined + "\n"), std::string::npos) << history;
        EXPECT_EQ(history.find(std::string("\n") + c.asked + "\n"), std::string::npos) << history;

        // The same line typed, and the line the history kept, in fresh sessions.
        // The history's line of the option command: the first that starts with its name.
        const std::string name =
            "\n" + std::string(c.joined).substr(0, std::string(c.joined).find(' '));
        const std::size_t at = history.find(name + " ");
        ASSERT_NE(at, std::string::npos) << history;
        const std::string history_line =
            history.substr(at + 1, history.find('\n', at + 1) - at - 1);
        for (const std::string& line : {std::string(c.joined), history_line}) {
            SCOPED_TRACE(line);
            tavo_test::TavoltRun typed;
            EXPECT_EQ(lens_after(start + line + "\n", &typed), answered) << typed.shown;
            EXPECT_EQ(typed.shown.find("Enter"), std::string::npos) << typed.shown;
            EXPECT_EQ(typed.shown.find("Too many arguments"), std::string::npos) << typed.shown;
        }
    }
}

// Answers beyond those a choice takes are refused before anything changes; a value the line a
// choice runs refuses is refused as that line refuses it, the lens as it was.
TEST(OptionAnswers, AnswersAChoiceCannotTakeAreRefusedWithTheLensKept) {
    const struct {
        const char* line;
        const char* said;
    } cases[] = {
        {"curvopt al 3", "Too many arguments"},
        {"thkopt fixed 1", "Too many arguments"},
        {"aperopt 2 1 1", "Too many arguments"},
        {"glassopt 5 1 1", "Too many arguments"},
        {"thkopt py 5 6", "Too many arguments"},
        {"aperopt 2 9", "The pickup source of surface 3 must lie before it"},
        {"glassopt 5 2.5", "A whole number is needed"},
    };
    const std::string open = "open \"" TAVO_INSTALL_DIR "/public/len/cooke_triplet.len\"\ngto 3\n";
    const auto run_lines = [](const std::string& lines) {
        tavo_test::TempTree tree;
        tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
        const tavo_test::TavoltRun run =
            tavo_test::run_tavolt(tree, lines + "print \"lens\"\nLEN -1\nprint \"end\"\n");
        EXPECT_EQ(run.exit_code, 0) << run.shown;
        return run.shown;
    };
    const std::string before = tavo_test::shown_between(run_lines(open), "lens\n", "end\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string shown = run_lines(open + c.line + "\n");
        EXPECT_NE(shown.find(c.said), std::string::npos) << shown;
        EXPECT_EQ(tavo_test::shown_between(shown, "lens\n", "end\n"), before) << shown;
        EXPECT_EQ(shown.find("Enter"), std::string::npos) << shown;
    }
}

}  // namespace
