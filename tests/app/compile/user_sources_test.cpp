// The built program compiling a user's own procedure and list sources in its data folder with the
// compilers installed beside it, and running what they made in the same run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/compile/installation.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using tavo_test::Installation;

// A lens of two surfaces after the object: thicknesses 5 (surface 1) and 40 (surface 2).
const char* const kLens = "LEN NEW\nNXT\nSRF 50 5 N-SK16 10\nSRF -50 40 AIR 10\nEND\n";

const char* const kFirst =
    "procedure old_one\n"
    "  body \"printf \\\"old one\\\\n\\\"\"\n";

// Line 3 names nothing the program knows.
const char* const kBroken =
    "procedure thick_sum kind=2\n"
    "  param a int\n"
    "  body \"return th[a] + nosuch[a];\"\n";

const char* const kFixed =
    "procedure thick_sum kind=2\n"
    "  param a int\n"
    "  body \"return th[a] + th[a + 1];\"\n"
    "procedure show_sum\n"
    "  param s int\n"
    "  body \"printf \\\"sum %.4f\\\\n\\\", thick_sum(s)\"\n";

fs::path write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

TEST(UserSources, AFaultyProcedureSourceLeavesThePublicTablesUsedAndAFixedOneRunsAtOnce) {
    Installation install;
    const fs::path mine = install.tree.data() / "kpl/mine.kpl";
    write(mine, kFirst);
    const fs::path broken = write(install.tree.base() / "broken.kpl", kBroken);
    const fs::path fixed = write(install.tree.base() / "fixed.kpl", kFixed);
    const std::string seen =
        install.run(std::string(kLens) + "compile 1 100\nold_one\n" + "run_program \"/bin/cp " +
                    broken.string() + " " + mine.string() + "\" -1\n" + "compile 1 100\nold_one\n");
    // The first compile, then the faulty one: its listing names the file and line 3, and the
    // public tables are used from then on, as it says: the procedure compiled before is gone.
    const std::size_t first = seen.find("Compile complete");
    ASSERT_NE(first, std::string::npos) << seen;
    EXPECT_NE(seen.find("old one", first), std::string::npos) << seen;
    const std::size_t failed =
        seen.find("The private tables could not be compiled; the public tables are used", first);
    ASSERT_NE(failed, std::string::npos) << seen;
    const std::size_t listing = seen.find("Compiler diagnostics:", failed);
    ASSERT_NE(listing, std::string::npos) << seen;
    EXPECT_NE(seen.find("mine.kpl(3): Unknown name nosuch", listing), std::string::npos) << seen;
    EXPECT_NE(seen.find("Unknown name old_one", listing), std::string::npos) << seen;
    EXPECT_EQ(seen.find("old one", listing), std::string::npos) << seen;
    // The private tables stay on disk, and the next start finds them stale as well: it offers
    // to compile them again, for a reason that holds (they are no older than the public ones
    // but left by a failed compile), and runs on the public ones when that is declined.
    EXPECT_TRUE(fs::exists(install.tree.data() / "bin/amo/tvrtdefs.amo"));
    const std::string next = install.run("Cancel\n" + std::string(kLens) +
                                         "old_one\nrun_program \"/bin/cp " + fixed.string() + " " +
                                         mine.string() + "\" -1\n" + "compile 1 100\nshow_sum 1\n");
    const std::size_t offered = next.find("The private tables are out of date");
    ASSERT_NE(offered, std::string::npos) << next;
    // Asked once, with its own answers: no generic "continue?" after it.
    EXPECT_NE(next.find("or a compile of them failed. Compile them all again? [OK/Cancel] Cancel",
                        offered),
              std::string::npos)
        << next;
    EXPECT_EQ(next.find("continue?"), std::string::npos) << next;
    EXPECT_NE(next.find("Unknown name old_one", offered), std::string::npos) << next;
    // The fixed source compiles and its procedure runs at once on the lens typed: the thicknesses
    // of surfaces 1 and 2, 5 + 40.
    const std::size_t second = next.find("Compile complete", offered);
    ASSERT_NE(second, std::string::npos) << next;
    EXPECT_NE(next.find("sum 45.0000", second), std::string::npos) << next;
    EXPECT_FALSE(fs::exists(install.tree.data() / "bin/amo/kpl_errs"));
}

TEST(UserSources, AListOfTheUsersOwnServesAProcedureParameter) {
    Installation install;
    const std::string shipped = tavo_test::read_file(install.root / "bin/amo/tvalists.amo");
    write(install.tree.data() / "kpl/a_list1.kpl",
          "list 301 my_colours\n  item \"green\" \"2\"\n  item \"blue\" \"3\"\nend\n");
    write(install.tree.data() / "kpl/mine.kpl",
          "procedure pick\n  param c int list=list:301\n"
          "  body \"printf \\\"picked %d\\\\n\\\", c\"\n");
    const std::string seen = install.run("compile 1 113\npick blue\npick green\n");
    EXPECT_THAT(seen, HasSubstr("Compile complete")) << seen;
    EXPECT_THAT(seen, HasSubstr("picked 3\npicked 2\n")) << seen;
    EXPECT_EQ(tavo_test::read_file(install.root / "bin/amo/tvalists.amo"), shipped);
    EXPECT_THAT(seen, Not(HasSubstr("Error"))) << seen;
}

// Each body is a line of the command language: its end closes the statement and a command's
// arguments, as the end of a typed line does, while a line left open (a brace, an operator, a
// comma between arguments) goes on in the next.
TEST(UserSources, EachBodyLineEndsItsStatement) {
    const struct {
        const char* name;
        std::vector<const char*> body;
        const char* call;
        const char* shown;  // what the call shows
    } cases[] = {
        {"two_cmds", {"gto 2", "printf \"at %d\\n\", 7"}, "two_cmds", "at 7\n"},
        {"block_lines",
         {"LEN", "gto 2", "rd 50", "end", "printf \"rd %.1f\\n\", rd[2]"},
         "block_lines",
         "rd 50.0\n"},
        {"ended", {"gto 1;", "printf \"ended %d\\n\", 3;"}, "ended", "ended 3\n"},
        {"leading", {"gto 1", ";printf \"lead %d\\n\", 4"}, "leading", "lead 4\n"},
        {"branches",
         {"param n int", "if (n > 1) {", "  printf \"big %d\\n\",", "    n", "}", "else",
          "  printf \"small\\n\""},
         "branches 5\nbranches 0",
         "big 5\nsmall\n"},
        {"sum", {"x = 1 +", "  2", "printf \"x %.1f\\n\", x"}, "sum", "x 3.0\n"},
    };
    std::string source;
    std::string lines = std::string(kLens) + "compile 1 100\n";
    for (const auto& c : cases) {
        source += std::string("procedure ") + c.name + "\n";
        for (const char* line : c.body) {
            const std::string text = line;
            if (text.rfind("param ", 0) == 0) {
                source += "  " + text + "\n";
                continue;
            }
            std::string quoted;
            for (const char ch : text) {
                if (ch == '"' || ch == '\\') quoted += '\\';
                quoted += ch;
            }
            source += "  body \"" + quoted + "\"\n";
        }
        lines += std::string("print \"<") + c.name + ">\"\n" + c.call + "\nprint \"</" + c.name +
                 ">\"\n";
    }
    Installation install;
    write(install.tree.data() / "kpl/mine.kpl", source);
    const std::string seen = install.run(lines);
    ASSERT_THAT(seen, HasSubstr("Compile complete")) << seen;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string open = std::string("<") + c.name + ">\n";
        const std::size_t from = seen.find(open);
        const std::size_t to = seen.find(std::string("</") + c.name + ">", from);
        ASSERT_NE(to, std::string::npos) << seen;
        const std::string shown = seen.substr(from + open.size(), to - from - open.size());
        EXPECT_THAT(shown, HasSubstr(c.shown)) << shown;
        EXPECT_THAT(shown, Not(HasSubstr("Error"))) << shown;
    }
}

}  // namespace
