#!/usr/bin/env python3
"""Writes the list of functions a release build's linker places first.

Code pages of the program are mapped in windows around each page it runs,
so functions that run, scattered through a 14 MB text, keep nearly all of
it resident. Placed together, in the order they first run, they fill a
few MiB and the rest of the text stays on disk.

The list comes from a run of a build that records each function's first
run (the list is of names: a build whose functions were renamed or added
still links, its new functions in the linker's own order):

  cc -O2 -fPIC -c scripts/hot_functions/record_hook.c -o /tmp/record_hook.o
  cmake -S . -B build/hot -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUENRAK_SANITIZE= \\
      -DQUENRAK_HOT_FUNCTIONS_FILE= \\
      -DCMAKE_C_FLAGS=-fsanitize-coverage=func,trace-pc-guard \\
      -DCMAKE_CXX_FLAGS=-fsanitize-coverage=func,trace-pc-guard \\
      -DCMAKE_EXE_LINKER_FLAGS=/tmp/record_hook.o -DCMAKE_SHARED_LINKER_FLAGS=/tmp/record_hook.o
  cmake --build build/hot -- quenrak quenrak-testservice
  QUENRAK_HOT_FUNCTIONS=/tmp/hot tests/e2e/run_driver.py --build build/hot ...
  scripts/hot_functions/hot_functions.py build/hot/Biz/quenrak /tmp/hot cmake/quenrak_hot_functions.txt

The committed list was made from a run of the driver's sign-in, its list
and reading steps (two hundred conversations opened) and five mails sent.
"""
import bisect
import glob
import os
import subprocess
import sys


def functions(program):
    """(start, size, name) of the program's functions, by address."""
    listing = subprocess.run(["nm", "-n", "-S", "--defined-only", program],
                             capture_output=True, text=True, check=True).stdout
    out = []
    for line in listing.splitlines():
        parts = line.split()
        if len(parts) == 4 and parts[2] in "tTwW":
            out.append((int(parts[0], 16), int(parts[1], 16), parts[3]))
    out.sort()
    return out


def load_address(maps, program):
    for line in open(maps):
        fields = line.split()
        if len(fields) >= 6 and os.path.realpath(fields[5]) == program and int(fields[2], 16) == 0:
            return int(fields[0].split("-")[0], 16)
    return None


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: hot_functions.py PROGRAM RECORD_PREFIX OUT")
    program, prefix, out = os.path.realpath(sys.argv[1]), sys.argv[2], sys.argv[3]
    table = functions(program)
    starts = [start for start, _, _ in table]
    order, seen, size = [], set(), 0
    for maps in sorted(glob.glob(prefix + ".*.maps")):
        base = load_address(maps, program)
        if base is None:
            continue  # another program of the run
        data = open(maps[: -len(".maps")] + ".pcs", "rb").read()
        for at in range(0, len(data) - 7, 8):
            pc = int.from_bytes(data[at:at + 8], "little") - base
            index = bisect.bisect_right(starts, pc) - 1
            if index < 0:
                continue
            start, length, name = table[index]
            if pc < start + max(length, 1) and name not in seen:
                seen.add(name)
                order.append(name)
                size += length
    with open(out, "w") as f:
        f.write("\n".join(order) + "\n")
    print(f"{len(order)} functions, {size / 2**20:.1f} MiB", file=sys.stderr)


if __name__ == "__main__":
    main()
