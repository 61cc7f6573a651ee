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

dir="build/$config"
if [ ! -f "$dir/build.ninja" ]; then
  # shellcheck disable=SC2086
  cmake -S . -B "$dir" -G Ninja $flags
fi
cmake --build "$dir" -- "$@"
