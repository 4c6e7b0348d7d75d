// The settings sheet in the console program: opened by its command, edited by typed lines (the
// console has no cells), left by the command that leaves levels; the spot diagram is then
// traced with the new settings.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace {

std::string run_console(const std::string& lines) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    return tavo_test::run_tavolt(tree, lines).shown;
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

TEST(SpotSheetConsole, EditedSettingsAreTracedOnLeaving) {
    const std::string shown = run_console(
        "LEN NEW \"Paraboloid\"\nEBR 10\nANG 0\nNXT\nRD -200\nTH -100\nRFL\nCC -1\nNXT\nEND\n"
        "trr 0 0 0 0 0\nspot_settings\n 24 \n24 // c\n24 /* c */\n24;\n(24)\n4*6\n"
        "SDAD = 24\nexit_levels\n");
    const std::size_t sheet = shown.find("Aperture divisions");
    ASSERT_NE(sheet, std::string::npos) << shown;
    EXPECT_NE(shown.find("Choose a setting or type a value into its cell"), std::string::npos);
    // The console has no cell to type into: a value alone, whatever its form, is said to need
    // its setting's command, once, and changes nothing.
    for (const char* typed : {"24", "24 // c", "24 /* c */", "24;", "(24)", "4*6"}) {
        EXPECT_EQ(tavo_test::times_shown(shown, std::string(typed) +
                                                    " alone changes no setting: type it after "
                                                    "the command of the setting it is for, as "
                                                    "in SDAD " +
                                                    typed + " for"),
                  1)
            << typed << "\n"
            << shown;
    }
    // The sheet of a new lens, then the sheet again after the typed line, then the report.
    EXPECT_NE(shown.find("Aperture divisions            17.030000", sheet), std::string::npos);
    const std::size_t edited = shown.find("Aperture divisions            24.000000", sheet);
    ASSERT_NE(edited, std::string::npos) << shown;
    const std::size_t report = shown.find("SPOT DIAGRAM CHR", edited);
    ASSERT_NE(report, std::string::npos) << shown;
    EXPECT_NE(shown.find("APERTURE DIVISIONS   24.000000", report), std::string::npos) << shown;
    // Each row once per display; the leaving line draws nothing more.
    EXPECT_EQ(count(shown.substr(edited), "Aperture divisions"), 1u) << shown;
    EXPECT_EQ(shown.find("Error"), std::string::npos) << shown;
}

// The spot diagram that leaving the sheet by END or exit_levels traces may be refused (here more
// rays than the store holds): the refusal is shown once, as the line "spd" typed shows it, headed
// by its call. The settings stay as the sheet left them, and a plain LEN block (the lens opened
// again for changes) keeps them and every other spot setting. A width of 0 typed in the sheet
// is refused as typed anywhere, and the sheet left unchanged traces nothing.
TEST(SpotSheetConsole, ARefusedTraceOnLeavingIsShownAsTypedAndALensBlockKeepsTheSettings) {
    const std::string shown = run_console(
        "LEN NEW \"Paraboloid\"\nEBR 10\nANG 0\nNXT\nRD -200\nTH -100\nRFL\nCC -1\nNXT\nEND\n"
        "trr 0 0 0 0 0\nset_setting Max_spd_rays 100\nspot_settings\nSDAD 200\nEND\n"
        "print \"@exit_levels\"\nspot_settings\nSDAD 300\nexit_levels\nprint \"@block\"\n"
        "SDGX 2\nSDAZ On\nSDPC Off\nSDMS 500\nLEN\nNXT\nRD -250\nEND\nprint \"@zero\"\n"
        "spot_settings\nSDGX 0\nSDAZ On\nEND\nprint \"@kept\"\n"
        "0 + sdad\n0 + sdgx\n0 + sdaz\n0 + sdpc\n0 + sdms\n0 + rd[1]\n");
    const std::string refusal =
        "Error in the call of spd: \nThe spot diagram needs more rays than Max_spd_rays allows";
    EXPECT_EQ(tavo_test::times_shown(tavo_test::shown_between(shown, "", "@exit_levels"), refusal),
              1)
        << shown;
    EXPECT_EQ(
        tavo_test::times_shown(tavo_test::shown_between(shown, "@exit_levels", "@block"), refusal),
        1)
        << shown;
    EXPECT_NE(shown.find("LENS KEPT FOR CHANGES"), std::string::npos) << shown;
    const std::string zero = tavo_test::shown_between(shown, "@zero", "@kept");
    EXPECT_EQ(tavo_test::times_shown(zero,
                                     "Error in the call of sdgx: \nAn apodisation width of "
                                     "0 leaves no light in the pupil"),
              1)
        << zero;
    EXPECT_EQ(zero.find("SPOT DIAGRAM"), std::string::npos) << zero;
    EXPECT_EQ(tavo_test::values_shown_after(shown, "@kept"), "300.0;2.0;1;0;500.0;-250.0;")
        << shown;
}

}  // namespace
