"""The calendar page's steps that open windows from the week: an
occurrence's event window, the series question of a delete, and a new
event whose alarm reaches the desktop's notification server."""

import calendar
import json
import os
import subprocess
import time

from . import screen as S
from .world import DEMO, demo_monday

STAND_UP = "Team stand-up"
REMINDED = "Reminder check"
NOTIFICATIONS = "org.freedesktop.Notifications"

# A stand-in desktop notification server on the run's session bus: it
# answers Notify with a fresh id, as a desktop's would.
NOTIFICATION_SERVER = r"""
import sys
import dbus, dbus.service, dbus.mainloop.glib
from gi.repository import GLib

dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
NAME = "org.freedesktop.Notifications"

class Server(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(dbus.service.BusName(NAME, bus), "/org/freedesktop/Notifications")
        self.last = 0

    @dbus.service.method(NAME, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["body"]

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        self.last += 1
        return self.last

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def CloseNotification(self, id):
        pass

    @dbus.service.method(NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("driver", "quenrak", "1", "1.2")

Server(dbus.SessionBus())
print("ready", flush=True)
GLib.MainLoop().run()
"""


class CalendarPageSteps:
    """Steps of the calendar page's week view that reach other windows and
    the desktop."""

    # ---- helpers
    def open_stand_up(self, grid):
        """This week's stand-up (Monday 09:00 to 09:30 UTC, as the service
        seeds it), double-clicked in the week grid: its window and the point
        that opened it."""
        start = (calendar.timegm(demo_monday().timetuple()) + 9 * 3600) * 1000
        return self.open_in_week(grid, start, start + 30 * 60 * 1000, lambda: self.window_with_text(STAND_UP))

    def window_with_text(self, text):
        """A shown window other than the main one that holds a text field or
        label reading `text`."""
        for win in self.screen.windows():
            if (S.name_of(win) or "") == "Quenrak" or not S.showing(win):
                continue
            found = self.screen.find(win, pred=lambda n: text in (S.name_of(n) or "") or
                                     text in (S.text_of(n) or ""), max_rows=300)
            if found:
                return win
        return None

    def stand_up_occurrences(self):
        """The stand-up's occurrences as the service holds them: its events
        (the series and its exceptions) in demo's calendar."""
        for item in self.service.state(DEMO, folder="40", items="40").get("items", []):
            if item.get("itemId") == "demo-standup":
                return item
        return None

    # ---- steps
    def calendar_event_window(self):
        self.need("Ctrl+2 shows this week with demo's and bob's events")
        win, grid = self.calendar_this_week()
        self.check(self.screen.wait(lambda: STAND_UP in self.calendar_shown(grid), 20),
                   f"this week shows no stand-up: {self.calendar_shown(grid)!r}")
        opened, _ = self.open_stand_up(grid)
        time.sleep(1.0)
        self.picture("calendar-event-window")
        self.check(opened, "a double-click on the stand-up opened no window showing it")
        place = self.screen.find(opened, pred=lambda n: "Room 2" in (S.name_of(n) or "") or
                                 "Room 2" in (S.text_of(n) or ""), max_rows=300)
        self.check(place, "the stand-up's window does not show its place, Room 2")
        self.screen.focus_window(opened)
        self.screen.key("ctrl+w")
        closed = self.screen.wait(lambda: not S.showing(opened), 5)
        self.check(closed, "Ctrl+W left the stand-up's window open")

    def calendar_delete_series(self):
        self.need("Ctrl+2 shows this week with demo's and bob's events")
        win, grid = self.calendar_this_week()
        self.check(self.screen.wait(lambda: STAND_UP in self.calendar_shown(grid), 20),
                   f"this week shows no stand-up: {self.calendar_shown(grid)!r}")
        before = self.stand_up_occurrences()
        self.check(before, "the service holds no stand-up")
        # The point where a double-click opens the stand-up is where a click
        # chooses it (another event may share its hours).
        opened, point = self.open_stand_up(grid)
        self.check(opened, "a double-click on the stand-up opened no window showing it")
        self.screen.focus_window(opened)
        self.screen.key("ctrl+w")
        self.check(self.screen.wait(lambda: not S.showing(opened), 5), "Ctrl+W left the stand-up's window open")
        self.screen.click_at(*point)
        time.sleep(0.3)
        self.screen.key("Delete")
        question = self.screen.wait(lambda: next(
            (w for w in self.screen.windows() + [win] if self.screen.find(w, "button", "Delete This One")), None), 10)
        time.sleep(0.5)
        self.picture("calendar-delete-series")
        self.check(question, "Delete on a stand-up asked nothing")
        self.check(self.screen.find(question, "button", "Delete All"), "the question offers no Delete All")
        self.screen.press(self.screen.find(question, "button", "Delete This One"))
        monday = demo_monday()

        def gone():
            item = self.stand_up_occurrences()
            return item if item and json.dumps(item, sort_keys=True) != json.dumps(before, sort_keys=True) else None

        changed = self.screen.wait(gone, 20)
        self.check(changed, "the service's stand-up did not change after Delete This One")
        self.check(changed.get("eventList"), "Delete This One removed the whole series from the service")
        # The series now leaves out Monday's 09:00, and only it.
        at = (calendar.timegm(monday.timetuple()) + 9 * 3600) * 1000
        series = changed["eventList"][0]
        left_out = [d.get("dateTime") for d in series.get("exceptionDateList", [])]
        self.figure(f"the stand-up's series leaves out {left_out} after the delete of {monday} 09:00")
        self.check(left_out == [at], f"the series leaves out {left_out}, not [{at}] only")
        left = self.screen.wait(lambda: STAND_UP not in self.calendar_shown(grid), 10)
        self.check(left, f"the week still shows the stand-up: {self.calendar_shown(grid)!r}")

    def start_notification_watch(self):
        """A notification server and a bus monitor of its Notify calls, on
        the run's session bus; their processes and the monitor's file."""
        env = dict(self.world.env)
        path = os.path.join(self.world.work, "notify-monitor.txt")
        monitor = subprocess.Popen(["dbus-monitor", "--session",
                                    f"type='method_call',interface='{NOTIFICATIONS}',member='Notify'"],
                                   stdout=open(path, "w"), stderr=subprocess.DEVNULL, env=env)
        server = subprocess.Popen(["/usr/bin/python3", "-c", NOTIFICATION_SERVER], stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, env=env, text=True)
        ready = server.stdout.readline().strip() == "ready"
        time.sleep(0.5)
        return monitor, server, path, ready

    def notify_calls(self, path):
        try:
            with open(path, errors="replace") as f:
                text = f.read()
        except OSError:
            return []
        calls = []
        for block in text.split("method call")[1:]:
            if "member=Notify" in block:
                calls.append(block)
        return calls

    def calendar_reminder(self):
        self.need("Ctrl+2 shows this week with demo's and bob's events")
        now = time.localtime()
        start = time.localtime(time.time() + 600)
        # A new event's window starts on the next hour: it and ten minutes
        # ahead must fall on today, whose start day the window keeps. In the
        # day's last hour the step cannot be told and says so.
        if start.tm_mday != now.tm_mday or time.localtime(time.time() + 3600).tm_mday != now.tm_mday:
            from .story import Skip
            raise Skip("ten minutes or an hour ahead falls on another day")
        monitor, server, path, ready = self.start_notification_watch()
        try:
            self.check(ready, "the stand-in notification server did not start")
            win, _ = self.calendar_this_week()
            create = self.calendar_button(win, "New Event")
            self.check(create, "the calendar page has no New Event button")
            self.screen.press(create)
            editor = self.screen.wait(lambda: self.screen.window(name="New event"), 15)
            self.check(editor, "New Event opened no new event's window")
            self.screen.focus_window(editor)
            subject = self.screen.wait(lambda: self.screen.find(editor, "text", "Subject"), 10)
            self.screen.click(subject)
            self.screen.type(REMINDED)
            field = self.event_when_field(editor, "Start time", "the new event's window shows no date summary",
                                          "the new event's window has no start time")
            # The hour by its arrows (each step a whole time the window
            # takes), then the minutes typed into their section.
            fx, fy, fw, fh = S.extents(field)
            self.screen.click_at(fx + 8, fy + fh // 2)
            shown = S.text_of(field) or ""
            hour = int(shown.split(":")[0]) if ":" in shown else start.tm_hour
            steps = start.tm_hour - hour
            if steps:
                self.screen.key(*(["Up"] * steps if steps > 0 else ["Down"] * -steps))
            self.screen.key("Tab")
            self.screen.type(f"{start.tm_min:02d}")
            self.screen.key("Tab")
            time.sleep(0.5)
            typed = S.text_of(field) or ""
            self.check(typed == f"{start.tm_hour}:{start.tm_min:02d}",
                       f"the start time reads {typed!r} (was {shown!r}), not {start.tm_hour}:{start.tm_min:02d}")
            self.picture("calendar-reminder-event")
            button = self.screen.find(editor, "button", "Send") or self.screen.find(editor, "button", "Save")
            self.check(button, "the new event's window has no Send or Save button")
            self.screen.press(button)
            saved = time.monotonic()
            self.check(self.screen.wait(lambda: self.screen.window(name="New event") is None, 10),
                       "the new event's window stayed open")
            calls = self.screen.wait(lambda: [c for c in self.notify_calls(path) if REMINDED in c], 12) or []
            late = time.monotonic() - saved
            time.sleep(2)
            calls = [c for c in self.notify_calls(path) if REMINDED in c]
            self.figure(f"{len(calls)} Notify call(s) {late:.1f} s after saving")
            self.check(len(calls) == 1 and late <= 10,
                       f"{len(calls)} Notify calls naming the event within {late:.1f} s: {calls[:2]}")
            self.check('string "日程"' in calls[0], f"the reminder is not titled 日程: {calls[0]}")
        finally:
            for proc in (server, monitor):
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
