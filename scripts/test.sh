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

# Fuzz targets (libFuzzer, ASan, UBSan), each from seeds written afresh.
if [ ! -f build/fuzz/build.ninja ]; then
  CC=clang CXX=clang++ cmake -S tests/fuzz -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build build/fuzz
rm -rf build/fuzz/corpus/push_frame_parser
mkdir -p build/fuzz/corpus/push_frame_parser
build/fuzz/push_frame_seeds build/fuzz/corpus/push_frame_parser
build/fuzz/push_frame_parser_fuzz -max_total_time=60 -max_len=8192 -print_final_stats=1 \
  build/fuzz/corpus/push_frame_parser
