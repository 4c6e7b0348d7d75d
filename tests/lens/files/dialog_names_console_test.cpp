// Names typed at the console's file dialogs: the delete dialog deletes a file it found by adding
// the extension to the name typed only after a Yes, and with .tav lens files on a lens saved by
// its bare name opens again by it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

int times_shown(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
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
        EXPECT_EQ(times_shown(shown, question), c.asked ? 1 : 0) << shown;
        EXPECT_EQ(fs::exists(tree.base() / c.file), !c.deleted) << shown;
        EXPECT_TRUE(fs::exists(tree.base() / "DIR/bare.len"));
        EXPECT_EQ(times_shown(shown, "No solves"), std::string(c.name) == "a command word" ? 1 : 0)
            << shown;
        EXPECT_EQ(times_shown(shown, "w_stmt\n"), std::string(c.name) == "a statement" ? 1 : 0)
            << shown;
        if (std::string(c.name) != "the end of the input") {
            EXPECT_NE(shown.find("w_on\n"), std::string::npos) << shown;
        }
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

}  // namespace dialog_names_console
