// A lens-entry line typed into the surface sheet is read as a lens block reads it, and gives the
// lens what the same line gives in a block, as a command-language item there and as a lens
// file's line; the whole-surface line run at a surface it names gives what it gives in a block.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/lens_path_session.h"
#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace sheet_line_paths {
namespace {

const std::string& kCooke = tavo_test::kCookeTyped;

// The triplet as a lens file, `line` read at surface 2 (after surface 1's line has stepped on).
std::string cooke_file(const std::string& line) {
    std::string text = "// TAVO 5.40 0 0 0\n" + kCooke;
    const std::string first = "SRF 21.48 2 N-SK16 10\n";
    text.insert(text.find(first) + first.size(), line.empty() ? "" : line + "\n");
    return text;
}

using Lines = tavo_test::NamedLines;
using Session = tavo_test::LensPathSession;

// A line the block has no room for (a surface named after the value, which only the command
// outside a block reads) is refused in the sheet as in the block, never run on the surface it
// names: the lens stays as it was on every path.
TEST(SheetLinePathsConsole, ALineTheBlockRefusesIsRefusedInTheSheet) {
    const char* const lines[] = {"TH 5 1", "RD 30 1", "CC -1 1", "GLA 1 SF5"};
    Lines cases{{"none", ""}, {"file none", "open @ \"none.len\" no\n"}};
    Lines files{{"none.len", cooke_file("")}};
    for (std::size_t k = 0; k < std::size(lines); ++k) {
        const std::string l = lines[k];
        const std::string file = "f" + std::to_string(k) + ".len";
        cases.push_back({"block " + l, "LEN\ngto 2\n" + l + "\nEND\n"});
        cases.push_back({"item " + l, "LEN\ngto 2\nif (1) { " + l + " }\nEND\n"});
        cases.push_back({"sheet " + l, "surface_sheet\ngto 2\n" + l + "\nexit_levels\n"});
        cases.push_back({"file " + l, "open @ \"" + file + "\" no\n"});
        files.push_back({file, cooke_file(l)});
    }
    const Session run(cases, files);
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    ASSERT_GT(run.listing("none").size(), 1000u) << run.listing("none");
    for (const char* l : lines) {
        for (const char* path : {"block ", "item ", "sheet ", "file "}) {
            const std::string name = path + std::string(l);
            SCOPED_TRACE(name);
            EXPECT_NE(run.said(name).find("Error"), std::string::npos) << run.said(name);
            const std::string want = path == std::string("file ") ? "file none" : "none";
            EXPECT_EQ(run.listing(name), run.listing(want));
        }
    }
}

// SRF with a glass no catalogue holds leaves air on its surface and says so, with the rest of
// its line entered, also run at the surface it names. Refused at a named surface, it says the
// user is back at the surface they were at, where the next line acts.
TEST(SheetLinePathsConsole, AWholeSurfaceLineAtANamedSurfaceDoesWhatItDoesInABlock) {
    const struct {
        const char* glass;
        const char* said;
    } glasses[] = {
        {"XX", "Glass XX is in no catalogue: surface 4 is air"},
        {"MC-TAFD3055", "Glass MC-TAFD3055 is in no catalogue: surface 4 is air"},
    };
    Lines cases;
    for (const auto& g : glasses) {
        const std::string rest = std::string(" 10 5 ") + g.glass + " 3";
        cases.push_back({std::string("at ") + g.glass, "gto 1\nsrf 4" + rest + "\n"});
        cases.push_back({std::string("block ") + g.glass, "LEN\ngto 4\nSRF" + rest + "\nEND\n"});
        cases.push_back({std::string("sheet ") + g.glass,
                         "surface_sheet\ngto 4\nSRF" + rest + "\nexit_levels\n"});
    }
    cases.push_back({"refused", "gto 1\nsrf 4 1e-50 5 N-BK7 3\nap 5\n"});
    cases.push_back({"aperture", "gto 1\nap 5\n"});
    const Session run(cases);
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    for (const auto& g : glasses) {
        SCOPED_TRACE(g.glass);
        const std::string at = std::string("at ") + g.glass;
        const std::string listing = run.listing(at);
        EXPECT_NE(listing.find("  4     10.000000      5.000000      3.000000"), std::string::npos)
            << listing;
        for (const std::string path : {"at ", "block ", "sheet "}) {
            const std::string name = path + g.glass;
            EXPECT_NE(run.said(name).find(g.said), std::string::npos) << run.said(name);
            EXPECT_EQ(run.said(name).find("Error"), std::string::npos) << run.said(name);
            EXPECT_EQ(run.listing(name), listing) << name;
        }
    }
    const std::string refused = run.said("refused");
    EXPECT_NE(refused.find("The radius 1e-50 is not taken"), std::string::npos) << refused;
    EXPECT_EQ(refused.substr(refused.rfind("CURRENT SURFACE")).rfind("CURRENT SURFACE 1\n", 0), 0u)
        << refused;
    EXPECT_EQ(run.listing("refused"), run.listing("aperture"));
}

// END in the surface sheet with no block open sets the image surface as IMS sets it, on every
// way a line comes into the sheet, and the sheet stays open as it does after IMS: the lines
// after END are the sheet's, and it is left once, by the way out asked for.
TEST(SheetLinePathsConsole, EndInTheSheetSetsTheImageAndTheSheetStays) {
    const struct {
        const char* name;
        const char* end;    // typed in the sheet
        const char* typed;  // the same change typed outside any level
    } ends[] = {
        {"end", "END", ""},
        {"end n", "END 6", "ims 6\n"},
        {"end n comment", "END 6 // c", "ims 6\n"},
        {"item", "if (1) { END 6 }", "ims 6\n"},
        {"script", "script \"six:ends\"", "ims 6\n"},
        {"end after a change", "rd 63 ; END", "rd 63\n"},
    };
    Lines cases;
    for (const auto& e : ends) {
        const std::string name = e.name;
        cases.push_back({"sheet " + name, "surface_sheet\ngto 3\n" + std::string(e.end) +
                                              "\ngto 2\nth 7\nexit_levels\n"});
        cases.push_back({"typed " + name, "gto 3\n" + std::string(e.typed) + "gto 2\nth 7\n"});
    }
    const Session run(cases, Lines{{"data/scp/ends.scp", "*six\nEND 6\n"}});
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    for (const auto& e : ends) {
        SCOPED_TRACE(e.name);
        const std::string name = e.name;
        const std::string said = run.said("sheet " + name);
        EXPECT_EQ(tavo_test::times_shown(said, "The surface spreadsheet is closed"), 1) << said;
        EXPECT_EQ(said.find("not available"), std::string::npos) << said;
        EXPECT_EQ(said.find("Error"), std::string::npos) << said;
        const std::string listing = run.listing("sheet " + name);
        ASSERT_GT(listing.size(), 1000u) << listing;
        EXPECT_EQ(listing, run.listing("typed " + name));
        EXPECT_NE(listing.find("  2   -124.100000      7.000000"), std::string::npos) << listing;
    }
}

}  // namespace
}  // namespace sheet_line_paths
