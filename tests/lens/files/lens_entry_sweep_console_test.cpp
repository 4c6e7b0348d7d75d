// Every lens-entry keyword of the tables, with a value it takes, a value beyond what a lens holds
// and, where the keyword has one, a value the lens cannot be set up with, given on every path a
// lens-entry line comes by: typed, in a lens block, typed into the surface sheet, as a lens
// file's line and from the command language. Every path leaves the same lens (the whole listing
// and the special data) at the same surface; a value whose set-up fails is refused with the
// set-up's message and leaves the same lens on the paths that set the lens up line by line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/lens_entry_rows.h"
#include "tests/support/special_data_lens.h"
#include "tests/support/sweep_parts.h"
#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace lens_entry_sweep {
namespace {

constexpr std::size_t kRowsPerPart = 12;
// The sanitizer build's sample: each class of row (tavo_test::lens_entry_class) runs there beside
// every sixth row, in parts three times as long (a session for each part was much of the sweep
// there).
constexpr std::size_t kSampleStride = 6;

using Row = tavo_test::LensEntryRow;

const std::vector<Row>& all_rows() {
    return tavo_test::lens_entry_rows();
}

std::string mark(const std::string& name) {
    return tavo_test::output_mark(name);
}

const char* const kPaths[] = {"typed", "block", "sheet", "file", "language"};

class LensEntrySweep : public ::testing::TestWithParam<tavo_test::SweepPart> {};

TEST_P(LensEntrySweep, EveryPathLeavesTheSameLens) {
    const std::vector<Row> rows =
        tavo_test::rows_of(all_rows(), GetParam(), kSampleStride, tavo_test::lens_entry_class);
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const std::string folder = "\"" + tree.base().string() + "\"";
    const std::string lens = tavo_test::special_data_lens("Paths");
    const std::size_t end = lens.rfind("END\n");
    ASSERT_NE(end, std::string::npos);
    tree.write_file("base.len", "// TAVO 5.40 0 0 0\n" + lens);

    std::string lines;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const Row& row = rows[r];
        const std::string at = "gto " + std::to_string(row.surface) + "\n";
        const std::string first = row.before.empty() ? "" : row.before + "\n";
        const std::string file = "row" + std::to_string(r);
        tree.write_file(file + ".len", "// TAVO 5.40 0 0 0\n" + lens.substr(0, end) + at + first +
                                           row.line + "\n" + lens.substr(end));
        for (const char* path : kPaths) {
            const std::string p = path;
            std::string body;
            if (p == "typed") body = at + first + row.line + "\n";
            if (p == "block") body = "LEN\n" + at + first + row.line + "\nEND\n";
            if (p == "sheet") {
                body = "surface_sheet\n" + at + first + row.line + "\nexit_levels\n";
            }
            if (p == "file") body = "open " + folder + " " + file + " no\n";
            if (p == "language") body = at + first + "if (1) { " + row.line + " }\n";
            const std::string name = std::to_string(r) + p;
            // The note marks the surface the path left current.
            lines += "open " + folder + " base no\n" + mark("do" + name) + body +
                     mark("list" + name) + "LEN -1\nlist_special 0 0 0 0\n" + mark("at" + name) +
                     "not_l \"here\"\nlist_radii\n" + mark("end" + name);
        }
    }
    lines += mark("done");
    const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(tree, lines, 280);
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;

    auto listing = [&](std::size_t r, const std::string& p) {
        const std::string name = std::to_string(r) + p;
        return tavo_test::shown_between(run.shown, "==list" + name + "==\n", "==at" + name + "==");
    };
    // The surfaces with the note: where the path left the user (a file read leaves its own).
    auto at = [&](std::size_t r, const std::string& p) {
        const std::string name = std::to_string(r) + p;
        return tavo_test::shown_between(run.shown, "==at" + name + "==\n", "==end" + name + "==");
    };
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const Row& row = rows[r];
        SCOPED_TRACE(row.name + ": " + row.line);
        const std::string typed = listing(r, "typed");
        ASSERT_GT(typed.size(), 1000u) << typed;
        EXPECT_EQ(listing(r, "sheet"), typed);
        EXPECT_EQ(listing(r, "language"), typed);
        EXPECT_EQ(at(r, "sheet"), at(r, "typed"));
        EXPECT_EQ(at(r, "language"), at(r, "typed"));
        if (row.setup_fails) {
            const std::string said =
                tavo_test::shown_between(run.shown, "==do" + std::to_string(r) + "typed==\n", "==");
            EXPECT_NE(said.find("Zero axial ray height"), std::string::npos) << said;
        } else {
            EXPECT_EQ(listing(r, "block"), typed);
            EXPECT_EQ(at(r, "block"), at(r, "typed"));
            if (!row.file_reads_otherwise) {
                EXPECT_EQ(listing(r, "file"), typed);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Keywords, LensEntrySweep,
                         ::testing::ValuesIn(tavo_test::sweep_parts(
                             all_rows().size(), tavo_test::sampled_part_rows(kRowsPerPart))),
                         tavo_test::sweep_part_name);

}  // namespace
}  // namespace lens_entry_sweep
