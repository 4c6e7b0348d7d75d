// One lens-entry line, one outcome: a line typed, in a lens block, in the surface sheet, as a
// lens file's line and from the command language does the same to the lens, through the console
// program as a user types it. A refused whole-surface line still ends its surface in the sheet
// as in a block; END keeps what the image surface holds as IMS keeps it; a line the lens cannot
// be set up after is refused with the set-up's message and leaves the lens as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/lens_path_session.h"
#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace lens_entry_paths {
namespace {

constexpr auto& mark = tavo_test::mark_line;
const std::string& kCooke = tavo_test::kCookeTyped;
const std::string& kListing = tavo_test::kLensListing;

using Lines = tavo_test::NamedLines;
using Session = tavo_test::LensPathSession;

// A whole-surface line refused or holding a glass no catalogue has, typed into the surface
// sheet, does what it does in a block: the surface takes the rest of its line over air (or the
// line is refused) and the sheet steps on, so that the next line lands on the next surface.
TEST(LensEntryPathsConsole, AWholeSurfaceLineStepsInTheSheetAsInABlock) {
    const struct {
        const char* name;
        const char* line;
        const char* said;
    } lines[] = {
        {"glass", "SRF 21.48 3 N-SK16X 10", "Glass N-SK16X is in no catalogue: surface 1 is air"},
        {"range", "SRF 1e101 3 N-BK7 10", "beyond what a lens holds"},
        {"radius", "SRF 1e-50 3 N-BK7 10", "The radius 1e-50 is not taken"},
    };
    std::vector<std::pair<std::string, std::string>> cases;
    for (const auto& l : lines) {
        const std::string n = l.name;
        cases.push_back({"sheet " + n, std::string("surface_sheet\ngto 1\n") + l.line +
                                           "\nRD 30\nexit_levels\n"});
        cases.push_back({"block " + n, std::string("LEN\ngto 1\n") + l.line + "\nRD 30\nEND\n"});
    }
    const Session run(cases);
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    for (const auto& l : lines) {
        SCOPED_TRACE(l.name);
        const std::string n = l.name;
        EXPECT_NE(run.said("sheet " + n).find(l.said), std::string::npos) << run.said("sheet " + n);
        EXPECT_NE(run.said("block " + n).find(l.said), std::string::npos) << run.said("block " + n);
        const std::string sheet = run.listing("sheet " + n);
        ASSERT_GT(sheet.size(), 1000u) << sheet;
        EXPECT_EQ(sheet, run.listing("block " + n));
        // RD 30 went to surface 2, after the step.
        EXPECT_NE(sheet.find("  2     30.000000"), std::string::npos) << sheet;
    }
    // The glass line leaves air with the rest of its line on surface 1.
    EXPECT_NE(run.listing("sheet glass").find("  1     21.480000      3.000000     10.000000"),
              std::string::npos)
        << run.listing("sheet glass");
}

// END and END n set the image surface as IMS does: a surface that holds a glass keeps it when it
// becomes the image, and the lens grown again afterwards is the lens it was. After END no glass
// goes on the image surface, typed or as a file's line.
TEST(LensEntryPathsConsole, EndSetsTheImageSurfaceAsImsDoes) {
    const Session run(
        Lines{
            {"typed", "ast 1\nims 5\nims 7\n"},
            {"block", "LEN 0\nast 1\nims 5\nEND\nLEN 0\nims 7\nEND\n"},
            {"end n", "LEN 0\nast 1\nEND 5\nLEN 0\nEND 7\n"},
            {"cut", "LEN 0\nast 1\nims 5\nEND\n"},
            {"cut typed", "ast 1\nims 5\n"},
            // A glass given the image surface after END is refused, typed and as a file's line.
            {"glass after end", "gto 7\nGLA N-BK7\n"},
            {"glass after end file", "open @ after no\n"},
            // Nor a mirror, which no medium would follow either.
            {"mirror after end", "gto 7\nGLA RFHK7\n"},
            {"mirror after end file", "open @ mirror no\n"},
            {"mirror in a block", "LEN 0\ngto 7\nGLA RFL\nEND\n"},
        },
        Lines{{"after.len", "// TAVO 5.40 0 0 0\n" + kCooke + "GLA N-BK7\n"},
              {"mirror.len", "// TAVO 5.40 0 0 0\n" + kCooke + "GLA RFL\n"}});
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    const std::string typed = run.listing("typed");
    ASSERT_GT(typed.size(), 1000u);
    for (const char* name : {"block", "end n"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(run.said(name).find("takes no glass"), std::string::npos) << run.said(name);
        EXPECT_EQ(run.listing(name), typed);
    }
    EXPECT_NE(typed.find("N-SK16"), std::string::npos);
    EXPECT_EQ(run.listing("cut"), run.listing("cut typed"));
    for (const char* name :
         {"glass after end", "glass after end file", "mirror after end", "mirror after end file"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(run.said(name).find("Surface 7 is the image surface: no medium follows it, and "
                                      "it takes no glass"),
                  std::string::npos)
            << run.said(name);
    }
    EXPECT_NE(run.said("glass after end file").find("Error at line 14:\n  GLA N-BK7"),
              std::string::npos)
        << run.said("glass after end file");
    EXPECT_EQ(run.listing("glass after end file"), run.listing("glass after end"));
    EXPECT_EQ(run.listing("mirror after end file"), run.listing("glass after end"));
    EXPECT_EQ(run.listing("mirror after end"), run.listing("glass after end"));
    // One a block puts there is taken off at its END, as a glass would be.
    EXPECT_NE(run.said("mirror in a block")
                  .find("The image surface, surface 7, takes no glass: RFL is not kept"),
              std::string::npos)
        << run.said("mirror in a block");
    EXPECT_EQ(run.listing("mirror in a block"), run.listing("glass after end"));
}

// A glass picked up is another matter: its file would write the pickup on the image surface,
// which no reading takes back. IMS typed takes it off with a word, as END n in a block does, and
// the lens saved so reopens without a word as it listed.
TEST(LensEntryPathsConsole, AGlassPickupGivesWayOnTheImageSurfaceOnEveryPath) {
    const std::string pickup = "gto 6\npk gla 1\n";
    const Session run(Lines{
        {"air", "gto 6\nims 6\n"},
        {"typed", pickup + "ims 6\n"},
        {"block", pickup + "LEN 0\nims 6\nEND\n"},
        {"end n", pickup + "LEN 0\nEND 6\n"},
        {"reopened", pickup + "ims 6\nsave_as @ image6\nopen @ image6 no\n"},
        {"sheet", "surface_sheet\n" + pickup + "ims 6\nexit_levels\n"},
        {"language", pickup + "if (1) { ims 6 }\n"},
    });
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    const std::string air = run.listing("air");
    ASSERT_GT(air.size(), 1000u) << air;
    EXPECT_EQ(run.said("air").find("takes no glass"), std::string::npos) << run.said("air");
    for (const char* name : {"typed", "block", "end n", "reopened", "sheet", "language"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(tavo_test::times_shown(run.said(name),
                                         "The image surface, surface 6, takes no glass: "),
                  1)
            << run.said(name);
        EXPECT_EQ(run.listing(name), air);
    }
}

// A curvature picked up brings its source's conic, asphere and second curvature: a line of the
// surface's own of these ends the pickup, and the surface keeps what the pickup gave it on every
// path, a block's and a file's too, which set the lens up only at their END.
TEST(LensEntryPathsConsole, ALineThatEndsACurvaturePickupKeepsWhatItGave) {
    const char* const lines[] = {"CC -0.5", "AD 1e-6", "CVX 0.01"};
    Lines cases;
    for (const char* line : lines) {
        const std::string l = line;
        const std::string pickup = "gto 3\nPK CV 1 0\n";
        cases.push_back({"typed " + l, pickup + l + "\n"});
        cases.push_back({"block " + l, "LEN\n" + pickup + l + "\nEND\n"});
        cases.push_back({"sheet " + l, "surface_sheet\n" + pickup + l + "\nexit_levels\n"});
        cases.push_back({"language " + l, pickup + "if (1) { " + l + " }\n"});
    }
    const Session run(cases);
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    for (const char* line : lines) {
        const std::string typed = run.listing("typed " + std::string(line));
        ASSERT_GT(typed.size(), 1000u) << typed;
        // Surface 3, the stop, has surface 1's radius, which it picked up.
        const auto radius = [&](const char* row) {
            const std::size_t at = typed.find(row, typed.find("RADIUS DATA"));
            return at == std::string::npos ? std::string() : typed.substr(at + 5, 13);
        };
        EXPECT_FALSE(radius("\n  1 ").empty()) << typed;
        EXPECT_EQ(radius("\n AST"), radius("\n  1 ")) << typed;
        for (const char* path : {"block ", "sheet ", "language "}) {
            SCOPED_TRACE(path + std::string(line));
            EXPECT_EQ(run.listing(path + std::string(line)), typed);
        }
    }
}

// A solve the lens cannot be set up with (an axial height of 0 at a surface before the stop) is
// refused with the set-up's message on every path that sets the lens up line by line, and the
// lens stays as it was: the next change is taken.
TEST(LensEntryPathsConsole, ALineTheLensCannotBeSetUpAfterIsRefused) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"none", ""},
        {"typed", "gto 2\npy_l 0\n"},
        {"asked", "gto 2\nthkopt py\n0\n"},
        {"sheet", "surface_sheet\ngto 2\npy 0\nexit_levels\n"},
        {"language", "gto 2\nif (1) { py_l 0 }\n"},
    };
    std::vector<std::pair<std::string, std::string>> with_radius;
    for (const auto& [name, lines] : cases) {
        with_radius.push_back({name, lines});
        with_radius.push_back({name + " then radius", lines + "gto 2\nrd 77.125\n"});
    }
    const Session run(with_radius);
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    const std::string kept = run.listing("none");
    const std::string radius = run.listing("none then radius");
    ASSERT_GT(kept.size(), 1000u);
    EXPECT_NE(radius.find("77.125000"), std::string::npos) << radius;
    for (const auto& [name, lines] : cases) {
        if (name == "none") continue;
        SCOPED_TRACE(name);
        EXPECT_NE(run.said(name).find("Zero axial ray height at the aperture stop, surface 3"),
                  std::string::npos)
            << run.said(name);
        EXPECT_EQ(run.listing(name), kept);
        EXPECT_EQ(run.listing(name + " then radius"), radius);
    }
    // The option's PY, answered, is refused by the set-up's message, not as a call of a command
    // the user never typed; PY typed in the sheet as the line typed outside it, under its call.
    EXPECT_NE(run.said("asked").find("The command is undone: the lens stays as it was\nTAVO LT: "
                                     "Zero axial ray height at the aperture stop, surface 3"),
              std::string::npos)
        << run.said("asked");
    EXPECT_EQ(run.said("asked").find("Error in the call of"), std::string::npos)
        << run.said("asked");
    for (const auto& [name, call] : {std::pair{"typed", "py_l"}, std::pair{"sheet", "py"}}) {
        SCOPED_TRACE(name);
        EXPECT_NE(
            run.said(name).find(std::string("The command is undone: the lens stays as it "
                                            "was\nTAVO LT: Error in the call of ") +
                                call + ": \nZero axial ray height at the aperture stop, surface 3"),
            std::string::npos)
            << run.said(name);
    }
}

// A lens block and a lens file set the lens up at their END: a block whose set-up fails says
// so, as its file read back does, and both list the same lens, first-order data included,
// whatever lens was set up before the block. The height solve that fails is paired with each
// kind of line that shares its surface.
TEST(LensEntryPathsConsole, ABlockWhoseSetUpFailsSaysSoAsItsFile) {
    const Lines seconds = {
        {"slope solve", "PU -0.05"},
        {"perfect lens", "PFL 200\nPFM -0.5"},
        {"curvature pickup", "PK CV -1 0"},
        {"decentre in a frame", "DCY 0.1\nGC 1"},
        {"diffractive", "DOE DFR 4\nDOR 2\nDWV 0.55\nDF1 -1e-4\nDF2 1e-6"},
        {"hologram",
         "HV1 1\nHV2 -1\nHOR 1\nHWV 0.6328\nHX1 1\nHY1 2\nHZ1 -100\nHX2 -1\nHY2 -2\n"
         "HZ2 100"},
        {"model glass", "gla mod \"M1\" 1.6 40"},
    };
    Lines cases;
    for (const auto& [name, second] : seconds) {
        for (const bool first : {true, false}) {
            const std::string pair = first ? "PY 0\n" + second + "\n" : second + "\nPY 0\n";
            const std::string block = "LEN\ngto 2\n" + pair + "END\n";
            const std::string file = "pair" + std::to_string(cases.size());
            const std::string id = name + (first ? " after" : " before");
            cases.push_back({id + " block", block});
            cases.push_back(
                {id + " reopened", block + "save_as @ " + file + "\nopen @ " + file + " no\n"});
        }
    }
    cases.push_back({"opened", "open @ pair0 no\n"});
    const Session run(cases);
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    // The file opened on its own says what the block said, and lists what it listed.
    EXPECT_NE(run.said("opened").find("Zero axial ray height at the aperture stop, surface 3"),
              std::string::npos)
        << run.said("opened");
    EXPECT_NE(run.said("opened").find("pair0.len opened"), std::string::npos) << run.said("opened");
    EXPECT_EQ(run.listing("opened"), run.listing("slope solve after reopened"));
    for (const auto& [name, lines] : cases) {
        if (name == "opened" || name.find(" block") == std::string::npos) continue;
        SCOPED_TRACE(name);
        const std::string id = name.substr(0, name.size() - 6);
        EXPECT_NE(run.said(name).find("Zero axial ray height"), std::string::npos)
            << run.said(name);
        EXPECT_NE(run.said(id + " reopened").find("Zero axial ray height"), std::string::npos)
            << run.said(id + " reopened");
        // Both name the line that made the lens one the rays cannot pass: the block as typed,
        // the file by its number.
        EXPECT_NE(run.said(name).find("Error at the line:\n  PY 0\n"), std::string::npos)
            << run.said(name);
        const std::string file = run.said(id + " reopened");
        const std::size_t at = file.find("Error at line ");
        ASSERT_NE(at, std::string::npos) << file;
        EXPECT_EQ(file.substr(file.find('\n', at) + 1, 10), "  PY   0.0") << file;
        const std::string block = run.listing(name);
        ASSERT_NE(block.find("FOCAL LENGTH"), std::string::npos) << block;
        EXPECT_EQ(block, run.listing(id + " reopened"));
    }
}

// A height solve of 0 far in front of the stop (at a flat first surface the ray runs parallel
// to the axis) is the line named, in the block as typed and in its file by its number, however
// many plain distances the file writes between it and the stop.
TEST(LensEntryPathsConsole, TheHeightSolveThatFailsIsTheLineNamed) {
    const std::string block = "rd 0 1\nLEN\ngto 1\nPY 0\nEND\n";
    const Session run(
        Lines{{"block", block}, {"reopened", block + "save_as @ flat\nopen @ flat no\n"}});
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    const std::string typed = run.said("block");
    EXPECT_NE(typed.find("Zero axial ray height at the aperture stop"), std::string::npos) << typed;
    EXPECT_NE(typed.find("Error at the line:\n  PY 0\n"), std::string::npos) << typed;
    const std::string file = run.said("reopened");
    const std::size_t at = file.rfind("Error at line ");
    ASSERT_NE(at, std::string::npos) << file;
    EXPECT_EQ(file.substr(file.find('\n', at) + 1, 10), "  PY   0.0") << file;
}

// A lens a block or a file left failing its set-up is not locked by it: a change after which the
// set-up fails where and as it failed before did not cause the fault, and is taken with the
// set-up's message said again (typed, in the sheet, from the language, after the file is
// opened), never undone. The change that takes the set-up past its failure (the solve replaced
// by a distance) is taken, and gives the lens back.
TEST(LensEntryPathsConsole, AChangeToALensLeftFailingIsTakenWhenItCausesNothing) {
    const std::string failing = "LEN\ngto 2\nPY 0\nEND\n";
    const Lines changes = {
        {"typed", "rd 50 6\n"},
        {"sheet", "surface_sheet\ngto 6\nRD 50\nexit_levels\n"},
        {"language", "th[5] = 8\n"},
        {"item", "if (1) { th[5] = 8 }\n"},
        {"opened", "save_as @ failing\nopen @ failing no\ngto 5\nth 8\n"},
    };
    const Lines mends = {
        {"mended typed", "gto 2\nth 5.26\n"},
        {"mended in the sheet", "surface_sheet\ngto 2\nTH 5.26\nexit_levels\n"},
    };
    Lines cases = {{"plain", ""}, {"failing", failing}};
    for (const auto& [name, lines] : changes) cases.push_back({name, failing + lines});
    for (const auto& [name, lines] : mends) cases.push_back({name, failing + lines});
    const Session run(cases);
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    const std::string left = run.listing("failing");
    ASSERT_NE(left.find("  2   -124.100000     28.612181 S"), std::string::npos) << left;
    for (const auto& [name, lines] : changes) {
        SCOPED_TRACE(name);
        const std::string said = run.said(name);
        EXPECT_EQ(said.find("undone"), std::string::npos) << said;
        EXPECT_NE(said.rfind("Zero axial ray height at the aperture stop, surface 3"),
                  std::string::npos)
            << said;
        EXPECT_NE(run.listing(name), left);
        EXPECT_NE(run.listing(name).find("28.612181 S"), std::string::npos) << run.listing(name);
    }
    for (const auto& [name, lines] : mends) {
        SCOPED_TRACE(name);
        EXPECT_EQ(run.said(name).find("undone"), std::string::npos) << run.said(name);
        EXPECT_EQ(run.listing(name), run.listing("plain"));
    }
}

// Surfaces inserted or deleted after the line that makes the lens fail renumber the surfaces
// after them: the block's END still names that line, never the one that renumbered.
TEST(LensEntryPathsConsole, ABlockNamesItsFailingLineAcrossSurfacesInsertedOrDeleted) {
    const Lines cases = {
        {"inserted before", "LEN\ngto 2\nPY 0\ngto 2\nins\nEND\n"},
        {"inserted first", "LEN\ngto 2\nPY 0\ngto 1\nins\nEND\n"},
        {"two inserted", "LEN\ngto 2\nPY 0\ngto 1\nins\nins\nEND\n"},
        {"deleted after", "LEN\ngto 2\nPY 0\ngto 5\ndel\nEND\n"},
        {"deleted before", "LEN\ngto 2\nPY 0\ngto 1\nins\ngto 1\ndel\nEND\n"},
    };
    const Session run(cases);
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    for (const auto& [name, lines] : cases) {
        SCOPED_TRACE(name);
        EXPECT_NE(run.said(name).find("Error at the line:\n  PY 0\n"), std::string::npos)
            << run.said(name);
    }
}

// A block typed in the surface sheet is a block: its lines are not set up one by one (PY 0 is
// taken at its line), and its END says what failed and names the line, as the block typed
// outside the sheet does, leaving the same lens.
TEST(LensEntryPathsConsole, ABlockInTheSheetSetsUpAtItsEnd) {
    const std::string block = "LEN\ngto 2\nPY 0\nEND\n";
    const Session run(
        Lines{{"outside", block},
              {"sheet", "surface_sheet\n" + block + "exit_levels\n"},
              {"sheet open", "surface_sheet\n" + block + "list_radii\nexit_levels\n"},
              {"plain", ""},
              {"triplet in the sheet", "surface_sheet\n" + kCooke + "exit_levels\n"},
              {"block left with the sheet", "surface_sheet\nLEN\ngto 2\nPY 0\nexit_levels\n"}});
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    const std::string outside = run.listing("outside");
    ASSERT_NE(outside.find("  2   -124.100000     28.612181 S"), std::string::npos) << outside;
    for (const char* name : {"outside", "sheet", "sheet open"}) {
        SCOPED_TRACE(name);
        const std::string said = run.said(name);
        EXPECT_EQ(said.find("undone"), std::string::npos) << said;
        EXPECT_NE(said.find("Error at the line:\n  PY 0\n"), std::string::npos) << said;
        EXPECT_NE(said.find("Zero axial ray height at the aperture stop, surface 3"),
                  std::string::npos)
            << said;
        EXPECT_EQ(run.listing(name), outside);
    }
    // The triplet typed as a block in the sheet is the triplet typed outside it (its stop named
    // while surface 3 was the last one stays where the block put it).
    EXPECT_EQ(run.listing("triplet in the sheet"), run.listing("plain"));
    // A block the sheet's leaving ends is set up there, as its END would set it up.
    EXPECT_NE(run.said("block left with the sheet")
                  .find("Zero axial ray height at the aperture stop, surface 3"),
              std::string::npos)
        << run.said("block left with the sheet");
    EXPECT_EQ(run.listing("block left with the sheet"), outside);
    // Still in the sheet, the lens is the block's.
    EXPECT_NE(run.said("sheet open").find("  2   -124.100000     28.612181 S"), std::string::npos)
        << run.said("sheet open");
}

// A lens file whose lens cannot be set up at its END, named on the command line, opens under its
// name and unchanged as the same file opened by open: the program ends without asking to save
// it, and the file stays as it was.
TEST(LensEntryPathsConsole, AFailingFileNamedAtTheStartKeepsItsName) {
    std::string text = tavo_test::read_file(TAVO_INSTALL_DIR "/public/len/cooke_triplet.len");
    const std::size_t at = text.find("RD   36.4\nTH   2.0\n");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 19, "RD   36.4\nPY 0\n");
    for (const bool started_on_it : {true, false}) {
        SCOPED_TRACE(started_on_it ? "named at the start" : "opened");
        tavo_test::TempTree tree;
        tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
        const std::filesystem::path file = tree.write_file("failing.len", text);
        const std::string open =
            started_on_it ? "" : "open \"" + tree.base().string() + "\" failing no\n";
        const tavo_test::TavoltRun run = tavo_test::run_tavolt_with_arguments(
            tree, open + mark("exit") + "exit\n",
            started_on_it ? std::vector<std::string>{file.string()} : std::vector<std::string>{},
            60);
        EXPECT_EQ(run.exit_code, 0);
        const std::size_t exit = run.shown.find("==exit==");
        ASSERT_NE(exit, std::string::npos) << run.shown;
        const std::string opening = run.shown.substr(0, exit);
        EXPECT_NE(opening.find(file.string() + " opened"), std::string::npos) << opening;
        EXPECT_NE(opening.find("Zero axial ray height at the aperture stop, surface 5"),
                  std::string::npos)
            << opening;
        EXPECT_EQ(run.shown.find("Save it?", exit), std::string::npos) << run.shown.substr(exit);
        EXPECT_EQ(tavo_test::read_file(file), text);
    }
}

// A block begun and ended within one typed line (a one-line loop, a script entry) runs its
// lines without their ending one by one: a set-up that fails at its END names the typed line,
// and leaves the lens the block typed line by line leaves.
TEST(LensEntryPathsConsole, ABlockWithinOneLineNamesThatLine) {
    const Lines cases = {
        {"block", "LEN\ngto 2\nPY 0\nEND\n"},
        {"loop", "if (1) { len; gto 2; py_l 0; end_l }\n"},
        {"script", "script failing\n"},
    };
    const Session run(cases, Lines{{"data/scp/failing.scp", "*failing\nlen\ngto 2\npy 0\nend\n"}});
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    for (const auto& [name, lines] : cases) {
        SCOPED_TRACE(name);
        const std::string said = run.said(name);
        const std::string line = name == "block" ? "PY 0\n" : lines;
        EXPECT_NE(said.find("Error at the line:\n  " + line), std::string::npos) << said;
        EXPECT_NE(said.find("Zero axial ray height at the aperture stop, surface 3"),
                  std::string::npos)
            << said;
        EXPECT_EQ(run.listing(name), run.listing("block"));
    }
}

// A non-sequential module begun in a file and never ended: it takes in the image surface, as
// said, and the image surface moves one further; the distances typed on its inner surfaces are
// the lens's, so its file written and read back lists the lens opened, and keeps every one.
TEST(LensEntryPathsConsole, AModuleOpenedFromAFileListsTheSameSavedAndReopened) {
    const std::string file =
        "// TAVO 5.40 0 0 0\nLEN NEW \"Module\"\nEBR 6.25\nANG 20\nNXT\nSRF 21.48 2 N-SK16 10\n"
        "SRF -124.1 5.26 AIR 10\nLMO 1\nAST\nSRF -19.1 1.25 N-F2 8\nSRF 22 4.69 AIR 8\n"
        "SRF 328.9 2.25 N-SK16 10\nSRF -16.7 43 AIR 10\nEND\n";
    const Session run(Lines{{"opened", "open @ module no\n"},
                            {"reopened", "open @ module no\nsave_as @ again\nopen @ again no\n"}},
                      Lines{{"module.len", file}});
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    const std::string opened = run.listing("opened");
    EXPECT_NE(opened.find("LMO NSS"), std::string::npos) << opened;
    EXPECT_NE(opened.find("LMO NSS  (5 surfaces)"), std::string::npos) << opened;
    EXPECT_NE(run.said("opened").find("The lens module begun at surface 3 is still open at END on "
                                      "the image surface: it ends there, and the image surface "
                                      "moves to surface 8"),
              std::string::npos)
        << run.said("opened");
    EXPECT_EQ(run.listing("reopened"), opened);
    const std::string saved = tavo_test::read_file(run.tree.base() / "again.len");
    for (const char* kept :
         {"TH   4.69\n", "TH   2.25\n", "TH   43.0\n", "DCZ  1.25\n", "LME\n", "\nEND  8\n"})
        EXPECT_NE(saved.find(kept), std::string::npos) << kept << "\n" << saved;
}

// A module being entered that holds its first surface alone is neither lost nor left without a
// word by a line that would close it there (going to, inserting or deleting a surface): the line
// is refused with the reason, in a block as in a file, and the module grows on with NXT.
TEST(LensEntryPathsConsole, AModuleOfItsFirstSurfaceAloneIsKeptByALineThatWouldCloseIt) {
    const char* const lines = "GTO 1\nLMO 2\nGTO 4\nINS 3\nDEL 2\nGTO 1\nNXT\nLME\n";
    std::string file = "// TAVO 5.40 0 0 0\n" + kCooke;
    file.insert(file.rfind("END\n"), lines);
    const Session run(Lines{{"ended", "LEN\nGTO 1\nLMO 2\nNXT\nLME\nEND\n"},
                            {"block", std::string("LEN\n") + lines + "END\n"},
                            {"file", "open @ element no\n"}},
                      Lines{{"element.len", file}});
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    const std::string ended = run.listing("ended");
    EXPECT_NE(ended.find("ELEMENT"), std::string::npos) << ended;
    const char* const alone = "The lens module begun at surface 1 holds that surface alone";
    for (const char* name : {"block", "file"}) {
        SCOPED_TRACE(name);
        const std::string said = run.said(name);
        std::size_t refused = 0;
        for (std::size_t at = said.find(alone); at != std::string::npos;
             at = said.find(alone, at + 1))
            ++refused;
        EXPECT_EQ(refused, 4u) << said;
        EXPECT_EQ(run.listing(name), ended);
    }
}

// A module still open at END, on every way a line reaches END (a line of several commands, a
// block, the surface sheet, a script's entry, a lens file): one of its first surface alone is
// dropped, and one that reached the image surface ends on the surface before it, each said once;
// the lens never grows a surface to hold it, and its file saved and reopened lists the same.
TEST(LensEntryPathsConsole, AModuleStillOpenAtEndIsEndedOrDroppedWithAWord) {
    const std::string alone = "LEN\ngto 3\nLMO EGR\nEND\n";
    const std::string reached = "LEN\ngto 5\nLMO ELE\nNXT\nNXT\nEND\n";
    std::string alone_file = "// TAVO 5.40 0 0 0\n" + kCooke;
    alone_file.insert(alone_file.rfind("END\n"), "GTO 3\nLMO EGR\n");
    std::string reached_file = "// TAVO 5.40 0 0 0\n" + kCooke;
    reached_file.insert(reached_file.find("SRF 328.9"), "LMO ELE\n");
    const Session run(
        Lines{{"none", ""},
              {"ended", "LEN\ngto 5\nLMO ELE\nNXT\nLME\nEND\n"},
              {"alone line", "len ; gto 3 ; lmo egr ; end\n"},
              {"alone block", alone},
              {"alone sheet", "surface_sheet\n" + alone + "exit_levels\n"},
              {"alone sheet left", "surface_sheet\nLEN\ngto 3\nLMO EGR\nexit_levels\n"},
              {"alone script", "script alone\n"},
              {"alone file", "open @ alone no\n"},
              {"reached line", "len ; gto 5 ; lmo ele ; nxt ; nxt ; end\n"},
              {"reached block", reached},
              {"reached sheet", "surface_sheet\n" + reached + "exit_levels\n"},
              {"reached script", "script reached\n"},
              {"reached file", "open @ reached no\n"},
              {"reached file saved", "open @ reached no\nsave_as @ again\nopen @ again no\n"}},
        Lines{{"data/scp/alone.scp", "*alone\n" + alone},
              {"data/scp/reached.scp", "*reached\n" + reached},
              {"alone.len", alone_file},
              {"reached.len", reached_file}});
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    const std::string none = run.listing("none");
    const std::string ended = run.listing("ended");
    ASSERT_NE(ended.find("  5     LMO ELE  (2 surfaces)"), std::string::npos) << ended;
    const char* const dropped =
        "The lens module begun at surface 3 is still open at END and holds that surface alone, "
        "which is no module: it is dropped";
    const char* const takes_image =
        "The lens module begun at surface 5 is still open at END on the image surface: it ends "
        "there, and the image surface moves to surface 8";
    for (const char* way : {"line", "block", "sheet", "sheet left", "script", "file"}) {
        SCOPED_TRACE(way);
        const std::string name = std::string("alone ") + way;
        EXPECT_EQ(tavo_test::times_shown(run.said(name), dropped), 1) << run.said(name);
        EXPECT_EQ(run.listing(name), none);
    }
    for (const char* way : {"line", "block", "sheet", "script", "file", "file saved"}) {
        SCOPED_TRACE(way);
        const std::string name = std::string("reached ") + way;
        EXPECT_EQ(tavo_test::times_shown(run.said(name), takes_image), 1) << run.said(name);
        EXPECT_EQ(run.listing(name), run.listing("reached block"));
    }
    const std::string reached_listing = run.listing("reached block");
    EXPECT_NE(reached_listing.find("  5     LMO ELE  (3 surfaces)"), std::string::npos)
        << reached_listing;
    const std::string saved = tavo_test::read_file(run.tree.base() / "again.len");
    EXPECT_NE(saved.find("LME\nNXT  // SRF 8\nAIR \nEND  8\n"), std::string::npos) << saved;
}

// The special-data sheet of a number the menu does not offer on the surface is refused, saying
// why: no hologram on the image surface, no grating on the object surface. A word of its text
// names it as its number does (never an unknown name), on the command line and at the question,
// which asks again; a word that several choices show is refused with their numbers.
TEST(LensEntryPathsConsole, ASpecialSheetTheMenuRefusesIsRefusedByNumberOrWord) {
    const char* const image =
        "Surface 7 is the image surface: special data 27, Hologram, is not taken";
    const char* const object =
        "Surface 0 is the object surface: special data 26, Grating, is not taken";
    const struct {
        const char* name;
        const char* typed;
        const char* said;
    } cases[] = {
        {"image", "gto 7\nspecialspr 27\n", image},
        {"object", "gto 0\nspecialspr 26\n", object},
        {"image word", "gto 7\nspecialspr hologram\n", image},
        {"image word upper", "gto 7\nspecialspr HOLOGRAM\n", image},
        {"object word", "gto 0\nspecialspr grating\n", object},
        {"asked sheet", "special_data_sheet 7\nhologram\n",
         "hologram is not one of the choices: 1, 3, 7, 10,"},
        {"image several", "gto 7\nspecialspr gradient\n",
         "gradient names more than one choice: 36, 37, 38, 39"},
        {"inner several", "gto 3\nspecialspr gradient\n",
         "gradient names more than one choice: 36, 37, 38, 39"},
        {"question", "gto 7\nspecialspr\nhologram\n",
         "hologram is not one of the choices: 1, 3, 7, 10,"},
        // The sheet of a surface named with the command: its choice, a number or a word, is
        // judged on that surface, wherever the user is.
        {"surface given", "special_data_sheet 7 27\n", image},
        {"surface given word", "special_data_sheet 7 hologram\n", image},
        {"surface given from inside", "gto 3\nspecial_data_sheet 7 HOLOGRAM\n", image},
        {"object given word", "gto 7\nspecial_data_sheet 0 grating\n", object},
        {"surface given several", "special_data_sheet 7 gradient\n",
         "gradient names more than one choice: 36, 37, 38, 39"},
        // A number below the list's is no sheet of it, whichever command names it.
        {"typed below", "specialspr -1\n", "The special-data list has no sheet numbered -1"},
        {"surface given below", "special_data_sheet 7 -1\n",
         "The special-data list has no sheet numbered -1"},
    };
    Lines lines;
    for (const auto& c : cases) lines.emplace_back(c.name, c.typed);
    lines.emplace_back("none", "");
    const Session run(lines);
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string said = run.said(c.name);
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(said.find("Unknown name"), std::string::npos) << said;
        EXPECT_EQ(said.find("Construction point"), std::string::npos) << said;
        EXPECT_EQ(run.listing(c.name), run.listing("none"));
    }
}

// A glass name is at most ten characters, as the catalogues and the lens file hold it: a longer
// one is refused whole (or, on a line that ends its surface, is the glass no catalogue has), on
// every path, never cut to the name of another glass (MC-TAFD305 is one).
TEST(LensEntryPathsConsole, AGlassNameLongerThanAGlassHoldsIsNeverCut) {
    const char* const too_long = "A glass name has at most 10 characters: MC-TAFD3055 is not taken";
    const char* const no_glass = "Glass MC-TAFD3055 is in no catalogue: surface 1 is air";
    const std::string file =
        "// TAVO 5.40 0 0 0\nLEN NEW \"Long\"\nEBR 6.25\nANG 20\nNXT\nGLA MC-TAFD3055\nRD "
        "21.48\nTH 2\nNXT\n"
        "SRF -124.1 5.26 AIR 10\nAST\nSRF -19.1 1.25 N-F2 8\nSRF 22 4.69 AIR 8\n"
        "SRF 328.9 2.25 N-SK16 10\nSRF -16.7 43 AIR 10\nEND\n";
    const struct {
        const char* name;
        const char* typed;
        const char* said;  // null: the glass of ten characters is taken
    } cases[] = {
        {"typed", "gto 1\ngla MC-TAFD3055\n", too_long},
        {"typed lower", "gto 1\ngla mc-tafd3055\n", too_long},
        {"model", "gto 1\ngla mod \"LONGMODELNAME1\" 1.6 40\n",
         "A glass name has at most 10 characters: LONGMODELNAME1 is not taken"},
        {"block", "LEN\ngto 1\nSRF 21.48 2 MC-TAFD3055 10\nEND\n", no_glass},
        {"sheet", "surface_sheet\ngto 1\nSRF 21.48 2 MC-TAFD3055 10\nexit_levels\n", no_glass},
        {"file", "open @ \"long.len\" no\n", too_long},
        {"ten", "gto 1\ngla MC-TAFD305\n", nullptr},
    };
    Lines lines;
    for (const auto& c : cases) lines.emplace_back(c.name, c.typed);
    lines.emplace_back("none", "");
    const Session run(lines, Lines{{"long.len", file}});
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string said = run.said(c.name);
        const std::string listing = run.listing(c.name);
        if (c.said == nullptr) {
            EXPECT_NE(listing.find("MC-TAFD305 C"), std::string::npos) << listing;
            continue;
        }
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(listing.find("MC-TAFD305"), std::string::npos) << listing;
        EXPECT_EQ(listing.find("LONGMODELN"), std::string::npos) << listing;
    }
    // Refused typed, the line leaves the lens as it was.
    for (const char* name : {"typed", "typed lower", "model"})
        EXPECT_EQ(run.listing(name), run.listing("none")) << name;
}

// A radius is the inverse of the curvature the lens holds: the language reads rd[n] and sets the
// curvature (cv[n]) or the radius by RD. rd[2] = 50 is refused with the reason on every path a
// line of the language comes by, and the lens stays as it was; th[n] = 20 sets the thickness.
TEST(LensEntryPathsConsole, ARadiusSetInTheLanguageIsRefusedAsOnlyRead) {
    const Session run(Lines{
        {"typed", "rd[2] = 50\n"},
        {"block", "LEN\nrd[2] = 50\nEND\n"},
        {"sheet", "surface_sheet\nrd[2] = 50\nexit_levels\n"},
        {"item", "if (1) { rd[2] = 50 }\n"},
        {"none", ""},
        {"thickness", "th[4] = 20\n"},
    });
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    for (const char* name : {"typed", "block", "sheet", "item"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(run.said(name).find("The variable rd can only be read"), std::string::npos)
            << run.said(name);
        EXPECT_EQ(run.listing(name), run.listing("none"));
    }
    EXPECT_NE(run.listing("thickness").find("  4     22.000000     20.000000"), std::string::npos)
        << run.listing("thickness");
}

// An image surface that would leave the stop, the reference surface or the global coordinate
// surface behind it is refused alike by IMS and END n, typed, in a block and as a file's line,
// before anything changes: a refused END n leaves its block open typed, and in a file the line
// is named and the lens ends as read, never as a block left unended. Every path lists the lens
// the refused line leaves as it was.
TEST(LensEntryPathsConsole, AnImageSurfaceCuttingTheLensIsRefusedAlikeOnEveryPath) {
    const std::string cooke_to_end =
        "// TAVO 5.40 0 0 0\n" + kCooke.substr(0, kCooke.rfind("END\n"));
    const struct {
        const char* name;
        const char* given;  // typed before on every path; the file holds it before its END
        int image;
        const char* said;
        bool by_ims;  // IMS refuses it for the same reason (else for its own range)
    } rows[] = {
        {"reference", "RFS 6\n", 5,
         "The image surface cannot be 5: the reference surface, surface 6, would no longer lie",
         true},
        {"global", "GCS 6\n", 4,
         "The image surface cannot be 4: the global coordinate surface, surface 6, would no", true},
        {"stop", "", 3,
         "The image surface cannot be 3: the aperture stop, surface 3, would no longer lie", true},
        {"below", "", 0, "The image surface 0 is outside 1..", false},
        {"beyond", "", 99, "The image surface 99 is outside 1..", false},
    };
    Lines cases;
    Lines files;
    for (const auto& r : rows) {
        const std::string n = r.name;
        const std::string given = r.given;
        const std::string image = std::to_string(r.image);
        cases.push_back({n + " given", given + "gto 1\n"});
        cases.push_back({n + " typed", given + "IMS " + image + "\ngto 1\n"});
        cases.push_back({n + " block", "LEN\n" + given + "IMS " + image + "\nEND\ngto 1\n"});
        // Refused, END n leaves the block open: the line after it is the block's, and the END
        // after that ends it.
        cases.push_back(
            {n + " block end", "LEN\n" + given + "END " + image + "\ngto 1\nEND\ngto 1\n"});
        files.push_back({n + "-ims.len", cooke_to_end + given + "IMS " + image + "\nEND\n"});
        files.push_back({n + "-end.len", cooke_to_end + given + "END " + image + "\n"});
        cases.push_back({n + " file ims", "open @ " + n + "-ims no\ngto 1\n"});
        cases.push_back({n + " file end", "open @ " + n + "-end no\ngto 1\n"});
        // The statements after a refused END on its line do not run, as after any statement
        // that fails.
        cases.push_back({n + " block end line",
                         "LEN\n" + given + "END " + image + " ; GTO 1 ; TH 6\nEND\ngto 1\n"});
        files.push_back(
            {n + "-line.len", cooke_to_end + given + "END " + image + " ; GTO 1 ; TH 6\n"});
        cases.push_back({n + " file end line", "open @ " + n + "-line no\ngto 1\n"});
    }
    const Session run(cases, files);
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    for (const auto& r : rows) {
        const std::string n = r.name;
        SCOPED_TRACE(n);
        const std::string given = run.listing(n + " given");
        ASSERT_GT(given.size(), 1000u) << given;
        for (const std::string path : {"typed", "block", "block end", "file ims", "file end",
                                       "block end line", "file end line"}) {
            SCOPED_TRACE(path);
            const std::string said = run.said(n + " " + path);
            EXPECT_EQ(run.listing(n + " " + path), given);
            EXPECT_EQ(said.find("Unknown name"), std::string::npos) << said;
            EXPECT_EQ(said.find("The lens file ends inside the block"), std::string::npos) << said;
            if (path.rfind("file", 0) == 0) {
                EXPECT_NE(said.find("Error at line"), std::string::npos) << said;
            }
            if (r.by_ims || path.find("end") != std::string::npos) {
                EXPECT_NE(said.find(r.said), std::string::npos) << said;
            }
        }
    }
}

// A lens file holds one lens: the lines of a second LEN NEW after the first lens's END, up to
// its END, are not read (typed on the first lens they would change it, or be refused one by
// one), and the first lens opens as it was written.
TEST(LensEntryPathsConsole, ASecondLensInAFileIsNotReadIntoTheFirst) {
    const std::string file = "// TAVO 5.40 0 0 0\n" + kCooke +
                             "LEN NEW \"two\"\nEBR 2\nNXT\nRD 5\nTH 3\nEND 3\nWV 0.5\n";
    const Session run(Lines{{"alone", "open @ one no\n"}, {"second", "open @ two no\n"}},
                      Lines{{"one.len", "// TAVO 5.40 0 0 0\n" + kCooke}, {"two.len", file}});
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    const std::string alone = run.listing("alone");
    ASSERT_GT(alone.size(), 1000u) << alone;
    const std::string said = run.said("second");
    EXPECT_NE(said.find("A lens file holds one lens"), std::string::npos) << said;
    EXPECT_NE(said.find("Lines 15 to 19, the lens that line would begin up to its END, are not"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("Unknown name"), std::string::npos) << said;
    EXPECT_EQ(tavo_test::times_shown(said, "Error at line"), 1) << said;
    // WV after the second lens's END is the file's line again, on the first lens.
    EXPECT_NE(run.listing("second"), alone);
    EXPECT_NE(run.listing("second").find("0.500000"), std::string::npos);
}

// A file opened and the same file inserted into a new lens give one lens, and say the same of
// it: an END inside a group ends the lens at the first surface after it in no group, the group
// kept, and says so; statements after a step or END on one line, and lines after END before the
// next block, give their data where opening gives it. The new lens's own surface, which the
// inserted ones go before, is taken out again, and its stop put back on surface 1.
TEST(LensEntryPathsConsole, AFileInsertedIntoANewLensIsTheLensItOpensAs) {
    const std::string head = "// TAVO 5.40 0 0 0\nLEN NEW \"g\" 50 5\n";
    const struct {
        std::string body;
        int image;
        const char* said;  // what both say; null: no word of a group
    } files[] = {
        {"NXT\nRD 50\nTH 2\nGLA N-BK7\nNXT\nLMO ELE\nRD -50\nTH 3\nNXT\nRD 40\nTH 2\nNXT\n"
         "RD -40\nTH 4\nLME\nNXT\nEND 3\n",
         5, "END 3 falls inside a group: the image surface is surface 5"},
        {"NXT\nRD 50\nTH 2\nNXT\nRD 60\nTH 1\nNXT\nLMO ELE\nRD 70\nTH 3\nGLA N-BK7\nNXT\n"
         "RD 80\nTH 4\nLME\nNXT\nEND 3\n",
         5, "END 3 falls inside a group: the image surface is surface 5"},
        {"NXT ; RD 50\nTH 2\nNXT\nRD -50\nGTO 1 ; TH 3\nNXT\nRD 40\nGTO 2\nEND 3 ; RD 7\n", 3,
         nullptr},
        {"NXT\nRD 50\nTH 2\nNXT\nRD -50\nGTO 1\nEND 3\nTH 3\nGTO 2\nRD 7\nLEN\nDLNF 1\nEND\n", 3,
         nullptr},
        // A module still open at END takes in the surface reached, and the image moves on: said
        // once, by the module, not again for the END inside it.
        {"NXT\nRD 50\nTH 2\nNXT\nLMO ELE\nRD -50\nTH 3\nGLA N-BK7\nNXT\nRD 40\nTH 2\nNXT\n"
         "RD 30\nTH 4\nNXT\nEND 3\n",
         6,
         "The lens module begun at surface 2 is still open at END on the image surface: it ends "
         "there, and the image surface moves to surface 6"},
    };
    Lines cases;
    Lines written;
    for (std::size_t k = 0; k < std::size(files); ++k) {
        const std::string n = std::to_string(k);
        written.push_back({"f" + n + ".len", head + files[k].body});
        cases.push_back({"open " + n, "open @ f" + n + " no\n"});
        cases.push_back({"insert " + n, "LEN NEW \"g\"\nEND\ninsert_file @ f" + n +
                                            " 1\nast 1\ndelete_surfaces " +
                                            std::to_string(files[k].image) + "\n"});
    }
    const Session run(cases, written);
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    for (std::size_t k = 0; k < std::size(files); ++k) {
        const std::string n = std::to_string(k);
        SCOPED_TRACE(files[k].body);
        const std::string opened = run.listing("open " + n);
        ASSERT_GT(opened.size(), 1000u) << opened;
        EXPECT_EQ(run.listing("insert " + n), opened);
        for (const std::string& name : {"open " + n, "insert " + n}) {
            const std::string said = run.said(name);
            EXPECT_EQ(said.find("Error"), std::string::npos) << said;
            const std::string note = files[k].said != nullptr ? files[k].said : "";
            if (!note.empty()) EXPECT_EQ(tavo_test::times_shown(said, note), 1) << said;
            const bool of_group = note.find("inside a group") != std::string::npos;
            EXPECT_EQ(tavo_test::times_shown(said, "inside a group"), of_group ? 1 : 0) << said;
        }
    }
}

// However a LEN line that would begin another lens is written (blanks, tabs, letter case, a bare
// LEN inside the block), wherever it stands (inside the file's lens or after its END), with or
// without an END of its own, nested or past the surface limit: opened or inserted, the file gives
// the lens its own lines give, the LEN line is refused, and the lines of the other lens are
// named once as not read. A LEN line inside the lens that no END of its own follows is refused
// alone: the lens's own END stays the lens's. Saved after opening, the file holds its lens alone.
TEST(LensEntryPathsConsole, AnotherLensInAFileIsNotReadHoweverItIsWritten) {
    const std::string head =
        "// TAVO 5.40 0 0 0\nLEN NEW \"part\" 50 3\nEBR 5\nNXT\nSRF 30 4 N-BK7 10\n";
    const std::string tail = "SRF -30 20 AIR 10\nEND 3\n";
    const std::string other = "EBR 2\nNXT\nRD 5\nTH 3\n";
    std::string large;
    for (int k = 0; k < 14; ++k) large += "NXT\nRD " + std::to_string(20 + k) + "\n";
    const std::string to_end = ", the lens that line would begin up to its END, are not read";
    const std::string to_file_end =
        ", the lens that line would begin up to the end of the file, which holds no END for it, "
        "are not read";
    const struct {
        std::string text;
        int len_line;      // the refused LEN line
        std::string note;  // empty: no line but the LEN line is left unread
    } files[] = {
        {head + tail + "LEN NEW \"two\" 50 3\n" + other + "END 3\n", 8, "Lines 9 to 13" + to_end},
        {head + "LEN  NEW \"two\" 50 3\n" + other + "END 3\n" + tail, 6, "Lines 7 to 11" + to_end},
        {head + "Len New \"two\" 50 3\n" + other + "END 3\n" + tail, 6, "Lines 7 to 11" + to_end},
        {head + "LEN\tNEW \"two\" 50 3\n" + other + "END 3\n" + tail, 6, "Lines 7 to 11" + to_end},
        {head + "   LEN NEW \"two\" 50 3\n" + other + "END 3\n" + tail, 6,
         "Lines 7 to 11" + to_end},
        {head + "LEN\n" + other + "END 3\n" + tail, 6, "Lines 7 to 11" + to_end},
        {head + "LEN NEW \"two\" 50 3\n" + other + "  END 3\n" + tail, 6, "Lines 7 to 11" + to_end},
        {head + "LEN NEW \"two\" 50 3\n" + other + "end 3\n" + tail, 6, "Lines 7 to 11" + to_end},
        {head + "LEN NEW \"two\" 50 3\nENDX\n" + other + "END 3\n" + tail, 6,
         "Lines 7 to 12" + to_end},
        {head +
             "LEN NEW \"two\" 50 3\nRD 5\nLEN NEW \"three\" 50 3\nTH 3\nLEN\nRD 7\nEND 3\nTH 4\n"
             "END 3\nRD 8\nEND 3\n" +
             tail,
         6, "Lines 7 to 16" + to_end},
        {head + "LEN NEW \"two\" 50 3\n" + tail, 6, ""},
        {head + tail + "LEN NEW \"two\" 50 3\n" + other, 8, "Lines 9 to 12" + to_file_end},
        {head + "LEN NEW \"large\" 50 15\n" + large + "END 15\n" + tail, 6,
         "Lines 7 to 35" + to_end},
        {head + tail + "LEN NEW \"large\" 50 15\n" + large + "END 15\n", 8,
         "Lines 9 to 37" + to_end},
    };
    Lines cases{{"open clean", "open @ clean no\n"}, {"insert clean", "insert_file @ clean 2\n"}};
    Lines written{{"clean.len", head + tail},
                  {"keep_clean.len", head + tail},
                  {"keep_other.len", files[9].text}};
    for (std::size_t k = 0; k < std::size(files); ++k) {
        const std::string n = std::to_string(k);
        written.push_back({"f" + n + ".len", files[k].text});
        cases.push_back({"open " + n, "open @ f" + n + " no\n"});
        cases.push_back({"insert " + n, "insert_file @ f" + n + " 2\n"});
    }
    cases.push_back({"save clean", "open @ keep_clean no\nfile_save\n"});
    cases.push_back({"save other", "open @ keep_other no\nfile_save\n"});
    const Session run(cases, written);
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    const std::string opened = run.listing("open clean");
    const std::string inserted = run.listing("insert clean");
    ASSERT_NE(opened.find("part"), std::string::npos) << opened;
    ASSERT_NE(inserted, opened);
    for (const char* path : {"open ", "insert "}) {
        for (std::size_t k = 0; k < std::size(files); ++k) {
            const std::string name = path + std::to_string(k);
            SCOPED_TRACE(name);
            const std::string said = run.said(name);
            EXPECT_EQ(run.listing(name), path[0] == 'o' ? opened : inserted) << said;
            EXPECT_EQ(tavo_test::times_shown(said, "Error at line"), 1) << said;
            EXPECT_NE(said.find("Error at line " + std::to_string(files[k].len_line) + ":"),
                      std::string::npos)
                << said;
            EXPECT_NE(said.find("A lens file holds one lens"), std::string::npos) << said;
            EXPECT_EQ(tavo_test::times_shown(said, "are not read"), files[k].note.empty() ? 0 : 1)
                << said;
            if (!files[k].note.empty()) {
                EXPECT_NE(said.find(files[k].note), std::string::npos) << said;
            }
        }
    }
    const std::string saved = tavo_test::read_file(run.tree.base() / "keep_clean.len");
    EXPECT_NE(saved.find("LEN NEW \"part\""), std::string::npos) << saved;
    EXPECT_EQ(tavo_test::read_file(run.tree.base() / "keep_other.len"), saved);
}

// A range pickup left without its second surface asks for it, as it asks for a left-out offset,
// never taking the surface itself for it; a lens file's line that leaves it out is refused as
// leaving it out, and the lens stays as it was.
TEST(LensEntryPathsConsole, ARangePickupAsksForItsLeftOutSecondSurface) {
    const Session run(
        Lines{{"none", ""},
              {"whole", "gto 6\nPK LN 1 4 0.5\n"},
              {"asked", "gto 6\nPK LN 1\n4\n0.5\n"},
              {"surface named", "PK 6 LN 1\n4\n0.5\n"},
              {"mirrored", "PK 6 LNM 1\n4\n0.5\n"},
              {"whole mirrored", "PK 6 LNM 1 4 0.5\n"},
              {"file", "open @ ln no\n"}},
        Lines{{"ln.len", "// TAVO 5.40 0 0 0\n" + kCooke.substr(0, kCooke.rfind("END\n")) +
                             "GTO 6\nPK LN 1\nEND\n"}});
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    const std::string whole = run.listing("whole");
    ASSERT_GT(whole.size(), 1000u) << whole;
    EXPECT_NE(whole, run.listing("none"));
    EXPECT_EQ(run.listing("asked"), whole);
    EXPECT_EQ(run.listing("surface named"), whole);
    EXPECT_EQ(run.listing("mirrored"), run.listing("whole mirrored"));
    for (const char* name : {"asked", "surface named", "mirrored"}) {
        EXPECT_EQ(run.said(name).find("Error"), std::string::npos) << run.said(name);
    }
    const std::string said = run.said("file");
    EXPECT_NE(said.find("left out"), std::string::npos) << said;
    EXPECT_NE(said.find("PK LN 1"), std::string::npos) << said;
    EXPECT_EQ(run.listing("file"), run.listing("none"));
}

// Which arguments a pickup's line holds after its kind is settled by the kind's word or number
// written in the line (TH leaves the second surface out). A kind held in a variable or computed
// is refused when the line is read, saying so, rather than reading the offset as a second
// surface; the lens stays as it was. The kind's number written reads as its word.
TEST(LensEntryPathsConsole, APickupKindHeldInAVariableIsRefusedSayingWhy) {
    const Session run(Lines{{"none", ""},
                            {"word", "PK 6 TH 1 0.5\n"},
                            {"number", "PK 6 3 1 0.5\n"},
                            {"variable", "t = 3\nPK 6 t 1 0.5\n"},
                            {"expression", "t = 1\nPK 6 (t + 2) 1 0.5\n"},
                            {"brackets", "t = 3\npk(6, t, 1, 0, 0.5)\n"},
                            {"language", "t = 3\nif (1) { PK 6 t 1 0.5 }\n"},
                            {"computed", "PK 6 1+2 1 0.5\n"},
                            {"computed in brackets", "pk(6, 1+2, 1, 0, 0.5)\n"},
                            {"indexed", "PK 6 th[1] 1 0.5\n"},
                            {"procedure", "compile 1 100\npk_kind_of \"th\"\n"}},
                      Lines{{"data/kpl/mine.kpl",
                             "procedure pk_kind_of\n  param kind text\n"
                             "  body \"pk 6 kind 1 0.5\"\n"}});
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    const std::string word = run.listing("word");
    ASSERT_GT(word.size(), 1000u) << word;
    EXPECT_NE(word, run.listing("none"));
    EXPECT_EQ(run.listing("number"), word);
    for (const char* name : {"variable", "expression", "brackets", "language", "computed",
                             "computed in brackets", "indexed", "procedure"}) {
        SCOPED_TRACE(name);
        const std::string said = run.said(name);
        EXPECT_NE(said.find("This argument takes a word or number of its list written in the "
                            "line, not a value held or computed"),
                  std::string::npos)
            << said;
        EXPECT_EQ(said.find("whole number"), std::string::npos) << said;
        EXPECT_EQ(run.listing(name), run.listing("none"));
    }
}

// A pickup's kind written as a number is read as the number it is, on every path a lens line
// comes by: one that names a kind is that kind (+3 and 3.0 as 3, as a surface's number takes them),
// one that names none is refused naming the kinds with their numbers, a fraction as no whole
// number, and only a kind computed as the line runs as one held or computed; the lens stays.
TEST(LensEntryPathsConsole, APickupKindWrittenAsANumberIsReadAsTheNumberItIs) {
    const struct {
        const char* kind;
        const char* said;  // "" read as TH
    } rows[] = {
        {"99",
         "99 is not one of the choices: GLA (0), CV (1), CVM (2), TH (3), THM (4), LN (5), "
         "LNM (6), AP (7), TD (10), TDM (11), DFC (12)"},
        {"-3", "-3 is not one of the choices: GLA (0)"},
        {"3.5", "A whole number is needed here"},
        {"1e20", "1e20 is not one of the choices"},
        {"+3", ""},
        {"3.0", ""},
        {"1+2", "not a value held or computed"},
    };
    const std::string before = "// TAVO 5.40 0 0 0\n" + kCooke.substr(0, kCooke.rfind("END\n"));
    Lines cases{{"none", ""}, {"word", "PK 6 TH 1 0.5\n"}};
    Lines files;
    for (std::size_t k = 0; k < std::size(rows); ++k) {
        const std::string line = std::string("PK 6 ") + rows[k].kind + " 1 0.5\n";
        const std::string file = "kind" + std::to_string(k);
        files.push_back({file + ".len", before + line + "END\n"});
        cases.push_back({"typed " + file, line});
        cases.push_back({"block " + file, "LEN\n" + line + "END\n"});
        cases.push_back({"sheet " + file, "surface_sheet\n" + line + "exit_levels\n"});
        cases.push_back({"file " + file, "open @ " + file + " no\n"});
    }
    const Session run(cases, files);
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    const std::string word = run.listing("word");
    ASSERT_GT(word.size(), 1000u) << word;
    ASSERT_NE(word, run.listing("none"));
    for (std::size_t k = 0; k < std::size(rows); ++k) {
        for (const char* path : {"typed ", "block ", "sheet ", "file "}) {
            const std::string name = path + ("kind" + std::to_string(k));
            SCOPED_TRACE(name + ": " + rows[k].kind);
            const std::string said = run.said(name);
            if (rows[k].said[0] == '\0') {
                EXPECT_EQ(said.find("Error"), std::string::npos) << said;
                EXPECT_EQ(run.listing(name), word);
                continue;
            }
            EXPECT_NE(said.find(rows[k].said), std::string::npos) << said;
            EXPECT_EQ(said.find("second source"), std::string::npos) << said;
            EXPECT_EQ(run.listing(name), run.listing("none"));
        }
    }
}

// A reference line of a lens file past its image changes nothing: the reference named before it
// stays.
TEST(LensEntryPathsConsole, AReferencePastTheImageInAFileKeepsTheOneBefore) {
    const std::string file =
        "// TAVO 5.40 0 0 0\nLEN NEW \"Ref\"\nEBR 6.25\nANG 20\nNXT\nSRF 21.48 2 N-SK16 10\n"
        "RFS\nSRF -124.1 5.26 AIR 10\nAST\nSRF -19.1 1.25 N-F2 8\nRFS 9\nSRF 22 4.69 AIR 8\n"
        "SRF 328.9 2.25 N-SK16 10\nSRF -16.7 43 AIR 10\nEND 7\n";
    const Session run(Lines{{"file", "open @ ref no\n"}}, Lines{{"ref.len", file}});
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    EXPECT_NE(run.said("file").find("the reference surface stays surface 2"), std::string::npos)
        << run.said("file");
}

// A value of the language's items that a surface-data command sets (th, cv, cc, cvx, ap) does at
// its surface what the command typed there does, on every path a line of the language comes by: a
// solve or a pickup gives way to the value, a computed aperture becomes a fixed one, a value a
// group fixes is refused with the command's message and the lens kept.
TEST(LensEntryPathsConsole, ASurfaceItemDoesWhatItsTypedCommandDoes) {
    const struct {
        const char* name;
        const char* given;  // the lens made so first
        const char* typed;  // the command at the surface
        const char* item;
        const char* refused;  // the message of a refusal ("" taken)
    } rows[] = {
        {"height solve", "LEN\ngto 2\nPY 5\nEND\n", "gto 2\nth 30", "th[2] = 30", ""},
        {"thickness pickup", "LEN\ngto 4\nPK TH -2 0\nEND\n", "gto 4\nth 3", "th[4] = 3", ""},
        {"slope solve", "LEN\ngto 6\nPU -0.05\nEND\n", "gto 6\ncv -0.05", "cv[6] = -0.05", ""},
        {"curvature pickup", "LEN\ngto 5\nPK CV -4 0\nEND\n", "gto 5\ncv 0.01", "cv[5] = 0.01", ""},
        {"conic of a pickup", "LEN\ngto 5\nPK CV -4 0\nEND\n", "gto 5\ncc -1", "cc[5] = -1", ""},
        {"toric of a pickup", "LEN\ngto 5\nPK CV -4 0\nEND\n", "gto 5\ncvx 0.01", "cvx[5] = 0.01",
         ""},
        {"toric", "", "gto 4\ncvx 0.02", "cvx[4] = 0.02", ""},
        {"aperture pickup", "LEN\ngto 5\nPK AP -1\nEND\n", "gto 5\nap 7", "ap[5] = 7", ""},
        {"computed aperture", "LEN\ngto 4\nAP 0\nEND\n", "gto 4\nap 6", "ap[4] = 6", ""},
        {"aperture of 0", "", "gto 4\nap 0", "ap[4] = 0", ""},
        {"group's thickness", "LEN\ngto 2\nTHF 6\nEND\n", "gto 2\nth 30", "th[2] = 30",
         "is fixed by its group"},
        {"thickness in a non-sequential group", "LEN\ngto 2\nlmo 1\nNXT\nNXT\nlme\nEND\n",
         "gto 3\nth 5", "th[3] = 5", "lies inside a non-sequential group"},
        {"thickness of a non-sequential group's first", "LEN\ngto 2\nlmo 1\nNXT\nNXT\nlme\nEND\n",
         "gto 2\nth 6", "th[2] = 6", "lies inside a non-sequential group"},
    };
    const std::vector<std::pair<std::string, std::string>> paths = {
        {"item", "@\n"},
        {"block", "LEN\n@\nEND\n"},
        {"sheet", "surface_sheet\n@\nexit_levels\n"},
        {"language", "if (1) { @ }\n"},
    };
    Lines cases;
    for (const auto& r : rows) {
        const std::string given = r.given;
        cases.push_back({std::string(r.name) + " given", given + "gto 1\n"});
        cases.push_back({std::string(r.name) + " typed", given + r.typed + "\ngto 1\n"});
        for (const auto& [path, lines] : paths) {
            std::string body = lines;
            body.replace(body.find('@'), 1, r.item);
            cases.push_back({std::string(r.name) + " " + path, given + body + "gto 1\n"});
        }
    }
    const Session run(cases);
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    for (const auto& r : rows) {
        const std::string name = r.name;
        SCOPED_TRACE(name);
        const std::string typed = run.listing(name + " typed");
        ASSERT_GT(typed.size(), 1000u) << typed;
        const std::string refused = r.refused;
        if (refused.empty()) {
            EXPECT_NE(typed, run.listing(name + " given"));
        } else {
            EXPECT_NE(run.said(name + " typed").find(refused), std::string::npos)
                << run.said(name + " typed");
            EXPECT_EQ(typed, run.listing(name + " given"));
        }
        for (const auto& [path, lines] : paths) {
            SCOPED_TRACE(path);
            EXPECT_EQ(run.listing(name + " " + path), typed);
            const std::string said = run.said(name + " " + path);
            if (!refused.empty()) {
                EXPECT_NE(said.find(refused), std::string::npos) << said;
            } else {
                EXPECT_EQ(said.find("rror"), std::string::npos) << said;
            }
        }
    }
}

// A pickup line does the same on every path a lens-entry line comes by, a procedure's line
// included: with its surface named or left out (before the pickup's word, or as '*'), the word
// of one source or of a range, with or without an offset. A second surface or an offset the
// pickup has no use for is refused on every path with the same reason, and the lens kept.
TEST(LensEntryPathsConsole, APickupLineDoesTheSameOnEveryPath) {
    const struct {
        const char* name;
        const char* line;     // typed at surface 4
        const char* refused;  // null: taken
    } rows[] = {
        {"word first", "PK TH -2 0.5", nullptr},
        {"surface named", "PK 5 THM 2 30", nullptr},
        {"surface left out", "PK * CV 2 0.01", nullptr},
        {"lower case", "pk cvm 1 0", nullptr},
        {"range", "PK LN 1 2 0.5", nullptr},
        {"every argument in its place", "PK TH 2 0 0.25", nullptr},
        {"aperture", "PK AP 3", nullptr},
        {"glass", "PK GLA 1", nullptr},
        {"second surface unused", "PK TH 2 1 0",
         "The TH pickup of surface 4 takes one source surface: the second surface 1 is not taken"},
        {"offset unused", "PK AP 2 5",
         "The AP pickup of surface 4 takes no offset: 5.0 is not taken"},
        {"surface named, offset unused", "PK 5 GLA 1 2.5",
         "The GLA pickup of surface 5 takes no offset: 2.5 is not taken"},
        {"surface named after the current one", "PK 6 CV -3 0", nullptr},
        {"glass onto the image surface", "PK 7 GLA 1", "takes no glass"},
        // A block or a file may name a surface it has not reached yet: its END refuses the
        // pickup when the lens never reached it, and gives the surface back as it was.
        {"surface past the image", "PK 9 CV -3 0.5",
         "The CV pickup of surface 9 is not taken: the surface lies past the image surface, "
         "surface 7"},
    };
    std::string procedures;
    Lines files;
    Lines cases = {{"none", ""}};
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        const std::string n = std::to_string(r);
        const std::string line = rows[r].line;
        std::string file = "// TAVO 5.40 0 0 0\n" + kCooke;
        file.insert(file.rfind("END\n"), "GTO 4\n" + line + "\n");
        files.push_back({"pk" + n + ".len", file});
        procedures += "procedure pickup" + n + "\n  body \"gto 4\"\n  body \"" + line + "\"\n";
        cases.push_back({n + " typed", "gto 4\n" + line + "\n"});
        cases.push_back({n + " block", "LEN\ngto 4\n" + line + "\nEND\n"});
        cases.push_back({n + " sheet", "surface_sheet\ngto 4\n" + line + "\nexit_levels\n"});
        cases.push_back({n + " file", "open @ pk" + n + " no\n"});
        cases.push_back({n + " language", "gto 4\nif (1) { " + line + " }\n"});
        cases.push_back({n + " procedure", "pickup" + n + "\n"});
    }
    files.push_back({"data/kpl/pickups.kpl", procedures});
    // The procedures compiled first: one line that did not compile would keep them all out.
    cases.insert(cases.begin(), {"compiled", "compile 1 100\n"});
    const Session run(cases, files);
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    EXPECT_EQ(run.said("compiled").find("could not be compiled"), std::string::npos)
        << run.said("compiled");
    const std::string none = run.listing("none");
    ASSERT_GT(none.size(), 1000u) << none;
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        SCOPED_TRACE(std::string(rows[r].name) + ": " + rows[r].line);
        const std::string n = std::to_string(r);
        const std::string typed = run.listing(n + " typed");
        if (rows[r].refused == nullptr) {
            EXPECT_NE(typed, none);
        } else {
            EXPECT_EQ(typed, none);
        }
        for (const char* path : {"typed", "block", "sheet", "file", "language", "procedure"}) {
            SCOPED_TRACE(path);
            EXPECT_EQ(run.listing(n + " " + path), typed);
            const std::string said = run.said(n + " " + path);
            if (rows[r].refused == nullptr) {
                EXPECT_EQ(said.find("rror"), std::string::npos) << said;
            } else {
                EXPECT_NE(said.find(rows[r].refused), std::string::npos) << said;
            }
        }
    }
}

}  // namespace
}  // namespace lens_entry_paths

namespace lens_entry_paths {
namespace {

// A value out of its range is refused with the range on every path a lens-entry line comes by,
// and the lens stays as it was; a number the reader reads (1e120) is refused by the range as
// 1e101 is, never as a number that is none. A value inside it is taken alike on every path.
TEST(LensEntryPathsConsole, AValueOutOfItsRangeIsRefusedOnEveryPath) {
    const struct {
        const char* name;
        const char* given;  // a line at surface 2 before, on every path
        const char* line;   // at surface 2
        const char* item;   // the same value as the language's item
        const char* said;   // null: taken
        const char* item_said;
    } rows[] = {
        {"below absolute zero", "", "TEM -300 0", "tem = -300",
         "The value must not be below -273.14", "The value must not be below -273.14"},
        {"at absolute zero", "", "TEM -273.15 0", "tem = -273.15",
         "The value must not be below -273.14", "The value must not be below -273.14"},
        {"coldest", "", "TEM -273.14 0", "tem = -273.14", nullptr, nullptr},
        {"radius read", "", "RD 1e120", "cv[2] = 1e120",
         "The value 1e+120 is beyond what a lens holds",
         "The value 1e+120 is beyond what a lens holds"},
        {"thickness read", "", "TH -1e-120", "th[2] = -1e-120",
         "The value -1e-120 is beyond what a lens holds",
         "The value -1e-120 is beyond what a lens holds"},
        {"tilt order", "DT 1", "DT 7", "dt[2] = 7", "The value must not be above 1",
         "this item takes -1 to 1"},
        {"tilt order below", "DT 1", "DT -2", "dt[2] = -2", "The value must not be below -1",
         "this item takes -1 to 1"},
    };
    std::string procedures;
    Lines files;
    Lines cases;
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        const std::string n = std::to_string(r);
        const std::string given = std::string(rows[r].given) + "\n";
        const std::string at = "gto 2\n" + given;
        const std::string line = rows[r].line;
        std::string file = "// TAVO 5.40 0 0 0\n" + kCooke;
        file.insert(file.rfind("END\n"), "GTO 2\n" + given + line + "\n");
        files.push_back({"v" + n + ".len", file});
        // A procedure's line names the command of lens entry as a file's line does.
        std::string in_procedure = line;
        if (in_procedure.starts_with("DT ")) in_procedure = "dt_l" + in_procedure.substr(2);
        procedures +=
            "procedure value" + n + "\n  body \"gto 2\"\n  body \"" + in_procedure + "\"\n";
        cases.push_back({n + " given", at});
        cases.push_back({n + " typed", at + line + "\n"});
        cases.push_back({n + " block", at + "LEN\ngto 2\n" + line + "\nEND\n"});
        cases.push_back({n + " sheet", at + "surface_sheet\ngto 2\n" + line + "\nexit_levels\n"});
        cases.push_back({n + " file", "open @ v" + n + " no\n"});
        cases.push_back({n + " language", at + "if (1) { " + in_procedure + " }\n"});
        cases.push_back({n + " procedure", at + "value" + n + "\n"});
        cases.push_back({n + " item", at + rows[r].item + "\n"});
    }
    files.push_back({"data/kpl/values.kpl", procedures});
    cases.insert(cases.begin(), {"compiled", "compile 1 100\n"});
    const Session run(cases, files);
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    EXPECT_EQ(run.said("compiled").find("could not be compiled"), std::string::npos)
        << run.said("compiled");
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        SCOPED_TRACE(std::string(rows[r].name) + ": " + rows[r].line);
        const std::string n = std::to_string(r);
        const std::string given = run.listing(n + " given");
        ASSERT_GT(given.size(), 1000u) << given;
        const std::string typed = run.listing(n + " typed");
        if (rows[r].said == nullptr) {
            EXPECT_NE(typed, given);
        } else {
            EXPECT_EQ(typed, given);
        }
        for (const char* path :
             {"typed", "block", "sheet", "file", "language", "procedure", "item"}) {
            SCOPED_TRACE(path);
            EXPECT_EQ(run.listing(n + " " + path), typed);
            const std::string said = run.said(n + " " + path);
            const char* expected = std::string(path) == "item" ? rows[r].item_said : rows[r].said;
            if (expected == nullptr) {
                EXPECT_EQ(said.find("rror"), std::string::npos) << said;
            } else {
                EXPECT_NE(said.find(expected), std::string::npos) << said;
            }
        }
    }
}

// DT takes -1 and 1, and 0 as 1, on every path: typed, as a file line and as the item.
TEST(LensEntryPathsConsole, ATiltOrderOfZeroIsTheOrderOfOne) {
    const Session run(Lines{
        {"one", "gto 2\nDT 1\n"},
        {"zero", "gto 2\nDT 0\n"},
        {"zero block", "LEN\ngto 2\nDT 0\nEND\n"},
        {"zero item", "gto 2\nDT 1\ndt[2] = 0\n"},
    });
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    const std::string one = run.listing("one");
    ASSERT_NE(one.find("  2     TDC"), std::string::npos) << one;
    for (const char* name : {"zero", "zero block", "zero item"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(run.listing(name), one);
        EXPECT_EQ(run.said(name).find("rror"), std::string::npos) << run.said(name);
    }
}

}  // namespace
}  // namespace lens_entry_paths

namespace lens_entry_paths {
namespace {

// A change kept on a lens left failing, which fails as before after it, is taken: what runs it
// goes on with its next statement (the rest of a typed line, a procedure's, a script entry's
// next line, the line after a block), and the set-up's message is said all the same.
TEST(LensEntryPathsConsole, AChangeKeptOnAFailingLensLetsItsRunnerGoOn) {
    const std::string failing = "LEN\ngto 2\nPY 0\nEND\n";
    const Lines changes = {
        {"line", "gto 5; th 8; print \"GOES ON\"\n"},
        {"item", "th[5] = 8; print \"GOES ON\"\n"},
        {"procedure", "thicker\n"},
        {"script", "script thicker\n"},
        {"block", "LEN; gto 5; th 8; END; print \"GOES ON\"\n"},
        {"block in a script", "script block\n"},
    };
    Lines cases = {{"typed", failing + "gto 5\nth 8\n"}};
    for (const auto& [name, lines] : changes) cases.push_back({name, failing + lines});
    const Lines files = {
        {"data/kpl/thicker.kpl",
         "procedure thicker\n  body \"gto 5\"\n  body \"th 8\"\n  body \"print \\\"GOES "
         "ON\\\"\"\n"},
        {"data/scp/thicker.scp", "*thicker\ngto 5\nth 8\nprint \"GOES ON\"\n"},
        {"data/scp/block.scp", "*block\nlen\ngto 5\nth 8\nend\nprint \"GOES ON\"\n"},
    };
    cases.insert(cases.begin(), {"compiled", "compile 1 100\n"});
    const Session run(cases, files);
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    const std::string typed = run.listing("typed");
    ASSERT_NE(typed.find("  5    328.900000      8.000000"), std::string::npos) << typed;
    ASSERT_NE(typed.find("28.612181 S"), std::string::npos) << typed;
    for (const auto& [name, lines] : changes) {
        SCOPED_TRACE(name);
        const std::string said = run.said(name);
        EXPECT_NE(said.find("GOES ON"), std::string::npos) << said;
        EXPECT_NE(said.rfind("Zero axial ray height at the aperture stop, surface 3"),
                  std::string::npos)
            << said;
        EXPECT_EQ(said.find("undone"), std::string::npos) << said;
        EXPECT_EQ(run.listing(name), typed);
    }
}

// IMS below the current surface, in a block or a file, leaves the lines after it on the surface
// they were at, which the next step past the image takes back into the lens: they give their
// data to no other surface.
TEST(LensEntryPathsConsole, ImsBelowTheCurrentSurfaceLeavesTheLinesAfterWhereTheyWere) {
    std::string cut = kCooke;
    const std::string first = "SRF 21.48 2 N-SK16 10\n";
    cut.insert(cut.find(first) + first.size(), "IMS 1\n");
    const Session run(Lines{{"plain", ""},
                            {"file", "open @ cut no\n"},
                            {"typed", "gto 6\nAP 3.21\n"},
                            {"block", "LEN 0\ngto 6\nims 5\nAP 3.21\nims 7\nEND\n"}},
                      Lines{{"cut.len", "// TAVO 5.40 0 0 0\n" + cut}});
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    const std::string plain = run.listing("plain");
    ASSERT_NE(plain.find("  1     21.480000      2.000000     10.000000          N-SK16"),
              std::string::npos)
        << plain;
    EXPECT_EQ(run.listing("file"), plain);
    ASSERT_NE(run.listing("typed").find("43.000000      3.210000"), std::string::npos)
        << run.listing("typed");
    EXPECT_EQ(run.listing("block"), run.listing("typed"));
}

}  // namespace
}  // namespace lens_entry_paths

namespace lens_entry_paths {
namespace {

// The Cooke triplet as a file, with a line put in after a line of its own (or its END replaced).
std::string cooke_file_with(const std::string& after, const std::string& line) {
    std::string text = "// TAVO 5.40 0 0 0\n" + kCooke;
    const std::size_t at = text.find(after);
    if (at == std::string::npos) return std::string();
    return text.insert(at + after.size(), line);
}

// A refused END ends only its own line, typed in a block and as a lens file's line alike: the
// lines after it are still the lens's, and its own END ends it. The file names the refused line
// and opens as the lens its other lines give.
TEST(LensEntryPathsConsole, ARefusedEndEndsOnlyItsOwnLine) {
    const struct {
        const char* name;
        const char* end;
        const char* said;
    } rows[] = {
        {"below", "END 0\n", "The image surface 0 is outside 1.."},
        {"beyond", "END 99\n", "The image surface 99 is outside 1.."},
        {"stop", "END 2\n", "The image surface cannot be 2: the aperture stop, surface 3"},
    };
    Lines cases = {{"none", "open @ plain no\n"}};
    Lines files = {{"plain.len", "// TAVO 5.40 0 0 0\n" + kCooke}};
    for (const auto& r : rows) {
        const std::string n = r.name;
        const std::string file = cooke_file_with("AST\n", r.end);
        ASSERT_FALSE(file.empty());
        files.push_back({n + ".len", file});
        cases.push_back({n + " file", "open @ " + n + " no\n"});
        cases.push_back({n + " block", file.substr(file.find("LEN NEW"))});
    }
    const Session run(cases, files);
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    const std::string whole = run.listing("none");
    ASSERT_NE(whole.find("  6    -16.700000     43.000000"), std::string::npos) << whole;
    for (const auto& r : rows) {
        const std::string n = r.name;
        SCOPED_TRACE(n);
        for (const std::string path : {"file", "block"}) {
            SCOPED_TRACE(path);
            const std::string said = run.said(n + " " + path);
            EXPECT_EQ(run.listing(n + " " + path), whole);
            EXPECT_NE(said.find(r.said), std::string::npos) << said;
            EXPECT_EQ(said.find("Unknown name"), std::string::npos) << said;
            EXPECT_EQ(said.find("ends inside the block"), std::string::npos) << said;
        }
        EXPECT_NE(run.said(n + " file").find("Error at line 9:\n  " + std::string(r.end)),
                  std::string::npos)
            << run.said(n + " file");
    }
}

// Lines after a lens file's END run on the lens as it stands, as typed after opening it: such
// a line is said with its number, since a file is read without output. The blocks a saved file
// puts there (the lens opened again for its settings, variables, operands) and comments are not.
TEST(LensEntryPathsConsole, ALineAfterAFilesEndIsSaid) {
    const std::string after = "gto 2\nTH 9\nRD 10\n";
    const std::string saved_blocks =
        "// settings\nLEN\nDLNF 1\nEND\nVAR NEW\nV 1 2 1 CV\nEND\nOPE NEW\nO 1 \"OP1-50\" 1 "
        "\"focal length\"\nEND\n";
    const Session run(
        Lines{
            {"typed", "open @ plain no\n" + after},
            {"file", "open @ after no\n"},
            {"saved", "open @ saved no\n"},
        },
        Lines{{"plain.len", "// TAVO 5.40 0 0 0\n" + kCooke},
              {"after.len", "// TAVO 5.40 0 0 0\n" + kCooke + after},
              {"saved.len", "// TAVO 5.40 0 0 0\n" + kCooke + saved_blocks}});
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    const std::string typed = run.listing("typed");
    ASSERT_NE(typed.find("  2     10.000000      9.000000"), std::string::npos) << typed;
    EXPECT_EQ(run.listing("file"), typed);
    const std::string said = run.said("file");
    for (const char* line : {"Line 14 comes after the lens's END", "Line 15 comes after",
                             "Line 16 comes after", "\n  RD 10\n"}) {
        EXPECT_EQ(tavo_test::times_shown(said, line), 1) << line << "\n" << said;
    }
    EXPECT_EQ(run.said("saved").find("after the lens's END"), std::string::npos)
        << run.said("saved");
    EXPECT_EQ(run.said("saved").find("Error"), std::string::npos) << run.said("saved");
}

// END n on a surface that holds a glass cuts the lens there as IMS does, in a new lens's block
// as in a block that reopens the lens: the glass stays, unseen until the lens grows past it
// again. Typed, in a block and in a lens file alike.
TEST(LensEntryPathsConsole, EndNKeepsTheGlassOfASurfaceTheLensWentOnPast) {
    const std::string lens =
        "LEN NEW \"t\"\nTH 10\nNXT\nRD 20\nGLA SF5\nTH 5\nNXT\nRD -20\nTH 10\nNXT\n";
    const Session run(
        Lines{
            {"ims", lens + "END\nims 1\nims 3\n"},
            {"end n", lens + "END 1\nims 3\n"},
            {"ims in the block", lens + "IMS 1\nEND\nims 3\n"},
            {"reopened", lens + "END\nLEN\nEND 1\nims 3\n"},
            {"file", "open @ cut no\nims 3\n"},
        },
        Lines{{"cut.len", "// TAVO 5.40 0 0 0\n" + lens + "END 1\n"}});
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    const std::string ims = run.listing("ims");
    ASSERT_NE(ims.find("SF5"), std::string::npos) << ims;
    for (const char* name : {"end n", "ims in the block", "reopened", "file"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(run.listing(name), ims);
        EXPECT_EQ(run.said(name).find("takes no glass"), std::string::npos) << run.said(name);
    }
}

// IMS n on a surface inside a group takes the image surface END n takes there, the first from
// n on in no group, and says so: typed, in a block, in the surface sheet, from the command
// language and as a lens file's line, as END n does.
TEST(LensEntryPathsConsole, ImsInsideAGroupTakesTheImageEndTakes) {
    const std::string group = "grp 4 5\n";
    const std::string head =
        "// TAVO 5.40 0 0 0\nLEN NEW \"Cooke\"\nEBR 6.25\nANG 20\nNXT\n"
        "SRF 21.48 2 N-SK16 10\nSRF -124.1 5.26 AIR 10\nAST\n"
        "SRF -19.1 1.25 N-F2 8\nLMO EGR\nSRF 22 4.69 AIR 8\nRD 328.9\n"
        "TH 2.25\nGLA N-SK16\nAP 10\nLME\nNXT\nSRF -16.7 43 AIR 10\n";
    const Session run(
        Lines{
            {"image 6", group + "ims 6\n"},
            {"typed", group + "ims 4\n"},
            {"block", group + "LEN\nims 4\nEND\n"},
            {"end n", group + "LEN\nEND 4\n"},
            {"sheet", group + "surface_sheet\nims 4\nexit_levels\n"},
            {"language", group + "image_surface = 4\n"},
            {"file", "open @ ims no\n"},
            {"file end", "open @ end no\n"},
        },
        Lines{{"ims.len", head + "IMS 4\nEND\n"}, {"end.len", head + "END 4\n"}});
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    const std::string image6 = run.listing("image 6");
    ASSERT_NE(image6.find("LMO EGR  (2 surfaces)"), std::string::npos) << image6;
    for (const char* name : {"typed", "block", "end n", "sheet", "language", "file", "file end"}) {
        SCOPED_TRACE(name);
        const std::string said = run.said(name);
        EXPECT_EQ(run.listing(name), image6);
        EXPECT_EQ(tavo_test::times_shown(
                      said, " 4 falls inside a group: the image surface is surface 6, the first"),
                  1)
            << said;
        EXPECT_EQ(said.find("rror"), std::string::npos) << said;
    }
}

}  // namespace
}  // namespace lens_entry_paths

namespace {

// An import whose lens cannot be set up names its own line that made it so, never a line of the
// lens file opened before it, and the lens opened stays.
TEST(LensEntryPathsConsole, AnImportThatFailsNamesItsOwnLine) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const std::filesystem::path zmx = tree.write_file(
        "py.zmx",
        "UNIT MM X W X CM MR CPMM\nENPD 10\nWAVL 0.5876\nSURF 0\n  DISZ INFINITY\nSURF 1\n"
        "  CURV 0.02\n  DISZ 5\n  GLAS N-BK7\nPY 0\nSURF 2\n  CURV -0.01\n  DISZ 40\nSTOP\n"
        "SURF 3\n  DISZ 0\n");
    const tavo_test::TavoltRun run = tavo_test::run_tavolt(
        tree, "open " TAVO_INSTALL_DIR "/public/len cooke_triplet no\nimport_lens \"" +
                  zmx.string() + "\"\nprint \"RD1 \" rd[1]\n");
    const std::string& shown = run.shown;
    EXPECT_NE(shown.find("Error at line 10:\n  PY 0\n"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("TH   5.9"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Zero axial ray height at the aperture stop"), std::string::npos) << shown;
    EXPECT_NE(shown.find("RD1    37.400000"), std::string::npos) << shown;
}

}  // namespace

namespace {

// An import whose last surface is a mirror (a .lns surface flagged M that the file makes the
// image) takes it off at its end, as a block's END takes a mirror off the image surface: its
// file, saved and opened, is the lens the import listed, and opens without a word.
TEST(LensEntryPathsConsole, AnImportTakesAMirrorOffItsImageSurface) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const std::filesystem::path lns =
        tree.write_file("m.lns", "Twin\nSURFACE,5 0.58756\nSURFACE,0.51\005NAMNAME 2\n");
    const std::string folder = tree.base().string();
    const tavo_test::TavoltRun run = tavo_test::run_tavolt(
        tree, "import_lens \"" + lns.string() + "\"\nprint \"saved\"\nsave_as \"" + folder +
                  "\" \"m\"\nopen \"" + folder + "\" \"m.len\" no\n");
    const std::string& shown = run.shown;
    const std::size_t saved = shown.find("\nsaved\n");
    ASSERT_NE(saved, std::string::npos) << shown;
    EXPECT_NE(shown.substr(0, saved).find("The image surface, surface 2, takes no glass: REFLECT"),
              std::string::npos)
        << shown;
    EXPECT_EQ(shown.find("takes no glass", saved), std::string::npos) << shown;
    EXPECT_NE(shown.find("m.len opened", saved), std::string::npos) << shown;
}

}  // namespace
