// A command line typed while any sheet is open, in the console program: one that names its
// surface, which only the command outside a lens block reads, does what it does outside the
// sheet, in every sheet that reads lens-entry commands, and never becomes a cell's text.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace {

const std::string kTypedCommandsLens = TAVO_INSTALL_DIR "/public/len/cooke_triplet.len";

std::string run_typed_commands(const std::string& lines) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    std::filesystem::create_directories(tree.data() / "len");
    return tavo_test::run_tavolt(tree, lines).shown;
}

TEST(SheetTypedCommandsConsole, ALineNamingItsSurfaceDoesInEverySheetWhatItDoesOutside) {
    // Each sheet as the user opens it; the surface-note sheet's current cell is a text, which a
    // command typed there must not become.
    const char* const sheets[] = {
        "wavelength_sheet",
        "open_aux_sheet 0",  // drawing conditions
        "open_aux_sheet 3",  // optimisation parameters
        "open_aux_sheet 6",  // system data
        "open_aux_sheet 7",  // lens notes
        "gto 1\nspecialspr 1",    "gto 1\nspecialspr 7", "gto 1\nspecialspr 27",
        "gto 1\nspecialspr 37",   "tolerance_sheet",     "element_tolerance_sheet",
        "element_defaults_sheet", "element_sheet\n1",    "slider_design",
        "surface_sheet",
    };
    for (const char* sheet : sheets) {
        SCOPED_TRACE(sheet);
        // Left by exit_levels, which keeps what the sheet's lines did.
        const std::string shown = run_typed_commands(
            "open . \"" + kTypedCommandsLens + "\" no\n" + sheet +
            "\nrd -40 2\nth 8 3\nexit_levels\nprint \"RD2 \" rd[2] \" TH3 \" th[3]\n");
        EXPECT_NE(shown.find("RD2   -40.000000  TH3     8.000000"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("Too many arguments"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("Error"), std::string::npos) << shown;
    }
}

TEST(SheetTypedCommandsConsole, ASpecialDataSheetStaysAtItsSurfaceAfterALineNamingAnother) {
    // The sheet of surface 1: "rd -40 2" changes surface 2 alone, and "rd 55" after it, a lens
    // block's command, is still the sheet's surface's.
    for (const char* choice : {"1", "7", "27", "37"}) {
        SCOPED_TRACE(choice);
        const std::string shown = run_typed_commands(
            "open . \"" + kTypedCommandsLens + "\" no\ngto 1\nspecialspr " + choice +
            "\nrd -40 2\nrd 55\nexit_levels\nprint \"RD1 \" rd[1] \" RD2 \" rd[2]\n");
        EXPECT_NE(shown.find("RD1    55.000000  RD2   -40.000000"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("Error"), std::string::npos) << shown;
    }
}

}  // namespace
