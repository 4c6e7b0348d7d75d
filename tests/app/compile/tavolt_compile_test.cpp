// The built program on a copy of the installation tree, run as a console program: the compile
// command starts the message compiler installed beside it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "runtime/message_table.h"
#include "tests/app/compile/installation.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

using tavo_test::Installation;

// The installation's tables serve every start: a compile of the public tree (the strings, or all
// three kinds) says they are kept and writes nothing among them, the shipped public source is
// not compiled, and the user's own string source is compiled into the private user table, where
// the message reader finds it.
TEST(TavoltCompile, APublicCompileKeepsTheInstallationsTablesAndCompilesTheUsersOwn) {
    for (const char* line : {"compile 0 101\n", "compile 0 113\n"}) {
        SCOPED_TRACE(line);
        Installation install;
        install.write_source("6: info, \"shipped string\";\n");
        const fs::path own = install.tree.data() / "kpl/a_string1.kpl";
        fs::create_directories(own.parent_path());
        std::ofstream(own, std::ios::binary) << "5: info, \"hello from a string source\";\n";
        std::vector<std::pair<fs::path, std::string>> tables;
        for (const fs::directory_entry& e : fs::directory_iterator(install.root / "bin/amo"))
            tables.emplace_back(e.path(), tavo_test::read_file(e.path()));
        const std::string seen = install.run(line);
        EXPECT_THAT(
            seen, HasSubstr("The installation's tables in " + (install.root / "bin/amo").string() +
                            " are kept as they came: nothing is written there.\nYour own "
                            "tables are compiled in " +
                            (install.tree.data() / "bin/amo").string()))
            << seen;
        EXPECT_THAT(seen, HasSubstr("Compile complete")) << seen;
        std::vector<std::pair<fs::path, std::string>> after;
        for (const fs::directory_entry& e : fs::directory_iterator(install.root / "bin/amo"))
            after.emplace_back(e.path(), tavo_test::read_file(e.path()));
        std::sort(tables.begin(), tables.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, tables);
        const std::string raw = tavo_test::read_file(install.tree.data() / "bin/amo/tvusmsgs.amo");
        const std::vector<std::uint8_t> bytes(raw.begin(), raw.end());
        std::vector<MessageEntry> entries;
        ASSERT_EQ(parse_message_table(bytes, entries), 0);
        ASSERT_GT(entries.size(), 4005u);
        EXPECT_EQ(raw.substr(entries[4005].offset, entries[4005].length),
                  "hello from a string source");
        EXPECT_EQ(raw.find("shipped string"), std::string::npos);
    }
}

TEST(TavoltCompile, TheCompilersDiagnosticsAreListedInTheTextOutput) {
    Installation install;
    const fs::path own = install.tree.data() / "kpl/a_string1.kpl";
    fs::create_directories(own.parent_path());
    std::ofstream(own, std::ios::binary) << "501: info, \"x\";\n";
    const std::string seen = install.run("compile 1 101\n");
    EXPECT_THAT(seen, HasSubstr(" a_string1.kpl 1: String number outside 1..500\n")) << seen;
    EXPECT_FALSE(fs::exists(install.tree.data() / "bin/amo/vdm_errs"));
}

}  // namespace
