// Reads of a lens file that end with no lens, as a user meets them in the console: a file that
// holds no lens (empty, a header alone, or a whole file on one line because its lines end in
// CR alone) is neither opened nor inserted, nor is one whose line that begins its lens cannot be
// run, an insertion that fails part way puts nothing of
// the file into the lens, and a lens file named on the command line that cannot be read leaves
// the new lens without a name. Each time the lens, its file name and every file stay as they
// were: nothing is saved over the file that could not be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

// A namespace of its own: the test programs are built from combined sources.
namespace no_lens_read_console {

namespace fs = std::filesystem;

std::string mark(const std::string& name) {
    return "printf \"==" + name + "==\\n\"\n";
}

const char kListing[] = "LEN -1\n";

void start_profile(const tavo_test::TempTree& tree) {
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
}

std::string triplet() {
    return tavo_test::read_file(TAVO_INSTALL_DIR "/public/len/cooke_triplet.len");
}

// The triplet's lines with a line put in before its third surface.
std::string triplet_with(const std::string& line) {
    std::string text = triplet();
    std::size_t at = 0;
    for (int k = 0; k < 3; ++k) at = text.find("\nNXT", at + 1);
    return text.substr(0, at + 1) + line + "\n" + text.substr(at + 1);
}

TEST(NoLensReadConsole, AFileThatHoldsNoLensIsNeitherOpenedNorInserted) {
    std::string one_line = triplet();
    for (char& c : one_line)
        if (c == '\n') c = '\r';
    const std::string header = triplet().substr(0, triplet().find('\n') + 1);
    struct Case {
        const char* file;
        std::string text;
    };
    const Case cases[] = {
        {"empty.len", ""},
        {"header.len", header},
        {"cr.len", one_line},
    };
    tavo_test::TempTree tree;
    start_profile(tree);
    const fs::path kept = tree.write_file(
        "kept.len", tavo_test::read_file(TAVO_INSTALL_DIR "/public/len/achromat.len"));
    const std::string before = tavo_test::read_file(kept);
    std::string lines = "open \"" + kept.string() + "\" * no\n" + mark("before") + kListing;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const std::string path = tree.write_file(cases[k].file, cases[k].text).string();
        lines += mark("open" + std::to_string(k)) + "open \"" + path + "\" * no\n" +
                 mark("insert" + std::to_string(k)) + "insert_file \"" + path + "\"\n";
    }
    lines += mark("after") + kListing + mark("save") + "file_save\n" + mark("end");
    const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(tree, lines, 60);
    EXPECT_EQ(run.exit_code, 0);
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.file);
        const std::string n = std::to_string(k);
        const std::string refusal = "The lens file " + (tree.base() / c.file).string() +
                                    " holds no lens: none of its lines begins one (LEN NEW). "
                                    "The lens is unchanged";
        const std::string opened =
            tavo_test::shown_between(run.shown, "==open" + n + "==\n", "==insert" + n);
        EXPECT_NE(opened.find(refusal), std::string::npos) << opened;
        EXPECT_EQ(opened.find("opened"), std::string::npos) << opened;
        const std::string next =
            k + 1 < std::size(cases) ? "==open" + std::to_string(k + 1) : std::string("==after");
        const std::string inserted =
            tavo_test::shown_between(run.shown, "==insert" + n + "==\n", next);
        EXPECT_NE(inserted.find(refusal), std::string::npos) << inserted;
        EXPECT_EQ(inserted.find("inserted"), std::string::npos) << inserted;
        EXPECT_EQ(tavo_test::read_file(tree.base() / c.file), c.text);
    }
    EXPECT_EQ(tavo_test::shown_between(run.shown, "==after==\n", "==save"),
              tavo_test::shown_between(run.shown, "==before==\n", "==open0"));
    const std::string saved = tavo_test::shown_between(run.shown, "==save==\n", "==end");
    EXPECT_NE(saved.find("Lens file " + kept.string() + " saved"), std::string::npos) << saved;
    EXPECT_EQ(tavo_test::read_file(kept), before);
}

// A file whose line that begins its lens (LEN NEW) cannot be run is not opened: its other
// lines would change the lens in hand, which would then go by the file's name and be saved
// over it. A second LEN NEW after a lens begun is no such line: the file opens.
TEST(NoLensReadConsole, AFileWhoseLensCannotBeBegunIsNotOpened) {
    tavo_test::TempTree tree;
    start_profile(tree);
    const fs::path kept = tree.write_file(
        "kept.len", tavo_test::read_file(TAVO_INSTALL_DIR "/public/len/achromat.len"));
    const std::string before = tavo_test::read_file(kept);
    const std::string header = triplet().substr(0, triplet().find('\n') + 1);
    const std::string broken =
        tree.write_file("broken.len", header + "LEN NEW \"Broken\nTH 77\nNXT\nRD 33\nEND\n")
            .string();
    const std::string begun =
        tree.write_file("begun.len", triplet_with("LEN NEW \"Again")).string();
    const std::string lines = "open \"" + kept.string() + "\" * no\n" + mark("before") + kListing +
                              mark("broken") + "open \"" + broken + "\" * no\n" + mark("after") +
                              kListing + mark("save") + "file_save\n" + mark("begun") + "open \"" +
                              begun + "\" * no\n" + mark("end");
    const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(tree, lines, 60);
    EXPECT_EQ(run.exit_code, 0);
    const std::string opened = tavo_test::shown_between(run.shown, "==broken==\n", "==after");
    EXPECT_NE(opened.find("Line 2 of the lens file begins its lens (LEN NEW) but cannot be run: "
                          "the file is not opened"),
              std::string::npos)
        << opened;
    EXPECT_EQ(opened.find("Lens file " + broken + " opened"), std::string::npos) << opened;
    EXPECT_EQ(tavo_test::shown_between(run.shown, "==after==\n", "==save"),
              tavo_test::shown_between(run.shown, "==before==\n", "==broken"));
    const std::string saved = tavo_test::shown_between(run.shown, "==save==\n", "==begun");
    EXPECT_NE(saved.find("Lens file " + kept.string() + " saved"), std::string::npos) << saved;
    EXPECT_EQ(tavo_test::read_file(kept), before);
    const std::string second = tavo_test::shown_between(run.shown, "==begun==\n", "==end");
    EXPECT_NE(second.find("Lens file " + begun + " opened"), std::string::npos) << second;
}

// An insertion stops at the first line that fails; what it had inserted goes again, the lens
// is the one listed before, and nothing is left to save.
TEST(NoLensReadConsole, AnInsertionThatFailsPartWayPutsNothingIntoTheLens) {
    struct Case {
        const char* name;
        std::string line;  // put in before the inserted file's third surface
        const char* failure;
    };
    const Case cases[] = {
        {"a line longer than a lens line", "// " + std::string(300, 'y'),
         "A lens line is longer than 255 characters"},
        {"a radius no lens holds", "RD 1e200", "Invalid number 1e200"},
        {"a radius of a hexadecimal number with no digit", "RD 0x", "Invalid number 0x"},
        {"a radius of a word that begins as a hexadecimal number", "RD 0xg", "Invalid number 0xg"},
        {"a radius with an exponent mark and no digits", "RD   1e+", "Invalid number 1e+"},
        {"a pickup of nothing a lens has", "PK RD 1", "RD is not one of the choices"},
    };
    tavo_test::TempTree tree;
    start_profile(tree);
    const fs::path kept = tree.write_file(
        "kept.len", tavo_test::read_file(TAVO_INSTALL_DIR "/public/len/achromat.len"));
    const std::string before = tavo_test::read_file(kept);
    std::string lines = "open \"" + kept.string() + "\" * no\n" + mark("before") + kListing;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const std::string n = std::to_string(k);
        tree.write_file("part" + n + ".len", triplet_with(cases[k].line));
        lines += mark("insert" + n) + "insert_file \"" + tree.base().string() + "\" \"part" + n +
                 ".len\" 2\n" + mark("listed" + n) + kListing + mark("end" + n);
    }
    // Unchanged, the lens asks nothing before another is opened.
    lines += mark("reopen") + "open \"" + kept.string() + "\"\n" + mark("end");
    const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(tree, lines, 60);
    EXPECT_EQ(run.exit_code, 0);
    const std::string listed_before =
        tavo_test::shown_between(run.shown, "==before==\n", "==insert0");
    ASSERT_NE(listed_before.find("Cemented achromat"), std::string::npos) << listed_before;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name);
        const std::string n = std::to_string(k);
        const std::string inserted =
            tavo_test::shown_between(run.shown, "==insert" + n + "==\n", "==listed" + n);
        EXPECT_NE(inserted.find(c.failure), std::string::npos) << inserted;
        EXPECT_NE(inserted.find("Nothing of " + (tree.base() / ("part" + n + ".len")).string() +
                                " is inserted: the lens is as it was before"),
                  std::string::npos)
            << inserted;
        EXPECT_EQ(tavo_test::shown_between(run.shown, "==listed" + n + "==\n", "==end" + n),
                  listed_before);
    }
    const std::string reopened = tavo_test::shown_between(run.shown, "==reopen==\n", "==end==");
    EXPECT_EQ(reopened.find("Save it?"), std::string::npos) << reopened;
    EXPECT_NE(reopened.find("Lens file " + kept.string() + " opened"), std::string::npos)
        << reopened;
    EXPECT_EQ(tavo_test::read_file(kept), before);
}

// The lens file named on the command line is read at start; when it cannot be, the lens in hand
// is the new empty lens, under no name: a change saved asks for a name rather than write over
// the file that could not be read.
TEST(NoLensReadConsole, AStartLensThatCannotBeReadLeavesTheNewLensUnnamed) {
    struct Case {
        const char* name;
        const char* reason;
    };
    const Case cases[] = {
        {"folder", "it is a folder"},
        {"device", "it is a device, a pipe or a socket, not a file"},
        {"long line", "one of its lines is longer than 65536 characters"},
        {"no lens", "holds no lens"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tavo_test::TempTree tree;
        start_profile(tree);
        const fs::path start = tree.base() / "start.len";
        const std::string name = c.name;
        if (name == "folder") {
            fs::create_directories(start);
        } else if (name == "device") {
            fs::create_symlink("/dev/zero", start);
        } else if (name == "long line") {
            tree.write_file("start.len", triplet_with("// " + std::string(70000, 'x')));
        } else {
            tree.write_file("start.len", triplet().substr(0, triplet().find('\n') + 1));
        }
        const std::string before =
            fs::is_regular_file(fs::symlink_status(start)) ? tavo_test::read_file(start) : "";
        const std::string lines =
            mark("started") + "gto 1\nth 9\n" + mark("save") + "file_save\n" + mark("end");
        const tavo_test::TavoltRun run =
            tavo_test::run_tavolt_with_arguments(tree, lines, {start.string()}, 60);
        EXPECT_EQ(run.exit_code, 0);
        const std::string started = run.shown.substr(0, run.shown.find("==started=="));
        EXPECT_NE(started.find(start.string()), std::string::npos) << started;
        EXPECT_NE(started.find(c.reason), std::string::npos) << started;
        const std::string saved = tavo_test::shown_between(run.shown, "==save==\n", "==end");
        EXPECT_EQ(saved.find("saved"), std::string::npos) << saved;
        EXPECT_NE(saved.find("Save lens file: file name?"), std::string::npos) << saved;
        if (name == "device") {
            EXPECT_TRUE(fs::is_symlink(start));
        } else if (name == "folder") {
            EXPECT_TRUE(fs::is_directory(start));
        } else {
            EXPECT_EQ(tavo_test::read_file(start), before);
        }
    }
}

}  // namespace no_lens_read_console
