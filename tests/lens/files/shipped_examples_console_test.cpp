// Saving a lens opened from the installation's examples, as the console program does it: the
// shipped files stay as they came, and "." is the folder of the lens in hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/compile/installation.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

// A copy of the built installation, whose public lens folder holds the shipped Cooke triplet,
// started on that example.
struct ShippedExample {
    tavo_test::Installation install;
    fs::path shipped = install.root / "public/len/cooke_triplet.len";
    std::string bytes = tavo_test::read_file(shipped);
    std::vector<std::string> examples = files_in(shipped.parent_path());

    static std::vector<std::string> files_in(const fs::path& folder) {
        std::vector<std::string> names;
        for (const fs::directory_entry& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string run(const std::string& lines) {
        return install.run_with_arguments(lines, "'" + shipped.string() + "'");
    }
};

// Save (typed, as Ctrl+S and the menu run it, or asked for by the save question before another
// lens is opened) of a changed example is a Save As in the user's lens folder, under the name
// typed there; so is the Save of a new lens named while the examples' folder was the lens
// folder. Nothing is written among the examples, and the shipped file keeps its bytes.
TEST(ShippedExamples, SaveNeverWritesAmongTheExamples) {
    const struct {
        const char* name;
        const char* lines;
        const char* saved;  // in the data folder's len folder
    } cases[] = {
        {"file_save", "rd 37.5 1\nfile_save\nmine\n", "mine.len"},
        {"save question", "rd 37.5 1\nopen_lens_dialog\ny\nmine\n\n", "mine.len"},
        {"new lens named there", "new_lens \"fresh\" 0 2\nexit_levels\nfile_save\nfresh\n",
         "fresh.len"},
        {"file_save unchanged", "file_save\ncopy\n", "copy.len"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShippedExample example;
        ASSERT_FALSE(example.bytes.empty());
        const std::string shown = example.run(std::string(c.lines) + "exit\nn\n");
        const fs::path saved = example.install.tree.data() / "len" / c.saved;
        EXPECT_TRUE(fs::exists(saved)) << shown;
        EXPECT_NE(shown.find("Lens file " + saved.string() + " saved"), std::string::npos) << shown;
        EXPECT_EQ(tavo_test::read_file(example.shipped), example.bytes);
        EXPECT_EQ(ShippedExample::files_in(example.shipped.parent_path()), example.examples)
            << shown;
    }
}

}  // namespace
