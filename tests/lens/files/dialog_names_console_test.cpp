// Names typed at the console's file dialogs: the delete dialog deletes a file it found by adding
// the extension to the name typed only after a Yes, and with .tav lens files on a lens saved by
// its bare name opens again by it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

// A namespace of its own: the test programs are built from combined sources.
namespace dialog_names_console {

namespace fs = std::filesystem;

std::string shown_for(tavo_test::TempTree& tree, std::string typed) {
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    for (std::size_t at = typed.find('@'); at != std::string::npos; at = typed.find('@'))
        typed.replace(at, 1, tree.base().string());
    const tavo_test::TavoltRun run = tavo_test::run_tavolt(tree, typed);
    EXPECT_EQ(run.exit_code, 0);
    return run.shown;
}

TEST(DialogNamesConsole, DeletingAFileFoundByCompletingTheNameAsksFirst) {
    struct Case {
        const char* name;
        const char* typed;  // the name, then the answers
        const char* file;   // below the tree
        bool asked;
        bool deleted;
    };
    const Case cases[] = {
        {"Yes", "@/DIR/nm\nYes\n", "DIR/nm.len", true, true},
        {"No", "@/DIR/nm\nNo\n", "DIR/nm.len", true, false},
        {"a blank line", "@/DIR/nm\n\n", "DIR/nm.len", true, false},
        {"a command word", "@/DIR/nm\nlist_solves\n", "DIR/nm.len", true, false},
        {"a statement", "@/DIR/nm\nprint \"w_stmt\"\n", "DIR/nm.len", true, false},
        {"the end of the input", "@/DIR/nm\n", "DIR/nm.len", true, false},
        {"the name as it stands", "@/DIR/nm.len\n", "DIR/nm.len", false, true},
        // A file of the bare name is the one named: no extension is added to it.
        {"a file without an extension", "@/DIR/bare\n", "DIR/bare", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tavo_test::TempTree tree;
        tree.write_file(c.file, "keep me\n");
        tree.write_file("DIR/bare.len", "and me\n");
        const std::string shown =
            shown_for(tree, std::string("delete_file_dialog\n") + c.typed + "print \"w_on\"\n");
        const std::string question =
            "No file has the name typed. Delete " + (tree.base() / c.file).string() + "?";
        EXPECT_EQ(tavo_test::times_shown(shown, question), c.asked ? 1 : 0) << shown;
        EXPECT_EQ(fs::exists(tree.base() / c.file), !c.deleted) << shown;
        EXPECT_TRUE(fs::exists(tree.base() / "DIR/bare.len"));
        EXPECT_EQ(tavo_test::times_shown(shown, "No solves"),
                  std::string(c.name) == "a command word" ? 1 : 0)
            << shown;
        EXPECT_EQ(tavo_test::times_shown(shown, "w_stmt\n"),
                  std::string(c.name) == "a statement" ? 1 : 0)
            << shown;
        if (std::string(c.name) != "the end of the input") {
            EXPECT_NE(shown.find("w_on\n"), std::string::npos) << shown;
        }
    }
}

// A symbolic link is a name in its folder, whether what it names is there or not: deleting it
// removes the link and leaves its target; a name that is nothing is refused with that reason.
TEST(DialogNamesConsole, DeletingALinkRemovesTheLinkAndKeepsItsTarget) {
    struct Case {
        const char* name;
        const char* typed;  // the line, with @ for the tree
        const char* path;   // below the tree
        const char* says;
    };
    const Case cases[] = {
        {"link to nothing", "delete_file 1 2 \"@/DIR/gone.len\"\n", "DIR/gone.len", " deleted"},
        {"link to a file", "delete_file 1 2 \"@/DIR/to_file.len\"\n", "DIR/to_file.len",
         " deleted"},
        {"link to nothing, by the dialog", "delete_file_dialog\n@/DIR/gone.len\n", "DIR/gone.len",
         " deleted"},
        {"no such name", "delete_file 1 2 \"@/DIR/none.len\"\n", "DIR/none.len",
         "none.len cannot be deleted: there is no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tavo_test::TempTree tree;
        tree.write_file("DIR/target.len", "keep me\n");
        fs::create_symlink(tree.base() / "DIR/missing.len", tree.base() / "DIR/gone.len");
        fs::create_symlink(tree.base() / "DIR/target.len", tree.base() / "DIR/to_file.len");
        const std::string shown =
            shown_for(tree, "print \"w_from\"\n" + std::string(c.typed) + "print \"w_to\"\n");
        const std::string said = tavo_test::shown_between(shown, "w_from\n", "w_to\n");
        EXPECT_EQ(tavo_test::times_shown(said, c.says), 1) << said;
        EXPECT_EQ(tavo_test::times_shown(said, "there is no such file"),
                  std::string(c.name) == "no such name" ? 1 : 0)
            << said;
        EXPECT_FALSE(fs::is_symlink(fs::symlink_status(tree.base() / c.path))) << said;
        EXPECT_EQ(tavo_test::read_file(tree.base() / "DIR/target.len"), "keep me\n");
    }
}

// With .tav lens files on, the lens dialogs offer .tav first: a bare name is saved as .tav and
// opened again by its bare name, and a ".len" lens is still found by its whole name.
TEST(DialogNamesConsole, WithTavFilesOnABareLensNameIsATavFile) {
    tavo_test::TempTree tree;
    fs::create_directories(tree.data() / "len");
    fs::copy_file(TAVO_INSTALL_DIR "/public/len/cooke_triplet.len", tree.data() / "len/trip.len");
    const std::string shown = shown_for(tree,
                                        "{ set_setting Tav_lens_file_extension 0 0 0 0 0 \"\" 1 }\n"
                                        "gto 1\nth 9\nfile_save_as\nbanana\n"
                                        "open_lens_dialog\ntrip.len\n"
                                        "open_lens_dialog\nbanana\n");
    EXPECT_TRUE(fs::exists(tree.data() / "len/banana.tav")) << shown;
    EXPECT_FALSE(fs::exists(tree.data() / "len/banana.len")) << shown;
    EXPECT_NE(shown.find("/len/trip.len opened"), std::string::npos) << shown;
    EXPECT_NE(shown.find("/len/banana.tav opened"), std::string::npos) << shown;
}

// A name that holds no file's name (only an extension, a name ending in a point, a wildcard, a
// "~") is refused wherever the user gives it to a save, as an argument, at the question for it,
// or in the Save dialog of file_save_as and of file_save on a new lens, with one message and
// nothing written; a number is a name as it stands and gets the extension. A Save dialog makes
// the folder it saves into, and refuses one it cannot make.
TEST(DialogNamesConsole, ANameOfNoFileIsRefusedWithOneMessageWhereverItIsGiven) {
    enum Way { kArgument, kQuestion, kSaveAs, kSave, kWays };
    const char* const way_names[] = {"argument", "question", "file_save_as", "file_save"};
    struct Case {
        const char* typed;
        // For each way: what it says once (null: "Lens file ... saved"), and the file it saves
        // below data/len (null: none).
        const char* says[kWays];
        const char* saved[kWays];
    };
    const Case cases[] = {
        {".len",
         {"\".len\" names no file: nothing is written",
          "\".len\" names no file: nothing is written", "Not a file name: .len",
          "Not a file name: .len"},
         {}},
        {"~",
         {"\"~\" names no file: nothing is written", "\"~\" names no file: nothing is written",
          "Not a file name: ~", "Not a file name: ~"},
         {}},
        {"W/~/x",
         {"\"W/~/x\" names no file: nothing is written",
          "\"W/~/x\" names no file: nothing is written", "Not a file name: W/~/x",
          "Not a file name: W/~/x"},
         {}},
        {"nm.",
         {"\"nm.\" names no file: nothing is written", "\"nm.\" names no file: nothing is written",
          "Not a file name: nm.", "Not a file name: nm."},
         {}},
        {"*",
         {"\"*\" names no file: nothing is written",
          "* is no name at \"Enter name:\": the command is cancelled", "Not a file name: *",
          "Not a file name: *"},
         {}},
        {"?",
         {"\"?\" names no file: nothing is written",
          "? is no name at \"Enter name:\": the command is cancelled", "Not a file name: ?",
          "Not a file name: ?"},
         {}},
        {"W/*.len",
         {"\"W/*.len\" names no file: nothing is written",
          "\"W/*.len\" names no file: nothing is written", "Not a file name: W/*.len",
          "Not a file name: W/*.len"},
         {}},
        {"a?b",
         {"\"a?b\" names no file: nothing is written", "\"a?b\" names no file: nothing is written",
          "Not a file name: a?b", "Not a file name: a?b"},
         {}},
        {"1.5", {}, {"1.5.len", "1.5.len", "1.5.len", "1.5.len"}},
        {"42", {}, {"42.len", "42.len", "42.len", "42.len"}},
        // A name typed in folders that are not there: the dialogs make them; a command line
        // writes only into a folder there is. A file in the way of a folder is named as what it
        // is.
        {"new/dir/x",
         {"new/dir/x.len cannot be written (No such file or directory)",
          "new/dir/x.len cannot be written (No such file or directory)", nullptr, nullptr},
         {nullptr, nullptr, "new/dir/x.len", "new/dir/x.len"}},
        {"afile/x",
         {"afile/x.len cannot be written (Not a directory)",
          "afile/x.len cannot be written (Not a directory)",
          "/data/len/afile cannot be made (a file has that name)",
          "/data/len/afile cannot be made (a file has that name)"},
         {}},
        // A folder's name is a name to save_as, which gets the extension; a Save dialog, which
        // takes a folder's name to go into, has nothing to go into in the console.
        {"W",
         {nullptr, nullptr, "Not a file name: W names the folder ",
          "Not a file name: W names the folder "},
         {"W.len", "W.len", nullptr, nullptr}},
    };
    // One session a way runs every name, each on a new lens in the folders a session starts
    // in: what a name's save says is cut from the run at its mark, and the files the names
    // save are each a name's own.
    for (int way = 0; way < kWays; ++way) {
        SCOPED_TRACE(way_names[way]);
        tavo_test::TempTree tree;
        tree.write_file("data/len/W/keep", "");
        tree.write_file("data/len/afile", "in the way\n");
        tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
        const std::string first_folders =
            "change_folder 0 \"" + (tree.data() / "len").string() + "\"\n";
        std::vector<std::string> case_lines;
        std::vector<std::string> expected = {"data/len/W/keep", "data/len/afile"};
        for (const Case& c : cases) {
            const std::string typed = c.typed;
            const std::string lines[] = {
                "save_as . \"" + typed + "\"\n", "save_as\n.\n" + typed + "\n",
                "file_save_as\n" + typed + "\n", "file_save\n" + typed + "\n"};
            case_lines.push_back(first_folders + "LEN NEW\nEND\nprint \"w_asks\"\n" + lines[way] +
                                 "print \"w_on\"\n");
            if (c.saved[way] != nullptr)
                expected.push_back(std::string("data/len/") + c.saved[way]);
        }
        const std::vector<std::string> shown = tavo_test::shown_by_case(tree, "", case_lines);
        for (std::size_t k = 0; k < std::size(cases); ++k) {
            const Case& c = cases[k];
            SCOPED_TRACE(c.typed);
            const std::string said = tavo_test::shown_between(shown[k], "w_asks\n", "w_on\n");
            if (c.says[way] != nullptr) {
                EXPECT_EQ(tavo_test::times_shown(said, c.says[way]), 1) << said;
            } else {
                EXPECT_EQ(tavo_test::times_shown(said, " saved"), 1) << said;
            }
            for (const char* other : {"Syntax error", "Error while compiling", "No answer to",
                                      "Not an answer", "Unknown name"}) {
                EXPECT_EQ(tavo_test::times_shown(said, other), 0) << other << said;
            }
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(tavo_test::files_written(tree), expected);
    }
}

// A name longer than the file system takes is refused by the Save dialog of every kind of file
// before it closes, and leaves no folder made for it; so is a folder's name.
TEST(DialogNamesConsole, TheSaveDialogsRefuseANameTooLongAndAFoldersNameBeforeTheyClose) {
    const std::string long_name = std::string(300, 'L');
    struct Case {
        const char* command;
        std::string typed;
        std::string says;
    };
    const std::string too_long =
        "The name " + std::string(40, 'L') + "... is too long: a name holds at most ";
    const Case cases[] = {
        {"file_save_as", "newdir/" + long_name, too_long},
        {"file_save_as", long_name, too_long},
        {"print_text 1", "newdir/" + long_name, too_long},
        {"plot 1", "newdir/" + long_name, too_long},
        {"export_dxf", "newdir/" + long_name, too_long},
        {"print_text 1", "W", "Not a file name: W names the folder "},
        {"plot 1", "W", "Not a file name: W names the folder "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.typed.substr(0, 10));
        tavo_test::TempTree tree;
        tree.write_file("data/len/W/keep", "");
        tree.write_file("data/W/keep", "");
        const std::string shown =
            shown_for(tree, std::string("LEN NEW\nEND\nprint \"w_asks\"\n") + c.command + "\n" +
                                c.typed + "\nprint \"w_on\"\n");
        const std::string said = tavo_test::shown_between(shown, "w_asks\n", "w_on\n");
        EXPECT_EQ(tavo_test::times_shown(said, c.says), 1) << said;
        EXPECT_EQ(tavo_test::times_shown(said, "cannot be"), 0) << said;
        EXPECT_FALSE(fs::exists(tree.data() / "len/newdir"));
        EXPECT_FALSE(fs::exists(tree.data() / "newdir"));
        EXPECT_EQ(tavo_test::files_written(tree),
                  (std::vector<std::string>{"data/W/keep", "data/len/W/keep"}))
            << said;
    }
}

}  // namespace dialog_names_console

namespace dialog_names_console {

// Save As has no argument for the file its dialog names: the history keeps the save it made, and
// that line, typed again in a fresh session, saves there without asking.
TEST(DialogNamesConsole, SaveAsAnsweredIsKeptAsTheSaveItMade) {
    tavo_test::TempTree tree;
    const std::string lens = "open . \"" TAVO_INSTALL_DIR "/public/len/achromat.len\" no\n";
    // The folder is there: one the dialog had to make keeps the line as typed (below).
    fs::create_directories(tree.base() / "out");
    const std::string first = shown_for(tree, lens + "file_save_as\n@/out/s1\nhistory\n");
    ASSERT_TRUE(fs::exists(tree.base() / "out/s1.len")) << first;
    const std::string kept = "save_as \"" + (tree.base() / "out").string() + "\" \"s1.len\"";
    ASSERT_NE(first.find("\n" + kept + "\n"), std::string::npos) << first;
    fs::remove(tree.base() / "out/s1.len");
    const std::string again = shown_for(tree, lens + kept + "\n");
    EXPECT_TRUE(fs::exists(tree.base() / "out/s1.len")) << again;
    EXPECT_EQ(again.find("file name?"), std::string::npos) << again;
    // One that saved nothing (cancelled, or the file there not replaced) is kept as typed: the
    // history holds no save that would write over the file.
    const std::string lens_file = (tree.base() / "out/s1.len").string();
    const std::string kept_lens = tavo_test::read_file(lens_file);
    const std::string own = "open \"" + (tree.base() / "out").string() + "\" \"s1.len\" no\n";
    const std::string declined = shown_for(
        tree, own + "th 9\nfile_save_as\n\nfile_save_as\n" + lens_file + "\nNo\nhistory\n");
    EXPECT_EQ(declined.find("save_as \""), std::string::npos) << declined;
    EXPECT_EQ(tavo_test::read_file(lens_file), kept_lens);
}

}  // namespace dialog_names_console
