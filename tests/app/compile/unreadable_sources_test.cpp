// Entries of the data folder's procedure sources that are no files of text: a FIFO, a link to a
// device, a folder. Each is named with what it is, none is opened (a FIFO would wait for a writer
// for ever), and passed over: the user's other sources compile as they would without it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/app/compile/installation.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

TEST(UnreadableSources, AnEntryThatIsNoFileIsNamedAndNeverOpened) {
    tavo_test::Installation install;
    const fs::path sources = install.tree.data() / "kpl";
    fs::create_directories(sources);
    std::ofstream(sources / "mine.kpl", std::ios::binary)
        << "procedure old_one\n  body \"printf \\\"old one\\\\n\\\"\"\n";
    ASSERT_EQ(::mkfifo((sources / "pipe.kpl").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", sources / "device.kpl");
    fs::create_directories(sources / "folder.kpl");
    fs::create_symlink(sources / "gone", sources / "dangling.kpl");
    const std::string seen = install.run("compile 1 100\nprint \"after the compile\"\nold_one\n");
    for (const char* said : {"pipe.kpl: it is a FIFO, not a source file; it is not read",
                             "device.kpl: it is a link to a device, not a source file",
                             "folder.kpl: it is a folder, not a source file",
                             "dangling.kpl: it is a link to nothing, not a source file"}) {
        EXPECT_THAT(seen, HasSubstr(said)) << seen;
    }
    EXPECT_THAT(seen, HasSubstr("after the compile")) << seen;
    EXPECT_THAT(seen, HasSubstr("\nold one\n")) << seen;
    EXPECT_THAT(seen, Not(HasSubstr("could not be compiled"))) << seen;
}

}  // namespace
