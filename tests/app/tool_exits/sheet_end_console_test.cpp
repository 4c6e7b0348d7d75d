// A special-data sheet opened at a surface of the shipped Cooke triplet and left by END alone,
// nothing touched: the sheet closes (it is not written again after the next line) and the lens
// is the lens it was, byte for byte in its file, whatever record the opening made for the sheet
// to fill in (an asphere, a perfect lens that puts the radius aside, a diffractive phase).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

// The sheets a tester found changing the lens when left by END, and some that held.
const int kSheets[] = {1, 3, 7, 8, 10, 11, 12, 14, 16, 20, 22, 24, 26, 27, 28, 30, 32, 36, 39};

std::string left_mark(const char* what, std::size_t k) {
    return "==" + std::string(what) + " " + std::to_string(k) + "\n";
}

std::string left_print_mark(const char* what, std::size_t k) {
    return "print \"==" + std::string(what) + " " + std::to_string(k) + "\"\n";
}

TEST(SheetEndConsole, EndLeavesAnUntouchedSpecialDataSheetAndTheLensAsItWas) {
    tavo_test::TempTree tree;
    const fs::path lenses = tavo_test::with_cooke_triplet(tree);
    std::string lines;
    for (std::size_t k = 0; k < std::size(kSheets); ++k) {
        lines += "open \"" + lenses.string() + "\" \"cooke_triplet\" 0\ngto 2\n";
        lines += "specialspr " + std::to_string(kSheets[k]) + "\nEND\n";
        lines += left_print_mark("left", k) + "print \"next\"\n" + left_print_mark("next", k);
        lines += "exit_levels\n" + left_print_mark("levels", k);
        lines += "save_as \"" + tree.data().string() + "\" \"s" + std::to_string(k) + "\"\n";
    }
    const tavo_test::TavoltRun run = tavo_test::run_tavolt(tree, lines);
    ASSERT_EQ(run.exit_code, 0) << run.shown;
    const std::string want =
        tavo_test::read_file(tavo_test::built_root() / "public" / "len" / "cooke_triplet.len");
    ASSERT_FALSE(want.empty());
    for (std::size_t k = 0; k < std::size(kSheets); ++k) {
        SCOPED_TRACE("specialspr " + std::to_string(kSheets[k]));
        const std::string next =
            tavo_test::shown_between(run.shown, left_mark("left", k), left_mark("next", k));
        EXPECT_NE(next.find("next"), std::string::npos) << next;
        EXPECT_EQ(next.find("Surface 2"), std::string::npos) << next;
        const std::string levels =
            tavo_test::shown_between(run.shown, left_mark("next", k), left_mark("levels", k));
        EXPECT_NE(levels.find("The command is not available now"), std::string::npos) << levels;
        EXPECT_EQ(tavo_test::read_file(tree.data() / ("s" + std::to_string(k) + ".len")), want);
    }
}

}  // namespace

namespace {

// A sheet of one lens's surface or element, with LEN NEW typed in it: the sheet has nothing left
// to show and goes, saying so, while the block the line began stays open until its own END,
// at the command line or in the surface sheet below. Only then are the lens-entry words gone.
struct BlockCase {
    const char* name;
    const char* opens;  // typed at surface 2 of the triplet
    bool sheet_below;   // the surface sheet stays open under it
};

const BlockCase kBlockCases[] = {
    {"special data sheet", "specialspr 3", false},
    {"element sheet", "element_sheet 1", false},
    {"special data sheet over the surface sheet", "surface_sheet\nspecialspr 3", true},
};

TEST(SheetEndConsole, NewLensTypedInASheetOfTheOldLensKeepsItsBlockOpen) {
    tavo_test::TempTree tree;
    const fs::path lenses = tavo_test::with_cooke_triplet(tree);
    std::string lines;
    for (std::size_t k = 0; k < std::size(kBlockCases); ++k) {
        const BlockCase& c = kBlockCases[k];
        lines += "open \"" + lenses.string() + "\" \"cooke_triplet\" 0\ngto 2\n";
        lines += std::string(c.opens) + "\n" + left_print_mark("typed", k) + "LEN NEW\n";
        // In the block: the next surface, a radius, its END.
        lines += left_print_mark("block", k) + "NXT\nRD 50\nEND\n";
        lines += left_print_mark("ended", k) + "NXT\n" + left_print_mark("after", k);
        lines += "exit_levels\nEND\n" + left_print_mark("left", k);
        lines += "print rd[1]\n" + left_print_mark("lens", k);
    }
    const tavo_test::TavoltRun run = tavo_test::run_tavolt(tree, lines);
    ASSERT_EQ(run.exit_code, 0) << run.shown;
    const std::string& s = run.shown;
    for (std::size_t k = 0; k < std::size(kBlockCases); ++k) {
        const BlockCase& c = kBlockCases[k];
        SCOPED_TRACE(c.name);
        const std::string typed =
            tavo_test::shown_between(s, left_mark("typed", k), left_mark("block", k));
        EXPECT_NE(typed.find("The sheet is closed: the lens it showed has been replaced; the "
                             "lens block stays open until its END"),
                  std::string::npos)
            << typed;
        const std::string block =
            tavo_test::shown_between(s, left_mark("block", k), left_mark("ended", k));
        EXPECT_EQ(block.find("Unknown name"), std::string::npos) << block;
        EXPECT_EQ(block.find("Error"), std::string::npos) << block;
        // After its END the block's words are known only where a sheet below takes them.
        const std::string ended =
            tavo_test::shown_between(s, left_mark("ended", k), left_mark("after", k));
        EXPECT_EQ(ended.find("Unknown name nxt") == std::string::npos, c.sheet_below) << ended;
        // Nothing is left open: END after every level has gone ends nothing.
        const std::string left =
            tavo_test::shown_between(s, left_mark("after", k), left_mark("left", k));
        EXPECT_NE(left.find("Unknown name end"), std::string::npos) << left;
        // The block entered the new lens.
        const std::string lens =
            tavo_test::shown_between(s, left_mark("left", k), left_mark("lens", k));
        EXPECT_NE(lens.find(" 50.000000"), std::string::npos) << lens;
    }
}

}  // namespace
