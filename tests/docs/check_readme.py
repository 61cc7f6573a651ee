#!/usr/bin/env python3
"""Checks README.md against the tree: the two commands stand in its first 40
lines, it is at most 160 lines long, and every path, program, option and
picture its code spans and shell blocks name exists (a path in the tree, a
program on PATH or built here, an option the program or the test service
parses, a picture the whole-program driver takes).

  tests/docs/check_readme.py SOURCE_DIR
"""
import os
import re
import shutil
import sys

MAX_LINES = 160
COMMANDS_WITHIN = 40
COMMANDS = ("sh scripts/run.sh", "sh scripts/test.sh")
# Folders the build makes: a path under one names what a build leaves there.
BUILD_CONFIGS = ("release", "asan", "tsan", "fuzz")
XDG_HOMES = ("$XDG_DATA_HOME", "$XDG_CACHE_HOME", "$XDG_STATE_HOME", "$XDG_CONFIG_HOME", "~/.local/share")


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


class Tree:
    def __init__(self, source):
        self.source = source
        cmake = ""
        for folder, dirs, names in os.walk(source):
            dirs[:] = [d for d in dirs if d != "build" and not d.startswith(".")]
            for name in names:
                if name == "CMakeLists.txt":
                    cmake += read(os.path.join(folder, name))
        self.programs = set(re.findall(r"add_executable\(\s*([A-Za-z0-9_.-]+)", cmake))
        # The story and the step classes mixed into it.
        steps = os.path.join(source, "tests/e2e/quenrak_e2e")
        story = read(os.path.join(steps, "story.py"))
        for name in sorted(os.listdir(steps)):
            if name.endswith("_steps.py"):
                story += read(os.path.join(steps, name))
        self.pictures = set(re.findall(r"picture\(\"([a-z0-9-]+)\"\)", story))
        panes = re.search(r"pane_names = \(([^)]*)\)", story)
        if panes:
            self.pictures |= {"prefs-" + p.lower() for p in re.findall(r"\"([^\"]+)\"", panes.group(1))}
        self.options = {
            "quenrak": read(os.path.join(source, "Biz/Launch/command_line.cpp")),
            "quenrak-testservice": read(os.path.join(source, "tests/service/main.cpp")),
        }
        self.system_paths = read(os.path.join(source, "Biz/Launch/settings_file.cpp"))

    def exists(self, path):
        return os.path.exists(os.path.join(self.source, path.rstrip("/")))

    def program(self, name):
        return name in self.programs or shutil.which(name) is not None or self.exists(name)


def check_path(tree, path):
    """None when the path is fine, else why not."""
    if re.fullmatch(r"NN-[a-z0-9-]+\.png", path):
        return None if path[3:-4] in tree.pictures else "the driver takes no such picture"
    if path.startswith("build/"):
        parts = path.split("/")
        return None if len(parts) > 1 and parts[1] in BUILD_CONFIGS else "no such build folder"
    if path.startswith(XDG_HOMES):
        return None if "quenrak" in path else "not the program's folder"
    if path.startswith("/"):
        return None if os.path.exists(path) or path in tree.system_paths else "not a path the program knows"
    return None if tree.exists(path) else "no such file in the tree"


def check_command(tree, line):
    words = line.split()
    if not words:
        return None
    first = words[0]
    if first in ("sh", "python3", "/usr/bin/python3"):
        return check_path(tree, words[1]) if len(words) > 1 else "runs nothing"
    if first == "cd":
        return check_path(tree, words[1]) if len(words) > 1 else None
    name = os.path.basename(first)
    if not tree.program(first) and not tree.program(name):
        return "no such program"
    if name in tree.options:
        for word in words[1:]:
            if word.startswith("--") and word.split("=")[0] not in tree.options[name]:
                return f"{name} has no option {word}"
    for word in words[1:]:
        if "/" in word and not word.startswith("-") and not word.startswith("/usr/local"):
            why = check_path(tree, word)
            if why:
                return f"{word}: {why}"
    return None


def check_span(tree, span):
    """None when the span names something that exists (or names nothing
    the tree could hold), else why not."""
    span = span.strip()
    if span.startswith("--"):
        option = span.split()[0]
        return None if option in tree.options["quenrak"] else "quenrak has no such option"
    if " " in span:
        first = span.split()[0]
        if first in ("sh", "python3", "cd") or tree.program(first):
            return check_command(tree, span)
        return None  # a line the program prints, a phrase
    if "/" in span or re.search(r"\.(sh|py|md|json|png|cpp|h|txt)$", span):
        return check_path(tree, span)
    if re.fullmatch(r"[a-z][a-z0-9-]*", span) and span.startswith("quenrak"):
        return None if tree.program(span) else "no such program"
    return None


def spans_and_commands(text):
    """(line number, kind, text) of every inline code span and every line of
    a shell block."""
    out = []
    fence = None
    for number, line in enumerate(text.splitlines(), 1):
        if line.startswith("```"):
            fence = None if fence is not None else line[3:].strip()
            continue
        if fence is not None:
            if fence == "sh":
                command = line.split(" #")[0].strip()
                for part in command.split("&&"):
                    if part.strip():
                        out.append((number, "command", part.strip()))
            continue
        for span in re.findall(r"`([^`]+)`", line):
            out.append((number, "span", span))
    return out


def self_test(tree):
    """The checker itself finds what is missing."""
    cases = [
        ("span", "scripts/run.sh", True),
        ("span", "scripts/no-such-script.sh", False),
        ("span", "docs/no-such-page.md", False),
        ("span", "NN-login-account.png", True),
        ("span", "NN-no-such-picture.png", False),
        ("span", "--settings FILE", True),
        ("span", "--no-such-option", False),
        ("span", "build/release/screenshots/", True),
        ("span", "build/nowhere/x", False),
        ("span", "$XDG_DATA_HOME/quenrak/", True),
        ("span", "/etc/quenrak/settings.json", True),
        ("span", "/etc/nothing/here.json", False),
        ("span", "Failed to set fd limit", True),
        ("command", "sh scripts/test.sh", True),
        ("command", "sh scripts/gone.sh", False),
        ("command", "no-such-program-anywhere --x", False),
        ("command", "quenrak-testservice --write-settings FILE", True),
        ("command", "quenrak-testservice --no-such-flag", False),
    ]
    wrong = []
    for kind, text, fine in cases:
        why = (check_span if kind == "span" else check_command)(tree, text)
        if (why is None) != fine:
            wrong.append(f"checker: {text!r} judged {'fine' if why is None else why}")
    return wrong


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.dirname(
        os.path.abspath(__file__))))
    tree = Tree(source)
    failures = self_test(tree)
    text = read(os.path.join(source, "README.md"))
    lines = text.splitlines()
    if len(lines) > MAX_LINES:
        failures.append(f"README.md has {len(lines)} lines, more than {MAX_LINES}")
    head = "\n".join(lines[:COMMANDS_WITHIN])
    for command in COMMANDS:
        if command not in head:
            failures.append(f"`{command}` is not in README.md's first {COMMANDS_WITHIN} lines")
    checked = 0
    for number, kind, item in spans_and_commands(text):
        why = (check_span if kind == "span" else check_command)(tree, item)
        checked += 1
        if why:
            failures.append(f"README.md:{number}: `{item}`: {why}")
    for failure in failures:
        print("FAIL:", failure)
    print(f"README.md: {len(lines)} lines, {checked} code spans and commands checked: "
          f"{'failed' if failures else 'passed'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
