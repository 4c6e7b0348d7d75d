// The surface spreadsheet in the console program: a new lens opens the sheet with the current
// cell on the beam radius, a typed number is that cell's value, a typed command runs at the
// surface of the cell's row, and the way the sheet is left decides whether the edits stay.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace {

std::string run_console(const std::string& lines) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    std::filesystem::create_directories(tree.data() / "len");
    return tavo_test::run_tavolt(tree, lines).shown;
}

TEST(SheetConsole, TypedLinesEditTheNewLensAndTheWayOutDecidesWhetherTheyStay) {
    struct Case {
        const char* leave;
        const char* values;  // beam radius, object distance, thickness of surface 1
    } cases[] = {
        {"exit_levels", "2.0;50.0;0.0;"},
        // Left as cancelled, the question answered OK: the new lens as the sheet found it
        // (object at infinity).
        {"exit_levels 1\nok", "1.0;1.0e+20;0.0;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leave);
        const std::string shown = run_console(std::string("new_lens t 0 2\n2\nTH 50\n") + c.leave +
                                              "\n0 + ebr\nth[0]\nth[1]\n");
        // The new lens looks at infinity: its first sheet shows the beam radius and field.
        const std::size_t first = shown.find("Beam radius (mm)      1.000000");
        ASSERT_NE(first, std::string::npos) << shown;
        // The typed number went to the beam-radius cell, and the sheet was written again.
        const std::size_t edited = shown.find("Beam radius (mm)      2.000000", first);
        ASSERT_NE(edited, std::string::npos) << shown;
        // TH ran at the object surface: the object now stands at 50, and the sheet shows its NA
        // (beam radius 2 at 50: sin(atan(2 / 50)) = 0.039968).
        const std::size_t finite = shown.find("Object NA     0.039968", edited);
        EXPECT_NE(finite, std::string::npos) << shown;
        EXPECT_NE(shown.find(" OBJ |   0.000000    |  50.000000", edited), std::string::npos)
            << shown;
        EXPECT_NE(shown.find("The surface spreadsheet is closed"), std::string::npos);
        EXPECT_EQ(tavo_test::values_shown_after(shown, "The surface spreadsheet is closed"),
                  c.values)
            << shown;
        EXPECT_EQ(shown.find("Error"), std::string::npos) << shown;
    }
}

// END with a comment after it is END: in a sheet it leaves the sheet, or ends the lens block open
// in it, and shows what END alone shows there; a word that only begins with END is no way out.
TEST(SheetConsole, EndWithACommentIsEnd) {
    const std::string lens = TAVO_INSTALL_DIR "/public/len/cooke_triplet.len";
    // {E} stands for the END line.
    const struct {
        const char* lines;
        int closed;  // times the surface sheet says it is closed
    } ways[] = {
        {"surface_sheet\n{E}\nrd 40 2\n", 1},
        {"LEN\nsurface_sheet\n{E}\nprint \"after the block\"\n{E}\nrd[2]\n", 1},
        {"gto 2\nspecialspr 1\n{E}\nrd 40\n", 0},
    };
    // END alone first, the others after it.
    const char* const ends[] = {"END",  "END // c",  "end /* c */", "  End//c", "END /* a */ // b",
                                "END;", "END ; // c"};
    std::vector<std::string> case_lines;
    for (const auto& way : ways) {
        for (const char* end : ends) {
            std::string lines = way.lines;
            for (std::size_t at = lines.find("{E}"); at != std::string::npos;
                 at = lines.find("{E}")) {
                lines.replace(at, 3, end);
            }
            case_lines.push_back("open . \"" + lens + "\" no\n" + lines);
        }
    }
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const std::vector<std::string> shown = tavo_test::shown_by_case(tree, "", case_lines);
    const std::size_t per_way = std::size(ends);
    ASSERT_EQ(shown.size(), std::size(ways) * per_way);
    for (std::size_t w = 0; w < std::size(ways); ++w) {
        const std::string& alone = shown[w * per_way];
        EXPECT_EQ(alone.find("Error"), std::string::npos) << alone;
        EXPECT_EQ(tavo_test::times_shown(alone, "The surface spreadsheet is closed"),
                  ways[w].closed)
            << alone;
        for (std::size_t e = 1; e < per_way; ++e) {
            SCOPED_TRACE(std::string(ways[w].lines) + " with " + ends[e]);
            EXPECT_EQ(shown[w * per_way + e], alone);
        }
    }
    // A word that runs on from END is a name of its own.
    const std::vector<std::string> other = tavo_test::shown_by_case(
        tree, "", {"open . \"" + lens + "\" no\nsurface_sheet\nENDX // c\nprint \"open\"\n"});
    ASSERT_EQ(other.size(), 1u);
    EXPECT_NE(other[0].find("Unknown name endx"), std::string::npos) << other[0];
    EXPECT_EQ(other[0].find("is closed"), std::string::npos) << other[0];
}

}  // namespace
