// What a scripted console session writes is written in blocks: these runs check what a reader
// of its output sees, where the order of the two streams, the end of the run or a question
// asked could lose or move text.
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/session_options.h"
#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

extern char** environ;

namespace {

const std::string kTitle = "TAVO LT 5.40\n";

// Many more rows than one block of output holds, so that some are written while the rest are
// still kept when the run goes on.
constexpr int kRows = 5000;
const std::string kRowLoop =
    "int i; for (i = 0; i < " + std::to_string(kRows) + "; i++) printf(\"row %d\\n\", i)\n";

std::string rows_shown() {
    std::string rows;
    for (int k = 0; k < kRows; ++k) rows += "row " + std::to_string(k) + "\n";
    return rows;
}

// Where shown first parts from expected, with some text of each around it; empty when they are
// the same (a whole run's text is too long to read in a failure).
std::string first_difference(const std::string& shown, const std::string& expected) {
    if (shown == expected) return {};
    std::size_t at = 0;
    while (at < shown.size() && at < expected.size() && shown[at] == expected[at]) ++at;
    const std::size_t from = at > 60 ? at - 60 : 0;
    return "at byte " + std::to_string(at) + " of " + std::to_string(shown.size()) + ": shown [" +
           shown.substr(from, 120) + "] where [" + expected.substr(from, 120) + "]";
}

// Lines on standard output and messages on standard error, in the one file they share: each
// message right after the line written before it, all the way through a run far longer than a
// block.
TEST(ConsoleOutput, LinesAndMessagesShareOneFileInTheOrderWritten) {
    tavo_test::TempTree tree;
    std::string typed;
    std::string expected = kTitle;
    for (int k = 0; k < 1500; ++k) {
        const std::string n = std::to_string(k);
        typed += "print \"line " + n + "\"\nno_such_name_" + n + "\n";
        expected += "line " + n + "\nTAVO LT: Error while compiling: \nUnknown name no_such_name_" +
                    n + " [OK] OK\n";
    }
    const tavo_test::TavoltRun run = tavo_test::run_tavolt(tree, typed);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(first_difference(run.shown, expected), "");
}

// However the run ends, or hands its output to a program it starts, nothing written before is
// lost or comes after what was written later.
TEST(ConsoleOutput, EveryWayARunEndsOrStartsAProgramShowsAllItWroteInOrder) {
    tavo_test::TempTree tree;
    const std::string base = tree.base().string();
    // The watcher ends the program with a signal once the program has written the flag file,
    // which it does after its rows, busy in an endless loop from then on.
    tree.write_file("watch.sh", "while [ ! -s '" + base + "/flag' ]; do sleep 0.01; done\n" +
                                    "kill -TERM $PPID\n");
    tree.write_file("child.sh", "echo 'said by the child'\n");
    const std::string flag =
        "int h, r; h = fopen(\"" + base + "/flag\", \"w\"); r = fprintf(h, \"x\"); r = fclose(h)\n";
    struct Case {
        const char* name;
        std::string before;  // typed before the rows
        std::string after;   // and after them
        int exit_code;
        std::string shown_after;  // shown after the rows
    };
    const Case cases[] = {
        {"the end of the input", "", "", 0, ""},
        {"exit", "", "exit\nprint \"not run\"\n", 0, ""},
        {"a program started, waited for", "",
         "run_program \"sh " + base + "/child.sh\" -1\nprint \"after the child\"\n", 0,
         "said by the child\nafter the child\n"},
        {"a signal that ends it while it works", "run_program \"sh " + base + "/watch.sh\" 0\n",
         flag + "while (1) {}\nprint \"not run\"\n", 128 + SIGTERM, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(tree.base() / "flag");
        const tavo_test::TavoltRun run =
            tavo_test::run_tavolt_in_tree(tree, c.before + kRowLoop + c.after, 100);
        EXPECT_EQ(run.exit_code, c.exit_code);
        const std::string expected = kTitle + rows_shown() + c.shown_after;
        // The shell that ran a program a signal ended says so after all it wrote.
        EXPECT_EQ(
            first_difference(c.exit_code == 0 ? run.shown : run.shown.substr(0, expected.size()),
                             expected),
            "");
    }
}

// The program started on pipes, as a program that drives it answers what it asks: the question
// must have come through the pipe, after everything written before it, while the program waits.
class PipedSession {
public:
    PipedSession() {
        int in[2];
        int out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> env = {"TAVO_UI=console"};
        const std::string sanitizer = tavo_test::session_sanitizer_settings();
        if (!sanitizer.empty()) {
            const char* given = std::getenv("ASAN_OPTIONS");
            env.push_back("ASAN_OPTIONS=" + std::string(given != nullptr ? given : "") + ":" +
                          sanitizer);
        }
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string name = std::string(*e).substr(0, std::string(*e).find('=') + 1);
            if (name != "TAVO_UI=" && (sanitizer.empty() || name != "ASAN_OPTIONS=")) {
                env.emplace_back(*e);
            }
        }
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        char program[] = TAVO_INSTALL_DIR "/tavolt";
        char* argv[] = {program, nullptr};
        if (posix_spawn(&pid_, program, &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        to_ = in[1];
        from_ = out[0];
    }
    ~PipedSession() {
        if (to_ >= 0) ::close(to_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (from_ >= 0) ::close(from_);
    }
    PipedSession(const PipedSession&) = delete;
    PipedSession& operator=(const PipedSession&) = delete;

    bool started() const { return pid_ > 0; }
    void type(const std::string& lines) const {
        for (std::size_t at = 0; at < lines.size();) {
            const ssize_t n = ::write(to_, lines.data() + at, lines.size() - at);
            if (n <= 0) return;
            at += static_cast<std::size_t>(n);
        }
    }
    // Reads until text has shown; false when the program ended first, or wrote nothing for two
    // minutes (it waits for the answer with the question still unwritten).
    bool read_until(const std::string& text) {
        while (shown_.find(text) == std::string::npos) {
            if (!read_some(120000)) return false;
        }
        return true;
    }
    // Ends the input and reads what is left; the program's exit status.
    int finish() {
        ::close(to_);
        to_ = -1;
        while (read_some(-1)) {
        }
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const std::string& shown() const { return shown_; }

private:
    bool read_some(int wait_ms) {
        pollfd pfd{from_, POLLIN, 0};
        if (::poll(&pfd, 1, wait_ms) <= 0) return false;
        char chunk[4096];
        const ssize_t n = ::read(from_, chunk, sizeof chunk);
        if (n <= 0) return false;
        shown_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }
    pid_t pid_ = -1;
    int to_ = -1;
    int from_ = -1;
    std::string shown_;
};

TEST(ConsoleOutput, AQuestionShowsAfterAllWrittenBeforeItWhileTheProgramWaitsForItsAnswer) {
    struct Case {
        const char* name;
        const char* asks;      // the line that asks
        const char* question;  // what it asks
        const char* answer;
        const char* shown_after;  // shown after the question once answered
    };
    const Case cases[] = {
        {"a procedure's prompt", "int k; prompt(k, \"K: \"); printf(\"K [%d]\\n\", k)\n", "K: \n",
         "7\n", "K [7]\n"},
        {"a file dialog", "open_lens_dialog\n", "Open lens file: file name?\n", "\n",
         "No answer to \"Open lens file: file name?\": the command is cancelled\nCancelled\n"},
    };
    // A program that ends while the test still types is no reason for the test to end.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tavo_test::TempTree tree;
        PipedSession session;
        ASSERT_TRUE(session.started());
        session.type(kRowLoop + c.asks);
        ASSERT_TRUE(session.read_until(c.question))
            << "the program waits without having written its question; it showed "
            << session.shown().size() << " bytes";
        EXPECT_EQ(first_difference(session.shown(), kTitle + rows_shown() + c.question), "");
        session.type(std::string(c.answer) + "print \"done\"\n");
        EXPECT_EQ(session.finish(), 0);
        EXPECT_EQ(first_difference(session.shown(),
                                   kTitle + rows_shown() + c.question + c.shown_after + "done\n"),
                  "");
    }
    std::signal(SIGPIPE, previous);
}

}  // namespace
