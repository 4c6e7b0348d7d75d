// The file and folder commands typed in the console: a failure names the file and says why, a
// folder setting takes only a folder that is the user's, and a file question is left by END and
// by the end of the input as the user means it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

struct Case {
    std::string lines;
    std::vector<std::string> shown;  // each shown by the lines
    std::vector<std::string> unsaid = {};
};

void expect_cases(const std::vector<Case>& cases, const std::vector<std::string>& shown) {
    ASSERT_EQ(shown.size(), cases.size());
    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(cases[k].lines.substr(0, 60));
        for (const std::string& part : cases[k].shown)
            EXPECT_NE(shown[k].find(part), std::string::npos) << part << "\n--\n" << shown[k];
        for (const std::string& part : cases[k].unsaid)
            EXPECT_EQ(shown[k].find(part), std::string::npos) << part << "\n--\n" << shown[k];
    }
}

std::vector<std::string> lines_of(const std::vector<Case>& cases) {
    std::vector<std::string> lines;
    for (const Case& c : cases) lines.push_back(c.lines);
    return lines;
}

// The data folder named by the profile lies outside the installation: the installation's private
// folder is then no more the user's than its programs are, and "" is the data folder in use. The
// command language's file functions and remove_folder say why they fail, a name that names no
// file and a mode that is none among the reasons; fremove takes no folder away and frename writes
// over no file.
TEST(FileFailures, FoldersAndFileFunctionsSayWhy) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const std::string data = tree.data().string();
    const std::string len = (tree.data() / "len").string();
    const std::string installed_private = (fs::path(TAVO_INSTALL_DIR) / "private").string();
    const fs::path other = tree.base() / "other";
    fs::create_directories(other);
    fs::create_directories(tree.data() / "len/sub");
    tree.write_file("data/len/a.txt", "a");
    tree.write_file("data/len/folder/x.txt", "x");
    tree.write_file("data/len/b.txt", "b");
    tree.write_file("data/len/sub2/x/y.len", "y");
    fs::create_directories(tree.data() / "empty");
    fs::create_directory_symlink(tree.data() / "empty", tree.data() / "len/elink");
    const auto call = [](const char* function, const std::string& name, const std::string& more) {
        return std::string("print ") + function + "(\"" + name + "\"" + more + ")\n";
    };
    const std::string refused_data =
        " is in the installation's folder, which is kept as it came: it cannot be your own data "
        "folder, which stays " +
        data;
    const std::vector<Case> cases = {
        {"set_setting 72 \"" + installed_private + "\"\nshow_setting 72\n",
         {installed_private + refused_data, "Private directory = " + data + "\n"}},
        {"set_setting 72 \"" + other.string() + "\"\nset_setting 72 \"\"\nshow_setting 72\n",
         {"Private directory = " + data + "\n"}},
        {"set_setting 72 \"" + other.string() + "\"\nset_setting 72 \"  \"\nshow_setting 72\n",
         {"Private directory = " + data + "\n"}},
        // A relative name is read in the folder the setting holds, as change_folder reads one in
        // the folder it changes, not in the current folder (the lens folder), and stored whole,
        // as every later reader must find it once the current folder has moved.
        {"set_setting 72 len\nshow_setting 72\nset_setting 72 \"../../other\"\nshow_setting 72\n"
         "set_setting 72 \"\"\n",
         {"Private directory = " + len + "\nPrivate directory = " + other.string() + "\n"}},
        // A folder that is not there, or a file, is refused, and the setting keeps its folder.
        {"set_setting 72 missing\nset_setting 72 \"len/a.txt\"\nshow_setting 72\n",
         {"Your data folder stays " + data + ": there is no folder " + data + "/missing",
          "Your data folder stays " + data + ": " + len + "/a.txt is a file, not a folder",
          "Private directory = " + data + "\n"}},
        {"set_setting 62 \"" + other.string() +
             "\"\nset_setting 62 missing\nset_setting 62 \"../data/len/a.txt\"\nshow_setting 62\n",
         {"The temporary folder stays " + other.string() + ": there is no folder " +
              other.string() + "/missing",
          "The temporary folder stays " + other.string() + ": " + len +
              "/a.txt is a file, not a folder",
          "Temp folder = " + other.string() + "\n"}},
        // Blanks name the temporary folder the program started with, as they name the data
        // folder in use.
        {"set_setting 62 \"  \"\nshow_setting 62\n",
         {"Temp folder = /"},
         {"Temp folder = " + other.string() + "\n", "stays"}},
        // A folder that holds something is said to, and nothing else.
        {"remove_folder 2 sub2\n",
         {"The folder " + len + "/sub2 cannot be removed: it is not empty"},
         {"not there"}},
        // A mount point is refused in the system's words (busy for the owner of all, denied to
        // others), never as a failure without a reason.
        {"remove_folder 2 /proc\n", {"/proc "}, {"system failure"}},
        // A path unquoted is one name at the folder commands, list or not.
        {"delete_file 1 2 sub2/x/y\nremove_folder 2 sub2/x\nremove_folder 2 sub2\n",
         {len + "/sub2/x/y.len deleted", "Folder " + len + "/sub2/x removed",
          "Folder " + len + "/sub2 removed"},
         {"Unexpected text"}},
        {"set_setting 72 \"" + other.string() + "/../other/./\"\nshow_setting 72\n" +
             "set_setting 72 \"\"\nshow_setting 72\n",
         {"Private directory = " + other.string() + "\nPrivate directory = " + data + "\n"}},
        {call("fopen", len + "/missing.txt", ", \"r\""),
         {"The file " + len + "/missing.txt is not opened for reading: No such file or directory",
          "-146"}},
        {call("fopen", len + "/sub", ", \"r\""),
         {"The file " + len + "/sub is not opened for reading: it is a folder", "-146"}},
        {call("fopen", data + "/none/x.txt", ", \"w\""),
         {"The file " + data + "/none/x.txt is not opened for writing: No such file or directory"}},
        {call("fopen", len + "/a.txt", ", \"r\"") + call("fopen", len + "/a.txt", ", \"r\"") +
             call("fopen", len + "/a.txt", ", \"r\"") + call("fopen", len + "/b.txt", ", \"r\"") +
             "fclose(1)\nfclose(2)\nfclose(3)\n",
         {"The file " + len + "/b.txt is not opened for reading: three files are open already"}},
        {call("fremove", len + "/sub", ""),
         {"The file " + len + "/sub cannot be deleted: it is a folder", "-217"}},
        {call("fremove", len + "/missing.txt", ""),
         {"The file " + len + "/missing.txt cannot be deleted: there is no such file"}},
        {call("frename", len + "/a.txt", ", \"" + len + "/b.txt\""),
         {"The file " + len + "/a.txt is not renamed: the new name " + len +
              "/b.txt is refused: a file or folder of that name is there already",
          "-218"}},
        {call("frename", len + "/missing.txt", ", \"" + len + "/c.txt\""),
         {"The file " + len + "/missing.txt is not renamed: there is no such file"}},
        // The folder the file would go into is named when it is not there, or is a file.
        {call("frename", len + "/a.txt", ", \"" + data + "/none/c.txt\""),
         {"The file " + len + "/a.txt is not renamed: the new name " + data +
              "/none/c.txt is refused: there is no folder " + data + "/none",
          "-218"}},
        {call("frename", "a.txt", ", \"nodir/e.txt\"") +
             call("frename", "a.txt", ", \"b.txt/e.txt\""),
         {"The file a.txt is not renamed: the new name nodir/e.txt is refused: there is no "
          "folder nodir",
          "The file a.txt is not renamed: the new name b.txt/e.txt is refused: b.txt is a file, "
          "not a folder"}},
        // A folder that holds the lens folder, or the data folder, is not renamed, as it is not
        // removed.
        {call("frename", data, ", \"" + data + "2\""),
         {"The file " + data + " is not renamed: it is or holds the current folder " + len,
          "-218"}},
        {"change_folder 0 \"" + other.string() + "\"\n" +
             call("frename", data, ", \"" + data + "2\"") + "remove_folder 0 \"" + data +
             "\"\nchange_folder 0 \"" + len + "\"\n",
         {"The file " + data + " is not renamed: it is or holds the data folder " + data,
          "The folder " + data + " is not removed: it is or holds the data folder " + data}},
        // A name that names no file, or a mode that is none, is refused with the reason.
        {call("fopen", "", ", \"r\""), {"\"\" names no file: nothing is read", "-146"}},
        {call("fopen", len + "/sub/", ", \"w\""),
         {"\"" + len + "/sub/\" names no file: nothing is written", "-146"}},
        {call("fopen", len + "/a.txt", ", \"zz\""),
         {"The file " + len + "/a.txt is not opened: \"zz\" is no mode. A mode is r (read)",
          "-146"}},
        {call("fopen", len + "/a.txt", ", \"\""),
         {"The file " + len + "/a.txt is not opened: \"\" is no mode", "-146"}},
        {call("fremove", "", ""), {"\"\" names no file: nothing is deleted", "-217"}},
        {call("fremove", len + "/sub/", ""),
         {"\"" + len + "/sub/\" names no file: nothing is deleted", "-217"}},
        {call("frename", "", ", \"" + len + "/c.txt\""),
         {"\"\" names no file: nothing is renamed", "-218"}},
        {call("frename", len + "/a.txt", ", \"\""),
         {"The file " + len + "/a.txt is not renamed: \"\" names no file to rename it to", "-218"}},
        {call("frename", len + "/a.txt", ", \"" + len + "/sub/\""),
         {"The file " + len + "/a.txt is not renamed: \"" + len +
              "/sub/\" names no file to rename it to",
          "-218"}},
        // As the system has it: a folder is renamed, and a file open by fopen is renamed or
        // removed under its stream, which writes on into the renamed file.
        {call("frename", len + "/folder", ", \"" + len + "/renamed\""), {}, {"not renamed"}},
        {call("fopen", len + "/open.txt", ", \"w\"") + "fprintf(1, \"kept\")\n" +
             call("frename", len + "/open.txt", ", \"" + len + "/moved.txt\"") +
             "fprintf(1, \" too\")\nfclose(1)\n" + call("fopen", len + "/gone.txt", ", \"w\"") +
             call("fremove", len + "/gone.txt", "") + "fclose(1)\n",
         {},
         {"not renamed", "cannot be deleted"}},
        // "." and ".." are the current folder (the lens folder) and the one holding it.
        {"remove_folder 0 \".\"\n",
         {"The folder " + len + " is not removed: it is or holds the current folder " + len}},
        {"remove_folder 0 \"..\"\n",
         {"The folder " + data + " is not removed: it is or holds the current folder " + len}},
        {"remove_folder 0 \"\"\n", {"\"\" names no folder: nothing is removed"}},
        // A file, or a link to a folder, is no folder to remove, said as every folder command
        // says it; the link and the folder it leads to stay.
        {"remove_folder 2 \"" + len + "/a.txt\"\nremove_folder 2 \"" + len + "/elink\"\n",
         {"The folder " + len + "/a.txt is not removed: " + len + "/a.txt is a file, not a folder",
          "The folder " + len + "/elink is not removed: " + len +
              "/elink is a link, not a folder"}},
    };
    expect_cases(cases, tavo_test::shown_by_case(tree, "", lines_of(cases)));
    EXPECT_TRUE(fs::is_directory(tree.data() / "len/sub"));
    EXPECT_EQ(tavo_test::read_file(tree.data() / "len/a.txt"), "a");
    EXPECT_EQ(tavo_test::read_file(tree.data() / "len/b.txt"), "b");
    EXPECT_FALSE(fs::exists(tree.data() / "len/c.txt"));
    EXPECT_EQ(tavo_test::read_file(tree.data() / "len/renamed/x.txt"), "x");
    EXPECT_FALSE(fs::exists(tree.data() / "len/folder"));
    EXPECT_EQ(tavo_test::read_file(tree.data() / "len/moved.txt"), "kept too");
    EXPECT_FALSE(fs::exists(tree.data() / "len/open.txt"));
    EXPECT_FALSE(fs::exists(tree.data() / "len/gone.txt"));
    EXPECT_FALSE(fs::exists(tree.data() / "len/sub2"));
    EXPECT_FALSE(fs::exists(tree.base() / "data2"));
    EXPECT_TRUE(fs::is_symlink(tree.data() / "len/elink"));
    EXPECT_TRUE(fs::is_directory(tree.data() / "empty"));
}

// END typed at a question asked while a sheet or a lens block is open leaves the question, not
// the sheet or the block, and is not run: the next END leaves the block (the sheet is left by
// its way out). A file named on the line is
// written over as named; the Save dialog asks first. At the end of the input the name save_as asks
// for after a folder is cancelled as a Save dialog is, where a blank line typed says it is left
// unanswered.
TEST(FileFailures, QuestionsLeftByEndAndByTheEndOfTheInput) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const fs::path folder = tavo_test::with_cooke_triplet(tree);
    const std::string closed = "The surface spreadsheet is closed";
    const std::string left_block = "END    ";
    const std::string print_file = (folder / "p.txt").string();
    const std::vector<Case> cases = {
        // The surface sheet, which reads END as lens entry, is left by its way out.
        {"surface_sheet\nexport_dxf\nEND\n", {"file name?"}, {closed, "written"}},
        {"exit_levels\n", {closed}},
        {"surface_sheet\nsave_as\nEND\n", {"No answer to \"Enter folder:\""}, {closed, "saved"}},
        {"exit_levels\n", {closed}},
        // In a lens block too, whatever the question.
        {"LEN\nedit_goto\nEND\n", {"Go to line:"}, {"is no line of the text", left_block}},
        {"END\n", {left_block}},
        {"LEN\nsave_as\nEND\n",
         {"No answer to \"Enter folder:\""},
         {"There is no folder", left_block, "saved"}},
        {"END\n", {left_block}},
        {"LEN\nchar s[20]; prompt(s, \"Name: \"); print \"got \", s\n end \n",
         {"No answer to \"Name: \""},
         {"got", left_block}},
        {"END\n", {left_block}},
        {"print_text 1 \"" + print_file + "\"\nprint_text 1 \"" + print_file + "\"\n",
         {print_file},
         {"Replace it?"}},
        {"print_text 1\n" + print_file + "\nn\n",
         {"p.txt already exists. Replace it? [Yes/No] No", "Printing cancelled"}},
        {"save_as\n.\n\n", {"No answer to \"Enter name:\": the command is cancelled"}},
    };
    const std::string typed =
        tavo_test::lines_marked_by_case("open \"" + folder.string() + "\" cooke_triplet\n",
                                        lines_of(cases)) +
        "save_as\n.\n";
    const tavo_test::TavoltRun run = tavo_test::run_tavolt(tree, typed);
    EXPECT_EQ(run.exit_code, 0);
    expect_cases(cases, tavo_test::shown_by_mark(run.shown, cases.size()));
    const std::size_t end_mark = run.shown.find("w_case end\n");
    ASSERT_NE(end_mark, std::string::npos) << run.shown;
    const std::string at_the_end = run.shown.substr(end_mark);
    EXPECT_NE(at_the_end.find("Enter name:\nCancelled"), std::string::npos) << at_the_end;
    EXPECT_EQ(at_the_end.find("No answer"), std::string::npos) << at_the_end;
    EXPECT_EQ(tavo_test::files_written(tree),
              (std::vector<std::string>{"data/len/cooke_triplet.len", "data/len/p.txt"}));
}

// A folder answered at any Save question of the console fails the command with its reason, as
// at the lens's Save dialog: no cancel is said, the rest of the line does not run, and nothing is
// written. A cancel (a blank answer) still lets the line go on.
TEST(FileFailures, AFolderAnsweredAtEverySaveQuestionFailsTheCommand) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const fs::path folder = tavo_test::with_cooke_triplet(tree);
    const std::string sub = (folder / "sub").string();
    fs::create_directories(sub);
    std::vector<Case> cases;
    for (const char* command : {"print_text 1", "export_dxf", "export_iges", "plot 1"}) {
        for (const std::string& answer : {sub + "/", sub}) {
            cases.push_back({std::string(command) + " ; print 4321\n" + answer + "\n",
                             {"Not a file name: " + sub},
                             {"4321", "ancelled", "written"}});
        }
    }
    cases.push_back({"print_text 1 ; print 4321\n\n", {"Printing cancelled", "4321"}});
    const tavo_test::TavoltRun run = tavo_test::run_tavolt(
        tree, tavo_test::lines_marked_by_case("open \"" + folder.string() + "\" cooke_triplet\n",
                                              lines_of(cases)));
    EXPECT_EQ(run.exit_code, 0);
    expect_cases(cases, tavo_test::shown_by_mark(run.shown, cases.size()));
    EXPECT_EQ(tavo_test::files_written(tree),
              (std::vector<std::string>{"data/len/cooke_triplet.len"}));
}

}  // namespace
