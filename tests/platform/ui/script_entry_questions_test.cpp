// Questions asked by the lines of a script entry, in the console program: each reads its answer
// from the next line typed, as the same question typed alone does. A question that takes no
// answer cancels its own command and no more: every other line of the entry runs once, and a
// typed line that was no answer runs once, after the entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

// Named, so that its helpers stay apart from those of the other files built with it.
namespace entry_questions {
namespace {

namespace fs = std::filesystem;

const std::string kTriplet = "open . \"" TAVO_INSTALL_DIR "/public/len/cooke_triplet.len\" no\n";

int times_shown(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// The console program run on the typed lines, with the entry "q" of the script file qs.scp in
// the data folder holding the question's line between three printing lines. "@" in the typed
// lines stands for the tree's folder.
std::string run_entry(tavo_test::TempTree& tree, const std::string& question,
                      const std::string& typed) {
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    tree.write_file("data/scp/qs.scp",
                    "*q\nprint \"E0\"\n" + question + "\nprint \"E1\"\nprint \"E2\"\n*other\n");
    std::string lines = typed;
    for (std::size_t at = lines.find('@'); at != std::string::npos; at = lines.find('@'))
        lines.replace(at, 1, tree.base().string());
    const tavo_test::TavoltRun run = tavo_test::run_tavolt(tree, lines);
    EXPECT_EQ(run.exit_code, 0);
    return run.shown;
}

// Each kind of question on a line of an entry, answered by the next typed line, given a typed
// line that is no answer, or left at the end of the input.
TEST(ScriptEntryQuestions, EveryKindOfQuestionLeavesTheOtherLinesOfTheEntryToRun) {
    enum class Mode { answered, no_answer, input_ended };
    struct Case {
        const char* kind;
        std::string before;    // typed before the entry is called
        const char* question;  // the entry's line that asks
        const char* answer;    // typed after the call, in the answered mode
        const char* taken;     // what shows, after the entry begins, that the answer was taken
        const char* after;     // typed after the entry in every mode, or ""
    };
    const std::string changed = kTriplet + "rd 50 1\n";
    const Case cases[] = {
        {"an asked argument", kTriplet, "gto", "2\n", "CURRENT SURFACE 2", "th 5\n"},
        {"prompt()", kTriplet, "prompt(a, \"Num: \"); print \"GOT\", a", "3\n", "GOT    3.000000",
         ""},
        // Reverted, the lens is read again, surface by surface; the end of the input is no
        // answer, which cancels the revert, as Cancel does.
        {"the Save question", changed, "revert", "No\n", "Surface 8\n", ""},
        {"a list", kTriplet, "set_setting", "Designer\nAnn\n", "Designer = Ann",
         "show_setting Designer\n"},
        {"a number", kTriplet, "tem 30", "1\n", "TEM    30.000000", ""},
        {"a file dialog", kTriplet, "file_save_as", "@/saved.len\n", "saved.len saved", ""},
    };
    for (const Case& c : cases) {
        for (const Mode mode : {Mode::answered, Mode::no_answer, Mode::input_ended}) {
            SCOPED_TRACE(std::string(c.kind) + (mode == Mode::answered    ? " / answered"
                                                : mode == Mode::no_answer ? " / no answer"
                                                                          : " / input ended"));
            tavo_test::TempTree tree;
            std::string typed = c.before + "script \"q:qs\"\n";
            if (mode == Mode::answered) typed += c.answer;
            if (mode != Mode::input_ended) typed += std::string("print \"T1\"\n") + c.after;
            const std::string shown = run_entry(tree, c.question, typed);
            for (const char* line : {"E0\n", "E1\n", "E2\n"})
                EXPECT_EQ(times_shown(shown, line), 1) << line << shown;
            EXPECT_LT(shown.find("E0\n"), shown.find("E1\n")) << shown;
            EXPECT_LT(shown.find("E1\n"), shown.find("E2\n")) << shown;
            EXPECT_EQ(shown.find(c.taken, shown.find("E0\n")) != std::string::npos,
                      mode == Mode::answered)
                << shown;
            // The line typed after the call runs once, after the entry, also when it was no
            // answer to the question.
            if (mode != Mode::input_ended) {
                EXPECT_EQ(times_shown(shown, "T1\n"), 1) << shown;
                EXPECT_GT(shown.find("T1\n"), shown.find("E2\n")) << shown;
            }
            EXPECT_EQ(shown.find("incomplete"), std::string::npos) << shown;
            EXPECT_EQ(fs::exists(tree.base() / "saved.len"),
                      mode == Mode::answered && std::string(c.question) == "file_save_as");
        }
    }
}

// The Save question of exit answered Cancel keeps the program running, and the entry goes on.
// A line that was no answer to one question of an entry waits until the entry has run: the
// entry's next question reads the line typed after it. A question that a command's own code
// asks (a gradient medium's kind) cancels its command with the rest of its line too, and an
// entry long enough to need many jumps goes on past its cancelled line.
TEST(ScriptEntryQuestions, ACancelledQuestionEndsOnlyItsLineAndTheNextQuestionAsksAfresh) {
    struct Case {
        std::string question;
        std::string typed;
        std::vector<const char*> shown;  // in this order
    };
    const std::string changed = kTriplet + "rd 50 1\n";
    std::string loops = "int k";
    for (int n = 0; n < 600; ++n) loops += "\nif (k) {}";
    const Case cases[] = {
        {"gto 2\ndth 0.5; print \"G\"",
         kTriplet + "script \"q:qs\"\nprint \"T1\"\n",
         {"No answer to \"Enter kind:\"", "E1\n", "E2\n", "T1\n"}},
        {loops + "\ngto; print \"G\"",
         kTriplet + "script \"q:qs\"\nprint \"T1\"\n",
         {"No answer to \"Enter surface:\"", "E1\n", "E2\n", "T1\n"}},
        {"exit",
         changed + "script \"q:qs\"\nCancel\nprint \"T1\"\n",
         {"Save it? [Yes/No/Cancel] Cancel\n", "E1\n", "E2\n", "T1\n"}},
        {"gto; print \"G\"\ntem 30; print \"M\"",
         kTriplet + "script \"q:qs\"\nprint \"T1\"\n1\n",
         {"No answer to \"Enter surface:\"", "Enter expand:", "TEM    30.000000", "\nM\n", "E1\n",
          "E2\n", "T1\n"}},
        // The thermal expansion question of a temperature: the lens keeps its temperature.
        {"tem 30; print \"G\"",
         kTriplet + "script \"q:qs\"\nprint \"T1\"\nprint tem\n",
         {"No answer to \"Enter expand:\"", "E1\n", "E2\n", "T1\n", "T1\n  20.000000\n"}},
        // A declaration skipped with the rest of its line leaves its variable without a place,
        // and says so where the variable is used.
        {"gto; int k\nk = 5",
         kTriplet + "script \"q:qs\"\nprint \"T1\"\n",
         {"No answer to \"Enter surface:\"", "whose declaration did not run", "T1\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question.substr(0, 60));
        tavo_test::TempTree tree;
        const std::string shown = run_entry(tree, c.question, c.typed);
        std::size_t at = 0;
        for (const char* part : c.shown) {
            const std::size_t found = shown.find(part, at);
            EXPECT_NE(found, std::string::npos) << part << "\n" << shown;
            if (found != std::string::npos) at = found;
        }
        EXPECT_EQ(times_shown(shown, "T1\n"), 1) << shown;
        // The rest of a cancelled command's line does not run.
        EXPECT_EQ(times_shown(shown, "\nG\n"), 0) << shown;
    }
}

// '*' stands for a left-out argument on a line of an entry or of a procedure as on a typed line,
// also at the line's end and as the first argument in brackets: the argument asked for when
// left out is asked for, and no file is named "*"; a '*' between values stays a product. (A
// procedure's lines do not end its statements: a ';' does.)
TEST(ScriptEntryQuestions, AStarAtALinesEndIsALeftOutArgument) {
    struct Case {
        const char* runs;
        const char* entry;  // the lines of the entry "q"
        const char* answers;
    };
    const char* const bracketed = "gto(*)\ntem(30, *)\nhpgl_file(*)\nprint(\"K\", 4*(2))";
    const Case cases[] = {
        {"script \"q:qs\"", "gto *\ntem 30 *\nhpgl_file *\nprint \"K\", 4*2", "2\n1\n@/plot.hgl\n"},
        {"pstar", "", "2\n1\n@/plot.hgl\n"},
        {"script \"q:qs\"", bracketed, "2\n1\n@/plot.hgl\n"},
        {"pcall", "", "2\n1\n@/plot.hgl\n"},
        {"gto(*)\n2\ntem(30, *)\n1\nprint \"K\", 4*(2)\nhpgl_file(*)", "", "@/plot.hgl\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.runs) + " / " + c.entry);
        tavo_test::TempTree tree;
        tree.write_file("data/kpl/mine.kpl",
                        "procedure pstar\n  body \"gto *\"\n  body \";tem 30 *\"\n"
                        "  body \";hpgl_file *\"\n  body \";print \\\"K\\\", 4*(2)\"\n"
                        "procedure pcall\n  body \"gto(*);\"\n  body \"tem(30, *);\"\n"
                        "  body \"hpgl_file(*);\"\n  body \"print(\\\"K\\\", 4*(2));\"\n");
        const std::string shown = run_entry(
            tree, c.entry, "compile 1 100\n" + kTriplet + c.runs + "\n" + c.answers + "th 5\n");
        for (const char* part :
             {"Enter surface:", "Enter expand:", "TEM    30.000000",
              "Enter file:", "plot.hgl written", "K   8\n", "CURRENT SURFACE 2"}) {
            EXPECT_NE(shown.find(part), std::string::npos) << part << "\n" << shown;
        }
        EXPECT_EQ(shown.find("rror"), std::string::npos) << shown;
        EXPECT_TRUE(fs::exists(tree.base() / "plot.hgl"));
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(tree.base()))
            EXPECT_NE(e.path().filename().string(), "*") << e.path();
    }
}

// A '*' among the values of print and its kin leaves a value out; the values after it would
// be lost, so the line is refused with the reason instead of printing part of it, typed, on a
// line of an entry or in a procedure. A '*' without blanks is the product it reads as.
TEST(ScriptEntryQuestions, AValueLeftOutBeforeOthersIsRefusedNotLost) {
    struct Case {
        const char* runs;
        const char* entry;
        const char* refused;  // the value named, or null where the line prints its product
    };
    const Case cases[] = {
        {"print \"K\", 4 * 2", "", "Value 3 is left out"},
        {"printf \"K %d %d\" 4 * 2", "", "Value 2 is left out"},
        {"script \"q:qs\"", "print \"K\", 4 * 2", "Value 3 is left out"},
        {"pleft", "", "Value 3 is left out"},
        {"script \"q:qs\"", "print \"K\", 4*2", nullptr},
        {"print \"K\", 4*2 *", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.runs) + " / " + c.entry);
        tavo_test::TempTree tree;
        tree.write_file("data/kpl/mine.kpl",
                        "procedure pleft\n  body \"print \\\"K\\\", 4 * 2;\"\n");
        const std::string shown =
            run_entry(tree, c.entry, "compile 1 100\n" + std::string(c.runs) + "\nprint \"T1\"\n");
        const std::string after = shown.substr(shown.find("Compile complete"));
        EXPECT_EQ(times_shown(after, "left out"), c.refused != nullptr ? 1 : 0) << after;
        if (c.refused != nullptr) {
            EXPECT_NE(after.find(c.refused), std::string::npos) << after;
        }
        EXPECT_EQ(times_shown(after, "K   8"), c.refused != nullptr ? 0 : 1) << after;
        EXPECT_EQ(after.find("K   4"), std::string::npos) << after;
        EXPECT_EQ(times_shown(after, "T1\n"), 1) << after;
    }
}

}  // namespace
}  // namespace entry_questions
