// A lens-entry command whose value is the datum itself (a radius, a thickness, a pressure, a
// field angle) is never given 0 for a value the line leaves out: typed, alone or in a lens
// block, at a named surface or in the current one, it asks for the value; a line of a lens file
// that leaves it out is refused, named with its line, and the rest of the file is read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace left_out_values_console {

const std::string kTriplet = TAVO_INSTALL_DIR "/public/len/cooke_triplet.len";

TEST(LeftOutValuesConsole, ATypedLineLeavingTheValueOutAsksForIt) {
    const struct {
        const char* lines;  // typed after the triplet is opened; the answer on its own line
        const char* asked;
        const char* shown;  // what the value prints as afterwards
    } cases[] = {
        {"gto 2\nth\n7\nprint \"V\", th[2]\n", "Enter thickness:", "V    7.000000"},
        {"gto 1\nrd\n40\nprint \"V\", cv[1]*1000\n", "Enter radius:", "V   25.000000"},
        {"gto 1\ncv\n0.02\nprint \"V\", cv[1]\n", "Enter curvature:", "V    0.020000"},
        {"gto 3\ncc\n-1\nprint \"V\", cc[3]\n", "Enter conic:", "V   -1.000000"},
        {"pre\n2\nprint \"V\", pre\n", "Enter atmospheres:", "V    2.000000"},
        {"ang\n5\nprint \"V\", field_angle*180/3.14159265358979\n",
         "Enter degrees:", "V    5.000000"},
        // In a typed lens block the same: the user is there to answer.
        {"len\ngto 2\nth\n7\nend\nprint \"V\", th[2]\n", "Enter thickness:", "V    7.000000"},
        {"len\ngto 1\nrd\n40\nend\nprint \"V\", cv[1]*1000\n", "Enter radius:", "V   25.000000"},
        // The values of a lens block alone, and one wavelength by its number.
        {"len\ngto 2\nthf\n7\nend\nprint \"V\", th[2]\n", "Enter thickness:", "V    7.000000"},
        {"len\ngto 2\ntce\n80\nend\nprint \"V\", tce[2]\n", "Enter coefficient:", "V   80.000000"},
        {"len\ngto 2\ndcx\n0.5\nend\nprint \"V\", dcx[2]\n", "Enter value:", "V    0.500000"},
        {"gto 2\ndcy_l\n0.25\nprint \"V\", dcy[2]\n", "Enter value:", "V    0.250000"},
        {"wv2\n0.55\nprint \"V\", wavelength[2]\n", "Enter wavelength:", "V    0.550000"},
        {"ww_\n3\n0.5\nprint \"V\", weight[3]\n", "Enter entry:", "V    0.500000"},
        // The perfect lens's values, which have no default either.
        {"gto 4\npfl\n200\nprint \"V\", pfl[4]\n", "Enter focal length:", "V  200.000000"},
        {"len\ngto 4\npfm\n-0.5\nend\nprint \"V\", pfm[4]\n",
         "Enter magnification:", "V   -0.500000"},
        // The data of a spline profile and a boundary mesh, a group's surfaces, a module's kind,
        // a tolerance and the test wavelength: none has a default. What each line says when it
        // is taken shows the value answered.
        {"gto 2\nspl\n3\n", "Enter points:", "SPL            3"},
        {"gto 2\nspl 3\nsh\n1\n2.5\n", "Enter point:", "SH 1     2.500000"},
        {"len\ngto 2\nspl 3\nss 2\n0.5\nend\n", "Enter slope:", "SS 2     0.500000"},
        {"gto 2\nbdi 3\n1\n", "Enter faces:", "BDI  3         1"},
        {"len\ngto 2\nbdi 3 1\nvx 1 1 2\n3\nend\n",
         "Enter z:", "VX   1    1.000000    2.000000    3.000000         0"},
        {"gto 2\nbdi 3 1\nvx 1 1 2 3\nvx 2 4 5 6\nvx 3 7 8 9\npf 1 1 2\n3\n",
         "Enter vertex3:", "PF   1         1         2         3"},
        {"gto 2\ngrp 2\n3\n", "Enter last:", "GRP   2  3"},
        {"len\ngto 2\nlmo\nele\nnxt\nlme\nend\n", "Enter kind", "LMO ELE"},
        {"len\ntwl\n0.6\nend\n", "Enter wavelength:", "TWL     0.600000"},
        {"gto 2\ntht hld\n0.02\n", "Enter value:", "THT HLD    0.020000"},
        {"len\ngto 2\ndct\n0.01\nend\n", "Enter value:", "DCT     0.010000"},
        // A drawing row's number; its value left out is the row's default, as DEF gives it.
        {"dlnr\n0\n", "Enter row:", "DLNR            0         3"},
        {"len\ndlyf\n1\nend\n", "Enter row:", "DLYF            1        On"},
        // A model glass's indices from a later wavelength on: the wavelength and a first index.
        {"len\ngto 2\ngla mdl 1.6 1.61\ngla_\n3\n1.62\nend\n",
         "Enter wavelength:", "1.610000\n               1.620000\n"},
    };
    std::vector<std::string> case_lines;
    for (const auto& c : cases) case_lines.push_back("open . \"" + kTriplet + "\" no\n" + c.lines);
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const std::vector<std::string> shown = tavo_test::shown_by_case(tree, "", case_lines);
    ASSERT_EQ(shown.size(), std::size(cases));
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].lines);
        EXPECT_NE(shown[k].find(cases[k].asked), std::string::npos) << shown[k];
        EXPECT_NE(shown[k].find(cases[k].shown), std::string::npos) << shown[k];
        EXPECT_EQ(shown[k].find("Error"), std::string::npos) << shown[k];
    }
}

// The triplet's file with one line's value taken out: that line is refused with its number and
// the reason, nothing of it reaches the lens, and every other line is read.
TEST(LeftOutValuesConsole, ALensFileLineLeavingTheValueOutIsRefusedWithItsLine) {
    const std::string triplet = tavo_test::read_file(kTriplet);
    const struct {
        const char* written;  // the line in the file
        const char* left;     // the same line with its value left out
        const char* param;
        const char* probe;  // a value of the lens the line would have set
        const char* kept;   // what it shows: as a new lens has it, not the file's value
    } cases[] = {
        {"TH   5.9\n", "TH\n", "thickness", "th[1]", "V      --    "},
        {"RD   37.4\n", "RD\n", "radius", "cv[1]", "V      --    "},
        {"ANG  11.86\n", "ANG\n", "degrees", "field_angle*1e6", "V    1.000000"},
        // A weight by its number left out keeps the weight the wavelengths gave, not 0.
        {"WW 1.0 1.0 1.0\n", "WW2\n", "weight", "weight[2]", "V    1.000000"},
        {"TH   12.93\n", "THF\n", "thickness", "th[2]", "V      --    "},
        // A pickup's offset the line leaves out, as any other value.
        {"RD   -37.05\n", "PK  CV -1\n", "curvature offset", "cv[7]", "V      --    "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left);
        std::string file = triplet;
        const std::size_t at = file.find(c.written);
        ASSERT_NE(at, std::string::npos);
        file.replace(at, std::string(c.written).size(), c.left);
        int line = 1;
        for (std::size_t i = 0; i < at; ++i) line += file[i] == '\n' ? 1 : 0;
        tavo_test::TempTree tree;
        tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
        const std::string path = tree.write_file("left.len", file).string();
        const tavo_test::TavoltRun run =
            tavo_test::run_tavolt(tree, "open . \"" + path + "\" no\nprint \"V\", " + c.probe +
                                            "\nprint \"IMS\", image_surface\nexit\nNo\n");
        EXPECT_EQ(run.exit_code, 0) << run.shown;
        const std::string left = std::string(c.left).substr(0, std::string(c.left).size() - 1);
        EXPECT_NE(run.shown.find("Error at line " + std::to_string(line) + ":\n  " + left + "\n"),
                  std::string::npos)
            << run.shown;
        EXPECT_NE(run.shown.find(std::string(c.param) +
                                 ": A line of lens data gives every value its command needs"),
                  std::string::npos)
            << run.shown;
        EXPECT_EQ(run.shown.find("Enter "), std::string::npos) << run.shown;
        EXPECT_NE(run.shown.find(c.kept), std::string::npos) << run.shown;
        EXPECT_NE(run.shown.find("IMS   8\n"), std::string::npos) << run.shown;
    }
}

// A line put into surface 4 of the triplet's file, after the lines it needs (a spline profile
// for its points, a mesh for its vertices, a model glass for its further indices). One that
// leaves out a value with no default (the perfect lens's, the mesh's and the spline's data, a
// group's surfaces, a module's kind, a tolerance, the test wavelength, a drawing row's number,
// a model glass's further indices), or a second LEN (a lens file holds one lens: another would
// drop the lens read so far or take the lines on from surface 0), is refused with its line
// named and the file's lens kept whole. One whose Part gives what a left-out value means (AP
// keeps the surface's radius; WV and WW alone change nothing; a drawing condition takes its
// default, as DEF gives it) is taken as that, and keeps the lens too.
TEST(LeftOutValuesConsole, ALensFileLineThatLeavesOutOrRepeatsTheLensKeepsTheFilesLens) {
    const std::string triplet = tavo_test::read_file(kTriplet);
    const std::string before = "NXT  // SRF 5\n";
    const std::size_t at = triplet.find(before);
    ASSERT_NE(at, std::string::npos);
    int first_line = 1;
    for (std::size_t i = 0; i < at; ++i) first_line += triplet[i] == '\n' ? 1 : 0;
    const char* const kOneLens = "A lens file holds one lens";
    const char* const kLeftOut = "A line of lens data gives every value its command needs";
    const struct {
        const char* line;
        const char* refused;     // null: taken
        const char* needs = "";  // lines put before it, each taken
    } cases[] = {
        {"LEN NEW", kOneLens},
        {"LEN", kOneLens},
        {"len new \"other\" 50 3", kOneLens},
        {"LEN NEW \"large\" 50 99999", kOneLens},
        {"LEN 0", kOneLens},
        {"PFL", kLeftOut},
        {"PFM", kLeftOut},
        {"AP", nullptr},
        {"WV", nullptr},
        {"WW", nullptr},
        // After the lens's END, LEN opens it again for its settings, as a saved lens has them.
        {"END  8\nLEN\nDLRS 5", nullptr},
        {"SPL", kLeftOut},
        {"SH", kLeftOut, "SPL 3\n"},
        {"SH 1", kLeftOut, "SPL 3\n"},
        {"SS 2", kLeftOut, "SPL 3\n"},
        {"BDI", kLeftOut},
        {"BDI 3", kLeftOut},
        {"VX 1 1.0 2.0", kLeftOut, "BDI 3 1\n"},
        {"PF 1 1 2", kLeftOut, "BDI 3 1\nVX 1 1.0 2.0 3.0 0\nVX 2 4.0 5.0 6.0 0\n"},
        {"GRP", kLeftOut},
        {"GRP 3", kLeftOut},
        {"LMO", kLeftOut},
        {"TWL", kLeftOut},
        {"THT", kLeftOut},
        {"THT HLD", kLeftOut},
        {"DCT", kLeftOut},
        {"CAB HLD", kLeftOut},
        {"DLNR", kLeftOut},
        {"DLYF", kLeftOut},
        {"GLA_", kLeftOut, "GLA MDL 1.6 1.61 1.62\n"},
        {"GLA2", kLeftOut, "GLA MDL 1.6 1.61 1.62\n"},
        // The first row's count and the row count at their defaults are the triplet's own.
        {"DLNR 0", nullptr},
        {"DLNF", nullptr},
        {"DLVA", nullptr},
    };
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    // The lens drawing's conditions beside the listing, which leaves them out.
    const std::string listing =
        "print \"LISTED\"\nLEN -1\nlist_special 0 0 0 0\nprint \"DRAWN\", dlnf, dlva, dlnr[0]\n";
    // Each case twice: the file with the lines it needs alone, then with the line itself.
    std::vector<std::string> case_lines;
    const auto put = [&](const std::string& lines, const std::string& name) {
        std::string file = triplet;
        if (lines.rfind("END", 0) == 0) {
            file.replace(file.rfind("END"), std::string::npos, lines + "END\n");
        } else {
            file.insert(at, lines);
        }
        const std::string path = tree.write_file(name + ".len", file).string();
        case_lines.push_back("open . \"" + path + "\" no\n" + listing);
    };
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        put(cases[k].needs, "needs" + std::to_string(k));
        put(std::string(cases[k].needs) + cases[k].line + "\n", "line" + std::to_string(k));
    }
    const std::vector<std::string> shown = tavo_test::shown_by_case(tree, "", case_lines);
    ASSERT_EQ(shown.size(), 2 * std::size(cases));
    const auto listed = [](const std::string& text) {
        const std::size_t from = text.find("LISTED");
        return from == std::string::npos ? std::string() : text.substr(from);
    };
    ASSERT_NE(listed(shown[0]).find("Cooke triplet f/3.5"), std::string::npos) << shown[0];
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].line);
        const std::string& needed = shown[2 * k];
        const std::string& said = shown[2 * k + 1];
        EXPECT_EQ(needed.find("rror"), std::string::npos) << needed;
        EXPECT_EQ(listed(said), listed(needed)) << said;
        EXPECT_NE(said.find("opened"), std::string::npos) << said;
        EXPECT_EQ(said.find("Enter "), std::string::npos) << said;
        if (cases[k].refused == nullptr) {
            EXPECT_EQ(said.find("rror"), std::string::npos) << said;
            continue;
        }
        int line = first_line;
        for (const char* c = cases[k].needs; *c != '\0'; ++c) line += *c == '\n' ? 1 : 0;
        EXPECT_NE(
            said.find("Error at line " + std::to_string(line) + ":\n  " + cases[k].line + "\n"),
            std::string::npos)
            << said;
        EXPECT_NE(said.find(cases[k].refused), std::string::npos) << said;
    }
}

}  // namespace left_out_values_console
