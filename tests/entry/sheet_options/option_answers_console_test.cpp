// A sheet option's question answered in the console with a code or a word its list does not
// offer: the question says why and asks again, and the next answer is taken.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

TEST(OptionAnswers, AChoiceNotOfferedIsRefusedAndAskedAgain) {
    const struct {
        const char* refused;
        const char* said;
    } cases[] = {
        {"99", "99 is not one of the choices: 7 free, 1 pk_th"},
        {"banana", "banana is not one of the choices: 7 free, 1 pk_th"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused);
        tavo_test::TempTree tree;
        tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
        const fs::path saved = tree.base() / "fixed.len";
        const tavo_test::TavoltRun run = tavo_test::run_tavolt(
            tree, "open \"" TAVO_INSTALL_DIR "/public/len/cooke_triplet.len\"\ngto 2\nthkopt ?\n" +
                      std::string(c.refused) + "\nfixed\nsave_as \"" + saved.string() +
                      "\"\nexit\n");
        EXPECT_EQ(run.exit_code, 0) << run.shown;
        EXPECT_NE(run.shown.find(c.said), std::string::npos) << run.shown;
        // The question came again and took "fixed": surface 2's thickness is fixed.
        const std::string lens = tavo_test::read_file(saved);
        const std::size_t second = lens.find("// SRF 2");
        ASSERT_NE(second, std::string::npos) << run.shown;
        EXPECT_EQ(lens.find("THF", second), lens.find("TH", second + 8)) << lens;
    }
}

}  // namespace

namespace {

// A thickness choice on the object surface, whose distance has choices of its own, is refused
// with the reason before it asks for anything.
TEST(OptionAnswers, AThicknessChoiceOnTheObjectSurfaceIsRefusedWithItsReason) {
    const char* const cases[] = {"thkopt py", "thkopt 5", "thkopt pk_th"};
    for (const char* line : cases) {
        SCOPED_TRACE(line);
        tavo_test::TempTree tree;
        tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
        const tavo_test::TavoltRun run = tavo_test::run_tavolt(
            tree, "open \"" TAVO_INSTALL_DIR "/public/len/cooke_triplet.len\"\ngto 0\n" +
                      std::string(line) + "\nprint \"after\"\n");
        EXPECT_EQ(run.exit_code, 0) << run.shown;
        EXPECT_NE(run.shown.find("Surface 0 is the object surface: its distance is chosen with "
                                 "objthkopt, not thkopt"),
                  std::string::npos)
            << run.shown;
        EXPECT_EQ(run.shown.find("Enter"), std::string::npos) << run.shown;
        EXPECT_NE(run.shown.find("after\n"), std::string::npos) << run.shown;
        EXPECT_EQ(run.shown.find("PY "), std::string::npos) << run.shown;
    }
}

}  // namespace
