#!/usr/bin/env python3
"""Fails when two libraries of a build define one symbol for themselves.

    tools/check_duplicate_definitions.py <build folder>

Reads the defined symbols of every static library of the product under the
build folder (not those of tests/, bench/ and examples/)
(nm), and the exported symbols of its shared libraries (the SDK's shared
utilities, whose exports a static library could shadow), and reports each symbol that one library defines strongly (code,
data or read-only data of its own: nm's T, D, B, R, S, G, C) while another
library defines it too, strongly or weakly.

Why strong-and-weak counts: two classes of one qualified name in two
libraries rarely clash as two strong definitions. One of them is usually
header-only (its members inline, so weak, its vtable and type information
weak too), the other has members defined in a source file (strong, and
there its vtable and type information are strong). The linker then keeps
one definition of each member, and which one depends on the link order:
objects built for one class run code of the other. A vtable or a member
strong here and weak there names that fault.

What is not reported: symbols that every library defines weakly (inline
functions, template instantiations, inline variables, guard variables),
symbols local to an object (lower-case types other than w and v), and
duplicates inside one library (the same library's objects are one unit for
this check). A library is named by its path under the build folder.

Exit status: 0 when nothing is found, 1 when something is (listed on
standard output, demangled, with the libraries and how each defines it), 2
on a usage or tool error.
"""

import argparse
import collections
import os
import subprocess
import sys

STRONG = set("TDBRSGC")
WEAK = set("WVwvu")


# The test, benchmark and example trees build libraries of their own (test
# models, fixtures) that no program of the product links; each of their
# programs links only what it tests.
NOT_THE_PROGRAMS = ("tests", "bench", "examples")


def libraries(build):
    """[(path, is shared)] of the build's libraries, each file once."""
    found = []
    for folder, dirs, files in os.walk(build):
        dirs.sort()
        dirs[:] = [d for d in dirs if d != "CMakeFiles" and
                   not (os.path.samefile(folder, build) and d in NOT_THE_PROGRAMS)]
        for name in sorted(files):
            path = os.path.join(folder, name)
            if name.endswith(".a"):
                found.append((path, False))
            # "libX.so.0.1.0" itself, not the links to it.
            elif name.startswith("lib") and ".so" in name and not os.path.islink(path):
                found.append((path, True))
    return found


def symbols(path, dynamic):
    """{mangled name: set of nm types} of one library."""
    command = ["nm", "-P", "--defined-only"]
    if dynamic:
        command.append("-D")
    command.append(path)
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, check=False)
    if result.returncode != 0:
        raise RuntimeError("nm failed on %s: %s" % (path, result.stderr.strip()))
    out = collections.defaultdict(set)
    for line in result.stdout.splitlines():
        # "name type value size"; an archive's member headers end in ":".
        fields = line.split()
        if len(fields) < 2 or line.endswith(":"):
            continue
        name, kind = fields[0], fields[1]
        if kind in STRONG or kind in WEAK:
            # A dynamic symbol table names versions ("name@@VERSION").
            out[name.split("@", 1)[0]].add(kind)
    return out


def demangle(names):
    if not names:
        return {}
    result = subprocess.run(["c++filt"], input="\n".join(names) + "\n", stdout=subprocess.PIPE, text=True, check=False)
    lines = result.stdout.splitlines()
    return dict(zip(names, lines)) if len(lines) == len(names) else {n: n for n in names}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    args = parser.parse_args()
    if not os.path.isdir(args.build):
        print("no build folder %s" % args.build, file=sys.stderr)
        return 2

    # mangled name -> {library: "strong" | "weak"}
    defined = collections.defaultdict(dict)
    try:
        for path, dynamic in libraries(args.build):
            library = os.path.relpath(path, args.build)
            for name, kinds in symbols(path, dynamic).items():
                defined[name][library] = "strong" if kinds & STRONG else "weak"
    except (OSError, RuntimeError) as error:
        print(error, file=sys.stderr)
        return 2

    clashes = {}
    for name, where in defined.items():
        if len(where) < 2:
            continue
        if any(how == "strong" for how in where.values()):
            clashes[name] = where
    if not clashes:
        return 0
    names = sorted(clashes)
    readable = demangle(names)
    print("Symbols defined by more than one library, one of them strongly:")
    for name in sorted(names, key=lambda n: readable[n]):
        where = ", ".join("%s (%s)" % (library, how) for library, how in sorted(clashes[name].items()))
        print("  %s\n      %s" % (readable[name], where))
    print("%d symbol(s). A class or function of one qualified name is defined twice: "
          "give one of them another name, or let both use one definition." % len(names))
    return 1


if __name__ == "__main__":
    sys.exit(main())
