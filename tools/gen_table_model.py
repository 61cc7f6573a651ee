#!/usr/bin/python3
"""Table-model generator.

Reads one table description (JSON) and writes the table's row classes
(<snake_name>.h and <snake_name>.cpp) and, for tables that carry a protobuf
message, <Table>.proto. See table_model_templates/README for the description
format.
"""

import argparse
import json
import os
import re
import sys

import jinja2

SCALARS = {
    # value kind: (C++ type, proto type, wrapper type, zero literal, by reference)
    "bool": ("bool", "bool", "google.protobuf.BoolValue", "false", False),
    "int32": ("int32_t", "int32", "google.protobuf.Int32Value", "0", False),
    "int64": ("int64_t", "int64", "google.protobuf.Int64Value", "0", False),
    "uint64": ("uint64_t", "uint64", "google.protobuf.UInt64Value", "0", False),
    "double": ("double", "double", "google.protobuf.DoubleValue", "0.0", False),
    "string": ("std::string", "bytes", "google.protobuf.BytesValue", "", True),
}
ELEMENTS = {"int32": ("int32_t", "int32"), "int64": ("int64_t", "int64"), "string": ("std::string", "bytes")}
SQL_KINDS = {
    "TEXT": {"string"},
    "INTEGER": {"bool", "int32", "int64"},
    "BIGINT": {"uint64"},
    "REAL": {"double"},
}
CPP_KEYWORDS = set(
    """alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t char32_t
    class compl concept const consteval constexpr constinit const_cast continue co_await co_return co_yield
    decltype default delete do double dynamic_cast else enum explicit export extern false float for friend goto
    if inline int long mutable namespace new noexcept not not_eq nullptr operator or or_eq private protected
    public register reinterpret_cast requires return short signed sizeof static static_assert static_cast
    struct switch template this thread_local throw true try typedef typeid typename union unsigned using
    virtual void volatile wchar_t while xor xor_eq NULL""".split())
# Names the row classes use themselves.
RESERVED = {"rid", "context", "tableName", "tableSchema", "tableColumns", "tableIndexes", "classID", "className",
            "valueForKey", "mutableCopy", "insertObject", "updateObject", "deleteObject", "toJson", "toJsonObject", "fromJson",
            "toMessage", "fromMessage", "storedValues", "changeBits", "willWrite", "didLoad", "attachedValue",
            "setAttachedValue", "columnDefinitions", "insertStatement", "objectWithRID", "objectFromQuery",
            "objectsFromQuery", "allObjects", "queryWithCondition", "deleteWithCondition", "readColumns",
            "makeStored", "setupTable", "registerClass", "kClassID", "pending", "applyWrite", "toData",
            "fromData", "toMessageBytes", "fromMessageBytes", "addToContext", "merged", "takeMerged", "bindColumns"}
IDENTIFIER = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
INTEGER_LITERAL = re.compile(r"^\(?\s*([+-]?[0-9]+)\s*\)?$")
REAL_LITERAL = re.compile(r"^\(?\s*([+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?)\s*\)?$")
TEXT_LITERAL = re.compile(r"^'((?:[^']|'')*)'$")


class DescriptionError(Exception):
    pass


def snake_case(name):
    return re.sub(r"([a-z0-9])([A-Z])", r"\1_\2", name).lower()


def cpp_name(name):
    return name + "_" if name in CPP_KEYWORDS else name


def proto_accessor(name):
    # protoc's C++ accessors: the field name in lower case, keywords with "_".
    lower = name.lower()
    return lower + "_" if lower in CPP_KEYWORDS else lower


def cpp_string(text):
    out = []
    for ch in text:
        if ch == "\\":
            out.append("\\\\")
        elif ch == '"':
            out.append('\\"')
        elif ch == "\t":
            out.append("\\t")
        elif ch == "\n":
            out.append("\\n")
        else:
            out.append(ch)
    return '"' + "".join(out) + '"'


def default_value(value, default, name):
    """The C++ value of a scalar column's declared default: what the schema
    gives a row that gained the column, and what a JSON object or message
    without the column reads as; zero without a default."""
    if value["kind"] != "scalar":
        return ""
    if not default:
        return value["zero"]
    # Defaults that are expressions rather than literals (CURRENT_TIMESTAMP,
    # NULL) have no value known here: the row starts from zero as before.
    if value["scalar"] == "string":
        m = TEXT_LITERAL.match(default)
        if m:
            return cpp_string(m.group(1).replace("''", "'"))
        m = INTEGER_LITERAL.match(default)
        return cpp_string(m.group(1)) if m else value["zero"]
    if value["scalar"] == "double":
        m = REAL_LITERAL.match(default)
        return repr(float(m.group(1))) if m else value["zero"]
    m = INTEGER_LITERAL.match(default)
    if not m:
        return value["zero"]
    number = int(m.group(1))
    if value["scalar"] == "bool":
        return "true" if number != 0 else "false"
    if value["scalar"] == "int32" and not -2**31 <= number < 2**31:
        raise DescriptionError("column %r: the default does not fit int32" % name)
    if value["scalar"] == "uint64":
        if number < 0:
            raise DescriptionError("column %r: a BIGINT default cannot be negative" % name)
        return "%dULL" % number
    if value["scalar"] == "int64":
        return "INT64_C(%d)" % number
    return "%d" % number


def initial_value(value, default, in_memory, name):
    """The C++ initializer of a scalar's stored value: the declared default,
    so that a fresh row holds in memory what an insert of it writes and what
    the schema gives a row that gained the column, unless the description
    keeps the default to the schema ("defaultInMemory": false): a fresh row
    then starts from zero and an insert writes zero."""
    if value["kind"] != "scalar":
        return ""
    return default_value(value, default if in_memory else "", name)


def parse_value(kind, namespace):
    """Returns a dict describing a value kind such as "set<int64>"."""
    if kind in SCALARS:
        cpp, proto, wrapper, zero, by_ref = SCALARS[kind]
        return dict(kind="scalar", scalar=kind, cpp=cpp, proto=proto, wrapper=wrapper, zero=zero, by_ref=by_ref)
    # An optional integer: NULL in the database when unset, a wrapper field
    # (present only when set) in the message.
    m = re.fullmatch(r"optional<(\w+)>", kind)
    if m and m.group(1) in ("bool", "int32", "int64"):
        cpp, proto, wrapper, zero, by_ref = SCALARS[m.group(1)]
        return dict(kind="optional", scalar=m.group(1), cpp="std::optional<%s>" % cpp, element_cpp=cpp,
                    proto=wrapper, wrapper=wrapper, zero="std::nullopt", by_ref=False)
    m = re.fullmatch(r"(list|set)<(\w+)>", kind)
    if m and m.group(2) in ELEMENTS:
        element_cpp, element_proto = ELEMENTS[m.group(2)]
        # An ordered set, not a hash set of load factor 1.0: its message
        # then lists the same set in the same order, so an unchanged set
        # stores the same bytes.
        container = "std::vector" if m.group(1) == "list" else "std::set"
        return dict(kind=m.group(1), element=m.group(2), cpp="%s<%s>" % (container, element_cpp),
                    proto="repeated " + element_proto, by_ref=True)
    m = re.fullmatch(r"record<(\w+)>", kind)
    if m:
        return dict(kind="record", record=m.group(1), cpp="%s::%sMessage" % (namespace, m.group(1)),
                    proto="%s.%sMessage" % (namespace, m.group(1)), by_ref=True)
    m = re.fullmatch(r"list<record<(\w+)>>", kind)
    if m:
        return dict(kind="records", record=m.group(1), cpp="std::vector<%s::%sMessage>" % (namespace, m.group(1)),
                    proto="repeated %s.%sMessage" % (namespace, m.group(1)), by_ref=True)
    # Row-valued records: the other table's own row class, held shared and
    # null for none; stored as that table's message.
    m = re.fullmatch(r"row<(\w+)>", kind)
    if m:
        return dict(kind="row", record=m.group(1), cpp="std::shared_ptr<%s::%s>" % (namespace, m.group(1)),
                    proto="%s.%sMessage" % (namespace, m.group(1)), by_ref=True)
    m = re.fullmatch(r"list<row<(\w+)>>", kind)
    if m:
        return dict(kind="rows", record=m.group(1),
                    cpp="std::vector<std::shared_ptr<%s::%s>>" % (namespace, m.group(1)),
                    proto="repeated %s.%sMessage" % (namespace, m.group(1)), by_ref=True)
    raise DescriptionError("unknown value kind %r" % kind)


def load(path):
    with open(path, encoding="utf-8") as f:
        desc = json.load(f)
    table = desc.get("table")
    if not isinstance(table, str) or not IDENTIFIER.match(table):
        raise DescriptionError("'table' must be an identifier")
    class_id = desc.get("classID")
    if not isinstance(class_id, int) or class_id <= 0:
        raise DescriptionError("'classID' must be a positive integer")
    namespace = desc.get("namespace", "wan")
    columns = []
    seen = set()
    accessors = set()
    for position, raw in enumerate(desc.get("columns", []), start=1):
        name = raw.get("name")
        if not isinstance(name, str) or not IDENTIFIER.match(name):
            raise DescriptionError("column %d: 'name' must be an identifier" % position)
        if name in seen or name in RESERVED:
            raise DescriptionError("column %r: duplicate or reserved name" % name)
        seen.add(name)
        sql_type = raw.get("type")
        value = parse_value(raw.get("value", ""), namespace)
        if sql_type == "BLOB":
            if value["kind"] == "scalar":
                raise DescriptionError("column %r: a BLOB holds a list, a set or a record" % name)
        elif sql_type in SQL_KINDS:
            if value["kind"] not in ("scalar", "optional") or value["scalar"] not in SQL_KINDS[sql_type] or \
                    (value["kind"] == "optional" and sql_type != "INTEGER"):
                raise DescriptionError("column %r: value %r does not fit %s" % (name, raw.get("value"), sql_type))
        else:
            raise DescriptionError("column %r: unknown SQL type %r" % (name, sql_type))
        default = raw.get("default", "")
        if default and sql_type == "BLOB":
            raise DescriptionError("column %r: BLOB columns take no default" % name)
        if default and value["kind"] == "optional":
            raise DescriptionError("column %r: an optional column takes no default (unset is NULL)" % name)
        # A JSON list column holds the text of a JSON array of strings, not a
        # message field: what tables shared with other programs store.
        json_text = raw.get("json", False)
        if not isinstance(json_text, bool) or (json_text and (
                sql_type != "BLOB" or value["kind"] not in ("list", "set") or value["element"] != "string")):
            raise DescriptionError("column %r: 'json' is true or false, on a BLOB list<string> or set<string>" % name)
        if json_text:
            value = dict(value, kind="json_" + value["kind"],
                         cpp="std::unordered_set<std::string>" if value["kind"] == "set" else value["cpp"])
        by_presence = raw.get("readByPresence", False)
        if not isinstance(by_presence, bool) or (by_presence and value["kind"] != "row"):
            raise DescriptionError("column %r: 'readByPresence' is true or false, on a row<T> column" % name)
        accessor = proto_accessor(name)
        if accessor in accessors:
            raise DescriptionError("column %r: its protobuf accessor clashes with another column" % name)
        accessors.add(accessor)
        relation = raw.get("relation")
        if relation is not None:
            if sql_type != "BIGINT" or not IDENTIFIER.match(relation.get("getter", "")) or \
                    not IDENTIFIER.match(relation.get("table", "")):
                raise DescriptionError("column %r: a relation needs a BIGINT column, a getter and a table" % name)
            getter = relation["getter"]
            relation = dict(getter=getter, setter="set" + getter[0].upper() + getter[1:], table=relation["table"],
                            header=snake_case(relation["table"]) + ".h")
        bool_from_number = raw.get("jsonBoolFromNumber", False)
        if not isinstance(bool_from_number, bool) or (bool_from_number and value.get("scalar") != "bool"):
            raise DescriptionError("column %r: 'jsonBoolFromNumber' is true or false, on a bool column" % name)
        # A secret column (a token, a password) holds its text as a
        # zorvel::SecretText, masked by value in every log line while held.
        secret = raw.get("secret", False)
        if not isinstance(secret, bool) or (secret and (value["kind"] != "scalar" or value["scalar"] != "string")):
            raise DescriptionError("column %r: 'secret' is true or false, on a string column" % name)
        in_memory = raw.get("defaultInMemory", True)
        if not isinstance(in_memory, bool):
            raise DescriptionError("column %r: 'defaultInMemory' is true or false" % name)
        columns.append(dict(
            name=name, member=cpp_name(name), position=position, sql=sql_type, default=default,
            init=initial_value(value, default, in_memory, name), declared=default_value(value, default, name),
            indexed=bool(raw.get("indexed", False)), former=list(raw.get("formerNames", [])),
            bit="0x%xULL" % (1 << (position - 1)), setter="set" + name[0].upper() + name[1:],
            accessor=accessor, relation=relation, bool_from_number=bool_from_number, lazy=sql_type == "BLOB",
            by_presence=by_presence, secret=secret,
            **value))
    if not columns:
        raise DescriptionError("a table needs at least one column besides rid")
    if len(columns) > 64:
        raise DescriptionError("at most 64 columns besides rid (one change bit each)")
    indexes = []
    for raw in desc.get("indexes", []):
        if not IDENTIFIER.match(raw.get("name", "")) or not raw.get("columns"):
            raise DescriptionError("an index needs a name and columns")
        for column in raw["columns"]:
            if column != "rid" and column not in seen:
                raise DescriptionError("index %r: unknown column %r" % (raw["name"], column))
        indexes.append(dict(name=raw["name"], columns=list(raw["columns"])))
    # Relation accessors live beside the column accessors: no name may serve
    # twice.
    names = set()
    for c in columns:
        names.update([c["name"], c["setter"]])
    for c in columns:
        if c["relation"]:
            for accessor_name in (c["relation"]["getter"], c["relation"]["setter"]):
                if accessor_name in names or accessor_name in RESERVED:
                    raise DescriptionError("column %r: relation accessor %r clashes" % (c["name"], accessor_name))
                names.add(accessor_name)
    json_columns = any(c["kind"] in ("json_list", "json_set") for c in columns)
    has_message = bool(desc.get("message", False)) or any(
        c["sql"] == "BLOB" and c["kind"] not in ("json_list", "json_set") for c in columns)
    if has_message and json_columns:
        raise DescriptionError("JSON list columns are for tables without a message")
    for c in columns:
        c["wrapped"] = has_message and c["kind"] == "scalar" and bool(c["default"])
    # A row column may hold the table's own row (a department's parent): the
    # message then nests itself, and neither the proto nor the header imports
    # its own file.
    records = sorted({c["record"] for c in columns
                      if c["kind"] in ("record", "records", "row", "rows") and c["record"] != table})
    row_headers = sorted({snake_case(c["record"]) + ".h" for c in columns
                          if c["kind"] in ("row", "rows") and c["record"] != table})
    has_rows = any(c["kind"] in ("row", "rows") for c in columns)
    row_cache = desc.get("rowCache", True)
    if not isinstance(row_cache, bool):
        raise DescriptionError("'rowCache' is true or false")
    import_wrappers = desc.get("importWrappers", False)
    if not isinstance(import_wrappers, bool) or (import_wrappers and not has_message):
        raise DescriptionError("'importWrappers' is true or false, for a table with a message")
    relations = sorted({c["relation"]["header"] for c in columns if c["relation"]})

    schema = "CREATE TABLE IF NOT EXISTS " + table + " ( 'rid'\tINTEGER PRIMARY KEY AUTOINCREMENT"
    for c in columns:
        schema += ", '" + c["name"] + "'\t\t" + c["sql"] + (" DEFAULT " + c["default"] if c["default"] else "")
    schema += ");"
    insert = "INSERT INTO " + table + " (" + ", ".join("'" + n + "'" for n in ["rid"] + [c["name"] for c in columns])
    insert += ") VALUES(" + ", ".join(["?"] * (len(columns) + 1)) + ")"
    return dict(
        table=table, class_id=class_id, namespace=namespace, columns=columns, indexes=indexes,
        has_message=has_message, records=records, relations=relations, snake=snake_case(table),
        schema=schema, insert=insert, uses_wrappers=any(c["wrapped"] or c["kind"] == "optional" for c in columns),
        import_wrappers=import_wrappers or any(c["wrapped"] or c["kind"] == "optional" for c in columns),
        row_headers=row_headers, has_optional=any(c["kind"] == "optional" for c in columns),
        has_rows=has_rows, row_cache=row_cache, json_columns=json_columns,
        blob_count=sum(1 for c in columns if c["sql"] == "BLOB"),
        blob_mask="0x%xULL" % sum(int(c["bit"][:-3], 16) for c in columns if c["sql"] == "BLOB"),
        source=os.path.basename(path))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--description", required=True)
    parser.add_argument("--out-dir", required=True)
    args = parser.parse_args()
    try:
        model = load(args.description)
    except (DescriptionError, ValueError, KeyError, TypeError) as error:
        print("%s: %s" % (args.description, error), file=sys.stderr)
        return 1
    templates = os.path.join(os.path.dirname(os.path.abspath(__file__)), "table_model_templates")
    env = jinja2.Environment(loader=jinja2.FileSystemLoader(templates), keep_trailing_newline=True,
                             trim_blocks=True, lstrip_blocks=True, undefined=jinja2.StrictUndefined)
    env.filters["cpp_string"] = cpp_string
    os.makedirs(args.out_dir, exist_ok=True)
    outputs = [("table_model.h.j2", model["snake"] + ".h"), ("table_model.cpp.j2", model["snake"] + ".cpp")]
    if model["has_message"]:
        outputs.append(("table_model.proto.j2", model["table"] + ".proto"))
    for template, name in outputs:
        text = env.get_template(template).render(**model)
        target = os.path.join(args.out_dir, name)
        # Rewrite only on change, so that an unchanged model does not rebuild.
        if os.path.exists(target):
            with open(target, encoding="utf-8") as f:
                if f.read() == text:
                    continue
        with open(target, "w", encoding="utf-8") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
