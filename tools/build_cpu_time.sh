#!/bin/sh
# tools/build_cpu_time.sh <build folder>
# tools/build_cpu_time.sh --cpu <log> <build folder>
#
# The time the build steps of one build folder took, summed by source folder
# (tests/<layer> counted apart) and by kind of step: compiling an object, a
# precompiled header, linking, generating a file.
#
# The first form reads the folder's .ninja_log: each step's duration, which
# is its CPU time when the build ran with the compiler cache off
# (CCACHE_DISABLE=1) on a machine no busier than its core count.
#
# The second form reads the CPU time (user and system) of every compiler and
# linker run, which holds on a busy machine too. The log is written by the
# compiler stand-ins in tools/cpu_time/: configure a fresh build folder with
#   CC=$PWD/tools/cpu_time/gcc CXX=$PWD/tools/cpu_time/g++
# and build it with QUENRAK_CPU_LOG=<log> and CCACHE_DISABLE=1 set; one log
# may serve several build folders.
set -eu
usage() { echo "usage: tools/build_cpu_time.sh [--cpu <log>] <build folder>" >&2; exit 2; }
cpu_log=""
if [ "${1:-}" = "--cpu" ]; then
  [ $# -eq 3 ] || usage
  cpu_log=$2
  shift 2
fi
[ $# -eq 1 ] || usage
dir=$1
[ -d "$dir" ] || { echo "build_cpu_time: no folder $dir" >&2; exit 1; }
prefix=$(cd "$dir" && pwd)/

# Both logs become lines of "<milliseconds> <output path>".
if [ -n "$cpu_log" ]; then
  # "<user s> <system s> <working folder> <output>"; a run that failed adds
  # a line of its own, which is skipped, and a step run again counts only
  # its last run.
  # Runs in other build folders are left out, so that one log can serve
  # every build of scripts/test.sh.
  awk -v prefix="$prefix" '$1 ~ /^[0-9.]+$/ && NF >= 4 {
         out = $4
         if (out !~ /^\//) out = $3 "/" out
         if (index(out "/", prefix) == 1) ms[out] = ($1 + $2) * 1000
       }
       END { for (out in ms) printf "%d %s\n", ms[out], out }' "$cpu_log"
else
  log="$dir/.ninja_log"
  [ -f "$log" ] || { echo "build_cpu_time: no $log" >&2; exit 1; }
  # A step with several outputs is logged once per output, with the same
  # times and command hash; a step run again counts only its last run.
  awk -F '\t' '!/^#/ { last[$4] = $1 "\t" $2 "\t" $5 }
    END {
      for (out in last) {
        if (last[out] in seen) continue
        seen[last[out]] = 1
        split(last[out], f, "\t")
        printf "%d %s\n", f[2] - f[1], out
      }
    }' "$log"
fi | awk -v prefix="$prefix" -v name="$dir" '
  {
    ms = $1
    out = $2
    if (index(out, prefix) == 1) out = substr(out, length(prefix) + 1)
    n = split(out, part, "/")
    folder = part[1]
    if (folder == "tests" && n > 2) folder = "tests/" part[2]
    if (n == 1 || folder == "CMakeFiles" || out ~ /^\//) folder = "(configure, build files)"
    if (out ~ /cmake_pch\.hxx\.(gch|pch)$/) kind = "pch"
    else if (out ~ /\.(o|obj)$/) kind = "compile"
    else if (out ~ /\.(a|so|so\.[0-9.]+)$/ || part[n] !~ /\./) kind = "link"
    else kind = "generate"
    by_folder[folder] += ms
    by_kind[kind] += ms
    by_both[folder "\t" kind] += ms
    total += ms
  }
  END {
    printf "%s: %.1f CPU-minutes\n", name, total / 60000
    printf "  %-26s %8s %8s %8s %8s %8s\n", "folder", "all", "compile", "pch", "link", "generate"
    sort = "sort -k2 -rn"
    for (folder in by_folder)
      printf "  %-26s %8.1f %8.1f %8.1f %8.1f %8.1f\n", folder, by_folder[folder] / 60000,
        by_both[folder "\tcompile"] / 60000, by_both[folder "\tpch"] / 60000,
        by_both[folder "\tlink"] / 60000, by_both[folder "\tgenerate"] / 60000 | sort
    close(sort)
    printf "  %-26s %8.1f %8.1f %8.1f %8.1f %8.1f\n", "(all)", total / 60000, by_kind["compile"] / 60000,
      by_kind["pch"] / 60000, by_kind["link"] / 60000, by_kind["generate"] / 60000
  }'
