"""Turns the first-call records of scripts/layout.sh into a symbol order
for the linker: the functions of the program (and of its shared library),
in the order a session first ran them.

  order.py BUILD RECORDS... > cmake/quenrak.order

BUILD is the recording build's folder; each RECORDS is a folder of record
files of one run, taken in the order given, and within a run process by
process in the order they started. A function is listed once, where it was
first run."""
import bisect
import os
import subprocess
import sys

MODULES = ("Biz/quenrak", "ZorvelSDK-Depends/libZorvelSDK-Depends.so")


def text_symbols(path):
    """(addresses, names at each) of the module's functions, by address."""
    out = subprocess.run(["nm", "-n", "--defined-only", path], capture_output=True, text=True, check=True).stdout
    addresses, names = [], []
    for line in out.splitlines():
        parts = line.split()
        if len(parts) != 3 or parts[1] not in "tTwW":
            continue
        address = int(parts[0], 16)
        if addresses and addresses[-1] == address:
            names[-1].append(parts[2])
        else:
            addresses.append(address)
            names.append([parts[2]])
    return addresses, names


def records(folder):
    """The folder's record files, oldest process first (by process id: a
    record is written again every few seconds, so its time says nothing)."""
    files = [f for f in os.listdir(folder) if f.endswith(".txt")]
    return [os.path.join(folder, f) for f in sorted(files, key=lambda f: (int(f.split("-")[0]), f))]


def main():
    build, runs = sys.argv[1], sys.argv[2:]
    modules = {}
    for module in MODULES:
        path = os.path.realpath(os.path.join(build, module))
        if os.path.exists(path):
            modules[path] = text_symbols(path)
    listed = set()
    for run in runs:
        for record in records(run):
            with open(record) as f:
                for line in f:
                    module, _, offset = line.strip().rpartition(" ")
                    symbols = modules.get(os.path.realpath(module))
                    if not symbols:
                        continue
                    addresses, names = symbols
                    at = bisect.bisect_right(addresses, int(offset, 16)) - 1
                    if at < 0:
                        continue
                    for name in names[at]:
                        if name not in listed:
                            listed.add(name)
                            print(name)


if __name__ == "__main__":
    main()
