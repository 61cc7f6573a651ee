#!/usr/bin/python3
"""Generates the embedded zone table of the date library from the system's tzdata.

Each row is one zone in the eleven-field, double-quoted CSV layout that the
date library's time-zone database reads:

  id, std abbrev, std name, dst abbrev, dst name, UTC offset, dst adjustment,
  start rule (n;d;m), start time, end rule, end time

The rules are the zone's current rules: the POSIX TZ string that zic writes at
the end of every TZif (version 2 or later) file. Identifiers are every zone and
link of tzdata.zi under the geographic areas, so older identifiers that tzdata
keeps as links ("Asia/Calcutta") stay rows of their own.

usage: gen_zone_table.py --zoneinfo DIR --tzdata-zi FILE --output FILE.cpp
"""

import argparse
import os
import re
import struct
import sys

AREAS = ("Africa", "America", "Antarctica", "Arctic", "Asia", "Atlantic",
         "Australia", "Europe", "Indian", "Pacific")


class ZoneError(Exception):
    pass


def read_footer(path):
    """The POSIX TZ string of a TZif file (version 2 or later)."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 44 or data[:4] != b"TZif":
        raise ZoneError(f"{path}: not a TZif file")
    if data[4:5] not in (b"2", b"3", b"4"):
        raise ZoneError(f"{path}: TZif version 1 has no rule string")

    def block_size(header_at, time_size):
        isut, isstd, leap, timecnt, typecnt, charcnt = struct.unpack(
            ">6l", data[header_at + 20:header_at + 44])
        return (timecnt * time_size + timecnt + typecnt * 6 + charcnt
                + leap * (time_size + 4) + isstd + isut)

    second = 44 + block_size(0, 4)
    if data[second:second + 4] != b"TZif":
        raise ZoneError(f"{path}: second header missing")
    footer_at = second + 44 + block_size(second, 8)
    footer = data[footer_at:]
    if not footer.startswith(b"\n"):
        raise ZoneError(f"{path}: footer missing")
    end = footer.find(b"\n", 1)
    if end < 0:
        raise ZoneError(f"{path}: footer not terminated")
    return footer[1:end].decode("ascii")


class PosixParser:
    """Parses a POSIX TZ string such as "EST5EDT,M3.2.0,M11.1.0"."""

    def __init__(self, text):
        self.text = text
        self.pos = 0

    def fail(self, what):
        raise ZoneError(f"bad TZ string {self.text!r} at {self.pos}: {what}")

    def at_end(self):
        return self.pos >= len(self.text)

    def peek(self):
        return self.text[self.pos] if not self.at_end() else ""

    def name(self):
        if self.peek() == "<":
            end = self.text.find(">", self.pos)
            if end < 0:
                self.fail("unterminated <name>")
            value = self.text[self.pos + 1:end]
            self.pos = end + 1
        else:
            m = re.compile(r"[A-Za-z]+").match(self.text, self.pos)
            if not m:
                self.fail("name expected")
            value = m.group(0)
            self.pos = m.end()
        if len(value) < 3:
            self.fail("name too short")
        return value

    def hms(self, max_hours):
        m = re.compile(r"([+-]?)(\d{1,3})(?::(\d{1,2}))?(?::(\d{1,2}))?").match(self.text, self.pos)
        if not m:
            self.fail("time expected")
        self.pos = m.end()
        hours, minutes, seconds = int(m.group(2)), int(m.group(3) or 0), int(m.group(4) or 0)
        if hours > max_hours or minutes > 59 or seconds > 59:
            self.fail("time out of range")
        value = hours * 3600 + minutes * 60 + seconds
        return -value if m.group(1) == "-" else value

    def date_rule(self):
        m = re.compile(r"M(\d{1,2})\.(\d)\.(\d)").match(self.text, self.pos)
        if m:
            self.pos = m.end()
            month, week, day = int(m.group(1)), int(m.group(2)), int(m.group(3))
            if not (1 <= month <= 12 and 1 <= week <= 5 and 0 <= day <= 6):
                self.fail("rule out of range")
            return ("M", month, week, day)
        m = re.compile(r"(J?)(\d{1,3})").match(self.text, self.pos)
        if not m:
            self.fail("date rule expected")
        self.pos = m.end()
        return ("J" if m.group(1) else "N", int(m.group(2)))

    def transition(self):
        rule = self.date_rule()
        at = 7200
        if self.peek() == "/":
            self.pos += 1
            at = self.hms(167)
        return rule, at

    def parse(self):
        std = self.name()
        std_offset = -self.hms(24)          # POSIX offsets count west of UTC
        if self.at_end():
            return {"std": std, "std_offset": std_offset}
        dst = self.name()
        dst_offset = std_offset + 3600
        if self.peek() not in (",", ""):
            dst_offset = -self.hms(24)
        if self.peek() != ",":
            self.fail("daylight saving without rules")
        self.pos += 1
        start = self.transition()
        if self.peek() != ",":
            self.fail("end rule expected")
        self.pos += 1
        end = self.transition()
        if not self.at_end():
            self.fail("trailing text")
        return {"std": std, "std_offset": std_offset, "dst": dst,
                "dst_offset": dst_offset, "start": start, "end": end}


def duration(seconds):
    sign = "-" if seconds < 0 else "+"
    seconds = abs(seconds)
    return f"{sign}{seconds // 3600:02d}:{seconds // 60 % 60:02d}:{seconds % 60:02d}"


def nth_rule(rule):
    kind, month, week, day = rule
    return f"{-1 if week == 5 else week};{day};{month}"


def is_all_year_dst(zone):
    # zic writes permanent daylight saving as "from day 0 to day 365 + 25 h".
    (s_rule, s_at), (e_rule, e_at) = zone["start"], zone["end"]
    starts_at_new_year = (s_rule in (("N", 0), ("J", 1))) and s_at == 0
    ends_after_year = e_rule == ("J", 365) and e_at >= 86400
    return starts_at_new_year and ends_after_year


def spec_row(zone_id, tz):
    zone = PosixParser(tz).parse()
    if "dst" in zone and is_all_year_dst(zone):
        zone = {"std": zone["dst"], "std_offset": zone["dst_offset"]}
    if "dst" in zone and (zone["start"][0][0] != "M" or zone["end"][0][0] != "M"):
        raise ZoneError(f"{zone_id}: rule {tz!r} has no n;d;m form")
    fields = [zone_id]
    if "dst" not in zone:
        fields += [zone["std"], zone["std"], "", "", duration(zone["std_offset"]),
                   "+00:00:00", "", "", "", "+00:00:00"]
    else:
        std, std_offset, dst, dst_offset = zone["std"], zone["std_offset"], zone["dst"], zone["dst_offset"]
        (start, start_at), (end, end_at) = zone["start"], zone["end"]
        if dst_offset < std_offset:
            # Negative daylight saving (winter time as the "daylight" period):
            # the same wall clock read the other way round, with the summer
            # period as daylight saving. The POSIX end time is given in the
            # winter clock, which becomes standard time, and the start time in
            # the summer clock, which becomes daylight time, as the table wants.
            std, dst = dst, std
            std_offset, dst_offset = dst_offset, std_offset
            (start, start_at), (end, end_at) = (end, end_at), (start, start_at)
        fields += [std, std, dst, dst, duration(std_offset), duration(dst_offset - std_offset),
                   nth_rule(start), duration(start_at), nth_rule(end), duration(end_at)]
    for field in fields:
        if '"' in field or "\\" in field or "\n" in field:
            raise ZoneError(f"{zone_id}: field {field!r} cannot be quoted")
    return ",".join(f'"{field}"' for field in fields)


def zone_ids(tzdata_zi):
    ids = set()
    version = "unknown"
    with open(tzdata_zi, encoding="utf-8") as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            if parts[0] == "#" and len(parts) >= 3 and parts[1] == "version":
                version = parts[2]
            elif parts[0] == "Z":
                ids.add(parts[1])
            elif parts[0] == "L":
                ids.add(parts[2])
    return version, sorted(i for i in ids if i.split("/")[0] in AREAS and "/" in i)


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '\\n"'


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--zoneinfo", required=True)
    parser.add_argument("--tzdata-zi", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()

    version, ids = zone_ids(args.tzdata_zi)
    rows = []
    for zone_id in ids:
        footer = read_footer(os.path.join(args.zoneinfo, zone_id))
        rows.append(spec_row(zone_id, footer))
    if len(rows) < 300:
        raise ZoneError(f"only {len(rows)} zones found in {args.tzdata_zi}")

    text = "".join(row + "\n" for row in rows)
    out = [
        f"// Generated by tools/gen_zone_table.py from tzdata {version}. Do not edit.",
        '#include "ZorvelSDK-Depends/common/util/timezone_table.h"',
        "",
        "namespace zorvel {",
        "",
        "const char kDateTimeZoneSpec[] =",
    ]
    out += ["    " + c_string(row) for row in rows]
    out[-1] += ";"
    out += [
        f"const std::size_t kDateTimeZoneSpecSize = {len(text.encode('ascii'))};",
        f"const std::size_t kDateTimeZoneSpecRows = {len(rows)};",
        "",
        "}  // namespace zorvel",
        "",
    ]
    tmp = args.output + ".tmp"
    with open(tmp, "w", encoding="ascii") as f:
        f.write("\n".join(out))
    os.replace(tmp, args.output)


if __name__ == "__main__":
    try:
        main()
    except (ZoneError, OSError) as error:
        print(f"gen_zone_table: {error}", file=sys.stderr)
        sys.exit(1)
