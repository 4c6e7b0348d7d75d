#!/usr/bin/env bash
# Runs the graphical test programs of a build as a loaded machine runs them: each program in
# several copies side by side, each copy repeating its tests, all on the offscreen platform. A
# test that passes alone and fails here reads what a window shows before the event that shows it.
# Prints, for each program, how many copies passed and the tests that failed in any copy, with
# the first failure's report; exits non-zero when any copy failed or was stopped at its limit.
#
#   usage: tools/qt_stress.sh [BUILD_DIR (build)] [COPIES (12)] [REPEATS (3)] [PATTERN (_qt$)]
#   e.g.   tools/qt_stress.sh build-asan 12 3
set -uo pipefail
build="${1:-build}"
copies="${2:-12}"
repeats="${3:-3}"
pattern="${4:-_qt\$}"
limit=1800  # seconds, one copy of one program
[[ -d "$build/tests" ]] || { echo "no $build/tests: build first (tools/build.sh $build)"; exit 2; }
build="$(cd "$build" && pwd)"
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT

mapfile -t programs < <(find "$build/tests" -maxdepth 2 -type f -executable -name 'test_*' |
    grep -E "$pattern" | sort)
[[ ${#programs[@]} -gt 0 ]] || { echo "no test program of $build matches $pattern"; exit 2; }

status=0
for program in "${programs[@]}"; do
    name="$(basename "$program")"
    for copy in $(seq 1 "$copies"); do
        (
            cd "$build/tests" || exit 1
            ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen TAVO_UI=console \
                timeout -k 30 "$limit" "$program" --gtest_repeat="$repeats" \
                > "$logs/$name.$copy" 2>&1
            echo "exit=$?" >> "$logs/$name.$copy"
        ) &
    done
    wait
    passed=$(grep -l '^exit=0$' "$logs/$name".* | wc -l)
    stopped=$(grep -lE '^exit=(124|137)$' "$logs/$name".* | wc -l)
    line="$name: $passed of $copies copies passed"
    [[ $stopped -gt 0 ]] && line+=", $stopped stopped at the limit of $limit s"
    echo "$line"
    [[ $passed -eq $copies ]] || status=1
    failed=$(grep -h '^\[  FAILED  \] [A-Za-z].* ms)$' "$logs/$name".* |
        sed -E 's/^\[  FAILED  \] //; s/ \(.*//' | sort | uniq -c)
    if [[ -n "$failed" ]]; then
        status=1
        printf '%s\n' "$failed" | sed -E 's/^ *([0-9]+) /    failed \1 times: /'
        first="$(grep -l ': Failure$' "$logs/$name".* | head -1)"
        [[ -n "$first" ]] && grep -h -B2 -A8 ': Failure$' "$first" | head -30 | sed 's/^/    | /'
    fi
done
exit "$status"
