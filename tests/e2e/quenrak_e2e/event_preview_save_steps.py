"""Demo's own events changed in the quick search's preview: each Save reaches
the service and closes the search window, the event found again takes its
next change too, and a series' Save asks its question in the window, which
stays until it is answered."""

import time

from . import screen as S

REVIEW = "Quarterly review"
RENAMED = "Quarterly review moved"
# Demo's weekly series.
SERIES = "Team stand-up"
SERIES_QUESTION = "Change only this occurrence, or the whole series?"


class EventPreviewSaveSteps:
    """Two changes of demo's review, each saved from the quick search."""

    def quick_search_shown(self):
        from .story import QUICK_SEARCH_TITLE
        return [w for w in self.screen.windows() if S.showing(w) and S.name_of(w) == QUICK_SEARCH_TITLE]

    def save_in_preview(self, found, subject, picture=None):
        """Finds `found` in the quick search, retitles it `subject` in the
        preview and presses Save; checks that the search window closed."""
        search = self.quick_search_event(found)
        field = self.screen.wait(lambda: self.screen.find(search, "text", "Subject"), 10)
        self.check(field, f"the preview of {found} has no Subject field")
        save = self.screen.find(search, "button", "Save")
        self.check(save, f"the preview of {found} offers no Save")
        self.screen.click(field)
        self.screen.key("ctrl+a")
        self.screen.type(subject)
        time.sleep(0.5)
        if picture:
            self.picture(picture)
        self.screen.press(save)
        closed = self.screen.wait(lambda: not self.quick_search_shown(), 10)
        if not closed:
            self.screen.key("Escape")
            self.screen.key("Escape")
        self.check(closed, f"the quick search stayed open, Save still offered, after saving {subject}")

    def event_preview_saves_twice(self):
        self.need("the quick search previews demo's review in organizer mode")
        self.save_in_preview(REVIEW, RENAMED, "event-preview-changed")
        renamed = self.screen.wait(lambda: self.events_named(RENAMED), 20)
        self.check(renamed, f"the service holds no \"{RENAMED}\" after the first Save")
        # The second change, of the event found again, is sent as well: the
        # review goes back to its own title.
        self.save_in_preview(RENAMED, REVIEW)
        back = self.screen.wait(lambda: self.events_named(REVIEW) and not self.events_named(RENAMED), 20)
        self.check(back, f"the service still holds \"{RENAMED}\" after the second Save")

    def event_preview_series_question(self):
        self.need("the quick search previews demo's review in organizer mode")
        search = self.quick_search_event(SERIES)
        field = self.screen.wait(lambda: self.screen.find(search, "text", "Location"), 10)
        self.check(field, f"the preview of {SERIES} has no Location field")
        save = self.screen.find(search, "button", "Save")
        self.check(save, f"the preview of {SERIES} offers no Save")
        self.screen.click(field)
        self.screen.key("End")
        self.screen.type(" 2")
        self.screen.press(save)

        def question():
            for w in self.screen.windows():
                if S.showing(w) and self.screen.find(w, name=SERIES_QUESTION) is not None:
                    return w
            return None

        asked = self.screen.wait(question, 10)
        time.sleep(0.5)
        self.picture("event-preview-series-question")
        still = bool(self.quick_search_shown())
        keep = self.screen.find(asked, "button", "Keep editing") if asked else None
        if keep:
            self.screen.press(keep)
        kept = self.screen.wait(lambda: question() is None and self.quick_search_shown(), 10)
        self.screen.key("Escape")
        self.screen.key("Escape")
        self.check(asked and still, f"the Save of {SERIES} in the quick search showed no question there "
                                    f"(search window shown: {still})")
        self.check(keep, "the series question offers no Keep editing")
        self.check(kept, "the quick search did not stay for more editing after Keep editing")
