// Foreign lens files imported as a user types it in the console: a number no lens holds, or one
// beyond the range its value is held to on every way in, is left out of its line with a note and
// the rest of the file is read (the lens listed is the one the file gives with the number left
// out, and it saves and opens again as it lists); a file that holds no lens of the kind read, or
// a line longer than any file may hold, is refused by every way in, and the lens in hand stays;
// the import dialog completes a typed name as the Open dialog does.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

// A namespace of its own: the test programs are built from combined sources.
namespace import_console {

namespace fs = std::filesystem;

std::string mark(const std::string& name) {
    return "printf \"==" + name + "==\\n\"\n";
}

std::string fixture_text(const char* name) {
    return tavo_test::read_file(fs::path(TAVO_FIXTURES_DIR) / "foreign" / name);
}

// The text with its line (from 1) replaced.
std::string with_line(const std::string& text, int number, const std::string& line) {
    std::size_t begin = 0;
    for (int k = 1; k < number; ++k) begin = text.find('\n', begin) + 1;
    const std::size_t end = text.find('\n', begin);
    return text.substr(0, begin) + line + text.substr(end);
}

// What the lens lists (every surface, conditions and first-order data), and the values listed.
const char kListing[] = "LEN -1\nprint \"IMS=\", image_surface, \" WV=\", wavelength_count\n";

void start_profile(const tavo_test::TempTree& tree) {
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
}

// Case n of a test that imports a damaged file and then the file it should read as, listing the
// lens after each (the lines `after_damaged` run after the damaged file's listing): the lines
// typed, and what each step showed.
std::string import_pair_lines(const std::string& n, const std::string& damaged,
                              const std::string& same, const std::string& listing = kListing,
                              const std::string& after_damaged = "") {
    return mark("bad" + n) + "import_lens \"" + damaged + "\"\nno\n" + mark("listed" + n) +
           listing + mark("listed end" + n) + after_damaged + mark("same" + n) + "import_lens \"" +
           same + "\"\nno\n" + mark("listed same" + n) + listing + mark("end" + n);
}

struct ImportPairShown {
    std::string imported;  // what importing the damaged file said
    std::string listed;    // its lens listed
    std::string imported_same;
    std::string listed_same;
};

ImportPairShown import_pair_shown(const std::string& shown, const std::string& n) {
    const auto between = [&shown](const std::string& from, const std::string& to) {
        return tavo_test::shown_between(shown, "==" + from + "==\n", "==" + to + "==");
    };
    return {between("bad" + n, "listed" + n), between("listed" + n, "listed end" + n),
            between("same" + n, "listed same" + n), between("listed same" + n, "end" + n)};
}

// The damaged file's note names its line, and its lens lists as the file without the damage.
void expect_import_pair(const ImportPairShown& p, const std::string& note) {
    EXPECT_NE(p.imported.find(note), std::string::npos) << p.imported;
    EXPECT_EQ(p.imported.find("Unknown command"), std::string::npos) << p.imported;
    EXPECT_EQ(p.listed, p.listed_same);
}

// Each case puts a number out of range into one line of the triplet: the import notes the line
// and the number and lists the lens that the same line gives without that number, with all the
// file's surfaces.
TEST(ImportConsole, ANumberNoLensHoldsIsLeftOutAndTheRestOfTheFileIsRead) {
    struct Case {
        const char* name;
        int line;
        const char* out_of_range;
        const char* left_out;  // the line as a file writes what is left: a plane for a radius
        const char* note;
    };
    const Case cases[] = {
        {"thickness beyond 1e100", 12, "S -435.7602 1.0001e100", "S -435.7602",
         "Line 12: the S thickness 1.0001e+100 ignored (beyond what a lens holds)"},
        {"radius too small for a double's exponent", 15, "S 1e-400 2.95208 620603",
         "S 0 2.95208 620603", "Line 15: the S radius 1e-400 ignored (beyond what a lens holds)"},
        {"a wavelength among others", 5, "WL 656.3 587.6 1e400", "WL 656.3 587.6",
         "Line 5: the WL wavelength 3 1e400 ignored (beyond what a lens holds)"},
        {"a stop's radius", 14, "STO -1e-120 4.75041", "STO 0 4.75041",
         "Line 14: the STO radius -1e-120 ignored (beyond what a lens holds)"},
    };
    const std::string triplet = fixture_text("cooke_triplet.seq");
    tavo_test::TempTree tree;
    start_profile(tree);
    const std::string whole = tree.write_file("whole.seq", triplet).string();
    std::string lines =
        "import_lens \"" + whole + "\"\n" + mark("whole") + kListing + mark("whole end");
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        const std::string n = std::to_string(k);
        const std::string bad =
            tree.write_file("bad" + n + ".seq", with_line(triplet, c.line, c.out_of_range))
                .string();
        const std::string same =
            tree.write_file("same" + n + ".seq", with_line(triplet, c.line, c.left_out)).string();
        lines += import_pair_lines(n, bad, same);
    }
    const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(tree, lines, 120);
    EXPECT_EQ(run.exit_code, 0);
    const std::string whole_listing =
        tavo_test::shown_between(run.shown, "==whole==\n", "==whole end==");
    ASSERT_NE(whole_listing.find("IMS=   7  WV=   3"), std::string::npos) << whole_listing;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name);
        const ImportPairShown p = import_pair_shown(run.shown, std::to_string(k));
        expect_import_pair(p, c.note);
        EXPECT_NE(p.imported.find("Lines of the file not used: 1."), std::string::npos)
            << p.imported;
        // Every surface of the file is there: the image is surface 7, as in the whole file.
        EXPECT_NE(p.listed.find("IMS=   7  WV="), std::string::npos) << p.listed;
    }
}

// Foreign files of each kind, small enough to write out here, with the lines the cases below
// damage.
const char kCardDoublet[] =
    "LENS\nKQD00 Doublet\nWV 0.5875618 0.4861327 0.6562725 0\nOBJ 1e18 10\nTH 1e20\nAIR\n"
    "RD 61.47\nTH 6\nAST\nCIR 12\nGLASS XA 1.5168 1.52237 1.51432\nRD -44.64\nTH 2.5\n"
    "GLASS XB 1.6727 1.68 1.665\nRD -129.94\nTH 95\nAIR\n";
const char kLnsDoublet[] =
    "Doublet\nNSURF,4\nNCONFIG,2\nINFIN,0\nMAG,10\nFNUM,1\nSTOP,1\n"
    "WAVL,0.0005875618,0.0004861327,0.0006562725\nFIELD,0,5\nFIELD2,-7\n"
    "SURFACE,1\nCURV,0.016267992399593,0,12\n"
    "SURFACE,2\nCURV,-0.022401433691756,0,0\nTHICK,6\nGLASS,XA,1.5168,1.52237,1.51432\n"
    "SURFACE,3\nCURV,-0.0076958596275204,0,0\nTHICK,2.5\nGLASS,XB,1.6727,1.68749,1.66661\n"
    "SURFACE,4\nCURV,0,0,0\nTHICK,95\nGLASS, ,1.0\nCONFIG,2\nTHICK,50\nCONFIG,1\nENDFILE\n";
const char kDatDoublet[] =
    "Doublet\nDAT,0\n0,10,0,0\n0,1\n3,0,1,3,3\nskipped\n"
    "0.0005875618,0.0004861327,0.0006562725,0,0,1,1,1,0,0\n0,5,-7,0,0\nskipped\n"
    "S,,,0.016267992399593,0,0,0,1,1,1,0,12\n1,0,0,0,0,0,0,0,0,0,AIR,\n"
    "S,,,-0.022401433691756,6,0,0,1.5168,1.52237,1.51432,0,0\n1,0,0,0,0,0,0,0,0,0,XA,\n"
    "S,,,-0.0076958596275204,2.5,0,0,1.6727,1.68749,1.66661,0,0\n1,0,0,0,0,0,0,0,0,0,XB,\n"
    "S,,,0,95,0,0,1,1,1,0,0\n1,0,0,0,0,0,0,0,0,0,AIR,\n";

// A value left out of its line sets nothing: the lens is the one the file gives without that
// value, which for a keyword of one value is the file without the line (a beam left at the new
// lens's, no aperture of radius 0, no pickup from the object surface), and the lines that follow
// a surface or a configuration whose number was left out describe none of the lens's. A number
// that is no finite number ("nan"), and a wavelength that is no number a lens holds once it is
// in micrometres, are left out the same way.
TEST(ImportConsole, AValueLeftOutSetsNothingTheLensHad) {
    struct Case {
        const char* name;
        const char* file;  // its name, whose extension gives the kind
        std::string text;
        std::vector<std::pair<int, std::string>> damaged;  // lines (from 1) replaced
        std::vector<std::pair<int, std::string>> same;     // the same lens without the value
        const char* note;
    };
    const std::string triplet = fixture_text("cooke_triplet.seq");
    const std::string cylinder = fixture_text("cylinder_toroidal.zmx");
    const std::string achromat = fixture_text("achromat_old_names_utf8.zmx");
    const std::vector<Case> cases = {
        {"seq entrance pupil",
         "a.seq",
         triplet,
         {{3, "EPD 1e400"}},
         {{3, ""}},
         "Line 3: the EPD diameter 1e400 ignored"},
        {"seq aperture",
         "b.seq",
         triplet,
         {{11, "S 22.01359 3.25896 620603;CIR 1e400"}},
         {},
         "Line 11: the CIR radius 1e400 ignored"},
        {"seq glass code nan",
         "c.seq",
         triplet,
         {{11, "S 22.01359 3.25896 nan"}},
         {{11, "S 22.01359 3.25896"}},
         "Line 11: the S glass nan ignored (not a finite number)"},
        {"zmx entrance pupil",
         "d.zmx",
         cylinder,
         {{5, "ENPD 1e400"}},
         {{5, ""}},
         "Line 5: the ENPD diameter 1e400 ignored"},
        {"zmx thickness pickup",
         "e.zmx",
         cylinder,
         {{50, "  PZUP 1e400 1"}},
         {{50, ""}},
         "Line 50: the PZUP source 1e400 ignored"},
        // A pickup takes its source's thickness as it is or negated: one scaled otherwise is
        // left out, and the thickness the file gives stays.
        {"zmx thickness pickup scaled",
         "e2.zmx",
         cylinder,
         {{50, "  DISZ 93.45\n  PZUP 1 0.5"}},
         {},
         "Line 51: thickness pickup ignored (its factor 0.5 is not carried: a pickup takes 1 or "
         "-1)"},
        // So is one the file writes as no number (left out of its line, it would read as 1),
        // and one a bit from 1, named with every digit that tells it from 1; a curvature pickup
        // is held to the same, and the curvature its line gives stays.
        {"zmx thickness pickup factor no number",
         "e3.zmx",
         cylinder,
         {{50, "  DISZ 93.45\n  PZUP 1 nan"}},
         {},
         "Line 51: thickness pickup ignored (its factor is no number a lens holds: a pickup takes "
         "1 "
         "or -1)"},
        {"zmx thickness pickup factor beside 1",
         "e4.zmx",
         cylinder,
         {{50, "  DISZ 93.45\n  PZUP 1 1.0000000000000002"}},
         {},
         "Line 51: thickness pickup ignored (its factor 1.0000000000000002 is not carried: a "
         "pickup takes 1 or -1)"},
        {"zmx curvature pickup scaled",
         "e5.zmx",
         cylinder,
         {{56, "  CURV 0.0 4 1 0.5 0 \"\""}},
         {},
         "Line 56: curvature pickup ignored (its factor 0.5 is not carried: a pickup takes 1 or "
         "-1)"},
        {"zmx curvature pickup factor no number",
         "e6.zmx",
         cylinder,
         {{56, "  CURV 0.0 4 1 1e400 0 \"\""}},
         {},
         "Line 56: curvature pickup ignored (its factor is no number a lens holds: a pickup takes "
         "1 "
         "or -1)"},
        // A word where a pickup's number stands is named as no number, and the pickup is left
        // out as for any factor or offset the lens cannot hold; so is a pickup of the surface's
        // own value, which would add to itself.
        {"zmx thickness pickup factor a name",
         "e7.zmx",
         cylinder,
         {{50, "  DISZ 93.45\n  PZUP 1 abc"}},
         {},
         "Line 51: the PZUP factor abc ignored (not a number)\nLine 51: thickness pickup ignored "
         "(its "
         "factor is no number a lens holds: a pickup takes 1 or -1)"},
        {"zmx thickness pickup offset a name",
         "e8.zmx",
         cylinder,
         {{50, "  DISZ 93.45\n  PZUP 1 1 abc"}},
         {},
         "Line 51: the PZUP offset abc ignored (not a number)\nLine 51: thickness pickup ignored "
         "(its "
         "offset is no number a lens holds)"},
        {"zmx thickness pickup of its own surface",
         "e9.zmx",
         cylinder,
         {{50, "  DISZ 93.45\n  PZUP 2 1"}},
         {},
         "Line 51: thickness pickup ignored (it names its own surface)"},
        {"zmx curvature pickup of its own surface",
         "e10.zmx",
         cylinder,
         {{47, "  CURV 0.0 0 0 0 0 \"\"\n  CPKP 2 1"}},
         {},
         "Line 48: curvature pickup ignored (it names its own surface)"},
        {"zmx curvature solve picking up its own surface",
         "e11.zmx",
         cylinder,
         {{47, "  CURV 0.0 4 2 1 0 \"\""}},
         {},
         "Line 47: curvature pickup ignored (it names its own surface)"},
        {"card aperture",
         "f.txt",
         kCardDoublet,
         {{10, "CIR 1e400"}},
         {{10, ""}},
         "Line 10: the CIR radius 1e400 ignored"},
        {"card curvature pickup",
         "g.txt",
         kCardDoublet,
         {{12, "PCV -1e-400"}},
         {{12, ""}},
         "Line 12: the PCV surface -1e-400 ignored"},
        {"lns surface number",
         "h.len",
         kLnsDoublet,
         {{13, "SURFACE,1e400"}},
         {{13, "SURFACE,2"}, {14, ""}, {15, ""}, {16, ""}},
         "Line 13: the SURFACE surface number 1e400 ignored"},
        {"lns configuration number",
         "i.len",
         kLnsDoublet,
         {{25, "CONFIG,1e400"}},
         {},
         "Line 25: the CONFIG number 1e400 ignored"},
        {"lns wavelength in micrometres",
         "j.len",
         kLnsDoublet,
         {{8, "WAVL,1e99,0.0004861327,0.0006562725"}},
         // The new lens's wavelength keeps its place (a blank field, no wavelength, would not).
         {{8, "WAVL,0.00058756,0.0004861327,0.0006562725"}},
         "Line 8: the wavelength 1e+102 ignored"},
        // As there, the new lens's wavelength keeps the place of one left out, and what the
        // file gives per wavelength (a weight, the reference, an index) stays with the
        // wavelength it was given for.
        {"seq first wavelength",
         "l.seq",
         triplet,
         {{5, "WL 1e400 587.6 486.1"}},
         {{5, "WL 587.56 587.6 486.1"}},
         "Line 5: the WL wavelength 1e400 ignored"},
        {"seq reference wavelength",
         "m.seq",
         triplet,
         {{5, "WL 656.3 1e400 486.1"}},
         {{5, "WL 656.3 486.13 486.1"}},
         "Line 5: the WL wavelength 2 1e400 ignored"},
        {"zmx first wavelength",
         "o.zmx",
         achromat,
         {{11, "WAVL 1e400 0.5875618 0.6562725"}, {12, "WWGT 1 2 1"}},
         {{11, "WAVL 0.58756 0.5875618 0.6562725"}, {12, "WWGT 1 2 1"}},
         "Line 11: the WAVL wavelength 1e400 ignored"},
        {"card first wavelength",
         "n.txt",
         kCardDoublet,
         {{3, "WV 1e400 0.4861327 0.6562725 0"}},
         {{3, "WV 0.4861327 0.6562725 0"},
          {11, "GLASS XA 1.52237 1.51432"},
          {14, "GLASS XB 1.68 1.665"}},
         "Line 3: the WV wavelength 1e400 ignored"},
        // A wavelength of 0 or less, or a negative weight, is left out as WV and WW typed
        // leave it.
        {"seq wavelength of 0",
         "p.seq",
         triplet,
         {{5, "WL 656.3 0 486.1"}},
         {{5, "WL 656.3 486.13 486.1"}},
         "Line 5: Wavelength 2 is 0.48613, not 0: a wavelength lies above 0 and at most 100 "
         "micrometres (the "
         "new lens's)"},
        {"card negative wavelength",
         "q.txt",
         kCardDoublet,
         {{3, "WV -0.5875618 0.4861327 0.6562725 0"}},
         {{3, "WV 0.4861327 0.6562725 0"},
          {11, "GLASS XA 1.52237 1.51432"},
          {14, "GLASS XB 1.68 1.665"}},
         "Line 3: the wavelength -0.5875618 ignored (a wavelength lies above 0 and at most 100 "
         "micrometres)"},
        {"zmx negative weight",
         "r.zmx",
         achromat,
         {{12, "WWGT 1 -2 1"}},
         {{12, "WWGT 1 1 1"}},
         "Line 12: the weight -2 ignored (a weight is 0 or more)"},
        {"dat wavelength of 0",
         "s.dat",
         kDatDoublet,
         {{7, "0.0005875618,0,0.0006562725,0,0,1,1,1,0,0"}},
         {{7, "0.0005875618,0.00048613,0.0006562725,0,0,1,1,1,0,0"}},
         "Line 7: Wavelength 2 is 0.48613, not 0: a wavelength lies above 0 and at most 100 "
         "micrometres (the "
         "new lens's)"},
        // Beyond the range, or below it, the same at every way in: refused with the range, and
        // the wavelength kept in its place said as WV typed says it.
        {"len wavelength beyond the range",
         "s3.len",
         kLnsDoublet,
         {{8, "WAVL,5876,0.0004861327,0.0006562725"}},
         {{8, "WAVL,0.00058756,0.0004861327,0.0006562725"}},
         "Line 8: Wavelength 1 is 0.58756, not 5876000: a wavelength lies above 0 and at most "
         "100 micrometres "
         "(the new lens's)\n"},
        {"dat negative wavelength",
         "s4.dat",
         kDatDoublet,
         {{7, "0.0005875618,0.0004861327,-0.0006562725,0,0,1,1,1,0,0"}},
         {{7, "0.0005875618,0.0004861327,0.00065627,0,0,1,1,1,0,0"}},
         "Line 7: Wavelength 3 is 0.65627, not -0.6562725: a wavelength lies above 0 and at most "
         "100 micrometres "
         "(the new lens's)\n"},
        // The wavelength the lens keeps in the place of one left out is said as what it is.
        {"len wavelength that is no number",
         "s2.len",
         kLnsDoublet,
         {{8, "WAVL,0.0005875618,zz,0.0006562725"}},
         {{8, "WAVL,0.0005875618,0.00048613,0.0006562725"}},
         "Line 8: wavelength 2 of the lens stays 0.486130 micrometres, the new lens's, in place "
         "of the one left out\n"},
        // A line whose data no surface takes is named as it is counted.
        {"lns data of a surface left out",
         "t.len",
         kLnsDoublet,
         {{13, "SURFACE,-2"}},
         {{13, "SURFACE,2"}, {14, ""}, {15, ""}, {16, ""}},
         "Line 15: surface data ignored (the SURFACE line before it gives no surface)"},
        {"dat glass in no catalogue of no index",
         "u.dat",
         kDatDoublet,
         {{12, "S,,,-0.022401433691756,6,0,0,1,1,1,0,0"}},
         {{12, "S,,,-0.022401433691756,6,0,0,1,1,1,0,0"}, {13, "1,0,0,0,0,0,0,0,0,0,AIR,"}},
         "Line 13: Glass XA1 is in no catalogue"},
        {"dat wavelength",
         "k.dat",
         kDatDoublet,
         {{7, "1e400,0.0004861327,0.0006562725,0,0,1,1,1,0,0"}},
         {{7, "0.00058756,0.0004861327,0.0006562725,0,0,1,1,1,0,0"}},
         "Line 7: the field 1 1e400 ignored"},
    };
    tavo_test::TempTree tree;
    start_profile(tree);
    std::string lines;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        const std::string n = std::to_string(k);
        std::string bad = c.text;
        for (const auto& [number, line] : c.damaged) bad = with_line(bad, number, line);
        std::string same = c.text;
        for (const auto& [number, line] : c.same) same = with_line(same, number, line);
        const fs::path folder = tree.base() / ("case" + n);
        const std::string bad_path = tree.write_file(folder / "bad" / c.file, bad).string();
        const std::string same_path = tree.write_file(folder / "same" / c.file, same).string();
        lines += import_pair_lines(n, bad_path, same_path);
    }
    const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(tree, lines, 120);
    EXPECT_EQ(run.exit_code, 0);
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name);
        const ImportPairShown p = import_pair_shown(run.shown, std::to_string(k));
        expect_import_pair(p, c.note);
        EXPECT_NE(p.imported.find("The lens was imported from"), std::string::npos) << p.imported;
    }
}

// A line of a lens card or a ".len" file that gives less than its keyword takes (a glass tag
// without its glass, a field keyword or rectangle without its values, a value that is no number,
// a configuration the file does not declare or that cannot be known) is named with its line and
// what it lacks, and the lens is the one the file gives without the line: the surfaces after it
// keep the numbers the file gives them, and nothing it gave before is lost or written over.
TEST(ImportConsole, ALineThatGivesLessIsNamedAndTheRestOfTheLensStays) {
    struct Case {
        const char* name;
        const char* file;  // its name, whose extension gives the kind
        const char* text;
        std::vector<std::pair<int, std::string>> damaged;  // lines (from 1) replaced
        std::vector<std::pair<int, std::string>> same;     // the lens the file should give
        const char* note;
    };
    const std::vector<Case> cases = {
        // A glass tag alone still closes its surface: the lines after it describe the next.
        {"card glass tag alone",
         "a.txt",
         kCardDoublet,
         {{11, "GLASS"}},
         {{11, "AIR"}},
         "Line 11: the glass ignored (no name given; the surface keeps its medium)"},
        // An index where the glass's name stands that is no number is named as the index.
        {"card index of no number",
         "a2.txt",
         kCardDoublet,
         {{11, "GLASS 1.5e+x 1.52237 1.51432"}},
         {{11, "AIR"}},
         "Line 11: the index 1.5e+x ignored (not a number)"},
        {"card catalogue tag alone",
         "b.txt",
         kCardDoublet,
         {{14, "SCHOT"}},
         {{14, "AIR"}},
         "Line 14: the glass ignored (no name given; the surface keeps its medium)"},
        // FIELD2 alone gives no value of its own; the field FIELD's values give stands.
        {"len second field alone",
         "c.len",
         kLnsDoublet,
         {{10, "FIELD2"}},
         {{10, "FIELD2,0"}},
         "Line 10: the field ignored (no number given)"},
        {"len second field blank",
         "d.len",
         kLnsDoublet,
         {{10, "FIELD2, "}},
         {{10, "FIELD2,0"}},
         "Line 10: the field ignored (no number given)"},
        // Nor are FIELD's values lost where no FIELD2 line follows them.
        {"len first field alone", "c2.len", kLnsDoublet, {{10, ""}}, {{10, "FIELD2,0"}}, ""},
        // The line after OBJECT is its values, a first one that is no number among them.
        {"len object values with a bad first value",
         "e.len",
         kLnsDoublet,
         {{10, "FIELD2,-7\nOBJECT\nx,0.01"}},
         {{10, "FIELD2,-7\nOBJECT\n0,0.01"}},
         "Line 12: the object's first value x ignored (not a number)"},
        {"len object curvature no number",
         "f.len",
         kLnsDoublet,
         {{10, "FIELD2,-7\nOBJECT\n0,x,0.5"}},
         {{10, "FIELD2,-7\nOBJECT\n0,0,0.5"}},
         "Line 12: the object curvature x ignored (not a number)"},
        {"len decentre of no number",
         "g.len",
         kLnsDoublet,
         {{18, "CURV,-0.0076958596275204,0,0\nDECEN,x"}},
         {},
         "Line 19: the DECEN decentre x x ignored (not a number)"},
        {"len rectangle without its height",
         "h.len",
         kLnsDoublet,
         {{14, "CURV,-0.022401433691756,0,0\nRECT,5"}},
         {},
         "Line 15: the rectangular aperture ignored (its half height is not given)"},
        {"len rectangle without its width",
         "i.len",
         kLnsDoublet,
         {{14, "CURV,-0.022401433691756,0,0\nRECT,,5"}},
         {},
         "Line 15: the rectangular aperture ignored (its half width is not given)"},
        // A configuration the file does not declare is not the first: its lines are not read.
        {"len configuration not declared",
         "j.len",
         kLnsDoublet,
         {{3, "INFIN,0"}},
         {},
         "Line 25: configuration 2 ignored (the file declares 1; the lines after it are not "
         "read)"},
        {"len configuration not known",
         "k.len",
         kLnsDoublet,
         {{27, "CONFIG,x\nTHICK,40"}},
         {},
         "Line 28: the line ignored (the configuration of line 27 is not read)"},
    };
    tavo_test::TempTree tree;
    start_profile(tree);
    std::string lines;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        const std::string n = std::to_string(k);
        std::string bad = c.text;
        for (const auto& [number, line] : c.damaged) bad = with_line(bad, number, line);
        std::string same = c.text;
        for (const auto& [number, line] : c.same) same = with_line(same, number, line);
        const fs::path folder = tree.base() / ("case" + n);
        const std::string bad_path = tree.write_file(folder / "bad" / c.file, bad).string();
        const std::string same_path = tree.write_file(folder / "same" / c.file, same).string();
        lines += import_pair_lines(n, bad_path, same_path);
    }
    const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(tree, lines, 120);
    EXPECT_EQ(run.exit_code, 0);
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name);
        const ImportPairShown p = import_pair_shown(run.shown, std::to_string(k));
        expect_import_pair(p, c.note);
        EXPECT_NE(p.imported.find("The lens was imported from"), std::string::npos) << p.imported;
    }
}

// A value beyond the range a lens holds it to (a curvature above 1e40, a radius below 1e-40, a
// beam radius below 1e-39, the stop, a solve or a pickup on the object surface), though a number a
// lens may hold, is refused on the way into the lens as a typed one is: in every kind of file the
// note names the line and the value, the rest of the line is read, and the lens is the one the file
// gives without the value. Saved, it opens again as it listed.
TEST(ImportConsole, AValueBeyondItsRangeIsLeftOutAndTheLensSavesAsItLists) {
    struct Case {
        const char* name;
        const char* file;  // its name, whose extension gives the kind
        std::string text;
        int line;
        const char* out_of_range;
        const char* left_out;  // the same line without the value
        const char* note;
    };
    const std::string triplet = fixture_text("cooke_triplet.seq");
    const std::string cylinder = fixture_text("cylinder_toroidal.zmx");
    const Case cases[] = {
        {"zmx curvature", "a.zmx", cylinder, 27, "  CURV 1e41 0 0 0 0 \"\"", "",
         "Line 27: The curvature 1e+41 is not taken"},
        {"zmx entrance pupil", "b.zmx", cylinder, 5, "ENPD 1e-45", "",
         "Line 5: The entrance beam radius 5e-46 is not taken"},
        {"seq radius", "c.seq", triplet, 11, "S 1e-41 3.25896 620603", "S 0 3.25896 620603",
         "Line 11: The radius 1e-41 is not taken"},
        {"seq entrance pupil", "d.seq", triplet, 3, "EPD 2e-45", "",
         "Line 3: The entrance beam radius 1e-45 is not taken"},
        {"card curvature", "e.txt", kCardDoublet, 12, "CV 1e41 -1", "CV 0 -1",
         "Line 12: The curvature 1e+41 is not taken"},
        {"card radius", "f.txt", kCardDoublet, 7, "RD -1e-41", "",
         "Line 7: The radius -1e-41 is not taken"},
        {"card beam radius", "g.txt", kCardDoublet, 4, "OBJ 1e18 1e-45", "OBJ 1e18",
         "Line 4: The entrance beam radius 1e-45 is not taken"},
        {"len curvature", "h.len", kLnsDoublet, 12, "CURV,1e41,0,12", "CURV,0,0,12",
         "Line 12: The curvature 1e+41 is not taken"},
        {"dat curvature", "i.dat", kDatDoublet, 10, "S,,,-1e41,0,0,0,1,1,1,0,12",
         "S,,,0,0,0,0,1,1,1,0,12", "Line 10: The curvature -1e+41 is not taken"},
        // Nor does it take a solve or a pickup.
        {"seq solve on the object", "m.seq", triplet, 10, "SO 0.0 1e10;PIM", "SO 0.0 1e10",
         "Line 10: A solve cannot be put on the object surface (surface 0)"},
        {"card pickup on the object", "n.txt", kCardDoublet, 5, "PTH 1", "",
         "Line 5: A pickup cannot be put on the object surface"},
        // A model glass of an index no glass has leaves the surface's medium, as typed.
        {"zmx model glass index", "o.zmx", cylinder, 41, "  GLAS ZZZ 0 0 1.0e-25 40", "",
         "Line 41: An index must be at least 1e-20: the index is not taken"},
        {"len model glass indices", "p.len", kLnsDoublet, 16, "GLASS,XA,1e-25,1e-25,1e-25", "",
         "Line 16: An index must be at least 1e-20: the index is not taken"},
        // A glass no catalogue holds, of which the file gives no index, leaves the surface's
        // medium: its line is named among those not used, in every kind of file.
        {"zmx glass in no catalogue", "q.zmx", cylinder, 41, "  GLAS MYG 1 0 0 50", "",
         "Line 41: surface 1: glass MYG is in no catalogue"},
        {"zmx glass name alone", "r.zmx", cylinder, 41, "  GLAS MYG", "",
         "Line 41: surface 1: glass MYG is in no catalogue"},
        {"seq glass in no catalogue", "s.seq", triplet, 11, "S 100 3 NOSUCHGL", "S 100 3",
         "Line 11: surface 1: glass NOSUCHGL is in no catalogue"},
        {"card glass in no catalogue", "t.txt", kCardDoublet, 11, "GLASS NOSUCH", "AIR",
         "Line 11: Glass NOSUCH is in no catalogue: the medium is air"},
        {"len glass in no catalogue", "u.len", kLnsDoublet, 16, "GLASS,NOSUCH", "",
         "Line 16: Glass NOSUCH1 is in no catalogue"},
        {"zmx glass of no name", "y.zmx", cylinder, 41, "  GLAS", "",
         "Line 41: surface 1: GLAS gives no glass name; the medium is kept"},
        // A SURF line that names no surface opens none: the lines under it go to no surface.
        {"zmx data under SURF -1.5", "v.zmx", cylinder, 59, "  DISZ 0\nSURF -1.5\n  DISZ 8",
         "  DISZ 0", "Line 61: DISZ 8 is under no surface and is not used"},
        // A negative number opens the surface after the current one.
        {"zmx SURF -1", "va.zmx", cylinder, 59, "  DISZ 0\nSURF -1\n  DISZ 8",
         "  DISZ 0\nSURF 4\n  DISZ 8", ""},
        {"zmx SURF of no number", "w.zmx", cylinder, 53, "SURF abc\n  DISZ 8", "",
         "Line 53: abc is no surface number; the lines up to the next SURF are not used"},
        {"zmx SURF without its number", "x.zmx", cylinder, 59, "  DISZ 0\nSURF\n  CURV 0.5",
         "  DISZ 0", "Line 60: SURF gives no surface number"},
        // Nor does a second SURF of a number: its lines would write over the first's surface.
        {"zmx SURF given twice", "z.zmx", cylinder, 53, "SURF 1\n  CURV 0.5\n  DISZ 40", "",
         "Line 53: surface 1 was opened on line 24 already; the lines up to the next SURF are "
         "not used\nLine 54: CURV 0.5 is under no surface and is not used\nLine 55: DISZ 40 is "
         "under no surface and is not used\n"},
        // The object surface is never the stop, as AST typed there is refused.
        {"seq stop on the object", "k.seq", triplet, 10, "SO 0.0 1e10;STO", "SO 0.0 1e10",
         "Line 10: The aperture stop cannot be surface 0, the object surface: it stays at "
         "surface 1"},
        {"card stop on the object", "l.txt", kCardDoublet, 5, "AST", "",
         "Line 5: The aperture stop cannot be surface 0, the object surface: it stays at "
         "surface 1"},
        // The beam radius is the product of a value of line 3 and one of line 4.
        {"dat beam radius from the header", "j.dat", kDatDoublet, 3, "0,2e-40,0,0", "0,0,0,0",
         "Line 4: The entrance beam radius 2e-40 is not taken"},
    };
    const std::string listing = std::string(kListing) + "list_special 0 0 0 0\n";
    tavo_test::TempTree tree;
    start_profile(tree);
    // Each import after the first asks whether to save the lens in hand.
    const std::string first = tree.write_file("first.seq", triplet).string();
    std::string lines = "import_lens \"" + first + "\"\n";
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        const std::string n = std::to_string(k);
        const fs::path folder = tree.base() / ("case" + n);
        const std::string bad =
            tree.write_file(folder / "bad" / c.file, with_line(c.text, c.line, c.out_of_range))
                .string();
        const std::string same =
            tree.write_file(folder / "same" / c.file, with_line(c.text, c.line, c.left_out))
                .string();
        lines += import_pair_lines(n, bad, same, listing,
                                   "save_as \"" + folder.string() + "\" saved\nopen \"" +
                                       folder.string() + "\" saved no\n" + mark("reopened" + n) +
                                       listing);
    }
    const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(tree, lines, 120);
    EXPECT_EQ(run.exit_code, 0);
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name);
        const std::string n = std::to_string(k);
        const ImportPairShown p = import_pair_shown(run.shown, n);
        expect_import_pair(p, c.note);
        EXPECT_NE(p.imported.find("The lens was imported from"), std::string::npos) << p.imported;
        const std::string reopened =
            tavo_test::shown_between(run.shown, "==reopened" + n + "==\n", "==same" + n + "==");
        EXPECT_NE(p.listed.find("FIRST ORDER DATA"), std::string::npos) << p.listed;
        EXPECT_EQ(reopened, p.listed);
        EXPECT_EQ(reopened.find("not taken"), std::string::npos) << reopened;
    }
}

// A .len/.lns line the reader repairs before it runs (air written as a glass of no name, the end,
// the object and ray sections) is found as the reader reads its keyword: in small letters, after
// blanks. Each case imports as the file written in capitals does, with the same notes, and no
// line of it is lost.
TEST(ImportConsole, ALnsLineIsRepairedHoweverItsKeywordIsWritten) {
    struct Case {
        const char* name;
        int line;             // the line (from 1) replaced
        const char* written;  // as the file writes it
        const char* capitals;
        int not_used;  // lines counted as not used
    };
    const Case cases[] = {
        {"air in small letters", 24, "glass, ,1.0", "GLASS, ,1.0", 1},
        {"air after blanks", 24, "  GLASS, ,1.0", "GLASS, ,1.0", 1},
        {"the end in small letters", 28, "endfile\nTHICK,7", "ENDFILE\nTHICK,7", 2},
        {"the object section", 10, "FIELD2,-7\n object\n0,0.01,0", "FIELD2,-7\nOBJECT\n0,0.01,0",
         1},
        {"the ray section", 28, "Ray\n0,0,0,5,0,0,0,2\nENDFILE", "RAY\n0,0,0,5,0,0,0,2\nENDFILE",
         1},
    };
    tavo_test::TempTree tree;
    start_profile(tree);
    // Each import after the first asks whether to save the lens in hand.
    const std::string first = tree.write_file("first.len", kLnsDoublet).string();
    std::string lines = "import_lens \"" + first + "\"\n";
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        const std::string n = std::to_string(k);
        const fs::path folder = tree.base() / ("case" + n);
        const std::string written =
            tree.write_file(folder / "written" / "d.len", with_line(kLnsDoublet, c.line, c.written))
                .string();
        const std::string capitals = tree.write_file(folder / "capitals" / "d.len",
                                                     with_line(kLnsDoublet, c.line, c.capitals))
                                         .string();
        lines += import_pair_lines(n, written, capitals);
    }
    const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(tree, lines, 120);
    EXPECT_EQ(run.exit_code, 0);
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].name);
        const ImportPairShown p = import_pair_shown(run.shown, std::to_string(k));
        // The notes up to the file's name, which differs.
        const auto notes = [](const std::string& imported) {
            return imported.substr(0, imported.find("The lens was imported from"));
        };
        EXPECT_EQ(notes(p.imported), notes(p.imported_same));
        expect_import_pair(p, "");
        // The line of the file's second configuration, and one after its ENDFILE, are the only
        // ones counted as not used.
        const std::string counted =
            "Lines of the file not used: " + std::to_string(cases[k].not_used) + ".";
        EXPECT_NE(p.imported.find(counted), std::string::npos) << p.imported;
        EXPECT_NE(p.listed.find("IMS=   4"), std::string::npos) << p.listed;
    }
}

// A .len/.lns GLASS line and a .dat medium line name the medium in front of their surface: a
// catalogue glass named however the line parts its fields is that glass, a name the catalogues
// hold only without a maker's prefix is that one, and a glass no catalogue holds is named with
// its line. Data a surface line gives for the space in front of surface 1 (the object distance,
// which the conjugates give) or in front of the object are named as not used; nothing of them
// lands on another surface.
TEST(ImportConsole, ASurfaceDataLineLandsOnItsSurfaceOrIsNamed) {
    struct Case {
        const char* name;
        const char* file;
        std::string text;
        int line;
        const char* replaced;  // the line, or several, that replace it
        const char* note;      // "" when the file is read whole
        const char* listed;    // what the listing shows
    };
    const Case cases[] = {
        {"catalogue glass after commas", "a.lns", kLnsDoublet, 16, "GLASS,N-BK7,0", "", "N-BK7"},
        {"catalogue glass after blanks", "b.lns", kLnsDoublet, 16, "GLASS N-BK7 0", "", "N-BK7"},
        {"catalogue glass after a star", "c.len", kLnsDoublet, 16, "glass,*n-bk7", "", "N-BK7"},
        {"catalogue glass, blank and comma", "d.len", kLnsDoublet, 16, "GLASS N-BK7,0", "",
         "N-BK7"},
        {"dat catalogue glass", "e.dat", kDatDoublet, 13, "1,0,0,0,0,0,0,0,0,0,N-BK7,", "",
         "N-BK7"},
        {"glass in no catalogue", "f.lns", kLnsDoublet, 16, "GLASS,Q-NOGLASS,0",
         "Line 16: ", "IMS=   4"},
        {"thickness in front of surface 1", "g.lns", kLnsDoublet, 12,
         "CURV,0.016267992399593,0,12\nTHICK,50",
         "Line 13: thickness ignored (the object distance is taken from the conjugates, not from "
         "this line)",
         "IMS=   4"},
        {"thickness in front of the object", "h.lns", kLnsDoublet, 11,
         "SURFACE,0\nTHICK,5\nSURFACE,1",
         "Line 12: thickness ignored (there is no space in front of the object surface)",
         "IMS=   4"},
        {"glass in front of the object", "i.lns", kLnsDoublet, 11,
         "SURFACE,0\nGLASS,N-BK7\nSURFACE,1",
         "Line 12: glass ignored (there is no medium in front of the object surface)", "IMS=   4"},
    };
    tavo_test::TempTree tree;
    start_profile(tree);
    const std::string first = tree.write_file("first.len", kLnsDoublet).string();
    std::string lines = "import_lens \"" + first + "\"\n";
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        const std::string n = std::to_string(k);
        const std::string path = tree.write_file(tree.base() / ("case" + n) / c.file,
                                                 with_line(c.text, c.line, c.replaced))
                                     .string();
        lines += mark("case" + n) + "import_lens \"" + path + "\"\nno\n" + mark("listed" + n) +
                 kListing + mark("end" + n);
    }
    const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(tree, lines, 120);
    EXPECT_EQ(run.exit_code, 0);
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name);
        const std::string n = std::to_string(k);
        const std::string imported =
            tavo_test::shown_between(run.shown, "==case" + n + "==\n", "==listed" + n + "==");
        const std::string listed =
            tavo_test::shown_between(run.shown, "==listed" + n + "==\n", "==end" + n + "==");
        EXPECT_NE(imported.find("The lens was imported from"), std::string::npos) << imported;
        if (std::string(c.note).empty()) {
            // Its second configuration is all the file gives that the lens does not hold.
            const std::string other =
                "Line 26 is not read: it describes configuration 2 (line 25), and a lens holds one "
                "configuration, the first\n";
            std::string rest = imported;
            const std::size_t at = rest.find(other);
            if (at != std::string::npos) rest.erase(at, other.size());
            EXPECT_EQ(rest.find("Line "), std::string::npos) << imported;
            // That line is counted as not used, as every line said as not read is.
            if (at != std::string::npos) {
                EXPECT_NE(imported.find("Lines of the file not used: 1."), std::string::npos)
                    << imported;
            } else {
                EXPECT_EQ(imported.find("not used"), std::string::npos) << imported;
            }
        } else {
            EXPECT_NE(imported.find(c.note), std::string::npos) << imported;
            // The line named and the second configuration's.
            EXPECT_NE(imported.find("Lines of the file not used: 2."), std::string::npos)
                << imported;
        }
        EXPECT_NE(listed.find(c.listed), std::string::npos) << listed;
        // A line left out touches no other surface: the lens is the file's without it.
        if (std::string(c.file).find(".lns") != std::string::npos && !std::string(c.note).empty()) {
            EXPECT_EQ(listed.find("N-BK7"), std::string::npos) << listed;
        }
    }
    // The object distance stays the one the doublet's file gives (none: a new lens's), not the
    // thickness written in front of surface 1 or of the object.
    for (const std::size_t k : {std::size_t{6}, std::size_t{7}}) {
        const std::string n = std::to_string(k);
        const std::string listed =
            tavo_test::shown_between(run.shown, "==listed" + n + "==\n", "==end" + n + "==");
        EXPECT_NE(listed.find(" OBJ       --        1.0000e+20 "), std::string::npos) << listed;
    }
}

// Every kind of foreign file is read under the limit every file the program reads is held to: a
// line of more than 65536 characters refuses the file at once with its reason, whichever reader
// the kind chooses, and the lens in hand stays. A line of 65536 characters is read.
TEST(ImportConsole, ALineLongerThanAnyFileMayHoldRefusesTheFileOfEveryKind) {
    struct Case {
        const char* file;
        const char* kind;  // import_lens's first argument
        std::string text;
        int line;  // the line (from 1) the long line goes before
        std::string long_line;
    };
    const std::string tail(70001, 'x');
    const Case cases[] = {
        {"a.seq", "0", fixture_text("cooke_triplet.seq"), 4, "! " + tail},
        {"b.seq", "3", fixture_text("cooke_triplet.seq"), 4, "! " + tail},
        {"c.zmx", "4", fixture_text("cylinder_toroidal.zmx"), 4, "NOTE 0 " + tail.substr(5)},
        {"d.txt", "1", kCardDoublet, 4, "; " + tail},
        {"e.len", "2", kLnsDoublet, 4, "NOTE," + tail.substr(3)},
        {"f.dat", "2", kDatDoublet, 6, std::string(70003, 'x')},
    };
    tavo_test::TempTree tree;
    start_profile(tree);
    const fs::path kept = tree.base() / "kept.len";
    fs::copy_file(TAVO_INSTALL_DIR "/public/len/cooke_triplet.len", kept);
    std::string lines = "open \"" + kept.string() + "\" * no\n" + mark("before") + kListing;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        ASSERT_EQ(c.long_line.size(), 70003u) << c.file;
        std::string text = c.text;
        std::size_t at = 0;
        for (int line = 1; line < c.line; ++line) at = text.find('\n', at) + 1;
        text.insert(at, c.long_line + "\n");
        const std::string path = tree.write_file(c.file, text).string();
        lines += mark("case" + std::to_string(k)) + "import_lens " + c.kind + " \"" + path + "\"\n";
    }
    std::string longest = fixture_text("cooke_triplet.seq");
    longest.insert(longest.find('\n') + 1, "! " + std::string(65534, 'x') + "\n");
    const std::string read = tree.write_file("longest.seq", longest).string();
    lines += mark("after") + kListing + mark("longest") + "import_lens \"" + read + "\"\nno\n" +
             mark("end");
    const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(tree, lines, 120);
    EXPECT_EQ(run.exit_code, 0);
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].file);
        const std::string n = std::to_string(k);
        const std::string next =
            k + 1 < std::size(cases) ? "==case" + std::to_string(k + 1) : std::string("==after");
        const std::string shown = tavo_test::shown_between(run.shown, "==case" + n + "==\n", next);
        EXPECT_NE(shown.find((tree.base() / cases[k].file).string() +
                             " cannot be read: one of its lines is longer than 65536 characters"),
                  std::string::npos)
            << shown;
        EXPECT_EQ(shown.find("imported from"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("Save it?"), std::string::npos) << shown;
    }
    EXPECT_EQ(tavo_test::shown_between(run.shown, "==after==\n", "==longest"),
              tavo_test::shown_between(run.shown, "==before==\n", "==case0"));
    const std::string longest_shown = tavo_test::shown_between(run.shown, "==longest==\n", "==end");
    EXPECT_NE(longest_shown.find("The lens was imported from " + read), std::string::npos)
        << longest_shown.substr(0, 2000);
}

// A file whose lens has more surfaces than the program holds is refused before anything of it
// is read, whatever its kind: the lens in hand, its name and its file stay, and file_save
// writes that lens to its own file.
TEST(ImportConsole, ALensLargerThanTheProgramHoldsIsRefusedInEveryKind) {
    std::string card = "LENS\nMany\nWV 0.5876 0\nOBJ 1e18 10\nTH 1e20\nAIR\n";
    std::string lns = "Many\nNSURF,3\nINFIN,1\nSTOP,1\nWAVL,0.0005876\n";
    std::string dat =
        "Many\nDAT,0\n0,10,0,0\n0,1\n13,0,1,1,1\nskipped\n"
        "0.0005875618,0,0,0,0,1,0,0,0,0\n0,5,0,0,0\nskipped\n";
    for (int s = 1; s <= 14; ++s) {
        card += "RD 50\nTH 2\nAIR\n";
        // The count says 3; the surfaces the file describes say more.
        lns += "SURFACE," + std::to_string(s) + "\nCURV,0.01,0,10\nTHICK,2\n";
        dat += "S,,,0.01,2,0,0,1,1,1,0,12\n1,0,0,0,0,0,0,0,0,0,AIR,\n";
    }
    // SURFACE lines written as the reader still takes them: blanks, a star, lower case.
    std::string spaced = "Many\nWAVL,0.55\nEPR,5\n";
    std::string starred = spaced;
    std::string leading = spaced;
    for (int s = 1; s <= 20; ++s) {
        const std::string n = std::to_string(s);
        spaced += "SURFACE " + n + "\nCURV 0.01\nTHICK 1\n";
        starred += "surface*" + n + "\nCURV,0.01\nTHICK,1\n";
        leading += " SURFACE," + n + "\nCURV,0.01\nTHICK,1\n";
    }
    struct Case {
        const char* file;
        std::string text;
        const char* surfaces;
    };
    const Case cases[] = {
        {"spaced.lns", spaced, "a lens of 20 surfaces"},
        {"starred.lns", starred, "a lens of 20 surfaces"},
        {"leading.lns", leading, "a lens of 20 surfaces"},
        {"many.txt", card, "a lens of 15 surfaces"},
        {"many.len", lns, "a lens of 14 surfaces"},
        {"many.lns", "Many\nNSURF,20\nSURFACE,1\nCURV,0.01,0,10\n", "a lens of 21 surfaces"},
        // Named as the file asks for it, however many more than the program holds.
        {"more.lns", "Many\nNSURF,5000000\nSURFACE,1\nCURV,0.01,0,10\n",
         "a lens of 5000001 surfaces"},
        {"most.lns", "Many\nNSURF,3\nSURFACE,1\nSURFACE,1e12\nCURV,0.01,0,10\n",
         "a lens of 1000000000000 surfaces"},
        {"more.dat", dat.substr(0, dat.find("13,")) + "3000000" + dat.substr(dat.find("13,") + 2),
         "a lens of 3000001 surfaces"},
        {"many.dat", dat, "a lens of 14 surfaces"},
        {"too_many_surfaces.seq", fixture_text("too_many_surfaces.seq"), "a lens of"},
        {"too_many_surfaces.zmx", fixture_text("too_many_surfaces.zmx"), "a lens of"},
    };
    tavo_test::TempTree tree;
    start_profile(tree);
    const fs::path kept = tree.base() / "kept.len";
    fs::copy_file(TAVO_INSTALL_DIR "/public/len/cooke_triplet.len", kept);
    const std::string before = tavo_test::read_file(kept);
    std::string lines = "open \"" + kept.string() + "\" * no\n" + mark("before") + kListing;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const std::string path = tree.write_file(cases[k].file, cases[k].text).string();
        lines += mark("case" + std::to_string(k)) + "import_lens \"" + path + "\"\n";
    }
    lines += mark("after") + kListing + mark("save") + "file_save\n" + mark("end");
    const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(tree, lines, 120);
    EXPECT_EQ(run.exit_code, 0);
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.file);
        const std::string n = std::to_string(k);
        const std::string next =
            k + 1 < std::size(cases) ? "==case" + std::to_string(k + 1) : std::string("==after");
        const std::string shown = tavo_test::shown_between(run.shown, "==case" + n + "==\n", next);
        EXPECT_NE(shown.find((tree.base() / c.file).string() + " describes " + c.surfaces),
                  std::string::npos)
            << shown;
        EXPECT_NE(shown.find("this program holds at most 12. The lens is unchanged"),
                  std::string::npos)
            << shown;
        EXPECT_EQ(shown.find("Save it?"), std::string::npos) << shown;
    }
    EXPECT_EQ(tavo_test::shown_between(run.shown, "==after==\n", "==save"),
              tavo_test::shown_between(run.shown, "==before==\n", "==case0"));
    const std::string saved = tavo_test::shown_between(run.shown, "==save==\n", "==end");
    EXPECT_NE(saved.find("Lens file " + kept.string() + " saved"), std::string::npos) << saved;
    EXPECT_EQ(tavo_test::read_file(kept), before);
}

// A plain text is no lens of any kind: import_lens of each kind, the import dialog and
// insert_file refuse it with what the kind lacks, ask nothing, and the lens opened before is
// the lens listed and saved afterwards. So is the lens after a file that fails once read.
TEST(ImportConsole, AFileOfNoLensIsRefusedByEveryWayInAndTheLensStays) {
    tavo_test::TempTree tree;
    start_profile(tree);
    const fs::path kept = tree.base() / "kept.len";
    fs::copy_file(TAVO_INSTALL_DIR "/public/len/cooke_triplet.len", kept);
    const std::string before = tavo_test::read_file(kept);
    const std::string notes = "Notes on the triplet\nLenses are made of glass\n\nS is no surface\n";
    // A lens the set-up refuses once the file is read: its stop where the axial ray crosses.
    const char* const zero_stop =
        "VERS 1\nENPD 20\nSURF 0\n  DISZ INFINITY\nSURF 1\n  CURV 0.02\n  DISZ 5\n"
        "  GLAS N-BK7\nSURF 2\n  CURV -0.02\n  TPYH 0\nSURF 3\n  STOP\n  DISZ 10\nSURF 4\n";
    struct Case {
        const char* file;
        const char* typed;  // '@' the file
        const char* refusal;
        const char* text = nullptr;  // the notes when null
    };
    const Case cases[] = {
        // A file read whole whose lens fails after: the lens in hand comes back.
        {"B.zmx", "import_lens 4 \"@\"\n", "Zero axial ray height at the aperture stop, surface 3",
         zero_stop},
        {"B.zmx", "import_lens \"@\"\n", "Zero axial ray height at the aperture stop, surface 3",
         zero_stop},
        {"A.txt", "import_lens \"@\"\n", "@ is no lens-card file"},
        {"A.txt", "import_lens_dialog\n@\n", "@ is no lens-card file"},
        {"A.seq", "import_lens \"@\"\n", "@ is no .seq lens file"},
        {"A.txt", "import_lens 4 \"@\"\n", "@ is no .zmx lens file"},
        {"A.lns", "import_lens \"@\"\n", "@ is no .len or .lns lens file"},
        {"A.dat", "import_lens \"@\"\n", "@ is no .dat lens file"},
        {"A.txt", "insert_file \"@\"\n", "This is not a lens file"},
    };
    std::string lines = "open \"" + kept.string() + "\" * no\n" + mark("before") + kListing;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const std::string path =
            tree.write_file(cases[k].file, cases[k].text != nullptr ? cases[k].text : notes)
                .string();
        std::string typed = cases[k].typed;
        typed.replace(typed.find('@'), 1, path);
        lines += mark("case" + std::to_string(k)) + typed;
    }
    lines += mark("after") + kListing + mark("save") + "file_save\n" + mark("end");
    const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(tree, lines, 120);
    EXPECT_EQ(run.exit_code, 0);
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.typed);
        const std::string n = std::to_string(k);
        const std::string next =
            k + 1 < std::size(cases) ? "==case" + std::to_string(k + 1) : std::string("==after");
        const std::string shown = tavo_test::shown_between(run.shown, "==case" + n + "==\n", next);
        std::string refusal = c.refusal;
        if (const std::size_t at = refusal.find('@'); at != std::string::npos)
            refusal.replace(at, 1, (tree.base() / c.file).string());
        EXPECT_NE(shown.find(refusal), std::string::npos) << shown;
        EXPECT_EQ(shown.find("imported from"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("inserted"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("Save it?"), std::string::npos) << shown;
    }
    const std::string listed_before =
        tavo_test::shown_between(run.shown, "==before==\n", "==case0");
    const std::string listed_after = tavo_test::shown_between(run.shown, "==after==\n", "==save");
    EXPECT_EQ(listed_after, listed_before);
    const std::string saved = tavo_test::shown_between(run.shown, "==save==\n", "==end");
    EXPECT_NE(saved.find("Lens file " + kept.string() + " saved"), std::string::npos) << saved;
    EXPECT_EQ(tavo_test::read_file(kept), before);
}

// A name typed in the import dialog without an extension gets the lens files' extension, as in
// the Open dialog, under the filter of any name; a file there of the name as typed is taken as
// it is.
TEST(ImportConsole, TheImportDialogCompletesATypedNameAsTheOpenDialogDoes) {
    const std::string card =
        "LENS\nKQD00 Doublet\nWV 0.5875618 0.4861327 0.6562725 0\nOBJ 1e18 10\nTH 1e20\nAIR\n"
        "RD 61.47\nTH 6\nAST\nGLASS XA 1.5168 1.52237 1.51432\nRD -44.64\nTH 2.5\n"
        "GLASS XB 1.6727 1.68 1.665\nRD -129.94\nTH 95\nAIR\n";
    struct Case {
        const char* typed;
        const char* file;  // what is there, below DIR
        const char* imported;
    };
    const Case cases[] = {
        {"W/DIR/nm", "nm.len", "W/DIR/nm.len"},
        {"W/DIR/plain", "plain", "W/DIR/plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        tavo_test::TempTree tree;
        start_profile(tree);
        tree.write_file(fs::path("W/DIR") / c.file, card);
        const std::string lines = "import_lens_dialog\n" + (tree.base() / c.typed).string() + "\n" +
                                  mark("listed") + kListing;
        const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(tree, lines, 60);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_NE(run.shown.find("The lens was imported from " +
                                 (tree.base() / c.imported).string() + "\n"),
                  std::string::npos)
            << run.shown;
        EXPECT_NE(run.shown.find("IMS=   4  WV=   3"), std::string::npos) << run.shown;
    }
}

// A thickness pickup's offset is held with it, as the file adds it to the source's thickness
// taken as it is or negated: the lens saved holds the pickup with that offset.
TEST(ImportConsole, AThicknessPickupKeepsItsOffset) {
    const struct {
        const char* line;
        const char* saved;
    } cases[] = {
        {"  PZUP 1 1 0.5", "\nPK TH   -1 0.5\n"},
        {"  PZUP 1 -1 -2.25", "\nPK THM  -1 -2.25\n"},
    };
    const std::string cylinder = fixture_text("cylinder_toroidal.zmx");
    tavo_test::TempTree tree;
    start_profile(tree);
    std::string lines;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const std::string n = std::to_string(k);
        const std::string file =
            tree.write_file("p" + n + ".zmx",
                            with_line(cylinder, 50, std::string("  DISZ 93.45\n") + cases[k].line))
                .string();
        lines += "import_lens \"" + file + "\"\nsave_as \"" + tree.base().string() + "\" \"saved" +
                 n + "\"\n";
    }
    const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(tree, lines, 60);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.shown.find("pickup ignored"), std::string::npos) << run.shown;
    EXPECT_EQ(run.shown.find("rror"), std::string::npos) << run.shown;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].line);
        const std::string saved =
            tavo_test::read_file(tree.base() / ("saved" + std::to_string(k) + ".len"));
        EXPECT_NE(saved.find(cases[k].saved), std::string::npos) << saved;
    }
}

// What a line gives beyond what its keyword reads, or what a file holds past the lens it
// describes, is said with its line and changes nothing: the lens is the one the file gives
// without it. A word where a number stands before a glass in its own place is no glass.
TEST(ImportConsole, WhatALineOrTheFileGivesBeyondTheLensIsSaidAndChangesNothing) {
    struct Case {
        const char* name;
        const char* file;
        std::string text;
        std::vector<std::pair<int, std::string>> damaged;  // lines (from 1) replaced
        std::vector<std::pair<int, std::string>> same;     // the lens the file should give
        const char* note;
    };
    const std::string triplet = fixture_text("cooke_triplet.seq");
    const std::string achromat = fixture_text("achromat_old_names_utf8.zmx");
    const auto blank_lines = [](int from, int to) {
        std::vector<std::pair<int, std::string>> blank;
        for (int k = from; k <= to; ++k) blank.emplace_back(k, "");
        return blank;
    };
    const auto with_first = [](std::vector<std::pair<int, std::string>> lines,
                               std::pair<int, std::string> first) {
        lines.front() = std::move(first);
        return lines;
    };
    // Surface 1's glass on line 8 (the lens card), line 9 (".len") and line 13 (".dat").
    const std::string card =
        "LENS\nSinglet\nWV 0.5876 0\nTH 1e20\nAIR\nRD 50\nTH 5\nSCHOT N-BK7\nRD -50\nTH "
        "45\nAIR\n";
    const std::string len =
        "Singlet\nNSURF,3\nWAVL,0.0005876\nSTOP,1\nSURFACE,1\nCURV,0.02,0,10\nSURFACE,2\n"
        "THICK,5\nGLASS,N-BK7\nCURV,-0.02,0,10\nSURFACE,3\nTHICK,45\nENDFILE\n";
    const std::string dat =
        "Singlet\nDAT,0\n0,0,0,0\n0,0\n2,0,1,1,1\n-\n0.0005876,0,0,0,0,1,0,0,0,0\n0,0,0,0,0\n-\n"
        "S,,,0.02,0,0,0,1,1,1,0,0\n1,0,0,0,0,0,0,0,0,0,AIR,\nS,,,-0.02,5,0,0,1.5168,1.5168,1.5168,"
        "0,0\n1,0,0,0,0,0,0,0,0,0,N-BK7,\nS,,,0,45,0,0,1,1,1,0,0\n1,0,0,0,0,0,0,0,0,0,AIR,\n";
    const std::vector<Case> cases = {
        {"seq word for the radius before the glass",
         "a.seq",
         triplet,
         {{13, "S x 0.99997 N-BK7"}},
         {{13, "S 0 0.99997 N-BK7"}},
         "Line 13: the S radius x ignored (not a number)"},
        {"seq word for the radius before a glass code",
         "a2.seq",
         triplet,
         {{13, "S x 0.99997 620364"}},
         {{13, "S 0 0.99997 620364"}},
         "Line 13: the S radius x ignored (not a number)"},
        {"seq words after the glass",
         "b.seq",
         triplet,
         {{11, "S 22.01359 3.25896 620603 junk 5"}},
         {},
         "Line 11: the words junk 5 ignored (nothing follows a surface line's glass)"},
        {"seq lines after GO",
         "c.seq",
         triplet,
         {{18, "GO\nS 30 3 N-BK7\n\nWL 500"}},
         {},
         "Lines 19 to 21 (2 lines) are not read: GO on line 18 ends the lens"},
        {"seq surface line after the image surface",
         "d.seq",
         triplet,
         {{17, "SI 0.0 0.0\nS 30 3 N-BK7\nK -1"}},
         {{17, "SI 0.0 0.0\nK -1"}},
         "Line 18: S 30 3 N-BK7 is not read: the image surface on line 17 ends the surfaces"},
        // A lens has one object: a second object line after surface lines gives it again, and
        // the surfaces read before it stay, the next surface line following them.
        {"seq second object line",
         "d2.seq",
         triplet,
         {{10, "SO 0.0 5e9"}, {13, "SO 0.0 1e10\nS -22.21328 0.99997 620364"}},
         {},
         "Line 10: the object's radius and thickness ignored (the SO line on line 13 gives the "
         "object again)\n"},
        {"seq unit of no letter the format has",
         "e.seq",
         triplet,
         {{4, "DIM X"}},
         {{4, ""}},
         "Line 4: the unit X ignored"},
        {"seq reference wavelength 0",
         "f.seq",
         triplet,
         {{6, "REF 0"}},
         {{6, ""}},
         "Line 6: the reference wavelength 0 ignored (wavelengths are numbered from 1)"},
        {"seq x field alone",
         "g.seq",
         triplet,
         {{8, "XAN"}},
         {},
         "Line 8: XAN ignored (no value given)"},
        {"seq x fields not on axis",
         "h.seq",
         triplet,
         {{8, "XAN 0 5 10"}},
         {},
         "Line 8: the x fields of XAN ignored"},
        {"seq second value of a keyword of one",
         "i.seq",
         triplet,
         {{3, "EPD 10 20"}},
         {},
         "Line 3: the words 20 ignored (the keyword takes one value)"},
        {"seq words after GO",
         "l.seq",
         triplet,
         {{18, "GO extra"}},
         {},
         "Line 18: the words extra ignored (the keyword takes no value)"},
        {"seq radius mode of no answer it takes",
         "m.seq",
         triplet,
         {{1, "RDM 5;LEN \"Cooke triplet\""}},
         {},
         "Line 1: the answer 5 ignored (RDM takes Y or N; radii are read)"},
        {"seq reference wavelength beyond the wavelengths",
         "n.seq",
         triplet,
         {{6, "REF 7"}},
         {{6, ""}},
         "Line 6: reference wavelength ignored (no such wavelength)"},
        {"seq surface keyword alone",
         "o.seq",
         triplet,
         {{12, "S"}},
         {{12, "S 0 0"}},
         "Line 12: the radius ignored (no number given)"},
        {"seq title without its closing quote",
         "p.seq",
         triplet,
         {{2, "TITLE 'Cooke triplet"}},
         {},
         "The lens was imported from"},
        {"seq title without quotes",
         "q.seq",
         triplet,
         {{2, "TITLE Cooke triplet"}},
         {},
         "The lens was imported from"},
        {"seq line longer than a line is read",
         "r.seq",
         triplet,
         {{9, "YAN 0 14" + std::string(260, ' ') + "20"}},
         {{9, ""}},
         "Line 9 is longer than 255 characters and is not read: YAN 0 14 "},
        {"zmx line longer than a line is read",
         "r.zmx",
         achromat,
         {{12, "WWGT 1 1" + std::string(260, ' ') + "1"}},
         {{12, ""}},
         "Line 12 is longer than 255 characters and is not read: WWGT 1 1 "},
        {"len entrance beam radius before an object at infinity",
         "s.len",
         kLnsDoublet,
         {{7, "EPR,7\nSTOP,1"}},
         {},
         "Line 7: the entrance beam radius 7 ignored (it is read only after an INFIN line of a "
         "value other than 0)"},
        {"len configuration keyword alone in a file of two",
         "t.len",
         kLnsDoublet,
         {{25, "CONFIG"}},
         {},
         "Line 25: CONFIG ignored (no configuration number given; the lines after it are not "
         "read)"},
        {"zmx title keyword alone",
         "j.zmx",
         achromat,
         {{4, "NAME"}},
         {{4, ""}},
         "Line 4: NAME ignored (no title given; the title is kept)"},
        {"zmx unit a number",
         "k.zmx",
         achromat,
         {{5, "UNIT 5 X W X CM MR CPMM"}},
         {},
         "Line 5: the unit 5 ignored"},
        // Words after all the fields a keyword is written with (trailing zeros among them).
        {"zmx words after a glass's fields",
         "l.zmx",
         achromat,
         {{24, "  GLAS BK7 0 0 1.5168 64.17 0 0 0 0 0 0 7 8"}},
         {},
         "Line 24: the words 7 8 ignored (GLAS has 11 fields)\n"},
        {"zmx more words after a glass than a line takes",
         "m.zmx",
         achromat,
         {{24, "  GLAS BK7 0 0 1.5168 64.17 0 0 0 0 0 0 1 2 3 4 5 6 7"}},
         {},
         "Line 24: the words 1 2 3 4 5 6 7 ignored (GLAS has 11 fields)\n"},
        {"zmx word after a thickness",
         "n.zmx",
         achromat,
         {{23, "  DISZ 6 2"}},
         {},
         "Line 23: the word 2 ignored (DISZ has 1 field)\n"},
        {"zmx word after the stop",
         "o.zmx",
         achromat,
         {{20, "  STOP 3"}},
         {},
         "Line 20: the word 3 ignored (STOP has no fields)\n"},
        {"zmx words after a curvature's fields",
         "p.zmx",
         achromat,
         {{22, "  CURV 1.6268708038E-2 0 0 0 0 \"\" 9"}},
         {},
         "Line 22: the word 9 ignored (CURV has 6 fields)\n"},
        // A solve the program does not know keeps the line's curvature.
        {"zmx curvature of an unknown solve",
         "p2.zmx",
         achromat,
         {{32, "  CURV -7.6958596275E-3 9"}},
         {},
         "Line 32: the curvature solve 9 ignored (solves are 0 to 7; the curvature is kept)\n"},
        // A wavelength number the file skips is no copy of another wavelength.
        {"zmx numbered wavelengths with one skipped",
         "p3.zmx",
         achromat,
         {{11, "WAVM 1 0.4861327 1\nWAVM 3 0.6562725 1"}},
         {{13, "PWAV 1"}, {12, "WWGT 1 1"}, {11, "WAVL 0.4861327 0.6562725"}},
         "Line 12: wavelength 3 is given, wavelength 2 is not: the lens takes the 2 wavelengths "
         "the file gives and none in its place\n"},
        // A numbered wavelength out of range is refused with the range, and makes no entry.
        {"zmx numbered wavelength beyond the range",
         "p3b.zmx",
         achromat,
         {{11, "WAVM 1 0.4861327 1\nWAVM 2 500 1\nWAVM 3 0.6562725 1"}},
         {{13, "PWAV 1"}, {12, "WWGT 1 1"}, {11, "WAVL 0.4861327 0.6562725"}},
         "Line 12: the wavelength 500 ignored (a wavelength lies above 0 and at most 100 "
         "micrometres)\n"},
        // The image after a lone lens surface is the new lens's own, and said as any other.
        {"zmx one lens surface with a medium after it", "p4.zmx", achromat, blank_lines(25, 37),
         with_first(blank_lines(25, 37), {25, "SURF 2"}),
         "Line 19: surface 1, the last, has a thickness or medium after it, as no image has: "
         "image surface 2 is added\n"},
        {"zmx word after a conic",
         "p5.zmx",
         achromat,
         {{31, "  TYPE STANDARD\n  CONI -1 junk"}},
         {{31, "  TYPE STANDARD\n  CONI -1"}},
         "Line 32: the word junk ignored (CONI has 1 field)\n"},
        {"zmx word after a field type's fields",
         "p6.zmx",
         achromat,
         {{8, "FTYP 0 0 1 2 0 0 0 0 0 9"}},
         {},
         "Line 8: the word 9 ignored (FTYP has 9 fields)\n"},
        // The last of two stops or apertures is the lens's, and the first is said replaced.
        {"zmx second stop",
         "p7.zmx",
         achromat,
         {{31, "  TYPE STANDARD\n  STOP"}},
         {{20, ""}, {31, "  TYPE STANDARD\n  STOP"}},
         "Line 32: surface 3 becomes the stop: line 20 made surface 1 the stop before, and a lens "
         "has one\n"},
        {"zmx stop given twice on one surface",
         "p7b.zmx",
         achromat,
         {{20, "  STOP\n  STOP"}},
         {},
         "Line 21: surface 1 is made the stop again: line 20 made it the stop already\n"},
        // Keywords whose values the lens takes nothing of are held to their fields all the same.
        {"zmx word after the mode",
         "p9.zmx",
         achromat,
         {{2, "MODE SEQ X"}},
         {},
         "Line 2: the word X ignored (MODE has 1 field)\n"},
        {"zmx words after the environment's fields",
         "p10.zmx",
         achromat,
         {{6, "ENPD 20\nENVD 2.0E+1 1 0 7 7"}},
         {},
         "Line 7: the words 7 7 ignored (ENVD has 3 fields)\n"},
        {"zmx second entrance pupil in a surface's lines",
         "p8.zmx",
         achromat,
         {{31, "  TYPE STANDARD\n  ENPD 3"}},
         {{6, "ENPD 3"}},
         "Line 32: the aperture this line gives replaces the one line 6 gave\n"},
        // Line 5 counts fewer or more surfaces than the file gives: each line is read as what
        // its shape says it is, never a surface line as the closing line or the reverse.
        {"dat surface count short of the surface lines",
         "u.dat",
         dat,
         {{5, "1,1,1,1,1"}, {15, "1,0,0,0,0,0,0,0,0,0,AIR,\n0,0,0,0,10,0,1"}},
         {{5, "2,1,1,1,1"}, {15, "1,0,0,0,0,0,0,0,0,0,AIR,\n0,0,0,0,10,0,1"}},
         "Line 14 is a surface line beyond the 1 surfaces and image that line 5 counts: it is "
         "read as the surface it gives\n"},
        {"dat surface count beyond the surface lines",
         "v.dat",
         dat,
         {{5, "4,1,1,1,1"}, {15, "1,0,0,0,0,0,0,0,0,0,AIR,\n0,0,0,0,10,0,1"}},
         {{5, "2,1,1,1,1"}, {15, "1,0,0,0,0,0,0,0,0,0,AIR,\n0,0,0,0,10,0,1"}},
         "Line 16 is no surface line, though line 5 counts 4 surfaces and the image: surface 3, "
         "the last given, is the image\n"},
        // A file that ends within the surfaces it counts, with no closing line, is said too.
        {"dat file ending short of the surface count",
         "v2.dat",
         dat,
         {{5, "4,0,1,1,1"}},
         {{5, "2,0,1,1,1"}},
         "Line 15 ends the file short of the 4 surfaces and image line 5 counts, with no closing "
         "line: surface 3, the last, is the image\n"},
        // What follows the end of the lens is no lens data: each line of it is said.
        {"dat lines after the closing line",
         "w.dat",
         dat,
         {{5, "2,1,1,1,1"},
          {15, "1,0,0,0,0,0,0,0,0,0,AIR,\n0,0,0,0,10,0,1\n\ntrailing line\nanother"}},
         {{5, "2,1,1,1,1"}, {15, "1,0,0,0,0,0,0,0,0,0,AIR,\n0,0,0,0,10,0,1"}},
         "Lines 18 to 19 (2 lines) are not read: the closing line on line 16 ends the lens\n"},
        {"dat line after the image's medium line",
         "x.dat",
         dat,
         {{15, "1,0,0,0,0,0,0,0,0,0,AIR,\n0,0,0,0,10,0,1"}},
         {},
         "Line 16 is not read: the image's medium line on line 15 ends the lens\n"},
        // A medium line missing or added, or a line of no shape the layout has, moves no other
        // line's data: the surfaces after it are read as the file gives them.
        {"dat medium line missing",
         "x2.dat",
         dat,
         {{13, "S,,,0,45,0,0,1,1,1,0,0"}, {14, "1,0,0,0,0,0,0,0,0,0,AIR,"}, {15, ""}},
         {{13, "1,0,0,0,0,0,0,0,0,0,,"}},
         "Line 13 is a surface line, not the medium line of surface 2: the medium in front of it "
         "is what line 12's indices give\n"},
        {"dat image's medium line missing before the closing line",
         "x3.dat",
         dat,
         {{5, "2,1,1,1,1"}, {15, "0,0,0,0,10,0,1"}},
         {{5, "2,1,1,1,1"}, {15, "1,0,0,0,0,0,0,0,0,0,AIR,\n0,0,0,0,10,0,1"}},
         "Line 15 is a closing line, not the medium line of surface 3: the medium in front of it "
         "is what line 14's indices give\n"},
        {"dat second medium line",
         "x4.dat",
         dat,
         {{13, "1,0,0,0,0,0,0,0,0,0,N-BK7,\n1,0,0,0,0,0,0,0,0,0,SF5,"}},
         {},
         "Line 14 is not read: it is a second medium line after the one of surface 2 on line "
         "13\n"},
        {"dat line of no shape after a medium line",
         "x5.dat",
         dat,
         {{13, "1,0,0,0,0,0,0,0,0,0,N-BK7,\nRD 77 1"}},
         {},
         "Line 14 is not read: it is no surface line, medium line or closing line: RD 77 1\n"},
        {"dat line of no shape before a medium line",
         "x6.dat",
         dat,
         {{12, "S,,,-0.02,5,0,0,1.5168,1.5168,1.5168,0,0\nRD 77, 1"}},
         {},
         "Line 13 is not read: it is no surface line, medium line or closing line: RD 77, 1\n"},
        // A number alone is no closing line: the surfaces after it are read.
        {"dat number alone among the surfaces",
         "x7.dat",
         dat,
         {{13, "1,0,0,0,0,0,0,0,0,0,N-BK7,\n5"}},
         {},
         "Line 14 is not read: it is no surface line, medium line or closing line: 5\n"},
        {"dat file ending within its header",
         "x8.dat",
         dat.substr(0, dat.find("\n-\n") + 1),
         {},
         {},
         "Line 5 ends the file within its header (lines 1 to 8): the file gives no surface, and "
         "the lens holds none of it\n"},
        // NSURF only counts: the SURFACE lines give the lens, and a count that differs is said.
        {"len surface count beyond the SURFACE lines",
         "u2.len",
         len,
         {{2, "NSURF,7"}},
         {},
         "Line 2: the NSURF count 7 ignored (the SURFACE lines give surfaces 1 to 3, the last the "
         "image)\n"},
        {"len surface count short of the SURFACE lines",
         "u3.len",
         len,
         {{2, "NSURF,2"}},
         {},
         "Line 2: the NSURF count 2 ignored (the SURFACE lines give surfaces 1 to 3, the last the "
         "image)\n"},
        // A lens has one object: the last OBJECT section gives it whole, and the first's values
        // are said replaced (a curvature the last leaves out is none, not the first's).
        {"len second OBJECT section",
         "u4.len",
         len,
         {{4, "STOP,1\nOBJECT\n0,0.01,5\nOBJECT\n0,0,6"}},
         {{4, "STOP,1\nOBJECT\n0,0,6"}},
         "Line 6: the object's curvature and tilt ignored (the OBJECT section on line 7 gives the "
         "object again)\n"},
        {"len stop named twice",
         "u3.len",
         len,
         {{4, "STOP,2\nSTOP,1"}},
         {},
         "Line 5: surface 1 becomes the stop: line 4 made surface 2 the stop before, and a lens "
         "has one\n"},
        {"len lines after ENDFILE",
         "u.len",
         len,
         {{13, "ENDFILE\nSURFACE,3\n\nTHICK,3"}},
         {},
         "Lines 14 to 16 (2 lines) are not read: ENDFILE on line 13 ends the lens\n"},
        {"lens card lines after END",
         "u2.txt",
         card,
         {{11, "AIR\nEND\nRD 99\n\nTH 3"}},
         {},
         "Lines 13 to 15 (2 lines) are not read: END on line 12 ends the lens\n"},
        // A SURFACE number given again would write over the surface the earlier lines gave; a
        // gap would add surfaces the file never gave.
        {"len surface number repeated",
         "v.len",
         len,
         {{11, "SURFACE,2\nTHICK,9\nSURFACE,3"}},
         {},
         "Line 11: surface 2 was opened on line 7 already; the lines up to the next SURFACE are "
         "not used\n"},
        {"len surface numbers with a gap",
         "w.len",
         len,
         {{11, "SURFACE,5"}},
         {},
         "Line 11: SURFACE 5 is out of order; its lines describe surface 3, the one after "
         "surface 2\n"},
        // An index left empty is its own wavelength's: the ones after it are not moved up.
        {"dat index left empty",
         "y.dat",
         kDatDoublet,
         {{12, "S,,,-0.022401433691756,6,0,0,1.5168,,1.51432,0,0"}},
         {{12, "S,,,-0.022401433691756,6,0,0,1.5168,1,1,0,0"}},
         "Line 12: surface 1: wavelength 2 has no index (an empty field), so the index 1.51432 "
         "after it is not read\n"},
        // A glass of no catalogue without any index makes no glass.
        {"len glass of no index",
         "z.len",
         kLnsDoublet,
         {{16, "GLASS,XA"}},
         {{16, ""}},
         "Line 16: Glass XA1 is in no catalogue: the medium is air\n"},
        // A title longer than a lens title holds is cut with a note.
        // A title of two-byte characters is cut between characters, never within one.
        {"zmx title of two-byte characters longer than a title holds",
         "q2.zmx",
         achromat,
         {{3,
           "NAME Lens "
           "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3"
           "\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"}},
         {{3,
           "NAME Lens "
           "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3"
           "\xA9\xC3\xA9..."}},
         "Line 3: the title \"Lens "
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\" is cut to 32 characters: "
         "\"Lens "
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
         "\xC3\xA9...\"\n"},
        {"zmx title longer than a title holds",
         "q.zmx",
         achromat,
         {{3, "NAME Achromat of the old catalogue names"}},
         {{3, "NAME Achromat of the old catalogue..."}},
         "Line 3: the title \"Achromat of the old catalogue names\" is cut to 32 characters: "
         "\"Achromat of the old catalogue...\"\n"},
        // A line of the program's own lens entry is read as a lens block reads it: a surface
        // named after the value is no room it has, so the line is refused, never run on the
        // surface it names.
        {"len entry line naming a surface",
         "x.len",
         kLnsDoublet,
         {{20, "GLASS,XB,1.6727,1.68749,1.66661\nRD 77 1"}},
         {},
         "Error at line 21:\n  RD 77 1\n"},
        {"zmx entry line naming a surface",
         "s.zmx",
         achromat,
         {{28, "  DISZ 2.5\n  TH 9 1"}},
         {},
         "Error at line 29:\n    TH 9 1\n"},
        {"seq entry line naming a surface",
         "s.seq",
         triplet,
         {{12, "S -435.7602 6.00755\nCC -1 1"}},
         {},
         "Error at line 13:\n  CC -1 1\n"},
        {"lens card entry line naming a surface",
         "s.txt",
         card,
         {{9, "RD -50\nCC -1 1"}},
         {},
         "Error at line 10:\n  CC -1 1\n"},
        // Every point after a SURFACE line's last comma parts words: 4.5 is surface 4 and a
        // word where its flags go, which is said as a word after the fields is.
        {"len surface number with a point within",
         "z1.len",
         kLnsDoublet,
         {{21, "SURFACE,4.5"}},
         {},
         "Line 21: the word 5 ignored (SURFACE's flags are M, F and Z)\n"},
        {"len surface line with a value for its flags",
         "z2.len",
         kLnsDoublet,
         {{21, "SURFACE,4,5"}},
         {},
         "Line 21: the word 5 ignored (SURFACE's flags are M, F and Z)\n"},
        // Another configuration's lines set nothing, whatever their first word.
        {"len entry line of the second configuration",
         "y.len",
         kLnsDoublet,
         {{26, "THICK,50\nRD 77 1"}},
         {},
         "Lines 26 to 27 (2 lines) are not read: they describe configuration 2 (line 25)"},
    };
    tavo_test::TempTree tree;
    start_profile(tree);
    std::string lines;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        const std::string n = std::to_string(k);
        std::string bad = c.text;
        for (const auto& [number, line] : c.damaged) bad = with_line(bad, number, line);
        std::string same = c.text;
        for (const auto& [number, line] : c.same) same = with_line(same, number, line);
        const fs::path folder = tree.base() / ("case" + n);
        const std::string bad_path = tree.write_file(folder / "bad" / c.file, bad).string();
        const std::string same_path = tree.write_file(folder / "same" / c.file, same).string();
        lines += import_pair_lines(n, bad_path, same_path);
    }
    const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(tree, lines, 120);
    EXPECT_EQ(run.exit_code, 0);
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name);
        const ImportPairShown p = import_pair_shown(run.shown, std::to_string(k));
        expect_import_pair(p, c.note);
        EXPECT_NE(p.imported.find("The lens was imported from"), std::string::npos) << p.imported;
    }
}

// A file writes its surfaces one after another: SURF numbers that skip a surface (a number
// beyond the file's lens, or a gap) take each block as the surface of its place, said with its
// line, so that no surface's data land on another or on the image; blocks numbered without a gap
// land on their numbers in whatever order they come. A last surface with a thickness after it is
// no image: the image is added after it.
TEST(ImportConsole, ASurfBlockLandsOnTheSurfaceOfItsPlace) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> damaged;  // lines (from 1) replaced
        const char* note;
    };
    // The achromat's SURF lines: 0 on line 15, 1 on 19, 2 on 25, 3 on 30, the image 4 on 34.
    const Case cases[] = {
        {"a number past the lens",
         {{25, "SURF 6"}},
         "Line 25: SURF 6 is out of order; its lines describe surface 2, the one after surface "
         "1\n"},
        {"a gap before the last surfaces",
         {{30, "SURF 5"}, {34, "SURF 6"}},
         "Line 30: SURF 5 is out of order; its lines describe surface 3, the one after surface "
         "2\nLine 34: SURF 6 is out of order; its lines describe surface 4, the one after "
         "surface 3\n"},
        // SURF -1 is the surface after the one before, whatever numbers the file gave.
        {"a gap, then the surface after",
         {{25, "SURF 3"}, {30, "SURF -1"}},
         "Line 25: SURF 3 is out of order; its lines describe surface 2, the one after surface "
         "1\n"},
        {"blocks in another order, numbered without a gap",
         {{25, "SURF 3"},
          {26, "  TYPE STANDARD"},
          {27, "  CURV -7.6958596275E-3"},
          {28, "  DISZ 95"},
          {29, "SURF 2\n  TYPE STANDARD"},
          {30, "  CURV -2.2401433692E-2"},
          {31, "  DISZ 2.5"},
          {32, "  GLAS SF5 0 0 1.6727 32.21"},
          {33, ""}},
         ""},
        {"no image surface",
         {{34, ""}, {35, ""}, {36, ""}, {37, ""}},
         "Line 30: surface 3, the last, has a thickness or medium after it, as no image has: image "
         "surface 4 is added\n"},
    };
    const std::string achromat = fixture_text("achromat_old_names_utf8.zmx");
    tavo_test::TempTree tree;
    start_profile(tree);
    const std::string whole = tree.write_file("whole.zmx", achromat).string();
    std::string lines = "import_lens \"" + whole + "\"\n";
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const std::string n = std::to_string(k);
        std::string bad = achromat;
        // From the last line up, so that a line replaced by several leaves the numbers above.
        for (auto it = cases[k].damaged.rbegin(); it != cases[k].damaged.rend(); ++it) {
            bad = with_line(bad, it->first, it->second);
        }
        lines += import_pair_lines(n, tree.write_file("bad" + n + ".zmx", bad).string(), whole);
    }
    const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(tree, lines, 120);
    EXPECT_EQ(run.exit_code, 0);
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].name);
        const ImportPairShown p = import_pair_shown(run.shown, std::to_string(k));
        expect_import_pair(p, cases[k].note);
        // Said, but nothing of the file is left out.
        EXPECT_EQ(p.imported.find("not used"), std::string::npos) << p.imported;
        EXPECT_NE(p.listed.find("IMS=   4  WV=   3"), std::string::npos) << p.listed;
    }
}

// A glass name longer than a glass name holds is never cut to fit, where it could name another
// catalogue glass (MC-TAFD305 is one): it is said, and the surface takes the file's index and
// Abbe number as a model glass where the file gives them (named so that no catalogue glass has
// its name), else keeps its medium. A name in
// quotes is the name without them.
TEST(ImportConsole, AGlassNameTooLongToKeepBecomesNoOtherGlass) {
    struct Case {
        const char* name;
        const char* file;
        std::string text;
        int line;
        std::string glass_line;
        const char* row;     // how the listing begins surface 1's row
        const char* medium;  // its glass column
        bool too_long = true;
    };
    const std::string triplet = fixture_text("cooke_triplet.seq");
    const std::string achromat = fixture_text("achromat_old_names_utf8.zmx");
    // Surface 1's glass on line 8 (the lens card), line 9 (".len") and line 13 (".dat").
    const std::string card =
        "LENS\nSinglet\nWV 0.5876 0\nTH 1e20\nAIR\nRD 50\nTH 5\nSCHOT N-BK7\nRD -50\nTH "
        "45\nAIR\n";
    const std::string len =
        "Singlet\nNSURF,3\nWAVL,0.0005876\nSTOP,1\nSURFACE,1\nCURV,0.02,0,10\nSURFACE,2\n"
        "THICK,5\nGLASS,N-BK7\nCURV,-0.02,0,10\nSURFACE,3\nTHICK,45\nENDFILE\n";
    const std::string dat =
        "Singlet\nDAT,0\n0,0,0,0\n0,0\n2,0,1,1,1\n-\n0.0005876,0,0,0,0,1,0,0,0,0\n0,0,0,0,0\n-\n"
        "S,,,0.02,0,0,0,1,1,1,0,0\n1,0,0,0,0,0,0,0,0,0,AIR,\nS,,,-0.02,5,0,0,1.5168,1.5168,1.5168,"
        "0,0\n1,0,0,0,0,0,0,0,0,0,N-BK7,\nS,,,0,45,0,0,1,1,1,0,0\n1,0,0,0,0,0,0,0,0,0,AIR,\n";
    const std::vector<Case> cases = {
        {"seq", "a.seq", triplet, 11, "S 22.01359 3.25896 MC-TAFD305-A", "\n  1 ", " AIR "},
        {"seq with its maker", "b.seq", triplet, 11, "S 22.01359 3.25896 MC-TAFD305-A_HOYA",
         "\n  1 ", " AIR "},
        {"zmx with index and Abbe number", "c.zmx", achromat, 24,
         "  GLAS MC-TAFD305-A 0 0 1.5168 64.17", "\n AST ", " MC-TAFD30~ M "},
        {"zmx without", "d.zmx", achromat, 24, "  GLAS MC-TAFD305-A", "\n AST ", " AIR "},
        // Quotes around a name are the file's, not the glass's.
        {"seq quoted", "e.seq", triplet, 11, "S 22.01359 3.25896 'N-BK7'", "\n  1 ", " N-BK7 C ",
         false},
        {"lens card with an index", "f.txt", card, 8, "SCHOT MC-TAFD305-A 1.5168", "\n AST ",
         " MC-TAFD30~ "},
        {"lens card without", "g.txt", card, 8, "GLASS MC-TAFD305-A", "\n AST ", " AIR "},
        {"lens card quoted", "h.txt", card, 8, "SCHOT 'N-BK7'", "\n AST ", " N-BK7 C ", false},
        // Air under a maker's tag is air, no glass looked up.
        {"lens card air", "i.txt", card, 8, "SCHOT AIR", "\n AST ", " AIR ", false},
        // A maker's catalogue holds its glasses under their own names, without the tag's prefix.
        {"lens card OHARA", "o.txt", card, 8, "OHARA S-BSL7", "\n AST ", " S-BSL7 ", false},
        {"lens card HOYA", "p.txt", card, 8, "HOYA FD60", "\n AST ", " FD60 ", false},
        {"len with an index", "j.len", len, 9, "GLASS,MC-TAFD305-A,1.5168", "\n AST ",
         " MC-TAFD1 "},
        {"dat with indices", "k.dat", dat, 13, "1,0,0,0,0,0,0,0,0,0,MC-TAFD305-A,", "\n AST ",
         " MC-TAFD1 "},
    };
    tavo_test::TempTree tree;
    start_profile(tree);
    std::string lines;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        const std::string n = std::to_string(k);
        const std::string path =
            tree.write_file(c.file, with_line(c.text, c.line, c.glass_line)).string();
        lines += mark("import" + n) + "import_lens \"" + path + "\"\nno\n" + mark("listed" + n) +
                 kListing + mark("end" + n);
    }
    const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(tree, lines, 120);
    EXPECT_EQ(run.exit_code, 0);
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name);
        const std::string n = std::to_string(k);
        const std::string imported =
            tavo_test::shown_between(run.shown, "==import" + n + "==\n", "==listed" + n + "==");
        const std::string listed =
            tavo_test::shown_between(run.shown, "==listed" + n + "==\n", "==end" + n + "==");
        const std::string note = "Line " + std::to_string(c.line) +
                                 ": surface 1: the glass name MC-TAFD305-A is longer than the 10 "
                                 "characters a glass name holds";
        if (c.too_long) {
            EXPECT_NE(imported.find(note), std::string::npos) << imported;
        } else {
            EXPECT_EQ(imported.find("Line "), std::string::npos) << imported;
        }
        const std::size_t row = listed.find(c.row);
        ASSERT_NE(row, std::string::npos) << listed;
        const std::string surface_1 = listed.substr(row + 1, listed.find('\n', row + 1) - row - 1);
        EXPECT_NE(surface_1.find(c.medium), std::string::npos) << surface_1;
    }
}

// Every field of a ".len", ".dat" or lens-card line is taken in its place or said with its line:
// an empty field is one of its own (the wavelengths and indices after it stay the ones of their
// places), values on a line that its keyword does not read are named, a glass written with a
// maker's prefix is the catalogue glass it names, a model glass is never named as a catalogue
// glass is, and the lines of a configuration the lens does not hold are named.
TEST(ImportConsole, EveryFieldOfALenDatOrCardLineIsTakenInItsPlaceOrSaid) {
    struct Case {
        const char* name;
        const char* file;
        std::string text;
        std::vector<std::pair<int, std::string>> lines;  // lines replaced (from 1)
        std::string note;    // what the import says ("" nothing about any line)
        std::string listed;  // what the lens lists ("" not looked at)
    };
    const std::vector<Case> cases = {
        {"len values on the OBJECT line",
         "a.len",
         kLnsDoublet,
         {{7, "STOP,1\nOBJECT,0,0.01,0.1"}},
         "Line 8: the words 0.01 0.1 ignored (OBJECT reads its first value; the object's values "
         "are read from the line after it)\n",
         ""},
        {"len values after the object's three",
         "a2.len",
         kLnsDoublet,
         {{7, "STOP,1\nOBJECT\n0,0,0,99,junk"}},
         "Line 9: the words 99 junk ignored (the object's line gives three values: one not read, "
         "the curvature and the tilt)\n",
         ""},
        {"len empty index field",
         "b.len",
         kLnsDoublet,
         {{16, "GLASS,XA,1.5168,,1.51432"}},
         "Line 16: surface 1: wavelength 2 has no index (an empty field), so the index 1.51432 "
         "after it is not read\n",
         " XA1 "},
        {"len empty wavelength field",
         "c.len",
         kLnsDoublet,
         {{8, "WAVL,0.0005875618,,0.0006562725"}},
         "Line 8: wavelength 2 of the file's list is not given (an empty field); the lens takes "
         "the others, each in its place\n",
         "WV=   2\n"},
        {"dat empty wavelength field",
         "d.dat",
         kDatDoublet,
         {{7, "0.0005875618,,0.0006562725,0,0,1,1,1,0,0"}},
         "Line 7: wavelength 2 of the file's list is not given (an empty field); the lens takes "
         "the others, each in its place\n",
         "WV=   2\n"},
        {"len glass with a maker's prefix",
         "e.len",
         kLnsDoublet,
         {{16, "GLASS,F-N-LASF45HT,1.5168,1.52237,1.51432"}},
         "",
         " N-LASF45HT C "},
        {"dat glass with a maker's prefix",
         "f.dat",
         kDatDoublet,
         {{13, "1,0,0,0,0,0,0,0,0,0,F-N-LASF45HT,"}},
         "",
         " N-LASF45HT C "},
        {"lens card model glass cut to a catalogue name",
         "g.txt",
         kCardDoublet,
         {{11, "SCHOT N-LASF45HTX 1.5168 1.52237 1.51432"}},
         "Line 11: surface 1: the model glass is named N-LASF45H~: N-LASF45HT, the file's name "
         "cut to fit, is a catalogue glass's\n",
         " N-LASF45H~ "},
        {"len model glass cut to a catalogue name",
         "h.len",
         kLnsDoublet,
         {{16, "GLASS,MP-LAF8XYZ,1.5168,1.52237,1.51432"}},
         "Line 16: surface 1: the model glass is named MP-LAF81~: MP-LAF81, the file's name cut "
         "to fit, is a catalogue glass's\n",
         " MP-LAF81~ "},
        {"len model glass named whole as a catalogue glass",
         "h2.len",
         kLnsDoublet,
         {{16, "GLASS,SF,1.5168,1.52237,1.51432"}},
         "Line 16: surface 1: the model glass is named SF1~: SF1, the file's name and the "
         "surface's number, is a catalogue glass's\n",
         " SF1~ "},
        {"dat model glass named whole as a catalogue glass",
         "h3.dat",
         kDatDoublet,
         {{15, "1,0,0,0,0,0,0,0,0,0,LAF,"}},
         "Line 15: surface 2: the model glass is named LAF2~: LAF2, the file's name and the "
         "surface's number, is a catalogue glass's\n",
         " LAF2~ "},
        {"len lines of the second configuration",
         "i.len",
         kLnsDoublet,
         {},
         "Line 26 is not read: it describes configuration 2 (line 25), and a lens holds one "
         "configuration, the first\n",
         ""},
        {"len value named by its keyword",
         "j.len",
         kLnsDoublet,
         {{7, "STOP,1.5"}},
         "Line 7: the STOP surface 1.5 ignored (not a whole number)\n",
         ""},
        {"len unnamed field named by its place",
         "k.len",
         kLnsDoublet,
         {{12, "CURV,0.016267992399593,x,12"}},
         "Line 12: the CURV field 3 x ignored (not a number)\n",
         ""},
        // A closing line longer than a medium line is the closing line still: no name closes it.
        {"dat closing line of twelve fields",
         "m.dat",
         kDatDoublet,
         {{5, "3,1,1,3,3"}, {17, "1,0,0,0,0,0,0,0,0,0,AIR,\n0,0,0,0,7,0,1,0,0,0,0,0"}},
         "",
         "ENT BEAM RADIUS       7.000000"},
        {"dat value named by its field",
         "l.dat",
         kDatDoublet,
         {{8, "0,5,x,0,0"}},
         "Line 8: the field 3 x ignored (not a number)\n",
         ""},
        // A value left empty is said with its keyword and field, and the lens keeps its own
        // there: no curvature, thickness, weight or field value becomes 0 unsaid.
        {"len empty curvature",
         "m.len",
         kLnsDoublet,
         {{12, "CURV,,0,12"}},
         "Line 12: the CURV curvature is not given (an empty field): the lens keeps the value it "
         "has there, the surface's own\n",
         ""},
        {"len empty aperture ending the line",
         "m2.len",
         kLnsDoublet,
         {{12, "CURV,0.016267992399593,0, "}},
         "Line 12: the CURV aperture is not given (an empty field): the lens keeps the value it "
         "has there, the surface's own\n",
         ""},
        {"len empty weight",
         "m3.len",
         kLnsDoublet,
         {{8, "WAVL,0.0005875618,0.0004861327,0.0006562725\nWGHT,1,,1"}},
         "Line 9: the WGHT weight 2 is not given (an empty field): the lens keeps the value it has "
         "there, the new lens's\n",
         ""},
        {"len empty field value",
         "m4.len",
         kLnsDoublet,
         {{9, "FIELD,0,,5"}},
         "Line 9: the FIELD field 2 is not given (an empty field): the lens keeps the value it has "
         "there, the field the others give\n",
         ""},
        // An empty field that ends the line is one all the same.
        {"len empty last index",
         "m5.len",
         kLnsDoublet,
         {{16, "GLASS,XA,1.5168,1.52237, "}},
         "Line 16: surface 1: wavelength 3 has no index (an empty field); the model glass takes "
         "the 2 before it\n",
         " XA1 "},
        {"len empty last wavelength",
         "m6.len",
         kLnsDoublet,
         {{8, "WAVL,0.0005875618,0.0004861327,"}},
         "Line 8: wavelength 3 of the file's list is not given (an empty field); the lens takes "
         "the others, each in its place\n",
         "WV=   2\n"},
        {"dat empty thickness",
         "n.dat",
         kDatDoublet,
         {{12, "S,,,-0.022401433691756,,0,0,1.5168,1.52237,1.51432,0,0"}},
         "Line 12: field 5 is not given (an empty field): the lens keeps the value it has there, "
         "the surface's own\n",
         ""},
        {"dat empty curvature",
         "n2.dat",
         kDatDoublet,
         {{14, "S,,,,2.5,0,0,1.6727,1.68749,1.66661,0,0"}},
         "Line 14: field 4 is not given (an empty field): the lens keeps the value it has there, "
         "the surface's own\n",
         ""},
        // A maker's tag that names another maker than the catalogue's: the glass is kept, said.
        {"lens card glass of another maker than the tag's",
         "o.txt",
         kCardDoublet,
         {{11, "OHARA BSC7"}},
         "Line 11: surface 1: BSC7 is no glass of the OHARA catalogue the line names: the glass of "
         "the HOYA catalogue is taken\n",
         " BSC7 "},
        {"lens card glass of the tag's maker",
         "o2.txt",
         kCardDoublet,
         {{11, "HOYA BSC7"}},
         "",
         " BSC7 "},
        {"lens card schott tag on another maker's glass",
         "o3.txt",
         kCardDoublet,
         {{11, "SCHOT S-BSL7"}},
         "Line 11: surface 1: S-BSL7 is no glass of the SCHOTT catalogue the line names: the glass "
         "of the OHARA catalogue is taken\n",
         " S-BSL7 "},
        // The maker's whole name as the tag.
        {"lens card tag spelled as the maker's name",
         "o4.txt",
         kCardDoublet,
         {{11, "SCHOTT N-BK7"}},
         "",
         " N-BK7 "},
        {"seq glass under a maker that holds none of that name",
         "o5.seq",
         "RDM\nTITLE 'D'\nDIM M\nWL 587.6\nSO 0 1e10\nS 50 5 N-BK7_OHARA\nSTO\nS -200 45\n"
         "SI 0 0\nGO\n",
         {},
         "Line 6: surface 1: N-BK7 is no glass of the OHARA catalogue the line names: the glass of "
         "the SCHOTT catalogue is taken\n",
         " N-BK7 "},
        {"dat empty last index",
         "n3.dat",
         kDatDoublet,
         {{12, "S,,,-0.022401433691756,6,0,0,1.5168,1.52237,,0,0"}},
         "Line 12: surface 1: wavelength 3 has no index (an empty field); the model glass takes "
         "the 2 before it\n",
         " XA1 "},
    };
    tavo_test::TempTree tree;
    start_profile(tree);
    std::string lines;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        const std::string n = std::to_string(k);
        std::string text = c.text;
        for (const auto& [number, line] : c.lines) text = with_line(text, number, line);
        const std::string path = tree.write_file(c.file, text).string();
        lines += mark("import" + n) + "import_lens \"" + path + "\"\nno\n" + mark("listed" + n) +
                 kListing + mark("end" + n);
    }
    const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(tree, lines, 120);
    EXPECT_EQ(run.exit_code, 0);
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name);
        const std::string n = std::to_string(k);
        const std::string imported =
            tavo_test::shown_between(run.shown, "==import" + n + "==\n", "==listed" + n + "==");
        const std::string listed =
            tavo_test::shown_between(run.shown, "==listed" + n + "==\n", "==end" + n + "==");
        EXPECT_NE(imported.find("The lens was imported from"), std::string::npos) << imported;
        // The configuration the lens does not hold is the only other thing said of kLnsDoublet.
        const std::string other = "Line 26 is not read: it describes configuration 2";
        std::string rest = imported;
        if (const std::size_t at = rest.find(other); at != std::string::npos && c.note.empty()) {
            rest.erase(at, rest.find('\n', at) - at);
        }
        if (c.note.empty()) {
            EXPECT_EQ(rest.find("Line "), std::string::npos) << imported;
        } else {
            EXPECT_NE(imported.find(c.note), std::string::npos) << imported;
        }
        if (!c.listed.empty()) EXPECT_NE(listed.find(c.listed), std::string::npos) << listed;
    }
}

}  // namespace import_console
