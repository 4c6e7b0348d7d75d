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
        {(examples / "cooke_triplet.len").string()}, 300);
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

// "." is the folder of the lens in hand, the one the Open dialog shows, however that lens was
// opened: typed, through the Open dialog or on the command line. A lens saved with save_as moves
// it as well, so that the next "." is the folder the lens was saved into.
TEST(OpenDialogFolder, DotIsTheFolderOfTheLensInHandHoweverItWasOpened) {
    const struct {
        const char* way;
        bool argument;  // the lens named on the command line
        const char* opening;
    } cases[] = {{"typed", false, "open \"%s\"\n"},
                 {"dialog", false, "open_lens_dialog\n%s\n"},
                 {"command line", true, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        tavo_test::TempTree tree;
        tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
        const fs::path other = tree.base() / "other";
        const fs::path later = tree.base() / "later";
        fs::create_directories(other);
        fs::create_directories(later);
        fs::copy_file(fs::path(TAVO_INSTALL_DIR) / "public/len/cooke_triplet.len",
                      other / "first.len");
        const std::string first = (other / "first.len").string();
        std::string opening = c.opening;
        if (const std::size_t at = opening.find("%s"); at != std::string::npos)
            opening.replace(at, 2, first);
        const std::string lines = opening + "save_as . second\nopen_lens_dialog\nsecond\n" +
                                  "save_as \"" + later.string() + "\" third\nsave_as . fourth\n" +
                                  "exit\n";
        const tavo_test::TavoltRun run =
            c.argument ? tavo_test::run_tavolt_with_arguments(tree, lines, {first}, 300)
                       : tavo_test::run_tavolt(tree, lines);
        EXPECT_EQ(run.exit_code, 0) << run.shown;
        EXPECT_TRUE(fs::exists(other / "second.len")) << run.shown;
        EXPECT_NE(run.shown.find("Lens file " + (other / "second.len").string() + " opened"),
                  std::string::npos)
            << run.shown;
        EXPECT_TRUE(fs::exists(later / "fourth.len")) << run.shown;
        EXPECT_FALSE(fs::exists(tree.data() / "len/second.len")) << run.shown;
    }
}

}  // namespace
