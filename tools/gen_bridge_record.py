#!/usr/bin/python3
"""Bridge record generator.

Reads one table description (the same JSON the table-model generator
reads) and writes the Qt-side record wrappers of the table's rows:
wan_<snake_name>.h and wan_<snake_name>.cpp with `WAN<Table>` (read-only)
and `WANMutable<Table>` (writable), one getter and one setter per column.
"""

import argparse
import os
import sys

import jinja2

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_table_model  # noqa: E402

SCALAR_QT = {"bool": "bool", "int32": "qint32", "int64": "qint64", "uint64": "quint64", "double": "double",
             "string": "QString"}
ELEMENT_QT = {"string": "QString", "int32": "qint32", "int64": "qint64"}


def qt_shape(column):
    """How a column crosses: its Qt type and the form of its conversions."""
    kind = column["kind"]
    if kind == "scalar":
        return dict(qt=SCALAR_QT[column["scalar"]], form="text" if column["scalar"] == "string" else "plain",
                    writable=True)
    if kind == "optional":
        return dict(qt="QVariant", form="optional", writable=True, element_cpp=column["element_cpp"])
    # A JSON list column is a list or set of texts like any other.
    if kind in ("list", "set", "json_list", "json_set"):
        element = column["element"]
        if element == "string":
            return dict(qt="QStringList", form="texts", writable=True)
        return dict(qt="QList<%s>" % ELEMENT_QT[element], form="numbers", writable=True)
    if kind == "row":
        return dict(qt="QVariant", form="row", writable=False)
    if kind == "rows":
        return dict(qt="QVariantList", form="rows", writable=False)
    # Protobuf records stay on the core side.
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--description", required=True)
    parser.add_argument("--out-dir", required=True)
    args = parser.parse_args()
    try:
        model = gen_table_model.load(args.description)
    except (gen_table_model.DescriptionError, ValueError, KeyError, TypeError) as error:
        print("%s: %s" % (args.description, error), file=sys.stderr)
        return 1
    columns = []
    slots = 0
    for column in model["columns"]:
        shape = qt_shape(column)
        if shape is None:
            continue
        getter = column["name"]
        # Texts and row objects keep what they were converted to.
        slot = -1
        if shape["form"] in ("text", "row"):
            slot = slots
            slots += 1
        # A text is answered by reference to what its cache keeps.
        returns = "const QString&" if shape["form"] == "text" else shape["qt"]
        columns.append(dict(column, **shape, getter=getter, slot=slot, returns=returns,
                            qt_setter="set" + getter[0].upper() + getter[1:]))
    model["bridge_columns"] = columns
    # Relation columns name another table's row by its rid; that table's
    # wrapper is generated too.
    model["relations"] = [dict(c, related_snake=c["relation"]["header"][:-2]) for c in columns if c.get("relation")]
    model["cache_slots"] = slots
    model["container_of"] = {c["name"]: c["cpp"] for c in model["columns"]}
    templates = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bridge_record_templates")
    env = jinja2.Environment(loader=jinja2.FileSystemLoader(templates), keep_trailing_newline=True,
                             trim_blocks=True, lstrip_blocks=True, undefined=jinja2.StrictUndefined)
    os.makedirs(args.out_dir, exist_ok=True)
    for template, name in (("bridge_record.h.j2", "wan_" + model["snake"] + ".h"),
                           ("bridge_record.cpp.j2", "wan_" + model["snake"] + ".cpp")):
        text = env.get_template(template).render(**model)
        target = os.path.join(args.out_dir, name)
        if os.path.exists(target):
            with open(target, encoding="utf-8") as f:
                if f.read() == text:
                    continue
        with open(target, "w", encoding="utf-8") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
