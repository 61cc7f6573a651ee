#!/bin/sh
# The whole test suite: installs what is missing, builds with AddressSanitizer
# and UndefinedBehaviorSanitizer and runs every test, then builds with
# ThreadSanitizer and runs the tests labelled "concurrency" again, then
# builds the fuzz targets with clang and runs each for a bounded time.
set -eu
cd "$(dirname "$0")/.."

sh scripts/install-deps.sh
jobs=$(nproc)

sh scripts/build.sh asan
# Every log line of every test program is kept, then checked for secrets.
logs="$PWD/build/asan/test-logs"
rm -rf "$logs"
QUENRAK_TEST_LOG_DIR="$logs" ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan --output-on-failure -j "$jobs"
sh tools/check_test_logs.sh "$logs"

sh scripts/build.sh tsan concurrency_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build/tsan --output-on-failure -j "$jobs" -L concurrency

# Fuzz targets (libFuzzer, ASan, UBSan, assertions on), each from seeds
# written afresh: the push frame reader and the mail HTML sanitiser for a
# minute each, the others for half a minute each.
if [ ! -f build/fuzz/build.ninja ]; then
  CC=clang CXX=clang++ cmake -S tests/fuzz -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build build/fuzz
rm -rf build/fuzz/corpus/push_frame_parser
mkdir -p build/fuzz/corpus/push_frame_parser
build/fuzz/push_frame_seeds build/fuzz/corpus/push_frame_parser
build/fuzz/push_frame_parser_fuzz -max_total_time=60 -max_len=8192 -print_final_stats=1 \
  build/fuzz/corpus/push_frame_parser
# target, seed set, longest input, seconds
for run in "html_sanitizer sanitizer 65536 60" "json_parse json 4096 30" "mo_reader mo 16384 30" \
           "html_entities html 4096 30" "base64 base64 4096 30" "string_utils strings 4096 30" \
           "safe_path_component path 2048 30"; do
  set -- $run
  corpus="build/fuzz/corpus/$1"
  rm -rf "$corpus"
  mkdir -p "$corpus"
  build/fuzz/fuzz_seeds "$2" "$corpus"
  "build/fuzz/$1_fuzz" -max_total_time="$4" -max_len="$3" -print_final_stats=1 "$corpus"
done
