// One rule of where a typed name lies and which extension it gets, in the console program: a
// name beginning "./" or "../" lies in the program's current folder (the folder change_folder
// went to last), a bare name in the folder of its kind (the text folder for a text file), an
// absolute one where it says; a name whose last part has no extension gets its type's, on the
// command line as at the file question; and every file is named without "." and "x/.." parts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace file_names_console {

namespace fs = std::filesystem;

struct Case {
    std::string lines;
    std::string says;  // "@" stands for the data folder
};

// The text with each "@" made the tree's data folder.
std::string in_tree(const tavo_test::TempTree& tree, std::string text) {
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at))
        text.replace(at, 1, tree.data().string());
    return text;
}

// Runs the cases in one session of the console program on tree, each case's output holding what
// it says; what each case showed, and the whole run in run.
std::vector<std::string> run_cases(const tavo_test::TempTree& tree, const std::vector<Case>& cases,
                                   tavo_test::TavoltRun* run) {
    std::vector<std::string> lines;
    for (const Case& c : cases) lines.push_back(in_tree(tree, c.lines) + "\n");
    const std::vector<std::string> shown = tavo_test::shown_by_case(tree, "", lines, run);
    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(cases[k].lines);
        EXPECT_NE(shown[k].find(in_tree(tree, cases[k].says)), std::string::npos) << shown[k];
    }
    return shown;
}

TEST(FileNamesConsole, ANameLiesWhereItsRuleSaysAndGetsItsTypesExtension) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    tree.write_file("data/t1.txt", "in the text folder\n");
    tree.write_file("data/len/W/t1.txt", "in the current folder\n");
    tree.write_file("data/len/W/t2.txt", "asked for\n");
    tavo_test::with_cooke_triplet(tree);
    const std::vector<Case> cases = {
        // The lens folder W is the current folder now; the text folder stays the data folder.
        {"change_folder 1 \"W\"", "Current lens directory is @/len/W\n"},
        {"edit_file \"./t1.txt\"", "Text file @/len/W/t1.txt opened"},
        {"edit_file \"t1.txt\"", "Text file @/t1.txt opened"},
        {"edit_file \".\\t1.txt\"", "Text file @/len/W/t1.txt opened"},
        {"open_text_dialog\n./t2.txt", "Text file @/len/W/t2.txt opened"},
        {"open . \"./t1\" no 4", "Text file @/len/W/t1.txt opened"},
        {"edit_file \"@/len/../len/W/./t1.txt\"", "Text file @/len/W/t1.txt opened"},
        // Written names: "./x" keeps its extension to come, the argument gets the one the
        // question's answer gets.
        {"print_text 1 \"pt\"", "printed to @/len/W/pt.txt"},
        {"print_text 1 \"./sub/../pq\"", "printed to @/len/W/pq.txt"},
        {"export_dxf 1 0 0 0 0 \"./dx\"", "@/len/W/dx.dxf written"},
        {"export_iges 1 0 0 0 \"ig\"", "@/len/W/ig.igs written"},
        {"export_dxf\n./dq", "@/len/W/dq.dxf written"},
        // Recorded and played back from the same file, which lies in the current folder.
        {"anim_open \"./an\"\nanim_close\nanim_play \"./an\"", ""},
        // Last: opening a lens makes its folder the lens folder and the current folder.
        {"open . \"../cooke_triplet\" no", "Lens file @/len/cooke_triplet.len opened"},
    };
    tavo_test::TavoltRun run;
    const std::vector<std::string> shown = run_cases(tree, cases, &run);
    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(cases[k].lines);
        EXPECT_EQ(shown[k].find("/./"), std::string::npos) << shown[k];
        EXPECT_EQ(shown[k].find("/../"), std::string::npos) << shown[k];
        EXPECT_EQ(shown[k].find("cannot be"), std::string::npos) << shown[k];
    }
    for (const char* file : {"pt.txt", "pq.txt", "dx.dxf", "ig.igs", "dq.dxf", "an.mov"}) {
        EXPECT_TRUE(fs::is_regular_file(tree.data() / "len/W" / file)) << file << run.shown;
    }
}

// "./" and "../" mean the one current folder at every command that takes a name: the folder
// change_folder or an opened file went to last, here the text folder T while the lens folder is
// W, against which a bare name is read.
TEST(FileNamesConsole, EveryCommandReadsDotSlashFromTheOneCurrentFolder) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    tree.write_file("data/T/t.txt", "in the current folder\n");
    tree.write_file("data/len/W/keep.txt", "the lens folder\n");
    tavo_test::with_cooke_triplet(tree);
    // Lens folder W, then the text folder T, which the program went to last.
    const std::string to_t = "change_folder 1 \"@/len/W\"\nchange_folder 2 \"@/T\"\n";
    const std::vector<Case> cases = {
        {"open . cooke_triplet no\n" + to_t, "Current text directory is @/T\n"},
        {"print_text 1 \"./p\"", "printed to @/T/p.txt"},
        {"print_text 1 \"p\"", "printed to @/len/W/p.txt"},
        {"export_dxf 1 0 0 0 0 \"./d\"", "@/T/d.dxf written"},
        {"anim_open \"./a\"\nanim_close", ""},
        {"make_folder \"./mf\"", "Folder @/T/mf made"},
        {"make_folder \"../T/mg\"", "Folder @/T/mg made"},
        {"edit_file \"./t.txt\"", "Text file @/T/t.txt opened"},
        {"save_as \"./\" s1", "Lens file @/T/s1.len saved"},
        {to_t + "save_as \"../T\" s2", "Lens file @/T/s2.len saved"},
        {to_t + "save_as . \"./s3\"", "Lens file @/T/s3.len saved"},
        {to_t + "file_save_as\n./s4", "Lens file @/T/s4.len saved"},
        {to_t + "open \"./\" s1 no", "Lens file @/T/s1.len opened"},
    };
    tavo_test::TavoltRun run;
    run_cases(tree, cases, &run);
    for (const char* file : {"p.txt", "d.dxf", "a.mov", "s1.len", "s2.len", "s3.len", "s4.len"}) {
        EXPECT_TRUE(fs::is_regular_file(tree.data() / "T" / file)) << file << run.shown;
    }
    for (const char* folder : {"mf", "mg"}) {
        EXPECT_TRUE(fs::is_directory(tree.data() / "T" / folder)) << folder << run.shown;
    }
}

}  // namespace file_names_console
