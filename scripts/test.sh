#!/bin/sh
# The whole test suite: installs what is missing, builds with AddressSanitizer
# and UndefinedBehaviorSanitizer and runs every test, then builds with
# ThreadSanitizer and runs the tests labelled "concurrency" again, then
# builds the fuzz targets with clang and runs each for a bounded time.
set -eu
cd "$(dirname "$0")/.."

# Each step's wall time is printed at the end (also when a step fails), so
# that every CI log shows which step grew.
steps=""
step_start=0
step_name=""
begin() {
  finish
  step_name=$1
  step_start=$(date +%s)
}
finish() {
  if [ -n "$step_name" ]; then
    steps="$steps$(printf '%6ss  %s' $(($(date +%s) - step_start)) "$step_name")
"
  fi
  step_name=""
}
report() {
  status=$?
  finish
  printf '\nWall time of each step:\n%s%6ss  all\n' "$steps" $(($(date +%s) - all_start))
  exit $status
}
all_start=$(date +%s)
trap report EXIT

begin "install"
sh scripts/install-deps.sh
jobs=$(nproc)
# Many tests wait on timers, sockets and child processes more than they
# compute, so the sanitizer suite runs two tests per core; the tests that
# drive the web engine count as two each (their folders say so).
test_jobs=$((jobs * 2))

begin "asan build"
sh scripts/build.sh asan
# Two libraries that each define a class or function of one name link
# into a program that runs one's code on the other's objects, whichever
# the link order picks; the sanitizer build's link order may hide it.
begin "duplicate definitions"
python3 tools/check_duplicate_definitions.py build/asan
# Every log line of every test program is kept, then checked for secrets.
logs="$PWD/build/asan/test-logs"
rm -rf "$logs"
begin "asan tests"
QUENRAK_TEST_LOG_DIR="$logs" ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan --output-on-failure -j "$test_jobs" -LE e2e
begin "log check"
sh tools/check_test_logs.sh "$logs"

# The whole program, used from outside as a person uses it, against the
# programs the sanitizer build made (a release build of its own would cost
# a cold two-core run about twenty minutes). Leaks are the unit tests'
# business: the whole program's exit is not checked for them. Its steps and
# figures are printed whether it passes or not.
begin "whole program"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan --output-on-failure -V -L e2e

begin "tsan build"
sh scripts/build.sh tsan concurrency_tests
begin "tsan tests"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build/tsan --output-on-failure -j "$jobs" -L concurrency

# Fuzz targets (libFuzzer, ASan, UBSan, assertions on), each from seeds
# written afresh: the push frame reader and the mail HTML sanitiser for a
# minute each, the others for a quarter of a minute each, as many at once as
# there are cores.
begin "fuzz build"
if [ ! -f build/fuzz/build.ninja ]; then
  CC=clang CXX=clang++ cmake -S tests/fuzz -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build build/fuzz
begin "fuzz runs"
rm -rf build/fuzz/corpus build/fuzz/logs
mkdir -p build/fuzz/corpus/push_frame_parser build/fuzz/logs
build/fuzz/push_frame_seeds build/fuzz/corpus/push_frame_parser
# One run: target, seed set (or "-" for seeds already written), longest
# input, seconds. Its output goes to a log, printed when it ends.
fuzz() {
  corpus="build/fuzz/corpus/$1"
  if [ "$2" != "-" ]; then
    mkdir -p "$corpus"
    build/fuzz/fuzz_seeds "$2" "$corpus"
  fi
  # A fixed seed: each run explores from the same start, so a failure here
  # is the change's, not the luck of the draw. Open-ended hunting is a
  # longer run without -seed (README).
  if "build/fuzz/$1_fuzz" -seed=1 -max_total_time="$4" -max_len="$3" -print_final_stats=1 "$corpus" \
       >"build/fuzz/logs/$1.log" 2>&1; then
    result=0
  else
    result=$?
  fi
  echo "== fuzz $1 (exit $result)"
  tail -n 30 "build/fuzz/logs/$1.log"
  return $result
}
# target, seed set, longest input, seconds
pids=""
running=0
failed=0
for run in "push_frame_parser - 8192 60" "html_sanitizer sanitizer 65536 60" \
           "json_parse json 4096 15" "mo_reader mo 16384 15" "html_entities html 4096 15" \
           "base64 base64 4096 15" "string_utils strings 4096 15" "safe_path_component path 2048 15"; do
  # shellcheck disable=SC2086
  fuzz $run &
  pids="$pids $!"
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    for pid in $pids; do wait "$pid" || failed=1; done
    pids=""
    running=0
  fi
done
for pid in $pids; do wait "$pid" || failed=1; done
[ "$failed" -eq 0 ]
