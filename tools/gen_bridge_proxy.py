#!/usr/bin/python3
"""Bridge proxy generator.

Writes the members of a bridge proxy class (a module, a service, an item, a
view or a presenter): for each operation the Qt class declares, the
forwarder that checks its row arguments, converts every argument to the
core's type, calls the core under a guard (a throw becomes the empty value,
or one failure answer) and answers on the GUI thread exactly once; the
standard members a proxy declares (its constructor, its proxy cache, its
list registration); and `operationNames()`, the operations in declaration
order.

Three inputs:
  - the proxy's table (JSON, next to the proxy's sources): the Qt header and
    class, the core header and class, the runners and closure forms, and per
    operation only what differs from the rules below;
  - the Qt header: each public member declared there is an operation (its
    parameter list is copied as it stands);
  - the core header: the core member that answers to the operation decides
    each argument's conversion and the result's.

An operation listed under "hand" is written by hand next to the generated
file; "hand" maps each such operation to the one-line reason no rule covers
it (a listener book, an answer given twice on purpose, a conversion of its
own). The generator names it in `operationNames()` and writes nothing else.

The core member of an operation (rule "core member"): the member of the
core class with the operation's name, else with its snake_case spelling
(`startTime` -> `start_time`), else with a "get" before it (`avatarId` ->
`getAvatarId`); or the one the operation's "core" names; whose
parameter count matches (parameters with a default may be left out). The
call goes through "core_object" ("core_"); a proxy whose core object may be
missing ("nullable") calls through `bridge::need(core_)`, so that a missing
object gives the empty value (or, asynchronously, one failure) and no log.
A static operation ("static_operations", named among the operations; or
"statics", not named) calls the class "core_static" (by default the core
class), its result through the table's "returns" forms like any other.

Arguments, from the Qt parameter and the core parameter at the same place:
  const WANX& x           -> x.toCore()         (checked present, unless "optional")
  const WANMutableX& x    -> x.toMutableCore()  (checked present, unless "optional")
  const QList<WANX>& xs   -> rowSet<wan::X>(xs) (or rowSequence: "sequence")
  const QString& s        -> toStd(s)
  const QStringList& l    -> a std::set or a std::vector of texts, as the core takes
  const QSet<QString>& s,
  const QList<qintN>& l,
  const QSet<qintN>& s,
  a QMap or a QList of them, or a type the table names under "containers"
                          -> the core's container (bridge::toCore)
  const QVariantMap& m    -> textMap(m)
  a shared pointer        -> as it is
  a number or a flag      -> as it is, or static_cast to the core's type
  QObject* receiver       -> the operation's receiver (not passed to the core)
and, before them, the table's "forms": by the parameter's name
("name:done"), its type's last name ("DoneBlock"), its whole spelling or a
"re:" pattern; a form that is a map picks by a text of the core type.
A form may make the core's callback object over a block with the template
of bridge/foundation/block_answer.h (`bridge::answerTo`, `answerOrNull`;
`askedValue` for one that asks the Qt side for a value at once).

Row checks ("check_rows", default on; "check_only" names the parameters
checked, "optional" those left unchecked): a missing row refuses the call,
which then answers the empty value, or its failure through the runner.

The shape, from the return type and the receiver:
  - with a receiver and a "runner": the runner, given the operation's name,
    the receiver, the failure block ("fail_type", through "fail_form"; or
    "no_fail"), whether the call is valid and the call itself (and then
    "refusal", the error a refused call answers, when the table gives one);
    an operation answering `std::shared_ptr<WANICancel>` (or "cancel_type")
    goes through "cancel_runner" and hands back the handle;
  - otherwise a guarded call: void, or the result converted to the Qt type
    (rule "result", below) or by the table's "returns" form (by the return
    type's spelling or a "re:" pattern: "wrap" with {guarded}, {call},
    {valid}, {name}, {ret}, {inner}, {window}; "empty"; "checks_inside").
    A refused or throwing call answers the empty value: "" for a `QString`,
    `{}` otherwise, or the operation's "empty" (or the table's "empties" by
    return type).

Results (rule "result"): the same type as it is; otherwise
`bridge::toQt<Ret>(value)` (bridge/foundation/proxy_support.h: numbers and
flags, texts, lists with null objects left out, wrappers over core
objects, the Qt type's own `fromCore`), unless the table's "to_qt" form
for the Qt type (its spelling or a "re:" pattern, {x} the value) says how.

The log line of a guard names the operation: "log_prefix" and the
operation's name (or, with "log": "core", the core member's name; with
"log": "selector", the name and each later parameter's name, each followed
by a colon: "SetMailBody:isFullBody:isHtml:"; or the operation's own
"log"); a static one "static_log_prefix" and its name, when the table
gives one.

Standard members, written when the table names them:
  "constructor": the declared constructor over the core object (a list of
      lines: its body);
  "destructor": the declared destructor, defaulted;
  "cache": the static that gives the one proxy of a live core object
      (`bridge::proxyOf`, the cache every proxy of the class comes from),
      by its name ("fromCore", "fromCoreOpt", "of");
  "list_of": the static that wraps a vector of core objects (or the core's
      list type under its own name), nulls left out;
  "list_class": {"name", "row"[, "unwrap": false]}: `registerListClass`,
      which registers the wrapper for the list models' class name (with its
      unwrap, unless "unwrap" is false).

Delegates ("delegates": each with its core "interface" and header, its
Qt "target" class and header): the core's interface over a QObject of the
Qt side, `<Target>Adapter` in the interface's namespace, held weakly; each member the target class has
(or the one "map" names, called with nothing) runs on the target, on the
GUI thread, while it lives, its values converted where the core calls
(`bridge::toQt`, or the delegate's "to_qt" forms). With "hold": "shared"
the target is a shared object of the Qt side the adapter holds, told at
once when the core calls on the GUI thread (`bridge::tellNow`);
`bridge::adapterOf` gives one adapter per target. A form makes one: `std::make_shared<ns::WANXAdapter>(x)`;
so does the proxy's declared static the delegate's "maker" names, for the
members written by hand (none over no target).

Screen objects ("screens": each with its core "interface" and header, its
"screen" class and header): the core's interface over an object a screen
implements (a callback, delegate, listener or handler class), through
`bridge::ScreenAdapter`: each member of the interface calls the screen
object's member of the same name on the core's thread, its values
converted by `bridge::toQt` (or the screen's "to_qt" forms); the screen
class's declared static "maker" (`coreOf`) gives the one adapter of an
object while the core holds it (`bridge::screenProxy`), none for none.

Value records ("records": each with its class, header and "core" struct,
none for a holder of constants):
a record's declared `toCore()` sets every core field from the record's
field of the same name (a trailing underscore dropped) by `bridge::toCore`,
its `fromCore` the other way by `bridge::toQt`; a declared constructor whose
parameters are the fields, in order, sets them; a static named in "makers"
makes a record from its parameters, field by field; and `description()`
is "<Class 0x… field:value …>" (`bridge::recordDescription`), a field under
"masks" shown by its expression ({v} the field); a record without fields
(a holder of constants) is "<Class 0x…>".

Callback objects ("callback_imps": class and header): a callback object
of the Qt side over a closure; its `create` keeps the block and its `call`
runs it when there is one. List models ("models"): a model's static
`fromCore(core, windowSize)`, a new model over the started list (none over
no list); with "registers" (an expression), its default constructor and
its constructor over a list, registering the rows' wrappers first.

Row functions ("row_functions": a header and the namespace whose free
functions over a record's row to write; per function, by its name or
"name/Record", its "core" member, "rid" (the row's id of the related row,
0: none), "connection_needed", "own_database", forms, "to_qt", or "hand"):
a setter on `WANMutableX& row` sets the core row's member (a row argument
by its core row, a list by its rows present, a value moved in); a getter
on `const WANX& row` reads the core row's member (the empty value without
a row); a relation, with a connection parameter or "own_database", reads
on that connection or on the row's own database (`bridge::readRelation`).

An operation's "args" names the parameters the core takes (the others are
the screen's, not the core's); its "alias" is the call of another
operation of the class it stands for.

Other table keys: class, header, core_header, core_class, core_namespace
(for casts to the core's flag types), core_check and prologue (a drive
behind a service), includes, prelude, reply_param (the runner's lambda), fail_needed,
not_rows, member_types (aliases the return type names), window_param,
not_operations, static_operations, core_names, names_header/names_class
(names of a base class), names_before/names_after, names (false: no
`operationNames()`), proxies (several classes
in one file, sharing the keys outside "proxies"), groups, and "operations":
per operation any of these keys, or "group" (keys shared by several),
"optional", "sequence", "returns", "core", "log", "empty".

Adding a member: declare it in the Qt header. When the core class has the
member under the same name (or its snake_case one) and a matching parameter
count, and every parameter and the return type have a rule or form,
nothing else is needed. Otherwise give it an "operations" entry, or list it
under "hand" with its reason and write it in the file beside the generated
one.
"""

import argparse
import json
import os
import re
import sys


class TableError(Exception):
    pass


# ---- reading the headers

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
    match = re.search(r"\b(?:class|struct)\s+%s\b[^;{]*\{" % re.escape(name), text)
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
    if not match or not match.group("type").strip() or match.group("type").strip().endswith("::"):
        # An unnamed parameter keeps its type only.
        return dict(type=" ".join(text.split()), name=None, default=defaulted)
    return dict(type=" ".join(match.group("type").split()), name=match.group("name"), default=defaulted)


def declarations(body, section_public=True, statics_too=False, special_too=False, private_too=False):
    """The member declarations of a class body: name, return, parameters.
    Constructors and destructors come with `special_too`, the members of
    every section with `private_too`."""
    body = drop_inline_bodies(strip_comments(body))
    out = []
    public = not section_public
    for statement in re.split(r";", body):
        for label in re.findall(r"\b(public|private|protected)\s*:", statement):
            public = label == "public"
        statement = re.sub(r"\b(public|private|protected)\s*:", " ", statement).strip()
        if not (public or private_too) or "(" not in statement or statement.startswith(("using", "friend", "typedef")):
            continue
        match = DECL.match(statement)
        if not match:
            continue
        ret = " ".join(match.group("ret").split())
        words = ret.split()
        special = not ret or "~" in ret or "explicit" in words
        if special and not special_too:
            continue
        if ("static" in words and not statics_too) or "operator" in ret:
            continue
        static = "static" in words
        ret = " ".join(w for w in words if w not in ("virtual", "inline", "[[nodiscard]]", "static", "explicit"))
        params = [parse_param(p) for p in split_top(match.group("params")) if p and p != "void"]
        out.append(dict(name=match.group("name"), ret=ret, params=params, text=statement, static=static,
                        special=special, const="const" in match.group("tail").split()))
    return out


# ---- arguments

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


def bare_type(text):
    """A parameter or return type without const and reference."""
    text = re.sub(r"^const\s+", "", text.strip())
    return re.sub(r"\s*&$", "", text).strip()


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
    if re.match(r"^const (QSet<QString>|Q(List|Set)<(q?u?int\d*|double|float)>)&$", qtype) or \
            re.match(r"^const (QMap<|QList<QMap<)", qtype) or qtype in table.get("containers", []):
        container = bare_type(ctype)
        if not container.startswith("std::") and table.get("core_namespace"):
            # A container type the core header names in its own namespace.
            container = table["core_namespace"] + "::" + container
        return "bridge::toCore<%s>(%s)" % (container, name)
    row = row_class(qtype)
    if row:
        return "%s.%s()" % (name, "toMutableCore" if row[1] else "toCore")
    element = list_row(qtype)
    if element:
        helper = "rowSequence" if name in op.get("sequence", []) else "rowSet"
        return "%s<wan::%s>(%s)" % (helper, element, name)
    if qtype == "const QString&":
        return "bridge::toStd(%s)" % name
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


# ---- results

def same_value_type(qt, core):
    qt, core = bare_type(qt), bare_type(core)
    return qt == core or (qt in CORE_SAME and core in CORE_SAME[qt])


def to_qt(op, ret, core_ret, value, table):
    """The Qt result of the core's `value` (rule "result")."""
    form, groups = pick_form(table.get("to_qt", {}), ret, core_ret, op["name"])
    if form is not None:
        return form.format(x=value, **groups)
    if same_value_type(ret, core_ret):
        return value
    return "bridge::toQt<%s>(%s)" % (ret, value)


def empty_of(op, ret, table):
    if "empty" in op:
        return op["empty"]
    empties = table.get("empties", {})
    if ret in empties:
        return empties[ret]
    return 'QStringLiteral("")' if ret == "QString" else "{}"


# ---- one operation

def snake(name):
    return re.sub(r"(?<=[a-z0-9])([A-Z])", r"_\1", name).lower()


def core_overload(op, cores, arity):
    # Parameters with a default may be left out at the end.
    name = op["name"]
    names = [op["core"]] if op.get("core") else [name, snake(name), "get" + name[:1].upper() + name[1:]]
    for name in names:
        found = [c for c in cores if c["name"] == name and
                 len([p for p in c["params"] if not p["default"]]) <= arity <= len(c["params"])]
        if len(found) == 1:
            return found[0]
        if len(found) > 1:
            break
    raise TableError("%s: no single core member %s with %d parameters" % (op["name"], " or ".join(names), arity))


def definition_params(op, unused=()):
    parts = []
    for p in op["params"]:
        if p["name"] in unused:
            parts.append("%s /*%s*/" % (p["type"], p["name"]))
        else:
            parts.append(p["type"] + (" " + p["name"] if p["name"] else ""))
    return ", ".join(parts)


def log_name(op, core, table):
    if "log" in op and op["log"] not in ("core", "selector"):
        return '"%s"' % op["log"]
    if op["static"] and "static_log_prefix" in table:
        return '"%s%s"' % (table["static_log_prefix"], op["name"])
    style = op.get("log", table.get("log"))
    spelled = core["name"] if style == "core" else op["name"]
    if style == "selector" and op["params"]:
        # The operation and its later parameters, each with a colon.
        spelled = op["name"] + ":" + "".join("%s:" % p["name"] for p in op["params"][1:])
    return '"%s%s"' % (table.get("log_prefix", ""), spelled)


def generate_operation(op, cores, table):
    extra = dict(table.get("operations", {}).get(op["name"], {}))
    # A group names table keys several operations set alike (another
    # runner, another failure closure); the operation's own keys come last.
    group = dict(table.get("groups", {}).get(extra.pop("group", None), {}))
    extra = dict(group, **extra)
    forms = dict(table.get("forms", {}), **extra.pop("forms", {}))
    own = ("sequence", "optional", "returns", "core", "log", "empty", "args", "alias")
    table = dict(table, **{k: v for k, v in extra.items() if k not in own})
    table["forms"] = forms
    op = dict(op, **{k: v for k, v in extra.items() if k in own})
    if "alias" in op:
        # The same as another operation of the class, with these arguments.
        qualified = op["ret"]
        for member in table.get("member_types", []):
            qualified = re.sub(r"\b%s\b" % member, "%s::%s" % (table["class"], member), qualified)
        head = "%s %s::%s(%s)%s {" % (qualified, table["class"], op["name"], definition_params(op),
                                       " const" if op.get("const") else "")
        body = ("    %s;" if op["ret"] == "void" else "    return %s;") % op["alias"]
        return "\n".join([head, body, "}"])
    qt_params = [p for p in op["params"] if p["type"] != "QObject*"]
    receiver = len(qt_params) != len(op["params"])
    unused = set()
    if "args" in op:
        # The parameters the core takes; the others are not the core's.
        unused = {p["name"] for p in qt_params if p["name"] not in op["args"]}
        qt_params = [p for p in qt_params if p["name"] in op["args"]]
    if "core_class" in extra:
        # The operation forwards to another core class (a file kind the
        # object may be, through its "core_object").
        cores = declarations(class_body(table["_read"](table["core_header"]), table["core_class"]))
    core = core_overload(op, cores, len(qt_params))
    args = [convert(op, q, c, table) for q, c in zip(qt_params, core["params"])]
    if op["static"]:
        target = table.get("core_static") or "%s::%s" % (table["core_namespace"], table["core_class"])
        call = "%s::%s(%s)" % (target, core["name"], ", ".join(args))
    else:
        through = table.get("core_object", "bridge::need(core_)" if table.get("nullable") else "core_")
        call = "%s->%s(%s)" % (through, core["name"], ", ".join(args))
    optional = set(op.get("optional", []))
    present, mutable = [], []
    for p in qt_params:
        row = row_class(p["type"])
        only = table.get("check_only")
        if row and p["name"] not in optional and table.get("check_rows", True) and (only is None or p["name"] in only):
            (mutable if row[1] else present).append(p["name"])
    checks = (["bridge::rowsPresent(%s)" % ", ".join(present)] if present else []) + \
        ["%s.toMutableCore() != nullptr" % name for name in mutable]
    if table.get("core_check"):
        checks.append(table["core_check"])
    valid = " && ".join(checks) if checks else "true"
    single = len(checks) == 1 and (valid.startswith("bridge::rowsPresent(") or re.match(r"^[\w:.]+(\(\))?$", valid))
    refused = ("!" + valid) if single else "!(%s)" % valid
    ret = op["ret"]
    # A return type named in the class is spelt with the class outside it.
    qualified = ret
    for member in table.get("member_types", []):
        qualified = re.sub(r"\b%s\b" % member, "%s::%s" % (table["class"], member), qualified)
    head = "%s %s::%s(%s)%s {" % (qualified, table["class"], op["name"], definition_params(op, unused),
                                   " const" if op.get("const") else "")
    name = log_name(op, core, table)
    lines = [head] + ["    " + line for line in table.get("prologue", [])]
    fail_type = table.get("fail_type", "ErrorBlock")
    fail = next((p["name"] for p in qt_params if fail_type in (p["type"].split("::")[-1], p["type"])), None)
    # With "fail_needed", an operation without the failure block is a plain
    # guarded call (a listener set with a receiver).
    runs = table.get("runner") or table.get("cancel_runner")
    if receiver and runs and (fail or not table.get("fail_needed")):
        reply_param = table.get("reply_param", "const ReplyPtr& reply")
        if fail and table.get("fail_form"):
            fail = table["fail_form"].format(n=fail)
        fail = fail or table.get("no_fail", "{}")
        refusal = ", " + table["refusal"] if table.get("refusal") else ""
        if table.get("runner_check"):
            valid = table["runner_check"] if valid == "true" else "%s && %s" % (valid, table["runner_check"])
        if ret == "void":
            lines.append("    %s(%s, receiver, %s, %s, [&](%s) {" % (table["runner"], name, fail, valid, reply_param))
            lines.append("        %s;" % call)
            lines.append("    }%s);" % refusal)
        elif ret in ("std::shared_ptr<WANICancel>", table.get("cancel_type")) and table.get("cancel_runner"):
            lines.append("    return %s(%s, receiver, %s, %s, [&](%s) {"
                         % (table["cancel_runner"], name, fail, valid, reply_param))
            lines.append("        return %s;" % call)
            lines.append("    }%s);" % refusal)
        else:
            # A value handed back beside the answer (a folder made by the
            # operation it answers): the empty value when refused or thrown.
            empty = empty_of(op, ret, table)
            lines.append("    %s value = %s;" % (qualified, empty))
            lines.append("    %s(%s, receiver, %s, %s, [&](%s) {" % (table["runner"], name, fail, valid, reply_param))
            lines.append("        value = %s;" % to_qt(op, ret, core["ret"], call, table))
            lines.append("    }%s);" % refusal)
            lines.append("    return value;")
    else:
        returns = table.get("returns", {})
        # An operation's "returns": null keeps to the rule whatever the
        # table's forms say.
        form = op["returns"] if "returns" in op else returns.get(ret)
        if form is None and "returns" not in op:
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
            empty = empty_of(op, ret, table)
            if checks:
                lines.append("    if (%s) return %s;" % (refused, empty))
            result = to_qt(op, ret, core["ret"], call, table)
            tail = "" if empty == "{}" else ", " + empty
            lines.append("    return bridge::guarded(%s, [&] { return %s; }%s);" % (name, result, tail))
    lines.append("}")
    return "\n".join(lines)


# ---- standard members

def core_type_of(table):
    """The core object's type, as the class's `core_` member spells it."""
    body = strip_comments(class_body(table["_qt_text"], table["class"]))
    match = re.search(r"std::shared_ptr<([\w:]+)>\s+core_\s*;", body)
    if not match:
        raise TableError("%s: no core_ member to give standard members" % table["class"])
    return match.group(1)


def declared(table, name, shape, cls=None, unlike=None):
    """The declaration of the standard member `name` whose first parameter
    has `shape` in its type (or, with `unlike`, any type but that shape:
    a list under its own name)."""
    def fits(kind):
        return not kind.startswith(unlike) if unlike else kind.startswith(shape)
    found = [d for d in table["_all"] if d["name"] == name and d["params"]
             and (len(d["params"]) == 1 or cls) and fits(bare_type(d["params"][0]["type"]))]
    if len(found) != 1:
        raise TableError("%s: no single declaration of %s taking a %s" % (cls or table["class"], name, shape))
    return found[0]


def head_of(table, decl):
    return "%s %s::%s(%s) {" % (decl["ret"], table["class"], decl["name"], definition_params(decl))


def standard_members(table):
    cls = table["class"]
    out = []
    if table.get("constructor"):
        # The one declared without a body (an inline one has its
        # initializers after the parameters).
        decl = next((d for d in table["_all"] if d["name"] == cls and d["special"] and len(d["params"]) == 1
                     and not re.search(r"\)\s*:", d["text"])), None)
        if not decl:
            raise TableError("%s: no constructor over the core object declared" % cls)
        param = decl["params"][0]["name"]
        body = table["constructor"] if isinstance(table["constructor"], list) else []
        text = "%s::%s(%s) : core_(std::move(%s)) {" % (cls, cls, definition_params(decl), param)
        out.append(text + ("\n" + "\n".join("    " + line for line in body) + "\n}" if body else "}"))
    if table.get("destructor"):
        out.append("%s::~%s() = default;" % (cls, cls))
    if table.get("cache"):
        decl = declared(table, table["cache"], "std::shared_ptr<")
        param = decl["params"][0]["name"]
        out.append("%s\n    return bridge::proxyOf<%s>(%s);\n}" % (head_of(table, decl), cls, param))
    if table.get("shared_of"):
        raise TableError("%s: \"shared_of\" is gone: a proxy of a core object comes from its cache (\"cache\")" % cls)
    if table.get("list_of"):
        try:
            decl = declared(table, table["list_of"], "std::vector<")
        except TableError:
            # A list type of the core under its own name, beside the
            # overload over one core object.
            decl = declared(table, table["list_of"], None, unlike="std::shared_ptr<")
        param = decl["params"][0]["name"]
        if "std::shared_ptr" in decl["ret"]:
            # Shared proxies, null core objects left out.
            out.append("\n".join([
                head_of(table, decl),
                "    %s out;" % decl["ret"],
                "    for (const auto& core : %s) {" % param,
                "        if (core) out.push_back(bridge::toQt<std::shared_ptr<%s>>(core));" % cls,
                "    }",
                "    return out;",
                "}"]))
        else:
            out.append("%s\n    return bridge::toQt<QList<%s>>(%s);\n}" % (head_of(table, decl), cls, param))
    if table.get("list_class"):
        desc = table["list_class"]
        if desc.get("unwrap", True):
            register = 'ACDVariantUiConvertor::registerClass<%s, %s>("%s");' % (cls, desc["row"], desc["name"])
            out.append("\n".join([
                "void %s::registerListClass() {" % cls,
                "    static std::once_flag once;",
                "    std::call_once(once, [] { %s });" % register,
                "}"]))
        else:
            out.append("\n".join([
                "void %s::registerListClass() {" % cls,
                "    static std::once_flag once;",
                "    std::call_once(once, [] {",
                '        ACDVariantUiConvertor::registerClassWithName("%s", [](const std::shared_ptr<acd::IACDKV>& row) '
                "-> QVariant {" % desc["name"],
                "            auto core = std::dynamic_pointer_cast<%s>(row);" % desc["row"],
                "            if (!core) return {};",
                "            return QVariant::fromValue(%s(std::move(core)));" % cls,
                "        });",
                "    });",
                "}"]))
    return out


# ---- value records

def record_fields(body):
    """The data members of a record's class body: (type, name), in order."""
    body = drop_inline_bodies(strip_comments(body))
    fields = []
    for statement in re.split(r";", body):
        statement = re.sub(r"\b(public|private|protected)\s*:", " ", statement).strip()
        if not statement or "(" in statement or statement.startswith(("using", "friend", "typedef", "static")):
            continue
        match = re.match(r"^(?P<type>.+?)\s+(?P<name>\w+)\s*(=.*)?$", statement, re.S)
        if match:
            fields.append((" ".join(match.group("type").split()), match.group("name")))
    return fields


def record_members(desc, read):
    """A value record's conversions to and from its core struct, its
    field-wise constructor and makers, and its description."""
    cls = desc["class"]
    text = read(desc["header"])
    body = class_body(text, cls)
    fields = record_fields(body)
    # A struct's members are public until a label says otherwise.
    is_struct = re.search(r"\bstruct\s+%s\b" % re.escape(cls), text) is not None
    decls = declarations(body, section_public=not is_struct, statics_too=True, special_too=True)
    core = desc.get("core")  # none for a holder of constants
    out = []

    def plain(name):
        return name[:-1] if name.endswith("_") else name

    for decl in decls:
        if core and decl["name"] == "toCore" and not decl["params"] and not decl["special"]:
            lines = ["%s %s::toCore() const {" % (core, cls), "    %s core;" % core]
            lines += ["    core.%s = bridge::toCore<decltype(core.%s)>(%s);" % (plain(f), plain(f), f) for _, f in fields]
            out.append("\n".join(lines + ["    return core;", "}"]))
        elif core and decl["name"] == "fromCore" and decl["static"] and core.split("::")[-1] in decl["params"][0]["type"]:
            param = decl["params"][0]["name"]
            lines = ["%s %s::fromCore(%s) {" % (cls, cls, definition_params(decl)), "    %s out;" % cls]
            lines += ["    out.%s = bridge::toQt<decltype(out.%s)>(%s.%s);" % (f, f, param, plain(f)) for _, f in fields]
            out.append("\n".join(lines + ["    return out;", "}"]))
        elif decl["name"] == "description" and not decl["params"] and not decl["static"] and not fields:
            out.append('QString %s::description() const { return bridge::objectDescription("%s", this); }' % (cls, cls))
        elif decl["name"] == "description" and not decl["params"] and not decl["static"]:
            masks = desc.get("masks", {})
            texts = []
            for _, f in fields:
                value = masks[plain(f)].format(v=f) if plain(f) in masks else "bridge::describedValue(%s)" % f
                texts.append('"%s:" + %s' % (plain(f), value))
            out.append('QString %s::description() const {\n    return bridge::recordDescription("%s", this, {%s});\n}'
                       % (cls, cls, ", ".join(texts)))
        elif decl["special"] and decl["name"] == cls and len(decl["params"]) == len(fields) and fields and \
                not re.search(r"\)\s*:", decl["text"]) and [p["name"] for p in decl["params"]] == [plain(f) for _, f in fields]:
            inits = ["%s(%s)" % (f, "std::move(%s)" % plain(f) if "QString" in t else plain(f)) for t, f in fields]
            out.append("%s::%s(%s)\n    : %s {}" % (cls, cls, definition_params(decl), ", ".join(inits)))
        elif decl["static"] and decl["name"] in desc.get("makers", []):
            lines = ["%s %s::%s(%s) {" % (cls, cls, decl["name"], definition_params(decl)), "    %s out;" % cls]
            lines += ["    out.%s = %s;" % (f, p["name"]) for (_, f), p in zip(fields, decl["params"])]
            out.append("\n".join(lines + ["    return out;", "}"]))
    return out


# ---- callback objects and list models

def callback_imp(desc, read):
    """A callback object of the Qt side over a closure: `create` keeps the
    block, `call` runs it when there is one."""
    cls = desc["class"]
    decls = declarations(class_body(read(desc["header"]), cls), statics_too=True, special_too=True)
    takes_block = any(d["special"] and d["name"] == cls and len(d["params"]) == 1 for d in decls)
    out = []
    for decl in decls:
        if decl["name"] == "create" and decl["static"]:
            body = ["    return std::make_shared<%s>(std::move(block));" % cls] if takes_block else \
                ["    auto made = std::make_shared<%s>();" % cls, "    made->block_ = std::move(block);",
                 "    return made;"]
            out.append("\n".join(["%s %s::create(Block block) {" % (decl["ret"], cls)] + body + ["}"]))
        elif decl["name"] == "call" and not decl["static"]:
            args = ", ".join(p["name"] for p in decl["params"])
            out.append("void %s::call(%s) {\n    if (block_) block_(%s);\n}" % (cls, definition_params(decl), args))
    return out


def list_model(desc, read):
    """A list model's `fromCore`: a new model over a started core list, with
    its window (none over no list); and with "registers", its constructors,
    which register the rows' wrappers before the list is made."""
    cls = desc["class"]
    decls = declarations(class_body(read(desc["header"]), cls), statics_too=True, special_too=True)
    out = []
    if "registers" in desc:
        registered = "(%s, " % desc["registers"]
        for decl in decls:
            if not decl["special"] or decl["name"] != cls or re.search(r"\)\s*:", decl["text"]):
                continue
            if not decl["params"]:
                out.append("%s::%s() : SQLListModel(%sstd::make_shared<Core>())) {}" % (cls, cls, registered))
            elif [p["name"] for p in decl["params"]] == ["core", "windowSize"]:
                out.append("%s::%s(%s)\n    : SQLListModel(%sstd::move(core)), windowSize) {}"
                           % (cls, cls, definition_params(decl), registered))
    makers = [d for d in decls if d["name"] == "fromCore" and d["static"]]
    for decl in makers:
        out.append("%s\n    if (!core) return nullptr;\n    return std::make_unique<%s>(std::move(core), windowSize);\n}" % (
            "%s %s::fromCore(%s) {" % (decl["ret"], cls, definition_params(decl)), cls))
    return "\n\n".join(out)


# ---- row functions

def namespace_body(text, space):
    match = re.search(r"\bnamespace\s+%s\s*\{" % re.escape(space), text)
    if not match:
        raise TableError("namespace %s not found" % space)
    depth, i = 1, match.end()
    while depth and i < len(text):
        depth += {"{": 1, "}": -1}.get(text[i], 0)
        i += 1
    return text[match.end():i - 1]


def row_functions(desc, read):
    """The free functions over a record's row a header declares: a setter
    on a mutable row sets the core row's field or relation; a getter reads
    it (the empty value without a row); a relation is read on the given
    connection, or on the row's own database (`bridge::readRelation`)."""
    space = desc["namespace"]
    out = []
    for decl in declarations(namespace_body(read(desc["header"]), space), section_public=False):
        conf = desc.get("functions", {}).get(decl["name"], {})
        if "hand" in conf:
            continue
        if not decl["params"]:
            raise TableError("%s: a row function takes its row" % decl["name"])
        row = decl["params"][0]
        key = "%s/%s" % (decl["name"], re.sub(r"^(const\s+)?WAN(Mutable)?(\w+)&$", r"\3", row["type"]))
        conf = dict(conf, **desc.get("functions", {}).get(key, {}))
        if "hand" in conf:
            continue
        core_name = conf.get("core", decl["name"])
        forms = dict(desc.get("forms", {}), **conf.get("forms", {}))
        head = "%s %s(%s) {" % (decl["ret"], decl["name"], definition_params(decl))
        if row["type"].startswith("WANMutable"):
            args = []
            for p in decl["params"][1:]:
                form, _ = pick_form(forms, p["type"], "", decl["name"])
                if form is not None:
                    args.append(form.format(n=p["name"]))
                elif row_class(p["type"]):
                    args.append("%s.toCore()" % p["name"])
                elif list_row(p["type"]):
                    args.append("bridge::presentCores(%s)" % p["name"])
                else:
                    args.append("std::move(%s)" % p["name"])
            out.append("%s\n    if (const auto& core = %s.toMutableCore()) core->%s(%s);\n}"
                       % (head, row["name"], core_name, ", ".join(args)))
            continue
        ret = decl["ret"]
        relation = len(decl["params"]) > 1 or conf.get("own_database")
        call = "stored.%s(on)" % core_name if relation else "core->%s()" % core_name
        value = to_qt(decl, ret, "", call, conf)
        guard = ["!core"]
        if conf.get("connection_needed"):
            guard.append("!connection")
        if conf.get("rid"):
            guard.append("core->%s() == 0" % conf["rid"])
        lines = [head, "    const auto& core = %s.toCore();" % row["name"], "    if (%s) return {};" % " || ".join(guard)]
        if relation:
            connection = decl["params"][1]["name"] if len(decl["params"]) > 1 else "nullptr"
            lines.append("    return bridge::readRelation(core, %s, [](const auto& stored, const auto& on) { return %s; });"
                         % (connection, value))
        else:
            lines.append("    return %s;" % value)
        out.append("\n".join(lines + ["}"]))
    return ["namespace %s {" % space, ""] + [block + "\n" for block in out] + ["}  // namespace %s" % space]


# ---- delegates

def delegate_class(desc, read):
    """The core's delegate interface over a QObject of the Qt side, held
    weakly: each member the Qt class has runs there, on the GUI thread, its
    values converted where the core calls."""
    iface = desc["interface"]
    target = desc["target"]
    name = target + "Adapter"
    shared = desc.get("hold") == "shared"
    cores = declarations(class_body(read(desc["interface_header"]), iface.split("::")[-1]))
    targets = {d["name"]: d for d in declarations(class_body(read(desc["target_header"]), target))}
    held = "held by the core" if shared else "held weakly"
    lines = ["// The core's %s over a %s, %s." % (iface.split("::")[-1], target, held),
             "class %s final : public %s {" % (name, iface.split("::")[-1]), "public:",
             ("    explicit %s(std::shared_ptr<%s> target) : target_(std::move(target)) {}" if shared else
              "    explicit %s(%s* target) : target_(target) {}") % (name, target)]
    for method in cores:
        aliased = desc.get("map", {}).get(method["name"])
        qt = targets.get(aliased or method["name"])
        if qt is None:
            if "= 0" in method["text"]:
                raise TableError("%s: no member of %s answers %s" % (name, target, method["name"]))
            continue
        if method["ret"] != "void":
            raise TableError("%s: %s answers a value; a delegate only tells" % (name, method["name"]))
        used = [] if aliased else list(zip(method["params"], qt["params"]))
        # A value the target is not given is left unnamed.
        params = ", ".join(p["type"] + ("" if aliased or not p["name"] else " " + p["name"]) for p in method["params"])
        converted = [(c["name"], to_qt(method, bare_type(q["type"]), c["type"], c["name"], desc)) for c, q in used]
        captures = ", ".join(n if v == n else "%s = %s" % (n, v) for n, v in converted)
        args = ", ".join(c["name"] for c, _ in used)
        lines.append("    void %s(%s) override {" % (method["name"], params))
        lines.append("        bridge::%s(target_, [%s](%s& target) { target.%s(%s); });"
                     % ("tellNow" if shared else "tell", captures, target, qt["name"], args))
        lines.append("    }")
    member = "std::shared_ptr<%s>" % target if shared else "QPointer<%s>" % target
    lines += ["", "private:", "    const %s target_;" % member, "};"]
    return "\n".join(lines)


def delegate_maker(proxy, desc, read):
    """The proxy's declared static that gives the core's delegate over a
    target of the Qt side, none over none: how hand-written members reach
    the delegate written here."""
    cls = proxy["class"]
    decls = declarations(class_body(read(proxy["header"]), cls), statics_too=True, private_too=True)
    decl = next((d for d in decls if d["name"] == desc["maker"] and d["static"] and len(d["params"]) == 1), None)
    if decl is None:
        raise TableError("%s: no static %s over one %s declared" % (cls, desc["maker"], desc["target"]))
    target = decl["params"][0]["name"]
    adapter = "%s::%sAdapter" % (desc["interface"].rsplit("::", 1)[0], desc["target"])
    return "%s %s::%s(%s) {\n    return %s ? std::make_shared<%s>(%s) : nullptr;\n}" % (
        decl["ret"], cls, decl["name"], definition_params(decl), target, adapter, target)


def screen_adapter(desc, read):
    """The core's interface over an object a screen implements, held
    strongly while the core holds the adapter and called on the core's
    thread (bridge/foundation/screen_proxy.h); and the screen class's
    declared static ("maker", `coreOf`) that gives it, the same adapter for
    the same object, none for none."""
    iface = desc["interface"]
    screen = desc["screen"]
    name = screen + "Adapter"
    cores = declarations(class_body(read(desc["interface_header"]), iface.split("::")[-1]))
    screens = {d["name"]: d for d in declarations(class_body(read(desc["screen_header"]), screen))}
    lines = ["// The core's %s over a %s." % (iface.split("::")[-1], screen),
             "class %s final : public %s, bridge::ScreenAdapter<%s> {" % (name, iface.split("::")[-1], screen),
             "public:", "    using ScreenAdapter::ScreenAdapter;"]
    for method in cores:
        qt = screens.get(method["name"])
        if qt is None:
            raise TableError("%s: no member of %s answers %s" % (name, screen, method["name"]))
        if method["ret"] != "void":
            raise TableError("%s: %s answers a value; a screen object only hears" % (name, method["name"]))
        params = ", ".join("%s %s" % (p["type"], p["name"]) for p in method["params"])
        args = ", ".join(to_qt(method, bare_type(q["type"]), c["type"], c["name"], desc)
                         for c, q in zip(method["params"], qt["params"]))
        lines.append("    void %s(%s) override { screen_->%s(%s); }" % (method["name"], params, qt["name"], args))
    lines.append("};")
    decls = declarations(class_body(read(desc["screen_header"]), screen), statics_too=True)
    maker = desc.get("maker", "coreOf")
    decl = next((d for d in decls if d["name"] == maker and d["static"] and len(d["params"]) == 1), None)
    if decl is None:
        raise TableError("%s: no static %s over one %s declared" % (screen, maker, screen))
    space = iface.rsplit("::", 1)[0]
    made = "%s %s::%s(%s) {\n    return bridge::screenProxy<%s::%s>(%s);\n}" % (
        decl["ret"], screen, maker, definition_params(decl), space, name, decl["params"][0]["name"])
    return "\n".join(lines), made


# ---- one class, one file

def names_block(table, qt_ops):
    names = ",\n".join('        "%s"' % n for n in qt_ops)
    return ("const QStringList& %s::operationNames() {\n    static const QStringList names{\n%s,\n    };\n"
            "    return names;\n}" % (table["class"], names))


def hand_operations(table):
    hand = table.get("hand", {})
    if not isinstance(hand, dict):
        raise TableError("%s: \"hand\" maps each hand-written operation to its reason" % table["class"])
    for name, reason in hand.items():
        if not isinstance(reason, str) or not reason.strip():
            raise TableError("%s: the hand operation %s needs its reason" % (table["class"], name))
    return set(hand)


def generate_proxy(table, root, read):
    """The operation names and members of one class."""
    # Wrapper-like names that are values, not rows (a list of files).
    NOT_ROWS.clear()
    NOT_ROWS.update(table.get("not_rows", []))
    table = dict(table)
    table["_read"] = read
    table["_qt_text"] = read(table["header"])
    body = class_body(table["_qt_text"], table["class"])
    table["_all"] = declarations(body, statics_too=True, special_too=True)
    qt_ops = declarations(body)
    skip = set(table.get("not_operations", [])) | {"toCore", "isNull", "operationNames", table["class"]}
    statics = table.get("static_operations", [])
    named = [d for d in declarations(body, statics_too=True) if d["name"] in statics]
    # Statics written but not named among the operations (GetInstance).
    unnamed = [d for d in declarations(body, statics_too=True) if d["static"] and d["name"] in table.get("statics", [])]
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
    # A class outside the operation tables ("names": false) has no names.
    out = ([names_block(table, names)] if table.get("names", True) else []) + standard_members(table)
    hand = hand_operations(table)
    generated = [d for d in qt_ops + named + unnamed if d["name"] not in hand]
    known = {d["name"] for d in qt_ops + named + unnamed}
    for name in list(hand) + list(table.get("operations", {})):
        if name not in known:
            raise TableError("%s is named in the table but not declared in %s" % (name, table["header"]))
    if not generated:
        return out
    cores = declarations(class_body(read(table["core_header"]), table["core_class"]))
    if any(d["static"] for d in generated):
        static_class = table.get("core_static", table["core_class"]).split("::")[-1]
        static_body = class_body(read(table.get("core_static_header", table["core_header"])), static_class)
        static_cores = [d for d in declarations(static_body, statics_too=True) if d["static"]]
    for op in generated:
        out.append(generate_operation(op, static_cores if op["static"] else cores, table))
    return out


# Keys several kits share, merged under a table that names them ("preset"):
#   "status": asynchronous operations answered by one status closure
#   (bridge/foundation/error_closure.h): the closure over the operation's
#   `StatusBlock` goes to the core, a refused call answers (300, "invalid
#   argument") or the table's "refusal", a throw its error.
PRESETS = {
    "status": {
        "runner": "bridge::runStatus",
        "fail_type": "StatusBlock",
        "reply_param": "const std::shared_ptr<bridge::StatusClosure>& closure",
        "forms": {"StatusBlock": "closure"},
        "fail_needed": True,
        "includes": ["bridge/foundation/error_closure.h"],
    },
}


def with_preset(table):
    preset = PRESETS.get(table.get("preset"))
    if table.get("preset") and preset is None:
        raise TableError("no preset %s" % table["preset"])
    if not preset:
        return table
    merged = dict(preset, **table)
    merged["forms"] = dict(preset.get("forms", {}), **table.get("forms", {}))
    merged["includes"] = preset.get("includes", []) + table.get("includes", [])
    return merged


def generate(table, root):
    read_files = []

    def read(path):
        full = os.path.join(root, path)
        read_files.append(full)
        with open(full) as f:
            return f.read()

    proxies = table.get("proxies")
    shared = {k: v for k, v in table.items() if k not in ("proxies", "records")}
    proxies = [dict(shared, **p) for p in proxies] if proxies else ([table] if "class" in table else [])
    proxies = [with_preset(p) for p in proxies]
    includes = []
    for proxy in proxies:
        own = [proxy["header"]] + proxy.get("includes", [])
        for desc in proxy.get("delegates", []):
            own += [desc["interface_header"], desc["target_header"], "bridge/foundation/deliver.h",
                    "bridge/foundation/proxy_support.h"]
            if desc.get("hold") == "shared":
                own.append("bridge/foundation/proxy_cache.h")
        if proxy.get("core_header"):
            own += [proxy["core_header"], "bridge/foundation/guard.h", "bridge/foundation/proxy_support.h"]
        if proxy.get("core_static_header"):
            own.append(proxy["core_static_header"])
        if proxy.get("cache"):
            own.append("bridge/foundation/proxy_cache.h")
        if proxy.get("list_class"):
            own += ["bridge/foundation/class_registry.h", "<mutex>"]
        for include in own:
            if include not in includes:
                includes.append(include)
    for desc in table.get("screens", []):
        for include in [desc["interface_header"], desc["screen_header"], "bridge/foundation/screen_proxy.h",
                        "bridge/foundation/proxy_support.h"]:
            if include not in includes:
                includes.append(include)
    for record in table.get("records", []) + table.get("callback_imps", []) + table.get("models", []) + \
            table.get("row_functions", []):
        for include in [record["header"], "bridge/foundation/proxy_support.h"] + record.get("includes", []):
            if include not in includes:
                includes.append(include)
    out = ["// Generated by tools/gen_bridge_proxy.py from %s; do not edit." % table["table_path"], ""]
    out += ["#include %s" % (i if i.startswith("<") else '"%s"' % i) for i in includes]
    out.append("")
    preludes = []
    for proxy in proxies:
        preludes += [line for line in proxy.get("prelude", []) if line not in preludes]
    if preludes:
        out += preludes + [""]
    # A delegate is written in its interface's namespace, where the
    # interface's own spellings of its types mean what they say.
    makers = []
    for proxy, desc in [(proxy, d) for proxy in proxies for d in proxy.get("delegates", [])]:
        space = desc["interface"].rsplit("::", 1)[0]
        out += ["namespace %s {" % space, "namespace {", "", delegate_class(desc, read), "",
                "}  // namespace", "}  // namespace %s" % space, ""]
        if desc.get("maker"):
            makers.append(delegate_maker(proxy, desc, read))
    for desc in table.get("screens", []):
        adapter, made = screen_adapter(desc, read)
        space = desc["interface"].rsplit("::", 1)[0]
        out += ["namespace %s {" % space, "namespace {", "", adapter, "", "}  // namespace",
                "}  // namespace %s" % space, ""]
        makers.append(made)
    out += [maker + "\n" for maker in makers]
    for proxy in proxies:
        for block in generate_proxy(proxy, root, read):
            out.append(block)
            out.append("")
    for record in table.get("records", []):
        for block in record_members(record, read):
            out.append(block)
            out.append("")
    for desc in table.get("callback_imps", []):
        out += callback_imp(desc, read) + [""]
    for desc in table.get("models", []):
        out += [list_model(desc, read), ""]
    for desc in table.get("row_functions", []):
        out += row_functions(desc, read) + [""]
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
