#!/bin/sh
# Stands in for the compiler of the same name (g++, gcc, clang++, clang) and
# appends the CPU time of each run, user and system, with its output file
# to $QUENRAK_CPU_LOG. Configure a build with CC and CXX pointing here (see
# tools/build_cpu_time.sh) to measure each compile and link step by the CPU
# it used, however busy the machine is.
name=$(basename "$0")
out=-
prev=
for arg in "$@"; do
  [ "$prev" = "-o" ] && out=$arg
  prev=$arg
done
if [ -z "${QUENRAK_CPU_LOG:-}" ]; then
  exec "/usr/bin/$name" "$@"
fi
exec /usr/bin/time -a -o "$QUENRAK_CPU_LOG" -f "%U %S $PWD $out" "/usr/bin/$name" "$@"
