#!/usr/bin/env python3
"""Installs a build folder into a temporary prefix, as `cmake --install BUILD
--prefix PREFIX` does on a user's machine, and checks what a desktop finds
there: exactly the program, its library (found through the program's run
path), the desktop entry, the icons and the software centre's description,
each valid for the desktop's own checkers; no test, benchmark or test
service."""
import os
import re
import struct
import subprocess
import sys
import tempfile

ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)


def run(*command, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, **kwargs)
    return result.returncode, (result.stdout + result.stderr).strip()


def desktop_keys(path):
    groups, group = {}, None
    with open(path, encoding="utf-8") as entry:
        for line in entry:
            line = line.rstrip("\n")
            if line.startswith("["):
                group = groups.setdefault(line.strip("[]"), {})
            elif "=" in line and group is not None:
                key, value = line.split("=", 1)
                group[key] = value
    return groups


def png_size(path):
    with open(path, "rb") as image:
        head = image.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", head[16:24])


def main():
    build = sys.argv[1]
    failures = []

    def check(condition, message):
        if not condition:
            failures.append(message)

    with tempfile.TemporaryDirectory(prefix="quenrak-install-") as prefix:
        code, said = run("cmake", "--install", build, "--prefix", prefix)
        if code != 0:
            print(said)
            print("FAIL: cmake --install failed")
            return 1
        installed = sorted(os.path.relpath(os.path.join(folder, name), prefix)
                           for folder, _, names in os.walk(prefix) for name in names)
        libraries = [p for p in installed if re.fullmatch(r"lib[^/]*/libZorvelSDK-Depends\.so[.0-9]*", p)]
        expected = {"bin/quenrak", "share/applications/quenrak.desktop", "share/metainfo/quenrak.metainfo.xml",
                    "share/icons/hicolor/scalable/apps/quenrak.svg"}
        expected |= {f"share/icons/hicolor/{n}x{n}/apps/quenrak.png" for n in ICON_SIZES}
        check(libraries, "libZorvelSDK-Depends.so is not installed under a lib folder")
        check(set(installed) - set(libraries) == expected,
              f"installed other files than expected: extra {sorted(set(installed) - set(libraries) - expected)}, "
              f"missing {sorted(expected - set(installed))}")

        # The program finds its library in the prefix, not in the build.
        program = os.path.join(prefix, "bin/quenrak")
        code, dynamic = run("readelf", "-d", program)
        check(re.search(r"\((RUNPATH|RPATH)\).*\[\$ORIGIN/\.\./lib", dynamic),
              "the program's run path does not lead from bin/ to the library folder")
        check(build not in dynamic, "the installed program's run path still names the build folder")
        code, linked = run("ldd", program)
        found = [line for line in linked.splitlines() if "libZorvelSDK-Depends" in line]
        check(found and os.path.realpath(prefix) in os.path.realpath(found[0].split("=>")[1].split()[0]),
              f"the installed program loads the library from elsewhere: {found}")
        # It starts from the prefix alone: no settings, display or data folder.
        code, said = run(program, "--version", env={"PATH": "/usr/bin:/bin", "HOME": prefix})
        check(code == 0 and said.startswith("quenrak "), f"the installed quenrak --version answered {code}: {said}")

        entry = os.path.join(prefix, "share/applications/quenrak.desktop")
        code, said = run("desktop-file-validate", entry)
        print(f"desktop-file-validate: exit {code} {said}")
        check(code == 0 and not said, f"desktop-file-validate: {said}")
        keys = desktop_keys(entry)
        main_group = keys.get("Desktop Entry", {})
        for key, value in (("Name", "Quenrak"), ("Icon", "quenrak"), ("Categories", "Network;Email;"),
                           ("MimeType", "x-scheme-handler/mailto;message/rfc822;"), ("StartupWMClass", "quenrak")):
            check(main_group.get(key) == value, f"the desktop entry's {key} is {main_group.get(key)!r}, not {value!r}")
        check(main_group.get("Comment"), "the desktop entry has no Comment")
        check(main_group.get("Exec", "").split()[:1] == ["quenrak"] and "%u" in main_group.get("Exec", ""),
              "the desktop entry's Exec does not run quenrak with %u")
        check("Compose" in main_group.get("Actions", "").split(";") and "Desktop Action Compose" in keys,
              "the desktop entry has no Compose action")

        metainfo = os.path.join(prefix, "share/metainfo/quenrak.metainfo.xml")
        code, said = run("appstreamcli", "validate", "--no-net", metainfo)
        print(f"appstreamcli validate --no-net: exit {code}\n{said}")
        check(code == 0, f"appstreamcli validate: {said}")

        for size in ICON_SIZES:
            path = os.path.join(prefix, f"share/icons/hicolor/{size}x{size}/apps/quenrak.png")
            if os.path.exists(path):
                check(png_size(path) == (size, size), f"{path} is {png_size(path)}, not {size}x{size}")

    for failure in failures:
        print("FAIL:", failure)
    print("install check:", "failed" if failures else "passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
