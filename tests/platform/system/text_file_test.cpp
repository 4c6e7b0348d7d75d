// Line reading of Windows and Unix text files, and the atomic replacement of rewritten files.
#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/status.h"
#include "tests/platform/system/platform_test_helpers.h"
#include "tests/support/sweep_parts.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> folder_names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(LineReader, StripsTheLineEndsOfBothSystems) {
    tavo_test::TempTree tree;
    const struct {
        const char* name;
        std::string content;
        std::vector<std::string> lines;
    } cases[] = {
        {"crlf", "one\r\ntwo\r\n\r\nthree\r\n", {"one", "two", "", "three"}},
        {"lf", "one\ntwo\n", {"one", "two"}},
        {"no final line end", "a\nb", {"a", "b"}},
        {"final lone cr", "a\r\nb\r", {"a", "b"}},
        {"cr inside a line stays", "x\ry\r\n", {"x\ry"}},
        {"empty file", "", {}},
        {"only a line end", "\r\n", {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = tree.write_file("lines.txt", c.content);
        std::vector<std::string> lines;
        ASSERT_EQ(platform::read_text_lines(path.string(), lines), 0);
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(LineReader, ReportsAMissingFileAndAcceptsBackslashes) {
    tavo_test::TempTree tree;
    platform::LineReader reader;
    EXPECT_EQ(reader.open((tree.base() / "missing.txt").string()), platform::kNotFound);
    std::string line;
    EXPECT_FALSE(reader.next_line(line));

    tree.write_file("sub/file.txt", "first\r\n");
    EXPECT_EQ(reader.open(tree.base().string() + "\\sub\\file.txt"), 0);
    ASSERT_TRUE(reader.next_line(line));
    EXPECT_EQ(line, "first");
    EXPECT_FALSE(reader.next_line(line));
    EXPECT_FALSE(reader.error());
}

// Every reader of a whole file goes through these: what is no plain file is refused before a
// byte of it is read (a pipe without waiting for a writer), and so is a file beyond the size
// limit, by its size alone (the sparse files here cost no disk).
TEST(ReadLimits, OnlyAPlainFileWithinTheSizeLimitIsRead) {
    tavo_test::TempTree tree;
    const fs::path base = tree.base();
    fs::create_symlink("/dev/zero", base / "zero.len");
    fs::create_symlink("/dev/urandom", base / "urandom.len");
    ASSERT_EQ(::mkfifo((base / "pipe.len").c_str(), 0600), 0);
    fs::create_directories(base / "folder.len");
    std::ofstream(base / "huge.len").close();
    fs::resize_file(base / "huge.len", platform::kReadFileByteLimit + 1);
    std::ofstream(base / "full.len").close();
    fs::resize_file(base / "full.len", platform::kReadFileByteLimit);
    const struct {
        const char* name;
        int status;
    } cases[] = {
        {"zero.len", platform::kNotAFile}, {"urandom.len", platform::kNotAFile},
        {"pipe.len", platform::kNotAFile}, {"folder.len", platform::kBadArgument},
        {"huge.len", platform::kTooLarge}, {"missing.len", platform::kNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (base / c.name).string();
        std::string bytes = "old";
        EXPECT_EQ(platform::read_file_bytes(path, bytes), c.status);
        EXPECT_EQ(bytes, "");
        std::vector<std::string> lines = {"old"};
        EXPECT_EQ(platform::read_text_lines(path, lines), c.status);
        EXPECT_TRUE(lines.empty());
        platform::LineReader reader;
        EXPECT_EQ(reader.open(path), c.status);
        std::string line;
        EXPECT_FALSE(reader.next_line(line));
        std::FILE* file = nullptr;
        EXPECT_EQ(platform::open_file_to_read(path, &file), c.status);
        EXPECT_EQ(file, nullptr);
    }
    // A file of the limit's size is read whole; as text it is NULs, which no text holds.
    std::string bytes;
    ASSERT_EQ(platform::read_file_bytes((base / "full.len").string(), bytes), 0);
    EXPECT_EQ(bytes.size(), platform::kReadFileByteLimit);
    std::vector<std::string> lines;
    EXPECT_EQ(platform::read_text_lines((base / "full.len").string(), lines), platform::kNulInText);
}

TEST(ReadLimits, ALineBeyondTheLineLimitRefusesTheWholeFile) {
    tavo_test::TempTree tree;
    const std::string longest(platform::kReadLineLimit, 'x');
    for (const bool beyond : {false, true}) {
        SCOPED_TRACE(beyond);
        const std::string second = beyond ? longest + "x" : longest;
        const std::string path =
            tree.write_file("long.txt", "first\r\n" + second + "\r\nthird\n").string();
        std::vector<std::string> lines;
        const int read = platform::read_text_lines(path, lines);
        platform::LineReader reader;
        ASSERT_EQ(reader.open(path), 0);
        std::string line;
        EXPECT_TRUE(reader.next_line(line));
        EXPECT_EQ(line, "first");
        if (beyond) {
            EXPECT_EQ(read, platform::kLineTooLong);
            EXPECT_TRUE(lines.empty());
            EXPECT_FALSE(reader.next_line(line));
            EXPECT_EQ(reader.status(), platform::kLineTooLong);
            EXPECT_FALSE(reader.next_line(line)) << "a failed reader reads no more";
        } else {
            EXPECT_EQ(read, 0);
            EXPECT_EQ(lines, (std::vector<std::string>{"first", longest, "third"}));
            EXPECT_TRUE(reader.next_line(line));
            EXPECT_EQ(line, longest);
            EXPECT_TRUE(reader.next_line(line));
            EXPECT_FALSE(reader.next_line(line));
            EXPECT_EQ(reader.status(), 0);
        }
    }
}

// A NUL byte anywhere (in a number, at the end as a damaged disk leaves it) refuses the whole
// file: a line held as a C string would end at it, its rest dropped without a word.
TEST(ReadLimits, ANulByteRefusesTheWholeFile) {
    tavo_test::TempTree tree;
    const std::string texts[] = {std::string("first\nRD 37") + '\0' + ".4\nthird\n",
                                 std::string("first\nsecond\n") + std::string(3, '\0')};
    for (const std::string& text : texts) {
        const std::string path = tree.write_file("nul.txt", text).string();
        std::vector<std::string> lines;
        EXPECT_EQ(platform::read_text_lines(path, lines), platform::kNulInText);
        EXPECT_TRUE(lines.empty());
        platform::LineReader reader;
        ASSERT_EQ(reader.open(path), 0);
        std::string line;
        EXPECT_TRUE(reader.next_line(line));
        EXPECT_EQ(line, "first");
        while (reader.next_line(line)) {
        }
        EXPECT_EQ(reader.status(), platform::kNulInText);
    }
}

// A read that runs out of memory (a forked process under a cap on its address space) gives
// nothing of the file, and says so: a reader must never take a part of a file for all of it.
TEST(ReadLimits, AReadThatRunsOutOfMemoryGivesNothing) {
    if (tavo_test::sanitizer_build())
        GTEST_SKIP() << "the address sanitizer reserves more address space than the cap allows";
    tavo_test::TempTree tree;
    // Four million empty lines in 4 MiB: over a hundred megabytes to hold as lines.
    const std::string path = tree.write_file("lines.txt", std::string(4u << 20, '\n')).string();
    const int result = tavo_test::run_forked([&] {
        std::vector<std::string> warm;
        if (platform::read_text_lines(path, warm) != 0 || warm.size() != (4u << 20)) {
            return tavo_test::kCannotSetUp;
        }
        std::vector<std::string>().swap(warm);
        // What the process uses now, and 32 MB more: the lines cannot be had.
        long kilobytes = 0;
        if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
            char text[256];
            while (std::fgets(text, sizeof text, status) != nullptr) {
                if (std::sscanf(text, "VmSize: %ld", &kilobytes) == 1) break;
            }
            std::fclose(status);
        }
        if (kilobytes <= 0) return tavo_test::kCannotSetUp;
        const rlim_t cap = static_cast<rlim_t>(kilobytes + 32 * 1024) * 1024;
        const rlimit limit{cap, cap};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) return tavo_test::kCannotSetUp;
        std::vector<std::string> lines;
        const int read = platform::read_text_lines(path, lines);
        std::string bytes;
        const bool bytes_read = platform::read_file_bytes(path, bytes) == 0;
        return read == platform::kNoMemory && lines.empty() && bytes_read ? 0 : 1;
    });
    if (result == tavo_test::kCannotSetUp) GTEST_SKIP() << "cannot cap the address space here";
    EXPECT_EQ(result, 0);
}

TEST(AtomicFileWriter, ReplacesTheFileAndKeepsItsPermissions) {
    tavo_test::TempTree tree;
    const fs::path path = tree.write_file("out/lens.len", "old content\n");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

    platform::AtomicFileWriter writer;
    ASSERT_EQ(writer.open(path.string()), 0);
    EXPECT_EQ(writer.write("new "), 0);
    // Nothing reaches the target before the commit.
    EXPECT_EQ(tavo_test::read_file(path), "old content\n");
    EXPECT_EQ(writer.write("content\n"), 0);
    ASSERT_EQ(writer.commit(), 0);

    EXPECT_EQ(tavo_test::read_file(path), "new content\n");
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(folder_names(path.parent_path()), std::vector<std::string>{"lens.len"});
}

TEST(AtomicFileWriter, CreatesNewFilesEvenWithLongNames) {
    tavo_test::TempTree tree;
    const std::string long_name(250, 'n');
    for (const std::string& name : {std::string("fresh.ini"), long_name}) {
        const fs::path path = tree.base() / name;
        ASSERT_EQ(platform::write_file_atomically(path.string(), "x=1\n"), 0) << name.size();
        EXPECT_EQ(tavo_test::read_file(path), "x=1\n");
    }
    EXPECT_EQ(folder_names(tree.base()).size(), 5u);  // root, data, the profile and the two files
}

TEST(AtomicFileWriter, DiscardLeavesTheOldFile) {
    tavo_test::TempTree tree;
    const fs::path path = tree.write_file("keep/a.txt", "old\n");
    {
        platform::AtomicFileWriter writer;
        ASSERT_EQ(writer.open(path.string()), 0);
        writer.write("half-written");
    }  // destroyed without commit
    EXPECT_EQ(tavo_test::read_file(path), "old\n");
    EXPECT_EQ(folder_names(path.parent_path()), std::vector<std::string>{"a.txt"});
}

TEST(AtomicFileWriter, FailedRenameKeepsTheOldTarget) {
    tavo_test::TempTree tree;
    // A folder with content cannot be replaced by a file: it is refused before anything is
    // written, where the rename would fail.
    const fs::path target = tree.base() / "busy";
    tree.write_file("busy/inside.txt", "still here");
    EXPECT_EQ(platform::write_file_atomically(target.string(), "data"), platform::kBadArgument);
    EXPECT_EQ(tavo_test::read_file(target / "inside.txt"), "still here");
    EXPECT_EQ(folder_names(tree.base()),
              (std::vector<std::string>{"busy", "data", "profile.ini", "root"}));

    // A folder that takes the name while the file is written: the rename itself fails, and the
    // temporary file goes with it.
    const fs::path late = tree.base() / "late";
    platform::AtomicFileWriter writer;
    ASSERT_EQ(writer.open(late.string()), 0);
    tree.write_file("late/inside.txt", "still here");
    writer.write(std::string_view("data"));
    EXPECT_EQ(writer.commit(), platform::kRenameFailed);
    EXPECT_FALSE(writer.reason().empty());
    EXPECT_EQ(tavo_test::read_file(late / "inside.txt"), "still here");
    EXPECT_EQ(folder_names(tree.base()),
              (std::vector<std::string>{"busy", "data", "late", "profile.ini", "root"}));
}

// A file-size limit makes the writes fail as a full disk would, with the signal the program
// ignores at start: a block larger than the stream's buffer fails in the write, a smaller one
// only when commit flushes it. Either way the system's words come back and nothing is left.
TEST(AtomicFileWriter, FailedWriteKeepsTheOldFile) {
    for (const std::size_t size : {std::size_t{1} << 20, std::size_t{2000}}) {
        tavo_test::TempTree tree;
        const fs::path path = tree.write_file("full/tavo.ini", "[Program]\nDesigner=Ann\n");
        const int result = tavo_test::run_forked([&] {
            platform::ignore_file_size_signal();
            const rlimit limit{1024, 1024};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return tavo_test::kCannotSetUp;
            platform::AtomicFileWriter writer;
            if (writer.open(path.string()) != 0) return 1;
            const std::string block(size, 'x');
            if (writer.write(block) == 0 && size > 65536) return 2;  // past any stream buffer
            if (writer.commit() != platform::kWriteFailed) return 3;
            return writer.reason() == std::strerror(EFBIG) ? 0 : 4;
        });
        ASSERT_NE(result, tavo_test::kCannotSetUp);
        EXPECT_EQ(result, 0) << size;
        EXPECT_EQ(tavo_test::read_file(path), "[Program]\nDesigner=Ann\n");
        EXPECT_EQ(folder_names(path.parent_path()), std::vector<std::string>{"tavo.ini"});
    }
}

// A file the user made read-only in a folder the user may write: the rename alone would replace
// it, but it is refused as writing it in place would be, with the system's words.
TEST(AtomicFileWriter, ReadOnlyFileIsRefusedThoughItsFolderIsWritable) {
    tavo_test::TempTree tree;
    const fs::path path = tree.write_file("mine/lens.len", "old\n");
    ASSERT_EQ(::chmod(path.parent_path().c_str(), 0777), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    const int result = tavo_test::run_forked([&] {
        if (!tavo_test::become_unprivileged()) return tavo_test::kCannotSetUp;
        std::string reason;
        const int status = platform::write_file_atomically(path.string(), "new\n", &reason);
        return reason == "Permission denied" ? -status : 100;
    });
    if (result == tavo_test::kCannotSetUp) GTEST_SKIP() << "cannot drop privileges here";
    EXPECT_EQ(result, -platform::kAccessDenied);
    EXPECT_EQ(tavo_test::read_file(path), "old\n");
    EXPECT_EQ(folder_names(path.parent_path()), std::vector<std::string>{"lens.len"});
}

// A name that is a link, or a link to a link, is written through to the file at the end of the
// chain, relative links taken from their own folder; a link to a file not there yet makes it.
TEST(AtomicFileWriter, LinksAreWrittenThroughAndStayLinks) {
    tavo_test::TempTree tree;
    const fs::path real = tree.write_file("real/lens.len", "old\n");
    fs::create_directories(tree.base() / "links");
    const fs::path first = tree.base() / "links/first.len";
    const fs::path second = tree.base() / "second.len";
    fs::create_symlink("../real/lens.len", first);
    fs::create_symlink(first, second);
    platform::AtomicFileWriter writer;
    ASSERT_EQ(writer.open(second.string()), 0);
    EXPECT_EQ(fs::path(writer.target()).lexically_normal(), real);
    writer.write("new\n");
    ASSERT_EQ(writer.commit(), 0);
    EXPECT_TRUE(fs::is_symlink(first));
    EXPECT_TRUE(fs::is_symlink(second));
    EXPECT_EQ(tavo_test::read_file(real), "new\n");
    EXPECT_EQ(folder_names(real.parent_path()), std::vector<std::string>{"lens.len"});

    const fs::path dangling = tree.base() / "links/later.len";
    fs::create_symlink("../real/later.len", dangling);
    ASSERT_EQ(platform::write_file_atomically(dangling.string(), "made\n"), 0);
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_EQ(tavo_test::read_file(real.parent_path() / "later.len"), "made\n");
}

TEST(AtomicFileWriter, ReadOnlyFolderKeepsTheOldFile) {
    tavo_test::TempTree tree;
    const fs::path path = tree.write_file("locked/lens.len", "old\n");
    ASSERT_EQ(::chmod(path.parent_path().c_str(), 0555), 0);
    const int result = tavo_test::run_forked([&] {
        if (!tavo_test::become_unprivileged()) return tavo_test::kCannotSetUp;
        return -platform::write_file_atomically(path.string(), "new\n");
    });
    ::chmod(path.parent_path().c_str(), 0755);
    if (result == tavo_test::kCannotSetUp) GTEST_SKIP() << "cannot drop privileges here";
    EXPECT_EQ(result, -platform::kAccessDenied);
    EXPECT_EQ(tavo_test::read_file(path), "old\n");
    EXPECT_EQ(folder_names(path.parent_path()), std::vector<std::string>{"lens.len"});
}

TEST(AtomicFileWriter, MissingFolderIsReported) {
    tavo_test::TempTree tree;
    EXPECT_EQ(platform::write_file_atomically((tree.base() / "no/such/file").string(), "x"),
              platform::kNotFound);
}

}  // namespace
