// The counts that size a surface's records, through the console program: a spline profile's
// points (SPL n), a boundary mesh's vertices and faces (BDI nv nf) and a user gradient's values
// (GDT UGR n). A count beyond what the
// record holds, typed, worked out, given inside a lens block or read from a lens file, is refused
// with a message that names it and the counts allowed; it allocates nothing, the lens keeps what
// it had, and the program goes on. The largest counts are taken, and their lens saves and opens
// again as it was.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace surface_counts {
namespace {

const char kSplineRange[] = "A spline profile has 0 to 32766 points: ";
const char kVertexRange[] = "A boundary mesh has 0 to 32767 vertices: ";
const char kFaceRange[] = "A boundary mesh has 0 to 65534 faces: ";
const char kKept[] = " is not taken, and the surface keeps what it had";
const char kGrinRange[] = "A user gradient (GDT UGR) carries 1 to 32767 values: ";
const char kGrinKept[] = " is not taken, and the surface keeps its medium";

// A lens whose surface 1 carries a spline profile and a mesh and whose surface 2 a user
// gradient, as lines of a lens file; the extras go before the lines of each record.
std::string lens_lines(const std::string& spline_extra, const std::string& mesh_extra,
                       const std::string& grin_extra) {
    return "LEN NEW \"Counts\"\nEBR 5\nANG 1\nWV 0.58756 0.48613 0.65627\nWW 1 1 1\n"
           "NXT\nRD 100\nTH 5\nGLA MOD \"G1\" 1.6 50\n" +
           spline_extra + "SPL 2\nSH 1 2.0\nSH 2 4.0\nSS 2 0.1\n" + mesh_extra +
           "BDI 3 1\nVX 1 0.0 0.0 0.0 0\nVX 2 1.0 0.0 0.0 0\nVX 3 0.0 1.0 0.0 0\nPF 1 1 2 3\n"
           "NXT\nRD -100\nTH 90\n" +
           grin_extra + "GDT UGR 12\nNXT\nEND\n";
}

std::string mark(const std::string& name) {
    return "printf \"==" + name + "==\\n\"\n";
}

// A saved lens file after its first line, which holds a checksum.
std::string file_body(const std::filesystem::path& path) {
    const std::string text = tavo_test::read_file(path);
    const std::size_t first = text.find('\n');
    return first == std::string::npos ? "(empty: " + path.string() + ")" : text.substr(first);
}

std::string count(const std::string& n) {
    return n + kKept;
}

TEST(SurfaceCountsConsole, CountsBeyondWhatARecordHoldsAreRefusedEveryWayAndLoseNothing) {
    struct Case {
        const char* lines;    // typed at surface 1
        std::string message;  // what the refusal says
    };
    const Case cases[] = {
        {"SPL 32767", kSplineRange + count("32767")},
        {"SPL 1000000000", kSplineRange + count("1000000000")},
        {"SPL 2147483647", kSplineRange + count("2147483647")},
        {"SPL -1", kSplineRange + count("-1")},
        {"spl 20000*2", kSplineRange + count("40000")},
        {"BDI 32768 1", kVertexRange + count("32768")},
        {"BDI 2000000000 1", kVertexRange + count("2000000000")},
        {"BDI -1 1", kVertexRange + count("-1")},
        {"BDI 3 65535", kFaceRange + count("65535")},
        {"BDI 3 1000000000", kFaceRange + count("1000000000")},
        {"BDI 3 2000000000", kFaceRange + count("2000000000")},
        {"BDI 3 -2", kFaceRange + count("-2")},
        // A count written as a real is refused by its range, whether it passes the range of an
        // int or not; a fraction is no count.
        {"SPL 1e5", kSplineRange + count("100000")},
        {"SPL 3e9", kSplineRange + count("3000000000")},
        {"SPL 2.5", "A whole number is needed here"},
        {"BDI 1e5 1", kVertexRange + count("100000")},
        {"BDI 3 3e9", kFaceRange + count("3000000000")},
        {"BDI 3 0.5", "A whole number is needed here"},
        {"LEN\nNXT\nNXT\nGDT UGR 1e5\nEND", kGrinRange + std::string("100000") + kGrinKept},
        {"LEN\nNXT\nNXT\nGDT UGR 1e20\nEND", kGrinRange + std::string("1e+20") + kGrinKept},
        {"LEN\nNXT\nNXT\nGDT UGR 2.5\nEND", "A whole number is needed here"},
        // So is any whole number past a parameter's bounds.
        {"list_conditions 1e9", "group: The value must not be above 7"},
        // A face naming a vertex past the mesh names that vertex, and the face keeps its own.
        {"PF 1 1 9 3", "Vertex 9 is not in the mesh"},
        {"PF 1 1 2 -4", "Vertex -4 is not in the mesh"},
        // Inside a lens block, with a comment and a blank line among the lines.
        {"LEN\nNXT\n// more points\n\nSPL 50000\nEND", kSplineRange + count("50000")},
        {"LEN\nNXT\nBDI 3 100000\nEND", kFaceRange + count("100000")},
        {"LEN\nNXT\nNXT\nGDT UGR 32768\nEND", kGrinRange + std::string("32768") + kGrinKept},
        {"LEN\nNXT\nNXT\nGDT UGR 2000000000\nEND",
         kGrinRange + std::string("2000000000") + kGrinKept},
    };
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const std::string folder = "\"" + tree.base().string() + "\"";
    // The same lens as a file with a count beyond each limit before the good line of its record.
    tree.write_file("over.len",
                    "// TAVO 5.40 0     0     0\n" + lens_lines("SPL 40000\nSPL 2147483647\n",
                                                                "BDI 70000 1\nBDI 3 70000\n",
                                                                "GDT UGR 1000000000\n"));

    std::string lines = lens_lines("", "", "") + "save_as " + folder + " before\n";
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        lines += mark("case" + std::to_string(k)) + "gto 1\n" + cases[k].lines + "\n";
    }
    lines += mark("cases-end") + "save_as " + folder + " after\n";
    lines += mark("open") + "open " + folder + " over no\n" + mark("opened") + "save_as " + folder +
             " reopened\n";
    // The largest counts are taken; their lens saves and opens as it was.
    lines += mark("limits") +
             "gto 1\nSPL 32766\nSH 32766 9.5\nBDI 32767 65534\nVX 32767 1 2 3 0\n" +
             "PF 1 1 40000 3\n" + "LEN\nNXT\nNXT\nGDT UGR 32767\nEND\n" + "save_as " + folder +
             " limits\nopen " + folder + " limits no\nsave_as " + folder + " limits_again\n" +
             mark("done");

    const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(tree, lines, 120);
    EXPECT_EQ(run.exit_code, 0);
    const std::string& shown = run.shown;
    ASSERT_NE(shown.find("==done=="), std::string::npos) << shown;

    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].lines);
        const std::string said =
            tavo_test::shown_between(shown, "==case" + std::to_string(k) + "==\n", "==");
        EXPECT_NE(said.find(cases[k].message), std::string::npos) << said;
        EXPECT_EQ(said.find("memory"), std::string::npos) << said;
    }
    // Nothing refused changed the lens.
    const std::string before = file_body(tree.base() / "before.len");
    for (const char* line :
         {"\nSPL 2\n", "\nSS 2 0.1\n", "\nBDI 3 1\n", "\nPF 1 1 2 3\n", "\nGDT UGR  12\n"}) {
        EXPECT_NE(before.find(line), std::string::npos) << line << before;
    }
    EXPECT_EQ(file_body(tree.base() / "after.len"), file_body(tree.base() / "before.len"));

    // The file: each count beyond a limit is named with its line, and every other line is read.
    const std::string opened = tavo_test::shown_between(shown, "==open==\n", "==opened==");
    for (const auto& [line, message] :
         {std::pair<std::string, std::string>{"SPL 40000", kSplineRange + count("40000")},
          {"SPL 2147483647", kSplineRange + count("2147483647")},
          {"BDI 70000 1", kVertexRange + count("70000")},
          {"BDI 3 70000", kFaceRange + count("70000")},
          {"GDT UGR 1000000000", kGrinRange + std::string("1000000000") + kGrinKept}}) {
        SCOPED_TRACE(line);
        const std::size_t said = opened.find(message);
        ASSERT_NE(said, std::string::npos) << opened;
        EXPECT_NE(opened.find("\n  " + line + "\n", said), std::string::npos) << opened;
    }
    EXPECT_NE(opened.find("over.len opened"), std::string::npos) << opened;
    EXPECT_EQ(file_body(tree.base() / "reopened.len"), file_body(tree.base() / "before.len"));

    const std::string limits = tavo_test::shown_between(shown, "==limits==\n", "==done==");
    // (A profile whose points are not all typed yet is no shape the set-up takes: that it may
    // say so, but the counts themselves are taken.)
    EXPECT_EQ(limits.find("not taken"), std::string::npos) << limits;
    EXPECT_EQ(limits.find("memory"), std::string::npos) << limits;
    // Vertex 1 is not placed yet, but 40000 is past the mesh: that one is named.
    EXPECT_NE(limits.find("Vertex 40000 is not in the mesh"), std::string::npos) << limits;
    EXPECT_NE(limits.find("SPL          32766"), std::string::npos) << limits;
    EXPECT_NE(limits.find("BDI  32767         65534"), std::string::npos) << limits;
    const std::string saved = file_body(tree.base() / "limits.len");
    for (const char* line : {"\nSPL 32766\n", "\nSH 32766 9.5\n", "\nBDI 32767 65534\n",
                             "\nVX 32767 1.0 2.0 3.0 0\n", "\nGDT UGR  32767\n"}) {
        EXPECT_NE(saved.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(file_body(tree.base() / "limits_again.len"), saved);
}

}  // namespace
}  // namespace surface_counts
