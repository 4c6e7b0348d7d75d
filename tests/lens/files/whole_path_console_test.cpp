// A file named by one whole path where a file command takes a folder and a name: open,
// insert_file, save_as and import_lens find or write that file, absolute or relative to the lens
// folder, while a folder named alone stays a folder (read, it is refused as a folder) and a folder
// with a name does what it did.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

// A namespace of its own: the test programs are built from combined sources.
namespace whole_path_console {

namespace fs = std::filesystem;

// The lines of one case, with '@' standing for the case's folder: a lens whose surface 1 is
// 7.25 thick is first saved as W/src.len there and the lens folder made W; the thickness is then
// changed, so that a lens read back shows by its thickness which file it came from.
std::string lines_for(const std::string& typed) {
    return "gto 1\nth 7.25\nsave_as \"@/W\" \"src\"\nchange_folder 1 \"@/W\"\nth 1.5\n" + typed +
           "print \"TH1=\", th[1]\nprint \"w_end\"\n";
}

std::string with_base(std::string text, const fs::path& folder) {
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@'))
        text.replace(at, 1, folder.string());
    return text;
}

TEST(WholePathConsole, OneWholePathNamesTheFileOfEveryFileCommand) {
    struct Case {
        const char* name;
        const char* typed;
        const char* seen;     // '@' the case's folder
        const char* written;  // below the case's folder, or null
        const char* thickness;
    };
    const Case cases[] = {
        {"open, absolute, after the save question", "open \"@/W/src.len\"\nNo\n",
         "Lens file @/W/src.len opened", nullptr, "TH1=    7.250000"},
        {"open, absolute, without the extension", "open \"@/W/src\" * no\n",
         "Lens file @/W/src.len opened", nullptr, "TH1=    7.250000"},
        {"open, relative to the lens folder", "open \"sub/../src\" * no\n",
         "Lens file @/W/src.len opened", nullptr, "TH1=    7.250000"},
        {"open, the name alone", "open \"src\" * no\n", "Lens file @/W/src.len opened", nullptr,
         "TH1=    7.250000"},
        {"open, folder and name", "open \"@/W\" \"src\" no\n", "Lens file @/W/src.len opened",
         nullptr, "TH1=    7.250000"},
        {"open, folder and a name with a folder", "open \"@\" \"W/src\" no\n",
         "Lens file @/W/src.len opened", nullptr, "TH1=    7.250000"},
        {"open, a file that is not there", "open \"@/W/none.len\" * no\n",
         "The lens file @/W/none.len cannot be read", nullptr, "TH1=    1.500000"},
        // A folder named alone is refused by the reader, as a folder chosen at the Open dialog
        // is: for being a folder.
        {"open, a folder alone", "open \"@/W/sub\" * no\n",
         "The lens file @/W/sub cannot be read: it is a folder. The lens is unchanged", nullptr,
         "TH1=    1.500000"},
        {"open, a folder alone in the lens folder", "open \"sub\" * no\n",
         "The lens file @/W/sub cannot be read: it is a folder. The lens is unchanged", nullptr,
         "TH1=    1.500000"},
        {"insert_file, a folder alone", "insert_file \"@/W/sub\"\n",
         "The lens file @/W/sub cannot be read: it is a folder. The lens is unchanged", nullptr,
         "TH1=    1.500000"},
        {"open of a text file, a folder alone", "open \"@/W/sub\" * no 4\n",
         "The text file @/W/sub cannot be read: it is a folder", nullptr, "TH1=    1.500000"},
        {"insert_file of a text file, a folder alone", "insert_file \"@/W/sub\" * * 4\n",
         "The text file @/W/sub cannot be read: it is a folder", nullptr, "TH1=    1.500000"},
        {"open, a folder ending in a slash", "open \"@/W/\" * no\n",
         "\"@/W/\" names no file: nothing is read", nullptr, "TH1=    1.500000"},
        {"insert_file, absolute", "insert_file \"@/W/src.len\"\n", "Lens file @/W/src.len inserted",
         nullptr, "TH1=    7.250000"},
        // A name given empty beside a whole path reads nothing, and says how the path is taken.
        {"insert_file, a whole path and an empty name", "insert_file \"@/W/src.len\" \"\" 1\n",
         "\"\" names no file: nothing is read. The folder argument names the file @/W/src.len "
         "itself: leave the name out (*) to take it",
         nullptr, "TH1=    1.500000"},
        {"open, a whole path and an empty name", "open \"@/W/src.len\" \"\" no\n",
         "\"\" names no file: nothing is read. The folder argument names the file @/W/src.len "
         "itself: leave the name out (*) to take it",
         nullptr, "TH1=    1.500000"},
        {"insert_file, a folder and an empty name", "insert_file \"@/W\" \"\" 1\n",
         "\"\" names no file: nothing is read [OK]", nullptr, "TH1=    1.500000"},
        {"insert_file of a text file", "insert_file \"@/W/sub/keep.txt\" * * 4\n",
         "first line of notes\nsecond line of notes\n", nullptr, "TH1=    1.500000"},
        {"open of a text file", "open \"@/W/sub/keep.txt\" * no 4\n",
         "Text file @/W/sub/keep.txt opened", nullptr, "TH1=    1.500000"},
        {"save_as, absolute", "save_as \"@/W/other.len\"\n", "Lens file @/W/other.len saved",
         "W/other.len", "TH1=    1.500000"},
        {"save_as, relative", "save_as \"sub/other\"\n", "Lens file @/W/sub/other.len saved",
         "W/sub/other.len", "TH1=    1.500000"},
        {"save_as, a folder alone asks the name", "save_as \"@/W/sub\"\nother\n",
         "Enter name:\nLens file @/W/sub/other.len saved", "W/sub/other.len", "TH1=    1.500000"},
        // At the folder's question a path means what it means on the line.
        {"save_as, a whole path answered at the folder question", "save_as\n@/W/other.len\n",
         "Enter folder:\nLens file @/W/other.len saved", "W/other.len", "TH1=    1.500000"},
        {"save_as, a quoted path with blanks answered", "save_as\n\"@/W/my other.len\"\n",
         "Enter folder:\nLens file @/W/my other.len saved", "W/my other.len", "TH1=    1.500000"},
        {"save_as, a relative path answered", "save_as\nsub/other\n",
         "Enter folder:\nLens file @/W/sub/other.len saved", "W/sub/other.len", "TH1=    1.500000"},
        {"save_as, a folder answered asks the name", "save_as\n@/W/sub\nother\n",
         "Enter folder:\nEnter name:\nLens file @/W/sub/other.len saved", "W/sub/other.len",
         "TH1=    1.500000"},
        {"save_as, folder and name", "save_as \"@/W/sub\" \"other\"\n",
         "Lens file @/W/sub/other.len saved", "W/sub/other.len", "TH1=    1.500000"},
        {"import_lens, absolute", "import_lens \"@/W/sub/singlet.seq\"\nno\n",
         "The lens was imported from @/W/sub/singlet.seq", nullptr, nullptr},
        {"import_lens, kind and name", "import_lens 3 \"@/W/sub/singlet.seq\"\nno\n",
         "The lens was imported from @/W/sub/singlet.seq", nullptr, nullptr},
    };
    // The cases share one session, each in a folder of its own that it sets up afresh (its
    // lens saved, the lens folder made its own), so that what one leaves is no other's input.
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    std::string typed;
    const std::size_t count = sizeof cases / sizeof cases[0];
    const auto folder_of = [&tree](std::size_t k) {
        return tree.base() / ("case" + std::to_string(k));
    };
    const auto mark = [](std::size_t k) { return "==case" + std::to_string(k) + "==\n"; };
    for (std::size_t k = 0; k < count; ++k) {
        const fs::path folder = folder_of(k);
        fs::create_directories(folder / "W/sub");
        fs::copy_file(fs::path(TAVO_FIXTURES_DIR) / "foreign/singlet_curvatures.seq",
                      folder / "W/sub/singlet.seq");
        tree.write_file("case" + std::to_string(k) + "/W/sub/keep.txt",
                        "first line of notes\nsecond line of notes\n");
        typed += "print \"" + mark(k).substr(0, mark(k).size() - 1) + "\"\n" +
                 with_base(lines_for(cases[k].typed), folder);
    }
    typed += "print \"" + mark(count).substr(0, mark(count).size() - 1) + "\"\n";
    const tavo_test::TavoltRun run = tavo_test::run_tavolt(tree, typed);
    EXPECT_EQ(run.exit_code, 0);
    for (std::size_t k = 0; k < count; ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name);
        const fs::path folder = folder_of(k);
        const std::string shown = tavo_test::shown_between(run.shown, mark(k), mark(k + 1));
        EXPECT_NE(shown.find(with_base(c.seen, folder)), std::string::npos) << shown;
        if (c.thickness != nullptr) {
            EXPECT_NE(shown.find(c.thickness), std::string::npos) << shown;
        }
        if (c.written != nullptr) {
            const std::string text = tavo_test::read_file(folder / c.written);
            EXPECT_NE(text.find("TH   1.5\n"), std::string::npos) << text;
        }
        // Nothing is written where the whole path would have been taken for a folder.
        EXPECT_FALSE(fs::exists(folder / "W/other.len/.len"));
        EXPECT_FALSE(fs::exists(folder / "W/src.len/.len"));
        EXPECT_FALSE(fs::exists(folder / "W/my other.len/.len"));
        EXPECT_NE(shown.find("w_end\n"), std::string::npos) << shown;
    }
}

}  // namespace whole_path_console
