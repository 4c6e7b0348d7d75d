// The Open dialog as the console program shows it: it starts in the folder of the lens in hand,
// so a name typed in it is a file of that folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

// A lens opened from one folder, then a new lens named in another and saved as Ctrl+S saves it:
// the next Open shows the new lens's folder, not the one the last Open used. Both folders hold
// a lens of the name typed; the one opened tells which folder the dialog showed.
TEST(OpenDialogFolder, StartsInTheFolderOfTheLensLastSaved) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const fs::path opened_from = tree.base() / "opened";
    const fs::path saved_in = tree.base() / "saved";
    const fs::path example = fs::path(TAVO_INSTALL_DIR) / "public/len/cooke_triplet.len";
    for (const fs::path& folder : {opened_from, saved_in}) {
        fs::create_directories(folder);
        fs::copy_file(example, folder / "second.len");
    }
    fs::copy_file(example, opened_from / "first.len");
    const tavo_test::TavoltRun run = tavo_test::run_tavolt(
        tree, "open_lens_dialog\n" + (opened_from / "first").string() + "\nnew_lens \"" +
                  (saved_in / "fresh").string() +
                  "\" 0 2\nexit_levels\nfile_save\nopen_lens_dialog\nsecond\nexit\n");
    EXPECT_EQ(run.exit_code, 0) << run.shown;
    EXPECT_TRUE(fs::exists(saved_in / "fresh.len")) << run.shown;
    EXPECT_NE(run.shown.find((saved_in / "second.len").string() + " opened"), std::string::npos)
        << run.shown;
    EXPECT_EQ(run.shown.find((opened_from / "second.len").string()), std::string::npos)
        << run.shown;
}

// A lens opened on the command line from one folder and saved with save_as into another: the
// Save dialog then starts in that other folder, where the lens is, so that a name typed alone
// saves beside it and never beside the lens first opened (the program's examples).
TEST(OpenDialogFolder, SaveAsStartsInTheFolderOfTheLensSaved) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const fs::path examples = tree.base() / "examples";
    const fs::path out = tree.base() / "OUT";
    fs::create_directories(examples);
    fs::create_directories(out);
    fs::copy_file(fs::path(TAVO_INSTALL_DIR) / "public/len/cooke_triplet.len",
                  examples / "cooke_triplet.len");
    const tavo_test::TavoltRun run = tavo_test::run_tavolt_with_arguments(
        tree, "save_as \"" + out.string() + "\" my_triplet\nfile_save_as\nagain\nexit\n",
        "\"" + (examples / "cooke_triplet.len").string() + "\"", 300);
    EXPECT_EQ(run.exit_code, 0) << run.shown;
    EXPECT_TRUE(fs::exists(out / "my_triplet.len")) << run.shown;
    EXPECT_TRUE(fs::exists(out / "again.len")) << run.shown;
    EXPECT_FALSE(fs::exists(examples / "again.len")) << run.shown;
}

// A Save As whose name is a folder's (once the extension is added) is refused and leaves the
// lens folder as it was: the next save into the lens folder (".") writes its file there, and the
// folder kept for the next start is the lens folder (it became the folder of the failed name,
// where every save failed).
TEST(OpenDialogFolder, AFailedSaveAsLeavesTheLensFolder) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const fs::path lenses = tree.data() / "len";
    fs::create_directories(lenses / "held/first.len");
    const tavo_test::TavoltRun run =
        tavo_test::run_tavolt(tree, "file_save_as\nheld/first\nsave_as . second\nexit\n");
    EXPECT_EQ(run.exit_code, 0) << run.shown;
    EXPECT_NE(run.shown.find("Not a file name: held/first names the folder " +
                             (lenses / "held/first.len").string() + "\n"),
              std::string::npos)
        << run.shown;
    EXPECT_FALSE(fs::exists(lenses / "held/second.len"));
    EXPECT_TRUE(fs::exists(lenses / "second.len")) << run.shown;
    const std::string settings = tavo_test::read_file(tree.data() / "tavo.ini");
    EXPECT_NE(settings.find("Current_directory=" + lenses.string() + "\n"), std::string::npos)
        << settings;
}

}  // namespace
