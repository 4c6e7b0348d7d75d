// The refusals a designer meets with numbers a command or a lens cannot take, on the Cooke
// triplet in the console program: each names the value it refuses (the value typed, never a NaN
// it led to) and shows nothing of a command it refuses; numbers at the ends of the int range
// overflow nothing (the sanitizer build stops at an overflow); a lens changed by what it takes
// opens from its file as it was saved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace number_refusals {
namespace {

struct Case {
    const char* line;
    const char* said;      // the message, or a line the command shows
    const char* not_said;  // what it must not show ("" nothing in particular)
};

// p, n, q: +inf, -inf and a NaN; b: 1e300.
const Case kCases[] = {
    {"scale 0 0 0 0 (b)", "The value 1e+300 is beyond what a lens holds", "SCALE"},
    {"scale 3 1 1 2 1e-120", "A scale factor of 1e-120 would take the lens beyond", "SCALE"},
    {"scale 3 1 1 2 1e100", "would take a value of the lens beyond what a lens holds", "SCALE"},
    {"scale 0 1 0 0 1e-99", "The scale value 1e-99 is too small: its size must be at least 1e-40",
     "SCALE"},
    {"scale_efl 0 1 -1e-50", "The scale value -1e-50 is too small", "SCALE"},
    {"new_perfect_lens \"np\" 2 0 (p) 0 0.1", "focal length: The value inf is not a finite number",
     "EBR"},
    {"new_perfect_lens \"np\" 2 0 1e120 0 0.1", "A perfect lens of focal length 1e+120", "EBR"},
    {"diffraction_energy 0 0 0 (p) 24 0", "The value inf is not a finite number", "RADIUS"},
    {"plot_wavefront map bfp y 0 (q) 0 32", "The value nan is not a finite number", ""},
    {"move_to p 0", "x: The value inf is not a finite number", ""},
    // A whole number or a bounded number given an infinity or a NaN: named as such.
    {"mtf tfr q", "wavelength: The value nan is not a finite number", ""},
    {"text_size n", "size: The value -inf is not a finite number", ""},
    {"zernike_fit p", "reference: The value inf is not a finite number", ""},
    {"draw_to 0 n", "y: The value -inf is not a finite number", ""},
    {"xaba DEF 3e9", "XABA", "Error"},
    {"sasd DEF 1e10", "SASD", "Error"},
    {"printf(\"%s|\\n\", 2147483647)", "|", "Error"},
    {"printf(\"%s|\\n\", -2147483647 - 1)", "|", "Error"},
    {"print sin(p), sqrt(p)", "inf", "Error"},
    // The ends of the int range where a count or a number in a list is taken.
    {"specialspr -2147483647-1", "has no sheet numbered -2147483648", ""},
    {"grin_index 1 -2147483647-1 0 0 0", "AT WAVELENGTH 1", "Error"},
    {"plot_mtf * * * * * * * 2147483647", "", "Error"},
    // A whole number past the integers is a real: where a whole number is wanted it is refused
    // by the end of the integers it passes, in a surface, a pickup's source or a count.
    {"gto 2147483648", "surface: The value must not be above 2147483647", "CURRENT SURFACE"},
    {"pk 4 LN -1 2147483648", "second source: The value must not be above 2147483647", "PK"},
    {"pk 4 LN -2147483649 1", "source: The value must not be below -2147483648", "PK"},
    {"surface_sheet 1 0 12345678901", "surfaces: The value must not be above 2147483647",
     "Surface"},
    {"pk 4 TH -1 2147483648\npk 4 TH -1 0", "PK TH    3  +  2.1475e+09", "Error"},
    // A count that would list for hours (and run a ray counter past the int range), typed or
    // the lens's default: refused before anything is listed.
    {"ray_fan * * 2147483647", "A ray fan lists at most 100000 rays: 2147483647 is too many",
     "RAY FAN"},
    // Ray sets allocated as counted: a count beyond the sheet's cells took gigabytes.
    {"dlnf 30000000", "value: The value must not be above 99999", "DLNF"},
    // A signed number after the word is its value, as after any command word (rd -5), not the
    // value read and the number added to it.
    {"dlnf +5", "DLNF                      5", "Error"},
    {"dlnf -5", "value: The value must not be below 0", "DLNF"},
    // Answered at a number's question, such a line is the command it is typed alone, which the
    // question does not take: no value read less the number.
    {"gto 2\nrd ?\nebr -3", "The entrance beam radius -3 is not taken", "RD "},
    {"gto 2\nrd ?\ndlnf -5", "value: The value must not be below 0", "RD "},
    {"tem ?\nebr -3", "No answer to \"Enter temperature:\"", "TEM "},
    {"gto 2\nrd ?\nebr +2\nprint ebr\nebr 14.6", "   2.000000\n", "RD "},
    // Whatever value follows the word, it is the command's, as the line typed alone gives it.
    {"gto 2\nrd ?\nebr -ebr", "The entrance beam radius -14.6 is not taken", "RD "},
    {"gto 2\nrd ?\nebr -(3)", "The entrance beam radius -3 is not taken", "RD "},
    {"gto 2\nrd ?\nebr +sqrt(4)\nprint ebr\nebr 14.6", "   2.000000\n", "RD "},
    {"gto 2\nrd ?\nfanr +(2)\nprint fanr\nfanr 21", "FANR                      2\n  2\n", "RD "},
    // An answer that reads the value in arithmetic is the answer it computes.
    {"gto 2\nrd ?\n2*ebr\nrd -341.48", "RD     29.200000", "EBR "},
    {"gto 2\nrd ?\n(ebr)-3\nrd -341.48", "RD     11.600000", "EBR "},
    {"gto 2\nrd ?\nebr*2\nrd -341.48", "RD     29.200000", "EBR "},
    // A number cell of the surface sheet reads a line by the same rule: the command it is, or
    // the value it computes into the cell.
    {"surface_sheet\nebr -ebr\nexit_levels", "The entrance beam radius -14.6 is not taken",
     "Error while compiling"},
    {"surface_sheet\nebr -(3)\nexit_levels", "The entrance beam radius -3 is not taken",
     "Error while compiling"},
    {"surface_sheet\nebr*2\nexit_levels\nprint ebr\nebr 14.6", "  29.200000\n", "Error"},
    {"surface_sheet\nebr - 3\nexit_levels\nprint ebr\nebr 14.6", "  11.600000\n", "Error"},
    // A sign apart from its number is the expression it reads as.
    {"gto 2\nrd ?\nebr - 3\nrd -341.48", "RD     11.600000", "EBR "},
    // A lens's fan-ray count is one that a fan of rays can be: typed, as an item and in a block.
    {"fanr 2000000000", "value: The value must not be above 100000", "FANR "},
    {"fanr 0", "value: The value must not be below 1", "FANR "},
    {"fanr -5", "value: The value must not be below 1", "FANR "},
    {"fanr 2147483647", "value: The value must not be above 100000", "FANR "},
    {"fanr = 0", "this item takes 1 to 100000", "FANR "},
    {"len\nfanr 0\nend\nprint fanr", "value: The value must not be below 1", "FANR "},
    {"fanr 5\nfanr", "FANR                     21", "Error"},
    // A value the line leaves out that no lens could take is asked for; '?' asks for the value
    // that left out takes its default, and the answer joins the line where the sign stood.
    {"ebr\n9\nprint ebr\nebr 14.6", "Enter radius:\nEBR     9.000000\n   9.000000\n", "not taken"},
    {"cbk ?\n3\nprint cbk\ncbk 0", "Enter value:\nCBK                       3\n  3\n", "Error"},
    {"sasd ?\n2\nprint sasd\nsasd 0", "Enter value:\nSASD               2.000000\n   2.000000\n",
     "Error"},
    {"fanr ?\n9\nfanr(?)\n8\nhistory\nfanr 21", "\nfanr 9\nfanr(8)\n", "fanr ? 9"},
    // An answer that opens with a bracket joins the line in brackets: after the command word it
    // would read as the command's argument list with arithmetic after it. The history's line,
    // typed again, does what the answer did.
    {"gto ?\n(2)+1\ngto 1\nhistory\ngto ((2)+1)\nrd -42.65",
     "\ngto ((2)+1)\ngto 1\n\nCURRENT SURFACE 3\n", "without result"},
    {"fanr ?\n(2)*5\nfanr 21\nhistory\nfanr ((2)*5)\nfanr 21",
     "\nfanr ((2)*5)\nfanr 21\nFANR                     10\n", "without result"},
    {"sasd ?\n(ebr)-3\nsasd 0\nhistory\nsasd ((ebr)-3)\nsasd 0",
     "\nsasd ((ebr)-3)\nsasd 0\nSASD              11.600000\n", "without result"},
    {"ebr ?\n(ebr)*2\nebr 14.6\nhistory\nebr ((ebr)*2)\nebr 14.6",
     "\nebr ((ebr)*2)\nebr 14.6\nEBR    29.200000\n", "without result"},
    {"gto(?)\n(1)+1\ngto 1\nhistory\ngto(((1)+1))\nrd -341.48",
     "\ngto(((1)+1))\ngto 1\n\nCURRENT SURFACE 2\n", "without result"},
    // A value of the lens that is also its entry command (an indexed one such as AP, or a
    // plain one such as DLNF): a bracket or nothing after the word is the command's, typed as
    // in a block, never the value read without its index.
    {"gto 2\nap +(3)", "AP      3.000000", "Error"},
    {"gto 2\nap (5)", "AP      5.000000", "Error"},
    {"gto 2\nap chk +(7)", "AP CHK     7.000000", "Error"},
    {"gto 2\nap", "AP      7.000000", "Error"},
    {"gto 2\nap 8.2", "AP      8.200000", "Error"},
    {"dlnf (3)\nprint dlnf\ndlnf 0", "DLNF                      3\n  3\n", "Error"},
    // A '?' at an optional word or at the value after it asks for the value, which the answer
    // sets; the value is never reset behind the question.
    {"gto 2\nap ?\n6.5\nap chk ?\n7\nap(?)\n8.2",
     "Enter radius:\nAP      6.500000\nEnter radius:\nAP CHK     7.000000\nEnter radius:\nAP      "
     "8.200000\n",
     "Error"},
    {"history", "\nap 6.5\nap chk 7\nap(8.2)\n", "Error"},
    {"xaba 5\nxaba ?\n9\nxaba DEF",
     "XABA               5.000000\nEnter value:\nXABA               9.000000\n", "--"},
    {"apck on\napck ?\noff\napck DEF", "APCK                     On\nEnter switch:", "Error"},
    {"nolc ?\non\nprint nolc\nnolc DEF", "Enter switch:", "Error"},
    {"raim ?\ncrr\nraim DEF", "Choose value:", "Error"},
    {"dlnf ?\n4\nprint dlnf\ndlnf 0", "Enter value:\nDLNF                      4\n  4\n", "Error"},
    {"th[2] = b", "The value 1e+300 is beyond what a lens holds", ""},
    {"th[2] = 1e-101", "The value 1e-101 is beyond what a lens holds", ""},
    {"field_angle = 1e100", "The value 5.729577951e+101 is beyond what a lens holds", ""},
    // A wavelength out of range is refused with the range by every way in, and what its entry
    // is then is said: typed and in a lens block the default wavelength, in the language the
    // entry's own.
    {"wv_ 2 -5",
     "Wavelength 2 is 0.58756, not -5: a wavelength lies above 0 and at most 100 micrometres (the "
     "default wavelength)",
     ""},
    {"wv 0.48613 5876000 0.65627",
     "Wavelength 2 is 0.58756, not 5876000: a wavelength lies above 0 and at most 100 "
     "micrometres (the default wavelength)",
     "5.8760e+06"},
    {"LEN\nwv 0.58756 0.48613 0\nEND",
     "Wavelength 3 is 0.58756, not 0: a wavelength lies above 0 and at most 100 micrometres (the "
     "default wavelength)",
     ""},
    {"wavelength[1] = 100.5",
     "Wavelength 1 is 0.58756, not 100.5: a wavelength lies above 0 and at most 100 micrometres "
     "(the lens's own)",
     ""},
    {"weight[1] = -1", "A negative weight is ignored", ""},
    // A temperature far below absolute zero, at which the air (and nearly the glass) would
    // shrink to nothing: refused, so the lens is not expanded, and nothing turns inside out.
    {"tem -154778.7616099071 1\nlens_setup\ntem 20 0", "The value must not be below -273.14",
     "shrink"},
    // A curvature whose radius would read as a plane is refused; the greatest one a surface
    // holds is taken, and kept by the file, as the constraint tolerance is.
    {"cv[1] = 1e50", "The curvature 1e+50 is not taken", ""},
    {"cv[1] = 1e40", "", "Error"},
    {"opct = 0.25", "", "Error"},
};

std::string marker(std::size_t k) {
    return "==[" + std::to_string(k) + "]==";
}

TEST(NumberRefusalsConsole, RefusalsNameTheValueAndWhatIsTakenOpensAgainAsSaved) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const std::filesystem::path lenses = tavo_test::with_cooke_triplet(tree);
    const std::string folder = "\"" + lenses.string() + "\"";
    std::string lines = "open " + folder +
                        " cooke_triplet no\nh = 1e30\np = h*h*h*h*h*h*h*h*h*h*h\nn = -p\n"
                        "q = p - p\nb = h*h*h*h*h*h*h*h*h*h\n";
    for (std::size_t k = 0; k < std::size(kCases); ++k) {
        lines += "printf \"" + marker(k) + "\\n\"\n" + kCases[k].line + "\n";
    }
    const std::string values = "printf \"%g %g %g %g %g\\n\", th[1], th[2], cv[1], opct, xaba\n";
    lines += "printf \"==kept==\\n\"\n" + values + "save_as " + folder + " kept\nopen " + folder +
             " kept no\nprintf \"==opened==\\n\"\n" + values + "printf \"==end==\\n\"\n";
    const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(tree, lines, 300);
    EXPECT_EQ(run.exit_code, 0);
    const std::string& shown = run.shown;
    for (std::size_t k = 0; k < std::size(kCases); ++k) {
        const Case& c = kCases[k];
        SCOPED_TRACE(c.line);
        const std::size_t from = shown.find(marker(k) + "\n");
        const std::size_t to = shown.find(k + 1 < std::size(kCases) ? marker(k + 1) : "==kept==");
        ASSERT_NE(from, std::string::npos) << shown;
        const std::string said = shown.substr(from, to - from);
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        if (c.not_said[0] != '\0') {
            EXPECT_EQ(said.find(c.not_said), std::string::npos) << said;
        }
        // The value refused is the value given, not a NaN it led to.
        if (std::string(c.line).find('q') == std::string::npos) {
            EXPECT_EQ(said.find("nan"), std::string::npos) << said;
        }
    }
    // The triplet's thicknesses kept, the curvature and tolerance taken, xaba back to its
    // default: the same after the file is opened, which opens without an error.
    const std::size_t kept_at = shown.find("==kept==\n");
    const std::size_t opened = shown.find("==opened==\n");
    ASSERT_NE(kept_at, std::string::npos) << shown;
    ASSERT_NE(opened, std::string::npos) << shown;
    const std::string kept = shown.substr(kept_at + 9, shown.find('\n', kept_at + 9) - kept_at - 8);
    EXPECT_EQ(kept, "   5.900000   12.930000  1.0000e+40    0.250000   90.000000\n");
    EXPECT_EQ(shown.substr(opened + 11, kept.size()), kept);
    const std::string opening = shown.substr(kept_at, opened - kept_at);
    EXPECT_EQ(opening.find("Error"), std::string::npos) << opening;
    const std::string file = tavo_test::read_file(lenses / "kept.len");
    EXPECT_TRUE(file.find("\nCV   1.0e+40\n") != std::string::npos ||
                file.find("\nRD   1.0e-40\n") != std::string::npos)
        << file;
    EXPECT_NE(file.find("\nOPCT 0.25\n"), std::string::npos) << file;
}

}  // namespace
}  // namespace number_refusals
