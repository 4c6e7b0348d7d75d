// Where the files the program writes besides lenses (drawings, print files, CAD exports) land,
// as the console program writes them: one rule for a name typed, typed as "./name" or answered at
// the command's question. A relative name lies in the folder of the lens in hand; with one of the
// installation's examples in hand, in the data folder's matching folder, never among the
// installation's files. "./name" lies in the current folder, which is the example's then: refused
// there, and written nowhere else. Every message that a file was written names its whole path.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/app/compile/installation.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

// Every file under folder, as paths relative to it.
std::set<std::string> files_under(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
        if (e.is_regular_file()) names.insert(fs::relative(e.path(), folder).string());
    }
    return names;
}

struct Writer {
    const char* command;  // the line without its file name, which asks for it when left out
    const char* stem;
    const char* extension;
    const char* shown;  // what the message says before the path
};

// The commands that write a file that is no lens.
const Writer kWriters[] = {
    {"plot 1", "plot", ".bmp", " written"},
    {"hpgl_file", "hpgl", ".hgl", " written"},
    {"print_text 1", "text", ".txt", "printed to "},
    {"export_dxf 1 0 0 0 0", "dxf", ".dxf", " written"},
};

enum class Way { typed, dotted, answered };
const Way kWays[] = {Way::typed, Way::dotted, Way::answered};

std::string file_name(const Writer& w, Way way) {
    const char* tag = way == Way::typed ? "_t" : way == Way::dotted ? "_d" : "_a";
    return std::string(w.stem) + tag + w.extension;
}

std::string line_of(const Writer& w, Way way) {
    const std::string name = file_name(w, way);
    const std::string command =
        way == Way::answered && std::string(w.command) != "plot 1" &&
                std::string(w.command) != "print_text 1"
            ? std::string(w.command).substr(0, std::string(w.command).find(' '))
            : std::string(w.command);
    switch (way) {
        case Way::typed:
            return command + " " + name + "\n";
        case Way::dotted:
            return command + " ./" + name + "\n";
        case Way::answered:
            return command + "\n" + name + "\n";
    }
    return {};
}

TEST(OutputFolder, RelativeOutputsLandBesideTheLensAndNeverAmongTheExamples) {
    const struct {
        const char* name;
        bool shipped;  // the installation's example, else a copy of it in a folder of the data's
    } lenses[] = {{"a lens in the data folder", false}, {"a shipped example", true}};
    for (const auto& lens : lenses) {
        SCOPED_TRACE(lens.name);
        tavo_test::Installation install;
        const fs::path example = install.root / "public/len/cooke_triplet.len";
        const fs::path own = install.tree.data() / "lenses/a.len";
        fs::create_directories(own.parent_path());
        fs::copy_file(example, own);
        const fs::path opened = lens.shipped ? example : own;
        const fs::path expected = lens.shipped ? install.tree.data() / "len" : own.parent_path();
        const std::set<std::string> installed = files_under(install.root);

        std::string lines;
        for (const Writer& w : kWriters) {
            for (Way way : kWays) lines += line_of(w, way);
        }
        const std::string shown =
            install.run_with_arguments(lines + "exit\nn\n", "'" + opened.string() + "'");

        for (const Writer& w : kWriters) {
            for (Way way : kWays) {
                const fs::path path = expected / file_name(w, way);
                SCOPED_TRACE(line_of(w, way));
                if (lens.shipped && way == Way::dotted) {
                    const fs::path refused = example.parent_path() / file_name(w, way);
                    EXPECT_NE(shown.find(refused.string()), std::string::npos) << shown;
                    EXPECT_FALSE(fs::exists(path)) << shown;
                    continue;
                }
                EXPECT_TRUE(fs::is_regular_file(path)) << shown;
                const std::string message = std::string(w.shown)[0] == ' '
                                                ? path.string() + w.shown
                                                : std::string(w.shown) + path.string();
                EXPECT_NE(shown.find(message), std::string::npos) << shown;
            }
        }
        EXPECT_EQ(files_under(install.root), installed) << shown;
    }
}

// A name without an extension gets the type's, typed or answered, as the Save dialog gives it;
// one with an extension keeps it.
TEST(OutputFolder, AGraphicsFileNamedWithoutAnExtensionGetsItsType) {
    tavo_test::Installation install;
    const fs::path own = install.tree.data() / "lenses/a.len";
    fs::create_directories(own.parent_path());
    fs::copy_file(install.root / "public/len/cooke_triplet.len", own);
    const std::string shown = install.run_with_arguments(
        "hpgl_file plain\nhpgl_file\nasked\nhpgl_file kept.plt\nexit\nn\n",
        "'" + own.string() + "'");
    for (const char* name : {"plain.hgl", "asked.hgl", "kept.plt"}) {
        SCOPED_TRACE(name);
        const fs::path path = own.parent_path() / name;
        EXPECT_TRUE(fs::is_regular_file(path)) << shown;
        EXPECT_NE(shown.find(path.string() + " written"), std::string::npos) << shown;
    }
    EXPECT_FALSE(fs::exists(own.parent_path() / "plain")) << shown;
}

}  // namespace
