"""An event's read-only description in the running program: shown as the
reader shows a mail (its page, its formatting, its own inline pictures), in
the event window a double-click on the calendar's week opens and in the
quick search's preview."""

import time

import pyatspi

from . import screen as S

DESCRIBED_EVENT = "Design review"
DESCRIPTION_TEXT = "new screens"
# Demo's series made on the web, whose description shows an inline chart (the
# service's 16 x 16 red picture).
CHART_EVENT = "Roadmap sync"
CHART_TEXT = "roadmap stands"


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

    def red_pixels(self, box):
        """How many pixels inside `box` (x, y, w, h on the screen) are the
        chart's red."""
        from Xlib import X, display as xdisplay
        x, y, w, h = box
        if w <= 0 or h <= 0:
            return 0
        d = xdisplay.Display(self.screen.env.get("DISPLAY"))
        try:
            raw = d.screen().root.get_image(x, y, w, h, X.ZPixmap, 0xffffffff).data
        finally:
            d.close()
        return sum(1 for i in range(0, len(raw) - 3, 4) if raw[i + 2] > 190 and raw[i + 1] < 110 and raw[i] < 110)

    def event_preview_inline_chart(self):
        self.need("the inbox lists its conversations")
        series = self.screen.wait(lambda: self.events_named(CHART_EVENT), 10)
        self.check(series, f"demo's calendar on the service holds no \"{CHART_EVENT}\"")
        search = self.quick_search_event(CHART_EVENT)
        page, _ = self.screen.wait(lambda: self.description_page(search, CHART_TEXT)[0] and
                                   self.description_page(search, CHART_TEXT), 15) or (None, [])

        def chart_box():
            images = [n for n, _ in S.walk(page, max_rows=200) if S.role_of(n) == pyatspi.ROLE_IMAGE] if page else []
            return S.extents(images[0]) if images else None

        box = self.screen.wait(chart_box, 10)
        painted = self.screen.wait(lambda: box and self.red_pixels(box) >= 100 and self.red_pixels(box), 10)
        time.sleep(0.5)
        self.picture("event-preview-inline-chart")
        self.screen.key("Escape")
        self.screen.key("Escape")
        self.check(page, f"the preview of {CHART_EVENT} shows no page with its description")
        self.check(box, f"the description of {CHART_EVENT} shows no picture")
        self.check(painted, f"the inline chart of {CHART_EVENT} is not painted in its place {box}")
