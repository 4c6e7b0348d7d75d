// make_folder typed in the console: every refusal says why the folder is not made.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

TEST(MakeFolder, ARefusalGivesTheReason) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const fs::path lenses = tree.data() / "len";
    tree.write_file("data/len/afile", "x\n");
    const struct {
        std::string line;
        std::string shown;
    } cases[] = {
        {"make_folder \"v1.2\"",
         "The folder v1.2 cannot be made: a point in a folder's name would read as a file's "
         "extension"},
        {"make_folder \"afile\"",
         "The folder " + (lenses / "afile").string() + " cannot be made: a file has that name"},
        // A file among the folders above is named as every folder command names it.
        {"make_folder \"afile/sub\"", "The folder " + (lenses / "afile/sub").string() +
                                          " cannot be made: " + (lenses / "afile").string() +
                                          " is a file, not a folder"},
        // Names no file system or user means by a folder.
        {"make_folder \"*\"", "The folder * cannot be made: '*' and '?' stand for names"},
        {"make_folder \"a?\"", "The folder a? cannot be made: '*' and '?' stand for names"},
        {"make_folder \"~\"",
         "The folder ~ cannot be made: '*' and '?' stand for names and \"~\" beginning a name "
         "or a part of it is not read as the home folder"},
        {"make_folder \" ~ /sub\"", "The folder  ~ /sub cannot be made"},
        {"make_folder \"~x\"", "The folder ~x cannot be made"},
        {"make_folder \"sub/~x\"", "The folder sub/~x cannot be made"},
        // Inside a name "~" is a character like any other, as a shell takes it.
        {"make_folder \"a~b\"", "Folder " + (lenses / "a~b").string() + " made"},
        {"make_folder \"made\"", "Folder " + (lenses / "made").string() + " made"},
        {"make_folder \"made\"", "The folder " + (lenses / "made").string() + " exists already"},
    };
    std::vector<std::string> lines;
    for (const auto& c : cases) lines.push_back(c.line + "\n");
    const std::vector<std::string> shown = tavo_test::shown_by_case(tree, "", lines);
    ASSERT_EQ(shown.size(), std::size(cases));
    for (std::size_t k = 0; k < shown.size(); ++k) {
        SCOPED_TRACE(cases[k].line.substr(0, 40));
        EXPECT_NE(shown[k].find(cases[k].shown), std::string::npos) << shown[k];
    }
    for (const char* never : {"v1.2", "*", "a?", "~", " ~ ", "~x", "sub"}) {
        EXPECT_FALSE(fs::exists(lenses / never)) << never;
    }
    EXPECT_TRUE(fs::is_regular_file(lenses / "afile"));
    EXPECT_TRUE(fs::is_directory(lenses / "made"));
}

}  // namespace
