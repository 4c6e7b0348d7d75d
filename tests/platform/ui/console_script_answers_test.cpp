// A script run through the console answers the program's questions with its next lines: a
// line that is no answer takes the harmless answer and runs as the command it is; a Save dialog
// asks before it replaces a file; the edit window saves over its edit file only the text read
// from it, and never an empty text.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

// Standard output and standard error of the program run on the typed lines in a fresh profile.
std::string script_output(tavo_test::TempTree& tree, const std::string& typed) {
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const tavo_test::TavoltRun run = tavo_test::run_tavolt(tree, typed);
    EXPECT_EQ(run.exit_code, 0);
    return run.shown;
}

int times_shown(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// True when a file or folder below the tree is named after one of the script's commands.
bool file_named_after_a_command(const tavo_test::TempTree& tree) {
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(tree.base())) {
        const std::string name = e.path().filename().string();
        if (name.find("print") != std::string::npos || name.find("w_one") != std::string::npos)
            return true;
    }
    return false;
}

// A line that is no answer to a question, a prompt or a dialog takes the answer that keeps
// everything as it is, and then runs as the command it is: no line of the script is lost and
// none becomes a file name.
TEST(ConsoleScriptAnswers, ALineThatIsNoAnswerRunsAsTheCommandItIs) {
    struct Case {
        const char* name;
        std::string asking;  // the lines up to the question; "@" stands for the tree's folder
        const char* shown;   // what the question shows of the line that was no answer
    };
    const std::string changed = "new_lens t 0 2\nexit_levels\nrd 50\n";
    const std::string viewed =
        "change_folder 0 \"@\"\nopen_text_dialog\nDIR/A.txt\nview_file 4 2 \"@/B.txt\"\n";
    const Case cases[] = {
        {"a list prompt", "new_lens t 0 2\nexit_levels\nspecialspr\n",
         "No answer to \"Enter choice:\": the command is cancelled"},
        {"a report's number prompt", "report_graphics \"calc_rptg_mtfs\"\n",
         "No answer to \"Enter mtf frequency:\": the command is cancelled"},
        {"a procedure's prompt for a number", "prompt(error_code, \"How many? \")\n",
         "Error in the call of prompt"},
        {"the save question of revert", changed + "revert\n",
         "Save it? [Yes/No/Cancel] Cancel (not an answer: print \"w_one\")"},
        {"the save question of exit", changed + "exit\n",
         "Save it? [Yes/No/Cancel] Cancel (not an answer: print \"w_one\")"},
        {"the Save dialog of a viewed text", viewed + "edit_save\n",
         "Save text file: file name?\nNot an answer: print \"w_one\""},
        {"the Save dialog of a lens without a name", "gto 1\nth 9\nfile_save\n",
         "Save lens file: file name?\nNot an answer: print \"w_one\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tavo_test::TempTree tree;
        tree.write_file("DIR/A.txt", "alpha\n");
        tree.write_file("B.txt", "beta\n");
        std::string asking = c.asking;
        for (std::size_t at = asking.find('@'); at != std::string::npos; at = asking.find('@'))
            asking.replace(at, 1, tree.base().string());
        const std::string shown =
            script_output(tree, asking + "print \"w_one\"\nprint \"w_two\"\n");
        EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
        EXPECT_EQ(times_shown(shown, "w_one\n"), 1) << shown;
        EXPECT_NE(shown.find("w_two\n"), std::string::npos) << shown;
        EXPECT_FALSE(file_named_after_a_command(tree));
        // A plain path stays a file name.
        if (asking.find("DIR/A.txt") != std::string::npos) {
            EXPECT_NE(shown.find("Text file " + tree.base().string() + "/DIR/A.txt opened"),
                      std::string::npos)
                << shown;
        }
    }
}

// A value out of range was meant as the answer: it is refused and asked again. A word that is
// no number is named in the prompt's message and then runs as a command.
TEST(ConsoleScriptAnswers, APromptAsksAgainAfterAValueOutOfRange) {
    tavo_test::TempTree tree;
    const std::string shown = script_output(
        tree, "new_lens t 0 2\nexit_levels\ntem 25\n5\n1\ntem 30\nbanana\nprint \"w_on\"\n");
    EXPECT_NE(shown.find("The value must not be above 1"), std::string::npos) << shown;
    EXPECT_EQ(times_shown(shown, "Enter expand:\n"), 3) << shown;
    EXPECT_NE(shown.find("TEM    25.000000"), std::string::npos) << shown;
    const std::size_t named = shown.find("Unknown name banana [OK]");
    ASSERT_NE(named, std::string::npos) << shown;
    EXPECT_LT(named, shown.find("No answer to \"Enter expand:\"")) << shown;
    EXPECT_EQ(shown.find("TEM    30.000000"), std::string::npos) << shown;
    EXPECT_NE(shown.find("w_on\n"), std::string::npos) << shown;
}

TEST(ConsoleScriptAnswers, GoToLineTakesALineThatIsNoNumberAsTheNextCommand) {
    tavo_test::TempTree tree;
    const fs::path note = tree.write_file("note.txt", "a\nb\n");
    const std::string shown = script_output(
        tree, "open . " + note.string() + " no 4\nedit_goto\nprint \"w_ran\"\nprint \"w_on\"\n");
    EXPECT_NE(shown.find("w_ran\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("w_on\n"), std::string::npos) << shown;
}

// Each Save dialog of the console, answered with a file that exists: the file is replaced only
// after a typed Yes; No, a line that is no answer, or the end of the input keep it.
TEST(ConsoleScriptAnswers, ASaveDialogAsksBeforeItReplacesAFile) {
    struct Dialog {
        const char* name;
        const char* command;
    };
    const Dialog dialogs[] = {
        {"the lens", "file_save_as"},
        {"a text window", "print_text 1"},
        {"the edit window", "edit_save_as"},
    };
    struct Answer {
        const char* typed;  // after the file name
        bool replaced;
    };
    const Answer answers[] = {
        {"", false}, {"no\n", false}, {"maybe\nyes\n", false}, {"yes\n", true}};
    for (const Dialog& d : dialogs) {
        for (const Answer& a : answers) {
            SCOPED_TRACE(std::string(d.name) + " / " + a.typed);
            tavo_test::TempTree tree;
            const fs::path mine = tree.write_file("mine.txt", "keep me\n");
            const fs::path text = tree.write_file("text.txt", "edited text\n");
            const std::string shown = script_output(
                tree, "new_lens t 0 2\nexit_levels\nopen . " + text.string() + " no 4\n" +
                          d.command + "\n" + mine.string() + "\n" + a.typed);
            EXPECT_NE(shown.find("already exists. Replace it? [Yes/No]"), std::string::npos)
                << shown;
            EXPECT_EQ(tavo_test::read_file(mine) != "keep me\n", a.replaced)
                << tavo_test::read_file(mine);
        }
    }
}

TEST(ConsoleScriptAnswers, AnEmptyEditWindowIsNotSavedOverAFile) {
    tavo_test::TempTree tree;
    const fs::path mine = tree.write_file("mine.txt", "keep me\n");
    const fs::path empty = tree.write_file("empty.txt", "");
    for (const std::string& save :
         {"edit_save_as\n" + mine.string() + "\nyes\n", "save_as . " + mine.string() + " 4\n"}) {
        SCOPED_TRACE(save);
        const std::string shown =
            script_output(tree, "open . " + empty.string() + " no 4\n" + save);
        EXPECT_NE(shown.find("The edit window holds no text: nothing is saved"), std::string::npos)
            << shown;
        EXPECT_EQ(tavo_test::read_file(mine), "keep me\n");
    }
}

// A file shown with view_file is not the edit file's text: edit_save asks where it goes (an
// unanswered dialog saves nothing) instead of writing it over the edit file.
TEST(ConsoleScriptAnswers, ViewedTextIsNotSavedOverTheEditFile) {
    tavo_test::TempTree tree;
    const fs::path note = tree.write_file("note.txt", "my notes\n");
    const fs::path other = tree.write_file("other.txt", "someone else's\n");
    const fs::path copy = tree.base() / "copy.txt";
    const std::string shown = script_output(
        tree, "open . " + note.string() + " no 4\nview_file 4 2 " + other.string() +
                  "\nedit_save\n\nedit_save_close\n" + copy.string() + "\nprint \"w_on\"\n");
    EXPECT_EQ(tavo_test::read_file(note), "my notes\n");
    EXPECT_EQ(times_shown(shown, "file name?"), 2) << shown;
    // Saved where the user said.
    EXPECT_EQ(tavo_test::read_file(copy), "someone else's\n");
    EXPECT_NE(shown.find("w_on\n"), std::string::npos) << shown;
}

}  // namespace
