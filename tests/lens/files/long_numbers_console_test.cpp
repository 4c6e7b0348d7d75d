// Numbers of every digit and lenses larger than the program's, on the Cooke triplet as a user
// types them: a value the lens holds is written in a text its reader takes back to the same
// double, so that the lens saved, opened and saved again gives the same file without a word;
// a lens file holding more surfaces than the program's lens is refused whole, and the lens in
// hand stays with its file's name; a lens inserted that grows past the limit says the limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace long_numbers_console {
namespace {

namespace fs = std::filesystem;

const std::string kTriplet = "\"" TAVO_INSTALL_DIR "/public/len/cooke_triplet.len\"";

std::string mark(const std::string& name) {
    return "printf \"==" + name + "==\\n\"\n";
}

// Every value the cases set, to the last digit.
const std::string kValues =
    "printf \"%.17g %.17g %.17g %.17g %.17g %.17g\\n\", field_angle, ebr, obh, th[3], rd[2], "
    "rd[4]\n";

TEST(LongNumbersConsole, EveryValueHeldIsWrittenAsATextItsReaderTakesBackToTheSameDouble) {
    struct Case {
        const char* name;
        std::string lines;
        // The line the lens file holds: an angle's degrees in as few digits as give back the
        // radians the lens holds (the degrees those radians convert to may not).
        const char* written;
    };
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    // The triplet's .seq with an object near enough to be finite and an image height that
    // scales it to an object height of 1.7e15.
    std::string seq =
        tavo_test::read_file(fs::path(TAVO_FIXTURES_DIR) / "foreign/cooke_triplet.seq");
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"SO 0.0 1e10", "SO 0.0 9e9"},
                                   {"YAN 0 14 20", "YIM 0 0 9.5e6"}}) {
        const std::size_t at = seq.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        seq.replace(at, from.size(), to);
    }
    const std::string far = tree.write_file("far.seq", seq).string();
    tree.write_file("whole.len",
                    "// TAVO 5.40 0 0 0\nLEN NEW \"whole\" 50 5\nEBR  1234567890123457\nANG  10\n"
                    "NXT\nRD 40\nTH 2\nGLA N-BK7\nNXT\nRD -40\nTH 5\nNXT\nRD 30\nTH 2\n"
                    "GLA N-BK7\nNXT\nRD -30\nTH 40\nNXT\nEND\n");
    const std::vector<Case> cases = {
        {"beam radius", "gto 1\nebr 1.234567890123457e15\n", "\nEBR  1.234567890123457e+15\n"},
        {"radius typed", "rd 1.234567890123456e15 2\n", "\nRD   1.234567890123456e+15\n"},
        {"radius in a block", "LEN\ngto 2\nrd 1.723329998058221e15\nEND\n",
         "\nRD   1.723329998058221e+15\n"},
        {"thickness in the language", "th[3] = 1.723329998058221e15\nlens_setup\n",
         "\nTH   1.723329998058221e+15\n"},
        {"object height", "th 1e10 0\nobh 1.723329998058221e15\n",
         "\nOBH  1.723329998058221e+15\n"},
        {"whole radius of 17 digits", "rd 12345678901234567.0 4\n",
         "\nRD   1.2345678901234568e+16\n"},
        {"object height of an import", "import_lens \"" + far + "\"\n",
         "\nOBH  -1.71697233613579e+15\n"},
        {"field angle of every digit", "ang 34.05319372704519\n", "\nANG  34.05319372704519\n"},
        {"field angle of every digit, another", "ang 7.196614386734473\n",
         "\nANG  7.196614386734473\n"},
        // Whole numbers past the range of an integer are reals where a real is wanted, on every
        // way in (@: a file of the tree holding the line).
        {"whole radius past the integers typed", "rd 2147483648 1\n", "\nRD   2.147483648e+09\n"},
        {"whole beam radius of 17 digits typed", "ebr 12345678901234567\n",
         "\nEBR  1.2345678901234568e+16\n"},
        {"whole radius in a block", "LEN\ngto 2\nrd 1723329998058221\nEND\n",
         "\nRD   1.723329998058221e+15\n"},
        {"whole thickness in the language", "th[3] = 1723329998058221\nlens_setup\n",
         "\nTH   1.723329998058221e+15\n"},
        {"whole beam radius in a file", "open @ whole no\n", "\nEBR  1.234567890123457e+15\n"},
        // The lines of the tables a lens file holds beside the surfaces: an operand's weight, a
        // variable's bounds, an element drawing's values.
        {"operand weight of every digit", "OPE NEW\nO 1 \"OP1 - 80\" 0.12345678901234567\nEND\n",
         "\nO 1 \"OP1-80\" 0.12345678901234566 \"\"\n"},
        {"variable bound of every digit", "VAR NEW\nV 1 2 0 CV -0.12345678901234567 1 1 1\nEND\n",
         "\nV 1 2 0 CV -0.12345678901234566 1 1 1\n"},
        {"element drawing value of every digit", "gto 1\nelmsf2 1 0.12345678901234567 1 1 1 1\n",
         "\nELMSF2 1 0.12345678901234566 1.0 1.0 1.0 1.0\n"},
    };
    const std::string folder = "\"" + tree.base().string() + "\"";
    std::string lines;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const std::string id = std::to_string(k);
        std::string entered = cases[k].lines;
        for (std::size_t at = entered.find('@'); at != std::string::npos; at = entered.find('@'))
            entered.replace(at, 1, folder);
        // The value as the lens holds it, before the save and after the opening.
        lines += "open . " + kTriplet + " no\n" + mark("in" + id) + entered + "save_as " + folder +
                 " a" + id + "\n" + mark("held" + id) + kValues + mark("open" + id) + "open " +
                 folder + " a" + id + " no\n" + mark("again" + id) + kValues + "save_as " + folder +
                 " b" + id + "\n";
    }
    lines += mark("done");
    const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(tree, lines, 120);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const std::string id = std::to_string(k);
        SCOPED_TRACE(cases[k].name);
        const std::string entering = tavo_test::shown_between(run.shown, "==in" + id + "==", "==");
        const std::string opening = tavo_test::shown_between(run.shown, "==open" + id + "==", "==");
        for (const std::string& part : {entering, opening}) {
            for (const char* fault : {"Invalid number", "Error", "not taken"}) {
                EXPECT_EQ(part.find(fault), std::string::npos) << part;
            }
        }
        const std::string a = tavo_test::read_file(tree.base() / ("a" + id + ".len"));
        EXPECT_NE(a.find(cases[k].written), std::string::npos) << a;
        EXPECT_EQ(tavo_test::read_file(tree.base() / ("b" + id + ".len")), a);
        // The values held before the save and after the opening, to the last digit.
        const std::string held = tavo_test::shown_between(run.shown, "==held" + id + "==\n", "\n");
        EXPECT_EQ(held, tavo_test::shown_between(run.shown, "==again" + id + "==\n", "\n"));
        EXPECT_EQ(held.find_first_not_of("0123456789.e+- "), std::string::npos) << held;
    }
}

// A file of 5,000 surfaces under a LEN NEW line that gives three, and one whose LEN NEW line
// gives more than the lens holds: each refused whole with one message, the lens in hand and
// its file's name kept, so that saving it writes the triplet, not a lens cut to the limit.
TEST(LongNumbersConsole, ALensFileLargerThanTheLensIsRefusedWholeAndTheLensInHandKept) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    std::string many = "// TAVO 5.40 0 0 0\nLEN NEW \"many\" 50 3\n";
    for (int n = 1; n <= 5000; ++n) many += "NXT\nRD " + std::to_string(10 + n) + "\nTH 1\n";
    many += "END\n";
    tree.write_file("many.len", many);
    std::string stated = "// TAVO 5.40 0 0 0\nLEN NEW \"stated\" 50 5001\nEND\n";
    tree.write_file("stated.len", stated);
    // Whole surfaces step as NXT does, from where a GTO line puts the lens.
    std::string whole = "// TAVO 5.40 0 0 0\nLEN NEW \"whole\" 50 3\nGTO 2\n";
    for (int n = 1; n <= 20; ++n) whole += "SRF 40 2 AIR 5\n";
    tree.write_file("whole.len", whole + "AIR\nEND\n");
    // A GTO line's number is the one the language reads: 0xB is surface 11, not 0.
    tree.write_file(
        "hex.len",
        "// TAVO 5.40 0 0 0\nLEN NEW \"hex\" 50 11\nGTO 0xB\nNXT\nRD 40\nNXT\nRD 50\nEND\n");
    // So is the image surface of the LEN NEW line: 0x20 is 32.
    tree.write_file("count.len",
                    "// TAVO 5.40 0 0 0\nLEN NEW \"count\" 50 0x20\nNXT\nRD 40\nNXT\nEND\n");
    const std::string folder = "\"" + tree.base().string() + "\"";
    std::string lines = "open . " + kTriplet + " no\nsave_as " + folder + " before\n" + "save_as " +
                        folder + " mine\n";
    for (const char* name : {"many", "stated", "whole", "hex", "count"}) {
        lines +=
            mark(name) + "open " + folder + " " + name + " no\n" + mark("after") + "file_save\n";
    }
    lines += mark("done");
    const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(tree, lines, 120);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    const std::string before = tavo_test::read_file(tree.base() / "before.len");
    for (const char* name : {"many", "stated", "whole", "hex", "count"}) {
        SCOPED_TRACE(name);
        const std::string shown =
            tavo_test::shown_between(run.shown, std::string("==") + name + "==", "==after==");
        EXPECT_EQ(tavo_test::times_shown(shown, "The lens cannot hold more than 12 surfaces"), 1)
            << shown;
        EXPECT_EQ(shown.find("surface limit"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("opened"), std::string::npos) << shown;
        // The lens in hand goes by its own file still: file_save writes it there, unchanged.
        EXPECT_EQ(tavo_test::read_file(tree.base() / "mine.len"), before);
    }
    EXPECT_EQ(tavo_test::read_file(tree.base() / "many.len"), many);
    EXPECT_EQ(tavo_test::read_file(tree.base() / "stated.len"), stated);
}

// A lens inserted that grows past the limit as its surfaces come (its LEN NEW line gives fewer)
// is refused with the limit it met, and the lens is as it was.
TEST(LongNumbersConsole, ALensInsertedPastTheLimitSaysTheLimit) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    std::string six = "// TAVO 5.40 0 0 0\nLEN NEW \"six\" 50 1\n";
    for (int n = 1; n <= 6; ++n) six += "NXT\nRD " + std::to_string(20 + n) + "\nTH 1\n";
    six += "END\n";
    tree.write_file("six.len", six);
    // A number of the file that opening it refuses, in the LEN NEW line's image surface or in
    // the END line: the insertion refuses it too, with the reason opening gives and its line.
    struct Refused {
        const char* len;
        const char* end;
        const char* said;
        const char* line;
    };
    const std::vector<Refused> refused = {
        {"LEN NEW \"o\" 10 3.5", "END", "A whole number is needed", "Error at line 2"},
        {"LEN NEW \"o\" 10 1e+", "END", "Invalid number 1e+", "Error at line 2"},
        {"LEN NEW \"o\" 10 3", "END 3.5", "A whole number is needed", "Error at line 8"},
        {"LEN NEW \"o\" 10 3", "END 1e+", "Invalid number 1e+", "Error at line 8"},
    };
    for (std::size_t k = 0; k < refused.size(); ++k) {
        tree.write_file("bad" + std::to_string(k) + ".len",
                        std::string("// TAVO 5.40 0 0 0\n") + refused[k].len +
                            "\nNXT\nRD 40\nNXT\nRD 50\nNXT\n" + refused[k].end + "\n");
    }
    const std::string folder = "\"" + tree.base().string() + "\"";
    std::string lines = "open . " + kTriplet + " no\nsave_as " + folder + " before\n" +
                        mark("insert") + "insert_file " + folder + " six 2\n" + mark("after") +
                        "save_as " + folder + " after\n";
    for (std::size_t k = 0; k < refused.size(); ++k) {
        const std::string id = std::to_string(k);
        lines += mark("open" + id) + "open " + folder + " bad" + id + " no\n" + "open . " +
                 kTriplet + " no\n" + mark("insert" + id) + "insert_file " + folder + " bad" + id +
                 " 2\n" + "save_as " + folder + " after" + id + "\n";
    }
    lines += mark("done");
    const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(tree, lines, 60);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    const std::string shown = tavo_test::shown_between(run.shown, "==insert==", "==after==");
    EXPECT_NE(shown.find("The lens has reached the surface limit 12"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("%d"), std::string::npos) << shown;
    const std::string before = tavo_test::read_file(tree.base() / "before.len");
    EXPECT_EQ(tavo_test::read_file(tree.base() / "after.len"), before);
    for (std::size_t k = 0; k < refused.size(); ++k) {
        const std::string id = std::to_string(k);
        SCOPED_TRACE(std::string(refused[k].len) + " / " + refused[k].end);
        for (const std::string& way : {"open" + id, "insert" + id}) {
            const std::string said = tavo_test::shown_between(run.shown, "==" + way + "==", "==");
            EXPECT_NE(said.find(refused[k].said), std::string::npos) << way << "\n" << said;
            EXPECT_NE(said.find(refused[k].line), std::string::npos) << way << "\n" << said;
        }
        EXPECT_EQ(tavo_test::read_file(tree.base() / ("after" + id + ".len")), before);
    }
}

}  // namespace
}  // namespace long_numbers_console
