#!/bin/sh
# Runs the test suite of a build folder N times while the machine is loaded,
# and prints every test that failed at least once (with how many times).
#
#   sh tools/stress_tests.sh [-n N] [-j JOBS] [-l LOAD] [-R REGEX] [BUILD_DIR]
#
#   -n N      rounds of the whole suite (default 20)
#   -j JOBS   tests run in parallel in each round (default: the CPU count)
#   -l LOAD   busy processes kept running meanwhile (default: twice the CPU
#             count; stress-ng when installed, else shell busy loops)
#   -R REGEX  only the CTest entries matching REGEX (default: all)
#   BUILD_DIR a configured and built folder (default: build/asan)
#
# The CPU count is what this process may run on (`nproc`), so under
# `taskset -c 2-14` the load stays on those CPUs. Each round runs the CTest
# entries in a random order; the output of a round with failures is kept in
# BUILD_DIR/stress-logs/round-K.log. The exit status is 1 when any test
# failed.
set -eu
cd "$(dirname "$0")/.."

rounds=20
jobs=$(nproc)
load=$((2 * $(nproc)))
regex=""
while getopts "n:j:l:R:" option; do
  case "$option" in
    n) rounds=$OPTARG ;;
    j) jobs=$OPTARG ;;
    l) load=$OPTARG ;;
    R) regex=$OPTARG ;;
    *) sed -n '2,17p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
dir=${1:-build/asan}
if [ ! -f "$dir/CTestTestfile.cmake" ]; then
  echo "no test suite in $dir: build it first (sh scripts/build.sh asan)" >&2
  exit 2
fi

work=$(mktemp -d)
loaders=""
stop_load() {
  for pid in $loaders; do kill "$pid" 2>/dev/null || true; done
  loaders=""
}
trap 'stop_load; rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

if command -v stress-ng >/dev/null 2>&1; then
  stress-ng --cpu "$load" --quiet >/dev/null 2>&1 &
  loaders=$!
else
  i=0
  while [ "$i" -lt "$load" ]; do
    sh -c 'while :; do :; done' &
    loaders="$loaders $!"
    i=$((i + 1))
  done
fi

echo "stress: $rounds rounds of $dir, $jobs tests at once, under $load busy processes on $(nproc) CPUs"
set -- --test-dir "$dir" -j "$jobs" --schedule-random --timeout 600 --output-on-failure
logs="$dir/stress-logs"
rm -rf "$logs"
[ -n "$regex" ] && set -- "$@" -R "$regex"
round=1
: >"$work/failed"
while [ "$round" -le "$rounds" ]; do
  start=$(date +%s)
  if ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1} \
     UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
     ctest "$@" >"$work/round.log" 2>&1; then
    result="all passed"
  else
    # "<number>:<name>" per failed entry.
    failed_log="$dir/Testing/Temporary/LastTestsFailed.log"
    mkdir -p "$logs"
    cp "$work/round.log" "$logs/round-$round.log"
    if [ -f "$failed_log" ]; then
      cut -d: -f2- "$failed_log" >>"$work/failed"
      result="$(wc -l <"$failed_log" | tr -d ' ') failed"
    else
      result="ctest failed without a list of failed tests"
      echo "(ctest)" >>"$work/failed"
      tail -5 "$work/round.log"
    fi
  fi
  total=$(grep -Eo '[0-9]+ tests failed out of [0-9]+' "$work/round.log" | grep -Eo '[0-9]+$' || echo "?")
  echo "round $round/$rounds: $result of $total tests in $(($(date +%s) - start)) s"
  round=$((round + 1))
done
stop_load

if [ -s "$work/failed" ]; then
  echo "tests that failed at least once (failures of $rounds rounds):"
  sort "$work/failed" | uniq -c | sort -rn
  exit 1
fi
echo "no test failed in $rounds rounds"
