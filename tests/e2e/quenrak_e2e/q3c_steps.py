"""Calendar invitations in the mail screens, continued: an invitation's
attachments in its card, an attached mail opened in a reading window of its
own, and an invitation answered on another computer."""
import json
import time
import urllib.parse
import urllib.request

from . import screen as S
from .world import CALENDAR_ROW_PREFIX, DEMO

WORKSHOP_SUBJECT = "Workshop"
EML_NAME = "Minutes.EML"
TEXT_NAME = "minutes.txt"
ATTACHED_SUBJECT = "Minutes of Monday"
WORKSHOP_ID = "demo-workshop"


class InvitationAttachmentSteps:
    def show_workshop(self):
        """Bob's Workshop invitation in a reading window, from the quick
        search's mail row (the inbox files it under the calendar
        conversation)."""
        for w in self.compose_windows():
            if WORKSHOP_SUBJECT.lower() in S.name_of(w).lower() or ATTACHED_SUBJECT in S.name_of(w):
                self.screen.close_window(w)
        search = self.search_window_for(WORKSHOP_SUBJECT)

        def mail_row():
            for r in self.screen.find_all(search, "listitem"):
                title, _, detail = S.name_of(r).partition(", ")
                if title.strip() == WORKSHOP_SUBJECT and detail.startswith("Bob"):
                    return r
            return None

        row = self.screen.wait(mail_row, 15)
        self.check(row, "the quick search lists no mail row of bob's Workshop: "
                        f"{[S.name_of(r) for r in self.screen.find_all(search, 'listitem')][:8]}")
        self.screen.click(row)
        self.screen.key("Return")

        def reader():
            return next((w for w in self.compose_windows() if WORKSHOP_SUBJECT.lower() in S.name_of(w).lower()), None)

        win = self.screen.wait(reader, 15)
        self.check(win, "Return on the Workshop's row opened no reading window")
        cell = self.screen.wait(lambda: self.invitation_cell(win), 15)
        self.check(cell, "the reading window shows no invitation card for bob's Workshop")
        return win, cell

    def tile_of(self, cell, name):
        for node in self.screen.find_all(cell, "listitem", pred=lambda n: name in S.name_of(n), max_rows=400):
            if S.showing(node):
                return node
        return None

    # ---- the steps
    def invitation_attachments(self):
        self.need("bob's Design review invitation shows in the reader as an invitation card")
        win, cell = self.show_workshop()
        tiles = self.screen.wait(lambda: (self.tile_of(cell, EML_NAME), self.tile_of(cell, TEXT_NAME))
                                 if self.tile_of(cell, EML_NAME) and self.tile_of(cell, TEXT_NAME) else None, 20)
        time.sleep(0.6)
        self.picture("reader-invitation-attachments")
        self.check(tiles, f"the Workshop's card lists no tiles of {EML_NAME} and {TEXT_NAME}")
        eml, _ = tiles
        self.screen.click(eml, double=True)

        def attached():
            return next((w for w in self.compose_windows() if ATTACHED_SUBJECT in S.name_of(w)), None)

        opened = self.screen.wait(attached, 20)
        time.sleep(0.8)
        if opened:
            self.picture("reader-invitation-attached-mail")
        self.check(opened, f"a double click on {EML_NAME} opened no reading window of \"{ATTACHED_SUBJECT}\": "
                           f"{[S.name_of(w) for w in self.compose_windows()]}")
        self.screen.close_window(opened)

    def workshop_answered_elsewhere(self):
        """Demo accepts bob's Workshop on another computer: once the reply's
        sent copy syncs into Sent, the Workshop's card in the calendar
        conversation shows the answer."""
        self.need("the calendar conversation shows bob's invitation as a card")
        for w in self.compose_windows():
            self.screen.close_window(w)
        win = self.home()
        # Another folder first, so that the calendar conversation's list
        # starts again at its newest invitation.
        self.select_folder("Sent")
        self.select_folder("Inbox")
        row = self.screen.wait(lambda: next((r for r in self.rows(self.mail_list(win))
                                             if S.name_of(r).startswith(CALENDAR_ROW_PREFIX)), None), 20)
        self.check(row, "the inbox lists no calendar conversation")
        self.screen.click(row)
        listing = self.screen.wait(lambda: self.screen.find(win, name="Calendar invitations", max_rows=400), 15)
        self.check(listing, "selecting the calendar conversation shows no list of invitations")
        card = self.scrolled_to_card(listing, WORKSHOP_SUBJECT, room=300)
        self.check(card, "the calendar conversation shows no card of bob's Workshop")
        before = self.cell_texts(card)
        self.check("Accepted" not in before, f"the Workshop's card shows an answer before any: {before[:20]}")

        query = urllib.parse.urlencode({"account": DEMO, "item": WORKSHOP_ID, "status": "ACCEPTED"})
        with urllib.request.urlopen(f"{self.world.service_url}/api/_test/answer_invitation?{query}",
                                    timeout=10) as answer:
            sent = json.loads(answer.read().decode()).get("mailId")
        self.check(sent, "the service filed no sent copy of the reply")

        # The card itself first (walking the whole list takes long), then
        # the list again, should the card have been made anew.
        shown = self.screen.wait(lambda: "Accepted" in self.cell_texts(card), 30, step=0.5)
        if not shown:
            card = self.scrolled_to_card(listing, WORKSHOP_SUBJECT, room=300) or card
            shown = "Accepted" in self.cell_texts(card)
        time.sleep(0.8)
        self.picture("calendar-card-answered-elsewhere")
        self.check(shown, f"after the reply's sent copy synced, the Workshop's card shows {self.cell_texts(card)[:20]}, "
                          "not Accepted")
