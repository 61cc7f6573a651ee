#!/bin/sh
# scripts/build.sh <release|asan|tsan> [ninja targets...]
# Configures (once) and builds one configuration into build/<name>.
set -eu
cd "$(dirname "$0")/.."

config=${1:-release}
[ $# -gt 0 ] && shift

case "$config" in
  release) flags="-DCMAKE_BUILD_TYPE=Release -DQUENRAK_SANITIZE=" ;;
  asan)    flags="-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENRAK_SANITIZE=address -DQUENRAK_BENCH=OFF" ;;
  tsan)    flags="-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENRAK_SANITIZE=thread -DQUENRAK_BENCH=OFF -DQUENRAK_EXAMPLES=OFF" ;;
  *) echo "usage: scripts/build.sh <release|asan|tsan> [targets...]" >&2; exit 2 ;;
esac

# Debian's clang compiles this tree in less than half the CPU time g++
# takes (with the sanitizers most of all); g++ 12 builds it too, with
# CXX=g++ CC=gcc in the environment.
if [ -z "${CXX:-}" ] && command -v clang++ >/dev/null 2>&1; then
  CC=clang CXX=clang++
fi
CC=${CC:-cc} CXX=${CXX:-c++}

dir="build/$config"
# A build folder made with another compiler is made again.
if [ -f "$dir/CMakeCache.txt" ] &&
   ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=$(command -v "$CXX")\$" "$dir/CMakeCache.txt"; then
  rm -rf "$dir"
fi
if [ ! -f "$dir/build.ninja" ]; then
  # shellcheck disable=SC2086
  cmake -S . -B "$dir" -G Ninja -DCMAKE_C_COMPILER="$CC" -DCMAKE_CXX_COMPILER="$CXX" $flags
fi
cmake --build "$dir" -- "$@"
