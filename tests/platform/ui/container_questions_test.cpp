// Every command that asks for an argument a line leaves out, asked inside every kind of
// container of lines, in the console program: typed lines, a script entry, a procedure, a block
// of two passes over lines of an entry and of a procedure, an entry run by another, a text run
// from the edit window. Answered (the argument left out or written as '*'), given a line that is
// no answer, or left at the end of the input, the question cancels its own line at most: every
// later line of the container runs (once in each pass), a typed line that was no answer runs
// once after the container, and no file is made but the ones the answers name. Every line the
// history keeps of typed lines, typed again in a fresh session, does what it did.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/container_questions.h"
#include "tests/support/sweep_parts.h"
#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace container_questions {
namespace {

namespace fs = std::filesystem;
using tavo_test::Answered;
using tavo_test::Container;
using tavo_test::QuestionCase;

const std::string kTriplet = "open . \"" TAVO_INSTALL_DIR "/public/len/cooke_triplet.len\" no";

int times_shown(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// Where part stands the n-th time (from 0), or npos.
std::size_t nth(const std::string& text, const std::string& part, int n) {
    std::size_t at = text.find(part);
    for (; n > 0 && at != std::string::npos; --n) at = text.find(part, at + part.size());
    return at;
}

std::string line_of(const std::string& text) {
    return "\n" + text + "\n";
}

std::set<std::string> files_below(const fs::path& folder) {
    std::set<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (e.is_regular_file()) files.insert(fs::relative(e.path(), folder).string());
    }
    return files;
}

struct ContainerRun {
    std::string folder;
    std::string shown;
    std::set<std::string> made;  // files the run made, but the program's own
    int exit_code = -1;
};

// Runs the cases in container c: their lines in the container, the lines typed at their
// questions after what runs it (for each pass), then the lines `after`. Typed lines list the
// history after each case when asked to.
ContainerRun run_cases(Container c, const std::vector<QuestionCase>& cases,
                       const std::vector<std::string>& after, bool list_history = false) {
    tavo_test::TempTree tree;
    const std::string folder = tree.base().string();
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    tree.write_file("data/scp/qs.scp", tavo_test::script_file(c, cases, folder));
    tree.write_file("data/kpl/mine.kpl", tavo_test::procedure_file(c, cases, folder));
    std::vector<std::string> lines = {kTriplet};
    if (c == Container::procedure || c == Container::procedure_block) {
        lines.push_back("compile 1 100");
    }
    if (c == Container::typed) {
        for (const QuestionCase& q : cases) {
            const std::vector<std::string> own = tavo_test::case_lines(q, folder);
            for (std::size_t k = 0; k < own.size(); ++k) {
                lines.push_back(own[k]);
                if (k != 1) continue;
                for (const std::string& t : tavo_test::case_typed(q, 1, folder)) {
                    lines.push_back(t);
                }
            }
            if (!list_history) continue;
            for (const char* listing : {"history", "print \"HEND\"", "clear_history"}) {
                lines.push_back(listing);
            }
        }
    } else if (c == Container::edit_run) {
        for (const QuestionCase& q : cases) {
            std::string text;
            for (const std::string& line : tavo_test::case_lines(q, folder)) text += line + "\n";
            const std::string name = "c" + std::to_string(q.number) + ".txt";
            tree.write_file(name, text);
            lines.push_back("edit_file \"" + folder + "/" + name + "\"");
            lines.push_back("edit_select_all");
            lines.push_back("edit_run");
            for (const std::string& t : tavo_test::case_typed(q, 1, folder)) lines.push_back(t);
        }
    } else {
        lines.push_back(tavo_test::container_call(c));
        for (int pass = 1; pass <= tavo_test::passes_of(c); ++pass) {
            for (const QuestionCase& q : cases) {
                for (const std::string& t : tavo_test::case_typed(q, pass, folder)) {
                    lines.push_back(t);
                }
            }
        }
    }
    for (const std::string& line : after) lines.push_back(tavo_test::filled(line, folder, 0));
    std::string input;
    for (const std::string& line : lines) input += line + "\n";
    const std::set<std::string> before = files_below(tree.base());
    const tavo_test::TavoltRun run = tavo_test::run_tavolt(tree, input);
    ContainerRun out{folder, run.shown, {}, run.exit_code};
    for (const std::string& f : files_below(tree.base())) {
        const bool own = f == "lines.txt" || f == "out.txt" || f == "data/tavo.ini" ||
                         f.rfind("data/bin/amo/", 0) == 0;
        if (!own && before.count(f) == 0) out.made.insert(f);
    }
    return out;
}

// Every later line of the container ran once in each pass, in order; an answered question shows
// what its command did, one that took no answer does not; each typed line that was no answer
// ran once, after the container (after its own line, where the container is the typed line).
void expect_each_line_once(Container c, const std::vector<QuestionCase>& cases,
                           const std::string& shown, const std::string& end_mark) {
    const int passes = tavo_test::passes_of(c);
    std::size_t previous = 0;
    for (const QuestionCase& q : cases) {
        SCOPED_TRACE(q.command->name + " case " + std::to_string(q.number));
        const std::string a = line_of(q.before()), b = line_of(q.after());
        ASSERT_EQ(times_shown(shown, a), passes) << shown;
        ASSERT_EQ(times_shown(shown, b), passes) << shown;
        EXPECT_GT(shown.find(a), previous) << shown;
        previous = shown.find(b);
        for (int p = 0; p < passes; ++p) {
            const std::size_t from = nth(shown, a, p), to = nth(shown, b, p);
            ASSERT_LT(from, to) << shown;
            const std::string between = shown.substr(from, to + 1 - from);
            const bool answered =
                q.answered == Answered::typed_answer || q.answered == Answered::star;
            if (!q.took().empty()) {
                EXPECT_EQ(between.find(q.took()) != std::string::npos, answered) << between;
            }
            if (q.answered != Answered::no_answer) continue;
            const std::string held = line_of(q.held(p + 1));
            EXPECT_EQ(times_shown(shown, held), 1) << held << shown;
            const std::size_t ran = shown.find(held);
            if (c == Container::typed) {
                EXPECT_TRUE(ran > from && ran < to) << held << between;
            } else if (c == Container::edit_run) {
                EXPECT_GT(ran, to) << held << shown;
            } else {
                EXPECT_GT(ran, shown.rfind(line_of(cases.back().after()))) << held << shown;
                EXPECT_LT(ran, shown.find(end_mark)) << held << shown;
            }
        }
    }
    for (const char* wrong : {"rror while compiling", "incomplete", "Value: ", "Too many"}) {
        EXPECT_EQ(shown.find(wrong), std::string::npos) << wrong << "\n" << shown;
    }
}

std::set<std::string> named_files(const std::vector<QuestionCase>& cases) {
    std::set<std::string> named;
    for (const QuestionCase& q : cases) {
        if (!q.file().empty()) named.insert(q.file());
    }
    return named;
}

// The lines the typed lines' history listed, from each listing between its heading and HEND.
std::vector<std::string> history_of(const std::string& shown) {
    std::vector<std::string> lines;
    const std::string heading = "Command history:\n";
    for (std::size_t at = shown.find(heading); at != std::string::npos;
         at = shown.find(heading, at + 1)) {
        const std::size_t end = shown.find(line_of("HEND"), at);
        std::istringstream listed(shown.substr(at + heading.size(), end - at - heading.size()));
        for (std::string line; std::getline(listed, line);) {
            if (line != "clear_history") lines.push_back(line);
        }
    }
    return lines;
}

// What a run did, line by line, with its folder written as '@': the marks, the surfaces gone to,
// the settings shown, the entries run, the glasses set, the files saved.
std::vector<std::string> effects_of(const std::string& shown, const std::string& folder) {
    static const std::regex effect(
        "[ABH][0-9]+(p[0-9])?|CURRENT SURFACE [0-9]+|Designer = .*|IN-E|N-SF6|.* saved");
    std::vector<std::string> effects;
    const std::size_t first = shown.find(line_of("A1"));
    std::istringstream lines(first != std::string::npos ? shown.substr(first) : std::string());
    for (std::string line; std::getline(lines, line);) {
        if (!std::regex_match(line, effect)) continue;
        for (std::size_t at = line.find(folder); at != std::string::npos; at = line.find(folder)) {
            line.replace(at, folder.size(), "@");
        }
        effects.push_back(line);
    }
    return effects;
}

TEST(ContainerQuestions, TheTableHoldsEveryCommandThatAsks) {
    const std::vector<std::string> names = tavo_test::commands_that_ask();
    EXPECT_GE(names.size(), 5u);
    for (const std::string& name : names) {
        EXPECT_NE(tavo_test::asking_command(name), nullptr) << name << " has no answers here";
    }
}

// A group of cases in one kind of container: one run of the program. The runs of a table of
// cases are cut into parts that run side by side (tests/support/sweep_parts.h), every run in
// either build.
struct GroupRun {
    std::vector<QuestionCase> group;
    Container container = Container::entry;
};

// Each group of the cases (as a script entry holds them) in each kind of container, or in those
// that run many lines only (no typed line, no text run from the edit window).
std::vector<GroupRun> group_runs(const std::vector<QuestionCase>& cases, bool every_container) {
    std::vector<GroupRun> runs;
    for (const std::vector<QuestionCase>& group : tavo_test::case_groups(cases))
        for (const Container c : tavo_test::kContainers) {
            if (every_container || (c != Container::typed && c != Container::edit_run)) {
                runs.push_back({group, c});
            }
        }
    return runs;
}

std::vector<GroupRun> answered_runs() {
    return group_runs(tavo_test::answered_cases(), true);
}

constexpr std::size_t kAnsweredRunsPerPart = 2;

class AnsweredInEachContainer : public ::testing::TestWithParam<tavo_test::SweepPart> {};

// Answered, given a line that is no answer, or with '*' written and answered, in each kind of
// container: one run of the program for each group of cases a script entry holds.
TEST_P(AnsweredInEachContainer, EveryLaterLineRunsOnceAndEveryLineThatWasNoAnswerRunsOnce) {
    const std::vector<GroupRun> runs = answered_runs();
    const tavo_test::SweepPart part = GetParam();
    for (std::size_t i = part.first; i < part.first + part.count && i < runs.size(); ++i) {
        const std::vector<QuestionCase>& cases = runs[i].group;
        const Container c = runs[i].container;
        SCOPED_TRACE(tavo_test::container_name(c));
        SCOPED_TRACE("cases from " + std::to_string(cases.front().number));
        const ContainerRun run = run_cases(c, cases, {"print \"T\""}, true);
        EXPECT_EQ(run.exit_code, 0);
        expect_each_line_once(c, cases, run.shown, line_of("T"));
        EXPECT_EQ(run.made, named_files(cases)) << run.shown;
        if (c == Container::nested_entry) {
            EXPECT_EQ(times_shown(run.shown, line_of("O1")), 1) << run.shown;
        }
        if (c != Container::typed) continue;
        // Typed again in a fresh session, the lines the history kept do what they did.
        const std::vector<std::string> kept = history_of(run.shown);
        ASSERT_FALSE(kept.empty()) << run.shown;
        tavo_test::TempTree tree;
        const std::string folder = tree.base().string();
        tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
        tree.write_file("data/scp/qs.scp", tavo_test::script_file(c, cases, folder));
        std::string again;
        for (std::string line : kept) {
            for (std::size_t at = line.find(run.folder); at != std::string::npos;
                 at = line.find(run.folder)) {
                line.replace(at, run.folder.size(), folder);
            }
            again += line + "\n";
        }
        const tavo_test::TavoltRun replay = tavo_test::run_tavolt(tree, again);
        EXPECT_EQ(replay.exit_code, 0);
        for (const char* wrong :
             {"rror while compiling", "Unexpected text", "Too many", "Syntax error", "Value: "}) {
            EXPECT_EQ(replay.shown.find(wrong), std::string::npos) << wrong << "\n" << again;
        }
        EXPECT_EQ(effects_of(replay.shown, folder), effects_of(run.shown, run.folder)) << again;
        for (const std::string& f : named_files(cases)) {
            EXPECT_TRUE(fs::exists(tree.base() / f)) << f << "\n" << again;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Console, AnsweredInEachContainer,
                         ::testing::ValuesIn(tavo_test::sweep_parts(answered_runs().size(),
                                                                    kAnsweredRunsPerPart)),
                         tavo_test::sweep_part_name);

// A text answered with quotes and backslashes in it is kept in the history as the command line
// reads it back, also where the history keeps the command rewritten (a setting by its word):
// typed again in a fresh session, the line sets what the answers set.
TEST(ContainerQuestions, AnAnsweredTextIsKeptSoThatItReadsBack) {
    const std::string lines =
        "set_setting\n18\n\"A\\\"b\\\\c\"\nset_setting 44\n\"q\\\"\"\nhistory\nprint \"HEND\"\n"
        "show_setting Designer\nshow_setting Address1\n";
    const auto run = [](const std::string& input) {
        tavo_test::TempTree tree;
        tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
        return tavo_test::run_tavolt(tree, input);
    };
    const tavo_test::TavoltRun first = run(lines);
    EXPECT_NE(first.shown.find("\nDesigner = A\"b\\c\nAddress1 = q\"\n"), std::string::npos)
        << first.shown;
    std::string again;
    for (const std::string& line : history_of(first.shown)) again += line + "\n";
    ASSERT_NE(again.find("set_setting Address1"), std::string::npos) << first.shown;
    const tavo_test::TavoltRun replay =
        run(again + "show_setting Designer\nshow_setting Address1\n");
    EXPECT_NE(replay.shown.find("\nDesigner = A\"b\\c\nAddress1 = q\"\n"), std::string::npos)
        << again << replay.shown;
    EXPECT_EQ(replay.shown.find("rror"), std::string::npos) << again << replay.shown;
}

// Left at the end of the input, the questions of the container's cases take no answer: each
// group of cases in each kind of container that runs many lines.
std::vector<GroupRun> runs_at_the_end_of_the_input() {
    return group_runs(tavo_test::unanswered_cases(), false);
}

constexpr std::size_t kEndRunsPerPart = 2;

class TheEndOfTheInputInAContainer : public ::testing::TestWithParam<tavo_test::SweepPart> {};

// Inside each kind of container that runs many lines: the questions that come after the input
// has ended take no answer, and the lines typed before that were no answer run once after the
// container: no change is saved or dropped by an answer nobody gave, and the program ends only
// once nothing is left to run.
TEST_P(TheEndOfTheInputInAContainer, IsNoAnswerAndTheLinesTypedBeforeItRun) {
    const std::vector<GroupRun> runs = runs_at_the_end_of_the_input();
    const tavo_test::SweepPart part = GetParam();
    for (std::size_t i = part.first; i < part.first + part.count && i < runs.size(); ++i) {
        const auto& [group, c] = runs[i];
        SCOPED_TRACE(tavo_test::container_name(c));
        SCOPED_TRACE("cases from " + std::to_string(group.front().number));
        const ContainerRun run =
            run_cases(c, group, {"print \"HELD\"", "save_as \"@\" \"held\"", "rd 50 1"});
        EXPECT_EQ(run.exit_code, 0);
        expect_each_line_once(c, group, run.shown, "");
        EXPECT_EQ(times_shown(run.shown, line_of("HELD")), 1) << run.shown;
        EXPECT_GT(run.shown.find(line_of("HELD")), run.shown.rfind(line_of(group.back().after())))
            << run.shown;
        EXPECT_EQ(run.made, std::set<std::string>{"held.len"}) << run.shown;
        // The lens changed by the last line is asked about at the end: no answer, no save.
        EXPECT_NE(run.shown.find("Save it? [Yes/No/Cancel] Cancel"), std::string::npos)
            << run.shown;
    }
}

INSTANTIATE_TEST_SUITE_P(Console, TheEndOfTheInputInAContainer,
                         ::testing::ValuesIn(tavo_test::sweep_parts(
                             runs_at_the_end_of_the_input().size(), kEndRunsPerPart)),
                         tavo_test::sweep_part_name);

// The sanitizer build's sample of the commands that meet the end of the input alone: every way
// of asking, beside every fourth command.
constexpr std::size_t kAloneSampleStride = 4;
// The sample's rows lie mostly at the table's start, where each way of asking first comes in:
// parts as short in either build spread them over the sanitizer build's shards.
constexpr std::size_t kAloneCasesPerPart = 8;

class TheEndOfTheInputAlone : public ::testing::TestWithParam<tavo_test::SweepPart> {};

// Typed, or run from the edit window alone, each command meets the end of the input itself: a
// session of its own for each, which the sanitizer build runs for a fixed sample of the commands
// drawn over the whole table, every way of asking among them.
TEST_P(TheEndOfTheInputAlone, IsNoAnswerAndNothingIsMade) {
    const std::vector<QuestionCase> cases = tavo_test::unanswered_cases();
    for (const QuestionCase& q :
         tavo_test::rows_of(cases, GetParam(), kAloneSampleStride, tavo_test::asking_class)) {
        for (const Container c : {Container::typed, Container::edit_run}) {
            SCOPED_TRACE(q.command->name + " / " + tavo_test::container_name(c));
            const ContainerRun run = run_cases(c, {q}, {});
            EXPECT_EQ(run.exit_code, 0);
            expect_each_line_once(c, {q}, run.shown, "");
            EXPECT_NE(run.shown.find("No answer to"), std::string::npos) << run.shown;
            EXPECT_EQ(run.made, std::set<std::string>()) << run.shown;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Console, TheEndOfTheInputAlone,
                         ::testing::ValuesIn(tavo_test::sweep_parts(
                             tavo_test::unanswered_cases().size(), kAloneCasesPerPart)),
                         tavo_test::sweep_part_name);

// A cancelled line inside a loop or a switch goes on where its block goes on: a break or a
// continue leaves the block's lines as its end does, a case's lines are marked after its label,
// and a question of a loop's condition left unanswered, after a pass, ends the loop's line, not
// the run, and never asks for ever. A procedure of several lines ends well after its last line was
// cut; one of a single line is its caller's command, cancelled with the rest of the caller's line.
TEST(ContainerQuestions, ABlockGoesOnWhereItsLinesGoOn) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    tree.write_file(
        "data/scp/qs.scp",
        "*all\n"
        "while (prompt(a, \"N: \") == 0) {\nprint \"DL\"\n}\nprint \"DE\"\n"
        "k = 0\nwhile (k < 3) {\nk = k + 1\nprint \"W\", k\nif (k == 2) {\nbreak\n}\n"
        "gto\nprint \"WX\", k\n}\nprint \"WE\"\n"
        "for (k = 1; k < 4; k++) {\nif (k == 2) continue\ngto\nprint \"C\", k\n}\n"
        "print \"CE\"\n"
        "for (k = 1; k < 4; k++) {\nswitch (k) {\ncase 1:\ngto\nprint \"S1\"\nbreak\n"
        "case 2: print \"S2\"\ngto\nbreak\ndefault:\nprint \"SD\"\n}\nprint \"SK\", k\n}\n"
        "print \"SE\"\n"
        "ptwo; print \"AFTER TWO\"\npone; print \"AFTER ONE\"\nprint \"PE\"\n");
    tree.write_file("data/kpl/mine.kpl",
                    "procedure ptwo\n  body \"print \\\"P0\\\";\"\n  body \"gto;\"\n"
                    "procedure pone\n  body \"gto;\"\n");
    const tavo_test::TavoltRun run =
        tavo_test::run_tavolt(tree, "compile 1 100\n" + kTriplet + "\nscript \"all:qs\"\n3\n");
    EXPECT_EQ(run.exit_code, 0);
    std::size_t at = run.shown.find("opened");
    for (const char* part :
         {"\nDL\n", "\nDE\n", "\nW    1.000000\n", "\nWX    1.000000\n", "\nW    2.000000\n",
          "\nWE\n", "\nC    1.000000\n", "\nC    3.000000\n", "\nCE\n", "\nS1\n",
          "\nSK    1.000000\n", "\nS2\n", "\nSK    2.000000\n", "\nSD\n", "\nSK    3.000000\n",
          "\nSE\n", "\nP0\n", "\nAFTER TWO\n", "\nPE\n"}) {
        const std::size_t found = run.shown.find(part, at);
        EXPECT_NE(found, std::string::npos) << part << "\n" << run.shown;
        if (found != std::string::npos) at = found;
    }
    for (const char* never :
         {"\nWX    2.000000\n", "\nW    3.000000\n", "\nC    2.000000\n", "AFTER ONE"}) {
        EXPECT_EQ(run.shown.find(never), std::string::npos) << never << "\n" << run.shown;
    }
    EXPECT_EQ(times_shown(run.shown, "\nWE\n"), 1) << run.shown;
    EXPECT_EQ(times_shown(run.shown, "\nDL\n"), 1) << run.shown;
    EXPECT_EQ(times_shown(run.shown, "No answer to \"N: \""), 1) << run.shown;
}

}  // namespace
}  // namespace container_questions
