// Files the program cannot read as a whole: a link to a device that never ends, a pipe, a file
// larger than any file the program reads, a file whose reading runs out of memory. Every reader
// a user reaches (open, import_lens, insert_file of a lens and of a text, view_file, edit_file,
// script, the private glass catalogue and the settings file at start) refuses it at once with
// its reason, and the lens, its file name and the file stay as they were: file_save afterwards
// writes the lens file that was open before, not the file that could not be read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/text_file.h"
#include "tests/support/sweep_parts.h"
#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

// A namespace of its own: the test programs are built from combined sources.
namespace unreadable_files_console {

namespace fs = std::filesystem;
using namespace std::string_literals;

std::string mark(const std::string& name) {
    return "printf \"==" + name + "==\\n\"\n";
}

int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The installed example lens as the user's own file, opened first: the lens in hand.
fs::path kept_lens(const tavo_test::TempTree& tree) {
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const fs::path kept = tree.base() / "kept.len";
    fs::copy_file(TAVO_INSTALL_DIR "/public/len/cooke_triplet.len", kept);
    return kept;
}

// Every reader of a whole file, given the file folder/name: each line refuses it.
std::string every_reader(const fs::path& file) {
    const std::string path = file.string();
    const std::string folder = file.parent_path().string();
    const std::string name = file.filename().string();
    return "open \"" + path + "\" * no\n" + "import_lens \"" + path + "\"\n" + "insert_file \"" +
           path + "\"\n" + "insert_file \"" + folder + "\" \"" + name + "\" 1 4\n" +
           "view_file 4 0 \"" + path + "\"\n" + "edit_file \"" + path + "\"\n";
}
constexpr int kReaders = 6;

TEST(UnreadableFilesConsole, DevicesPipesAndOversizedFilesAreRefusedAtOnceAndChangeNothing) {
    struct Case {
        const char* name;
        const char* reason;
    };
    const Case cases[] = {
        {"zero", "it is a device, a pipe or a socket, not a file"},
        {"urandom", "it is a device, a pipe or a socket, not a file"},
        {"pipe", "it is a device, a pipe or a socket, not a file"},
        {"huge", "it is larger than 16 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tavo_test::TempTree tree;
        const fs::path kept = kept_lens(tree);
        const std::string before = tavo_test::read_file(kept);
        const fs::path bad = tree.base() / (std::string(c.name) + ".len");
        const fs::path script = tree.data() / "scp" / (std::string(c.name) + ".scp");
        const fs::path catalogue = tree.data() / "bin/glc/private.glc";
        const fs::path settings = tree.data() / "tavo.ini";
        const std::string name = c.name;
        if (name == "zero" || name == "urandom") {
            for (const fs::path& link : {bad, script, catalogue, settings})
                fs::create_symlink("/dev/" + name, link);
        } else if (name == "pipe") {
            for (const fs::path& pipe : {bad, script, catalogue, settings})
                ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        } else {
            // Sparse: one byte beyond the limit costs no disk.
            for (const fs::path& file : {bad, script, catalogue, settings}) {
                std::ofstream(file).close();
                fs::resize_file(file, platform::kReadFileByteLimit + 1);
            }
        }
        const std::string lines = "open \"" + kept.string() + "\" * no\n" + mark("read") +
                                  every_reader(bad) + "script \"entry:" + name + "\"\n" +
                                  mark("save") + "file_save\n" + mark("end");
        // Under a cap on memory, so that a reader that did not stop fails in seconds rather than
        // take the machine's memory (the address sanitizer reserves more than any cap).
        const char* const cap = tavo_test::sanitizer_build() ? "true" : "ulimit -v 2000000";
        const tavo_test::TavoltRun run = tavo_test::run_tavolt_limited(tree, lines, cap, 60);
        EXPECT_EQ(run.exit_code, 0);
        // The user's own files read at start say why they are not taken.
        const std::string start = run.shown.substr(0, run.shown.find("==read=="));
        EXPECT_NE(start.find("The glass catalogue " + catalogue.string() +
                             " cannot be read: " + c.reason),
                  std::string::npos)
            << start;
        EXPECT_NE(
            start.find("The settings file " + settings.string() + " cannot be read: " + c.reason),
            std::string::npos)
            << start;
        const std::string read = tavo_test::shown_between(run.shown, "==read==\n", "==save==");
        EXPECT_EQ(count_of(read, "The lens file " + bad.string() + " cannot be read: " + c.reason),
                  3)
            << read;
        EXPECT_EQ(count_of(read, "The text file " + bad.string() + " cannot be read: " + c.reason),
                  kReaders - 3)
            << read;
        EXPECT_EQ(
            count_of(read, "The script file " + script.string() + " cannot be read: " + c.reason),
            1)
            << read;
        EXPECT_EQ(count_of(read, "The lens is unchanged"), 3) << read;
        // The lens file is still the one opened, and the lens the one read from it.
        const std::string saved = tavo_test::shown_between(run.shown, "==save==\n", "==end==");
        EXPECT_NE(saved.find("Lens file " + kept.string() + " saved"), std::string::npos) << saved;
        EXPECT_EQ(tavo_test::read_file(kept), before);
        // The settings file that could not be read is not written over at the end, and the end
        // says why.
        EXPECT_NE(run.shown.find("The settings file " + settings.string() + " cannot be written (" +
                                 c.reason),
                  std::string::npos)
            << run.shown;
        for (const fs::path& file : {bad, settings}) {
            if (name == "huge") {
                EXPECT_EQ(fs::file_size(file), platform::kReadFileByteLimit + 1);
            } else {
                EXPECT_TRUE(fs::is_symlink(file) || fs::is_fifo(file));
            }
        }
    }
}

// Memory runs out while the file is read (a file of short lines, below the size limit, under a
// small cap on the program's address space): the file cannot be read, and the save that follows
// writes the lens file that was open, leaving the file as it was.
TEST(UnreadableFilesConsole, AReadThatRunsOutOfMemoryIsRefusedAndTheFileIsKept) {
    if (tavo_test::sanitizer_build())
        GTEST_SKIP() << "the address sanitizer reserves more address space than the cap allows";
    tavo_test::TempTree tree;
    const fs::path kept = kept_lens(tree);
    const std::string before = tavo_test::read_file(kept);
    // 4 MiB of empty lines: four million lines to hold, some hundred megabytes more than the
    // cap leaves the program, though the file is a quarter of the size limit.
    const std::string empty_lines(4u << 20, '\n');
    const fs::path big = tree.write_file("big.len", empty_lines);
    const std::string lines = "open \"" + kept.string() + "\" * no\n" + mark("read") + "open \"" +
                              big.string() + "\" * no\n" + "view_file 4 0 \"" + big.string() +
                              "\"\n" + mark("save") + "file_save\n" + mark("end");
    const tavo_test::TavoltRun run =
        tavo_test::run_tavolt_limited(tree, lines, "ulimit -v 200000", 60);
    EXPECT_EQ(run.exit_code, 0);
    const std::string read = tavo_test::shown_between(run.shown, "==read==\n", "==save==");
    EXPECT_NE(read.find("The lens file " + big.string() +
                        " cannot be read: there is not enough memory to read it. The lens is "
                        "unchanged"),
              std::string::npos)
        << read;
    EXPECT_NE(read.find("The text file " + big.string() +
                        " cannot be read: there is not enough memory to read it"),
              std::string::npos)
        << read;
    const std::string saved = tavo_test::shown_between(run.shown, "==save==\n", "==end==");
    EXPECT_NE(saved.find("Lens file " + kept.string() + " saved"), std::string::npos) << saved;
    EXPECT_EQ(tavo_test::read_file(kept), before);
    EXPECT_EQ(tavo_test::read_file(big), empty_lines);
}

// A NUL byte in a text file: every reader would hold the line as a C string cut at the NUL, and
// a number cut there reads as another ("RD 37\0.4" as 37). Each reader of a text (open,
// insert_file, import_lens of every kind, view_file, edit_file, the settings file at start)
// refuses the whole file with its reason; the lens, its file name and the files stay.
TEST(UnreadableFilesConsole, ATextFileHoldingANulByteIsRefusedByEveryReader) {
    tavo_test::TempTree tree;
    const fs::path kept = kept_lens(tree);
    const std::string before = tavo_test::read_file(kept);
    const std::string reason = " cannot be read: it holds a NUL byte, which no text file holds";
    std::string lens = before;
    const std::size_t radius = lens.find("RD   37.4");
    ASSERT_NE(radius, std::string::npos);
    lens.insert(radius + 7, 1, '\0');
    const fs::path bad = tree.write_file("bad.len", lens);
    std::string seq =
        tavo_test::read_file(fs::path(TAVO_FIXTURES_DIR) / "foreign" / "cooke_triplet.seq");
    seq.insert(seq.find("S 22.01359") + 4, 1, '\0');
    std::string zmx = tavo_test::read_file(fs::path(TAVO_FIXTURES_DIR) / "foreign" /
                                           "achromat_old_names_utf8.zmx");
    zmx.insert(zmx.find("CURV ") + 6, 1, '\0');
    // Each kind of import, the NUL in the middle of a number or at the end as a damaged disk
    // leaves it.
    const std::vector<fs::path> imports = {
        bad,
        tree.write_file("bad.seq", seq),
        tree.write_file("bad.zmx", zmx),
        tree.write_file("bad.txt",
                        "LENS\nA\nWV 0.5876 0\nAIR\nRD 50\nTH 5\nAIR\n" + std::string(4, '\0')),
        tree.write_file("bad.lns",
                        "A\nNSURF,1\nSURFACE,1\nCURV,0.0\0"
                        "2,0,10\n"s),
        tree.write_file("bad.dat", "A\nDAT,0\n0,10,0,0\n0,1\n1\0,0,1,1,1\n"s),
    };
    const fs::path settings = tree.data() / "tavo.ini";
    const std::string settings_text = "[TAVO LT 5.40]\nLensFile=\0\n"s;
    // A script entry whose second line holds a NUL: its first line would run, the rest not.
    const fs::path script = tree.write_file(tree.data() / "scp" / "nul.scp",
                                            "*entry\nprint 4321\nprint 12\0 34\nprint 5678\n"s);
    tree.write_file(settings, settings_text);
    std::string lines = "open \"" + kept.string() + "\" * no\n" + mark("before") + "LEN -1\n" +
                        mark("read") + "open \"" + bad.string() + "\" * no\n" + "insert_file \"" +
                        bad.string() + "\"\n" + "view_file 4 0 \"" + bad.string() + "\"\n" +
                        "edit_file \"" + bad.string() + "\"\n";
    for (const fs::path& file : imports) lines += "import_lens \"" + file.string() + "\"\n";
    lines += "script \"entry:nul\"\n";
    lines += mark("after") + "LEN -1\n" + mark("save") + "file_save\n" + mark("end");
    const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(tree, lines, 60);
    EXPECT_EQ(run.exit_code, 0);
    const std::string start = run.shown.substr(0, run.shown.find("==before=="));
    EXPECT_NE(start.find("The settings file " + settings.string() + reason), std::string::npos)
        << start;
    const std::string read = tavo_test::shown_between(run.shown, "==read==\n", "==after==");
    EXPECT_EQ(count_of(read, "The lens file " + bad.string() + reason + ". The lens is unchanged"),
              3)
        << read;
    EXPECT_EQ(count_of(read, "The text file " + bad.string() + reason), 2) << read;
    for (const fs::path& file : imports) {
        EXPECT_NE(read.find("The lens file " + file.string() + reason + ". The lens is unchanged"),
                  std::string::npos)
            << file << read;
    }
    EXPECT_EQ(read.find("imported"), std::string::npos) << read;
    EXPECT_NE(read.find("The script file " + script.string() + reason), std::string::npos) << read;
    EXPECT_EQ(read.find("4321"), std::string::npos) << read;
    EXPECT_EQ(tavo_test::shown_between(run.shown, "==after==\n", "==save=="),
              tavo_test::shown_between(run.shown, "==before==\n", "==read=="));
    const std::string saved = tavo_test::shown_between(run.shown, "==save==\n", "==end==");
    EXPECT_NE(saved.find("Lens file " + kept.string() + " saved"), std::string::npos) << saved;
    EXPECT_EQ(tavo_test::read_file(kept), before);
    EXPECT_EQ(tavo_test::read_file(bad), lens);
    EXPECT_EQ(tavo_test::read_file(settings), settings_text);
    EXPECT_NE(run.shown.find("The settings file " + settings.string() + " cannot be written (" +
                             reason.substr(std::string(" cannot be read: ").size()) + ")"),
              std::string::npos)
        << run.shown;
}

// A name longer than the file system takes, built by a script where no typed line is long
// enough for it, is refused as too long by each reader it reaches: not as a folder, nor as a
// file that is not there.
TEST(UnreadableFilesConsole, ANameTooLongIsSaidToBeTooLong) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const std::string half(150, 'L');
    // Each entry's refused line ends it: one entry for each reader.
    const std::string named =
        "char s[400]\nstrcpy(s, \"" + half + "\")\nstrcat(s, \"" + half + "\")\n";
    tree.write_file("data/scp/long.scp", "*s\n" + named + "strcpy(s, \"e:\")\nstrcat(s, \"" + half +
                                             "\")\nstrcat(s, \"" + half + "\")\nscript s\n*e\n" +
                                             named + "edit_file s\n*v\n" + named +
                                             "view_file 4 2 s\n");
    const tavo_test::TavoltRun run =
        tavo_test::run_tavolt(tree, "script \"s:long\"\nscript \"e:long\"\nscript \"v:long\"\n");
    EXPECT_EQ(run.exit_code, 0);
    const std::string reason = " cannot be read: its name is too long";
    EXPECT_EQ(count_of(run.shown, "The script file " + (tree.data() / "scp").string() + "/" + half +
                                      half + ".scp" + reason),
              1)
        << run.shown;
    EXPECT_EQ(count_of(run.shown, "The text file " + tree.data().string() + "/" + half + half), 2)
        << run.shown;
    EXPECT_EQ(count_of(run.shown, reason), 3) << run.shown;
    EXPECT_EQ(run.shown.find("it is a folder"), std::string::npos) << run.shown;
    EXPECT_EQ(run.shown.find("no such file"), std::string::npos) << run.shown;
}

}  // namespace unreadable_files_console
