// Every file the program writes, typed as a user types the commands into the console program:
// a refused command writes nothing; a write that fails keeps the old file, says why and is not
// followed by word of success; a file the user made read-only is refused with the system's
// words; a name that is a symbolic link is written through to its file and stays a link.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/session_options.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

constexpr int kNobody = 65534;  // the unprivileged user and group

// The user's files each writer replaces, in the folder "files" of the tree.
const char* const kUserFiles[] = {"lens.len", "lens.dxf", "lens.igs", "drawing.dxf",
                                  "edit.txt", "plot.bmp", "plot.rle", "plot.wmf",
                                  "plot.emf", "plot.hgl", "text.txt"};

const char* const kSinglet =
    "LEN NEW \"Singlet\"\nEBR 10\nANG 5\nNXT\nSRF 40 6 N-BK7 12\n"
    "SRF -120 30 AIR 12\nEND\n";

// A folder for the test's tree that a user who is not root can enter: $TMPDIR may be private.
fs::path folder_others_can_enter() {
    const fs::path tmp = fs::temp_directory_path();
    for (fs::path p = tmp;; p = p.parent_path()) {
        struct stat info;
        if (::stat(p.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) return "/tmp";
        if (p == p.parent_path()) return tmp;
    }
}

// How the program is run: as the test runs, as a user who is not root, with a file-size limit
// of 0 that makes every write of a file fail ("File too large"), or with a limit of one block
// (512 bytes) that a short file keeps to.
enum class As { self, unprivileged, no_file_space, small_file_space };

class FileWriters : public ::testing::Test {
protected:
    void SetUp() override {
        tree_.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree_.data().string() + "\n");
        tree_.write_file("source.txt", "edit text\nline two\n");
        fs::create_directories(files());
    }

    fs::path files() const { return tree_.base() / "files"; }
    fs::path catalogue() const { return tree_.data() / "bin/glc/private.glc"; }
    fs::path settings() const { return tree_.data() / "tavo.ini"; }
    fs::path fonts() const { return tree_.data() / "bin/fonts.bin"; }

    // Each writer once: the lens file, the three exports, the edit window's text, the private
    // catalogue, a plot in every format, the printed text window; the settings file follows at
    // the end of the run. The glass differs from run to run.
    std::string writer_lines(const std::string& glass = "MINE") const {
        const std::string f = files().string() + "/";
        return std::string(kSinglet) + "save_as \".\" \"" + f + "lens.len\"\n" +
               "export_dxf 1 0 0 0 0 \"" + f + "lens.dxf\"\n" + "export_iges 1 0 0 0 \"" + f +
               "lens.igs\"\n" + "export_drawing 0 1 1 0 0 0 \"" + f + "drawing.dxf\" \"\"\n" +
               "open \".\" \"" + (tree_.base() / "source.txt").string() + "\" no 4\n" +
               "save_as \".\" \"" + f + "edit.txt\" 4\n" + "private_glass 0 0 \"" + glass +
               "\" 1.55\n" + "world_frame 0 0 10 0 10\npen 2\nmove_to 2.5 2.5\ndraw_to 7.5 7.5\n" +
               "plot 1 \"" + f + "plot.bmp\"\n" + "plot 1 \"" + f + "plot.rle\"\n" + "plot 1 \"" +
               f + "plot.wmf\"\n" + "plot 1 \"" + f + "plot.emf\"\n" + "plot 1 \"" + f +
               "plot.hgl\"\n" + "print_text 1 \"" + f + "text.txt\" 1\n" +
               "choose_fonts\nMonospace," + std::to_string(10 + glass.size()) + "\nSans,10\n";
    }

    // Every file the writers replace: the user's files, the catalogue and the settings file.
    std::vector<fs::path> written() const {
        std::vector<fs::path> all;
        for (const char* name : kUserFiles) all.push_back(files() / name);
        all.push_back(catalogue());
        all.push_back(fonts());
        all.push_back(settings());
        return all;
    }

    // The program's own files as it writes them, and the user's files with old text.
    void make_old_files() {
        run(writer_lines("FIRST"), As::self);
        ASSERT_TRUE(fs::exists(catalogue()));
        ASSERT_TRUE(fs::exists(fonts()));
        ASSERT_TRUE(fs::exists(settings()));
        for (const char* name : kUserFiles) tree_.write_file(fs::path("files") / name, "old\n");
    }

    std::map<fs::path, std::string> contents() const {
        std::map<fs::path, std::string> all;
        for (const fs::path& p : written()) all[p] = tavo_test::read_file(p);
        return all;
    }

    // No temporary file of a writer is left behind.
    void expect_no_temporaries() const {
        for (const fs::path& folder :
             {files(), catalogue().parent_path(), fonts().parent_path(), tree_.data()}) {
            for (const auto& entry : fs::directory_iterator(folder)) {
                EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
                    << entry.path();
            }
        }
    }

    // Whether the program can be run as a user who is not root: root drops its privileges
    // through setpriv; any other user is one already. Whether the program then starts is known
    // only from the run.
    static bool can_run_unprivileged() {
        if (::geteuid() != 0) return true;
        return std::system(
                   "setpriv --reuid=65534 --regid=65534 --clear-groups true "
                   "> /dev/null 2>&1") == 0;
    }

    // Hands the tree to the unprivileged user, so that only the file modes stand in its way.
    void give_tree_away() const {
        if (::geteuid() != 0) return;
        ASSERT_EQ(::chown(tree_.base().c_str(), kNobody, kNobody), 0);
        for (const auto& entry : fs::recursive_directory_iterator(tree_.base())) {
            ASSERT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
        }
    }

    // The installed tree may lie in a folder the unprivileged user cannot enter (a private
    // checkout), where its program would not find its library: that user runs a copy in the
    // test's tree, every folder of it open to enter and every file to read.
    fs::path program_for_others() const {
        const fs::path copy = tree_.base() / "program";
        if (fs::exists(copy)) return copy / "tavolt";
        fs::copy(TAVO_INSTALL_DIR, copy, fs::copy_options::recursive);
        const auto open_up = [](const fs::path& p) {
            const fs::perms perms = fs::status(p).permissions();
            if (fs::is_directory(p)) {
                fs::permissions(p, perms | fs::perms(0555));
            } else {
                const bool runs = (perms & fs::perms::owner_exec) != fs::perms::none;
                fs::permissions(p, perms | fs::perms(runs ? 0555 : 0444));
            }
        };
        open_up(copy);
        for (const auto& entry : fs::recursive_directory_iterator(copy)) open_up(entry.path());
        return copy / "tavolt";
    }

    std::string run(const std::string& lines, As as) {
        const fs::path input = tree_.write_file("lines.txt", lines);
        const fs::path output = tree_.base() / "out.txt";
        const fs::path exit_code = tree_.base() / "exit.txt";
        std::string program = "'" TAVO_INSTALL_DIR "/tavolt'";
        std::string command = tavo_test::session_sanitizer_options() + "TAVO_UI=console ";
        other_user_ = as == As::unprivileged && ::geteuid() == 0;
        if (other_user_) {
            program = "'" + program_for_others().string() + "'";
            command += "setpriv --reuid=65534 --regid=65534 --clear-groups " + program;
        } else if (as == As::no_file_space || as == As::small_file_space) {
            // The limit would also cut the output file: the output goes through a pipe.
            command += std::string("sh -c \"ulimit -f ") + (as == As::no_file_space ? "0" : "1") +
                       "; exec " + program + "\"";
        } else {
            command += program;
        }
        command = "{ " + command + " < '" + input.string() + "' 2>&1; echo $? > '" +
                  exit_code.string() + "'; } | cat > '" + output.string() + "'";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status));
        exit_code_ = std::atoi(tavo_test::read_file(exit_code).c_str());
        return tavo_test::read_file(output);
    }

    // Whether the last run was another user's whose program did not start: the loader gives up
    // with 127 (a library out of reach), the shell with 126 (a program not run), the program's
    // start-up with 1 (its tables out of reach).
    bool other_user_could_not_start() const {
        return other_user_ && (exit_code_ == 1 || exit_code_ == 126 || exit_code_ == 127);
    }

    tavo_test::TempTree tree_{folder_others_can_enter()};
    int exit_code_ = -1;
    bool other_user_ = false;
};

// Whether a line of the output names the file and the system's reason for its failure.
bool reported(const std::string& shown, const fs::path& file, const std::string& reason) {
    std::size_t start = 0;
    while (start < shown.size()) {
        std::size_t end = shown.find('\n', start);
        if (end == std::string::npos) end = shown.size();
        const std::string line = shown.substr(start, end - start);
        if (line.find(file.string() + " ") != std::string::npos &&
            line.find("(" + reason + ")") != std::string::npos) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// No word of a success after a failure.
void expect_no_success(const std::string& shown) {
    for (const char* success : {"lens.len saved", "edit.txt saved", "was printed to",
                                "stored in the private catalogue"}) {
        EXPECT_EQ(shown.find(success), std::string::npos) << success << "\n" << shown;
    }
}

// Compares files whole without printing them (some are pictures).
bool same_bytes(const fs::path& file, const std::string& bytes) {
    return tavo_test::read_file(file) == bytes;
}

TEST_F(FileWriters, ARefusedExportWritesNothing) {
    const std::string f = files().string() + "/";
    const char* const names[] = {"lens.dxf", "lens.igs", "drawing.dxf", "empty.dxf", "empty.igs"};
    for (const char* name : names) tree_.write_file(fs::path("files") / name, "old\n");
    const std::string shown =
        run(std::string(kSinglet) + "export_dxf elev 0 0 2 1 \"" + f + "lens.dxf\"\n" +
                "export_iges 1 0 2 1 \"" + f + "lens.igs\"\n" + "export_drawing 0 1 1 0 2 1 \"" +
                f + "drawing.dxf\" \"" + f + "drawing.igs\"\n" +
                "LEN NEW \"Empty\"\nEND\ndelete_surfaces 1\n" + "export_dxf 1 0 0 0 0 \"" + f +
                "empty.dxf\"\n" + "export_iges 1 0 0 0 \"" + f + "empty.igs\"\n",
            As::self);
    std::size_t refusals = 0;
    const std::string reversed = "The last surface of the drawing lies before its first surface";
    for (std::size_t at = shown.find(reversed); at != std::string::npos;
         at = shown.find(reversed, at + 1)) {
        ++refusals;
    }
    EXPECT_EQ(refusals, 5u) << shown;
    for (const char* name : names) EXPECT_TRUE(same_bytes(files() / name, "old\n")) << name;
    EXPECT_FALSE(fs::exists(files() / "drawing.igs"));
    expect_no_temporaries();
}

TEST_F(FileWriters, AFailedWriteKeepsTheOldFileAndSaysWhy) {
    make_old_files();
    const auto before = contents();
    // Each failure is a message, never the end of the program: the line after the writers runs
    // and the program ends as at the end of any input.
    const std::string shown =
        run(writer_lines() + "printf \"AFTER-THE-WRITERS\\n\"\n", As::no_file_space);
    EXPECT_EQ(exit_code_, 0) << shown;
    EXPECT_NE(shown.find("AFTER-THE-WRITERS"), std::string::npos) << shown;
    for (const fs::path& p : written()) {
        EXPECT_TRUE(same_bytes(p, before.at(p))) << p;
        EXPECT_TRUE(reported(shown, p, "File too large")) << p << "\n" << shown;
    }
    expect_no_success(shown);
    expect_no_temporaries();
}

// A compile of the user's procedures whose tables cannot be written says which and why, also
// where the compiler's own report of it cannot be written either; the tables compiled before
// stay as they were, but the public ones are used, as the failure says.
TEST_F(FileWriters, ACompileThatCannotWriteItsTablesSaysWhy) {
    tree_.write_file("data/kpl/mine.kpl", "procedure say_mine\n  body \"print \\\"MINE\\\"\"\n");
    const std::string first = run("compile 1 100\nsay_mine\n", As::self);
    ASSERT_NE(first.find("MINE"), std::string::npos) << first;
    const fs::path tables = tree_.data() / "bin/amo";
    std::map<fs::path, std::string> before;
    for (const auto& entry : fs::directory_iterator(tables)) {
        before[entry.path()] = tavo_test::read_file(entry.path());
    }
    ASSERT_FALSE(before.empty());
    tree_.write_file("data/kpl/mine.kpl", "procedure say_mine\n  body \"print \\\"OURS\\\"\"\n");
    for (const As as : {As::no_file_space, As::small_file_space}) {
        SCOPED_TRACE(as == As::no_file_space ? "no file space" : "one block");
        const std::string shown = run("compile 1 100\nsay_mine\n", as);
        EXPECT_NE(shown.find(tables.string() + "/"), std::string::npos) << shown;
        EXPECT_NE(shown.find("cannot be written (File too large)"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("could not be run"), std::string::npos) << shown;
        EXPECT_NE(shown.find("the public tables are used"), std::string::npos) << shown;
        EXPECT_NE(shown.find("Unknown name say_mine"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("MINE"), std::string::npos) << shown;
        for (const auto& [path, bytes] : before) EXPECT_TRUE(same_bytes(path, bytes)) << path;
        for (const auto& entry : fs::directory_iterator(tables)) {
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
                << entry.path();
        }
    }
}

TEST_F(FileWriters, AReadOnlyFileIsRefusedWithTheSystemsWords) {
    if (!can_run_unprivileged()) GTEST_SKIP() << "no way to run the program as a user not root";
    make_old_files();
    give_tree_away();
    for (const fs::path& p : written()) fs::permissions(p, fs::perms(0444));
    const auto before = contents();
    const std::string shown = run(writer_lines(), As::unprivileged);
    if (other_user_could_not_start()) {
        GTEST_SKIP() << "the program does not start as a user not root:\n" << shown;
    }
    for (const fs::path& p : written()) {
        EXPECT_TRUE(same_bytes(p, before.at(p))) << p;
        EXPECT_EQ(fs::status(p).permissions(), fs::perms(0444)) << p;
        EXPECT_TRUE(reported(shown, p, "Permission denied")) << p << "\n" << shown;
    }
    expect_no_success(shown);
    expect_no_temporaries();
}

TEST_F(FileWriters, ALinkIsWrittenThroughAndStaysALink) {
    make_old_files();
    // Each file moves to the folder "targets"; a relative link of the old name leads to it.
    const fs::path targets = tree_.base() / "targets";
    fs::create_directories(targets);
    std::map<fs::path, fs::path> target_of;
    int n = 0;
    for (const fs::path& p : written()) {
        const fs::path target = targets / (std::to_string(n++) + p.filename().string());
        fs::rename(p, target);
        fs::create_symlink(fs::relative(target, p.parent_path()), p);
        target_of[p] = target;
    }
    give_tree_away();
    std::map<fs::path, std::string> before;
    for (const auto& [link, target] : target_of) before[link] = tavo_test::read_file(target);
    const std::string shown =
        run(writer_lines(), can_run_unprivileged() ? As::unprivileged : As::self);
    if (other_user_could_not_start()) {
        GTEST_SKIP() << "the program does not start as a user not root:\n" << shown;
    }
    EXPECT_EQ(shown.find("Error"), std::string::npos) << shown;
    for (const auto& [link, target] : target_of) {
        EXPECT_TRUE(fs::is_symlink(link)) << link;
        const std::string now = tavo_test::read_file(target);
        EXPECT_FALSE(now.empty()) << target;
        // The settings file is written again as it was read; every other file is new.
        if (link != settings()) {
            EXPECT_FALSE(now == before[link]) << target;
        }
    }
    EXPECT_NE(shown.find("Lens file " + (files() / "lens.len").string() + " saved"),
              std::string::npos)
        << shown;
    expect_no_temporaries();
}

}  // namespace

namespace {

// The save that exit asks for fails: its reason is shown once, and the program runs on with the
// lens unsaved.
TEST_F(FileWriters, ASaveFailedAtExitSaysWhyOnceAndTheProgramRunsOn) {
    const fs::path lens = files() / "lens.len";
    // The lens has no name: its Save dialog asks for one.
    const std::string shown =
        run(std::string(kSinglet) + "save_as \".\" \"" + lens.string() + "\"\nexit\nYes\n" +
                lens.string() + "\nprintf \"AFTER-THE-EXIT\\n\"\n",
            As::no_file_space);
    EXPECT_EQ(exit_code_, 0) << shown;
    const std::string reason = lens.string() + " cannot be written (File too large)";
    int times = 0;
    for (std::size_t at = shown.find(reason); at != std::string::npos;
         at = shown.find(reason, at + 1)) {
        ++times;
    }
    // Once for save_as, once for the save at exit.
    EXPECT_EQ(times, 2) << shown;
    EXPECT_NE(shown.find("AFTER-THE-EXIT"), std::string::npos) << shown;
    EXPECT_FALSE(fs::exists(lens));
}

}  // namespace
