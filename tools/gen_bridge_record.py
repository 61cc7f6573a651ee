#!/usr/bin/python3
"""Bridge record generator.

Reads one table description (the same JSON the table-model generator
reads) and writes the Qt-side record wrappers of the table's rows:
wan_<snake_name>.h and wan_<snake_name>.cpp with `WAN<Table>` (read-only)
and `WANMutable<Table>` (writable), one getter and one setter per column.
"""

import argparse
import os
import re
import sys

import jinja2

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_table_model  # noqa: E402

SCALAR_QT = {"bool": "bool", "int32": "qint32", "int64": "qint64", "uint64": "quint64", "double": "double",
             "string": "QString"}
# A list of numbers crosses in the core's element width both ways (a list of
# int32 as QList<qint32>): a wider number is cut to 32 bits where the caller
# puts it in the list, the typed form of cutting each element on the way in.
ELEMENT_QT = {"string": "QString", "int32": "qint32", "int64": "qint64"}

# 32-bit columns whose numbers the core means as unsigned (kinds, states,
# positions, flags): the Qt side reads them as 64-bit numbers widened
# without sign, so that a stored -1 reads 4294967295, and their setters keep
# the low 32 bits. The core's own rows hold them as int32_t.
UNSIGNED_32 = {
    "Account": {"emailProtocolType", "accountType", "refreshTokenType"},
    "Attachment": {"parentType"},
    "BadKeyValue": {"flag"},
    "BigAttachment": {"parentType"},
    "CalendarAttendee": {"role", "type"},
    "CalendarEvent": {"eventClass", "eventStatus"},
    "CalendarRecurrence": {"weekStart"},
    "Contact": {"type"},
    "Folder": {"groupType", "modificationStatus"},
    "Mail": {"referType", "flagType"},
    "MailReceiver": {"receiverType", "deliverStatus", "position"},
    "MailRevokeTaskInfo": {"taskStatus"},
    "Tag": {"tagType"},
}


# 32-bit columns the Qt side reads as 64-bit numbers that keep their sign
# (an attendee's answer, whose "none" is -1; a calendar item's kind; a
# recurrence's frequency, whose "none" is -4; a transfer's error code; a
# folder's kind and collapse state; a failed recall's status). The core
# stores 32 bits, as every writer gives: a setter keeps the low 32.
SIGNED_64 = {
    "Calendar": {"type"},
    "CalendarAttendee": {"status"},
    "CalendarRecurrence": {"freq"},
    "FailedRevokeInfo": {"status"},
    "Folder": {"type", "collapseStatus"},
    "OpenFile": {"lastErrCode"},
}

# Tables whose core reads the writable rows of a query itself: the header
# and function the wrapper forwards to. The reader is a free function of
# the kit (the drive's `MutableOpenFilesFromQuery`), not a member of the
# row class: the row classes come from the table generator, which gives
# every table the same members, and one table's reader would be its only
# exception.
CORE_MUTABLE_READER = {
    "OpenFile": ("netdisk/path/cfile_rows.h", "wan::MutableOpenFilesFromQuery"),
}


def record_snake(record):
    return gen_table_model.snake_case(record)


def qt_shape(column, unsigned=False, wide=False):
    """How a column crosses: its Qt type and the form of its conversions."""
    kind = column["kind"]
    if kind == "scalar" and unsigned:
        return dict(qt="qint64", form="unsigned", writable=True)
    if kind == "scalar" and wide:
        return dict(qt="qint64", form="wide", writable=True)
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
    # Row columns cross as the element's own record wrapper inside a QVariant
    # (none: an invalid one), row lists as a QVariantList of them.
    if kind == "row":
        return dict(qt="QVariant", form="row", writable=True, element="WAN" + column["record"],
                    mutable_element="WANMutable" + column["record"], element_snake=record_snake(column["record"]))
    if kind == "rows":
        return dict(qt="QVariantList", form="rows", writable=True, element="WAN" + column["record"],
                    mutable_element="WANMutable" + column["record"], element_snake=record_snake(column["record"]))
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
    unsigned = UNSIGNED_32.get(model["table"], set())
    wide = SIGNED_64.get(model["table"], set())
    for name in sorted(unsigned | wide):
        column = next((c for c in model["columns"] if c["name"] == name), None)
        if column is None or column["kind"] != "scalar" or column["scalar"] != "int32":
            print("%s: %r is not an int32 column of %s" % (args.description, name, model["table"]), file=sys.stderr)
            return 1
    for column in model["columns"]:
        shape = qt_shape(column, column["name"] in unsigned, column["name"] in wide)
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
        # What a wrapper over no row answers: what a row without stored
        # values answers, the column's declared default.
        fresh = {"plain": shape["qt"] + "{}", "unsigned": "0", "wide": "0"}.get(shape["form"])
        declared = column.get("declared")
        if fresh and declared and not re.fullmatch(r"0|0ULL|INT64_C\(0\)|false|0\.0", declared):
            fresh = {"plain": "static_cast<%s>(%s)" % (shape["qt"], declared),
                     "unsigned": "static_cast<qint64>(static_cast<quint32>(%s))" % declared,
                     "wide": "static_cast<qint64>(%s)" % declared}[shape["form"]]
        columns.append(dict(column, **shape, getter=getter, slot=slot, returns=returns, fresh=fresh,
                            qt_setter="set" + getter[0].upper() + getter[1:]))
    model["bridge_columns"] = columns
    # Relation columns name another table's row by its rid; that table's
    # wrapper is generated too.
    model["relations"] = [dict(c, related_snake=c["relation"]["header"][:-2]) for c in columns if c.get("relation")]
    model["cache_slots"] = slots
    model["mutable_reader"] = CORE_MUTABLE_READER.get(model["table"])
    # The record wrappers of the row columns' elements (a table's own rows
    # among them, as a department's parent).
    model["element_snakes"] = sorted({c["element_snake"] for c in columns if c["form"] in ("row", "rows")
                                      and c["element_snake"] != model["snake"]})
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
