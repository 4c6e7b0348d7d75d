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
#include "tests/support/special_data_lens.h"
#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace lens_value_table {
namespace {

const std::string kLens = tavo_test::special_data_lens("Table", false);

int surface_for(const std::string& symbol) {
    return tavo_test::special_data_surface(symbol, false);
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

std::string keyword_line(const tavo_test::SourceCommand& c, std::size_t i,
                         const std::string& value) {
    return tavo_test::keyword_line(c, i, value, "\"Table\"");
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
    return tavo_test::output_mark(name);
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
