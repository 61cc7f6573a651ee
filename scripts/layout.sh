#!/bin/sh
# scripts/layout.sh: writes cmake/quenrak.order, the order in which the
# release link lays out the program's functions.
#
# The program's code is mapped from its file in 64 KiB windows around each
# page it runs, and a session runs a few functions spread over nearly every
# window of its text: laid out in the order a session first runs them, the
# functions it runs share few pages, and the rest of the text stays on disk.
#
# This builds the program once more (build/order) with each function's first
# call recorded, runs the driver's memory steps and then its whole story
# against it (a display is needed, as for the driver), and writes the
# functions in the order they were first run, those of the memory steps
# first. Run it again after large changes: functions it does not list are
# laid out after those it lists, as without it.
set -eu
cd "$(dirname "$0")/.."

dir=build/order
mkdir -p "$dir"
cc -O2 -fPIC -c scripts/layout/first_calls.c -o "$dir/first_calls.o"
if [ ! -f "$dir/build.ninja" ]; then
  flag=-fsanitize-coverage=func,trace-pc-guard
  cmake -S . -B "$dir" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=Release -DQUENRAK_SANITIZE= -DQUENRAK_BENCH=OFF -DQUENRAK_EXAMPLES=OFF \
    "-DCMAKE_C_FLAGS=$flag" "-DCMAKE_CXX_FLAGS=$flag" \
    "-DCMAKE_EXE_LINKER_FLAGS=$PWD/$dir/first_calls.o -ldl -lpthread" \
    "-DCMAKE_SHARED_LINKER_FLAGS=$PWD/$dir/first_calls.o"
fi
cmake --build "$dir" --target quenrak quenrak-testservice

# run NAME TIMING [driver options]: one driver run, its records under
# calls-NAME. The memory steps run only where timing is checked.
run() {
  name=$1
  timing=$2
  shift 2
  rm -rf "$dir/calls-$name" "$dir/work-$name"
  mkdir -p "$dir/calls-$name"
  QUENRAK_FIRST_CALLS="$PWD/$dir/calls-$name" /usr/bin/python3 tests/e2e/run_driver.py --build "$dir" --timing "$timing" \
    --work "$PWD/$dir/work-$name" "$@" || true
}
run memory check --only "sign in through the login window" --only "the sidebar lists the demo's folders" \
  --only "the inbox lists its conversations" --only "after 200 conversations"
run story print
python3 scripts/layout/order.py "$dir" "$dir/calls-memory" "$dir/calls-story" > "$dir/quenrak.order"
# A run that recorded nothing leaves the order there was.
if [ ! -s "$dir/quenrak.order" ]; then
  echo "layout: no first calls were recorded" >&2
  exit 1
fi
mv "$dir/quenrak.order" cmake/quenrak.order
wc -l cmake/quenrak.order
