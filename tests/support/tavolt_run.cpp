#include "tests/support/tavolt_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "tests/support/session_options.h"
#include "tests/support/sweep_parts.h"

namespace tavo_test {

namespace {

extern "C" char** environ;

// What the program's exit means to a test, as a shell gives it: its code, 128 and the number of a
// signal that ended it, 124 when it was stopped for not ending within its limit.
int waited_for(pid_t pid, int seconds) {
    int status = 0;
    // A program that never ends by itself (a loop that spins) is stopped, and the test fails on
    // its exit code, rather than hanging until ctest gives up on the whole program. The limit is
    // watched through a descriptor of the process, so nothing polls: where the kernel has none,
    // ctest's own limit stands in.
    const int watch = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    bool stopped = false;
    if (watch >= 0) {
        pollfd ended{watch, POLLIN, 0};
        int ready = 0;
        do {
            ready = poll(&ended, 1, seconds * 1000);
        } while (ready < 0 && errno == EINTR);
        if (ready == 0) {
            stopped = true;
            kill(pid, SIGTERM);
            do {
                ready = poll(&ended, 1, 10 * 1000);
            } while (ready < 0 && errno == EINTR);
            if (ready == 0) kill(pid, SIGKILL);
        }
        close(watch);
    }
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (stopped) return 124;
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The ASAN_OPTIONS setting a session or a built tool starts with: the test's own options, then
// the session's ("" where the program carries no sanitizers).
std::string session_asan_setting() {
    const std::string added = session_sanitizer_settings();
    if (added.empty()) return added;
    const char* const asan = std::getenv("ASAN_OPTIONS");
    return "ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":" + added;
}

// The program started directly, with no shell or `timeout` between: the suite starts it
// thousands of times, and those two were two more programs started each time.
int spawned(const std::vector<std::string>& argv, const std::filesystem::path* folder,
            const std::filesystem::path& input, const std::filesystem::path& output, int seconds) {
    std::vector<std::string> settings{"TAVO_UI=console"};
    const std::string sanitizer = session_asan_setting();
    if (!sanitizer.empty()) settings.push_back(sanitizer);
    std::vector<char*> env;
    for (std::string& s : settings) env.push_back(s.data());
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        if (entry.rfind("TAVO_UI=", 0) == 0) continue;
        if (!sanitizer.empty() && entry.rfind("ASAN_OPTIONS=", 0) == 0) continue;
        env.push_back(*e);
    }
    env.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> arg;
    for (std::string& a : args) arg.push_back(a.data());
    arg.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (folder != nullptr) posix_spawn_file_actions_addchdir_np(&actions, folder->c_str());
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, arg[0], &actions, nullptr, arg.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(failed, 0) << "the console program could not be started: " << std::strerror(failed);
    return failed != 0 ? -1 : waited_for(pid, seconds);
}

TavoltRun run(const TempTree& tree, const std::string& lines, const std::filesystem::path* folder,
              int seconds, const std::vector<std::string>& arguments = {},
              const char* program = TAVO_INSTALL_DIR "/tavolt") {
    const auto input = tree.write_file("lines.txt", lines);
    const std::filesystem::path output = tree.base() / "out.txt";
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const int exit_code = spawned(argv, folder, input, output, seconds);
    // Its input ends, so nothing but a program that spins runs that long.
    EXPECT_NE(exit_code, 124) << "the console program did not end within its limit: stopped";
    return {exit_code, read_file(output)};
}

}  // namespace

// Where the program carries the sanitizers, a session is short and starts afresh: a small
// quarantine of freed memory still finds a block used after it was freed, where the full one
// only makes the session touch fresh memory it never gives back, and eight frames name where
// a block was taken. Leaks are looked for in the first session a test program starts and in
// every eighth after it, a fixed sample; the test programs themselves look for theirs always.
std::string session_sanitizer_options() {
    const std::string added = session_sanitizer_settings();
    return added.empty() ? added : "ASAN_OPTIONS=\"$ASAN_OPTIONS:" + added + "\" ";
}

std::string session_sanitizer_settings() {
    if (!sanitizer_build()) return {};
    static int sessions = 0;
    const bool leaks = sessions++ % 8 == 0;
    return std::string("quarantine_size_mb=16:malloc_context_size=8:") +
           (leaks ? "detect_leaks=1" : "detect_leaks=0");
}

std::vector<std::string> session_command(std::vector<std::string> argv) {
    const std::string sanitizer = session_asan_setting();
    if (!sanitizer.empty()) argv.insert(argv.begin(), {"env", sanitizer});
    return argv;
}

TavoltRun run_tavolt(const TempTree& tree, const std::string& lines) {
    return run(tree, lines, nullptr, 300);
}

TavoltRun run_tavolt_in_tree(const TempTree& tree, const std::string& lines, int seconds) {
    return run(tree, lines, &tree.base(), seconds);
}

// The limits are the shell's own (`ulimit`), so this run alone goes through one; the program
// replaces it (exec), so the exit code and the limit are the program's.
TavoltRun run_tavolt_limited(const TempTree& tree, const std::string& lines,
                             const std::string& limits, int seconds) {
    return run(tree, lines, &tree.base(), seconds,
               {"-c", limits + " && exec '" TAVO_INSTALL_DIR "/tavolt'"}, "/bin/sh");
}

TavoltRun run_tavolt_with_arguments(const TempTree& tree, const std::string& lines,
                                    const std::vector<std::string>& arguments, int seconds) {
    return run(tree, lines, &tree.base(), seconds, arguments);
}

std::string shown_between(const std::string& shown, const std::string& from,
                          const std::string& to) {
    const std::size_t a = shown.find(from);
    if (a == std::string::npos) return "(none: " + from + ")";
    const std::size_t b = shown.find(to, a + from.size());
    return shown.substr(a + from.size(),
                        b == std::string::npos ? std::string::npos : b - a - from.size());
}

std::string values_shown_after(const std::string& shown, const std::string& mark) {
    const std::size_t at = shown.find(mark);
    if (at == std::string::npos) return {};
    std::string out;
    for (std::size_t p = shown.find("Value: ", at); p != std::string::npos;
         p = shown.find("Value: ", p + 1)) {
        const std::size_t end = shown.find('\n', p);
        out += shown.substr(p + 7, end - p - 7) + ";";
    }
    return out;
}

int times_shown(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

namespace {

std::string case_mark(std::size_t k) {
    return "w_case " + std::to_string(k);
}

}  // namespace

std::string lines_marked_by_case(const std::string& before,
                                 const std::vector<std::string>& case_lines) {
    std::string typed = before;
    for (std::size_t k = 0; k < case_lines.size(); ++k)
        typed += "print \"" + case_mark(k) + "\"\n" + case_lines[k];
    return typed + "print \"w_case end\"\n";
}

std::vector<std::string> shown_by_mark(const std::string& shown, std::size_t cases) {
    std::vector<std::string> parts;
    for (std::size_t k = 0; k < cases; ++k) {
        parts.push_back(shown_between(shown, case_mark(k) + "\n",
                                      k + 1 < cases ? case_mark(k + 1) + "\n" : "w_case end\n"));
    }
    return parts;
}

std::vector<std::string> shown_by_case(const TempTree& tree, const std::string& before,
                                       const std::vector<std::string>& case_lines, TavoltRun* run) {
    const TavoltRun done = run_tavolt(tree, lines_marked_by_case(before, case_lines));
    EXPECT_EQ(done.exit_code, 0);
    if (run != nullptr) *run = done;
    return shown_by_mark(done.shown, case_lines.size());
}

std::vector<std::string> files_written(const TempTree& tree) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(tree.base())) {
        const std::string below = fs::relative(e.path(), tree.base()).string();
        if (e.is_directory() || below.rfind("root/", 0) == 0 || below == "lines.txt" ||
            below == "out.txt" || below == "profile.ini" || below == "data/tavo.ini") {
            continue;
        }
        files.push_back(below);
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace tavo_test
