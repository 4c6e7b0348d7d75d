// Every number of every lens-entry keyword, at 0, at each end of the range the lens holds for it,
// just inside and just outside each end, and negative, entered three ways: typed at its surface,
// in a lens block (LEN ... END) and in a lens file that is opened. Each value either is refused
// with a message and leaves the lens as it was, or is taken, and then the lens saved, opened
// again and saved again lists the same and gives the same file. A failure names the keyword, the
// value and the way it came in.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/definition_sources.h"
#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace lens_value_table {
namespace {

// A lens with a surface for each kind of special data: the keywords of a kind run there.
const char kLens[] =
    "LEN NEW \"Table\"\nEBR 5\nANG 5\nWV 0.58756 0.48613 0.65627\nWW 1 1 1\n"
    "NXT\nRD 100\nTH 5\nGLA MOD \"G1\" 1.6 50\nAP 10\nDT 1\n"  // 1: plain, decentred
    "NXT\nRD -100\nTH 5\nASP ASR 10\n"                         // 2: series asphere
    "NXT\nTH 5\nASP CNR 6\n"                                   // 3: cone asphere
    "NXT\nTH 5\nDOE DFR 10\n"                                  // 4: diffractive
    "NXT\nTH 5\nZOE ZRR 10\n"                                  // 5: zone plate
    "NXT\nTH 5\nHV1 0\nHV2 0\nHOR 1\n"                         // 6: hologram
    "NXT\nTH 5\nGDT ARG\n"                                     // 7: gradient index
    "NXT\nTH 5\nGDT GRD\n"                                     // 8: general gradient index
    "NXT\nTH 5\nAPN 2\nATP A REC\nATP B 4\n"                   // 9: special apertures
    "NXT\nTH 5\nBDI 3 1\n"                                     // 10: mesh
    "NXT\nTH 5\nSPL 3\n"                                       // 11: spline
    "NXT\nTH 5\nNXT\nEND\n";

int surface_for(const std::string& symbol) {
    static const std::map<std::string, int> kSurfaces = {
        {"as__l", 2},  {"at__l", 3},  {"cns_l", 3}, {"df__l", 4},  {"dwv_l", 4},  {"zr__l", 5},
        {"hwv_l", 6},  {"hx1_l", 6},  {"hy1_l", 6}, {"hz1_l", 6},  {"hx2_l", 6},  {"hy2_l", 6},
        {"hz2_l", 6},  {"dth_l", 7},  {"nz1_l", 7}, {"nz2_l", 7},  {"nz3_l", 7},  {"nz4_l", 7},
        {"nr1_l", 7},  {"nr2_l", 7},  {"nr3_l", 7}, {"nr4_l", 7},  {"gra__l", 8}, {"grb__l", 8},
        {"grc__l", 8}, {"grd__l", 8}, {"gwv_l", 8}, {"gnz__l", 8}, {"gmz_l", 8},  {"goz_l", 8},
        {"ay1", 9},    {"ay1_l", 9},  {"ay2", 9},   {"ay2_l", 9},  {"ax1", 9},    {"ax1_l", 9},
        {"ax2", 9},    {"ax2_l", 9},  {"aan", 9},   {"aan_l", 9},  {"avx__l", 9}, {"avy__l", 9},
        {"vx", 10},    {"sh", 11},    {"ss", 11},
    };
    const auto it = kSurfaces.find(symbol);
    return it != kSurfaces.end() ? it->second : 1;
}

// The sizes a keyword's number takes where they are narrower than what a lens holds (0, or from
// 1e-100 to 1e100): a radius below 1e-40 is a plane, a curvature beyond 1e40 its inverse, and a
// beam radius of 1e-39 or less leaves no axial ray at the stop.
struct Range {
    std::string low = "1e-100", low_inside = "1.0000001e-100", low_outside = "9.999999e-101";
    std::string high = "1e100", high_inside = "9.999999e99", high_outside = "1.0000001e100";
    bool narrower = false;
};

Range range_of(const std::string& keyword) {
    Range r;
    if (keyword == "rd" || keyword == "rdf" || keyword == "rtf") {
        r.low = "1e-40", r.low_inside = "1.0000001e-40", r.low_outside = "9.999999e-41";
        r.narrower = true;
    } else if (keyword == "cv" || keyword == "cvf" || keyword == "ctf") {
        r.high = "1e40", r.high_inside = "9.999999e39", r.high_outside = "1.0000001e40";
        r.narrower = true;
    } else if (keyword == "ebr") {
        r.low = "1e-39", r.low_inside = "1.0000001e-39", r.low_outside = "9.999999e-40";
        r.narrower = true;
    }
    return r;
}

struct Value {
    std::string text;
    bool refused;  // beyond the keyword's range: refused on every way in
};

std::vector<Value> values_of(const std::string& keyword) {
    const Range r = range_of(keyword);
    return {{"0", false},           {r.low, false},        {r.low_inside, false},
            {r.low_outside, true},  {r.high, false},       {r.high_inside, false},
            {r.high_outside, true}, {"-" + r.high, false}, {"-" + r.low_outside, true},
            {"-2.5", false}};
}

// The keyword's line with value in parameter i: texts and numbers that pick a coefficient, a
// point or an aperture are given, the other arguments left out.
std::string keyword_line(const tavo_test::SourceCommand& c, std::size_t i,
                         const std::string& value) {
    static const std::map<std::string, std::string> kTexts = {
        {"wavelength", "WV1"}, {"name", "\"G1\""}, {"medium", "AIR"}, {"title", "\"Table\""}};
    const bool polygon = c.symbol() == "avx__l" || c.symbol() == "avy__l";
    std::string line = c.symbol();
    for (std::size_t k = 0; k < c.params.size() && k <= i; ++k) {
        const tavo_test::SourceParam& p = c.params[k];
        std::string arg = "*";
        if (k == i) {
            arg = value;
        } else if (p.kind == "text" && p.name == "aperture") {
            arg = polygon ? "B" : "A";
        } else if (p.kind == "text" && kTexts.count(p.name) != 0) {
            arg = kTexts.at(p.name);
        } else if (p.kind == "int" &&
                   (p.name == "index" || p.name == "term" || p.name == "vertex" ||
                    p.name == "point" || p.name == "entry" || p.name == "row" || p.name == "side" ||
                    p.name == "surface")) {
            arg = "1";
        }
        line += " " + arg;
    }
    return line;
}

// A keyword's number with the ways it comes in: a plain name typed, in a block and in a file; a
// plain name that a name of context L shadows, typed only; a name of context L in a block and in
// a file.
struct Cell {
    const tavo_test::SourceCommand* command;
    std::size_t param;
    std::vector<std::string> ways;
};

std::vector<Cell> keyword_cells(const std::vector<tavo_test::SourceCommand>& commands) {
    std::vector<Cell> cells;
    for (const tavo_test::SourceCommand& c : commands) {
        // The foreign formats' keywords read other programs' files, not lens files.
        if (!c.lens_data || c.file == "import.def") continue;
        bool shadowed = false;
        for (const tavo_test::SourceCommand& other : commands) {
            shadowed = shadowed || (c.suffix.empty() && other.suffix == "l" &&
                                    other.names.front() == c.names.front());
        }
        std::vector<std::string> ways = {"block", "file"};
        if (shadowed) ways = {"typed"};
        if (c.suffix.empty() && !shadowed) ways = {"typed", "block", "file"};
        for (std::size_t i = 0; i < c.params.size(); ++i) {
            if (c.params[i].kind == "double") cells.push_back({&c, i, ways});
        }
    }
    return cells;
}

// A saved file after its header line (the sums) and the first line of its lens (which carries
// the focal length for information).
std::string file_body(const std::filesystem::path& path) {
    const std::string text = tavo_test::read_file(path);
    const std::size_t first = text.find('\n');
    return first == std::string::npos ? "(empty)" : text.substr(first);
}

std::string mark(const std::string& name) {
    return "printf \"==" + name + "==\\n\"\n";
}

// The lens file text with line added at the end of surface n's lines. A line that steps to the
// next surface itself (SRF) stands in the place of the NXT that would: the file then has the
// surfaces it had.
std::string with_line_at(const std::string& file, int n, const std::string& line, bool steps) {
    const std::string next = "NXT  // SRF " + std::to_string(n + 1) + "\n";
    std::size_t at = file.find(next);
    if (at == std::string::npos) at = file.find("\nEND ") + 1;
    const std::size_t after = steps && file.compare(at, next.size(), next) == 0 ? next.size() : 0;
    return file.substr(0, at) + line + "\n" + file.substr(at + after);
}

// The sweep of one way in: one run of the program over every keyword and value.
void sweep(const std::string& way) {
    const std::vector<tavo_test::SourceCommand> commands = tavo_test::read_definition_sources();
    const std::vector<Cell> cells = keyword_cells(commands);
    ASSERT_GT(cells.size(), 200u);

    tavo_test::TempTree tree(tavo_test::memory_temp_folder());
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const std::filesystem::path base_path = tree.base() / "base.len";
    const std::string folder = "\"" + tree.base().string() + "\"";
    const tavo_test::TavoltRun made = tavo_test::run_tavolt_in_tree(
        tree, kLens + std::string("save_as ") + folder + " base\n", 60);
    ASSERT_EQ(made.exit_code, 0);
    const std::string base_file = tavo_test::read_file(base_path);
    ASSERT_NE(base_file.find("NXT  // SRF 12"), std::string::npos) << base_file;

    const std::string listing = "LEN -1\nlist_special 0 0 0 0\n";
    struct Case {
        std::string keyword, value, line;
        bool refused;
        std::string id;
    };
    std::vector<Case> cases;
    std::string lines;
    for (const Cell& cell : cells) {
        if (std::find(cell.ways.begin(), cell.ways.end(), way) == cell.ways.end()) continue;
        const tavo_test::SourceCommand& c = *cell.command;
        const int s = surface_for(c.symbol());
        for (const Value& v : values_of(c.names.front())) {
            const std::string line = keyword_line(c, cell.param, v.text);
            const std::string id = std::to_string(cases.size());
            cases.push_back({c.names.front(), v.text, line, v.refused, id});
            std::string entered;
            if (way == "file") {
                tree.write_file("case" + id + ".len",
                                with_line_at(base_file, s, line, c.names.front() == "srf"));
                entered = "open " + folder + " case" + id + " no\n";
            } else {
                const bool block = way == "block";
                entered = "open " + folder + " base no\n" + (block ? "LEN\n" : "") + "gto " +
                          std::to_string(s) + "\n" + line + "\n" + (block ? "END\n" : "");
            }
            lines += mark("in" + id) + entered + mark("entered" + id) + "save_as " + folder + " a" +
                     id + "\n";
            // A value beyond the range is refused, and its file is the base's: a value taken
            // fails that already, without the round trip.
            if (v.refused) continue;
            lines += mark("listing" + id) + listing + mark("saved" + id) + "open " + folder + " a" +
                     id + " no\n" + mark("opened" + id) + listing + mark("listed" + id) +
                     "save_as " + folder + " b" + id + "\n";
        }
    }
    lines += mark("done");
    const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(tree, lines, 280);
    EXPECT_EQ(run.exit_code, 0);
    const std::string& shown = run.shown;
    ASSERT_NE(shown.find("==done=="), std::string::npos)
        << shown.substr(shown.size() > 3000 ? shown.size() - 3000 : 0);

    const std::string base_body = file_body(base_path);
    std::size_t taken = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(way + ": " + c.line + "  (" + c.keyword + " " + c.value + ")");
        const std::string entering =
            tavo_test::shown_between(shown, "==in" + c.id + "==\n", "==entered" + c.id + "==");
        const bool said_no = entering.find("Error") != std::string::npos;
        const std::string a = file_body(tree.base() / ("a" + c.id + ".len"));
        if (c.refused) {
            EXPECT_TRUE(said_no) << entering;
        }
        const std::string before =
            tavo_test::shown_between(shown, "==listing" + c.id + "==\n", "==saved" + c.id + "==");
        const std::string opening =
            tavo_test::shown_between(shown, "==saved" + c.id + "==\n", "==opened" + c.id + "==");
        const std::string after =
            tavo_test::shown_between(shown, "==opened" + c.id + "==\n", "==listed" + c.id + "==");
        if (said_no) {
            // Refused: the lens is the one it was entered into.
            EXPECT_EQ(a, base_body) << entering;
            continue;
        }
        ++taken;
        EXPECT_EQ(opening.find("Error"), std::string::npos) << opening;
        EXPECT_GT(before.size(), 500u);
        EXPECT_EQ(after, before);
        EXPECT_EQ(file_body(tree.base() / ("b" + c.id + ".len")), a);
    }
    // Many values are taken (the ends and the values inside them): the sweep is no sweep of
    // refusals alone.
    EXPECT_GT(taken, cases.size() / 3);
}

TEST(LensValueTableConsole, EveryKeywordValueTypedIsRefusedOrSavesAndOpensAsItLists) {
    sweep("typed");
}

TEST(LensValueTableConsole, EveryKeywordValueInABlockIsRefusedOrSavesAndOpensAsItLists) {
    sweep("block");
}

TEST(LensValueTableConsole, EveryKeywordValueInAFileIsRefusedOrSavesAndOpensAsItLists) {
    sweep("file");
}

}  // namespace
}  // namespace lens_value_table
