#!/usr/bin/python3
"""Expected occurrence rows of recurring calendar events, by python3-dateutil.

Writes one JSON line per case: the event (its rule in the numbers of the
calendar tables: frequency 0 daily, 1 weekly, 2 monthly, 5 yearly; weekdays
0 Sunday to 6 Saturday) and, for each pinned system zone, the instants the
event is stored with and the rows the occurrence table must hold once the
24 months of 2025 and 2026 (local month starts in that zone) are expanded.

The rows follow the expansion frame of the calendar core: an event kept in
another zone is expanded for the same calendar months read in its own zone
plus the neighbouring month on the side where its midnight lies, and an
event running past midnight also for the month before each. A wall time
skipped by a clock change moves forward by the gap, one shown twice takes
the first (zoneinfo with fold 0). All-day occurrences run from local
midnight to local midnight.

  gen_rrule_oracle.py --write FILE   writes the table
  gen_rrule_oracle.py --check FILE   fails when FILE differs from the table
"""

import argparse
import datetime as dt
import json
import sys
from zoneinfo import ZoneInfo

from dateutil import rrule

SYSTEM_ZONES = ["Asia/Shanghai", "America/New_York"]
FIRST_MONTH = (2025, 1)
MONTHS = 24
FREQS = {0: rrule.DAILY, 1: rrule.WEEKLY, 2: rrule.MONTHLY, 5: rrule.YEARLY}
UTC = dt.timezone.utc

MO, TU, WE, TH, FR, SA, SU = 1, 2, 3, 4, 5, 6, 0


def case(cid, zone, start, rule, duration=3600, all_day=False, exdates=(), exceptions=()):
    return {"id": cid, "zone": zone, "start": start, "duration": duration, "allDay": all_day, "rule": rule,
            "exdates": list(exdates), "exceptions": list(exceptions)}


def r(freq, interval=1, count=0, until="", by_day=(), by_month_day=(), by_month=(), by_set_pos=(), by_year_day=(),
      by_week_no=(), week_start=MO):
    return {"freq": freq, "interval": interval, "count": count, "until": until,
            "byDay": [list(d) if isinstance(d, tuple) else [d, 0] for d in by_day],
            "byMonthDay": list(by_month_day), "byMonth": list(by_month), "bySetPos": list(by_set_pos),
            "byYearDay": list(by_year_day), "byWeekNo": list(by_week_no), "weekStart": week_start}


BERLIN, NEW_YORK, SHANGHAI, SYDNEY = "Europe/Berlin", "America/New_York", "Asia/Shanghai", "Australia/Sydney"

CASES = [
    case("monthly-day-31-berlin", BERLIN, "2025-01-31T10:00:00", r(2, by_month_day=[31])),
    case("yearly-from-leap-day", SHANGHAI, "2024-02-29T09:00:00", r(5)),
    case("daily-new-york-spring-gap", NEW_YORK, "2025-03-01T02:30:00", r(0, count=20)),
    case("daily-new-york-autumn-twice", NEW_YORK, "2025-10-25T01:30:00", r(0, count=15)),
    case("daily-sydney-spring-gap", SYDNEY, "2025-09-28T02:30:00", r(0, count=14)),
    case("daily-berlin-autumn-twice", BERLIN, "2025-10-20T02:30:00", r(0, count=10)),
    case("weekly-monday-count-200", BERLIN, "2025-01-06T09:00:00", r(1, count=200, by_day=[MO])),
    case("daily-count-400-shanghai", SHANGHAI, "2025-01-01T09:00:00", r(0, count=400)),
    case("weekly-every-2nd-week-start-monday", BERLIN, "2025-08-05T09:00:00",
         r(1, interval=2, count=8, by_day=[TU, SU], week_start=MO)),
    case("weekly-every-2nd-week-start-sunday", BERLIN, "2025-08-05T09:00:00",
         r(1, interval=2, count=8, by_day=[TU, SU], week_start=SU)),
    case("monthly-second-tuesday", NEW_YORK, "2025-01-14T15:00:00", r(2, by_day=[(TU, 2)])),
    case("monthly-last-friday", SYDNEY, "2025-01-31T17:00:00", r(2, by_day=[(FR, -1)])),
    case("monthly-last-workday", BERLIN, "2025-01-31T16:00:00",
         r(2, by_day=[MO, TU, WE, TH, FR], by_set_pos=[-1])),
    case("monthly-last-day", SHANGHAI, "2025-01-31T20:00:00", r(2, by_month_day=[-1])),
    case("monthly-day-before-last", NEW_YORK, "2025-01-30T08:00:00", r(2, by_month_day=[-2], until="2026-06-30T00:00:00")),
    case("monthly-1st-and-15th-every-2nd-month", SYDNEY, "2025-02-01T12:00:00",
         r(2, interval=2, by_month_day=[1, 15])),
    case("monthly-every-2nd-month-in-april-july", BERLIN, "2025-02-10T11:00:00",
         r(2, interval=2, by_month=[4, 7], by_month_day=[10])),
    case("monthly-2nd-monday-and-last-wednesday", NEW_YORK, "2025-01-01T10:00:00",
         r(2, by_day=[MO, WE], by_set_pos=[2, -1])),
    case("yearly-last-sunday-of-march", BERLIN, "2025-03-30T02:30:00", r(5, by_month=[3], by_day=[(SU, -1)])),
    case("yearly-fourth-thursday-of-november", NEW_YORK, "2025-11-27T12:00:00",
         r(5, by_month=[11], by_day=[(TH, 4)])),
    case("yearly-second-sunday-of-march-new-york", NEW_YORK, "2025-03-09T02:30:00",
         r(5, by_month=[3], by_day=[(SU, 2)])),
    case("yearly-20th-monday", SHANGHAI, "2025-01-06T09:00:00", r(5, by_day=[(MO, 20)])),
    case("yearly-days-of-the-year", SYDNEY, "2025-01-01T09:00:00", r(5, by_year_day=[1, 100, -1])),
    case("yearly-monday-of-week-20", BERLIN, "2025-01-01T09:00:00", r(5, by_week_no=[20], by_day=[MO])),
    case("yearly-first-and-last-weeks-from-sunday", SHANGHAI, "2025-01-01T09:00:00",
         r(5, by_week_no=[1, -1], week_start=SU)),
    case("yearly-plain", NEW_YORK, "2025-06-15T18:00:00", r(5)),
    case("yearly-every-2nd-january-31", BERLIN, "2025-01-31T09:00:00", r(5, interval=2, by_month=[1],
                                                                         by_month_day=[31])),
    case("daily-every-3rd-day-until", SYDNEY, "2025-03-20T08:00:00", r(0, interval=3, until="2025-05-01T08:00:00")),
    case("daily-february-only", SHANGHAI, "2025-01-20T07:00:00", r(0, by_month=[2], until="2026-03-01T00:00:00")),
    case("daily-weekends", NEW_YORK, "2025-10-01T09:00:00", r(0, by_day=[SA, SU], count=12)),
    case("weekly-every-3rd-week-with-exdates", BERLIN, "2025-01-08T09:30:00", r(1, interval=3, count=12),
         exdates=["2025-01-29T09:30:00", "2025-04-02T09:30:00"]),
    case("weekly-with-exceptions", NEW_YORK, "2025-02-03T10:00:00", r(1, by_day=[MO], count=10),
         exceptions=[{"recurId": "2025-02-10T10:00:00", "start": "2025-02-11T14:00:00", "duration": 1800},
                     {"recurId": "2025-02-24T10:00:00", "start": "2025-02-24T10:00:00", "duration": 3600,
                      "cancelled": True}]),
    case("all-day-daily-berlin-over-the-spring-change", BERLIN, "2025-03-28T00:00:00", r(0, count=5),
         duration=86400, all_day=True),
    case("all-day-weekly-monday-sydney", SYDNEY, "2025-09-22T00:00:00", r(1, by_day=[MO], count=6),
         duration=86400, all_day=True),
    case("all-day-two-days-monthly-last-day-new-york", NEW_YORK, "2025-01-31T00:00:00",
         r(2, by_month_day=[-1], count=14), duration=2 * 86400, all_day=True),
    case("daily-23h-crossing-midnight-berlin", BERLIN, "2024-12-25T23:00:00", r(0, count=12), duration=7200),
    case("monthly-first-sunday-sydney-gap", SYDNEY, "2025-01-05T02:30:00", r(2, by_day=[(SU, 1)], count=16)),
    case("weekly-friday-from-before-the-range", BERLIN, "2024-11-15T13:00:00", r(1, by_day=[FR])),
    case("weekly-in-the-system-zone", "", "2025-03-03T06:00:00", r(1, by_day=[MO, TH], count=20)),
    case("weekly-shanghai", SHANGHAI, "2025-12-29T08:00:00", r(1, count=10)),
]


def parse_local(text):
    return dt.datetime.strptime(text, "%Y-%m-%dT%H:%M:%S")


def instant(local, zone):
    return int(local.replace(tzinfo=ZoneInfo(zone), fold=0).timestamp())


def month_start(index, zone):
    return instant(dt.datetime(index // 12, index % 12 + 1, 1), zone)


def month_index(seconds, zone):
    local = dt.datetime.fromtimestamp(seconds, ZoneInfo(zone))
    return local.year * 12 + local.month - 1


def dateutil_rule(c, dtstart):
    rule = c["rule"]
    kwargs = {"dtstart": dtstart, "interval": rule["interval"], "wkst": (rule["weekStart"] + 6) % 7}
    if rule["count"]:
        kwargs["count"] = rule["count"]
    if rule["until"]:
        kwargs["until"] = parse_local(rule["until"])
    if rule["byDay"]:
        kwargs["byweekday"] = [rrule.weekday((d + 6) % 7, n if n else None) for d, n in rule["byDay"]]
    for key, name in (("byMonthDay", "bymonthday"), ("byMonth", "bymonth"), ("bySetPos", "bysetpos"),
                      ("byYearDay", "byyearday"), ("byWeekNo", "byweekno")):
        if rule[key]:
            kwargs[name] = rule[key]
    return rrule.rrule(FREQS[rule["freq"]], **kwargs)


def span(local, c, zone):
    start = instant(local, zone)
    if c["allDay"]:
        days = max(1, (c["duration"] + 43200) // 86400)
        return [start, instant(local + dt.timedelta(days=days), zone)]
    return [start, start + c["duration"]]


def expected(c, system):
    zone = c["zone"] or system
    start_local = parse_local(c["start"])
    event = {"startTime": instant(start_local, zone)}
    event["endTime"] = span(start_local, c, zone)[1]
    event["until"] = instant(parse_local(c["rule"]["until"]), zone) if c["rule"]["until"] else 0
    event["exdates"] = [instant(parse_local(t), zone) for t in c["exdates"]]
    event["exceptions"] = []
    for e in c["exceptions"]:
        s = instant(parse_local(e["start"]), zone)
        event["exceptions"].append({"recurId": instant(parse_local(e["recurId"]), zone), "startTime": s,
                                    "endTime": s + e["duration"], "cancelled": bool(e.get("cancelled"))})

    first = FIRST_MONTH[0] * 12 + FIRST_MONTH[1] - 1
    cached = [month_start(first + i, system) for i in range(MONTHS)]
    wanted = set()
    for m in cached:
        index = month_index(m, system)
        t = month_start(index, zone)
        wanted.add(index)
        if t < m:
            wanted.add(index + 1)
        elif m < t:
            wanted.add(index - 1)
    second_of_day = 0 if c["allDay"] else start_local.hour * 3600 + start_local.minute * 60 + start_local.second
    if second_of_day + c["duration"] > 86400:
        wanted |= {i - 1 for i in wanted}
    end = month_start(max(wanted) + 1, zone)

    skipped = set(event["exdates"]) | {e["recurId"] for e in event["exceptions"]}
    occurrences = [span(o, c, zone) for o in endless_occurrences(c, start_local, end, zone)]
    rows = [s for s in occurrences if s[0] < end and s[0] not in skipped and month_index(s[0], zone) in wanted]
    exception_rows = [[e["startTime"], e["endTime"]] for e in event["exceptions"] if not e["cancelled"]]
    stored_until = 0
    if c["rule"]["count"]:
        all_starts = [span(o, c, zone)[0] for o in dateutil_rule(c, start_local)]
        if len(all_starts) == c["rule"]["count"]:
            stored_until = all_starts[-1]
            if event["until"]:
                stored_until = min(stored_until, event["until"])
    return {"event": event, "rows": rows, "exceptionRows": exception_rows, "storedUntil": stored_until}


def endless_occurrences(c, start_local, end, zone):
    out = []
    for o in dateutil_rule(c, start_local):
        if instant(o, zone) >= end:
            break
        out.append(o)
    return out


def table():
    lines = []
    for c in CASES:
        entry = dict(c)
        entry["expect"] = {zone: expected(c, zone) for zone in SYSTEM_ZONES}
        lines.append(json.dumps(entry, sort_keys=True))
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    group = parser.add_mutually_exclusive_group(required=True)
    group.add_argument("--write")
    group.add_argument("--check")
    args = parser.parse_args()
    text = table()
    if args.write:
        with open(args.write, "w", encoding="utf-8") as out:
            out.write(text)
        return 0
    with open(args.check, encoding="utf-8") as stored:
        if stored.read() != text:
            print(f"{args.check} differs from the occurrences python3-dateutil computes; rerun with --write",
                  file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
