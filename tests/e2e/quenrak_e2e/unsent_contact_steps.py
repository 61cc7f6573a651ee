"""A contact edit the service refuses, in the running program: the detail
page says the change waits (with the service's reason) and still shows it
after a full sync of the contact's folder, which the Contacts page of a
new start of the program runs; once the service takes changes again, Send
again on the page sends it, once, and the notice goes."""

import time
import urllib.parse
import urllib.request

import pyatspi

from . import screen as S
from .world import DEMO

JONAS = "jonas.berg@example.net"
JONAS_NEW = "Jonas Berg-Lind"
REFUSAL = "The address book is full"
WAITS = "This change has not reached the service"


class UnsentContactSteps:
    def contact_folder_resynced(self, name):
        """The service starts the folder's log afresh and pushes its change:
        the program's next sync of it is a full one."""
        folder = self.service.folder(name) or {}
        query = urllib.parse.urlencode({"account": DEMO, "folder": folder.get("id", ""),
                                        "type": folder.get("type", 0)})
        url = f"{self.world.service_url}/api/_test/contact_folder_resync?{query}"
        with urllib.request.urlopen(url, timeout=10) as answer:
            return answer.status == 200

    def contact_updates_of(self, email, since=0):
        """The contact updates the service received for the address, after
        the first `since` lines of its log."""
        out = []
        for r in self.service.requests()[since:]:
            if r.get("path") != "v1/items/update" or r.get("method") != "GET":
                continue
            contacts = ((r.get("fields") or {}).get("data") or {}).get("contacts") or []
            if any(isinstance(c, dict) and c.get("email") == email for c in contacts):
                out.append(r)
        return out

    def unsent_notice(self, win):
        return self.screen.find(win, "label", pred=lambda n: WAITS in S.name_of(n))

    def contacts_refused_edit_waits(self):
        self.need("the navigator's Contacts page lists Team A and shows a contact's details")
        win = self.contacts_window()
        edit = self.contacts_show_in(win, "Team A", JONAS)
        team_a = (self.service.folder("Team A") or {}).get("id", "")
        self.check(self.contact_updates_refused(1201, REFUSAL), "the service took no refusal switch")
        try:
            self.contacts_rename(win, edit, JONAS_NEW)
            # The list re-reads its rows after the save and keeps Jonas chosen.
            shown = self.screen.wait(lambda: self.screen.find(win, "label", name=JONAS_NEW), 10)
            self.check(shown is not None, "after the save the detail pane does not show Jonas's new name: "
                                          f"the list chose {self.contacts_chosen(win)}")
            notice = self.screen.wait(lambda: self.unsent_notice(win), 20)
            said = S.name_of(notice) if notice is not None else ""
            self.picture("contact-change-waits")
            self.check(notice is not None, "the detail page does not say that the refused change waits")
            self.check(REFUSAL in said, f"the notice does not give the service's reason: {said!r}")

            # A full sync of Team A, by the Contacts page of a new start: the
            # service's copy must not replace the edit, kept over the restart.
            self.check(self.contact_folder_resynced("Team A"), "the service did not start Team A afresh")
            synced_from = len(self.service.requests())
            self._contacts_win = None
            win = self.contacts_window()

            def resynced():
                # Team A's sync, then the quiet send again that follows a
                # refresh (still refused).
                asked = self.service.requests()[synced_from:]
                syncs = [i for i, r in enumerate(asked) if r.get("path") == "v1/items/sync" and
                         "'folderId': '%s'" % team_a in str(r.get("fields"))]
                return syncs and any(r.get("path") == "v1/items/update" for r in asked[syncs[0]:])

            self.check(self.screen.wait(resynced, 60), "the restarted program did not sync Team A and send the edit")
            self.contacts_choose_folder(win, "Team A")
            row = self.screen.wait(lambda: next((r for r in self.contacts_rows(win) if JONAS in S.name_of(r)), None), 30)
            self.check(row is not None, "after the restart Team A does not list jonas.berg")
            self.screen.click(row)
            kept = self.screen.wait(lambda: self.screen.find(win, "label", name=JONAS_NEW), 10)
            time.sleep(0.5)
            still = self.unsent_notice(win)
            self.picture("contact-change-waits-after-full-sync")
            self.check(kept is not None, "after the full sync the detail page no longer shows the edited name")
            self.check(still is not None, "after the full sync the page no longer says the change waits")
            listed = [S.name_of(r) for r in self.contacts_rows(win)]
            self.check(any(JONAS_NEW in n for n in listed), f"after the full sync Team A lists {listed}")
            on_service = [c.get("name") for c in (self.service.folder("Team A") or {}).get("contacts", [])
                          if c.get("email") == JONAS]
            self.check(on_service == ["Jonas Berg"], f"the service holds {on_service} for the refused edit")
        finally:
            self.contact_updates_refused(0)

        taken_from = len(self.service.requests())
        again = self.screen.wait(lambda: self.screen.find(win, "button", "Send again",
                                                          pred=lambda n: S.has_state(n, pyatspi.STATE_ENABLED)), 10)
        self.check(again is not None, "the notice offers no Send again")
        self.check(self.screen.find(win, "button", "Drop change") is not None, "the notice offers no Drop change")
        self.screen.press(again)
        gone = self.screen.wait(lambda: self.unsent_notice(win) is None, 20)
        # Long enough for a second send to show.
        time.sleep(3.0)
        self.picture("contact-change-sent-again")
        on_service = [c.get("name") for c in (self.service.folder("Team A") or {}).get("contacts", [])
                      if c.get("email") == JONAS]
        sent = self.contact_updates_of(JONAS, taken_from)
        self.check(gone, "the notice stayed after Send again")
        self.check(on_service == [JONAS_NEW], f"after Send again the service holds {on_service}")
        self.check(len(sent) == 1, f"the edit reached the service {len(sent)} times once it was taken")
        self.check(self.screen.find(win, "label", name=JONAS_NEW) is not None,
                   "after Send again the detail page does not show the edited name")
