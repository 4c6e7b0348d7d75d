// Every tool the console opens (a sheet, a special-data sheet, the slider design, the
// Gaussian-beam sheet, the settings of the spot diagram) and every way the console leaves it,
// after a spot diagram made by hand: the field point, its reference ray and that diagram are
// the user's afterwards, as are a field point and a diagram typed while the tool was open, unless
// the lens was changed there on purpose, when the next analysis traces the lens as it now is from
// the same field point; left untouched, the lens file is the same to the byte. The forms and the
// commands that trace at fields of their own run in the console without a level: each runs once, as
// does going to a surface.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/sweep_parts.h"
#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"
#include "tests/support/tool_exits.h"

namespace {

namespace fs = std::filesystem;
using tavo_test::ExitTool;

struct Way {
    const char* name;
    const char* lines;       // typed after the tool opened
    bool untouched = false;  // the lens is left exactly as it was, byte for byte
    bool typed = false;      // kTypedInTool comes first, and what it traced is the user's after
    bool ok_by_end = false;  // END leaves as OK: a tool that refuses OK stays, says why, and
                             // "exit_levels 1" (Cancel) leaves it
};

const std::string kTypedInTool =
    std::string(tavo_test::kTypedField) + "\n" + tavo_test::kTypedSpot + "\n";

// The spot sizes a diagram's output shows: the heading and the two lines after it.
std::string spot_sizes_block(const std::string& shown) {
    const std::size_t at = shown.find("SPOT SIZES\n");
    if (at == std::string::npos) return "(no spot sizes)";
    std::size_t end = at;
    for (int line = 0; line < 3 && end != std::string::npos; ++line)
        end = shown.find('\n', end + 1);
    return shown.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
}

// A setting of the spot diagram changed in the tool (the lens's own) is a change on purpose;
// Cancel reads back the lens of a tool that keeps a copy, and asks first ("OK" answers). END
// alone leaves every tool: as Cancel does when nothing was done there, as OK does after a
// change.
const Way kWays[] = {
    {"ok", "exit_levels\n", true},
    {"ok_changed", "SDAD 12\nexit_levels\n"},
    {"cancel", "exit_levels 1\n", true},
    {"cancel_changed", "SDAD 12\nexit_levels 1\nOK\n"},
    {"end", "END\n", true},
    {"end_changed", "SDAD 12\nEND\n", false, false, true},
    // A line that changes nothing in the tool is no change there: END leaves it as Cancel.
    {"end_after_line", "print \"nothing\"\nEND\n", true},
    {"drawing_run_in_it", "lens_picture\nexit_levels 1\n"},
    {"typed_ok", "exit_levels\n", true, true},
    {"typed_cancel", "exit_levels 1\n", true, true},
    {"typed_end", "END\n", true, true},
};
const Way kRun = {"run", ""};
// A lens block typed in the surface sheet: its END ends the block, and the sheet stays open
// until it is left (the surface sheet reads END as lens entry: no END leaves it).
const ExitTool kSurfaceSheet = {"surface_sheet"};
const Way kBlockInSheet = {"block_typed_in_it", "LEN NEW\nEND\nexit_levels\n"};

bool way_by_end(const Way& w) {
    return std::string(w.lines).find("END") != std::string::npos;
}
// Going to a surface of the lens changes no lens.
const char* const kGoTo[] = {"gto 0", "gto 1", "gto 2", "gto 8"};

struct Row {
    ExitTool tool;
    Way way;
    bool level;
};

const std::vector<Row>& all_rows() {
    static const std::vector<Row> rows = [] {
        std::vector<Row> out;
        for (const ExitTool& t : tavo_test::exit_tools()) {
            // A typed command opens no form in the console: it runs with its fields' values.
            if (t.form || !t.level) {
                out.push_back({t, kRun, false});
                continue;
            }
            for (const Way& w : kWays) {
                if (std::string(t.open) == kSurfaceSheet.open && way_by_end(w)) continue;
                out.push_back({t, w, true});
            }
        }
        out.push_back({kSurfaceSheet, kBlockInSheet, true});
        for (const char* line : kGoTo)
            out.push_back({{line, false, false}, {"run", "", true}, false});
        return out;
    }();
    return rows;
}

constexpr std::size_t kRowsPerPart = 16;

// A row's class, for the sanitizer build's sample: its way out, whether the tool is a command's
// form, and whether it stays open as a level. Each class runs there, beside every eighth row.
constexpr std::size_t kSampleStride = 8;

std::string row_class(const Row& r) {
    return std::string(r.way.name) + (r.tool.form ? " form" : "") + (r.level ? " level" : "");
}

std::string mark(const char* what, std::size_t k) {
    return "==" + std::string(what) + " " + std::to_string(k) + "\n";
}

// The lines that print a mark: `print` shows the text and a line end.
std::string print_mark(const char* what, std::size_t k) {
    return "print \"==" + std::string(what) + " " + std::to_string(k) + "\"\n";
}

const char kSizes[] = "spot_sizes 0 0\nspot_setup\n";
const char kNotAvailable[] = "The command is not available now";
const char kUnknownEnd[] = "Unknown name end";

class ToolExitsConsole : public ::testing::TestWithParam<tavo_test::SweepPart> {};

TEST_P(ToolExitsConsole, EveryWayOutGivesTheUsersTracesBack) {
    const std::vector<Row> rows =
        tavo_test::rows_of(all_rows(), GetParam(), kSampleStride, row_class);
    ASSERT_FALSE(rows.empty());
    tavo_test::TempTree tree;
    const fs::path lenses = tavo_test::with_cooke_triplet(tree);
    std::string lines;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const Row& r = rows[k];
        // The lens as shipped, read again without a question whatever the row before left.
        lines += "open \"" + lenses.string() + "\" \"cooke_triplet\" 0\ngto 1\n";
        lines += "trace_ref_ray 0.7 0 0 0 0\n" + print_mark("settings", k) + kSizes;
        lines += print_mark("made", k) + tavo_test::kHandMadeSpotLines;
        lines += "save_as \"" + tree.data().string() + "\" \"b" + std::to_string(k) + "\"\n";
        lines += print_mark("before", k) + kSizes;
        lines += print_mark("tool", k);
        lines += r.tool.open + "\n";
        if (r.way.typed) {
            lines += print_mark("typing", k) + kTypedInTool + print_mark("inside", k);
            lines += "spot_sizes 0 0\n";
            lines += print_mark("inside_setup", k) + "spot_setup\n" + print_mark("typed", k);
        }
        lines += r.way.lines;
        const bool refused = r.tool.refuses_ok && r.way.ok_by_end;
        if (refused) lines += print_mark("refused", k) + "exit_levels 1\n";
        // END typed after every level has gone ends nothing, unless a block was left open.
        lines += print_mark("left", k) + "exit_levels\nEND\n";
        lines += "save_as \"" + tree.data().string() + "\" \"a" + std::to_string(k) + "\"\n";
        lines += print_mark("after", k) + kSizes + print_mark("retraced", k);
        lines += r.way.typed ? kTypedInTool : "trace_ref_ray 0.7 0 0 0 0\n";
        lines += print_mark("ref", k) + "spot_sizes 0 0\n" + print_mark("ref_setup", k);
        lines += "spot_setup\n" + print_mark("end", k);
        // The lens as the row ends, traced afresh from the typed field point with its settings.
        if (r.way.typed) {
            lines += std::string(tavo_test::kTypedField) + "\n" + print_mark("field", k) + kSizes;
            lines += print_mark("field_end", k);
        }
    }
    const tavo_test::TavoltRun run = tavo_test::run_tavolt(tree, lines);
    ASSERT_EQ(run.exit_code, 0) << run.shown.substr(
        run.shown.size() > 4000 ? run.shown.size() - 4000 : 0);
    const std::string& s = run.shown;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const Row& r = rows[k];
        SCOPED_TRACE(r.tool.open + " / " + r.way.name);
        const std::string settings =
            tavo_test::shown_between(s, mark("settings", k), mark("made", k));
        const std::string before = tavo_test::shown_between(s, mark("before", k), mark("tool", k));
        const bool refused = r.tool.refuses_ok && r.way.ok_by_end;
        const std::string in_tool = tavo_test::shown_between(
            s, mark("tool", k), refused ? mark("refused", k) : mark("left", k));
        if (refused) {
            // The refusal said, the tool is still open to be cancelled.
            EXPECT_NE(in_tool.find("Both half ranges are 0"), std::string::npos) << in_tool;
            const std::string still =
                tavo_test::shown_between(s, mark("refused", k), mark("left", k));
            EXPECT_EQ(still.find(kNotAvailable), std::string::npos) << still;
        }
        const std::string left = tavo_test::shown_between(s, mark("left", k), mark("after", k));
        const std::string after =
            tavo_test::shown_between(s, mark("after", k), mark("retraced", k));
        const std::string ref_sizes =
            tavo_test::shown_between(s, mark("ref", k), mark("ref_setup", k));
        const std::string ref_setup =
            tavo_test::shown_between(s, mark("ref_setup", k), mark("end", k));
        const std::string ref = ref_sizes + ref_setup;
        ASSERT_NE(before.find("SPOT DIAGRAM MON"), std::string::npos) << before;
        // The diagram made by hand is not the one the settings give, which a lost one becomes.
        ASSERT_NE(before, settings);
        // The tool was open until the way left it, and the way left every level.
        if (r.level) {
            EXPECT_EQ(in_tool.find(kNotAvailable), std::string::npos) << in_tool;
        }
        EXPECT_NE(left.find(kNotAvailable), std::string::npos) << left;
        // Each END in the tool had something to end (a block, the tool), and none is left open.
        EXPECT_EQ(in_tool.find(kUnknownEnd), std::string::npos) << in_tool;
        EXPECT_NE(left.find(kUnknownEnd), std::string::npos) << left;
        // Left untouched, the tool leaves the lens as it found it: the same file.
        if (r.way.untouched) {
            const std::string b =
                tavo_test::read_file(tree.data() / ("b" + std::to_string(k) + ".len"));
            ASSERT_FALSE(b.empty());
            EXPECT_EQ(tavo_test::read_file(tree.data() / ("a" + std::to_string(k) + ".len")), b)
                << in_tool;
        }
        if (r.way.typed) {
            // What the lines typed in the tool traced is theirs there (the sheet shown again
            // around the line's output), and stays once the tool is left: the same as the
            // lines typed again with no tool open.
            ASSERT_NE(ref, before);
            const std::string inside_sizes =
                tavo_test::shown_between(s, mark("inside", k), mark("inside_setup", k));
            const std::string inside_setup =
                tavo_test::shown_between(s, mark("inside_setup", k), mark("typed", k));
            const std::string typed =
                tavo_test::shown_between(s, mark("typing", k), mark("inside", k));
            EXPECT_NE(inside_sizes.find(spot_sizes_block(typed)), std::string::npos)
                << inside_sizes;
            if (tavo_test::opening_traces_otherwise(r.tool)) {
                const std::string field =
                    tavo_test::shown_between(s, mark("field", k), mark("field_end", k));
                ASSERT_NE(spot_sizes_block(field), spot_sizes_block(typed));
                EXPECT_EQ(after, field) << in_tool;
                continue;
            }
            EXPECT_NE(inside_sizes.find(ref_sizes), std::string::npos) << inside_sizes;
            EXPECT_NE(inside_setup.find(ref_setup), std::string::npos) << inside_setup;
            EXPECT_EQ(after, ref) << in_tool;
            continue;
        }
        // The lens the row ends with traced afresh from the 0.7 field: where its settings are
        // those it began with, what the user had made comes back; else the lens as it now is.
        if (ref == settings) {
            EXPECT_EQ(after, before) << in_tool;
        } else {
            EXPECT_EQ(after, ref) << in_tool;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolExitsConsole,
                         ::testing::ValuesIn(tavo_test::sweep_parts(
                             all_rows().size(), tavo_test::sampled_part_rows(kRowsPerPart))),
                         tavo_test::sweep_part_name);

}  // namespace

namespace {

// A tool opened inside a lens block that has changed the lens (a radius), left before the
// block's END or after it (the END typed in the tool): the diagram shown afterwards is the
// lens's as it now is, traced afresh from the same field point, never the one made by hand
// through the lens before the block.
struct InBlock {
    const char* tool;
    const char* lines;  // typed after the tool opened, with the block's END among them
};

const InBlock kInBlock[] = {
    {"spot_settings", "END\nEND\n"},           {"spot_settings", "exit_levels\nEND\n"},
    {"spot_settings", "END\nexit_levels 1\n"}, {"gaussian_beam", "END\nEND\n"},
    {"gaussian_beam", "exit_levels 1\nEND\n"}, {"slider_design", "END\nEND\n"},
};

TEST(ToolExitsConsoleInBlock, AToolOpenedInALensBlockGivesNoDiagramOfTheLensBefore) {
    tavo_test::TempTree tree;
    const fs::path lenses = tavo_test::with_cooke_triplet(tree);
    std::string lines;
    for (std::size_t k = 0; k < std::size(kInBlock); ++k) {
        lines += "open \"" + lenses.string() + "\" \"cooke_triplet\" 0\n";
        lines += tavo_test::kHandMadeSpotLines + print_mark("before", k) + "spot_sizes 0 0\n";
        lines += print_mark("block", k) + "LEN\nNXT\nRD 50\n" + kInBlock[k].tool + "\n";
        lines += kInBlock[k].lines + print_mark("after", k) + "spot_sizes 0 0\n";
        lines += print_mark("retraced", k) + "trace_ref_ray 0.7 0 0 0 0\n";
        lines += print_mark("ref", k) + "spot_sizes 0 0\n" + print_mark("end", k);
    }
    const tavo_test::TavoltRun run = tavo_test::run_tavolt(tree, lines);
    ASSERT_EQ(run.exit_code, 0) << run.shown;
    const std::string& s = run.shown;
    for (std::size_t k = 0; k < std::size(kInBlock); ++k) {
        SCOPED_TRACE(std::string(kInBlock[k].tool) + " / " + kInBlock[k].lines);
        const std::string before = tavo_test::shown_between(s, mark("before", k), mark("block", k));
        const std::string after =
            tavo_test::shown_between(s, mark("after", k), mark("retraced", k));
        const std::string ref = tavo_test::shown_between(s, mark("ref", k), mark("end", k));
        ASSERT_NE(before.find("SPOT SIZES"), std::string::npos) << before;
        ASSERT_NE(ref, before);
        EXPECT_EQ(after, ref);
    }
}

}  // namespace
