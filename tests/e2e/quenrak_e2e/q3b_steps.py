"""Calendar invitations in the mail screens: bob's "Design review"
invitation in the reading pane, answered from its pop-up, and shown on the
calendar page."""
import time

import pyatspi

from . import screen as S
from .world import BOB, CALENDAR_ROW_PREFIX, DEMO

INVITATION_SUBJECT = "Design review"
CALENDAR_FOLDER = "40"
DESIGN_REVIEW_ID = "demo-design-review"
ANSWERS = ("Accept", "Accepted", "Tentative", "Declined")


class InvitationSteps:
    def invitation_cell(self, win):
        return self.screen.find(win, name="Calendar invitation", max_rows=400)

    def invitation_body_shown(self, card):
        """Whether the invitation card shows the mail's own text below it,
        given the while its document takes to load."""
        # Imported here: story imports this module for its mixin.
        from .story import document_text, shown_documents
        return self.screen.wait(lambda: any("walk through the new screens" in document_text(d).lower()
                                            for d in shown_documents(card)), 20)

    def reader_windows(self):
        return [w for w in self.compose_windows() if INVITATION_SUBJECT.lower() in S.name_of(w).lower()]

    def show_invitation(self):
        """Bob's invitation mail in a reading window, opened from the quick
        search's mail row as a user does (the inbox files it under the
        calendar conversation)."""
        for reader in self.reader_windows():
            self.screen.close_window(reader)
        search = self.search_window_for(INVITATION_SUBJECT)

        # The mail's row ("Design review, Bob · 20:31"), not the event's nor
        # the notes' conversation.
        def mail_row():
            for r in self.screen.find_all(search, "listitem"):
                title, _, detail = S.name_of(r).partition(", ")
                if title.strip() == INVITATION_SUBJECT and detail.startswith("Bob"):
                    return r
            return None

        row = self.screen.wait(mail_row, 15)
        self.check(row, "the quick search lists no mail row of bob's invitation: "
                        f"{[S.name_of(r) for r in self.screen.find_all(search, 'listitem')][:8]}")
        self.screen.click(row)
        self.screen.key("Return")
        reader = self.screen.wait(lambda: (self.reader_windows() or [None])[-1], 15)
        self.check(reader, "Return on the invitation's row opened no reading window")
        cell = self.screen.wait(lambda: self.invitation_cell(reader), 15)
        self.check(cell, "the reading window shows no invitation card for bob's Design review")
        return reader, cell

    def cell_texts(self, cell):
        """What the card says: its parts' names, and the descriptions of
        the painted attendee lists."""
        out = []
        for n, _ in S.walk(cell, max_rows=400):
            if S.showing(n):
                out += [t for t in (S.name_of(n), S.safe(lambda: n.description, "") or "") if t]
        return out

    def scrolled_to_card(self, listing, subject, tries=12, room=120):
        """The card of the calendar conversation's list that names
        `subject`, scrolled down with the wheel (as a user reaches the older
        invitations) until its top and `room` pixels below it show; the last
        one found, else None."""
        def named():
            for card in self.screen.find_all(listing, name="Calendar invitation", max_rows=400, visible=False):
                if subject in self.cell_texts(card):
                    return card
            return None

        # The pointer over the cards' date column: a card's body is a page
        # of its own, which takes the wheel for itself.
        x, y, w, h = S.extents(listing)
        self.screen.xdo("mousemove", "--sync", str(x + 70), str(y + h // 2))
        card = None
        for _ in range(tries):
            card = named()
            box = S.extents(card) if card is not None else None
            if box and box[1] >= y and box[1] + room < y + h:
                break
            self.screen.xdo("click", "5")
            time.sleep(0.3)
        return card

    def answer_button(self, cell):
        return self.screen.find(cell, pred=lambda n: S.name_of(n) in ANSWERS and S.role_of(n) != pyatspi.ROLE_LABEL,
                                max_rows=400)

    def bobs_copy_status(self):
        items = self.service.state(BOB, folder=CALENDAR_FOLDER, items=CALENDAR_FOLDER).get("items", [])
        for item in items:
            if item.get("itemId") != DESIGN_REVIEW_ID:
                continue
            for event in item.get("eventList", []):
                for attendee in event.get("attendeeList", []):
                    if attendee.get("address") == DEMO:
                        return attendee.get("status")
        return None

    def replies_sent(self, item=DESIGN_REVIEW_ID):
        out = []
        for r in self.service.requests():
            if r.get("path") != "v1/items/update":
                continue
            data = (r.get("fields") or {}).get("data") or {}
            for entry in data.get("calendars", []) if isinstance(data, dict) else []:
                if entry.get("itemID") == item and "response" in entry:
                    out.append(entry)
        return out

    # ---- the steps
    def reader_invitation(self):
        self.need("the inbox lists its conversations")
        win, cell = self.show_invitation()
        # Lin Wei goes by the name his contact gives him once the contacts
        # are known, by the invitation's before.
        wanted = ("Bob", ("Lin Wei", "林伟"), "Studio", "Show in Calendar", "Required", "Time", "Location")

        def holds(texts, w):
            return any(o in t for o in (w if isinstance(w, tuple) else (w,)) for t in texts)

        shown = self.screen.wait(lambda: all(holds(self.cell_texts(cell), w) for w in wanted) and
                                 self.cell_texts(cell), 15)
        body = self.invitation_body_shown(cell)
        time.sleep(0.8)
        self.picture("reader-invitation")
        texts = self.cell_texts(cell)
        self.check(shown, f"the invitation card shows {texts[:30]}, not all of {wanted}")
        self.check(any(" ~ " in t for t in texts), f"the invitation card shows no time range: {texts[:30]}")
        self.check(self.answer_button(cell), "the invitation card offers no answer")
        self.check(body, "the invitation card shows no body")

    def reader_invitation_accept(self):
        self.need("bob's Design review invitation shows in the reader as an invitation card")
        win, cell = self.show_invitation()
        before = len(self.replies_sent())
        button = self.screen.wait(lambda: self.answer_button(cell), 10)
        self.check(button and S.name_of(button) == "Accept",
                   f"the answer pop-up shows {S.name_of(button) if button else None!r}, not Accept")
        # The pop-up's menu is not on the bus: its first item, Accept, is
        # chosen with the keys, as a user may.
        self.screen.click(button)
        time.sleep(0.5)
        self.screen.key("Down", "Return")
        accepted = self.screen.wait(lambda: self.bobs_copy_status() == "ACCEPTED", 20)
        shown = self.screen.wait(lambda: S.name_of(self.answer_button(cell) or cell) == "Accepted", 10)
        time.sleep(0.6)
        self.picture("reader-invitation-accepted")
        sent = self.replies_sent()[before:]
        self.check(len(sent) == 1, f"the answer reached the service {len(sent)} times")
        self.check(accepted, f"bob's copy shows demo as {self.bobs_copy_status()!r}, not ACCEPTED")
        self.check(shown, "the pop-up does not show the answer Accepted")

    def invitation_in_calendar(self):
        self.need("bob's Design review invitation shows in the reader as an invitation card")
        win, cell = self.show_invitation()
        button = self.screen.wait(lambda: self.screen.find(cell, "button", "Show in Calendar", max_rows=400), 10)
        self.check(button, "the invitation card has no Show in Calendar button")
        self.screen.press(button)
        main = self.main_window()
        grid = self.screen.wait(lambda: self.calendar_node(main, "Week grid"), 15)
        self.check(grid, "Show in Calendar shows no week grid")
        shown = self.screen.wait(lambda: INVITATION_SUBJECT in self.calendar_shown(grid) and
                                 "Night deploy" not in self.calendar_shown(grid), 20)
        time.sleep(0.8)
        self.picture("invitation-in-calendar")
        week = self.calendar_shown(grid)
        self.screen.close_window(win)
        self.check(shown, f"the calendar shows {week!r}: not the week of Design review")

    def calendar_conversation(self):
        self.need("the inbox lists its conversations")
        win = self.home()
        self.select_folder("Inbox")

        # The calendar business conversation's row, which gathers the
        # invitations while the preferences show them together (the first
        # start's setting).
        def row():
            return next((r for r in self.rows(self.mail_list(win))
                         if S.name_of(r).startswith(CALENDAR_ROW_PREFIX)), None)

        found = self.screen.wait(row, 20)
        self.check(found, "the inbox lists no calendar conversation: "
                          f"{[S.name_of(r) for r in self.rows(self.mail_list(win))][:6]}")
        self.screen.click(found)
        listing = self.screen.wait(lambda: self.screen.find(win, name="Calendar invitations", max_rows=400), 15)
        self.check(listing, "selecting the calendar conversation shows no list of invitations")
        card = self.screen.wait(lambda: self.screen.find(listing, name="Calendar invitation", max_rows=400), 15)
        self.check(card, "the calendar conversation shows no invitation card")
        texts = self.screen.wait(lambda: INVITATION_SUBJECT in self.cell_texts(card) and self.cell_texts(card), 15)
        body = self.invitation_body_shown(card)
        time.sleep(0.8)
        self.picture("calendar-invitations")
        shown = self.cell_texts(card)
        self.check(texts, f"the card shows {shown[:20]}, not bob's Design review")
        self.check(any(t in shown for t in ("Accept", "Accepted", "Tentative", "Declined")),
                   f"the card offers no answer: {shown[:20]}")
        self.check(body, "the card shows no body of the invitation")

    def calendar_conversation_expired(self):
        self.need("the calendar conversation shows bob's invitation as a card")
        win = self.main_window()
        listing = self.screen.find(win, name="Calendar invitations", max_rows=400)
        self.check(listing, "the calendar conversation's list is no longer shown")

        card = self.scrolled_to_card(listing, "Retrospective")
        self.check(card, "the calendar conversation shows no card of last week's Retrospective")
        time.sleep(0.8)
        self.picture("calendar-invitations-expired")
        answers = [t for t in self.cell_texts(card) if t in ("Accept", "Tentative", "Decline", "Accepted")]
        self.check(not answers, f"last week's Retrospective still offers answers: {answers}")

    def calendar_card_show_mail(self):
        self.need("the calendar conversation shows bob's invitation as a card")
        for reader in self.reader_windows():
            self.screen.close_window(reader)
        win = self.main_window()
        listing = self.screen.find(win, name="Calendar invitations", max_rows=400)
        self.check(listing, "the calendar conversation's list is no longer shown")
        card = next((c for c in self.screen.find_all(listing, name="Calendar invitation", max_rows=400)
                     if INVITATION_SUBJECT in self.cell_texts(c)), None)
        self.check(card, "no card of bob's Design review")
        button = self.screen.find(card, "button", "Show Mail", max_rows=400)
        self.check(button, "the card has no Show Mail button")
        self.screen.press(button)
        reader = self.screen.wait(lambda: (self.reader_windows() or [None])[-1], 15)
        self.check(reader, "Show Mail opened no reading window")
        cell = self.screen.wait(lambda: self.invitation_cell(reader), 15)
        time.sleep(1.2)
        self.picture("invitation-conversation-window")
        self.screen.close_window(reader)
        self.check(cell, "the reading window shows no invitation card of the conversation")

    def refuse_replies(self, on):
        import urllib.request
        with urllib.request.urlopen(f"{self.world.service_url}/api/_test/calendar_refuse_replies?on={int(on)}",
                                    timeout=10) as answer:
            answer.read()

    def calendar_card_refused(self):
        self.need("Accept on the Budget review card reaches the service once and the card then shows it accepted")
        win = self.main_window()
        listing = self.screen.find(win, name="Calendar invitations", max_rows=400)
        self.check(listing, "the calendar conversation's list is no longer shown")
        card = next((c for c in self.screen.find_all(listing, name="Calendar invitation", max_rows=400)
                     if "Budget review" in self.cell_texts(c)), None)
        self.check(card, "no card of bob's Budget review")
        popup = self.screen.find(card, name="Accepted", max_rows=400,
                                 pred=lambda n: S.role_of(n) != pyatspi.ROLE_LABEL)
        self.check(popup, "Budget review's card shows no answer pop-up")
        before = len(self.replies_sent("demo-budget-review"))
        self.refuse_replies(True)
        seen = set()
        try:
            def toast():
                texts = self.toast_texts(win)
                seen.update(texts)
                return "Your answer could not be sent" in texts

            # Accepted, then Tentative: the second item.
            self.screen.click(popup)
            time.sleep(0.5)
            self.screen.key("Down", "Down", "Return")
            shown = self.screen.wait(toast, 10, step=0.1)
            if shown:
                self.picture("calendar-answer-refused")
        finally:
            self.refuse_replies(False)
        self.check(len(self.replies_sent("demo-budget-review")) == before + 1,
                   "the tentative answer did not reach the service once")
        self.check(shown, f"a refused answer showed no failure toast; toasts: {sorted(seen)}")

    def calendar_card_accept(self):
        self.need("the calendar conversation shows bob's invitation as a card")
        win = self.main_window()
        listing = self.screen.find(win, name="Calendar invitations", max_rows=400)
        card = next((c for c in self.screen.find_all(listing, name="Calendar invitation", max_rows=400)
                     if "Budget review" in self.cell_texts(c)), None) if listing else None
        self.check(card, "no card of bob's Budget review")
        before = len(self.replies_sent("demo-budget-review"))
        self.screen.press(self.screen.find(card, "button", "Accept", max_rows=400))
        sent = self.screen.wait(lambda: len(self.replies_sent("demo-budget-review")) > before, 15)

        def answered():
            found = next((c for c in self.screen.find_all(listing, name="Calendar invitation", max_rows=400)
                          if "Budget review" in self.cell_texts(c)), None)
            return found is not None and "Accepted" in self.cell_texts(found)

        shown = self.screen.wait(answered, 15)
        time.sleep(0.6)
        self.picture("calendar-card-accepted")
        self.check(sent and len(self.replies_sent("demo-budget-review")) == before + 1,
                   "the card's Accept did not reach the service once")
        self.check(shown, "once answered, the card does not show the pop-up with Accepted")

    def reader_invitation_keys(self):
        self.need("bob's Design review invitation shows in the reader as an invitation card")
        reader, cell = self.show_invitation()
        # From the sender's avatar, Tab goes through the card's controls in
        # order: the answer pop-up, then Show in Calendar.
        avatar = self.screen.find(cell, "button", "Sender", max_rows=400)
        self.check(avatar, "the invitation card has no sender avatar button")
        self.screen.focus_window(reader)
        focused = []
        self.screen.click(self.screen.find(cell, name="Time", max_rows=400) or cell)
        for _ in range(12):
            self.screen.key("Tab")
            time.sleep(0.2)
            self.screen.pump()
            name = S.name_of(self.screen.focused) if self.screen.focused is not None else ""
            focused.append(name)
            if name == "Show in Calendar":
                break
        self.check("Show in Calendar" in focused, f"Tab never reached Show in Calendar: {focused}")
        at = focused.index("Show in Calendar")
        self.check(at > 0 and focused[at - 1] in ANSWERS,
                   f"the answer pop-up does not come right before Show in Calendar: {focused}")
        self.screen.close_window(reader)
