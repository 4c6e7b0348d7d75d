// Lines of the console program that are refused are refused once, with their reason, and a line
// that changes what the user did not name says so: '?' or '*' at a dialog that takes neither is
// no command to run afterwards, nor is a line too long for a command line at any question (at a
// script's question it cancels that question's command and no more), '?' and '*' at "Go to
// line:" ask again, a script file whose lines end in CR alone is refused; a surface before the
// object is refused with its reason, gto past the image surface says that the lens grows, tem's
// help says that its switch is asked for, and a setting given by its number is set as by its
// word. One run of the program goes through each test's lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace said_once_console {

struct Case {
    std::string lines;
    std::vector<std::string> once;  // each shown once between the case's marks
    std::vector<std::string> never;
};

// The cases' lines run one after another in one run, each case's texts checked in what it showed.
void run_cases(const tavo_test::TempTree& tree, const std::string& before,
               const std::vector<Case>& cases) {
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    std::vector<std::string> lines;
    for (const Case& c : cases) lines.push_back(c.lines);
    const std::vector<std::string> shown = tavo_test::shown_by_case(tree, before, lines);
    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(cases[k].lines);
        for (const std::string& part : cases[k].once)
            EXPECT_EQ(tavo_test::times_shown(shown[k], part), 1) << part << "\n" << shown[k];
        for (const std::string& part : cases[k].never)
            EXPECT_EQ(tavo_test::times_shown(shown[k], part), 0) << part << "\n" << shown[k];
    }
}

TEST(SaidOnceConsole, ARefusedLineIsSaidOnceAndTheLinesAfterItRun) {
    tavo_test::TempTree tree;
    tree.write_file("data/scp/qs.scp",
                    "*q\nprint \"E0\"\nsave_as .\nprint \"E1\"\n*f\nprint \"F0\"\nchoose_fonts\n"
                    "print \"F1\"\n*other\n");
    tree.write_file("data/scp/cr.scp", "*q\rprint \"C0\"\rprint \"C1\"\r*other\r");
    const std::vector<std::string> refused_twice = {"Syntax error", "Error while compiling"};
    const std::string long_line(300, 'L');
    const std::vector<Case> cases = {
        // A sign alone at a dialog that takes neither was meant as its answer: refused there,
        // it does not run afterwards as a line only to be refused again.
        {"choose_fonts\n?\nprint \"after\"\n", {"Not an answer: ?\n", "after\n"}, refused_twice},
        {"choose_fonts\n*\nprint \"after\"\n", {"Not an answer: *\n", "after\n"}, refused_twice},
        {"printer_capabilities 0\n?\nprint \"after\"\n",
         {"Not an answer: ?\n", "after\n"},
         refused_twice},
        {"gto 1\nrd 40\nexit\n?\nprint \"after\"\n",
         {"Save it? [Yes/No/Cancel] Cancel (not an answer: ?)\n", "after\n"},
         refused_twice},
        // A line too long to be an answer answered a script's question: that command is
        // cancelled, the entry goes on, and the line typed next runs once, as a command.
        {"script \"q:qs\"\n" + long_line + "\nprint \"after\"\n",
         {"The line answering \"Enter name:\" is longer than 255 characters", "E0\n", "E1\n",
          "after\n"},
         {"No answer to", "A command line has at most"}},
        // So was a line too long for a command line at a dialog or a button's question, typed
        // or inside an entry: refused there, it is not refused again as a line.
        {"choose_fonts\n" + long_line + "\nprint \"after\"\n",
         {"Not an answer: " + long_line + "\n", "after\n"},
         {"A command line has at most"}},
        {"printer_capabilities 0\n" + long_line + "\nprint \"after\"\n",
         {"Not an answer: " + long_line + "\n", "after\n"},
         {"A command line has at most"}},
        {"gto 1\nrd 40\nexit\n" + long_line + "\nprint \"after\"\n",
         {"Save it? [Yes/No/Cancel] Cancel (not an answer: " + long_line + ")\n", "after\n"},
         {"A command line has at most"}},
        {"script \"f:qs\"\n" + long_line + "\nprint \"after\"\n",
         {"F0\n", "Not an answer: " + long_line + "\n", "F1\n", "after\n"},
         {"A command line has at most"}},
        // '?' and '*' at the edit window's "Go to line:" ask again, as at any question of a
        // number, saying why; the 0 typed then goes nowhere and runs as no line.
        {"edit_goto\n?\n*\n0\nprint \"after\"\n",
         {"The list of choices is empty", "No default to take at \"Go to line:\"", "after\n"},
         refused_twice},
        {"edit_goto\n*\n0\nprint \"after\"\n", {"after\n"}, {"Syntax error", "Value: 0"}},
        // It reads a number as every question of a number does: an expression is its value,
        // a value refused says why and is asked again, and none of them runs as a line.
        {"edit_goto\n2*3\nprint \"after\"\n",
         {"The text has only 1 line", "after\n"},
         {"Value: 6", "Not an answer", "1 lines"}},
        {"edit_goto\n1.5\n0\nprint \"after\"\n",
         {"A whole number is needed here", "after\n"},
         {"Value: 1.5", "No answer to"}},
        {"edit_goto\n-1\n1\nprint \"after\"\n",
         {"-1 is no line of the text: its lines are 1 to 1", "after\n"},
         {"Value: -1", "No answer to"}},
        // Line 0 goes nowhere and says nothing; a line that is no value and no command is
        // refused with the lines there are, and never runs as a command line afterwards.
        {"edit_goto\n0\nprint \"after\"\n",
         {"after\n"},
         {"Value: 0", "The text has only", "no line of the text"}},
        {"edit_goto\n2 3\n1\nprint \"after\"\n",
         {"2 3 is no line of the text: its lines are 1 to 1", "after\n"},
         {"Syntax error", "Value: 1"}},
        {"edit_goto\n" + std::string(255, '9') + "\nprint \"after\"\n",
         {"The text has only 1 line", "after\n"},
         {"Out of memory", "Invalid number", "No answer to"}},
        // A line longer than a line holds answers no question of the edit window: each says so
        // as every question does, and the line typed next runs once.
        {"edit_find\n" + std::string(256, 'f') + "\nprint \"after\"\n",
         {"The line answering \"Find what:\" is longer than 255 characters", "after\n"},
         {"Not an answer", "not found"}},
        {"edit_replace\n" + long_line + "\nprint \"after\"\n",
         {"The line answering \"Find what:\" is longer than 255 characters", "after\n"},
         {"Not an answer", "not found"}},
        {"edit_goto\n" + std::string(256, '9') + "\nprint \"after\"\n",
         {"The line answering \"Go to line:\" is longer than 255 characters", "after\n"},
         {"The text has only", "Not an answer"}},
        {"edit_goto\n" + long_line + "\nprint \"after\"\n",
         {"The line answering \"Go to line:\" is longer than 255 characters", "after\n"},
         {"no line of the text", "Not an answer"}},
        // A surface before the object is refused with its reason.
        {"gto\n-1\nprint \"after\"\n", {"Surface -1 is outside 0..12", "after\n"}, {"Value:"}},
        // Lines ended by CR alone are one line: the file is refused, and nothing of it runs.
        {"script \"q:cr\"\n",
         {"The script file " + (tree.data() / "scp/cr.scp").string() +
          " cannot be read: its lines end in a carriage return alone (CR)"},
         {"C0\n", "C1\n"}},
    };
    run_cases(tree, "", cases);
}

TEST(SaidOnceConsole, ALineThatDoesMoreThanItNamesSaysSo) {
    tavo_test::TempTree tree;
    const std::vector<Case> cases = {
        // Past the image surface the lens grows to the surface gone to; within it, nothing is
        // said of growing.
        {"gto 9\nprint image_surface\n",
         {"Surface 9 lies past the image surface 8: the lens grows to it", "\n  9\n"},
         {}},
        {"gto 3\n", {}, {"lies past"}},
        // tem asks whether the lens expands, as its help says.
        {"help 1 10422\n", {"expand (int): from 0 to 1; left out: asked for"}, {"default 0"}},
        // A setting by its number takes what it takes by its word; a row or an index it does
        // not have is refused with what it takes, and changes nothing.
        {"set_setting 9 12\n", {"The change takes effect at the next start"}, {"takes a"}},
        {"set_setting 9 0 0 3 0 11\n", {"Max wavelengths takes a whole number"}, {"next start"}},
        {"set_setting 18 \"Ann\"\nshow_setting Designer\n", {"Designer = Ann"}, {"Syntax"}},
        // Shown, a row or an index the setting does not have is refused as setting it is.
        {"show_setting 9 0 0 3\n", {"Max wavelengths takes a whole number"}, {"Max wavelengths ="}},
        {"show_setting 2 0 0 7\n",
         {"Wavelength default takes an index from 0 to 2"},
         {"cannot take this value"}},
        {"set_setting 30 Off\nshow_setting Graphics_axes\n", {"Graphics axes = Off"}, {"Unknown"}},
    };
    run_cases(tree, "open . \"" TAVO_INSTALL_DIR "/public/len/cooke_triplet.len\" no\n", cases);
    // The next start takes the wavelengths' capacity set by number, as by its word.
    const std::string settings = tavo_test::read_file(tree.data() / "tavo.ini");
    EXPECT_NE(settings.find("\nMax_wavelengths=12\n"), std::string::npos) << settings;
}

}  // namespace said_once_console
