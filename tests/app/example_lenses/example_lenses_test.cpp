// The example lenses of the installation, opened as a user opens them: the open command on the
// file in ROOT/public/len, then the paraxial set-up, whose focal length must be the one the
// lens's published source gives; and the README's first session on one of them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace {

struct ExampleLens {
    const char* file;
    double published_efl;
    // The published value's own rounding, and for some lenses a catalogue glass of the same
    // glass code standing for one the catalogues no longer hold.
    double relative_tolerance;
};

// The program's run on typed lines, with what it wrote.
std::string run_typed_lines(const tavo_test::TempTree& tree, const std::string& lines) {
    const tavo_test::TavoltRun run = tavo_test::run_tavolt(tree, lines);
    EXPECT_EQ(run.exit_code, 0);
    return run.shown;
}

TEST(ExampleLenses, EachOpensWithThePublishedFocalLength) {
    // A concave mirror's focal length lists negative: the medium after it has the index -1.
    const ExampleLens lenses[] = {
        {"cooke_triplet", 101.181, 1e-4},
        {"double_gauss", 100.4, 1e-3},
        {"achromat", 100.1, 1e-3},
        {"parabolic_mirror", -16764.0, 1e-4},
    };
    for (const ExampleLens& lens : lenses) {
        SCOPED_TRACE(lens.file);
        tavo_test::TempTree tree;
        tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
        const std::string folder = TAVO_INSTALL_DIR "/public/len";
        ASSERT_TRUE(std::filesystem::exists(folder + "/" + lens.file + ".len"));
        const std::string shown =
            run_typed_lines(tree, "open " + folder + " " + lens.file + "\npar_setup\n");
        EXPECT_EQ(shown.find("Error"), std::string::npos) << shown;
        const std::size_t at = shown.find("EFL");
        ASSERT_NE(at, std::string::npos) << shown;
        const double efl = std::strtod(shown.c_str() + at + 3, nullptr);
        EXPECT_NEAR(efl, lens.published_efl,
                    lens.relative_tolerance * std::fabs(lens.published_efl))
            << shown;
    }
}

// The notes name the file's source: they are what a user lists to learn where
// the prescription comes from.
TEST(ExampleLenses, TheNotesNameThePublishedSource) {
    const std::pair<const char*, const char*> sources[] = {
        {"cooke_triplet", "Modern Optical Engineering"},
        {"double_gauss", "2,601,805"},
        {"achromat", "stock achromatic doublet"},
        {"parabolic_mirror", "Hale"},
    };
    for (const auto& [file, source] : sources) {
        SCOPED_TRACE(file);
        tavo_test::TempTree tree;
        tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
        const std::string shown =
            run_typed_lines(tree, std::string("open " TAVO_INSTALL_DIR "/public/len ") + file +
                                      "\nlist_conditions notes\n");
        EXPECT_NE(shown.find(source), std::string::npos) << shown;
    }
}

// The numbers with a decimal point in a text ("101.182195", "-0.200").
std::vector<std::string> decimals_in(const std::string& text) {
    const auto digit = [&](std::size_t k) {
        return k < text.size() && text[k] >= '0' && text[k] <= '9';
    };
    std::vector<std::string> found;
    std::size_t k = 0;
    while (k < text.size()) {
        if (!digit(k) || (k > 0 && (digit(k - 1) || text[k - 1] == '.'))) {
            ++k;
            continue;
        }
        const std::size_t start = k > 0 && text[k - 1] == '-' ? k - 1 : k;
        while (digit(k)) ++k;
        if (k + 1 < text.size() && text[k] == '.' && digit(k + 1)) {
            for (++k; digit(k);) ++k;
            found.push_back(text.substr(start, k - start));
        }
    }
    return found;
}

// Whether one of the shown numbers, rounded to the quoted number's decimals, reads as it.
bool shown_as(const std::string& quoted, const std::vector<std::string>& shown) {
    const int decimals = static_cast<int>(quoted.size() - quoted.find('.') - 1);
    for (const std::string& s : shown) {
        char rounded[64];
        std::snprintf(rounded, sizeof rounded, "%.*f", decimals, std::strtod(s.c_str(), nullptr));
        if (quoted == rounded) return true;
    }
    return false;
}

// The README's first session typed line by line on a fresh start with the Cooke triplet open:
// every number its notes quote is one the program shows, in its listings or on its plots (each
// line's graphics window written as HPGL after it, its labels read). The lens is saved in the
// test's folder instead of /tmp.
TEST(ExampleLenses, TheReadmesFirstSessionShowsWhatItPromises) {
    const std::string readme = tavo_test::read_file(TAVO_SOURCE_DIR "/README.md");
    const std::size_t section = readme.find("\n## A first session\n");
    ASSERT_NE(section, std::string::npos);
    const std::size_t block = readme.find("\n\n    ", readme.find("top left", section));
    const std::size_t block_end = readme.find("\n\n", block + 2);
    ASSERT_NE(block_end, std::string::npos);

    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    std::string typed = "open " TAVO_INSTALL_DIR "/public/len cooke_triplet\n";
    std::string notes;
    int lines = 0;
    std::size_t at = block + 2;
    while (at < block_end) {
        const std::size_t end = readme.find('\n', at);
        const std::string line = readme.substr(at, end - at);
        at = end + 1;
        // A line's command after four blanks, its note after the next run of blanks; a note
        // goes on in the lines indented further.
        const std::size_t note = line.find("  ", 4);
        notes += (note == std::string::npos ? "" : line.substr(note)) + "\n";
        if (line[4] == ' ') continue;
        std::string command = line.substr(4, note == std::string::npos ? note : note - 4);
        if (command.rfind("save_as ", 0) == 0) {
            command = "save_as " + tree.base().string() + command.substr(command.rfind(' '));
        }
        typed +=
            command + "\nplot 1 " + (tree.base() / std::to_string(++lines)).string() + ".hgl\n";
    }
    ASSERT_GT(lines, 10) << typed;
    const std::string shown = run_typed_lines(tree, typed);
    // No message box: no refusal, and no question about an unsaved lens at the end.
    EXPECT_EQ(shown.find("TAVO LT: "), std::string::npos) << shown;
    EXPECT_NE(shown.find("my_triplet.len saved"), std::string::npos) << shown;

    std::vector<std::string> numbers = decimals_in(shown);
    for (int k = 1; k <= lines; ++k) {
        const std::string plot = tavo_test::read_file(tree.base() / (std::to_string(k) + ".hgl"));
        // A label's text runs from "LB" to its terminator.
        for (std::size_t lb = plot.find("LB"); lb != std::string::npos;
             lb = plot.find("LB", lb + 2)) {
            const std::size_t end = plot.find_first_of(";\x03", lb);
            for (const std::string& n : decimals_in(plot.substr(lb + 2, end - lb - 2))) {
                numbers.push_back(n);
            }
        }
    }
    const std::vector<std::string> quoted = decimals_in(notes);
    EXPECT_GT(quoted.size(), 10u) << notes;
    for (const std::string& q : quoted) EXPECT_TRUE(shown_as(q, numbers)) << q;
}

}  // namespace
