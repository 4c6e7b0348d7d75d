// Every command that asks for what a line leaves out, by the questions of its parameters or by
// itself (a file's Save dialog, a sheet's surface and choice), given at its first question its
// answers, a command line, "" or a line of 256 or 300 characters, in the console program: with a
// special-data sheet open or without, the question reads the line by the one rule and comes to
// the same outcome. Every line the history keeps of an answered command, typed again in a fresh
// session, does what it did and asks nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/container_questions.h"
#include "tests/support/definition_sources.h"
#include "tests/support/sweep_parts.h"
#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace asked_answers {
namespace {

namespace fs = std::filesystem;
using tavo_test::AskingCommand;

const std::string kTriplet = "open . \"" TAVO_INSTALL_DIR "/public/len/cooke_triplet.len\" no";
// The special-data sheet of Fresnel, ASI, TIR, rod, drawing and skip, at the surface every row
// starts at: one that no answer goes to.
const std::string kStart = "gto 7";
const std::string kOpenSheet = "specialspr 3";

enum class Typed { answers, command_line, outside_line, empty_quotes, long_256, long_300 };
constexpr Typed kTyped[] = {Typed::answers,      Typed::command_line, Typed::outside_line,
                            Typed::empty_quotes, Typed::long_256,     Typed::long_300};
// A line that only the command outside a lens block reads (the conic of surface 3 set to the 0
// it has), which a sheet of lens-entry commands refuses as a block does: a command line in a
// sheet as well.
const std::string kOutsideLine = "cc 0 3";

const char* typed_name(Typed t) {
    switch (t) {
        case Typed::answers:
            return "its answers";
        case Typed::command_line:
            return "a command line";
        case Typed::outside_line:
            return "a line only the command outside a block reads";
        case Typed::empty_quotes:
            return "\"\"";
        case Typed::long_256:
            return "a line of 256 characters";
        case Typed::long_300:
            return "a line of 300 characters";
    }
    return "";
}

struct Row {
    int number = 0;
    const AskingCommand* command = nullptr;
    Typed typed = Typed::answers;
    std::string before() const { return "A" + std::to_string(number); }
    std::string after() const { return "B" + std::to_string(number); }
    std::string held() const { return "H" + std::to_string(number); }
    std::string trace() const {
        return command->typed_line() + " / " + typed_name(typed) + " (row " +
               std::to_string(number) + ")";
    }
};

// Whether the command, and the line that shows what it did, are the same commands in a sheet of
// lens-entry commands: gla, srf and gcs typed there are the sheet's own (a surface's glass, its
// data, its coordinates), which ask nothing, as are the commands of a lens block alone ("cvf_l"),
// which a sheet runs silently.
bool same_in_a_sheet(const AskingCommand& c) {
    if (c.name.size() > 2 && c.name.compare(c.name.size() - 2, 2, "_l") == 0) return false;
    // A line that begins a lens block: the block's surfaces are the sheet's rows there.
    if (c.line.rfind("len;", 0) == 0) return false;
    static const std::set<std::string> sheet_own = [] {
        std::set<std::string> names;
        for (const tavo_test::SourceCommand& s : tavo_test::read_definition_sources()) {
            if (s.suffix != "l") continue;
            for (const std::string& n : s.names) names.insert(n);
        }
        return names;
    }();
    const std::string probe = c.probe.substr(0, c.probe.find(' '));
    return sheet_own.count(c.name) == 0 && sheet_own.count(probe) == 0;
}

// Whether the command's first question is of the file it reads or writes.
bool asks_a_file_first(const AskingCommand& c) {
    static const std::set<std::string> names = {"hpgl_file",  "script",     "plot",
                                                "print_text", "export_dxf", "export_iges"};
    return names.count(c.name) != 0;
}

std::vector<std::string> asking_names() {
    std::vector<std::string> names = tavo_test::commands_that_ask();
    for (const std::string& n : tavo_test::commands_that_ask_themselves()) names.push_back(n);
    return names;
}

const std::vector<Row>& all_rows() {
    static const std::vector<Row> rows = [] {
        std::vector<Row> made;
        for (const std::string& name : asking_names()) {
            const AskingCommand* c = tavo_test::asking_command(name);
            if (c == nullptr) continue;  // TheTableHoldsEveryCommandThatAsks fails for it
            for (const Typed t : kTyped) {
                made.push_back({static_cast<int>(made.size()) + 1, c, t});
            }
        }
        return made;
    }();
    return rows;
}

// What is typed at the row's questions.
std::vector<std::string> typed_at_questions(const Row& r, const std::string& folder) {
    switch (r.typed) {
        case Typed::answers: {
            std::vector<std::string> typed;
            for (const std::string& a : r.command->answers) {
                typed.push_back(tavo_test::filled(a, folder, r.number));
            }
            return typed;
        }
        case Typed::command_line:
            return {"print \"" + r.held() + "\""};
        case Typed::outside_line:
            return {kOutsideLine};
        case Typed::empty_quotes:
            return {"\"\""};
        case Typed::long_256:
            return {std::string(256, 'L')};
        case Typed::long_300:
            return {std::string(300, 'L')};
    }
    return {};
}

// The lines of a row: its marks around the line that asks and what is typed at its questions,
// the sheet opened first where asked, and the history listed after an answered row without it.
std::vector<std::string> row_lines(const Row& r, const std::string& folder, bool sheet) {
    const bool listed = !sheet && r.typed == Typed::answers;
    std::vector<std::string> lines;
    if (sheet) lines.push_back(kOpenSheet);
    if (listed) lines.push_back("clear_history");
    lines.push_back("print \"" + r.before() + "\"");
    lines.push_back(tavo_test::filled(r.command->typed_line(), folder, r.number));
    for (const std::string& t : typed_at_questions(r, folder)) lines.push_back(t);
    if (!r.command->probe.empty()) {
        lines.push_back(tavo_test::filled(r.command->probe, folder, r.number));
    }
    lines.push_back("print \"" + r.after() + "\"");
    if (listed) {
        lines.push_back("history");
        lines.push_back("print \"HEND\"");
    }
    lines.push_back("exit_levels");
    lines.push_back(kStart);
    return lines;
}

void write_tree(const tavo_test::TempTree& tree) {
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    tree.write_file("data/scp/qs.scp",
                    tavo_test::script_file(tavo_test::Container::typed, {}, tree.base().string()));
}

std::string with_folder_as_at(std::string line, const std::string& folder) {
    for (std::size_t at = line.find(folder); at != std::string::npos; at = line.find(folder)) {
        line.replace(at, folder.size(), "@");
    }
    return line;
}

// The text a run showed between a row's marks ("" when they are not both there).
std::string between_marks(const std::string& shown, const Row& r) {
    const std::size_t from = shown.find("\n" + r.before() + "\n");
    const std::size_t to =
        from == std::string::npos ? from : shown.find("\n" + r.after() + "\n", from);
    return to == std::string::npos ? std::string() : shown.substr(from, to + 1 - from);
}

// What a question and its command came to, line by line, the folder written as '@': what the
// question said of the line typed, the lines that ran, the files written, the errors shown; not
// the sheets' own listings, which a sheet open shows again after every line.
std::vector<std::string> outcome(const std::string& shown, const std::string& folder) {
    // How a command's refusal is headed is no part of what the question did: a sheet runs the
    // line without naming the call.
    static const std::regex heading("Error in the call of [a-z_]+: \n");
    const std::string text = std::regex_replace(shown, heading, "");
    static const std::regex said(
        "Not an answer: |names no file|longer than|has at most|Not a file name|No answer to|"
        "not one of the choices| written$| saved$|was printed to|^H[0-9]+$|^CURRENT SURFACE|"
        "^Designer = |^IN-E$|^N-SF6$|^TAVO LT: ");
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (std::regex_search(line, said)) lines.push_back(with_folder_as_at(line, folder));
    }
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

// The lines each listing of the history kept of a row, between its heading and HEND.
std::vector<std::string> history_of(const std::string& shown, const Row& r) {
    const std::string heading = "Command history:\n";
    const std::size_t from = shown.find("\n" + r.after() + "\n");
    const std::size_t at = from == std::string::npos ? from : shown.find(heading, from);
    if (at == std::string::npos) return {};
    const std::size_t end = shown.find("\nHEND\n", at);
    std::istringstream listed(shown.substr(at + heading.size(), end - at - heading.size()));
    std::vector<std::string> lines;
    for (std::string line; std::getline(listed, line);) {
        if (line != "clear_history") lines.push_back(line);
    }
    return lines;
}

struct Session {
    std::string folder;
    tavo_test::TavoltRun run;
    std::vector<std::string> files;
};

Session run_rows(const std::vector<Row>& rows, bool sheet) {
    tavo_test::TempTree tree;
    write_tree(tree);
    const std::string folder = tree.base().string();
    std::string input = kTriplet + "\n" + kStart + "\n";
    for (const Row& r : rows) {
        for (const std::string& line : row_lines(r, folder, sheet)) input += line + "\n";
    }
    Session s{folder, tavo_test::run_tavolt(tree, input), {}};
    for (const auto& e : fs::directory_iterator(tree.base())) {
        if (e.is_regular_file()) s.files.push_back(e.path().filename().string());
    }
    return s;
}

bool has_file(const Session& s, const std::string& name) {
    for (const std::string& f : s.files) {
        if (f == name) return true;
    }
    return false;
}

constexpr std::size_t kRowsPerPart = 12;
// The sanitizer build's sample: the first row of each class and every fifth row, a stride that
// shares no factor with the six ways of typing, so that each way comes in turn.
constexpr std::size_t kSampleStride = 5;

// A row's class: the shape of its command's questions and what is typed at them.
std::string row_class(const Row& r) {
    const AskingCommand& c = *r.command;
    return std::to_string(c.questions.size()) + (c.file.empty() ? "" : " file") +
           (c.took_in_text_window ? "" : " status") + (c.probe.empty() ? "" : " probe") +
           (c.line.empty() ? "" : " line") + (same_in_a_sheet(c) ? " sheet" : "") + " " +
           typed_name(r.typed);
}

std::vector<Row> part_rows(const tavo_test::SweepPart& part) {
    return tavo_test::rows_of(all_rows(), part, kSampleStride, row_class);
}

class AskedAnswers : public ::testing::TestWithParam<tavo_test::SweepPart> {};

TEST(AskedAnswersTable, TheTableHoldsEveryCommandThatAsksByItself) {
    const std::vector<std::string> names = tavo_test::commands_that_ask_themselves();
    EXPECT_GE(names.size(), 7u);
    for (const std::string& name : names) {
        EXPECT_NE(tavo_test::asking_command(name), nullptr) << name << " has no answers here";
    }
}

// A sheet open or not, each question comes to the same outcome: the answers do what the command
// does, a command line is no answer and runs once, "" and a line too long for a line write
// nothing and run nothing, and the line too long is said to be.
TEST_P(AskedAnswers, TheSameOutcomeWithASheetOpenAndWithout) {
    const std::vector<Row> rows = part_rows(GetParam());
    std::vector<Row> in_sheets;
    for (const Row& r : rows) {
        if (same_in_a_sheet(*r.command)) in_sheets.push_back(r);
    }
    const Session plain = run_rows(rows, false);
    const Session sheet = run_rows(in_sheets, true);
    EXPECT_EQ(plain.run.exit_code, 0);
    EXPECT_EQ(sheet.run.exit_code, 0);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.trace());
        const bool sheet_too = same_in_a_sheet(*r.command);
        const std::string in_plain = between_marks(plain.run.shown, r);
        const std::string in_sheet = sheet_too ? between_marks(sheet.run.shown, r) : "";
        ASSERT_FALSE(in_plain.empty()) << plain.run.shown;
        if (sheet_too) {
            ASSERT_FALSE(in_sheet.empty()) << sheet.run.shown;
        }
        // That line does in a sheet what a sheet does with it (refused as in a block); the
        // question reads it alike, as below.
        if (sheet_too && r.typed != Typed::outside_line) {
            EXPECT_EQ(joined(outcome(in_sheet, sheet.folder)),
                      joined(outcome(in_plain, plain.folder)))
                << "with the sheet:\n"
                << in_sheet << "\nwithout:\n"
                << in_plain;
        }
        const std::string file = tavo_test::filled(r.command->file, "", r.number);
        const std::string took = tavo_test::filled(r.command->took, "", r.number);
        for (const Session* s : {&plain, &sheet}) {
            if (s == &sheet && !sheet_too) continue;
            const std::string text = s == &plain ? in_plain : in_sheet;
            const bool answered = r.typed == Typed::answers;
            // A probe's listing goes to the sheet's level in a sheet, not to the text.
            const bool probed = s == &plain || r.command->probe.empty();
            if (!took.empty() && probed) {
                EXPECT_EQ(text.find(took) != std::string::npos, answered) << text;
            }
            if (!file.empty()) {
                EXPECT_EQ(has_file(*s, file), answered) << file;
            }
            EXPECT_EQ(tavo_test::times_shown(text, "\n" + r.held() + "\n"),
                      r.typed == Typed::command_line ? 1 : 0)
                << text;
            if (r.typed == Typed::long_256 || r.typed == Typed::long_300) {
                EXPECT_TRUE(text.find("longer than 255 characters") != std::string::npos ||
                            text.find("is too long: a name holds at most 255") != std::string::npos)
                    << text;
            }
            if (r.typed == Typed::outside_line) {
                EXPECT_TRUE(text.find("Not an answer: " + kOutsideLine) != std::string::npos ||
                            text.find("No answer to") != std::string::npos)
                    << text;
                EXPECT_EQ(text.find(kOutsideLine + "."), std::string::npos) << text;
            }
            if (r.typed == Typed::empty_quotes) {
                EXPECT_EQ(tavo_test::times_shown(text, "written"),
                          tavo_test::times_shown(text, "nothing is written"))
                    << text;
                EXPECT_EQ(text.find(" saved"), std::string::npos) << text;
                // At a question of a file's name it is refused as "" typed on the line is.
                if (asks_a_file_first(*r.command)) {
                    EXPECT_NE(text.find("\"\" names no file: nothing is "), std::string::npos)
                        << text;
                    EXPECT_EQ(text.find("Not an answer: \"\""), std::string::npos) << text;
                }
            }
        }
    }
}

// Each answered line the history kept, typed again in a fresh session, asks nothing and comes to
// what the answers came to.
TEST_P(AskedAnswers, EveryAnsweredLineTypedAgainDoesWhatItDid) {
    std::vector<Row> rows;
    for (const Row& r : part_rows(GetParam())) {
        if (r.typed == Typed::answers) rows.push_back(r);
    }
    if (rows.empty()) GTEST_SKIP() << "no answered rows in this part";
    const Session first = run_rows(rows, false);
    tavo_test::TempTree tree;
    write_tree(tree);
    const std::string folder = tree.base().string();
    std::string again = kTriplet + "\n" + kStart + "\n";
    for (const Row& r : rows) {
        const std::vector<std::string> kept = history_of(first.run.shown, r);
        ASSERT_FALSE(kept.empty()) << r.trace() << "\n" << first.run.shown;
        for (const std::string& line : kept) {
            std::string l = line;
            for (std::size_t at = l.find(first.folder); at != std::string::npos;
                 at = l.find(first.folder)) {
                l.replace(at, first.folder.size(), folder);
            }
            again += l + "\n";
        }
        again += "exit_levels\n" + kStart + "\n";
    }
    const tavo_test::TavoltRun replay = tavo_test::run_tavolt(tree, again);
    EXPECT_EQ(replay.exit_code, 0);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.trace());
        const std::string was = between_marks(first.run.shown, r);
        const std::string now = between_marks(replay.shown, r);
        ASSERT_FALSE(now.empty()) << again << replay.shown;
        for (const std::string& q : r.command->questions) {
            EXPECT_EQ(now.find(q), std::string::npos) << q << " asked again:\n" << again << now;
        }
        EXPECT_EQ(joined(outcome(now, folder)), joined(outcome(was, first.folder))) << again;
        const std::string took = tavo_test::filled(r.command->took, "", r.number);
        if (!took.empty()) {
            EXPECT_NE(now.find(took), std::string::npos) << again << now;
        }
        const std::string file = tavo_test::filled(r.command->file, "", r.number);
        if (!file.empty()) {
            EXPECT_TRUE(fs::exists(tree.base() / file)) << file << "\n" << again;
        }
    }
}

// A file given as "" names none: refused with the reason, as save_as refuses it, never asked for
// (the Save dialog is for a file left out), and nothing is written.
TEST(AskedAnswersTable, AFileGivenAsEmptyQuotesIsRefusedNotAskedFor) {
    const std::string written = "\"\" names no file: nothing is written";
    const std::string read = "\"\" names no file: nothing is read";
    const struct {
        const char* line;
        const std::string& refused;
    } lines[] = {
        {"plot 1 \"\"", written},
        {"print_text 1 \"\"", written},
        {"export_dxf 1 0 0 0 0 \"\"", written},
        {"export_iges 1 0 0 0 \"\"", written},
        {"save_as \"W\" \"\"", written},
        {"new_lens \"\" 0 4", written},
        {"edit_file \"\"", read},
        // Its refusal names the command as the user knows it.
        {"script \"\"", read},
    };
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    std::string input = kTriplet + "\n";
    for (const auto& l : lines) input += std::string("print \"A\"\n") + l.line + "\nprint \"B\"\n";
    const tavo_test::TavoltRun run = tavo_test::run_tavolt(tree, input);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.shown.find("execute_scpfile"), std::string::npos) << run.shown;
    std::size_t at = 0;
    for (const auto& [line, refused] : lines) {
        SCOPED_TRACE(line);
        const std::size_t from = run.shown.find("\nA\n", at);
        const std::size_t to = run.shown.find("\nB\n", from + 1);
        ASSERT_NE(to, std::string::npos) << run.shown;
        const std::string text = run.shown.substr(from, to - from);
        EXPECT_NE(text.find(refused), std::string::npos) << text;
        EXPECT_EQ(text.find("file name?"), std::string::npos) << text;
        at = to;
    }
    EXPECT_EQ(tavo_test::files_written(tree), std::vector<std::string>{}) << run.shown;
}

// A file's question, a sheet open or not: a blank line leaves it as it leaves every other
// question, said so; END with a sheet open is the sheet's way out, no file's name; a refusal of
// the line answered is headed by the call, as without the sheet. Nothing is written.
TEST(AskedAnswersTable, AFileQuestionIsLeftAlikeWithASheetOpen) {
    struct Case {
        std::string line;
        std::string typed;
        std::string said;
        std::string said_in_sheet = {};  // empty: as without the sheet
    };
    const std::vector<Case> cases = {
        {"export_dxf", "",
         "No answer to \"Export the lens drawing: file name?\": the command is cancelled"},
        {"export_iges", "   ",
         "No answer to \"Export the lens drawing: file name?\": the command is cancelled"},
        {"plot 1", "", "No answer to \"Print graphics to file: file name?\": the command is"},
        {"print_text 1", "", "No answer to \"Print to file: file name?\": the command is"},
        {"file_save_as", " ", "No answer to \"Save lens file: file name?\": the command is"},
        {"rd", "1e101", "Error in the call of rd: \nradius: The value 1e+101 is beyond"},
        // A surface named, which the sheet refuses as a lens block does.
        {"rd 5 99", "print \"N\"", "Error in the call of rd: \nSurface 99 is outside 0..8",
         "Error while compiling: \nToo many arguments"},
    };
    for (const bool sheet : {false, true}) {
        SCOPED_TRACE(sheet ? "with the sheet" : "without");
        tavo_test::TempTree tree;
        write_tree(tree);
        std::string input = kTriplet + "\n" + kStart + "\n";
        for (const Case& c : cases) {
            if (sheet) input += kOpenSheet + "\n";
            input += "print \"A\"\n" + c.line + "\n" + c.typed + "\nprint \"B\"\nexit_levels\n";
        }
        // END at the sheet's file question leaves the question and the sheet.
        if (sheet) {
            input += kOpenSheet + "\nprint \"A\"\nexport_dxf\nEND\nprint \"B\"\n";
        }
        const tavo_test::TavoltRun run = tavo_test::run_tavolt(tree, input);
        EXPECT_EQ(run.exit_code, 0);
        std::size_t at = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.line + " / " + c.typed);
            const std::size_t from = run.shown.find("\nA\n", at);
            const std::size_t to = run.shown.find("\nB\n", from + 1);
            ASSERT_NE(to, std::string::npos) << run.shown;
            const std::string text = run.shown.substr(from, to - from);
            const std::string& said = sheet && !c.said_in_sheet.empty() ? c.said_in_sheet : c.said;
            EXPECT_NE(text.find(said), std::string::npos) << text;
            at = to;
        }
        if (sheet) {
            const std::string text = run.shown.substr(run.shown.find("\nA\n", at));
            EXPECT_NE(text.find("Not an answer: END\n"), std::string::npos) << text;
        }
        EXPECT_EQ(tavo_test::files_written(tree), std::vector<std::string>{"data/scp/qs.scp"})
            << run.shown;
    }
    // The end of the input is no answer typed: the question goes as it goes without a word.
    for (const std::string line : {"export_dxf", "file_save_as"}) {
        SCOPED_TRACE(line);
        tavo_test::TempTree tree;
        write_tree(tree);
        const tavo_test::TavoltRun run = tavo_test::run_tavolt(tree, kTriplet + "\n" + line + "\n");
        EXPECT_EQ(run.shown.find("No answer to"), std::string::npos) << run.shown;
        EXPECT_EQ(tavo_test::files_written(tree), std::vector<std::string>{"data/scp/qs.scp"})
            << run.shown;
    }
}

// The line the history keeps of an answered command, as a command line writes it: each answer
// where its argument stands, the arguments left out before it as '*' (so that the answer is not
// taken for theirs), in brackets where the line has them; a line that would no longer fit a
// history line stays as it was typed, as does one no answer joined (refused before it asks,
// cancelled at its question), its '?' kept so that typed again it does what it did.
TEST(AskedAnswersTable, AnAnswerJoinsTheLineWhereItsArgumentStands) {
    struct Case {
        std::string line;
        std::vector<std::string> answers;
        std::string kept;  // '@' the folder
    };
    const std::string long_name(230, 'n');
    const std::vector<Case> cases = {
        {"tem", {"2", "0"}, "tem 2 0"},
        {"tem(*)", {"2", "0"}, "tem(2, 0)"},
        {"tem 2", {"0"}, "tem 2 0"},
        // A numbered command's answer joins its name, not the end of the line.
        {"wv3", {"0.55"}, "wv3 0.55"},
        {"wv3; gto 1", {"0.55"}, "wv3 0.55; gto 1"},
        {"gto 3; ww2; gto 2", {"0.5"}, "gto 3; ww2 0.5; gto 2"},
        {"export_dxf", {"@/d1.dxf"}, "export_dxf * * * * * \"@/d1.dxf\""},
        {"export_dxf 1", {"@/d2.dxf"}, "export_dxf 1 * * * * \"@/d2.dxf\""},
        {"export_dxf(1)", {"@/d3.dxf"}, "export_dxf(1, *, *, *, *, \"@/d3.dxf\")"},
        {"export_iges 1 0", {"@/i1.igs"}, "export_iges 1 0 * * \"@/i1.igs\""},
        {"plot 1", {"@/p1.bmp"}, "plot 1 \"@/p1.bmp\""},
        {"print_text 1", {"@/t1.txt"}, "print_text 1 \"@/t1.txt\""},
        {"special_data_sheet", {"2", "10"}, "special_data_sheet 2 10"},
        {"special_data_sheet 2", {"10"}, "special_data_sheet 2 10"},
        {"special_data_sheet", {"2", "27"}, "special_data_sheet 2 27"},
        {"specialspr", {"10"}, "specialspr 10"},
        {"element_sheet", {"1"}, "element_sheet 1"},
        // The values a glass by index and Abbe number asks for after its line.
        {"gla mod 3 MY 1.6", {"40"}, "gla mod 3 MY 1.6 40"},
        {"gla mod 4 MZ", {"1.7", "30"}, "gla mod 4 MZ 1.7 30"},
        // An index it cannot have is asked again, not joined; a line of several commands is
        // kept as typed, its answers belonging to no one end of it.
        {"gla mod 5 MW", {"0", "1.5", "50"}, "gla mod 5 MW 1.5 50"},
        {"gla mod 3 MY; gla mod 6 MZ", {"1.6", "40", "1.7", "30"}, "gla mod 3 MY; gla mod 6 MZ"},
        {"save_as", {"@", long_name}, "save_as"},
        // A file answer past what a line holds, joined: the line stays as it was typed.
        {"print_text 1", {"@/" + long_name + ".txt"}, "print_text 1"},
        // A Save dialog's answer in a folder it made: a line names only a folder that is there,
        // so the line stays as typed, to ask again and make the folder again.
        {"export_dxf", {"@/made1/d5.dxf"}, "export_dxf"},
        {"print_text 1", {"@/made2/sub/t2.txt"}, "print_text 1"},
        {"file_save_as", {"@/made3/l3"}, "file_save_as"},
        {"print_text 1", {"@/made2/sub/t3.txt"}, "print_text 1 \"@/made2/sub/t3.txt\""},
        {"gto 0\nclear_history\nthkopt ?", {}, "thkopt ?"},
        {"rd ?", {""}, "rd ?"},
        {"x = 2 ?", {}, "x = 2 ?"},
    };
    tavo_test::TempTree tree;
    write_tree(tree);
    const std::string folder = tree.base().string();
    std::string input = kTriplet + "\n";
    for (const Case& c : cases) {
        input += "clear_history\n" + c.line + "\n";
        for (const std::string& a : c.answers) input += tavo_test::filled(a, folder, 0) + "\n";
        input += "exit_levels\nhistory\nprint \"HEND\"\n";
    }
    const tavo_test::TavoltRun run = tavo_test::run_tavolt(tree, input);
    EXPECT_EQ(run.exit_code, 0);
    std::size_t at = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string heading = "Command history:\n";
        at = run.shown.find(heading, at);
        ASSERT_NE(at, std::string::npos) << run.shown;
        at += heading.size();
        if (run.shown.compare(at, 14, "clear_history\n") == 0) at += 14;
        const std::size_t end = run.shown.find("\n", at);
        EXPECT_EQ(with_folder_as_at(run.shown.substr(at, end - at), folder), c.kept)
            << run.shown.substr(at, 400);
    }
    EXPECT_TRUE(fs::exists(tree.base() / (long_name + ".len"))) << run.shown;
    EXPECT_TRUE(fs::exists(tree.base() / (long_name + ".txt"))) << run.shown;
    EXPECT_TRUE(fs::exists(tree.base() / "made3" / "l3.len")) << run.shown;
}

// Answers join their line alike whatever the console has open: every sheet it opens, and none.
// The sheet runs each typed line itself, some of them a step later; the history is the same.
TEST(AskedAnswersTable, AnswersJoinTheirLineWhateverSheetIsOpen) {
    const char* const openers[] = {
        "", "surface_sheet", "wavelength_sheet", "spot_settings", "specialspr 12", "gaussian_beam"};
    // The line typed, its answers, the line the history keeps ('@' the folder).
    const std::vector<std::vector<std::string>> asked = {
        {"gto", "3", "gto 3"},
        {"hpgl_file", "@/hz1", "hpgl_file \"@/hz1\""},
        {"save_as", "@", "hsv", "save_as \"@\" \"hsv\""},
        {"script", "nosuch", "script \"nosuch\""},
        // Save As has no argument for its file: the save it made is kept, also where the sheet
        // holds the line to run it in a later step.
        {"file_save_as", "@/hfs", "save_as \"@\" \"hfs.len\""},
    };
    for (const char* opener : openers) {
        SCOPED_TRACE(std::string("open: ") + opener);
        tavo_test::TempTree tree;
        write_tree(tree);
        const std::string folder = tree.base().string();
        std::string input = kTriplet + "\n";
        if (opener[0] != '\0') input += std::string(opener) + "\n";
        input += "clear_history\n";
        std::vector<std::string> kept;
        for (const std::vector<std::string>& a : asked) {
            for (std::size_t k = 0; k + 1 < a.size(); ++k)
                input += tavo_test::filled(a[k], folder, 0) + "\n";
            kept.push_back(a.back());
        }
        input += "history\n";
        const tavo_test::TavoltRun run = tavo_test::run_tavolt(tree, input);
        EXPECT_EQ(run.exit_code, 0);
        const std::string heading = "Command history:\n";
        std::size_t at = run.shown.rfind(heading);
        ASSERT_NE(at, std::string::npos) << run.shown;
        at += heading.size();
        if (run.shown.compare(at, 14, "clear_history\n") == 0) at += 14;
        std::vector<std::string> listed;
        for (std::size_t k = 0; k < kept.size(); ++k) {
            const std::size_t end = run.shown.find("\n", at);
            listed.push_back(with_folder_as_at(run.shown.substr(at, end - at), folder));
            at = end + 1;
        }
        EXPECT_EQ(listed, kept) << run.shown.substr(run.shown.rfind(heading), 600);
    }
}

INSTANTIATE_TEST_SUITE_P(Console, AskedAnswers,
                         ::testing::ValuesIn(tavo_test::sweep_parts(
                             all_rows().size(), tavo_test::sampled_part_rows(kRowsPerPart))),
                         tavo_test::sweep_part_name);

}  // namespace
}  // namespace asked_answers
