"""The event editor's refusals, locks and kept rules in the running program:
a send the service refuses, an event of a calendar shared read-only, and a
series made on the web saved after a subject change."""

import time
import urllib.request

import pyatspi

from . import screen as S
from .world import DEMO

# The service's item result for a send it refuses.
REFUSED_SEND_CODE = 1201
SHARED_FOLDER = "41"
SHARED_EVENT = "Bob: training"
# The week grid's geometry: the time column's width, a day's height.
WEEK_TIME_COLUMN = 51
WEEK_DAY_HEIGHT = 1680


class EventEditorSteps:
    """Refused sends and read-only events of the event editor's windows."""

    def calendar_script(self, route, **query):
        """One of the service's calendar switches (see its _test routes)."""
        text = "&".join(f"{k}={v}" for k, v in query.items())
        with urllib.request.urlopen(f"{self.world.service_url}/api/_test/{route}?{text}", timeout=10) as answer:
            return answer.status == 200

    def events_named(self, subject, account=DEMO, folder="40"):
        found = []
        for item in self.service.state(account, folder=folder, items=folder).get("items", []):
            found += [e for e in item.get("eventList", []) if e.get("subject") == subject]
        return found

    def event_send_refused(self):
        self.need("sign in through the login window")
        subject = "Refused planning"
        win, editor = self.open_new_event()
        self.check(self.calendar_script("calendar_refuse_sends", code=REFUSED_SEND_CODE),
                   "the service took no refusal script")
        try:
            self.screen.focus_window(editor)
            field = self.screen.wait(lambda: self.screen.find(editor, "text", "Subject"), 10)
            self.check(field, "the event window has no Subject field")
            self.screen.click(field)
            self.screen.type(subject)
            self.screen.press(self.screen.find(editor, "button", "Send"))
            seen = set()

            def toast():
                seen.update(self.toast_texts(win))
                return "The event could not be sent" in seen

            toasted = self.screen.wait(toast, 15, step=0.1)

            def reopened():
                again = self.screen.window(name=self.EVENT_TITLE)
                field = again and self.screen.find(again, "text", "Subject")
                return again if field and S.text_of(field) == subject else None

            again = self.screen.wait(reopened, 15)
            time.sleep(0.8)
            self.picture("event-send-refused")
            self.check(toasted, f"no failure toast over the main window; it showed {sorted(seen)}")
            self.check(again, "the refused event's fields did not come back in a new event window")
            self.check(not self.events_named(subject), "the service stored the refused event")
        finally:
            self.calendar_script("calendar_refuse_sends", code=0)
        # The fields that came back send once the service takes them.
        self.screen.focus_window(again)
        self.screen.press(self.screen.find(again, "button", "Send"))
        stored = self.screen.wait(lambda: self.events_named(subject), 20)
        self.check(stored, "the reopened event did not reach demo's calendar once sends were taken again")

    def week_grid_point(self, grid, start_ms, minutes_in, across=0.5):
        """Where on the screen the week grid shows `minutes_in` past an
        event's start (ms) in the shown week, `across` of the way over its
        day's column, scrolled into view; None when it cannot be."""
        start = time.localtime(start_ms / 1000 + minutes_in * 60)
        # The grid's weeks start on Sunday.
        day = (start.tm_wday + 1) % 7
        for _ in range(60):
            box = S.extents(grid)
            view = S.extents(grid.parent) if grid.parent else None
            if not box or not view:
                return None
            x, y, w, h = box
            col = (w - WEEK_TIME_COLUMN) / 7
            px = int(x + WEEK_TIME_COLUMN + day * col + col * across)
            py = int(y + (start.tm_hour * 60 + start.tm_min) * h / 1440)
            # A point within 20 px of the view's edge is taken only where
            # the grid cannot scroll it further in: an hour just after
            # midnight or just before it lies there at the grid's ends.
            top = view[1] + (2 if y >= view[1] else 20)
            bottom = view[1] + view[3] - (2 if y + h <= view[1] + view[3] else 20)
            if top <= py <= bottom:
                return px, py
            # The wheel over the grid scrolls it towards the point, a few
            # notches at a time (less than the band taken above, so a turn
            # cannot step over it). Which way is judged by that band, not by
            # the view's edge: a point just inside the top edge must come
            # down, or the grid swings past it and back at every turn.
            # "mousemove --sync" to where the pointer already is would wait
            # out xdotool's 15 s for a move that never comes, at every turn.
            over = (px, view[1] + view[3] // 2)
            if self.screen.pointer() != over:
                self.screen.xdo("mousemove", "--sync", str(over[0]), str(over[1]))
            self.screen.xdo("click", "--repeat", "4", "--delay", "15", "4" if py < top else "5")
            time.sleep(0.15)
        self.log(f"  the week grid at {box} in {view} did not bring {px},{py} into view")
        self.picture("week-grid-not-scrolled")
        return None

    def open_in_week(self, grid, start_ms, end_ms, opened):
        """Double-clicks the occurrence from `start_ms` to `end_ms` (ms) in
        the shown week until `opened()` finds its window; the window and the
        point that opened it, or (None, None). The story's own events start
        on the next hour of the day it runs, so at some hours they share a
        demo occurrence's hours, each taking a part of the day's column (or,
        starting later within it, the column's width from there on): the
        points tried go across the column at a few times of the occurrence,
        and a window that opens on another event or on the empty grid is
        closed before the next."""
        span = max(2, (end_ms - start_ms) // 60000)
        minutes = sorted({min(15, span // 2), span // 2, span - min(10, span // 3)})
        # The first window of a run may take longer to open than a miss.
        wait = 15
        for minute in minutes:
            for across in (0.5, 0.8, 0.2):
                point = self.week_grid_point(grid, start_ms, minute, across)
                if not point:
                    return None, None
                shown = {S.name_of(w) for w in self.screen.windows() if S.showing(w)}
                self.screen.click_at(*point, double=True)
                window = self.screen.wait(opened, wait)
                wait = 8
                if window:
                    return window, point
                for other in self.screen.windows():
                    if S.showing(other) and S.name_of(other) not in shown:
                        field = self.screen.find(other, "text", "Subject")
                        self.log(f"  {minute} min in, {across:.1f} across the column opened "
                                 f"{(S.text_of(field) if field else S.name_of(other))!r}; trying another point")
                        self.screen.focus_window(other)
                        self.screen.key("ctrl+w")
                        self.screen.wait(lambda: not S.showing(other), 5)
        return None, None

    def event_editor_locked(self):
        self.need("sign in through the login window")
        shared = self.screen.wait(lambda: self.events_named(SHARED_EVENT, folder=SHARED_FOLDER), 10)
        self.check(shared, f"bob's shared calendar on the service holds no \"{SHARED_EVENT}\"")
        win, grid = self.calendar_this_week()
        self.check(self.screen.wait(lambda: SHARED_EVENT in self.calendar_shown(grid), 30),
                   f"this week shows {self.calendar_shown(grid)!r}, not {SHARED_EVENT}")
        def opened():
            return self.event_window_with_subject(SHARED_EVENT)

        editor, _ = self.open_in_week(grid, shared[0].get("startTime"), shared[0].get("endTime"), opened)
        self.check(editor, f"a double click on {SHARED_EVENT} opened no event window")
        # The folder's right is asked once; the service answers false.
        time.sleep(1.5)
        self.picture("event-editor-locked")
        inputs = [n for n, _ in S.walk(editor, max_rows=80)
                  if S.role_of(n) in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PUSH_BUTTON,
                                      pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_SPIN_BUTTON)
                  and S.showing(n)]
        open_inputs = []
        for node in inputs:
            role = S.role_of(node)
            if role == pyatspi.ROLE_TEXT and S.has_state(node, pyatspi.STATE_EDITABLE) and \
                    not S.has_state(node, pyatspi.STATE_READ_ONLY):
                open_inputs.append(S.name_of(node))
            elif role != pyatspi.ROLE_TEXT and S.has_state(node, pyatspi.STATE_ENABLED):
                open_inputs.append(S.name_of(node))
        self.screen.focus_window(editor)
        self.screen.key("ctrl+w")
        closed = self.screen.wait(lambda: opened() is None, 10)
        self.check(inputs, "the shared event's window shows no inputs")
        self.check(not open_inputs, f"inputs of bob's read-only event are on: {open_inputs}")
        self.check(closed, "Ctrl+W did not close the untouched read-only event")

    def event_window_with_subject(self, subject):
        """The shown event window whose subject field reads `subject`."""
        for candidate in self.screen.windows():
            if not S.showing(candidate) or S.name_of(candidate) == "Quenrak":
                continue
            field = self.screen.find(candidate, "text", "Subject")
            if field and S.text_of(field) == subject:
                return candidate
        return None

    def event_web_series_kept(self):
        self.need("sign in through the login window")
        subject = "Roadmap sync"
        renamed = subject + " (renamed)"
        series = self.screen.wait(lambda: self.events_named(subject), 10)
        self.check(series, f"demo's calendar on the service holds no \"{subject}\"")
        win, grid = self.calendar_this_week()
        self.check(self.screen.wait(lambda: subject in self.calendar_shown(grid), 30),
                   f"this week shows no \"{subject}\"")
        editor, _ = self.open_in_week(grid, series[0].get("startTime"), series[0].get("endTime"),
                                      lambda: self.event_window_with_subject(subject))
        self.check(editor, f"a double click on \"{subject}\" opened no event window")
        self.screen.focus_window(editor)
        field = self.screen.find(editor, "text", "Subject")
        self.screen.click(field)
        self.screen.key("End")
        self.screen.type(renamed[len(subject):])
        self.screen.press(self.screen.find(editor, "button", "Save"))
        # The one-or-series question: the whole series.
        whole = self.screen.wait(lambda: next((b for w in self.screen.windows() if S.showing(w)
                                               for b in [self.screen.find(w, "button", "Change the series")] if b),
                                              None), 10)
        self.check(whole, "saving the series asked nothing")
        self.screen.press(whole)
        saved = self.screen.wait(lambda: self.events_named(renamed), 20)
        self.check(saved, "the renamed series did not reach demo's calendar")
        rules = saved[0].get("recurRuleList") or [{}]
        days = [d.get("weekday") for d in rules[0].get("byDayListOfWeek", [])]
        alarms = [a.get("second") for a in saved[0].get("alarmList", [])]
        self.check((rules[0].get("freq"), rules[0].get("interval"), days) == ("WEEKLY", 2, ["MO", "WE", "FR"]),
                   f"the series' rule became {rules[0]}")
        self.check(alarms == [1200], f"the series' alarm became {alarms}")
        # The description still shows its chart: the picture stays with it.
        pictures = [r.get("contentId") for r in saved[0].get("resourceList") or []]
        self.check("roadmap-chart" in pictures and "cid:roadmap-chart" in (saved[0].get("body") or ""),
                   f"the renamed series keeps the pictures {pictures} for its description")
