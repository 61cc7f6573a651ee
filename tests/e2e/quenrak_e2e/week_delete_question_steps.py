"""A delete asked about in the week while another window moves the week:
the series question stays open over the main window, bob's invitation in a
reading window of its own shows its event in the calendar meanwhile, and
the answer deletes the occurrence it asked about, from its series only."""

import json
import time

from .q3b_steps import INVITATION_SUBJECT
from .world import DEMO

DESIGN_REVIEW_ITEM = "demo-design-review"
# Demo's series made on the web: every two weeks on three days.
WEB_SERIES_ITEM = "demo-web-series"


class WeekDeleteQuestionSteps:
    def demo_item(self, item_id):
        for item in self.service.state(DEMO, folder="40", items="40").get("items", []):
            if item.get("itemId") == item_id:
                return item
        return None

    def calendar_delete_while_moved(self):
        self.need("Show in Calendar on bob's invitation shows its week on the calendar page")
        series = self.demo_item(WEB_SERIES_ITEM)
        review = self.demo_item(DESIGN_REVIEW_ITEM)
        self.check(series and series.get("eventList") and review,
                   "the service holds no web series or no Design review of demo's")
        first = series["eventList"][0]
        subject, start = first.get("subject"), first.get("startTime")
        before = {d.get("dateTime") for d in first.get("exceptionDateList", [])}
        reader, cell = self.show_invitation()
        show = self.screen.wait(lambda: self.screen.find(cell, "button", "Show in Calendar", max_rows=400), 10)
        self.check(show, "the invitation card has no Show in Calendar button")
        # The week of the series' first occurrence on the calendar page, the
        # reading window left open.
        win = self.main_window()
        self.screen.focus_window(win)
        self.screen.key("ctrl+2")
        self.screen.wait(lambda: self.calendar_button(win, "Month"), 15)
        for name in ("Week", "Today"):
            button = self.calendar_button(win, name)
            if button:
                self.screen.press(button)
        grid = self.screen.wait(lambda: self.calendar_node(win, "Week grid"), 10)
        self.check(grid, "the calendar page shows no week grid")
        now = time.localtime()
        sunday = time.mktime((now.tm_year, now.tm_mon, now.tm_mday - (now.tm_wday + 1) % 7, 0, 0, 0, 0, 0, -1))
        if start / 1000 < sunday:
            self.screen.press(self.calendar_button(win, "Previous"))
        self.check(self.screen.wait(lambda: subject in self.calendar_shown(grid), 20),
                   f"the week shows no \"{subject}\": {self.calendar_shown(grid)!r}")
        point = self.week_grid_point(grid, start, 10)
        self.check(point, f"the first \"{subject}\" cannot be scrolled into the week")
        self.screen.click_at(*point)
        time.sleep(0.3)
        self.screen.key("Delete")
        question = self.screen.wait(lambda: next(
            (w for w in self.screen.windows() + [win] if self.screen.find(w, "button", "Delete This One")), None), 10)
        self.check(question, f"Delete on \"{subject}\" asked nothing")
        # While it is asked, the reading window shows bob's event in the
        # calendar, which moves the week to the Design review's.
        self.screen.focus_window(reader)
        self.screen.press(show)
        moved = self.screen.wait(lambda: INVITATION_SUBJECT in self.calendar_shown(grid) and
                                 subject not in self.calendar_shown(grid), 20)
        time.sleep(0.5)
        self.picture("calendar-delete-question-moved")
        self.screen.focus_window(win)
        answer = self.screen.find(question, "button", "Delete This One")
        self.check(answer, "the series question is gone")
        self.screen.press(answer)

        def left_out():
            item = self.demo_item(WEB_SERIES_ITEM)
            events = (item or {}).get("eventList") or []
            return {d.get("dateTime") for d in events[0].get("exceptionDateList", [])} if events else None

        changed = self.screen.wait(lambda: left_out() and left_out() != before and left_out(), 20)
        self.screen.close_window(reader)
        self.check(moved, f"Show in Calendar did not move the week to the Design review: {self.calendar_shown(grid)!r}")
        after = self.demo_item(WEB_SERIES_ITEM)
        subjects = [e.get("subject") for e in (after or {}).get("eventList", [])]
        self.check(subjects and subjects[0] == subject,
                   f"the series' item now holds {subjects}: another event was stored into it")
        self.check(changed == before | {start}, f"the series leaves out {sorted(changed or [])}, "
                                                f"not {sorted(before | {start})}")
        self.check(json.dumps(self.demo_item(DESIGN_REVIEW_ITEM), sort_keys=True) == json.dumps(review, sort_keys=True),
                   "the Design review changed on the service")
