// Whole numbers on the Cooke triplet in the console program, by every way a number reaches the
// lens or a setting: a lens item of the command language takes a fraction or a number past the
// integers no more than its typed command does; -2147483648 is the whole number it is; a foreign
// file's surface number past the integers is named with its line; a switch setting refuses a
// number by its two states, and a quoted text where a number stands says why; a failed call is
// named as it was written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace whole_numbers {
namespace {

struct Case {
    const char* lines;
    const char* said;      // what the lines show
    const char* not_said;  // what they must not show ("" nothing in particular)
};

// The triplet opened from the data folder, then the cases, each followed by `after`.
std::vector<std::string> run_cases(tavo_test::TempTree& tree, const std::vector<Case>& cases,
                                   const std::string& after) {
    tree.write_file(
        "data/len/cooke_triplet.len",
        tavo_test::read_file(tavo_test::built_root() / "public" / "len" / "cooke_triplet.len"));
    const std::string open = "open \"" + (tree.data() / "len").string() + "\" cooke_triplet no\n";
    std::vector<std::string> lines;
    for (const Case& c : cases) lines.push_back(std::string(c.lines) + "\n" + after);
    return tavo_test::shown_by_case(tree, open, lines);
}

void expect_said(const std::vector<Case>& cases, const std::vector<std::string>& shown,
                 const std::string& state) {
    ASSERT_EQ(shown.size(), cases.size());
    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(cases[k].lines);
        EXPECT_NE(shown[k].find(cases[k].said), std::string::npos) << shown[k];
        if (cases[k].not_said[0] != '\0') {
            EXPECT_EQ(shown[k].find(cases[k].not_said), std::string::npos) << shown[k];
        }
        if (!state.empty()) {
            EXPECT_NE(shown[k].find(state), std::string::npos) << shown[k];
        }
    }
}

// The stop, the image surface and the wavelength count as the triplet has them.
const char* const kStopImageWavelengths = "print ast, image_surface, wavelength_count\n";
const char* const kTripletKept = "  5   8   3\n";

TEST(WholeNumbersConsole, ALensItemTakesAWholeNumberAsItsTypedCommandDoes) {
    const std::vector<Case> cases = {
        {"ast = 3.5", "A whole number is needed here", ""},
        {"ast 3.5", "A whole number is needed here", ""},
        {"image_surface = 7.9", "A whole number is needed here", ""},
        {"wavelength_count = 2.7", "A whole number is needed here", ""},
        {"ast += 0.5", "A whole number is needed here", ""},
        {"ben[1] = 0.5", "A whole number is needed here", ""},
        {"ast = 4294967299", "The value must not be above 2147483647", "too large"},
        {"ast 4294967299", "The value must not be above 2147483647", ""},
        {"ast = -4294967299", "The value must not be below -2147483648", "too large"},
        // In the sheet and in a lens block the item is refused alike.
        {"surface_sheet\nast = 3.5\nexit_levels", "A whole number is needed here", ""},
        {"len\nast = 3.5\nend", "A whole number is needed here", ""},
        // A whole number written as a real is taken as the whole number it is.
        {"ast = 4.0\nprint ast\nast = 5", "  4\n", "Error"},
        {"ast = 3 + 1\nprint ast\nast = 5", "  4\n", "Error"},
        // A hexadecimal number with no digit is no number, not 0, and a number refused is
        // quoted as written, on every way a line is read.
        {"ast 0x", "Invalid number 0x", ""},
        {"len\nast = 0X\nend", "Invalid number 0X", ""},
        {"ast = 0x80000000", "Invalid number 0x80000000", ""},
        {"pk 6 0x 1", "Invalid number 0x", ""},
        {"pk 6 0x80000000 1", "Invalid number 0x80000000", ""},
        // The whole word, not the part of it read as the number.
        {"print 0xg", "Invalid number 0xg", ""},
        {"len\nast = 0Xz9\nend", "Invalid number 0Xz9", ""},
        {"pk 6 0xg 1", "Invalid number 0xg", ""},
        // An exponent mark and its sign with no digit after them make no number, not the one
        // before the mark: typed, in the sheet, in a lens block, as a lens value.
        {"gto 2\nrd 1e+ 2\nprintf \"rd=%g\\n\", rd[2]", "Invalid number 1e+", "rd=1\n"},
        {"gto 2\nth 5e- 3\nprintf \"th=%g\\n\", th[2]", "Invalid number 5e-", "th=5\n"},
        {"print 1e+", "Invalid number 1e+", "1.000000"},
        {"print 2e+x", "Invalid number 2e+x", "Syntax error"},
        {"gto 2\nsurface_sheet\nTH 1e+\nexit_levels\nprintf \"th=%g\\n\", th[2]",
         "Invalid number 1e+", "th=1\n"},
        {"len\nrd 1e+\nend\nprintf \"rd=%g\\n\", rd[0]", "Invalid number 1e+", "rd=1\n"},
        {"sdgx 1e+", "Invalid number 1e+", ""},
        // A character constant of two characters is quoted as it stands.
        {"x = 'ab'", "Syntax error at 'ab'", ""},
    };
    tavo_test::TempTree tree;
    const std::vector<std::string> shown = run_cases(tree, cases, kStopImageWavelengths);
    expect_said(cases, shown, kTripletKept);
}

TEST(WholeNumbersConsole, TheLeastIntegerIsAWholeNumberWhereverOneIsWanted) {
    const std::vector<Case> cases = {
        {"ast -2147483648", "Surface -2147483648 is outside 0..12", "A whole number is needed"},
        {"gto -2147483648", "Surface -2147483648 is outside 0..12", "A whole number is needed"},
        {"specialspr -2147483648", "has no sheet numbered -2147483648", "A whole number is needed"},
        {"lens_note_line -2147483648", "The value must not be below 1", "A whole number is needed"},
        {"ast = -2147483648", "The value -2147483648 is not taken here: this item takes 1 to 7",
         "too large"},
        {"ast = 1234567", "The value 1234567 is not taken here", "e+"},
        // In a lens block and in the sheet the stop is refused for the same reason.
        {"len\nast -2147483648\nend", "Surface -2147483648 is outside 0..12",
         "A whole number is needed"},
        {"surface_sheet\nast -2147483648\nexit_levels", "Surface -2147483648 is outside 0..12",
         "A whole number is needed"},
        {"printf(\"%d|\\n\", -2147483648)", "-2147483648|", "Error"},
        // Written in hexadecimal, it is the same number.
        {"ast -0x80000000", "Surface -2147483648 is outside 0..12", "Invalid number"},
        {"ast = -0X80000000", "The value -2147483648 is not taken here", "Invalid number"},
        {"printf(\"%d|\\n\", -0x80000000)", "-2147483648|", "Error"},
        // Past it, a number is refused by the end of the integers it passes.
        {"ast -2147483649", "The value must not be below -2147483648", ""},
    };
    tavo_test::TempTree tree;
    const std::vector<std::string> shown = run_cases(tree, cases, kStopImageWavelengths);
    expect_said(cases, shown, kTripletKept);
}

TEST(WholeNumbersConsole, AForeignSurfaceNumberPastTheIntegersIsNamedWithItsLine) {
    struct File {
        const char* number;
        const char* said;
    };
    const File files[] = {
        {"2147483648",
         "line 10: SURF 2147483648 is no surface number of a lens this program "
         "holds (at most 12 surfaces). The lens is unchanged"},
        {"-2147483649", "line 10: SURF -2147483649 is no surface number"},
        {"99999999999999999999", "line 10: SURF 99999999999999999999 is no surface number"},
        {"50", "describes a lens of 50 surfaces; this program holds at most 12"},
        // Read as the command line reads it, where 0x begins a hexadecimal number.
        {"0xd", "describes a lens of 13 surfaces; this program holds at most 12"},
        {"0x7fffffff", "describes a lens of 2147483647 surfaces"},
        {"0x80000000", "line 10: SURF 0x80000000 is no surface number"},
        // Never the number it begins with, and said to be no number.
        {"1e+", "line 10: SURF 1e+ is no number, and so no surface number"},
        {"5e+x", "line 10: SURF 5e+x is no number, and so no surface number"},
    };
    tavo_test::TempTree tree;
    std::vector<Case> cases;
    std::vector<std::string> texts;
    for (std::size_t k = 0; k < std::size(files); ++k) {
        const std::string text =
            std::string(
                "VERS 140101 100 12345\nMODE SEQ\nNAME numbered\nUNIT MM X W X CM MR "
                "CPMM\nENPD 10\nWAVM 1 0.5875618 1\nSURF 0\n  CURV 0.0\n  DISZ "
                "INFINITY\nSURF ") +
            files[k].number + "\n  STOP\n  CURV 2.0E-2\n  DISZ 5\nSURF 2\n  DISZ 0\n";
        const std::string path = tree.write_file("f" + std::to_string(k) + ".zmx", text).string();
        texts.push_back("import_lens 4 \"" + path + "\"");
    }
    // A .dat file counts its surfaces on its fifth line.
    const std::string dat = tree.write_file("count.dat", "title\n0\n0\n0\n2147483648,0\n").string();
    texts.push_back("import_lens \"" + dat + "\"");
    for (std::size_t k = 0; k < std::size(files); ++k) {
        cases.push_back({texts[k].c_str(), files[k].said, "1000000"});
    }
    cases.push_back(
        {texts.back().c_str(), "count.dat, line 5: 2147483648 is no surface number", "1000001"});
    const std::vector<std::string> shown = run_cases(tree, cases, kStopImageWavelengths);
    // Nothing opened: the triplet stays, unchanged.
    expect_said(cases, shown, kTripletKept);
    for (const std::string& s : shown) {
        EXPECT_EQ(s.find("imported"), std::string::npos) << s;
    }
}

// A whole number written with an exponent or a point (1.1e1, 4.0) is that whole number wherever
// one is wanted: typed, as an item, in a block, in the sheet, from the language, as an answer
// and as a lens file's line; a fraction so written is refused on each, the value kept.
TEST(WholeNumbersConsole, AWholeNumberWrittenAsARealIsThatNumberOnEveryPath) {
    tavo_test::TempTree tree;
    std::string file =
        tavo_test::read_file(tavo_test::built_root() / "public" / "len" / "cooke_triplet.len");
    file.insert(file.find('\n', file.find("LEN NEW")) + 1, "FANR 2.5e1\n");
    tree.write_file("data/len/fan.len", file);
    const std::string open_fan = "open \"" + (tree.data() / "len").string() + "\" fan no";
    const std::string state = "print \"state\", fanr, ast, cc[3]\n";
    const std::vector<Case> taken = {
        {"fanr 1.1e1", "state  11   5      --    \n", "Error"},
        {"fanr = 1.3e1", "state  13   5      --    \n", "Error"},
        {"len\nfanr 1.5e1\nend", "state  15   5      --    \n", "Error"},
        {"surface_sheet\nfanr 1.7e1\nexit_levels", "state  17   5      --    \n", "Error"},
        {"if (1) { fanr 1.9e1 }", "state  19   5      --    \n", "Error"},
        {"fanr 27.0", "state  27   5      --    \n", "Error"},
        {open_fan.c_str(), "state  25   5      --    \n", "Error"},
        {"ast 4e0", "state  25   4      --    \n", "Error"},
        {"ast = 5.0", "state  25   5      --    \n", "Error"},
        {"gto ?\n3e0\ncc -0.5", "state  25   5   -0.500000\n", "Error"},
        // '?' asks for a value its command would otherwise take as left out.
        {"fanr ?\n2.3e1", "state  23   5   -0.500000\n", "Error"},
        {"ast ?\n3e0", "state  23   3   -0.500000\n", "Error"},
        {"len\nast ?\n2.0\nend", "state  23   2   -0.500000\n", "Error"},
    };
    std::vector<std::string> lines;
    for (const Case& c : taken) lines.push_back(std::string(c.lines) + "\n" + state);
    expect_said(taken, tavo_test::shown_by_case(tree, open_fan + "\n", lines), "");

    // A fraction is no whole number, however it is written.
    const char* const whole = "A whole number is needed here";
    const std::vector<Case> refused = {
        {"fanr 1.25e1", whole, ""},
        {"fanr = 1.25e1", whole, ""},
        {"len\nfanr 1.25e1\nend", whole, ""},
        {"surface_sheet\nfanr 1.25e1\nexit_levels", whole, ""},
        {"ast 4.5e0", whole, ""},
        {"gto ?\n3.5e0", whole, ""},
        // A fan-ray count that no fan can be is refused on every path, the count kept; at its
        // question it is asked again.
        {"fanr 0", "value: The value must not be below 1", ""},
        {"fanr = -5", "The value -5 is not taken here: this item takes 1 to 100000", ""},
        {"len\nfanr 2147483647\nend", "value: The value must not be above 100000", ""},
        {"surface_sheet\nfanr 0\nexit_levels", "value: The value must not be below 1", ""},
        {"if (1) { fanr -1 }", "value: The value must not be below 1", ""},
        {"fanr ?\n0\n25", "value: The value must not be below 1", ""},
    };
    lines.clear();
    for (const Case& c : refused)
        lines.push_back(std::string(c.lines) + "\ncc -0.5\ngto 0\n" + state);
    expect_said(refused, tavo_test::shown_by_case(tree, open_fan + "\n", lines),
                "state  25   5      --    \n");

    // A lens file's line is refused alike, naming its line; the lens keeps its default count.
    file.replace(file.find("FANR 2.5e1"), 10, "FANR 0");
    tree.write_file("data/len/fan0.len", file);
    const std::string open_fan0 = "open \"" + (tree.data() / "len").string() + "\" fan0 no";
    const std::vector<Case> file_line = {
        {open_fan0.c_str(), "Error at line 3:\n  FANR 0", ""},
    };
    lines = {std::string(file_line[0].lines) + "\n" + state};
    expect_said(file_line, tavo_test::shown_by_case(tree, "", lines),
                "state  21   5      --    \n");
}

// An index of a lens item names one surface, wavelength or entry: a number with a fraction is
// refused on every use, read or written, and the lens is kept; a whole number written as a real
// is that index.
TEST(WholeNumbersConsole, ALensItemIndexIsAWholeNumber) {
    const char* const whole = "A whole number is needed here";
    const std::vector<Case> cases = {
        {"th[5.5] = 7", whole, ""},
        {"th[4.5] += 1", whole, ""},
        {"print th[2.5]", whole, "12.93"},
        {"cv[1.5] = 0", whole, ""},
        {"index[1][1.5] = 1.7", whole, ""},
        {"if (1) { th[5.5] = 7 }", whole, ""},
        {"len\nth[5.5] = 7\nend", whole, ""},
        {"print th[5.0], th[1e0]", "   9.850000    5.900000\n", "Error"},
    };
    tavo_test::TempTree tree;
    const std::vector<std::string> shown = run_cases(tree, cases, "print th[5], th[4], cv[1]\n");
    expect_said(cases, shown, "   9.850000    2.000000    0.026738\n");
}

TEST(WholeNumbersConsole, ASwitchSettingRefusesANumberByItsTwoStates) {
    const char* const switch_only = "Graphics axes is a switch: it takes On or Off (1 or 0)";
    const std::vector<Case> cases = {
        {"set_setting 30 -1", switch_only, "A character must be"},
        {"set_setting 30 0.5", switch_only, "A character must be"},
        {"set_setting 30 256", switch_only, "A character must be"},
        {"set_setting Graphics_axes -1", switch_only, "A character must be"},
        {"set_setting 30\n-1\n*", "-1 is not one of the choices: 0, 1", "A character must be"},
        // Any byte but 0 is On.
        {"set_setting 30 7\nshow_setting 30\nset_setting 30 On", "Graphics axes = On\n", "Error"},
        {"set_setting 30 0\nshow_setting 30\nset_setting 30 On", "Graphics axes = Off\n", "Error"},
        // A quoted text where the number stands says why it is no value.
        {"set_setting 9 \"12\"",
         "Syntax error at 12: a quoted text stands where a number is wanted", ""},
        {"set_setting Max_wavelengths \"x\"",
         "Syntax error at x: a quoted text stands where a number is wanted", ""},
        {"gto \"2\"", "Syntax error at 2: a quoted text stands where a number is wanted",
         "CURRENT SURFACE"},
        {"set_setting Graphics_axes \"On\"",
         "Syntax error at On: a quoted text stands where a number is wanted", ""},
        {"set_setting(30, \"1\")",
         "Syntax error at 1: a quoted text stands where a number is wanted", ""},
        {"wam \"On\"", "Syntax error at On: a quoted text stands where a number is wanted", ""},
    };
    tavo_test::TempTree tree;
    const std::vector<std::string> shown =
        run_cases(tree, cases, "show_setting 30\nshow_setting 9\n");
    expect_said(cases, shown, "Graphics axes = On\nMax wavelengths = ");
}

TEST(WholeNumbersConsole, AFailedCallIsNamedAsItWasWritten) {
    const std::vector<Case> cases = {
        {"gto 4\npy_l 0", "Error in the call of py_l: ", "call of py: "},
        {"ast_l 99", "Error in the call of ast_l: ", "call of ast: "},
        {"len\nast 99\nend", "Error in the call of ast: ", "ast_l"},
        {"ast 99", "Error in the call of ast: ", "ast_l"},
        // A lens-entry word that outside a block names the value it sets (DT) reaches its
        // command by that word, and is named by it; written with its suffix it keeps it.
        {"gto 2\ndt 5", "Error in the call of dt: ", "dt_l"},
        {"gto 2\ndt_l 5", "Error in the call of dt_l: ", "call of dt: "},
        {"gto 2\nif (1) { dt 5 }", "Error in the call of dt: ", "dt_l"},
        // A command of several names is named by the one written, whichever it is, typed, in
        // the language and in a compiled procedure.
        {"gto 99", "Error in the call of gto: ", "go_to_surface"},
        {"go_to_surface 99", "Error in the call of go_to_surface: ", "call of gto"},
        {"if (1) { spd 0 0 -1 }", "Error in the call of spd: ", "spot_diagram"},
        {"spot_diagram 0 0 -1", "Error in the call of spot_diagram: ", "call of spd"},
        {"trr 1/0", "Error in the call of trr: ", "trace_ref_ray"},
        {"ref_ray_trace 1/0", "Error in the call of ref_ray_trace: ", "call of tr"},
        {"trace_ref_ray 1/0", "Error in the call of trace_ref_ray: ", "call of r"},
        {"compile 1 100\nalias_calls", "Error in the call of gto: ", "go_to_surface"},
        // An argument a procedure refuses is headed by its call and named by its parameter, as
        // a command's is.
        {"two_args 2147483648", "Error in the call of two_args: \ni: A whole number is needed", ""},
        {"two_args * 256", "Error in the call of two_args: \nc: A character must be", ""},
        {"if (1) { two_args 1 (300) }", "Error in the call of two_args: \nc: A character", ""},
        {"two_args 7 8", "  7   8\n", "Error"},
        // So is a text outside its parameter's length bounds, however the call gives it: in
        // the line, in brackets, in a variable, from another procedure, or empty.
        {"bounded \"abcdef\"",
         "Error in the call of bounded: \ns: The text must not have more than 3 characters",
         "TEXT ["},
        {"bounded(\"abcdef\")",
         "Error in the call of bounded: \ns: The text must not have more than 3 characters",
         "TEXT ["},
        {"bounded \"a\"", "Error in the call of bounded: \ns: The text must have at least 2",
         "TEXT ["},
        {"bounded \"\"", "Error in the call of bounded: \ns: The text must have at least 2",
         "TEXT ["},
        {"char v[10]; strcpy(v, \"abcd\"); bounded v",
         "Error in the call of bounded: \ns: The text must not have more than 3 characters",
         "TEXT ["},
        {"pass_on \"abcdef\"",
         "Error in the call of bounded: \ns: The text must not have more than 3 characters",
         "TEXT ["},
        {"pass_on ?\nabcdef",
         "Error in the call of bounded: \ns: The text must not have more than 3 characters",
         "TEXT ["},
        {"bounded \"abc\"", "TEXT [abc]", "Error"},
        {"bounded", "TEXT [ab]", "Error"},
        {"pass_on \"xy\"", "TEXT [xy]", "Error"},
        // A text left out, without a default, is the empty text, held to the bounds as an int
        // left out is held to its own: whether left out, starred, in brackets or by a caller.
        {"tlen", "Error in the call of tlen: \ns: The text must have at least 2", "TLEN ["},
        {"tlen *", "Error in the call of tlen: \ns: The text must have at least 2", "TLEN ["},
        {"tlen()", "Error in the call of tlen: \ns: The text must have at least 2", "TLEN ["},
        {"call_tlen", "Error in the call of tlen: \ns: The text must have at least 2", "TLEN ["},
        {"tlen \"abcd\"", "TLEN [abcd]", "Error"},
        {"ilen", "Error in the call of ilen: \ni: The value must not be below 2", "ILEN"},
        // A length bound beyond a typed text is met by a caller's longer text variable.
        {"char v[400]; int i; for (i = 0; i < 399; i++) v[i] = 120; tlong v", "TLONG 399", "Error"},
        // One without a terminator is read there as its first 255 characters: it is held to
        // the bounds by those, not by its size.
        {"char w[400]; int j; for (j = 0; j < 400; j++) w[j] = 120; tlong w",
         "Error in the call of tlong: \ns: The text must have at least 300", "TLONG"},
        // A text that fills its array is read whole, by a command and by a procedure, and
        // reading it never changes the caller's array: its last character stays.
        {"char w[3]; w[0]=88; w[1]=89; w[2]=90; print strlen(w); print w; print w[2]",
         "  3\nXYZ\n 90\n", "Error"},
        {"char z[3]; z[0]=88; z[1]=89; z[2]=90; tshow z; print z", "TSHOW 3 [XYZ] 90\nXYZ\n",
         "Error"},
        {"char q[1]; q[0]=81; tshow q; print q[0]", "TSHOW 1 [Q] 81\n 81\n", "Error"},
        {"char y[255]; int k; for (k = 0; k < 255; k++) y[k] = 65 + k % 26; print strlen(y); "
         "print y[254]",
         "255\n 85\n", "Error"},
    };
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    tree.write_file("data/kpl/mine.kpl",
                    "procedure alias_calls\n  body \"gto 99;\"\n"
                    "procedure two_args\n  param i int\n  param c char default=1\n"
                    "  body \"print i, c;\"\n"
                    "procedure bounded\n  param s text lower=2 upper=3 default=ab\n"
                    "  body \"printf(\\\"TEXT [%s]\\\\n\\\", s);\"\n"
                    "procedure pass_on\n  param t text\n  body \"bounded t;\"\n"
                    "procedure tlen\n  param s text lower=2 upper=4\n"
                    "  body \"printf(\\\"TLEN [%s]\\\\n\\\", s);\"\n"
                    "procedure call_tlen\n  body \"tlen;\"\n"
                    "procedure ilen\n  param i int lower=2\n  body \"print \\\"ILEN\\\", i;\"\n"
                    "procedure tlong\n  param s text lower=300\n"
                    "  body \"printf(\\\"TLONG %d\\\\n\\\", strlen(s));\"\n"
                    "procedure tshow\n  param s text upper=10\n"
                    "  body \"printf(\\\"TSHOW %d [%s] %d\\\\n\\\", strlen(s), s, "
                    "s[strlen(s) - 1]);\"\n");
    const std::vector<std::string> shown = run_cases(tree, cases, kStopImageWavelengths);
    expect_said(cases, shown, kTripletKept);
}

// A surface asked for and answered with one its command cannot name is refused at the
// question, with the command's own message, and asked again; the next answer does what the
// typed command does with it. Typed, the command keeps its refusal.
TEST(WholeNumbersConsole, ASurfaceAnsweredOutOfRangeIsAskedAgain) {
    struct Row {
        const char* lines;
        const char* said;
        const char* state;  // stop, reference, global, image surface, conic of surface 3
        // Where the command fails: the reason of its own it gives after it took the answer,
        // or its refusal of a surface typed on a line of several.
        const char* fails_after = nullptr;
    };
    const char* const kept = "  5   5   1   8      --    \n";
    const Row rows[] = {
        {"ast ?\n99\n3", "surface: Surface 99 is outside 0..12", "  3   3   1   8      --    \n"},
        {"rfs ?\n99\n3", "surface: Surface 99 is outside 0..12", "  5   3   1   8      --    \n"},
        {"gcs ?\n-1\n3", "surface: Surface -1 is outside 0..12", "  5   5   3   8      --    \n"},
        // A surface in range that the command itself refuses is asked again as well, with
        // the command's reason.
        {"ast ?\n10\n3",
         "surface: The aperture stop cannot be surface 10: it must lie before the image surface, "
         "surface 8",
         "  3   3   1   8      --    \n"},
        {"rfs ?\n10\n3",
         "surface: The reference surface cannot be surface 10: it lies beyond the image surface",
         "  5   3   1   8      --    \n"},
        {"gcs ?\n10\n3",
         "surface: The global coordinate surface cannot be surface 10: it lies beyond the image "
         "surface, surface 8",
         "  5   5   3   8      --    \n"},
        {"ims ?\n3\n7", "surface: The image surface cannot be 3: the aperture stop, surface 5",
         "  5   5   1   7      --    \n"},
        {"ims ?\n99\n7", "surface: The image surface 99 is outside 1..12",
         "  5   5   1   7      --    \n"},
        {"ims ?\n0\n7", "surface: The image surface 0 is outside 1..12",
         "  5   5   1   7      --    \n"},
        {"gto ?\n99\n3\ncc -0.5", "surface: The lens has reached the surface limit 12",
         "  5   5   1   8   -0.500000\n"},
        {"gto ?\n-2147483648\n3\ncc -0.5", "surface: Surface -2147483648 is outside 0..12",
         "  5   5   1   8   -0.500000\n"},
        {"gto\n99\n3\ncc -0.5", "surface: The lens has reached the surface limit 12",
         "  5   5   1   8   -0.500000\n"},
        {"insert_surface ?\n99\n8", "surface: No surface can be inserted before surface 99",
         "  5   5   1   9      --    \n"},
        {"delete_surfaces ?\n8\n4", "first: Surface 8 cannot be deleted",
         "  4   4   1   7      --    \n"},
        // The last surface of a range is asked for when it is itself marked, and refused
        // alike; a '?' before it leaves it out (the first alone).
        {"delete_surfaces 2 ?\n99\n3", "last: Surface 99 cannot be deleted",
         "  3   3   1   6      --    \n"},
        {"len\ngto 3\ndel 2 ?\n8\n3\nend", "last: Surface 8 cannot be deleted",
         "  3   3   1   6      --    \n"},
        // A negative last surface names none: it is no last surface left out.
        {"delete_surfaces 2 ?\n-2\n3", "last: Surface -2 cannot be deleted",
         "  3   3   1   6      --    \n"},
        {"len\ngto 3\ndel 2 ?\n-3\n3\nend", "last: Surface -3 cannot be deleted",
         "  3   3   1   6      --    \n"},
        {"delete_surfaces(2, ?)\n\n", "DELETED SURFACES           2\n",
         "  4   4   1   7      --    \n"},
        // In a lens block and in the surface sheet the question is the same.
        {"len\nast ?\n99\n2\nend", "surface: Surface 99 is outside 0..12",
         "  2   2   1   8      --    \n"},
        {"surface_sheet\ngto ?\n99\n3\ncc -0.5\nexit_levels",
         "surface: The lens has reached the surface limit 12", "  5   5   1   8   -0.500000\n"},
        // The sheets, the stock lenses, groups and the lens texts of a surface ask again alike.
        {"special_data_sheet ?\n99\n3\n1\nexit_levels",
         "The lens has no surface 99: the surfaces are 0 to 8", "Surface 3\nNote (80 characters)"},
        {"special_data_sheet\n9\n3\n1\nexit_levels",
         "The lens has no surface 9: the surfaces are 0 to 8", "Surface 3\nNote (80 characters)"},
        {"element_sheet ?\n99\n3\nexit_levels", "There is no surface 99", "Element Surfaces 3 - 4"},
        {"stock_lens_at ?\n99\n3", "surface: Surface 99 is outside 0..8", kept,
         "Error in the call of stock_lens_at: \nThe stock-lens catalogue cannot be opened"},
        {"grp 3 4\nugr ?\n99\n3", "surface: No group starts at surface 99", "UGR            3"},
        {"grp 3 4\nugr ?\n5\n3", "surface: No group starts at surface 5", "UGR            3"},
        {"glass_name ?\n99\n3\nprint glass_text", "surface: Surface 99 is outside 0..8", "SF2"},
        {"len\ngto 3\nnot \"front of crown\"\nend\nsurface_note ?\n99\n3\n"
         "print surface_note_text",
         "surface: Surface 99 is outside 0..8", "front of crown"},
        // A command run at a surface, and the probes of a surface, ask again alike; so does
        // a script entry's question.
        {"srf ?\n99\n3\n50\nprint rd[3]", "surface: Surface 99 is outside 0..8", "  50.000000\n"},
        {"nz1 ?\n99\n3\nWV1\n1.5\n1\nprint nz1[3][1]", "surface: Surface 99 is outside 0..8",
         "   1.500000\n"},
        {"surface_sag ?\n99\n3", "surface: The surface number must lie between 0 and 8",
         "SAG OF SURFACE 3\n"},
        {"diffractive_phase ?\n-1\n3", "surface: The surface number must lie between 0 and 8",
         "PHASE OF SURFACE 3\n"},
        {"grin_index ?\n99\n3", "surface: The surface number must lie between 0 and 8",
         "INDEX AFTER SURFACE 3 AT"},
        {"surface_distance 1 ?\n99\n3", "surface j: The surface number must lie between 0 and 8",
         "DISTANCE FROM SURFACE  1 TO SURFACE  3\n"},
        {"script \"entry:probe\"\n99\n3", "surface: The surface number must lie between 0 and 8",
         "SAG OF SURFACE 3\n"},
        // The frame a decentre is given in is an earlier surface's.
        {"len\ngto 4\ngc ?\n99\n2\nend", "surface: Surface 99 is outside 1 and the current surface",
         "GC             2\n"},
        // A skip goes to a later surface the program holds.
        {"len\ngto 4\nskp ?\n99\n6\nend", "surface: Surface 4 cannot skip to surface 99",
         "SKP            6\n"},
        // In a lens block the object surface is no stop, asked or typed.
        {"len\nast ?\n0\n3\nend",
         "surface: The aperture stop cannot be surface 0, the object surface: it stays at surface "
         "5",
         "  3   3   1   8      --    \n"},
        {"len\nast 0\nend",
         "Error in the call of ast: \nThe aperture stop cannot be surface 0, the object surface",
         kept, "Error in the call of ast: \nThe aperture stop cannot be surface 0"},
        // A stop outside the surfaces is refused for that in a lens block too.
        {"len\nast -1\nend", "Error in the call of ast: \nSurface -1 is outside 0..12", kept,
         "Error in the call of ast: \nSurface -1 is outside"},
        {"len\nast -(1)\nend", "Error in the call of ast: \nSurface -1 is outside 0..12", kept,
         "Error in the call of ast: \nSurface -1 is outside"},
        // Typed, nothing is asked: the command ends with its message.
        {"delete_surfaces 2 -1",
         "Error in the call of delete_surfaces: \nSurface -1 cannot be deleted", kept},
        {"gcs 10", "Error in the call of gcs: \nThe global coordinate surface cannot be surface 10",
         kept},
        {"ast -1", "Error in the call of ast: \nSurface -1 is outside 0..12", kept},
        {"surface_sag 99", "Error in the call of surface_sag: \nThe surface number must lie", kept},
        {"delete_surfaces 2 99", "Error in the call of delete_surfaces: \nSurfaces 2 to 99 cannot",
         kept},
        {"glass_name 99", "Error in the call of glass_name: \nSurface 99 is outside 0..8", kept},
        {"surface_note 99", "Error in the call of surface_note: \nSurface 99 is outside 0..8",
         kept},
        {"ast 99", "Error in the call of ast: \nSurface 99 is outside 0..12", kept},
        {"ims 99", "Error in the call of ims: \nThe image surface 99 is outside 1..12", kept},
        {"gto 99", "Error in the call of gto: \nThe lens has reached the surface limit", kept},
    };
    std::vector<Case> cases;
    for (const Row& r : rows) cases.push_back({r.lines, r.said, ""});
    // Each row starts from the triplet as it was opened.
    tavo_test::TempTree tree;
    // A script entry asks as a typed line does; its folder is the profile's.
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    tree.write_file("data/scp/probe.scp", "*entry\nsurface_sag ?\n");
    const std::string reopen = "open \"" + (tree.data() / "len").string() + "\" cooke_triplet no\n";
    const std::vector<std::string> shown =
        run_cases(tree, cases, "print ast, rfs, gcs, image_surface, cc[3]\n" + reopen);
    expect_said(cases, shown, "");
    ASSERT_EQ(shown.size(), std::size(rows));
    for (std::size_t k = 0; k < std::size(rows); ++k) {
        SCOPED_TRACE(rows[k].lines);
        EXPECT_NE(shown[k].find(rows[k].state), std::string::npos) << shown[k];
        const bool asked = std::string(rows[k].lines).find('\n') != std::string::npos;
        if (asked) {
            // The refusal is said once, at the question, and no call fails.
            const std::size_t failed = shown[k].find("Error in the call of");
            if (rows[k].fails_after == nullptr) {
                EXPECT_EQ(failed, std::string::npos) << shown[k];
            } else {
                EXPECT_EQ(failed, shown[k].find(rows[k].fails_after)) << shown[k];
            }
            const std::size_t said = shown[k].find(rows[k].said);
            EXPECT_EQ(shown[k].find(rows[k].said, said + 1), std::string::npos) << shown[k];
        }
    }
}

}  // namespace
}  // namespace whole_numbers
