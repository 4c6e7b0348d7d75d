// What a start of the console program costs, from exec to exit: the built tavolt started as the
// tests and a user's scripts start it, one line ("exit") on its input. The time is the wall
// time of a start; the counters are the started program's own CPU time and page faults, which
// is what thousands of starts in the test suite add up.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_process.h"

namespace {

// The started program's environment: the console, and a profile that puts the settings file
// it writes at exit into a temporary data folder.
std::vector<std::string> console_environment(const std::filesystem::path& data) {
    std::vector<std::string> env = {"TAVO_UI=console",
                                    "TAVO_PROFILE=" + (data / "profile.ini").string()};
    for (const char* name : {"PATH", "HOME", "LANG", "LC_ALL", "TMPDIR"}) {
        if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    }
    return env;
}

static void BM_ConsoleStartAndExit(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path data = own_temp_folder("tavo-start-bench");
    std::ofstream(data / "profile.ini") << "[TAVO LT 5.40]\nTVDATA=" << data.string() << "\n";
    const std::string input = (data / "input.txt").string();
    std::ofstream(input) << "exit\n";
    const std::string program = TAVO_INSTALL_DIR "/tavolt";
    const std::vector<std::string> env = console_environment(data);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, 1, 2);

    double cpu_seconds = 0.0;
    double faults = 0.0;
    for (auto _ : state) {
        // Spawned rather than forked, so that copying the bench's own memory is no part of it.
        pid_t child = -1;
        if (::posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) {
            state.SkipWithError("cannot start the program");
            break;
        }
        int status = 0;
        struct rusage usage {};
        pid_t done = -1;
        do {
            done = ::wait4(child, &status, 0, &usage);
        } while (done < 0 && errno == EINTR);
        if (done != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the console program did not start and end cleanly");
            break;
        }
        cpu_seconds += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
        faults += static_cast<double>(usage.ru_minflt + usage.ru_majflt);
    }
    ::posix_spawn_file_actions_destroy(&actions);
    state.counters["program_cpu_ms"] =
        benchmark::Counter(1e3 * cpu_seconds, benchmark::Counter::kAvgIterations);
    state.counters["page_faults"] = benchmark::Counter(faults, benchmark::Counter::kAvgIterations);
    std::error_code ignored;
    fs::remove_all(data, ignored);
}
BENCHMARK(BM_ConsoleStartAndExit)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
