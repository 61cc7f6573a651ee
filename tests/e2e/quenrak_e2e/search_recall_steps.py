"""The list's search results and the reader's recall as a user meets them:
a Delete in the results stays in the results (the hidden conversations are
neither chosen nor shown), and a recall of a mail the user sent ends with
its "Recalling..." notice gone from the main window."""
import re
import time

import pyatspi

from . import screen as S

# A topic of the demo's threads no other step reads: its mails may go.
SEARCH_TOPIC = "renewal"
# demo's mail to itself, whose recall the service runs for two reads of
# its task list and then finishes.
RECALLED = "Note to self"
RECALL_TITLE = "Recall Mail"
RECALLING = "Recalling..."


class SearchRecallSteps:
    def search_recall_steps(self):
        return [
            ("a Delete in the list's search results moves on in the results and shows no hidden conversation",
             self.search_delete_moves_on),
            ("a recall of demo's note to self from Sent ends with its Recalling... notice gone",
             self.recall_notice_ends),
        ]

    def topic_bodies(self, topic):
        """The bodies of the service's mails whose subject holds `topic`."""
        from .story import plain_text
        out = []
        for folder in self.service.state(bodies=True)["folders"]:
            for m in folder["mails"]:
                if topic.lower() in m.get("subject", "").lower():
                    out.append(plain_text(m.get("bodyHTML"), m.get("bodyPlain")))
        return [b for b in out if b]

    def search_delete_moves_on(self):
        from .story import _same_body, document_text
        self.need("the list's search finds budget")
        bodies = self.topic_bodies(SEARCH_TOPIC)
        self.check(len(bodies) > 2, f"the service holds {len(bodies)} mails about {SEARCH_TOPIC}")
        in_trash = lambda: sum(1 for m in self.service.folder("Trash")["mails"]
                               if SEARCH_TOPIC in m.get("subject", "").lower())
        trashed = in_trash()
        win = self.search(SEARCH_TOPIC)

        def results():
            node = self.mail_list(win)
            if S.name_of(node) != "Search results":
                return None
            rows = [r for r in self.rows(node) if SEARCH_TOPIC in S.name_of(r).lower()]
            return (node, rows) if len(rows) > 1 else None

        found = self.screen.wait(results, 15)
        self.check(found, "the search for renewal lists no two results")
        node, rows = found
        self.screen.click(rows[0])
        self.screen.key("Delete")
        moved = self.screen.wait(lambda: in_trash() > trashed, 15)
        self.check(moved, "Delete on a result moved no mail about renewal to the service's Trash")
        # The list moves on 0.3 s after the removal is reported.
        time.sleep(1.5)
        self.picture("search-delete-moves-on")
        shown = self.mail_list(win)
        self.check(S.name_of(shown) == "Search results",
                   f"after the Delete the list shows {S.name_of(shown)!r}, not the search results")
        chosen = [S.name_of(r) for r in self.rows(shown) if S.has_state(r, pyatspi.STATE_SELECTED)]
        self.check(len(chosen) == 1 and SEARCH_TOPIC in chosen[0].lower(),
                   f"after the Delete the results' choice is {chosen}")
        texts = self.screen.wait(lambda: [t for t in (document_text(d) for d in self.reading_documents(win)) if t],
                                 15) or []
        foreign = [t for t in texts if not any(_same_body(b, t) for b in bodies)]
        self.check(texts and not foreign, f"after the Delete the reader shows {foreign or 'nothing'}, "
                                          "not a mail about renewal")
        self.screen.key("Escape")

    def recall_notice_ends(self):
        self.need("the inbox lists its conversations")
        win = self.home()
        self.select_folder("Sent")
        try:
            self.recall_from_sent(win)
        finally:
            # The later steps start from the inbox.
            self.select_folder("Inbox")

    def recall_from_sent(self, win):
        self.choose_row(win, RECALLED)
        button = self.screen.wait(lambda: self.screen.find(win, "button", RECALL_TITLE, max_rows=400), 20)
        self.check(button, f"the sent note to self offers no {RECALL_TITLE!r}")
        self.screen.press(button)
        seen = set()

        def notice_shown():
            texts = self.toast_texts(win)
            seen.update(texts)
            return RECALLING in texts

        # The notice may come and go between two looks: its going is what
        # counts.
        if self.screen.wait(notice_shown, 5, step=0.1):
            self.picture("recall-notice")

        def ended():
            done = self.screen.find(win, "button", pred=lambda n: re.match(r"^Recall(ed|ed, but| failed)",
                                                                            S.name_of(n)), max_rows=400)
            return done if done and not notice_shown() else None

        done = self.screen.wait(ended, 40, step=0.5)
        self.picture("recall-ended")
        self.check(done, f"the recall did not end with its notice gone; the window says {sorted(seen)}")
