// Every command that replaces a changed lens asks to save it first; run through the console
// program, a Yes whose Save dialog is then cancelled (a blank line, a comment, a command line,
// the end of the input) cancels the command that asked: the program runs on with the lens as
// it was, nothing is written, and a command line given to the dialog runs once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

// A namespace of its own: the test programs are built from combined sources.
namespace cancelled_save_console {

namespace fs = std::filesystem;

int times_shown(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

std::string with_folder(std::string text, const fs::path& folder) {
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@'))
        text.replace(at, 1, folder.string());
    return text;
}

// The lens files below the tree but the one the test put there: a cancelled save writes none.
int lens_files_written(const tavo_test::TempTree& tree) {
    int count = 0;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(tree.base())) {
        if (e.path() == tree.base() / "DIR/trip.len" || !e.is_regular_file()) continue;
        const std::string extension = e.path().extension().string();
        if (extension == ".len" || extension == ".tav") ++count;
    }
    return count;
}

TEST(CancelledSaveConsole, ACancelledSaveCancelsTheCommandThatAskedForIt) {
    struct Asker {
        const char* name;
        std::string before;  // how the lens comes to be changed; "@" stands for the tree
        std::string asking;  // the command that asks
    };
    const std::string unnamed = "gto 1\nth 9\n";
    const Asker askers[] = {
        {"exit", unnamed, "exit"},
        {"quit", unnamed, "quit"},
        {"open by name", unnamed, "open \"@/DIR\" \"trip.len\" yes"},
        {"open by dialog", unnamed, "open_lens_dialog"},
        {"new lens named in a dialog", unnamed, "new_lens"},
        {"import by name", unnamed, "import_lens 3 \"@/DIR/doublet.seq\""},
        {"import by dialog", unnamed, "import_lens_dialog"},
        // A lens imported from another program's file is saved through the dialog too.
        {"revert", "import_lens 3 \"@/DIR/doublet.seq\"\ngto 1\nth 9\n", "revert"},
    };
    struct Answer {
        const char* name;
        const char* typed;  // the line given to the Save dialog, or none: the input ends
        bool input_ends;
    };
    const Answer answers[] = {
        {"a blank line", "", false},
        {"blanks", "   ", false},
        {"a comment", "// not a name", false},
        {"a command word", "list_solves", false},
        {"a statement", "print \"w_stmt\"", false},
        {"the end of the input", nullptr, true},
    };
    // What one answer to one asker showed, and the tree it ran in.
    const auto check = [](const Asker& a, const Answer& answer, const std::string& shown,
                          const tavo_test::TempTree& tree) {
        SCOPED_TRACE(std::string(a.name) + " / " + answer.name);
        EXPECT_EQ(times_shown(shown, "Save it? [Yes/No/Cancel] Yes"), 1) << shown;
        EXPECT_EQ(times_shown(shown, "file name?\n"), 1) << shown;
        EXPECT_NE(shown.find("Cancelled"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("trip.len opened"), std::string::npos) << shown;
        EXPECT_EQ(times_shown(shown, "The lens was imported"), a.asking == "revert" ? 1 : 0)
            << shown;
        EXPECT_EQ(lens_files_written(tree), 0);
        if (answer.input_ends) return;
        // The program runs on, with the lens it had: surface 1 is 9 thick.
        EXPECT_NE(shown.find("w_on\n"), std::string::npos) << shown;
        const std::size_t listed = shown.rfind("RADIUS DATA");
        const std::size_t first = shown.find("\n AST ", listed);
        if (first != std::string::npos) {
            const std::string row = shown.substr(first + 1, shown.find('\n', first + 1) - first);
            EXPECT_NE(row.find("      9.000000 "), std::string::npos) << row;
        } else {
            ADD_FAILURE() << shown;
        }
        // A command line given to the dialog runs once, after the dialog.
        if (std::string(answer.typed) == "list_solves") {
            EXPECT_EQ(times_shown(shown, "No solves"), 1) << shown;
        }
        if (std::string(answer.typed).find("w_stmt") != std::string::npos) {
            EXPECT_EQ(times_shown(shown, "w_stmt\n"), 1) << shown;
        }
    };
    const auto tree_for_a_run = [](tavo_test::TempTree& tree) {
        tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
        fs::create_directories(tree.base() / "DIR");
        fs::copy_file(TAVO_INSTALL_DIR "/public/len/cooke_triplet.len",
                      tree.base() / "DIR/trip.len");
        fs::copy_file(fs::path(TAVO_FIXTURES_DIR) / "foreign/achromat_lower_case.seq",
                      tree.base() / "DIR/doublet.seq");
    };
    const auto lines_of = [](const Asker& a, const Answer& answer, const fs::path& folder) {
        std::string typed = with_folder(a.before + a.asking + "\nYes\n", folder);
        if (!answer.input_ends) {
            typed += std::string(answer.typed) + "\n";
            typed += "list_radii\nprint \"w_on\"\n";
        }
        return typed;
    };
    for (const Asker& a : askers) {
        // The answers after which the program runs on share one session an asker, each on the
        // lens the one before left as it was, which is the lens it changes again; a lens that
        // comes in by an import changed is imported again only by a command that asks, so
        // revert runs every answer in a session of its own, as the end of the input does.
        const bool shares = a.asking != "revert";
        std::vector<const Answer*> shared;
        for (const Answer& answer : answers) {
            if (shares && !answer.input_ends) {
                shared.push_back(&answer);
                continue;
            }
            tavo_test::TempTree tree;
            tree_for_a_run(tree);
            const tavo_test::TavoltRun run =
                tavo_test::run_tavolt(tree, lines_of(a, answer, tree.base()));
            EXPECT_EQ(run.exit_code, 0) << a.name << " / " << answer.name << run.shown;
            check(a, answer, run.shown, tree);
        }
        if (shared.empty()) continue;
        tavo_test::TempTree tree;
        tree_for_a_run(tree);
        std::vector<std::string> case_lines;
        for (const Answer* answer : shared) case_lines.push_back(lines_of(a, *answer, tree.base()));
        const std::vector<std::string> shown = tavo_test::shown_by_case(tree, "", case_lines);
        for (std::size_t k = 0; k < shared.size(); ++k) check(a, *shared[k], shown[k], tree);
    }
}

// A name given to the Save dialog saves the lens (in the folder it names, made when it is not
// there yet), and the command that asked goes on; a name the dialog refuses (a folder's) is
// reported once and cancels the command as a cancelled dialog does.
TEST(CancelledSaveConsole, ASavedLensLetsTheCommandGoOnAndAFailedSaveCancelsIt) {
    struct Case {
        const char* name;
        std::string typed;  // "@" stands for the tree
        const char* saved;  // below the tree, or null
        bool goes_on;       // the command that asked was carried out
    };
    const Case cases[] = {
        {"exit, a plain word", "exit\nYes\nkept\n", "data/len/kept.len", true},
        {"open, a quoted name", "open \"@/DIR\" \"trip.len\" yes\nYes\n\"kept lens\"\n",
         "data/len/kept lens.len", true},
        {"exit, a folder that is not there yet", "exit\nYes\n@/missing/x\n", "missing/x.len", true},
        {"open, a folder that is not there yet",
         "open \"@/DIR\" \"trip.len\" yes\nYes\n@/missing/x\n", "missing/x.len", true},
        {"exit, a file that is a folder", "exit\nYes\n@/DIR/held.len\n", nullptr, false},
        {"open, a file that is a folder", "open \"@/DIR\" \"trip.len\" yes\nYes\n@/DIR/held.len\n",
         nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tavo_test::TempTree tree;
        tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
        fs::create_directories(tree.base() / "DIR");
        fs::copy_file(TAVO_INSTALL_DIR "/public/len/cooke_triplet.len",
                      tree.base() / "DIR/trip.len");
        fs::create_directories(tree.base() / "DIR/held.len");
        const tavo_test::TavoltRun run = tavo_test::run_tavolt(
            tree, with_folder("gto 1\nth 9\n" + c.typed + "print \"w_on\"\n", tree.base()));
        const std::string& shown = run.shown;
        EXPECT_EQ(run.exit_code, 0) << shown;
        EXPECT_EQ(lens_files_written(tree), c.saved != nullptr ? 1 : 0) << shown;
        if (c.saved != nullptr) {
            EXPECT_NE(tavo_test::read_file(tree.base() / c.saved).find("TH   9.0"),
                      std::string::npos)
                << shown;
        } else {
            EXPECT_EQ(times_shown(shown, "DIR/held.len is a folder\n"), 1) << shown;
            EXPECT_EQ(times_shown(shown, "cannot be written"), 0) << shown;
        }
        const bool exits = c.typed.rfind("exit", 0) == 0;
        EXPECT_EQ(shown.find("w_on\n") == std::string::npos, exits && c.goes_on) << shown;
        EXPECT_EQ(shown.find("trip.len opened") != std::string::npos, !exits && c.goes_on) << shown;
    }
}

}  // namespace cancelled_save_console
