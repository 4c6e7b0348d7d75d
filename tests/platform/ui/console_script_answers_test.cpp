// A script run through the console answers the program's questions with its next lines: a
// line that is no answer takes the harmless answer and runs as the command it is; a Save dialog
// asks before it replaces a file; the edit window saves over its edit file only the text read
// from it, and never an empty text.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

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

// What each case's lines showed, all of them run in one session in a fresh profile, each case
// from the folders a session starts in, cut from the run at the case's mark.
std::vector<std::string> shown_in_one_session(tavo_test::TempTree& tree,
                                              const std::vector<std::string>& case_lines) {
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const std::string first_folders =
        "change_folder 0 \"" + (tree.data() / "len").string() + "\"\n";
    std::vector<std::string> typed;
    for (const std::string& lines : case_lines) typed.push_back(first_folders + lines);
    return tavo_test::shown_by_case(tree, "", typed);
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
         "No answer to \"How many? \": the command is cancelled"},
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
// no number cancels the question and then runs as a command, which names it once.
TEST(ConsoleScriptAnswers, APromptAsksAgainAfterAValueOutOfRange) {
    tavo_test::TempTree tree;
    const std::string shown = script_output(
        tree, "new_lens t 0 2\nexit_levels\ntem 25\n5\n1\ntem 30\nbanana\nprint \"w_on\"\n");
    EXPECT_NE(shown.find("The value must not be above 1"), std::string::npos) << shown;
    EXPECT_EQ(times_shown(shown, "Enter expand:\n"), 3) << shown;
    EXPECT_NE(shown.find("TEM    25.000000"), std::string::npos) << shown;
    // The word is named once, when it runs as the line it is.
    EXPECT_EQ(times_shown(shown, "Unknown name banana"), 1) << shown;
    EXPECT_GT(shown.find("Unknown name banana"), shown.find("No answer to \"Enter expand:\""))
        << shown;
    EXPECT_EQ(shown.find("TEM    30.000000"), std::string::npos) << shown;
    EXPECT_NE(shown.find("w_on\n"), std::string::npos) << shown;
}

// prompt() in a procedure asks as an argument's question does: a value its variable refuses is
// asked again; a blank line cancels it, as a word that is no value does, which then runs as the
// script's next command and names itself once.
TEST(ConsoleScriptAnswers, APromptForANumberInAProcedureAsksAsEveryQuestion) {
    tavo_test::TempTree tree;
    const std::string ask = "int k; prompt(k, \"K: \"); printf(\"K [%d]\\n\", k)\n";
    const std::string shown =
        script_output(tree, ask + "2.5\n7\n" + ask + "\n" + ask + "banana\nprint \"w_on\"\n");
    EXPECT_NE(shown.find("A whole number is needed here"), std::string::npos) << shown;
    EXPECT_NE(shown.find("K [7]"), std::string::npos) << shown;
    EXPECT_EQ(times_shown(shown, "No answer to \"K: \": the command is cancelled"), 2) << shown;
    EXPECT_EQ(times_shown(shown, "K [0]"), 0) << shown;
    EXPECT_EQ(times_shown(shown, "Unknown name banana"), 1) << shown;
    EXPECT_EQ(shown.find("incomplete"), std::string::npos) << shown;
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

// Every kind of statement a script holds is its next line at a file dialog, to save or to
// open: it runs once as the line it is, and no file is named after it (a comment is no path
// at the root either). A name with a folder or an extension stays a file name, and so does a
// command's name in quotes.
TEST(ConsoleScriptAnswers, NoStatementOfAScriptIsTakenForAFileName) {
    struct Dialog {
        const char* command;
        std::string before;  // "@" stands for the tree's folder
    };
    const std::string triplet = "open . \"" TAVO_INSTALL_DIR "/public/len/cooke_triplet.len\" no\n";
    const Dialog dialogs[] = {
        {"file_save_as", triplet},
        {"file_save", "gto 1\nth 9\n"},
        {"edit_save", "view_file 4 2 \"@/B.txt\"\n"},
        {"edit_save_as", "open . \"@/B.txt\" no 4\n"},
        {"print_text 1", triplet + "LEN -1\n"},
        {"export_dxf", triplet},
        {"plot 1", triplet + "pls\n"},
        {"open_text_dialog", ""},
        {"edit_file", ""},
        {"new_lens", ""},
    };
    // Each line with what it shows when it runs.
    struct Line {
        const char* typed;
        const char* shown;
        int times;
    };
    const Line lines[] = {
        {"q = 41", nullptr, 0},
        // A statement without blanks, whose number looks like an extension.
        {"w=1.5", nullptr, 0},
        {"print(0.25)", "0.250000\n", 1},
        {"x; print \"m_list\"", "m_list\n", 1},
        {"{ print \"m_block\" }", "m_block\n", 1},
        {"for (j = 0; j < 2; j++) { print \"m_loop\" }", "m_loop\n", 2},
        {"if (1) { print \"m_if\" }", "m_if\n", 1},
        {"k++", nullptr, 0},
        {"2*3", "Value: 6\n", 1},
        {"\tprint \"m_tab\"", "m_tab\n", 1},
        {"   ", nullptr, 0},
        {"// a comment", nullptr, 0},
        // Quoted, a command's name is a name, the last one (a lens saved under it has a name,
        // and file_save asks no more).
        {"\"mtf\"", "Syntax error at mtf", 0},
    };
    for (const Dialog& d : dialogs) {
        SCOPED_TRACE(d.command);
        tavo_test::TempTree tree;
        tree.write_file("B.txt", "beta\n");
        std::string typed = d.before + "k = 0\n";
        for (const Line& l : lines) typed += std::string(d.command) + "\n" + l.typed + "\n";
        typed += "if (q == 41 && w == 1.5 && k == 1) { print \"m_counted\" }\n";
        for (std::size_t at = typed.find('@'); at != std::string::npos; at = typed.find('@'))
            typed.replace(at, 1, tree.base().string());
        const std::string shown = script_output(tree, typed);
        EXPECT_EQ(times_shown(shown, "file name?\n"), static_cast<int>(std::size(lines))) << shown;
        for (const Line& l : lines) {
            if (l.shown != nullptr) {
                EXPECT_EQ(times_shown(shown, l.shown), l.times) << l.typed;
            }
        }
        EXPECT_NE(shown.find("m_counted\n"), std::string::npos) << shown;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(tree.base())) {
            const std::string name = e.path().filename().string();
            for (const char* part :
                 {"print", "m_", "2*3", "comment", "++", "41", "   ", "=", "0.25"})
                EXPECT_EQ(name.find(part), std::string::npos) << e.path();
        }
        EXPECT_FALSE(fs::exists("/ a comment"));
    }
}

// A name typed without an extension gets the type's, as the graphical dialog gives it; a path
// with a folder stays a file name, and an Open dialog finds the file by the name without its
// extension.
TEST(ConsoleScriptAnswers, ANameWithoutAnExtensionGetsTheFileTypes) {
    struct Case {
        const char* command;
        const char* saved;  // below the tree
    };
    const std::string triplet = "open . \"" TAVO_INSTALL_DIR "/public/len/cooke_triplet.len\" no\n";
    const Case cases[] = {
        {"file_save_as", "data/len/banana.len"}, {"print_text 1", "data/len/banana.txt"},
        {"export_dxf", "data/len/banana.dxf"},   {"export_iges", "data/len/banana.igs"},
        {"plot 1", "data/len/banana.wmf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        tavo_test::TempTree tree;
        const std::string shown =
            script_output(tree, triplet + "LEN -1\npls\n" + c.command + "\nbanana\n");
        const fs::path saved = tree.base() / c.saved;
        EXPECT_TRUE(fs::exists(saved)) << shown;
        EXPECT_FALSE(fs::exists(saved.parent_path() / "banana")) << shown;
    }
    // An unnamed lens saved for the first time, and a relative path with a folder.
    tavo_test::TempTree tree;
    fs::create_directories(tree.data() / "len/sub");
    const std::string shown = script_output(
        tree, "gto 1\nth 9\nfile_save\nsub/apple\nopen_lens_dialog\napple\nprint \"w_on\"\n");
    EXPECT_TRUE(fs::exists(tree.data() / "len/sub/apple.len")) << shown;
    EXPECT_NE(shown.find("/len/sub/apple.len opened"), std::string::npos) << shown;
    EXPECT_NE(shown.find("w_on\n"), std::string::npos) << shown;
}

// A command typed without the argument its help says is asked for asks for it: answered, it
// runs with the answer; a blank answer or a line that is no answer cancels it (and the line
// runs), so that nothing is written under an empty name.
TEST(ConsoleScriptAnswers, ACommandAsksForWhatALineLeavesOut) {
    struct Case {
        const char* typed;  // the command and the answers
        const char* asked;  // the question
        const char* done;   // what the command shows when it runs
        bool answered;
    };
    const Case cases[] = {
        {"save_as\n@\nplum\n", "Enter folder:\nEnter name:", "plum.len saved", true},
        {"save_as\n@\n\n", "Enter name:", "saved", false},
        {"save_as\nprint \"w_one\"\n", "Enter folder:", "saved", false},
        {"gto\n2\nth 7\n", "Enter surface:", "CURRENT SURFACE 2", true},
        {"gto 2\ngto\nprint \"w_one\"\nth 7\n", "Enter surface:", "CURRENT SURFACE 0", false},
        // A whole surface typed over: left out, the surface is asked for, not the object
        // surface's distance and medium wiped; then its radius.
        {"srf\n2\n50\n", "Enter surface:\nEnter radius:", "CURRENT SURFACE 2\nSurface 2\nRD     50",
         true},
        {"srf\nprint \"w_one\"\n", "Enter surface:", "Surface 0\nRD", false},
        {"hpgl_file\n@/plot.hgl\n", "Enter file:", "plot.hgl written", true},
        {"hpgl_file\n\n", "Enter file:", "written", false},
        {"set_setting\nprint \"w_one\"\n", "Enter setting:", "takes a number", false},
        // The setting asked for, its value is asked for too, offered as it is.
        {"set_setting\nGraphics_pen_width\n7\nshow_setting Graphics_pen_width\n",
         "Enter int value:", "Graphics pen width = 7", true},
        {"set_setting\nWindow_geometry\n2\n3\n77\nshow_setting Window_geometry 2 3\n",
         "Enter row:\nEnter column:\nEnter int value:", "Window geometry[2][3] = 77", true},
        // The history keeps the command whole, as it runs again.
        {"set_setting\nWindow_geometry\n2\n3\n78\nhistory\n",
         "Enter int value:", "\nset_setting Window_geometry 2 3 78\n", true},
        // An empty line keeps the text offered, as it keeps a number.
        {"set_setting Designer \"Ann B\"\nset_setting\nDesigner\n\nshow_setting Designer\n",
         "Enter text value:", "Designer = Ann B\n", true},
        {"set_setting\nGraphics_pen_width\nprint \"w_one\"\n",
         "Enter int value:", "Graphics pen width takes", false},
        {"script\nprint \"w_one\"\n", "Enter entry:", "was not found", false},
        // A question of the command itself: cancelled, it makes nothing.
        {"nz1 3 WV1 1.5\n1\n", "Enter kind:", "GDT ARG", true},
        {"nz1 3 WV1 1.5\nprint \"w_one\"\n", "Enter kind:", "GDT", false},
        // An empty answer takes the kind offered, the first, as a question that fails gives it.
        {"nz1 3 WV1 1.5\n\n", "Enter kind:", "GDT ARG", true},
    };
    // One session runs every case, each on a new lens of its own.
    tavo_test::TempTree tree;
    std::vector<std::string> case_lines;
    for (const Case& c : cases) {
        std::string typed = std::string("new_lens t 0 3\nexit_levels\n") + c.typed;
        for (std::size_t at = typed.find('@'); at != std::string::npos; at = typed.find('@'))
            typed.replace(at, 1, tree.base().string());
        case_lines.push_back(typed + "print \"w_two\"\n");
    }
    const std::vector<std::string> shown_by = shown_in_one_session(tree, case_lines);
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.typed);
        const std::string& shown = shown_by[k];
        const bool runs_on = std::string(c.typed).find("w_one") != std::string::npos;
        EXPECT_NE(shown.find(c.asked), std::string::npos) << shown;
        EXPECT_EQ(shown.find(c.done) != std::string::npos, c.answered) << shown;
        EXPECT_EQ(times_shown(shown, "w_one\n"), runs_on ? 1 : 0) << shown;
        EXPECT_NE(shown.find("w_two\n"), std::string::npos) << shown;
    }
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(tree.base())) {
        EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
    }
}

// Blanks in quotes are a text (what to replace with, a procedure's answer), not a line to run;
// as a file's name they name none.
TEST(ConsoleScriptAnswers, QuotedBlanksAreATextAndNoLine) {
    tavo_test::TempTree tree;
    const fs::path text = tree.write_file("abg.txt", "alpha beta gamma\n");
    const std::string shown = script_output(
        tree, "open . \"" + text.string() +
                  "\" no 4\nedit_replace\nbeta\n\"  \"\n\nedit_save\n"
                  "char s[8]; prompt(s, \"Text: \"); printf(\"GOT [%s]\\n\", s)\n\"  \"\n"
                  "file_save_as\n\"  \"\nprint \"w_on\"\n");
    EXPECT_EQ(tavo_test::read_file(text), "alpha    gamma\n") << shown;
    EXPECT_NE(shown.find("GOT [  ]"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\"  \" names no file: nothing is written"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Syntax error"), std::string::npos) << shown;
    EXPECT_NE(shown.find("w_on\n"), std::string::npos) << shown;
}

// A button is named at its question, and its name in quotes is the name, as any name typed at a
// question is.
TEST(ConsoleScriptAnswers, AButtonIsNamedWithOrWithoutQuotes) {
    tavo_test::TempTree tree;
    const fs::path text = tree.write_file("ab.txt", "a b a b\n");
    const std::string shown = script_output(
        tree, "open . \"" + text.string() +
                  "\" no 4\nedit_replace\nb\nc\n\"Replace all\"\nedit_save\ngto 1\nth 9\n"
                  "exit\n\"No\"\nprint \"w_after\"\n");
    EXPECT_NE(shown.find("Replace Text button? [OK/Replace all/Cancel]"), std::string::npos)
        << shown;
    EXPECT_EQ(tavo_test::read_file(text), "a c a c\n") << shown;
    EXPECT_NE(shown.find("Save it? [Yes/No/Cancel] No\n"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("w_after"), std::string::npos) << shown;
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
    EXPECT_EQ(times_shown(shown, "file name?\n"), 2) << shown;
    // Saved where the user said.
    EXPECT_EQ(tavo_test::read_file(copy), "someone else's\n");
    EXPECT_NE(shown.find("w_on\n"), std::string::npos) << shown;
}

}  // namespace

namespace {

// Every question that reads a typed line, brought up again and again by a script and given a
// line of each kind: a command's name (alone and indented), a procedure's name, a statement, a
// comment, a quoted name, a name with blanks around it, an empty name, a blank line, and at last
// the end of the input. A line that the command language would run cancels the question and
// runs once as the command it is; a name is taken without its quotes and blanks; an empty one
// is no answer; and no file is named after a line.
TEST(ConsoleScriptAnswers, EveryQuestionTakesEveryKindOfLineByOneRule) {
    struct Question {
        const char* name;
        std::string before;  // "@" stands for the tree's folder
        std::string ask;     // the lines that bring up the question
        const char* asked;   // the question as it shows
        std::string quoted;  // a quoted name, with the lines that finish what it starts
        std::string blanked;
        // What the two names did: a text shown, or ("file:") a file below the tree.
        std::vector<std::string> taken;
        std::string after = {};  // lines before the last question
    };
    const std::string lens = "new_lens t 0 3\nexit_levels\n";
    const std::string text = "open . \"@/B.txt\" no 4\n";
    const Question questions[] = {
        {"the Save dialog",
         lens,
         "file_save_as\n",
         "Save lens file: file name?",
         "\"my lens2.len\"\n",
         "  banana  \n",
         {"file:data/len/my lens2.len", "file:data/len/banana.len"}},
        {"the Open dialog",
         lens,
         "open_lens_dialog\n",
         "Open lens file: file name?",
         "\"my lens2.len\"\n",
         "  my lens3  \n",
         {"/data/len/my lens2.len opened", "/data/len/my lens3.len opened"}},
        // The lens folder follows the lens saved into W: the second answer names W whole.
        {"the folder save_as asks for",
         lens,
         "save_as\n",
         "Enter folder:",
         "\"W\"\nplum\n",
         "  @/data/len/W  \npear\n",
         {"file:data/len/W/plum.len", "file:data/len/W/pear.len"}},
        {"the name save_as asks for",
         lens,
         "save_as\n.\n",
         "Enter name:",
         "\"my lens2.len\"\n",
         "  banana  \n",
         {"file:data/len/my lens2.len", "file:data/len/banana.len"}},
        {"the file hpgl_file asks for",
         lens,
         "hpgl_file\n",
         "Enter file:",
         "\"q 2.hgl\"\n",
         "  banana.hgl  \n",
         {"file:data/len/q 2.hgl", "file:data/len/banana.hgl"}},
        {"the surface gto asks for",
         lens,
         "gto\n",
         "Enter surface:",
         "\"2\"\nth 7\n",
         "  3  \nth 8\n",
         {"CURRENT SURFACE 2", "CURRENT SURFACE 3"}},
        {"the setting set_setting asks for",
         lens,
         "set_setting\n",
         "Enter setting:",
         "\"Designer\"\nAnn\nshow_setting Designer\n",
         "  Designer  \nBo\nshow_setting Designer\n",
         {"Designer = Ann\n", "Designer = Bo\n"}},
        {"the value set_setting asks for",
         lens,
         "set_setting\nDesigner\n",
         "Enter text value:",
         "\"Ann B\"\nshow_setting Designer\n",
         "  Cy  \nshow_setting Designer\n",
         {"Designer = Ann B\n", "Designer = Cy\n"}},
        {"the entry script asks for",
         lens,
         "script\n",
         "Enter entry:",
         "\"setup:lens\"\n",
         "  other:lens  \n",
         {"SETUP RAN", "OTHER RAN"}},
        {"a list's choice",
         lens + "gto 2\n",
         "thkopt ?\n",
         "Enter choice:",
         "\"py\"\n7\nlist_solves\n",
         "  pyc  \n3\nlist_solves\n",
         {"PY      7.000000", "PYC     3.000000"}},
        {"a procedure's prompt for a text",
         lens,
         "char s[40]; prompt(s, \"Name: \"); print \"GOT\", s\n",
         "Name: ",
         "\"my name\"\n",
         "  banana  \n",
         {"GOT my name\n", "GOT banana\n"}},
        {"a procedure's prompt for a number",
         lens,
         "double v; prompt(v, \"Value: \"); print \"GOT\", v\n",
         "Value: ",
         "\"2\"\n",
         "  3  \n",
         {"GOT    2.000000", "GOT    3.000000"}},
        // Each text found is then replaced by nothing, and the text saved shows which it was.
        {"the find text",
         lens + text,
         "edit_find\n",
         "Find Text Find what:",
         "\"beta\"\nedit_replace_next\n",
         "  gamma  \nedit_replace_next\n",
         {"file:found.txt"},
         "save_as . \"@/found.txt\" 4\n"},
        {"the font",
         lens,
         "choose_fonts\n",
         "Choose fixed-width font for text areas: face,height[,bold][,italic]?",
         "\"DejaVu Sans Mono,12\"\nSans,10\n",
         "  Mono,13  \nSans,10\n",
         {"file:data/bin/fonts.bin", "The change takes effect at the next start"}},
    };
    const char* const lines[] = {
        "list_radii", "   list_radii", "rptg_waves", "a = a + 1", "a=a+0.25",
        "// c",       "@quoted",       "@blanked",   "\"\"",      ""};
    for (const Question& q : questions) {
        SCOPED_TRACE(q.name);
        tavo_test::TempTree tree;
        tree.write_file("B.txt", "alpha beta gamma\n");
        tree.write_file("data/scp/lens.scp",
                        "*setup\nprint \"SETUP RAN\"\n*other\nprint \"OTHER "
                        "RAN\"\n");
        tree.write_file("data/len/my lens2.len",
                        tavo_test::read_file(TAVO_INSTALL_DIR "/public/len/cooke_triplet.len"));
        tree.write_file("data/len/my lens3.len",
                        tavo_test::read_file(TAVO_INSTALL_DIR "/public/len/achromat.len"));
        fs::create_directories(tree.data() / "len/W");
        std::string typed = q.before;
        for (const char* line : lines) {
            const std::string l = line;
            typed += q.ask + (l == "@quoted" ? q.quoted : l == "@blanked" ? q.blanked : l + "\n");
        }
        typed += "print \"A\", a\nhistory\n" + q.after + q.ask;
        for (std::size_t at = typed.find('@'); at != std::string::npos; at = typed.find('@'))
            typed.replace(at, 1, tree.base().string());
        const std::string shown = script_output(tree, typed);
        // Each line was read by the question it was typed at, the last one at the end of input.
        int asked = 0;
        std::istringstream shown_lines(shown);
        for (std::string l; std::getline(shown_lines, l);) asked += l == q.asked ? 1 : 0;
        EXPECT_EQ(asked, static_cast<int>(std::size(lines)) + 1) << shown;
        // Every line that would run ran once, as the line it is.
        EXPECT_EQ(times_shown(shown, "RADIUS DATA"), 2) << shown;
        EXPECT_NE(shown.find("A    1.250000\n"), std::string::npos) << shown;
        EXPECT_EQ(times_shown(shown, "\nrptg_waves\n"), 1) << shown;
        for (const std::string& t : q.taken) {
            if (t.rfind("file:", 0) == 0) {
                EXPECT_TRUE(fs::exists(tree.base() / t.substr(5))) << t << "\n" << shown;
            } else {
                EXPECT_NE(shown.find(t), std::string::npos) << t << "\n" << shown;
            }
        }
        if (!q.after.empty()) {
            EXPECT_EQ(tavo_test::read_file(tree.base() / "found.txt"), "alpha  \n");
        }
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(tree.base())) {
            const std::string name = e.path().filename().string();
            EXPECT_NE(name.front(), '.') << e.path();
            EXPECT_NE(e.path().stem().string(), "c") << e.path();
            for (const char* part : {"list_radii", "rptg", "=", "\"", "//"})
                EXPECT_EQ(name.find(part), std::string::npos) << e.path();
        }
    }
}

}  // namespace

namespace {

// A name that leaves out the file, typed or given, is refused with a message and nothing is
// written; a font answer that is no face and height is none, and the line runs instead.
// An open or an import of a name that leaves out the file reads nothing, so it asks nothing
// about saving the changed lens first: a Yes would have saved the lens for nothing.
TEST(ConsoleScriptAnswers, AnOpenOfNoFileAsksNothingFirst) {
    tavo_test::TempTree tree;
    const std::string shown = script_output(
        tree,
        "gto 1\nth 9\nopen . \"W/DIR/\" yes\nprint \"w_on\"\nopen\nprint \"w_two\"\n"
        "import_lens\nprint \"w_three\"\nimport_lens 3 \"W/DIR/\"\nprint \"w_four\"\n");
    EXPECT_EQ(times_shown(shown, "\"W/DIR/\" names no file: nothing is read"), 2) << shown;
    EXPECT_EQ(times_shown(shown, "\"\" names no file: nothing is read"), 2) << shown;
    for (const char* on : {"w_on\n", "w_two\n", "w_three\n", "w_four\n"})
        EXPECT_NE(shown.find(on), std::string::npos) << shown;
    EXPECT_EQ(shown.find("cannot be read"), std::string::npos) << shown;
    // Asked once, at the end of the input.
    EXPECT_EQ(times_shown(shown, "Save it?"), 1) << shown;
}

TEST(ConsoleScriptAnswers, ALineThatNamesNoFileOrNoFontWritesNothing) {
    struct Case {
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {"save_as \"W\" \"\"\n", "\"\" names no file: nothing is written"},
        {"save_as . \"  \"\n", "\"  \" names no file: nothing is written"},
        {"save_as\n.\nW/DIR/\n", "\"W/DIR/\" names no file: nothing is written"},
        {"save_as . text/ 4\n", "\"text/\" names no file: nothing is written"},
        {"hpgl_file \"W/\"\n", "\"W/\" names no file: nothing is written"},
        // A folder that holds no file's name is named with the name in the refusal.
        {"save_as \"~/lenses\" x\n", "\"~/lenses/x\" names no file: nothing is written"},
        {"save_as\n\"~/\"\nx\n", "\"~/x\" names no file: nothing is written"},
        {"save_as \"W/*\" x\n", "\"W/*/x\" names no file: nothing is written"},
        {"file_save_as\nW/DIR/\n", "Not a file name: "},
        // Answered, "" is refused as it is typed on the line.
        {"save_as\n.\n\"\"\n", "\"\" names no file: nothing is written"},
        // Nothing to read either, and nothing to ask about saving the lens first.
        {"open\n", "\"\" names no file: nothing is read"},
        {"open . \"W/DIR/\" yes\n", "\"W/DIR/\" names no file: nothing is read"},
        {"insert_file\n", "\"\" names no file: nothing is read"},
        {"open . \"\" no 4\n", "\"\" names no file: nothing is read"},
        {"choose_fonts\nbanana\n", "Not an answer: banana\n"},
        {"choose_fonts\n\"Mono\"\n", "Not an answer: \"Mono\"\n"},
        // '?' and '*' are no file's or entry's name: nothing is offered there to take or list.
        // A script's line is then the refused answer, and its command is cancelled.
        {"save_as \"W\"\n*\n", "* is no name at \"Enter name:\": the command is cancelled"},
        {"save_as\n?\n", "? is no name at \"Enter folder:\": the command is cancelled"},
        {"save_as\n\"W/DIR\"\n* // c\n",
         "* is no name at \"Enter name:\": the command is cancelled"},
        {"hpgl_file\n?\n", "? is no name at \"Enter file:\": the command is cancelled"},
        {"script\n*\n", "* is no name at \"Enter entry:\": the command is cancelled"},
        {"file_save_as\n?\n", "Not a file name: ?\n"},
        {"file_save_as\n  *  /* c */\n", "Not a file name: *\n"},
    };
    // One session runs every case, each on a new lens of its own: none writes anything.
    tavo_test::TempTree tree;
    fs::create_directories(tree.data() / "len/W/DIR");
    std::vector<std::string> case_lines;
    for (const Case& c : cases) {
        case_lines.push_back(std::string("new_lens t 0 3\nexit_levels\n") + c.typed +
                             "print \"w_on\"\n");
    }
    const std::vector<std::string> shown_by = shown_in_one_session(tree, case_lines);
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.typed);
        const std::string& shown = shown_by[k];
        EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
        // One refusal, said once: a refused sign is not run again as a line.
        EXPECT_EQ(times_shown(shown, c.shown), 1) << shown;
        if (std::string(c.shown).find(" is no name at ") != std::string::npos) {
            EXPECT_EQ(shown.find("Syntax error"), std::string::npos) << shown;
            EXPECT_EQ(shown.find("No answer to"), std::string::npos) << shown;
        }
        EXPECT_NE(shown.find("w_on\n"), std::string::npos) << shown;
    }
    EXPECT_FALSE(fs::exists(tree.data() / "bin/fonts.bin"));
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(tree.base())) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name.front() != '.' && name.find_first_not_of(' ') != std::string::npos)
            << e.path();
        EXPECT_NE(e.path().extension(), ".len") << e.path();
        EXPECT_EQ(name.find_first_of("*?"), std::string::npos) << e.path();
    }
}

}  // namespace

namespace {

// A line that is wholly one quoted text is the text inside the quotes at every question of a
// text or a name, whatever it would do unquoted: a command's name, a statement. Quotes are the
// only way to give such a name. At a question of a number it is no value, as any word is: the
// question is cancelled and the line is the script's next line, which says what is wrong.
TEST(ConsoleScriptAnswers, AQuotedLineIsTheTextItQuotes) {
    struct Case {
        std::string typed;  // the question and its answer
        const char* taken;  // a text shown, or ("file:") a file below the tree
    };
    const std::string ask_text = "char s[40]; prompt(s, \"Name: \"); printf(\"GOT[%s]\\n\", s)\n";
    const Case cases[] = {
        {ask_text + "\"plr\"\n", "GOT[plr]"},
        {ask_text + "\"exit\"\n", "GOT[exit]"},
        {ask_text + "\"a = 7\"\n", "GOT[a = 7]"},
        {ask_text + "\"a=7\"\n", "GOT[a=7]"},
        {ask_text + "\"print 5\"\n", "GOT[print 5]"},
        {"save_as \"W\"\n\"exit\"\n", "file:data/len/W/exit.len"},
        {"save_as\n\".\"\n\"a = 7\"\n", "file:data/len/a = 7.len"},
        {"file_save_as\n\"exit\"\n", "file:data/len/exit.len"},
        {"hpgl_file\n\"plr\"\n", "file:data/len/plr.hgl"},
        {"set_setting\nDesigner\n\"exit\"\nshow_setting Designer\n", "Designer = exit\n"},
        {"double v; prompt(v, \"V: \"); print \"GOT\", v\n\"plr\"\n", "Syntax error at plr"},
        {"gto\n\"exit\"\n", "Syntax error at exit"},
        // The quoted text is read as the command line reads it, a comment after it aside.
        {ask_text + "\"x\" // c\n", "GOT[x]"},
        {ask_text + "\"a\\\"b\"\n", "GOT[a\"b]"},
        {"save_as \"W\"\n  \"cmt\"   // comment\n", "file:data/len/W/cmt.len"},
        {"set_setting\nDesigner\n\"x\" /* c */\nshow_setting Designer\n", "Designer = x\n"},
        // Unquoted, a name or a text ends where a comment begins after a blank; "//" inside a
        // path is the path's.
        {ask_text + "hello // c\n", "GOT[hello]"},
        {ask_text + "  hello /* c */\n", "GOT[hello]"},
        {"save_as \"W\"\nnmx // c\n", "file:data/len/W/nmx.len"},
        {"save_as\n\"W\"\nnmy /* c */\n", "file:data/len/W/nmy.len"},
        {"file_save_as\nW/q5 // c\n", "file:data/len/W/q5.len"},
        {"file_save_as\nW//q6\n", "file:data/len/W/q6.len"},
        {"hpgl_file\nW/q7.hgl // c\n", "file:data/len/W/q7.hgl"},
        {"choose_fonts\nMono,11 // c\nSans,10 /* c */\n", "file:data/bin/fonts.bin"},
        {"set_setting\nDesigner\nAnn // c\nshow_setting Designer\n", "Designer = Ann\n"},
        // At a prompt of a text, '*' and '?' are texts like any other.
        {ask_text + "*\n", "GOT[*]"},
        {ask_text + "?\n", "GOT[?]"},
        // A quoted number is that number at a number question; '*' and '?' are as at a
        // command's question, a comment after them aside.
        {"double v; prompt(v, \"V: \"); print \"GOTV\", v\n\"2\"\n", "GOTV    2.0"},
        {"double v; prompt(v, \"V: \", \"5\"); print \"GOTV\", v\n*  // c\n", "GOTV    5.0"},
        {"double v; prompt(v, \"V: \", \"5\"); print \"GOTV\", v\n? // c\n7\n", "GOTV    7.0"},
        {"double v; prompt(v, \"V: \"); print \"GOTV\", v\n*\n8\n", "GOTV    8.0"},
        // A quote that is not one whole quoted text names nothing: the line runs as it is.
        {"save_as \"W\"\n\"one\" \"two\"\n", "Syntax error at one"},
        {"save_as \"W\"\n\"ex\"it\"\n", "Syntax error at ex"},
        {"save_as \"W\"\n\"cm2\" ; print \"X\"\n", "Syntax error at cm2"},
        {"file_save_as\n\"one\" \"two\"\n", "Syntax error at one"},
        {ask_text + "\"one\" \"two\"\n", "Syntax error at one"},
        {"set_setting\nDesigner\n\"x\" y\nshow_setting Designer\n", "Syntax error at x"},
    };
    // One session runs every case, each on a new lens of its own in the folders a session
    // starts in: what a case shows is cut from the run at its mark, and the files the cases
    // name are each a case's own.
    tavo_test::TempTree tree;
    fs::create_directories(tree.data() / "len/W");
    std::vector<std::string> case_lines;
    for (const Case& c : cases) {
        case_lines.push_back("new_lens t 0 3\nexit_levels\na = 1\n" + c.typed +
                             "if (a == 1) { print \"a_kept\" }\nprint \"w_on\"\n");
    }
    const std::vector<std::string> shown_by = shown_in_one_session(tree, case_lines);
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.typed);
        const std::string& shown = shown_by[k];
        const std::string taken = c.taken;
        if (taken.rfind("file:", 0) == 0) {
            EXPECT_TRUE(fs::exists(tree.base() / taken.substr(5))) << shown;
        } else {
            EXPECT_NE(shown.find(taken), std::string::npos) << shown;
        }
        // Nothing quoted ran: no value shown, no assignment, no end of the program.
        EXPECT_EQ(shown.find("  5\n"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("GOT    "), std::string::npos) << shown;
        EXPECT_NE(shown.find("a_kept\n"), std::string::npos) << shown;
        EXPECT_NE(shown.find("w_on\n"), std::string::npos) << shown;
    }
    // No file is named with the quotes of a line in it.
    for (const auto& entry : fs::recursive_directory_iterator(tree.base())) {
        EXPECT_EQ(entry.path().filename().string().find('"'), std::string::npos) << entry.path();
    }
}

}  // namespace

namespace {

// A coefficient typed for a surface without a gradient-index medium asks the medium's kind. A
// kind that does not take the coefficient fails the command, and a failed command leaves the
// lens as it was: no medium is made, the lens is not changed, and exit asks nothing.
TEST(ConsoleScriptAnswers, AKindThatDoesNotTakeTheCoefficientMakesNoMedium) {
    struct Case {
        const char* kind;  // the answer to "Enter kind:"
        bool made;
    };
    const Case cases[] = {{"WOD", false}, {"2", false}, {"ARG", true}, {"1", true}};
    const std::string triplet = "open . \"" TAVO_INSTALL_DIR "/public/len/cooke_triplet.len\" no\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        tavo_test::TempTree tree;
        const fs::path saved = tree.base() / "kept.len";
        const std::string shown = script_output(
            tree, triplet + "gto 3\nnz1 3 WV1 1.5\n" + c.kind + "\nsave_as . \"" + saved.string() +
                      "\"\nopen . \"" + saved.string() + "\" no\nexit\nprint \"w_after\"\n");
        EXPECT_NE(shown.find("Enter kind:"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("does not take this coefficient") == std::string::npos, c.made)
            << shown;
        const std::string file = tavo_test::read_file(saved);
        EXPECT_EQ(file.find("GDT") != std::string::npos, c.made) << file;
        EXPECT_EQ(file.find("NZ1") != std::string::npos, c.made) << file;
        // The saved lens is the lens in hand: exit ends the program without a question.
        EXPECT_EQ(shown.find("Save it?"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("w_after"), std::string::npos) << shown;
    }
    // Without a save, the lens opened is unchanged after the failed command.
    tavo_test::TempTree tree;
    const std::string shown =
        script_output(tree, triplet + "gto 3\nnz1 3 WV1 1.5\nWOD\nexit\nprint \"w_after\"\n");
    EXPECT_EQ(shown.find("Save it?"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("w_after"), std::string::npos) << shown;
}

}  // namespace
