// A spline profile and an asphere on one surface of an imported lens, in either order (SPL, a
// native line a file may hold, before or after the asphere's terms): the second is refused at
// the import, saying why and naming its line, as typed in that order, never as a line of no
// command; the lens saved opens again without a word and saves the same file.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace spline_asphere_import {
namespace {

std::string mark(const std::string& name) {
    return "printf \"==" + name + "==\\n\"\n";
}

// A singlet whose first surface is an even asphere; `spline` stands before or after its terms.
std::string zmx(bool spline_first) {
    std::string asphere = "  PARM 1 0\n  PARM 2 1e-5\n";
    std::string spline = "  SPL 32766\n";
    return "VERS 140101 100 12345\nMODE SEQ\nNAME Asphere and spline\nUNIT MM X W X CM MR CPMM\n"
           "ENPD 10\nWAVM 1 0.5875618 1\nPWAV 1\nSURF 0\n  TYPE STANDARD\n  CURV 0.0\n"
           "  DISZ INFINITY\nSURF 1\n  STOP\n  TYPE EVENASPH\n  CURV 2.0E-2\n" +
           (spline_first ? spline + asphere : asphere + spline) +
           "  DISZ 5\n  GLAS N-BK7 0 0 1.5168 64.17\n  DIAM 6\nSURF 2\n  TYPE STANDARD\n"
           "  CURV 0.0\n  DISZ 90\nSURF 3\n  TYPE STANDARD\n  CURV 0.0\n  DISZ 0\n";
}

TEST(SplineAsphereImport, TheSecondOfASplineAndAnAsphereIsRefusedWithItsLineAndWhy) {
    struct Case {
        const char* name;
        bool spline_first;
        const char* why;    // the refusal
        const char* where;  // its line, named
        const char* kept;   // what the saved lens holds of the two
        const char* gone;
    };
    const Case cases[] = {
        {"spline, then the asphere's term", true,
         "Surface 1 has a spline profile, beside which no asphere stands", "Line 18: ", "SPL 32766",
         "\nAD "},
        {"asphere's term, then the spline", false,
         "Surface 1 has an asphere, beside which no spline profile stands",
         "Error at line 18:", "\nAD ", "SPL "},
    };
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const std::string folder = "\"" + tree.base().string() + "\"";
    std::string lines;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const std::string id = std::to_string(k);
        const std::string file =
            tree.write_file("case" + id + ".zmx", zmx(cases[k].spline_first)).string();
        lines += mark("import" + id) + "import_lens 4 \"" + file + "\"\nno\n" + mark("save" + id) +
                 "save_as " + folder + " a" + id + "\n" + mark("open" + id) + "open " + folder +
                 " a" + id + " no\n" + "save_as " + folder + " b" + id + "\n" + mark("end" + id);
    }
    const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(tree, lines, 120);
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        const std::string id = std::to_string(k);
        SCOPED_TRACE(c.name);
        const std::string imported =
            tavo_test::shown_between(run.shown, "==import" + id + "==", "==save");
        EXPECT_EQ(tavo_test::times_shown(imported, c.why), 1) << imported;
        EXPECT_EQ(tavo_test::times_shown(imported, c.where), 1) << imported;
        EXPECT_EQ(imported.find("Unknown command"), std::string::npos) << imported;
        const std::string opened =
            tavo_test::shown_between(run.shown, "==open" + id + "==", "==end");
        EXPECT_EQ(opened.find("Error"), std::string::npos) << opened;
        const std::string a = tavo_test::read_file(tree.base() / ("a" + id + ".len"));
        EXPECT_NE(a.find(c.kept), std::string::npos) << a.substr(0, 2000);
        EXPECT_EQ(a.find(c.gone), std::string::npos) << a.substr(0, 2000);
        EXPECT_EQ(tavo_test::read_file(tree.base() / ("b" + id + ".len")), a);
    }
}

}  // namespace
}  // namespace spline_asphere_import
