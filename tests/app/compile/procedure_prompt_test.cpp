// A user's procedure that asks for the value of one of its parameters with prompt(), compiled by
// the built program from the user's source and run in fresh processes, each placed at its own
// addresses: the answer lands whole in the parameter every run, whatever the argument was, and
// the question leaves no value shown behind it.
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

// ptext shows its text before and after the question; twice_abc passes it the same written text
// on each call; outer hands its own text parameter on; the others ask into a number or a char.
const char* const kSource = R"(procedure ptext
  param s text
  body "printf(\"BEFORE [%s]\\n\", s);"
  body "prompt(s, \"Proc name: \");"
  body "printf(\"INPROC [%s]\\n\", s);"
procedure twice_abc
  body "ptext \"abc\";"
procedure outer
  param t text
  body "ptext t; printf(\"OUTER [%s]\\n\", t);"
procedure pint
  param n int
  body "prompt(n, \"Int: \"); printf(\"INT [%d]\\n\", n);"
procedure pdbl
  param x double
  body "prompt(x, \"Dbl: \"); printf(\"DBL [%.3f]\\n\", x);"
procedure pchr
  param c char
  body "prompt(c, \"Chr: \"); printf(\"CHR [%c]\\n\", c);"
)";

struct Case {
    const char* lines;                  // the call and the answer typed to its question
    std::vector<const char*> expected;  // what the procedure shows, in this order
};

const Case kCases[] = {
    {"ptext\nhello\n", {"BEFORE []", "Proc name: ", "INPROC [hello]"}},
    {"ptext \"abc\"\nhello\n", {"BEFORE [abc]", "Proc name: ", "INPROC [hello]"}},
    {"ptext ?\nasked\nhello\n", {"Enter s:", "BEFORE [asked]", "Proc name: ", "INPROC [hello]"}},
    // The written text is copied each call: the first answer does not become the second
    // call's text, nor is an answer cut at the written text's length.
    {"twice_abc\nlonger_than_abc\ntwice_abc\nsecond\n",
     {"BEFORE [abc]", "Proc name: ", "INPROC [longer_than_abc]", "BEFORE [abc]",
      "Proc name: ", "INPROC [second]"}},
    {"outer \"q\"\nnested\n", {"BEFORE [q]", "Proc name: ", "INPROC [nested]", "OUTER [nested]"}},
    {"outer\nnested\n", {"BEFORE []", "Proc name: ", "INPROC [nested]", "OUTER [nested]"}},
    // A text variable of the caller takes the answer through the parameter.
    {"char nm[40]; strcpy(nm, \"xy\"); ptext nm; printf(\"CALLER [%s]\\n\", nm)\nhello\n",
     {"BEFORE [xy]", "Proc name: ", "INPROC [hello]", "CALLER [hello]"}},
    // One too small for it refuses the answer instead of keeping a part of it.
    {"char sm[4]; ptext sm; printf(\"CALLER [%s]\\n\", sm)\nhello\n",
     {"BEFORE []", "Proc name: ", "The text must not have more than 3 characters"}},
    {"char g[30]; prompt(g, \"Line: \"); printf(\"LINE [%s]\\n\", g)\nhello\n",
     {"Line: ", "LINE [hello]"}},
    {"pint\n42\n", {"Int: ", "INT [42]"}},
    {"pint 3\n7\n", {"Int: ", "INT [7]"}},
    {"pdbl\n2.5\n", {"Dbl: ", "DBL [2.500]"}},
    {"pchr\n65\n", {"Chr: ", "CHR [A]"}},
    // A character typed alone, or quoted as a name, is that character.
    {"pchr\nx\n", {"Chr: ", "CHR [x]"}},
    {"pchr\n\"q\"\n", {"Chr: ", "CHR [q]"}},
    // A variable that cannot take an answer is not asked, and the call's value says so.
    {"double arr[3]; prompt(arr, \"A: \")\n", {"Value: -189"}},
};

TEST(ProcedurePrompt, AnAnswerAskedIntoAParameterIsTakenWholeInEveryRun) {
    Installation install;
    {
        fs::create_directories(install.tree.data() / "kpl");
        std::ofstream(install.tree.data() / "kpl/mine.kpl", std::ios::binary) << kSource;
    }
    const std::string compiled = install.run("compile 1 100\n");
    ASSERT_THAT(compiled, HasSubstr("Compile complete")) << compiled;
    std::string lines;
    for (const Case& c : kCases) lines += c.lines;
    // A fresh process each run: a value read from memory the program did not set would differ
    // between them.
    for (int run = 0; run < 20; ++run) {
        const std::string seen = install.run(lines);
        std::size_t at = 0;
        for (const Case& c : kCases) {
            for (const char* part : c.expected) {
                const std::size_t found = seen.find(part, at);
                EXPECT_NE(found, std::string::npos)
                    << "run " << run << ": " << c.lines << "lacks " << part << " in\n"
                    << seen;
                if (found != std::string::npos) at = found + std::string(part).size();
            }
        }
        // No answer ran as a command, and the too small text kept nothing of its answer.
        EXPECT_THAT(seen, Not(HasSubstr("Unknown name"))) << "run " << run << ": " << seen;
        EXPECT_THAT(seen, Not(HasSubstr("damaged"))) << "run " << run << ": " << seen;
        EXPECT_THAT(seen, Not(HasSubstr("CALLER [hel]"))) << "run " << run << ": " << seen;
        // A question answered shows no value of its own after it: prompt()'s 0 would cover the
        // question's text, and says nothing the answer does not.
        EXPECT_THAT(seen, Not(HasSubstr(": \nValue: 0"))) << "run " << run << ": " << seen;
        if (HasFailure()) break;
    }
}

}  // namespace

namespace {

// A parameter written with a default takes it when a call leaves it out (or gives '*'), from a
// typed line and from another procedure, and is asked for where the call gives '?'; one without
// a default is 0 (an empty text).
TEST(ProcedurePrompt, AParameterLeftOutTakesItsDefault) {
    Installation install;
    {
        fs::create_directories(install.tree.data() / "kpl");
        std::ofstream(install.tree.data() / "kpl/defaults.kpl", std::ios::binary)
            << "procedure pdef\n"
               "  param s int default=6\n"
               "  param x double default=2.5\n"
               "  body \"printf(\\\"DEF [%d %.2f]\\\\n\\\", s, x);\"\n"
               "procedure pcaller\n"
               "  body \"pdef;\"\n"
               "procedure pnone\n"
               "  param n int\n"
               "  body \"printf(\\\"NONE [%d]\\\\n\\\", n);\"\n"
               "procedure ptdef\n"
               "  param s text default=\"left out\"\n"
               "  param w text default=word\n"
               "  body \"printf(\\\"TDEF [%s|%s]\\\\n\\\", s, w);\"\n";
    }
    const std::string compiled = install.run("compile 1 100\n");
    ASSERT_THAT(compiled, HasSubstr("Compile complete")) << compiled;
    const struct {
        const char* call;
        const char* shown;
    } cases[] = {
        {"pdef", "DEF [6 2.50]"},
        {"pdef 3", "DEF [3 2.50]"},
        {"pdef * 1.5", "DEF [6 1.50]"},
        {"pdef(4)", "DEF [4 2.50]"},
        {"pcaller", "DEF [6 2.50]"},
        // A '?' asks for it all the same; one before it leaves it to its default.
        {"pdef ? 1.5\n9", "DEF [9 1.50]"},
        {"pdef * ?\n0.5", "DEF [6 0.50]"},
        {"pdef ?\n8", "DEF [8 2.50]"},
        {"pnone", "NONE [0]"},
        // A text parameter's default is written as its text, quoted or as one word.
        {"ptdef", "TDEF [left out|word]"},
        {"ptdef \"given\"", "TDEF [given|word]"},
        {"ptdef * \"x\"", "TDEF [left out|x]"},
    };
    std::string lines;
    for (const auto& c : cases) lines += std::string(c.call) + "\nprint \"NEXT\"\n";
    const std::string seen = install.run(lines);
    std::size_t at = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        const std::size_t next = seen.find("NEXT", at);
        ASSERT_NE(next, std::string::npos) << seen;
        EXPECT_THAT(seen.substr(at, next - at), HasSubstr(c.shown)) << seen;
        at = next + 4;
    }
}

}  // namespace
