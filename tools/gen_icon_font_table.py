#!/usr/bin/env python3
"""Writes the icon font's name table: a JSON object from each interface icon
name to its glyph ({"id": ..., "unicode": hex}), from the names file and the
icon list of the Fork Awesome package. An id the package does not list is an
error, so a typo never ships as a blank icon.

usage: gen_icon_font_table.py <icons.yml> <icon_names.tsv> <out.json>
"""
import json
import sys

import yaml


def main(icons_yml, names_tsv, out_json):
    with open(icons_yml, encoding="utf-8") as f:
        icons = yaml.safe_load(f)["icons"]
    code_of = {icon["id"]: str(icon["unicode"]).lower() for icon in icons}
    table = {}
    errors = []
    with open(names_tsv, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            parts = line.split("\t")
            if len(parts) != 2 or not parts[0] or not parts[1]:
                errors.append(f"{names_tsv}:{number}: expected <name><TAB><id>")
                continue
            name, icon_id = parts
            if icon_id not in code_of:
                errors.append(f"{names_tsv}:{number}: the font has no icon '{icon_id}' (for '{name}')")
                continue
            if name in table:
                errors.append(f"{names_tsv}:{number}: '{name}' named twice")
                continue
            table[name] = {"id": icon_id, "unicode": code_of[icon_id]}
    if errors:
        sys.stderr.write("\n".join(errors) + "\n")
        return 1
    with open(out_json, "w", encoding="utf-8") as f:
        json.dump(table, f, indent=1, sort_keys=True)
        f.write("\n")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.stderr.write(__doc__)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
