// Where a recording is written, as the console program records it: into the data folder's movie
// folder only, never into the installation's, and a movie that cannot be made there is refused
// with the system's reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

TEST(MovieFolder, ARecordingIsWrittenIntoTheDataFolderOrRefusedWithTheReason) {
    const struct {
        const char* what;
        void (*prepare)(const tavo_test::TempTree&);
        const char* line;
        bool written;  // else refused, "(Is a directory)"
    } cases[] = {
        {"recorded by command", [](const tavo_test::TempTree&) {},
         "anim_record \"clip\" \"draw_to\" 2", true},
        {"the movie folder made first",
         [](const tavo_test::TempTree& t) { fs::remove_all(t.data() / "bin/mov"); },
         "anim_record \"clip\" \"draw_to\" 2", true},
        {"recorded frame by frame", [](const tavo_test::TempTree&) {},
         "anim_open \"clip\"\nanim_frame\nanim_close", true},
        {"a folder in the movie's place",
         [](const tavo_test::TempTree& t) {
             fs::create_directories(t.data() / "bin/mov/clip.mov");
         },
         "anim_record \"clip\" \"draw_to\" 2", false},
        {"a folder in its place, frame by frame",
         [](const tavo_test::TempTree& t) {
             fs::create_directories(t.data() / "bin/mov/clip.mov");
         },
         "anim_open \"clip\"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tavo_test::TempTree tree;
        tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
        c.prepare(tree);
        const tavo_test::TavoltRun run =
            tavo_test::run_tavolt(tree, std::string(c.line) + "\nexit\n");
        EXPECT_EQ(run.exit_code, 0) << run.shown;
        const fs::path movie = tree.data() / "bin/mov/clip.mov";
        EXPECT_FALSE(fs::exists(tree.root() / "bin/mov/clip.mov")) << run.shown;
        if (c.written) {
            EXPECT_TRUE(fs::is_regular_file(movie)) << run.shown;
            EXPECT_GT(fs::file_size(movie), 4u) << run.shown;
        } else {
            EXPECT_NE(run.shown.find("The file " + movie.string() +
                                     " cannot be created (Is a directory)"),
                      std::string::npos)
                << run.shown;
        }
    }
}

}  // namespace

namespace {

// The movie folder is the one folder a recording makes: a folder its name gives is one there is,
// as for every file a command line names, and none is made for it anywhere.
TEST(MovieFolder, AFolderTheNameGivesIsNotMade) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const std::string outside = (tree.base() / "none/clip").string();
    const tavo_test::TavoltRun run = tavo_test::run_tavolt(
        tree, "anim_open \"sub/clip\"\nanim_open \"" + outside + "\"\nanim_open \"../up/clip\"\n");
    EXPECT_EQ(run.exit_code, 0) << run.shown;
    for (const fs::path& movie :
         {tree.data() / "bin/mov/sub/clip.mov", tree.base() / "none/clip.mov"}) {
        EXPECT_NE(run.shown.find("The file " + movie.string() +
                                 " cannot be created (No such file or directory)"),
                  std::string::npos)
            << run.shown;
        EXPECT_FALSE(fs::exists(movie.parent_path())) << movie;
    }
    for (const auto& entry : fs::recursive_directory_iterator(tree.base())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name != "sub" && name != "none" && name != "up") << entry.path();
    }
}

}  // namespace
