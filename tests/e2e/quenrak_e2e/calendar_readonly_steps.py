"""The calendar's read-only occurrences in the running program: the detail
of an event of bob's shared calendar with its invitation header, a
calendar imported from an .ics file shown in the week, and the calendars
of the account signed in after a sign-out."""

import datetime
import os
import time

import pyatspi

from . import screen as S
from .q1b_steps import WEEK_TIME_COLUMN
from .world import BOB, shown_week_sunday

SHARED_FOLDER = "41"
PLANNING = "Bob: planning"
IMPORTED = "Imported yoga"
LOGIN_TITLE = "Sign In to Quenrak"


class CalendarReadOnlySteps:
    """Read-only occurrences: their detail window, imported calendars, and
    the calendars after another account signs in."""

    def planning_detail_window(self):
        for candidate in self.screen.windows():
            if S.showing(candidate) and S.name_of(candidate) == PLANNING:
                return candidate
        return None

    def double_click_planning(self, grid, point):
        """Double-clicks the planning in the week grid and returns its detail
        window. Events the story made earlier at the same hour of the same
        day share the day's column with it (the story runs at any hour), and
        the grid tells no event's own place: when the middle of the column
        opens no planning, whatever opened is closed with Escape and the
        planning is looked for along the row from the column's left edge."""
        x, y = point
        self.screen.click_at(x, y, double=True)
        detail = self.screen.wait(self.planning_detail_window, 15)
        if detail:
            return detail
        gx, _, gw, _ = S.extents(grid)
        col = (gw - WEEK_TIME_COLUMN) / 7
        left = gx + WEEK_TIME_COLUMN + int((x - gx - WEEK_TIME_COLUMN) // col) * col
        for px in range(int(left + 4), int(left + col - 2), 6):
            self.screen.key("Escape")
            time.sleep(0.3)
            self.screen.click_at(px, y, double=True)
            detail = self.screen.wait(self.planning_detail_window, 5)
            if detail:
                self.log(f"  the planning shares its hour with other events; it opened from x {px}")
                return detail
        return None

    def open_planning_detail(self):
        """This week's planning of bob's shared calendar, double-clicked: its
        detail window."""
        shared = self.screen.wait(lambda: self.events_named(PLANNING, folder=SHARED_FOLDER), 10)
        self.check(shared, f"bob's shared calendar on the service holds no \"{PLANNING}\"")
        win, grid = self.calendar_this_week()
        self.check(self.screen.wait(lambda: PLANNING in self.calendar_shown(grid), 30),
                   f"this week shows {self.calendar_shown(grid)!r}, not {PLANNING}")
        point = self.week_grid_point(grid, shared[0].get("startTime"), 20)
        self.check(point, "the planning's hours cannot be scrolled into view")
        detail = self.double_click_planning(grid, point)
        self.check(detail, f"a double click on {PLANNING} opened no detail window")
        return detail

    def calendar_readonly_detail(self):
        self.need("sign in through the login window")
        detail = self.open_planning_detail()
        body = self.screen.wait(lambda: next(
            (n for n, _ in S.walk(detail, max_rows=80) if "milestones" in S.text_of(n)), None), 10)
        self.check(body, "the detail shows no description with \"milestones\"")

        header = self.screen.wait(lambda: self.screen.find(detail, name="Invitation",
                                                           pred=lambda n: S.role_of(n) != pyatspi.ROLE_LABEL), 5)
        self.check(header, "the detail shows no invitation header")

        def answers(within=header):
            return sorted(S.name_of(n) for n in self.screen.find_all(within, "button")
                          if S.name_of(n) in ("Accept", "Tentative", "Decline") and S.showing(n))

        collapsed = self.screen.wait(lambda: answers() == ["Tentative"] and answers(), 5) or answers()
        # The detail's own operation bar shows the three answers, none of
        # which it can send.
        bar = self.screen.find(detail, name="Your answer", pred=lambda n: S.role_of(n) != pyatspi.ROLE_LABEL)
        offered = [(S.name_of(n), S.has_state(n, pyatspi.STATE_ENABLED))
                   for n in (self.screen.find_all(bar, "button") if bar else [])]
        x, y, w, h = S.extents(header)
        self.screen.xdo("mousemove", "--sync", str(x + w - 20), str(y + h // 2))
        self.screen.xdo("mousemove", "--sync", str(x + w - 12), str(y + h // 2))
        expanded = self.screen.wait(lambda: len(answers()) == 3 and answers(), 5) or answers()
        time.sleep(0.4)
        self.picture("calendar-readonly-detail")
        fields = [S.name_of(n) for n, _ in S.walk(detail, max_rows=80)
                  if S.role_of(n) == pyatspi.ROLE_TEXT and S.has_state(n, pyatspi.STATE_EDITABLE)
                  and not S.has_state(n, pyatspi.STATE_READ_ONLY)]
        self.screen.focus_window(detail)
        self.screen.key("ctrl+w")
        closed = self.screen.wait(lambda: self.planning_detail_window() is None, 10)
        self.check(collapsed == ["Tentative"], f"before the pointer came the header showed {collapsed}, "
                                               "not the unanswered invitation's one button")
        self.check(expanded == ["Accept", "Decline", "Tentative"],
                   f"at the header's right edge it showed {expanded}, not all three answers")
        self.check(sorted(offered) == [("Accept", False), ("Decline", False), ("Tentative", False)],
                   f"the detail's operation bar offered {offered}, not the three answers shown disabled")
        self.check(not fields, f"the read-only detail has editable fields: {fields}")
        self.check(closed, "Ctrl+W did not close the detail")

    def calendar_imported_ics(self):
        self.need("sign in through the login window")
        win, grid = self.calendar_this_week()
        # Tomorrow at 17:00 local time, or today when today is Saturday, so
        # that the event falls in the shown week (Sunday to Saturday).
        now = time.localtime()
        day = time.mktime((now.tm_year, now.tm_mon, now.tm_mday + (1 if now.tm_wday != 5 else 0),
                           17, 0, 0, 0, 0, -1))
        stamp = time.strftime("%Y%m%dT%H%M%S", time.localtime(day))
        end = time.strftime("%Y%m%dT%H%M%S", time.localtime(day + 3600))
        path = os.path.join(self.world.work, "yoga.ics")
        with open(path, "w") as f:
            f.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//driver//EN\r\nX-WR-CALNAME:Classes\r\n"
                    f"BEGIN:VEVENT\r\nUID:yoga@driver\r\nSUMMARY:{IMPORTED}\r\n"
                    f"DTSTART:{stamp}\r\nDTEND:{end}\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
        button = self.calendar_button(win, "Import Calendar File…")
        self.check(button, "the calendar page offers no Import Calendar File…")
        self.screen.press(button)
        dialog = self.screen.wait(lambda: self.screen.window(contains="Import Calendar File"), 10)
        self.check(dialog, "Import Calendar File… opened no file dialog")
        self.screen.focus_window(dialog)
        time.sleep(0.5)
        # The dialog's file name field takes a whole path.
        self.screen.key("ctrl+a")
        self.screen.type(path)
        self.screen.key("Return")
        gone = self.screen.wait(lambda: not self.screen.window(contains="Import Calendar File"), 10)
        self.check(gone, "the file dialog stayed open")
        shown = self.screen.wait(lambda: IMPORTED in self.calendar_shown(grid), 75)
        time.sleep(0.4)
        self.picture("calendar-imported-ics")
        self.check(shown, f"the week shows {self.calendar_shown(grid)!r}, not the imported {IMPORTED}")

    def calendar_after_sign_out_as_bob(self):
        self.need("sign in through the login window")
        win, grid = self.calendar_this_week()
        self.check(self.screen.wait(lambda: "Night deploy" in self.calendar_shown(grid), 30),
                   "demo's week does not show Night deploy before signing out")
        self.screen.focus_window(win)
        self.screen.click(self.menu_bar_item("Quenrak", "Sign Out"))
        self.answer_sign_out()
        login = self.screen.wait(lambda: self.screen.window(name=LOGIN_TITLE), 20)
        self.check(login, "Sign out did not show the login window")
        try:
            self.type_sign_in(login, email=BOB, secret=self.bob_password())
            bobs = self.screen.wait(lambda: self.screen.window(name="Quenrak", description=BOB), 60)
            self.check(bobs, "signing in as bob opened no main window of his")
            win, grid = self.calendar_this_week()
            folders = self.screen.wait(lambda: self.calendar_node(win, "Calendars"), 10)
            self.check(folders, "bob's calendar page shows no folder list")

            def rows():
                return [S.name_of(n) for n, _ in S.walk(folders, max_rows=40) if S.name_of(n)]

            listed = self.screen.wait(lambda: "My calendar" in rows() and rows(), 30) or rows()
            time.sleep(1.0)
            week = self.calendar_shown(grid)
            self.picture("calendar-signed-in-as-bob")
            self.check("My calendar" in listed, f"bob's folder list shows {listed}, not his own calendar")
            self.check("Bob's calendar" not in listed, f"bob's folder list still shows demo's {listed}")
            self.check("Night deploy" not in week and "Bob: training" not in week,
                       f"bob's week shows demo's events: {week!r}")
        finally:
            # The story goes on as demo.
            self.screen.focus_window(self.main_window())
            self.screen.click(self.menu_bar_item("Quenrak", "Sign Out"))
            self.answer_sign_out()
            login = self.screen.wait(lambda: self.screen.window(name=LOGIN_TITLE), 20)
            if login:
                self.type_sign_in(login)

    # ---- a repeat that ends on a chosen day
    def pick_in_combo(self, editor, index, what, steps):
        """Opens the `index`-th shown pop-up of the date block (a pop-up's
        name is its current text) and moves `steps` rows down from its
        first, then takes that row."""
        def combo():
            shown = [n for n, _ in S.walk(editor, max_rows=300)
                     if S.role_of(n) == pyatspi.ROLE_COMBO_BOX and S.showing(n)]
            return shown[index] if len(shown) > index else None

        box = self.screen.wait(combo, 5)
        self.check(box, f"the event window shows no {what} pop-up")
        self.screen.click(box)
        time.sleep(0.4)
        self.screen.key("Home")
        for _ in range(steps):
            self.screen.key("Down")
        self.screen.key("Return")
        time.sleep(0.3)
        return box

    def calendar_repeat_until(self):
        self.need("sign in through the login window")
        subject = "Daily check-in"
        win, editor = self.open_new_event()
        self.screen.focus_window(editor)
        field = self.screen.wait(lambda: self.screen.find(editor, "text", "Subject"), 10)
        self.check(field, "the event window has no Subject field")
        self.screen.click(field)
        self.screen.type(subject)
        self.event_when_field(editor, "Repeat", "the event window shows no date summary",
                              "a click on the summary did not show the repeat pop-up")
        self.pick_in_combo(editor, 0, "Repeat", 1)  # every day
        self.pick_in_combo(editor, 1, "End repeat", 2)  # on date
        # No reminder: the series must not stand in the reminder steps' way.
        self.pick_in_combo(editor, 2, "Reminder", 0)
        until = self.screen.wait(lambda: self.screen.find(editor, name="Last day", max_rows=300), 5)
        self.check(until, "choosing an end date shows no last day")
        first_text = S.text_of(until)
        self.screen.click(until)
        popup = self.screen.wait(lambda: next((w for w in self.screen.windows() if S.showing(w) and
                                               (S.name_of(w) == "Choose a day" or
                                                self.screen.find(w, name="Choose a day") is not None)), None), 5)
        self.check(popup, "the last day opened no day pop-up")
        time.sleep(0.4)
        # The pop-up's month takes the keys: three days on, and taken.
        for _ in range(3):
            self.screen.key("Right")
        self.screen.key("Return")
        time.sleep(0.5)
        self.screen.key("Escape")
        time.sleep(0.3)
        last_text = S.text_of(until)
        self.picture("event-repeat-until")
        self.check(last_text != first_text, f"the last day stayed {first_text!r}")
        self.screen.focus_window(editor)
        self.screen.press(self.screen.find(editor, "button", "Send"))
        stored = self.screen.wait(lambda: self.events_named(subject), 20)
        self.check(stored, f"demo's calendar on the service holds no \"{subject}\"")
        event = stored[0]
        rules = event.get("recurRuleList") or [{}]
        until_ms = rules[0].get("until", 0)
        start_ms = event.get("startTime", 0)
        last_start_ms = start_ms + 3 * 86400 * 1000
        self.check(rules[0].get("freq", "").upper() == "DAILY", f"the service holds the rule {rules}")
        self.check(until_ms >= last_start_ms,
                   f"the rule ends at {until_ms}, before the last day's occurrence at {last_start_ms}")
        # The last day's occurrence in the week: a double click there opens
        # the event, not a new one. The calendar opens on today's week, and
        # the last day may lie in the next (so does the start when the
        # story runs in a Saturday's last hour).
        win, grid = self.calendar_this_week()
        last_day = datetime.date.fromtimestamp(last_start_ms / 1000)
        weeks = (shown_week_sunday(last_day) - shown_week_sunday()).days // 7
        for _ in range(weeks):
            self.screen.press(self.calendar_button(win, "Next"))
            time.sleep(1.0)
        if weeks:
            grid = self.screen.wait(lambda: self.calendar_node(win, "Week grid"), 10)
        self.check(self.screen.wait(lambda: subject in self.calendar_shown(grid), 30),
                   f"the week shows {self.calendar_shown(grid)!r}, not {subject}")
        # Another event at the same hour shares the day's column with the
        # series' occurrence, each taking a part of its width: the points
        # tried go across the column, and a window that opens on the other
        # event is closed before the next.
        opened = None
        for across in (0.5, 0.8, 0.2):
            point = self.week_grid_point(grid, last_start_ms, 10, across)
            self.check(point, "the last day's hour cannot be scrolled into view")
            self.screen.click_at(*point, double=True)
            opened = self.screen.wait(lambda: self.event_window_with_subject(subject), 8)
            if opened:
                break
            other = next((w for w in self.screen.windows() if S.showing(w) and
                          self.screen.find(w, "text", "Subject") is not None and
                          S.name_of(w) != "Quenrak"), None)
            if other:
                self.log(f"  {across:.1f} across the column opened another event; trying further over")
                self.screen.focus_window(other)
                self.screen.key("ctrl+w")
                time.sleep(0.5)
        self.picture("event-repeat-until-last-day")
        if opened:
            self.screen.focus_window(opened)
            self.screen.key("ctrl+w")
        self.check(opened, "the last day shows no occurrence of the series to open")
