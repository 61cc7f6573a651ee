#!/usr/bin/python3
"""Bridge proxy generator.

Writes the forwarding members of a module or service proxy: for each
operation the Qt class declares, the member that checks its row arguments,
converts every argument to the core's type, calls the core under a guard
(a throw becomes one failure answer), and answers on the GUI thread exactly
once. It also writes `operationNames()`, the operations in declaration order.

Three inputs:
  - the proxy's table (JSON, next to the proxy's sources): the Qt header and
    class, the core header and class, the runner helpers, the closure forms,
    and per operation only what differs from the rules below;
  - the Qt header: each public member declared there is an operation (its
    parameter list is copied as it stands);
  - the core header: the core member of the same name whose parameter count
    matches decides each argument's conversion.

An operation listed under "hand" is written by hand next to the generated
file (listener books, answers given twice, conversions no rule covers); the
generator names it in `operationNames()` and writes nothing else for it.

Rules, from the Qt parameter and the core parameter at the same place:
  const WANX& x           -> x.toCore()         (checked present, unless "optional")
  const WANMutableX& x    -> x.toMutableCore()  (checked present, unless "optional")
  const QList<WANX>& xs   -> rowSet<wan::X>(xs) (or rowSequence: "sequence")
  const QString& s        -> toStd(s)
  const QStringList& l    -> a std::set or a std::vector of texts, as the core takes
  const QVariantMap& m    -> textMap(m)
  a shared pointer        -> as it is
  a number or a flag      -> as it is, or static_cast to the core's type
  QObject* receiver       -> the operation's receiver (not passed to the core)
and, before them, the table's "forms": by the parameter's name
("name:done"), its type's last name ("DoneBlock"), its whole spelling or a
"re:" pattern; a form that is a map picks by a text of the core type.
The return type decides the shape: with a receiver, the table's runner (or
its cancel runner for a `std::shared_ptr<WANICancel>` or "cancel_type");
without one, a guarded call wrapped by the table's "returns" form.

Table keys: class, header, core_header, core_class, core_namespace (for
casts to the core's flag types), core_object (what the call goes through,
"core_"), core_check and prologue (a drive behind a service), includes,
prelude, runner, cancel_runner, reply_param (the runner's lambda), fail_type
(the closure type that answers a failure; its first parameter is passed to
the runner, through "fail_form" when set), no_fail, check_rows, check_only,
not_rows, member_types (aliases the return type names), window_param,
forms, returns, hand, not_operations, static_operations, core_names,
names_header/names_class (names of a base class), proxies (several classes
in one file), groups, and "operations": per operation any of these keys, or
"group" (keys shared by several), "optional", "sequence", "returns".

Adding a member: declare it in the Qt header. When the core class has the
member under the same name and a matching parameter count, and every
parameter and the return type have a rule or form, nothing else is needed.
Otherwise give it an "operations" entry, or list it under "hand" and write
it in the hand-written file beside the generated one.
"""

import argparse
import json
import os
import re
import sys


class TableError(Exception):
    pass


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", " ", text)


def split_top(text, sep=","):
    """Splits at `sep` outside brackets."""
    parts, depth, current = [], 0, []
    for c in text:
        if c in "<([{":
            depth += 1
        elif c in ">)]}":
            depth -= 1
        if c == sep and depth == 0:
            parts.append("".join(current))
            current = []
        else:
            current.append(c)
    if "".join(current).strip():
        parts.append("".join(current))
    return [p.strip() for p in parts]


def class_body(text, name):
    match = re.search(r"\bclass\s+%s\b[^;{]*\{" % re.escape(name), text)
    if not match:
        raise TableError("class %s not found" % name)
    depth, i = 1, match.end()
    while depth and i < len(text):
        depth += {"{": 1, "}": -1}.get(text[i], 0)
        i += 1
    return text[match.end():i - 1]


def drop_inline_bodies(body):
    """Replaces nested braces (inline bodies, nested classes) by ';'."""
    # An empty default argument is not a body.
    body = re.sub(r"=\s*\{\s*\}", "= EMPTY", body)
    out, depth = [], 0
    for c in body:
        if c == "{":
            depth += 1
            if depth == 1:
                out.append(";")
            continue
        if c == "}":
            depth -= 1
            continue
        if depth == 0:
            out.append(c)
    return "".join(out)


DECL = re.compile(r"^(?P<ret>.*?)\b(?P<name>[A-Za-z_]\w*)\s*\((?P<params>.*)\)\s*(?P<tail>[\w\s=]*)$", re.S)


def parse_param(text):
    parts = split_top(text, "=")
    text = parts[0]
    defaulted = len(parts) > 1
    match = re.match(r"^(?P<type>.*?)(?P<name>[A-Za-z_]\w*)$", text, re.S)
    if not match or not match.group("type").strip():
        # An unnamed parameter keeps its type only.
        return dict(type=" ".join(text.split()), name=None, default=defaulted)
    return dict(type=" ".join(match.group("type").split()), name=match.group("name"), default=defaulted)


def declarations(body, section_public=True, statics_too=False):
    """The member declarations of a class body: name, return, parameters."""
    body = drop_inline_bodies(strip_comments(body))
    out = []
    public = not section_public
    for statement in re.split(r";", body):
        for label in re.findall(r"\b(public|private|protected)\s*:", statement):
            public = label == "public"
        statement = re.sub(r"\b(public|private|protected)\s*:", " ", statement).strip()
        if not public or "(" not in statement or statement.startswith(("using", "friend", "typedef")):
            continue
        match = DECL.match(statement)
        if not match:
            continue
        ret = " ".join(match.group("ret").split())
        words = ret.split()
        if ("static" in words and not statics_too) or "explicit" in words or not ret or "~" in ret or "operator" in ret:
            continue
        ret = " ".join(w for w in words if w not in ("virtual", "inline", "[[nodiscard]]", "static"))
        params = [parse_param(p) for p in split_top(match.group("params")) if p and p != "void"]
        out.append(dict(name=match.group("name"), ret=ret, params=params, text=statement,
                        const="const" in match.group("tail").split()))
    return out


NOT_ROWS = set()


def row_class(qt_type):
    """WANMail -> ("Mail", False); WANMutableMail -> ("MutableMail", True)."""
    match = re.match(r"^const (WAN(Mutable)?(\w+))&$", qt_type)
    if not match or match.group(1) in NOT_ROWS:
        return None
    return match.group(1), match.group(2) is not None


def list_row(qt_type):
    match = re.match(r"^const QList<WAN(\w+)>&$", qt_type)
    return match.group(1) if match else None


SCALARS = {"bool", "qint32", "qint64", "quint64", "double", "float", "int"}
CORE_SAME = {"bool": {"bool"}, "qint32": {"int32_t", "int"}, "qint64": {"int64_t"}, "quint64": {"uint64_t"},
             "double": {"double"}, "float": {"float"}, "int": {"int", "int32_t"}}


def pick_form(forms, key_type, core_type, what):
    """The table's form for a Qt type: by its last name, its whole spelling or
    a "re:" pattern (groups as {g1}, ...); a form that is a map picks by a
    text occurring in the core type ("*" for any)."""
    bare = key_type.split("::")[-1]
    found, groups = None, {}
    for key, form in forms.items():
        if key.startswith("re:"):
            match = re.match(key[3:], key_type)
            if match:
                found, groups = form, {"g%d" % (i + 1): g for i, g in enumerate(match.groups())}
                break
        elif key in (bare, key_type):
            found = form
            break
    if found is None or isinstance(found, str):
        return found, groups
    for key, form in found.items():
        if key == "*" or key in core_type:
            return form, groups
    raise TableError("%s: no form of %s for core type %s" % (what, key_type, core_type))


def convert(op, qt, core, table):
    """The core argument for the Qt parameter `qt`."""
    name, qtype, ctype = qt["name"], qt["type"], core["type"]
    forms = table.get("forms", {})
    # A form may be kept for one parameter name ("name:modifyFinished").
    if "name:" + name in forms:
        return forms["name:" + name].format(n=name)
    form, groups = pick_form(forms, qtype, ctype, op["name"])
    if form is not None:
        return form.format(n=name, **groups)
    row = row_class(qtype)
    if row:
        return "%s.%s()" % (name, "toMutableCore" if row[1] else "toCore")
    element = list_row(qtype)
    if element:
        helper = "rowSequence" if name in op.get("sequence", []) else "rowSet"
        return "%s<wan::%s>(%s)" % (helper, element, name)
    if qtype == "const QString&":
        return "toStd(%s)" % name
    if qtype == "const QStringList&":
        return "textSet(%s)" % name if "std::set<" in ctype else "bridge::toStdStrings(%s)" % name
    if qtype == "const QVariantMap&":
        return "textMap(%s)" % name
    if qtype.startswith("const std::shared_ptr<") or qtype.startswith("std::shared_ptr<"):
        return name
    if qtype in SCALARS:
        core_bare = ctype.replace("const ", "").strip()
        if core_bare in CORE_SAME[qtype]:
            return name
        # A flag type the core header names inside its own namespace.
        if "::" not in core_bare and not core_bare.endswith("_t") and table.get("core_namespace"):
            core_bare = table["core_namespace"] + "::" + core_bare
        return "static_cast<%s>(%s)" % (core_bare, name)
    raise TableError("%s: no rule for %s %s (core %s)" % (op["name"], qtype, name, ctype))


def core_overload(op, cores, arity):
    # Parameters with a default may be left out at the end.
    found = [c for c in cores if c["name"] == op["name"] and
             len([p for p in c["params"] if not p["default"]]) <= arity <= len(c["params"])]
    if len(found) != 1:
        raise TableError("%s: %d core members with %d parameters" % (op["name"], len(found), arity))
    return found[0]


def definition_params(op):
    parts = []
    for p in op["params"]:
        parts.append(p["type"] + (" " + p["name"] if p["name"] else ""))
    return ", ".join(parts)


def generate_operation(op, cores, table):
    extra = dict(table.get("operations", {}).get(op["name"], {}))
    # A group names table keys several operations set alike (another
    # runner, another failure closure); the operation's own keys come last.
    group = dict(table.get("groups", {}).get(extra.pop("group", None), {}))
    extra = dict(group, **extra)
    forms = dict(table.get("forms", {}), **extra.pop("forms", {}))
    table = dict(table, **{k: v for k, v in extra.items() if k not in ("sequence", "optional", "returns")})
    table["forms"] = forms
    op = dict(op, **extra)
    qt_params = [p for p in op["params"] if p["type"] != "QObject*"]
    receiver = len(qt_params) != len(op["params"])
    core = core_overload(op, cores, len(qt_params))
    args = [convert(op, q, c, table) for q, c in zip(qt_params, core["params"])]
    call = "%s->%s(%s)" % (table.get("core_object", "core_"), op["name"], ", ".join(args))
    optional = set(op.get("optional", []))
    present, mutable = [], []
    for p in qt_params:
        row = row_class(p["type"])
        only = table.get("check_only")
        if row and p["name"] not in optional and table.get("check_rows", True) and (only is None or p["name"] in only):
            (mutable if row[1] else present).append(p["name"])
    checks = (["rowsPresent(%s)" % ", ".join(present)] if present else []) + \
        ["%s.toMutableCore() != nullptr" % name for name in mutable]
    if table.get("core_check"):
        checks.append(table["core_check"])
    valid = " && ".join(checks) if checks else "true"
    refused = ("!" + valid) if len(checks) == 1 and valid.startswith("rowsPresent(") else "!(%s)" % valid
    ret = op["ret"]
    # A return type named in the class is spelt with the class outside it.
    qualified = ret
    for member in table.get("member_types", []):
        qualified = re.sub(r"\b%s\b" % member, "%s::%s" % (table["class"], member), qualified)
    head = "%s %s::%s(%s)%s {" % (qualified, table["class"], op["name"], definition_params(op),
                                   " const" if op.get("const") else "")
    name = '"%s"' % op["name"]
    lines = [head] + ["    " + line for line in table.get("prologue", [])]
    if receiver:
        reply_param = table.get("reply_param", "const ReplyPtr& reply")
        fail_type = table.get("fail_type", "ErrorBlock")
        fail = next((p["name"] for p in qt_params if p["type"].split("::")[-1] == fail_type), None)
        if fail and table.get("fail_form"):
            fail = table["fail_form"].format(n=fail)
        fail = fail or table.get("no_fail", "{}")
        if ret == "void":
            lines.append("    %s(%s, receiver, %s, %s, [&](%s) {" % (table["runner"], name, fail, valid, reply_param))
            lines.append("        %s;" % call)
            lines.append("    });")
        elif ret in ("std::shared_ptr<WANICancel>", table.get("cancel_type")):
            lines.append("    return %s(%s, receiver, %s, %s, [&](%s) {"
                         % (table["cancel_runner"], name, fail, valid, reply_param))
            lines.append("        return %s;" % call)
            lines.append("    });")
        else:
            raise TableError("%s: an operation with a receiver answers void or a handle" % op["name"])
    else:
        returns = table.get("returns", {})
        form = extra.get("returns") or returns.get(ret)
        if form is None:
            for pattern, candidate in returns.items():
                if pattern.startswith("re:") and re.match(pattern[3:], ret):
                    form = candidate
                    break
        if ret == "void":
            if checks:
                lines.append("    if (%s) return;" % refused)
            lines.append("    bridge::guardedVoid(%s, [&] { %s; });" % (name, call))
        elif form is not None:
            empty = form.get("empty", "{}")
            wrap = form["wrap"]
            match = re.match(r"^(?:std::unique_ptr|QList)<(\w+)>$", ret)
            inner = match.group(1) if match else ret
            window = next((p["name"] for p in qt_params if p["name"] == table.get("window_param")), "-1")
            if checks and not form.get("checks_inside"):
                lines.append("    if (%s) return %s;" % (refused, empty.format(ret=ret, inner=inner)))
            guarded = "bridge::guarded(%s, [&] { return %s; })" % (name, call)
            lines.append("    return %s;" % wrap.format(ret=ret, inner=inner, guarded=guarded, name=name, valid=valid,
                                                        call=call, window=window))
        else:
            raise TableError("%s: no return form for %s" % (op["name"], ret))
    lines.append("}")
    return "\n".join(lines)


def names_block(table, qt_ops):
    names = ",\n".join('        "%s"' % n for n in qt_ops)
    return ("const QStringList& %s::operationNames() {\n    static const QStringList names{\n%s,\n    };\n"
            "    return names;\n}" % (table["class"], names))


def generate_proxy(table, root, read):
    """The operation names and forwarders of one class."""
    # Wrapper-like names that are values, not rows (a list of files).
    NOT_ROWS.clear()
    NOT_ROWS.update(table.get("not_rows", []))
    body = class_body(read(table["header"]), table["class"])
    qt_ops = declarations(body)
    skip = set(table.get("not_operations", [])) | {"toCore", "isNull", "operationNames", table["class"]}
    statics = table.get("static_operations", [])
    named = [d for d in declarations(body, statics_too=True) if d["name"] in statics]
    qt_ops = [d for d in qt_ops if d["name"] not in skip]
    names = [d["name"] for d in qt_ops]
    if named:
        order = [d["name"] for d in declarations(body, statics_too=True)]
        names = [n for n in order if n in set(names) | set(statics)]
    if "core_names" in table:
        # The names are the core's own (the class forwards under other
        # spellings): the core class's members, in its order.
        names = [d["name"] for d in declarations(class_body(read(table["core_header"]), table["core_class"]))
                 if d["name"] not in set(table.get("not_core_operations", [])) | {table["core_class"]}]
    if "names_class" in table:
        # The operations are those of the base class the proxy is.
        names = [d["name"] for d in declarations(class_body(read(table["names_header"]), table["names_class"]))
                 if d["name"] not in skip | {table["names_class"]}]
    names = table.get("names_before", []) + names + table.get("names_after", [])
    out = [names_block(table, names)]
    hand = table.get("hand", [])
    if hand == "*":
        return out
    hand = set(hand)
    known = {d["name"] for d in qt_ops}
    for name in list(hand) + list(table.get("operations", {})):
        if name not in known:
            raise TableError("%s is named in the table but not declared in %s" % (name, table["header"]))
    cores = declarations(class_body(read(table["core_header"]), table["core_class"]))
    for op in qt_ops:
        if op["name"] in hand:
            continue
        out.append(generate_operation(op, cores, table))
    return out


def generate(table, root):
    read_files = []

    def read(path):
        full = os.path.join(root, path)
        read_files.append(full)
        with open(full) as f:
            return f.read()

    proxies = table.get("proxies")
    shared = {k: v for k, v in table.items() if k != "proxies"}
    proxies = [dict(shared, **p) for p in proxies] if proxies else [table]
    includes = []
    for proxy in proxies:
        for include in [proxy["header"]] + proxy.get("includes", []):
            if include not in includes:
                includes.append(include)
    out = ["// Generated by tools/gen_bridge_proxy.py from %s; do not edit." % table["table_path"], ""]
    out += ['#include "%s"' % i for i in includes]
    out.append("")
    preludes = []
    for proxy in proxies:
        preludes += [line for line in proxy.get("prelude", []) if line not in preludes]
    if preludes:
        out += preludes + [""]
    for proxy in proxies:
        for block in generate_proxy(proxy, root, read):
            out.append(block)
            out.append("")
    return "\n".join(out), read_files


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--table", required=True)
    parser.add_argument("--root", required=True, help="the source tree the table's paths are relative to")
    parser.add_argument("--out", required=True)
    parser.add_argument("--depfile", help="where to write the files the output depends on")
    args = parser.parse_args()
    try:
        with open(args.table) as f:
            table = json.load(f)
        table["table_path"] = os.path.relpath(args.table, args.root)
        text, read_files = generate(table, args.root)
    except (TableError, KeyError, ValueError, OSError) as error:
        print("%s: %s" % (args.table, error), file=sys.stderr)
        return 1
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    if args.depfile:
        with open(args.depfile, "w") as f:
            f.write("%s: %s\n" % (args.out, " ".join(sorted(set(read_files)))))
    with open(args.out, "w") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
