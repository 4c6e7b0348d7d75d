// The console's file questions that read, import or delete a file take their answer by one
// rule: a name they refuse (no name, a name of no file, one too long, a folder, a file that is
// not there) is said with its reason and fails the command, so that the rest of its line does
// not run and the lens and its file name stay as they were; a line that is no answer (a command
// line, END) or a blank line leaves the question as Cancel does, and the rest of the line runs.
// A question asked while a sheet is open reads its answer alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

// A namespace of its own: the test programs are built from combined sources.
namespace open_questions_console {

namespace fs = std::filesystem;

const char kCard[] =
    "LENS\nKQD00 Doublet\nWV 0.5875618 0.4861327 0.6562725 0\nOBJ 1e18 10\nTH 1e20\nAIR\n"
    "RD 61.47\nTH 6\nAST\nCIR 12\nGLASS XA 1.5168 1.52237 1.51432\nRD -44.64\nTH 2.5\n"
    "GLASS XB 1.6727 1.68 1.665\nRD -129.94\nTH 95\nAIR\n";

TEST(OpenQuestionsConsole, ARefusedNameFailsItsCommandWhereACancelLetsTheLineGoOn) {
    struct Question {
        const char* name;
        const char* before;  // lines that come before the command (a sheet opened)
        const char* command;
        const char* good;  // a name the question takes, and what taking it says
        const char* done;
        bool replaces_lens;
    };
    const Question questions[] = {
        {"open", "", "open_lens_dialog", "other.len", "other.len opened", true},
        {"import", "", "import_lens_dialog", "card.txt", "imported from", true},
        {"text", "", "open_text_dialog", "notes.txt", "notes.txt opened", false},
        {"edit", "", "edit_file", "notes.txt", "notes.txt opened", false},
        {"delete", "", "delete_file_dialog", "gone.len", "gone.len deleted", false},
        {"open in a sheet", "specialspr 3\n", "open_lens_dialog", "other.len", "other.len opened",
         true},
        {"import in a sheet", "specialspr 3\n", "import_lens_dialog", "card.txt", "imported from",
         true},
    };
    enum Outcome { kRefused, kCancelled, kTaken };
    struct Answer {
        const char* name;
        std::string typed;
        Outcome outcome;
        const char* says;  // once, when not null
    };
    const std::string long_name(300, 'L');
    const Answer answers[] = {
        {"a folder", "W", kRefused, "it is a folder"},
        {"a missing file", "nofile.len", kRefused, "there is no such file"},
        {"no name", "\"\"", kRefused, "\"\" names no file: nothing is "},
        {"blanks", "\"  \"", kRefused, "\"  \" names no file: nothing is "},
        {"a name of no file", "*", kRefused, "Not a file name: *"},
        {"a name too long", long_name, kRefused, "is too long"},
        {"a command line", "list_solves", kCancelled, "Not an answer: list_solves"},
        {"END", "END", kCancelled, nullptr},
        {"a blank line", "", kCancelled, "No answer to "},
        {"a good name", "", kTaken, nullptr},
    };
    for (const Question& q : questions) {
        for (const Answer& a : answers) {
            SCOPED_TRACE(std::string(q.name) + ": " + a.name);
            tavo_test::TempTree tree;
            tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
            fs::create_directories(tree.data() / "len/W");
            fs::create_directories(tree.data() / "W");
            fs::copy_file(TAVO_INSTALL_DIR "/public/len/cooke_triplet.len",
                          tree.data() / "len/trip.len");
            fs::copy_file(TAVO_INSTALL_DIR "/public/len/achromat.len",
                          tree.data() / "len/other.len");
            tree.write_file("data/len/card.txt", kCard);
            tree.write_file("data/len/gone.len", "delete me\n");
            tree.write_file("data/notes.txt", "some notes\n");
            const std::string typed = a.outcome == kTaken ? std::string(q.good) : a.typed;
            // The sheet is left by END; a second END, no command outside it, is harmless.
            const std::string closing = *q.before != '\0' ? "END\nEND\n" : "";
            const std::string lines = "open . \"" + (tree.data() / "len/trip.len").string() +
                                      "\"\n" + q.before + "print \"w_asks\"\n" + q.command +
                                      "; print \"w_same\"\n" + typed + "\nprint \"w_on\"\n" +
                                      closing + "print \"w_lens\"\nlist_radii\nfile_save\n";
            const tavo_test::TavoltRun run = tavo_test::run_tavolt(tree, lines);
            EXPECT_EQ(run.exit_code, 0);
            const std::string said = tavo_test::shown_between(run.shown, "w_asks\n", "w_on\n");
            if (a.says != nullptr) EXPECT_EQ(tavo_test::times_shown(said, a.says), 1) << said;
            // No name says what is not done by it.
            const bool deleting = std::string(q.command) == "delete_file_dialog";
            EXPECT_EQ(
                tavo_test::times_shown(said, deleting ? "nothing is deleted" : "nothing is read"),
                std::string(a.name) == "no name" || std::string(a.name) == "blanks" ? 1 : 0)
                << said;
            // Only a question left says so; a refusal is the command's failure.
            EXPECT_EQ(tavo_test::times_shown(said, "Cancelled"), a.outcome == kCancelled ? 1 : 0)
                << said;
            EXPECT_EQ(tavo_test::times_shown(said, "w_same\n"), a.outcome == kRefused ? 0 : 1)
                << said;
            // A command line typed at the question runs once, after the question is left.
            EXPECT_EQ(tavo_test::times_shown(said, "No solves"),
                      std::string(a.name) == "a command line" ? 1 : 0)
                << said;
            EXPECT_EQ(tavo_test::times_shown(said, q.done), a.outcome == kTaken ? 1 : 0) << said;
            // The lens and its file name are the triplet's unless a good name replaced them.
            const std::string lens = tavo_test::shown_between(run.shown, "w_lens\n", "saved");
            const bool kept = a.outcome != kTaken || !q.replaces_lens;
            EXPECT_EQ(tavo_test::times_shown(lens, "Cooke triplet"), kept ? 1 : 0) << lens;
            EXPECT_EQ(tavo_test::times_shown(run.shown, "/len/trip.len saved"), kept ? 1 : 0)
                << run.shown;
            EXPECT_EQ(fs::exists(tree.data() / "len/gone.len"),
                      a.outcome != kTaken || std::string(q.command) != "delete_file_dialog");
        }
    }
}

// The edit window's Save dialog fails its command by the same rule: the text is not saved and
// the rest of the line does not run.
TEST(OpenQuestionsConsole, ARefusedNameFailsTheEditTextsSave) {
    struct Case {
        const char* typed;
        const char* says;
        bool refused;
    };
    const Case cases[] = {
        {"\"\"", "\"\" names no file: nothing is written", true},
        {"\"  \"", "\"  \" names no file: nothing is written", true},
        {"*", "Not a file name: *", true},
        {"W", "Not a file name: W names the folder ", true},
        {"END", "Not an answer: END", false},
        {"kept.txt", "kept.txt saved", false},
    };
    for (const char* command : {"edit_save_as", "edit_save_close"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(command) + " " + c.typed);
            tavo_test::TempTree tree;
            tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
            fs::create_directories(tree.data() / "W");
            tree.write_file("data/notes.txt", "some notes\n");
            // A text shown from a file that is not the edit file has no edit file to go to: both
            // commands ask where it goes.
            const std::string lines = std::string("view_file 4 2 notes.txt\nprint \"w_asks\"\n") +
                                      command + "; print \"w_same\"\n" + c.typed +
                                      "\nprint \"w_on\"\n";
            const tavo_test::TavoltRun run = tavo_test::run_tavolt(tree, lines);
            EXPECT_EQ(run.exit_code, 0);
            const std::string said = tavo_test::shown_between(run.shown, "w_asks\n", "w_on\n");
            EXPECT_EQ(tavo_test::times_shown(said, c.says), 1) << said;
            EXPECT_EQ(tavo_test::times_shown(said, "w_same\n"), c.refused ? 0 : 1) << said;
            EXPECT_EQ(fs::exists(tree.data() / "kept.txt"), std::string(c.typed) == "kept.txt");
        }
    }
}

}  // namespace open_questions_console
