// The font file read when the fonts are chosen, as a user meets it in the console: one that is
// no file (a link to a device, a pipe) or one larger than any file read is refused at once with
// its reason, before any font is asked for, and is kept as it is.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/text_file.h"
#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

// A namespace of its own: the test programs are built from combined sources.
namespace font_file_console {

namespace fs = std::filesystem;

std::string mark(const std::string& name) {
    return "printf \"==" + name + "==\\n\"\n";
}

TEST(FontFileConsole, AFontFileThatCannotBeReadIsRefusedBeforeAnyFontIsAskedFor) {
    struct Case {
        const char* name;
        const char* reason;
    };
    const Case cases[] = {
        {"zero", "it is a device, a pipe or a socket, not a file"},
        {"pipe", "it is a device, a pipe or a socket, not a file"},
        {"huge", "it is larger than 16 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tavo_test::TempTree tree;
        tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
        const fs::path fonts = tree.data() / "bin" / "fonts.bin";
        const std::string name = c.name;
        if (name == "zero") {
            fs::create_symlink("/dev/zero", fonts);
        } else if (name == "pipe") {
            ASSERT_EQ(::mkfifo(fonts.c_str(), 0600), 0);
        } else {
            std::ofstream(fonts).close();
            fs::resize_file(fonts, platform::kReadFileByteLimit + 1);
        }
        const std::string lines = mark("choose") + "choose_fonts\n" + mark("end");
        const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(tree, lines, 60);
        EXPECT_EQ(run.exit_code, 0);
        const std::string chosen = tavo_test::shown_between(run.shown, "==choose==\n", "==end");
        EXPECT_NE(chosen.find("The font file " + fonts.string() + " cannot be read: " + c.reason),
                  std::string::npos)
            << chosen;
        EXPECT_NE(chosen.find("No font is chosen and the file is kept"), std::string::npos)
            << chosen;
        EXPECT_EQ(chosen.find("Choose fixed-width font"), std::string::npos) << chosen;
        // Nothing was written over it.
        EXPECT_EQ(fs::is_symlink(fs::symlink_status(fonts)), name == "zero");
        EXPECT_EQ(fs::is_fifo(fs::symlink_status(fonts)), name == "pipe");
        if (name == "huge") {
            EXPECT_EQ(fs::file_size(fonts), platform::kReadFileByteLimit + 1);
        }
    }
}

}  // namespace font_file_console
