// One rule of names at every path that takes a file's name, in the console program: a name that
// holds no file's name (a wildcard, only an extension, a name ending in a point, "~", an empty
// name, and each with blanks around it in quotes) is refused with one message saying what is not
// done by it, by the commands that delete, read and write, by the command language's own file
// functions, at the questions and in the dialogs; nothing is deleted, read or written. One run
// of the program goes through every case.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace name_rule_console {

namespace fs = std::filesystem;

TEST(NameRuleConsole, ANameOfNoFileIsRefusedOnceByEveryPathThatTakesAFilesName) {
    struct Case {
        std::string lines;
        std::string says;  // once, between the case's marks
    };
    std::vector<Case> cases;
    // Deleting refuses a name as saving does, before the lens files' extension is added to it
    // ("*" would be "*.len", "" the hidden ".len"); a bare delete_file names no file either.
    for (const std::string name : {"*", "", ".len", "~", "x.", " x. ", "W/*.len", "a?b"}) {
        const std::string quoted = "\"" + name + "\"";
        cases.push_back(
            {"delete_file 1 2 " + quoted, quoted + " names no file: nothing is deleted"});
        cases.push_back({"save_as . " + quoted, quoted + " names no file: nothing is written"});
    }
    cases.push_back({"delete_file", "\"\" names no file: nothing is deleted"});
    // Blanks around a name in quotes leave a name ending in a point what it is.
    const std::string blanked = "\" nm. \" names no file: nothing is ";
    for (const std::string line :
         {"save_as \"W\" \" nm. \"", "hpgl_file \" nm. \"", "print_text 1 \" nm. \"",
          "anim_open \" nm. \"", "anim_record \" nm. \" \"draw_to\" 1"}) {
        cases.push_back({line, blanked + "written"});
    }
    for (const std::string line :
         {"open . \" nm. \"", "view_file 4 2 \" nm. \"", "edit_file \" nm. \"",
          "anim_play \" nm. \"", "insert_file . \"x.\""}) {
        cases.push_back({line, line.find("x.") != std::string::npos ? "\"x.\" names no file"
                                                                    : blanked + "read"});
    }
    cases.push_back({"save_as\n.\n\" nm3. \"", "\" nm3. \" names no file: nothing is written"});
    for (const std::string command : {"file_save_as", "plot 1", "print_text 1"}) {
        cases.push_back({command + "\n\" nm3. \"", "Not a file name:  nm3. \n"});
    }
    // The command language's own file functions fail as they fail on a file they cannot open,
    // remove or rename.
    cases.push_back({"print fremove(\"@/data/len/*.len\")", "-217\n"});
    cases.push_back({"print fopen(\"@/data/len/x.\", \"w\")", "-146\n"});
    cases.push_back({"print frename(\"@/data/len/keep.len\", \"@/data/len/ z. \")", "-218\n"});
    // A name longer than the file system takes is refused by the open and delete dialogs as by
    // the Save dialog, before they close: not "a folder", nor "no such file".
    const std::string long_name(300, 'L');
    const std::string too_long =
        "The name " + std::string(40, 'L') + "... is too long: a name holds at most ";
    cases.push_back({"open_lens_dialog\n" + long_name, too_long});
    cases.push_back({"delete_file_dialog\n" + long_name, too_long});
    // A word answered at save_as's folder question names a folder, not the lens file; a folder
    // there is goes on to the name.
    cases.push_back({"save_as\nbanana", "There is no folder @/data/len/banana to save into"});
    cases.push_back({"save_as\nW\nnm", "Lens file @/data/len/W/nm.len saved"});

    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const std::vector<std::string> planted = {
        "data/len/ x. .len", "data/len/*.len",   "data/len/.len",     "data/len/.len.len",
        "data/len/W/*.len",  "data/len/a?b.len", "data/len/keep.len", "data/len/x.",
        "data/len/x..len",   "data/len/~.len"};
    for (const std::string& file : planted) tree.write_file(file, "kept\n");
    fs::create_directories(tree.data() / "bin/mov");
    // "@" stands for the tree's folder.
    const auto in_tree = [&tree](std::string text) {
        for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@'))
            text.replace(at, 1, tree.base().string());
        return text;
    };
    std::vector<std::string> lines;
    for (const Case& c : cases) lines.push_back(in_tree(c.lines) + "\n");
    tavo_test::TavoltRun run;
    const std::vector<std::string> shown =
        tavo_test::shown_by_case(tree, "LEN NEW\nEND\n", lines, &run);
    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(cases[k].lines);
        EXPECT_EQ(tavo_test::times_shown(shown[k], in_tree(cases[k].says)), 1) << shown[k];
        for (const char* other : {"Syntax error", "Unknown name", "No answer to", "deleted\n",
                                  "cannot be read", "is a folder", "Not an answer"}) {
            EXPECT_EQ(tavo_test::times_shown(shown[k], other), 0) << other << "\n" << shown[k];
        }
    }
    std::vector<std::string> expected = planted;
    expected.push_back("data/len/W/nm.len");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(tavo_test::files_written(tree), expected) << run.shown;
}

}  // namespace name_rule_console
