"""An invitation's description in the running program: shown as the reader
shows a mail (its page, its formatting), in the event window a double-click
on the calendar's week opens."""

import time

import pyatspi

from . import screen as S

DESCRIBED_EVENT = "Design review"
DESCRIPTION_TEXT = "new screens"


class EventDescriptionSteps:
    """The read-only description of bob's invitation."""

    def description_page(self, root, text=DESCRIPTION_TEXT):
        """The shown web document under `root` whose text holds `text`, and
        its list items; (None, []) when there is none."""
        from .story import document_text, shown_documents

        for document in shown_documents(root):
            if text in document_text(document):
                items = [n for n, _ in S.walk(document, max_rows=200) if S.role_of(n) == pyatspi.ROLE_LIST_ITEM]
                return document, items
        return None, []

    def event_attendee_window_description(self):
        self.need("sign in through the login window")
        found = self.screen.wait(lambda: self.events_named(DESCRIBED_EVENT), 10)
        self.check(found, f"demo's calendar on the service holds no \"{DESCRIBED_EVENT}\"")
        win, grid = self.calendar_this_week()
        nxt = self.calendar_button(win, "Next")
        for _ in range(3):
            if self.screen.wait(lambda: DESCRIBED_EVENT in self.calendar_shown(grid), 3):
                break
            self.check(nxt, "the calendar page has no Next button")
            self.screen.press(nxt)
        self.check(DESCRIBED_EVENT in self.calendar_shown(grid),
                   f"the weeks show {self.calendar_shown(grid)!r}, not {DESCRIBED_EVENT}")
        point = self.week_grid_point(grid, found[0].get("startTime"), 30)
        self.check(point, f"the hours of {DESCRIBED_EVENT} cannot be scrolled into view")
        self.screen.click_at(*point, double=True)
        editor = self.screen.wait(lambda: self.event_window_with_subject(DESCRIBED_EVENT), 15)
        self.check(editor, f"a double click on {DESCRIBED_EVENT} opened no event window")
        page, items = self.screen.wait(lambda: self.description_page(editor)[0] and self.description_page(editor),
                                       15) or (None, [])
        save = self.screen.find(editor, "button", "Save")
        time.sleep(0.8)
        self.picture("event-attendee-window")
        self.screen.focus_window(editor)
        self.screen.key("ctrl+w")
        closed = self.screen.wait(lambda: self.event_window_with_subject(DESCRIBED_EVENT) is None, 10)
        self.check(page, f"bob's invitation window shows no page with \"{DESCRIPTION_TEXT}\"")
        self.check(len(items) == 2, f"bob's description shows {len(items)} list items, not its two")
        self.check(save is None, "bob's invitation opened as an editor of one's own event")
        self.check(closed, "Ctrl+W did not close the untouched invitation")
        # Back on this week for the steps after.
        today = self.calendar_button(win, "Today")
        if today:
            self.screen.press(today)
