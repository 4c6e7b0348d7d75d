#!/usr/bin/env bash
# Builds and runs every test: the sources' format, the normal build's tests (each program's in
# a shuffled order), then clang's build with AddressSanitizer, UndefinedBehaviorSanitizer
# and the fuzzers' coverage instrumentation, which runs every test program once more and the
# fuzz targets. The exit code is the first failing stage's. Each stage prints its wall and CPU
# time.
#
# Nothing here can wait for ever: every test has a time limit (tests/CMakeLists.txt; ctest's
# --timeout below is the limit of any test that has none of its own), and so does every program
# run outside ctest. One that hangs fails with its name when its limit is up, and the others go
# on. The limits are generous for the sanitizer build on a loaded machine with two cores.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$here"
tools/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
# The tests run on half the processors (two at least). A test starts processes and touches fresh
# memory, and side by side on every processor each of them ran slower: on an 8-processor machine
# the sanitizer build's tests spent 1,250 processor-seconds on 8 at once and 750 on 4, for 170 and
# 205 seconds of wall time, and the normal build's 765 and 570. A compile loses less, and the
# builds keep every processor.
test_jobs=$((jobs / 2 > 2 ? jobs / 2 : 2))
TIMEFORMAT="stage time: wall %R s, user %U s, system %S s"
test_limit=300       # seconds, one test of the normal build
program_limit=900    # seconds, a test program or a shard of one (sanitizer build)

echo "== format"
time tools/check_format.sh

# The builds here only run the tests, and the program is compiled at -O1 (CMakeLists.txt,
# TAVO_TESTS_ONLY_BUILD). A failure of this build is read from the tests' own messages: it
# carries no debug information (the line tables took a tenth of its compile). Each library of the
# program is one combined source (TAVO_UNITY_BATCH=0): a library of four took half the processor
# time in one, where the inline code of the headers was compiled once instead of four times (a
# developer's build keeps smaller ones, so that a changed source recompiles less). It is clang's,
# as the sanitizer build is: clang compiled a combined test source in a third of GCC's time and the
# program's in two thirds, and the tests' sources are most of this build (a developer's ./run.sh
# keeps the system's compiler).
echo "== normal build"
time tools/build.sh build -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DTAVO_WERROR=ON -DTAVO_DEBUG_INFO=none -DTAVO_TESTS_ONLY_BUILD=ON \
    -DTAVO_UNITY_BATCH=0 -DTAVO_TESTS_PER_PROGRAM=ON
# Each test program runs its tests in one process, in an order drawn afresh (the longest
# programs in shards side by side, tests/CMakeLists.txt): a test that passes only in its usual
# place fails, and its output names the random number that repeats the order. The generated
# sweeps' parts run as tests of their own.
echo "== normal tests"
time ctest --test-dir build --output-on-failure -j "$test_jobs" --timeout "$test_limit"

# One clang build serves the sanitizers and the fuzzers: its program code carries both, and
# each test program runs as one test (its output names the test a report belongs to), the
# longest in shards side by side, the generated sweeps' parts among the others
# (tests/CMakeLists.txt). Line tables are all the debug
# information its reports need: no split debug files to write, no debugger's index at each link.
# The tests' own code carries none (a report names its test by the "[ RUN ]" line before it).
# Its programs are linked at a fixed address (CMakeLists.txt): no loader rewrites their tables
# of addresses at each start.
echo "== sanitizer and fuzzer build"
time tools/build.sh build-asan -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DTAVO_SANITIZE=ON -DTAVO_FUZZ=ON -DTAVO_TESTS_PER_PROGRAM=ON -DTAVO_WITH_BENCH=OFF \
    -DTAVO_WERROR=ON -DTAVO_DEBUG_INFO=lines -DTAVO_UNITY_BATCH=0
# Freed memory waits in a quarantine of 16 MB before it is used again, a sixteenth of the
# default (a block used after it was freed is still found while 16 MB of other frees come after
# it; a larger one made every test program and session touch fresh memory it never gave back:
# 64 MB cost a test program a tenth more processor time than 16), and an allocation keeps eight
# frames of its stack (a report names its caller and theirs). Memory freed stays with the
# sanitizer's allocator for the next blocks, rather than being given back to the system every few
# seconds: each time, every processor that ran one of the program's threads dropped its cached
# addresses, and the Qt test programs (whose toolkit runs threads of its own) spent a quarter to
# a third of their processor time on it. The console sessions the tests start take the same and
# look for leaks in a fixed sample (tests/support/tavolt_run.cpp); the test programs look for
# theirs always.
echo "== sanitizer tests"
asan_options=detect_leaks=1:abort_on_error=1:quarantine_size_mb=16:malloc_context_size=8
asan_options+=:allocator_release_to_os_interval_ms=-1
time (ASAN_OPTIONS="$asan_options" \
    UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j "$test_jobs" --timeout "$program_limit")

# The fuzz targets, side by side, each for its own time: the command-language compiler takes
# every line a user types, reads from a file or gets from a table; the message compiler every
# string source a user writes; the compilers of a user's procedure and list sources whatever the
# user writes; a lens file is untrusted text run as commands, and so is a foreign lens file
# through every reader. A target gets its time and as long again to read its corpus and end,
# plus five minutes for a loaded machine; one still running then is stopped.
fuzz() {
    local target="$1" corpus="$2" max_len="$3" dir="$here/build-asan/tests/fuzz" status=0
    local seconds="${TAVO_FUZZ_SECONDS:-20}"
    local limit=$((2 * seconds + 300))
    rm -rf "$dir/$corpus" && cp -r "$here/tests/fuzz/$corpus" "$dir/$corpus"
    timeout -k 30 "$limit" "$dir/$target" -max_total_time="$seconds" -max_len="$max_len" \
        -timeout=10 -print_final_stats=1 "$dir/$corpus" > "$dir/$target.log" 2>&1 || status=$?
    if [[ $status -eq 124 || $status -eq 137 ]]; then
        tail -50 "$dir/$target.log"
        echo "FAILED: $target did not end within $limit s"
        return 1
    elif [[ $status -ne 0 ]]; then
        cat "$dir/$target.log"
        echo "FAILED: $target"
        return 1
    fi
    echo "$target: $(grep -E '^Done [0-9]+ runs' "$dir/$target.log" || echo "no run count")"
}
echo "== fuzzers"
pids=()
time {
    fuzz kpl_compiler_fuzz corpus 400 & pids+=($!)
    fuzz message_source_fuzz message_corpus 2000 & pids+=($!)
    fuzz table_source_fuzz table_source_corpus 2000 & pids+=($!)
    fuzz lens_file_fuzz lens_corpus 4000 & pids+=($!)
    fuzz lens_import_fuzz import_corpus 4000 & pids+=($!)
    failed=0
    for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
}
[[ $failed -eq 0 ]] || { echo "FAILED: a fuzz target found a fault (its log is above)"; exit 1; }
echo "all tests passed"
