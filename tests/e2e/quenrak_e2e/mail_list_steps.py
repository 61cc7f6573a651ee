"""The mail list and the reader as a user uses them beyond the first story:
a conversation dragged onto a folder, a one-mail conversation's mail deleted
from its card in the reading pane, a conversation read while the service
cannot be reached, a flagged mail opened from the quick search, and the
links of a mail, the service's own opening at once and a foreign one asking
first."""
import os
import signal
import subprocess
import time

import pyatspi

from . import screen as S
from .world import CALENDAR_ROW_PREFIX, DEMO

FLAG_SET = "1"  # the service's tag of a flagged mail
LINKS_SUBJECT = "Links to check"
OWN_LINK = "http://127.0.0.1/help/links"
FOREIGN_LINK = "http://offers.example/deal"
INBOX_ID = "2"  # the demo's inbox on the service
CARD_DELETE_SUBJECT = "One mail to delete from its card"


def bare(subject):
    while subject.lower().startswith(("re:", "fw:", "fwd:")):
        subject = subject.split(":", 1)[1].strip()
    return subject


class MailListSteps:
    def mail_list_steps(self):
        return [
            ("a conversation dragged onto Work is in Work on the service and gone from the inbox", self.drag_to_work),
            ("Delete on a one-mail conversation's card in the reading pane moves the mail to Trash and the inbox "
             "no longer lists it", self.card_delete),
            ("a folder renamed to nothing from its menu keeps its name and an alert says the service refused it",
             self.refused_rename),
            ("with the service stopped, a conversation opened is shown read at once and is read on the service "
             "once it is back", self.read_offline),
            ("a flagged mail opened from the quick search offers to remove the flag, which clears it on the service",
             self.quick_search_flagged),
            ("a link to the service's own host opens without the question, a foreign one asks", self.mail_links),
            ("the search window shows a mail result in the reading view", self.quick_search_reader),
            ("a screen reader walking the reading pane every 10 ms while Down switches fifty conversations "
             "leaves the program running", self.screen_reader_switches),
            ("with the mail list set to single mails, a flagged note to oneself chosen from Flagged shows alone "
             "with its body", self.single_mail_flagged_note),
            ("after a Ctrl+click takes one of two chosen conversations off, Return opens the one still chosen, and a "
             "Ctrl+click on the last one chosen keeps it", self.return_after_ctrl_click),
            ("the list's search offers its suggestions in a rounded drop-down", self.search_drop_down),
            ("with the search drop-down shown, Return in a compose window breaks the body's line and starts no "
             "search", self.drop_down_return_in_compose),
        ]

    def search_drop_down(self):
        self.need("the inbox lists its conversations")
        win = self.home()
        self.select_folder("Inbox")
        self.screen.wait(lambda: self.mail_list(win), 10)
        field = self.search_field(win)
        self.screen.click(field)
        self.screen.key("ctrl+a")
        self.screen.type("budget")
        offered = self.screen.wait(lambda: self.screen.find(win, contains="budget",
                                                            pred=lambda n: S.role_of(n) == pyatspi.ROLE_LIST_ITEM), 5)
        time.sleep(0.5)
        self.picture("list-search-drop-down")
        self.check(offered, "typing in the search field offered no suggestion")
        self.screen.key("Return")
        found = self.screen.wait(lambda: self.screen.find(self.mail_list(win), contains="budget"), 15)
        self.picture("list-search-results")
        self.screen.click(field)
        self.screen.key("ctrl+a", "BackSpace", "Escape")
        self.check(found, "the search for budget listed nothing")

    def drop_down_return_in_compose(self):
        """The drop-down's keys are its field's: a user who leaves the field
        with the suggestions shown for a mail being written, and presses
        Return there, gets a new line in the body and no mail search."""
        self.need("the list's search offers its suggestions in a rounded drop-down")
        compose = self.open_new_mail()
        win = self.main_window()

        def tidy():
            # The later steps start from a cleared search and no mail being
            # written.
            self.discard(compose)
            self.screen.focus_window(win)
            self.screen.click(self.search_field(win))
            self.screen.key("ctrl+a", "BackSpace", "Escape")

        try:
            self.return_in_compose_with_drop_down(compose, win)
        except Exception:
            # The failed check is the step's outcome, not the tidying after it.
            try:
                tidy()
            except Exception as error:
                self.log(f"  after the failure: {error}")
            raise
        tidy()

    def return_in_compose_with_drop_down(self, compose, win):
        self.screen.focus_window(compose)
        subject = self.field_named(compose, "Subject")
        self.check(subject, "the subject field has no name")
        self.screen.click(subject)
        self.screen.type("Drop-down keys")
        self.screen.key("Tab")
        self.screen.type("Line one")
        self.check(self.screen.wait(lambda: "Line one" in self.compose_text(compose), 10),
                   f"the body does not read Line one: {self.compose_text(compose)[:200]!r}")
        self.screen.focus_window(win)
        field = self.search_field(win)
        self.screen.click(field)
        self.screen.key("ctrl+a")
        self.screen.type("budget")
        # The drop-down's first row, which searches the whole mail for the
        # text typed (the results below it name their mails).
        suggestion = "Search all mail for “budget”"
        offered = self.screen.wait(lambda: self.screen.find(
            win, name=suggestion, pred=lambda n: S.role_of(n) == pyatspi.ROLE_LIST_ITEM), 5)
        self.check(offered, f"typing in the search field offered no {suggestion!r}")
        # The suggestions' own lookups settle first.
        time.sleep(1.5)
        searches = lambda: sum(1 for r in self.service.requests() if r.get("path") == "v1/items/search")
        before = searches()
        self.picture("drop-down-before-window-switch")
        self.screen.focus_window(compose)
        time.sleep(0.5)
        self.screen.key("Return")
        self.screen.type("Line two")
        typed = self.screen.wait(lambda: "Line two" in self.compose_text(compose), 10)
        time.sleep(2)
        self.picture("drop-down-return-in-compose")
        text = self.compose_text(compose)
        self.check(typed, f"the body does not read Line two: {text[:200]!r}")
        self.check("Line one Line two" in text and "Line oneLine two" not in text,
                   f"Return in the body broke no line: it reads {text[:200]!r}")
        self.check(searches() == before, f"Return in the compose window started {searches() - before} mail "
                                         "searches")
        # Back in the main window the suggestions stay hidden until the
        # field's text changes again.
        self.screen.focus_window(win)
        time.sleep(0.5)
        self.picture("drop-down-gone-after-window-switch")
        left = self.screen.find(win, name=suggestion, pred=lambda n: S.role_of(n) == pyatspi.ROLE_LIST_ITEM)
        self.check(left is None, f"the drop-down still offers {suggestion!r} once its window was left")

    def ctrl_click(self, node):
        self.screen.xdo("keydown", "ctrl")
        try:
            self.screen.click(node)
        finally:
            self.screen.xdo("keyup", "ctrl")

    def return_after_ctrl_click(self):
        self.need("the inbox lists its conversations")
        win = self.home()
        self.select_folder("Inbox")
        listing = self.screen.wait(lambda: self.mail_list(win), 10)
        known = self.known_subjects()
        rows = [r for r in self.rows(listing)
                if S.name_of(r) and not S.name_of(r).startswith(CALENDAR_ROW_PREFIX)][:2]
        self.check(len(rows) == 2, "the inbox lists fewer than two conversations")
        kept, dropped = rows
        kept_subject = bare(self.row_subject(S.name_of(kept), known))
        self.screen.click(kept)
        self.ctrl_click(dropped)

        def chosen():
            return [S.name_of(r) for r in self.rows(self.mail_list(win))
                    if S.has_state(r, pyatspi.STATE_SELECTED)]

        both = self.screen.wait(lambda: len(chosen()) == 2, 5)
        self.check(both, f"a Ctrl+click chose no second conversation; chosen: {chosen()}")
        # A second press on the same row within the double-click time is a
        # double-click, which opens the row: a user's second Ctrl+click
        # comes later.
        time.sleep(0.8)
        self.ctrl_click(dropped)
        one = self.screen.wait(lambda: chosen() == [S.name_of(kept)], 5)
        self.check(one, f"a second Ctrl+click left {chosen()} chosen")
        count = len(self.compose_windows())
        self.screen.key("Return")
        reader = self.new_window(count)
        self.check(reader, "Return opened no reading window")
        title = S.name_of(reader)
        self.screen.wait(lambda: self.reading_documents(reader), 15)
        self.picture("list-return-after-ctrl-click")
        self.screen.focus_window(reader)
        self.screen.key("ctrl+w")
        self.check(kept_subject in title, f"Return opened \"{title}\", not the conversation still chosen "
                                          f"(\"{kept_subject}\")")
        # The one chosen row stays chosen through a Ctrl+click on it.
        self.screen.focus_window(win)
        self.ctrl_click(kept)
        time.sleep(0.5)
        self.picture("list-ctrl-click-keeps-last")
        self.check(chosen() == [S.name_of(kept)], f"a Ctrl+click on the only chosen row left {chosen()} chosen")

    def preferences_pane(self, name):
        """The preferences window opened from the menu bar and shown on the
        pane `name`."""
        self.home()
        self.screen.click(self.menu_bar_item("Quenrak", "Preferences"))
        prefs = self.screen.wait(lambda: self.screen.window(name="Preferences"), 20)
        self.check(prefs, "the preferences window did not open")
        pane = next((n for n in self.screen.find_all(prefs, "check", max_rows=10) + self.screen.find_all(prefs, "toggle")
                     + self.screen.find_all(prefs, "pagetab") if S.name_of(n) == name), None)
        self.check(pane, f"the preferences window has no {name} pane")
        self.screen.click(pane)
        return prefs

    def choose_mail_list_mode(self, mode):
        """Preferences > General > Mail list: `mode` ("Conversations" or
        "Single mails"), chosen as a user chooses it."""
        prefs = self.preferences_pane("General")
        modes = ("Conversations", "Single mails")
        box = self.screen.wait(lambda: next((n for n in self.screen.find_all(prefs, "combo")
                                             if S.name_of(n) in modes or "Mail list" in S.name_of(n)), None), 5)
        self.check(box, "the General pane has no Mail list choice")
        self.screen.click(box)
        item = self.screen.wait(lambda: next((n for w in self.screen.windows()
                                              for n in self.screen.find_all(w, pred=lambda n: S.name_of(n) == mode)
                                              if S.role_of(n) in (pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_MENU_ITEM)), None), 5)
        self.check(item, f"the Mail list choice offers no \"{mode}\"")
        self.screen.click(item)
        time.sleep(0.5)
        self.screen.close_window(prefs)

    def single_mail_flagged_note(self):
        """A memo the user sends to himself arrives in the inbox and leaves a
        copy in Sent. With the mail list set to single mails, the copy in
        Sent is flagged and chosen again from Flagged: the reading pane
        shows that mail with its body (the conversation view hides a sent
        copy whose received one it shows, single mails hide nothing)."""
        from .story import document_text

        self.need("sign in through the login window")
        # Of its own subject: the story's seeded note to self is another's.
        marker = f"Own memo {int(time.time())}"
        words = f"Words of the {marker}."
        compose = self.open_new_mail()
        self.screen.focus_window(compose)
        self.add_recipient(compose, DEMO)
        self.screen.click(self.field_named(compose, "Subject"))
        self.screen.type(marker)
        self.screen.key("Tab")
        self.screen.type(words)
        self.screen.key("ctrl+shift+Return")
        both = self.screen.wait(lambda: self.mails_holding(DEMO, marker, "Sent") and
                                self.mails_holding(DEMO, marker, "Inbox"), 30)
        self.check(both, "the note did not reach both the inbox and Sent")
        self.choose_mail_list_mode("Single mails")
        try:
            win = self.main_window()
            self.select_folder("Sent")
            self.choose_row(win, marker)
            flag = self.screen.wait(lambda: self.screen.find(win, "button", "Red Flag"), 10)
            self.check(flag, "the reading pane offers no Red Flag")
            self.screen.press(flag)
            self.check(self.screen.wait(lambda: any(FLAG_SET in (m.get("tags") or [])
                                                    for m in self.mails_holding(DEMO, marker, "Sent")), 15),
                       "the copy in Sent was not flagged on the service")
            self.select_folder("Flagged")
            self.choose_row(win, marker)

            def shown():
                texts = [document_text(d) for d in self.reading_documents(win)]
                return texts if any(words in t for t in texts) else None

            texts = self.screen.wait(shown, 15)
            self.picture("single-mail-flagged-note")
            self.check(texts, "the reading pane shows nothing of the note chosen from Flagged: "
                              f"{[document_text(d)[:80] for d in self.reading_documents(win)]}")
            self.check(len(texts) == 1, f"the reading pane shows {len(texts)} mails, not the one chosen")
        finally:
            # Both copies go to Trash, so that no later step meets the memo.
            for folder in ("Sent", "Inbox"):
                if not self.mails_holding(DEMO, marker, folder):
                    continue
                self.home()
                self.select_folder(folder)
                self.choose_row(self.main_window(), marker)
                self.screen.key("Delete")
                self.screen.wait(lambda f=folder: not self.mails_holding(DEMO, marker, f), 10)
            self.choose_mail_list_mode("Conversations")

    def folder_mails(self, name, account=DEMO):
        folder = self.service.folder(name, account)
        return folder.get("mails", []) if folder else []

    def sidebar_folder(self, win, name):
        side = self.sidebar(win)
        self.check(side is not None, "the sidebar is not shown")
        # The first row of that name: the folders come before the tags.
        return next((c for c in S.children(side) if S.name_of(c) == name), None)

    def drag_to_work(self):
        self.need("the inbox lists its conversations")
        row, name = self.first_inbox_conversation()
        subject = self.row_subject(name, self.known_subjects())
        win = self.main_window()
        in_work = lambda: sum(1 for m in self.folder_mails("Work") if bare(m.get("subject", "")) == bare(subject))
        before = in_work()
        self.screen.click(row)
        work = self.sidebar_folder(win, "Work")
        self.check(work, "the sidebar has no folder Work")
        x, y, w, h = S.extents(row)
        tx, ty, tw, th = S.extents(work)
        sx, sy = x + w // 3, y + h // 2
        self.screen.xdo("mousemove", "--sync", str(sx), str(sy), "mousedown", "1")
        # A drag starts once the pointer has moved some pixels while
        # pressed; then it travels to the folder in small steps.
        steps = 12
        for i in range(1, steps + 1):
            px = sx + (tx + tw // 2 - sx) * i // steps
            py = sy + (ty + th // 2 - sy) * i // steps
            self.screen.xdo("mousemove", "--sync", str(px), str(py))
            time.sleep(0.08)
        time.sleep(0.4)
        self.picture("drag-onto-work")
        self.screen.xdo("mouseup", "1")
        moved = self.screen.wait(lambda: in_work() > before, 15)
        self.check(moved, f"after the drag Work holds {in_work()} mails of \"{subject}\", as before ({before})")
        gone = self.screen.wait(lambda: not any(S.name_of(r) == name for r in self.rows(self.mail_list(win))), 10)
        self.picture("dragged-onto-work")
        self.check(gone, f"\"{name}\" is still listed in the inbox after the drag")

    def card_delete(self):
        """A conversation of one mail, delivered for this step: Delete on its
        card's own More menu in the reading pane moves that mail to Trash,
        and the inbox no longer lists the conversation."""
        self.need("the inbox lists its conversations")
        from .story import document_text
        self.deliver_mails(INBOX_ID, 1, subject=CARD_DELETE_SUBJECT)
        win = self.home()
        self.select_folder("Inbox")
        arrived = self.screen.wait(lambda: self.row_named(self.mail_list(win), CARD_DELETE_SUBJECT), 30)
        self.check(arrived, f"the delivered \"{CARD_DELETE_SUBJECT}\" did not reach the inbox list")
        self.choose_row(win, CARD_DELETE_SUBJECT)
        shown = self.screen.wait(lambda: any(CARD_DELETE_SUBJECT in document_text(d)
                                             for d in self.reading_documents(win)), 30)
        self.check(shown, "the reading pane does not show the delivered mail")
        pane = self.reading_pane(win)
        more = self.screen.wait(lambda: self.screen.find(pane, "button", "More", max_rows=200), 10)
        self.check(more, "the mail's card shows no More button")
        self.screen.click(more)
        time.sleep(0.5)
        menu = self.screen.focused_menu()
        item = self.screen.find(menu, "menuitem", name="Delete", visible=False, max_rows=40) if menu else None
        if item:
            self.screen.press(item)
        else:
            # The bus does not list the pop-up's items: Delete is the second,
            # after Reply All with Attachments.
            self.picture("card-more-menu")
            self.screen.key("Down")
            self.screen.key("Down")
            self.screen.key("Return")
        moved = self.screen.wait(lambda: self.mail_folder_of(CARD_DELETE_SUBJECT) == "Trash", 10)
        self.check(moved, f"\"{CARD_DELETE_SUBJECT}\" is in \"{self.mail_folder_of(CARD_DELETE_SUBJECT)}\" "
                          "on the service, not in Trash")
        gone = self.screen.wait(lambda: not self.row_named(self.mail_list(win), CARD_DELETE_SUBJECT), 10)
        self.picture("card-deleted")
        self.check(gone, f"\"{CARD_DELETE_SUBJECT}\" is still listed in the inbox after its only mail went to Trash")

    def refused_rename(self):
        """Rename on Work's menu with the name cleared: the service refuses
        an empty name, the row keeps its name and the sidebar says so."""
        self.need("the sidebar lists the demo's folders")
        from .story import MAIN_TITLE
        win = self.home()
        work = self.sidebar_folder(win, "Work")
        self.check(work, "the sidebar has no folder Work")
        self.screen.click(work, button=3)
        self.screen.key("Down")
        menu = self.screen.wait(lambda: self.screen.focused_menu(), 5)
        self.check(menu, "the right button on Work opened no menu")
        rename = self.screen.find(menu, name="Rename folder")
        self.check(rename, "Work's menu has no Rename folder")
        self.screen.click(rename)

        def shown(role, name=None, contains=None):
            for w in [win] + [w for w in self.screen.windows() if S.name_of(w) != MAIN_TITLE]:
                if S.showing(w):
                    found = self.screen.find(w, role, name=name, contains=contains)
                    if found is not None:
                        return found
            return None

        # The sheet: the parent of its message, which holds the name field.
        message = self.screen.wait(lambda: shown("label", name="Rename folder"), 10)
        self.check(message, "Rename folder asked for no name")
        sheet = S.safe(lambda: message.parent)
        field = self.screen.find(sheet, "text")
        self.check(field, "the name sheet has no field")
        self.check(S.safe(lambda: field.queryText().getText(0, -1)) == "Work", "the name sheet does not start from Work")
        self.screen.click(field)
        self.screen.key("ctrl+a", "BackSpace")
        cleared = self.screen.wait(lambda: S.safe(lambda: field.queryText().characterCount == 0), 5)
        self.picture("rename-folder-cleared")
        self.check(cleared, "the name sheet's field still holds a name")
        ok = self.screen.find(sheet, "button", name="OK")
        self.check(ok, "the name sheet has no OK")
        self.screen.press(ok)
        alert = self.screen.wait(lambda: shown("label", contains="could not be renamed"), 15)
        self.picture("rename-folder-refused")
        self.check(alert, "a rename the service refused showed nothing")
        self.check(self.service.folder("Work") is not None, "Work is gone from the service after a refused rename")
        self.check(self.sidebar_folder(win, "Work") is not None, "the sidebar lost Work after a refused rename")
        close = shown("button", name="OK")
        if close is not None:
            self.screen.press(close)

    def read_offline(self):
        self.need("the inbox lists its conversations")
        win = self.home()
        self.select_folder("Inbox")
        listing = self.screen.wait(lambda: self.mail_list(win), 10)
        known = self.known_subjects()

        def unread_row():
            for row in self.rows(self.mail_list(win)):
                n = S.name_of(row)
                parts = [p.strip() for p in n.split(",")]
                if "unread" in parts and not n.startswith(CALENDAR_ROW_PREFIX) and "Quarterly plan" not in n:
                    return row, n
            return None

        found = self.screen.wait(unread_row, 10)
        self.check(found, f"the inbox lists no unread conversation: {[S.name_of(r) for r in self.rows(listing)][:8]}")
        row, name = found
        subject = bare(self.row_subject(name, known))

        def unread_ids():
            return {m.get("itemId") or m.get("id") for m in self.folder_mails("Inbox")
                    if bare(m.get("subject", "")) == subject and not m.get("read")}

        before = unread_ids()
        self.check(before, f"the service holds no unread inbox mail of \"{subject}\"")
        service = self.world.procs["service"]
        os.kill(service.pid, signal.SIGSTOP)
        try:
            self.screen.click(row)
            shown_read = self.screen.wait(
                lambda: any(name.split(",")[0] == S.name_of(r).split(",")[0] and subject in S.name_of(r)
                            and "unread" not in [p.strip() for p in S.name_of(r).split(",")]
                            for r in self.rows(self.mail_list(win))), 5)
            time.sleep(0.5)
            self.picture("read-offline")
            self.check(shown_read, f"with the service stopped \"{name}\" is not shown read: "
                                   f"{[S.name_of(r) for r in self.rows(self.mail_list(win))][:6]}")
        finally:
            os.kill(service.pid, signal.SIGCONT)
        marked = self.screen.wait(lambda: len(unread_ids()) < len(before), 60)
        self.check(marked, f"once the service is back, \"{subject}\" still has {len(unread_ids())} unread mails "
                           f"on the service, as before ({len(before)})")

    def quick_search_flagged(self):
        self.need("the inbox lists its conversations")
        self.ensure_running()
        state = self.service.state(DEMO)
        mails = [(f["name"], m) for f in state["folders"] for m in f.get("mails", [])]

        def sender(m):
            who = m.get("from") or {}
            return who.get("alias") or who.get("address") or ""

        # A flagged mail whose subject and sender no other mail shares, with
        # a subject the keyboard types as it stands.
        pairs = {}
        for _, m in mails:
            key = (m.get("subject", ""), sender(m))
            pairs[key] = pairs.get(key, 0) + 1
        flagged = [(folder, m) for folder, m in mails
                   if FLAG_SET in (m.get("tags") or []) and folder not in ("Trash", "Spam", "Drafts")
                   and m.get("subject", "").isascii() and sender(m).isascii()
                   and pairs[(m.get("subject", ""), sender(m))] == 1]
        self.check(flagged, "the service holds no flagged mail of its own subject and sender")

        # The search lists the newest of the mails of a subject first, and a
        # few of them: the flagged mail with the fewest newer ones.
        def newer(m):
            return sum(1 for _, o in mails if bare(o.get("subject", "")) == bare(m.get("subject", ""))
                       and o.get("date", 0) > m.get("date", 0))

        flagged.sort(key=lambda fm: newer(fm[1]))
        folder, mail = flagged[0]
        subject, who = mail.get("subject", ""), sender(mail)
        search = self.open_quick_search()
        self.screen.type(bare(subject))

        def result():
            for r in self.screen.find_all(search, "listitem", visible=False, max_rows=200):
                n = S.name_of(r)
                if n.startswith(subject + ",") and who in n:
                    return r
            return None

        row = self.screen.wait(result, 15)
        self.check(row, f"the quick search lists no \"{subject}\" from {who}: "
                        f"{[S.name_of(r) for r in self.screen.find_all(search, 'listitem')][:8]}")
        self.screen.click(row)
        before = len(self.compose_windows())
        self.screen.key("Return")
        reader = self.new_window(before)
        self.check(reader, "Return on the flagged mail opened no reading window")
        try:
            unflag = self.screen.wait(lambda: self.screen.find(reader, "button", "Remove Red Flag"), 15)
            time.sleep(0.5)
            self.picture("quick-search-flagged-reader")
            offered = [S.name_of(b) for b in self.screen.find_all(reader, "button")]
            self.check(unflag, f"the flagged mail's window offers no Remove Red Flag: {offered}")
            self.screen.press(unflag)

            def cleared():
                for f in self.service.state(DEMO)["folders"]:
                    for m in f.get("mails", []):
                        if m.get("subject") == subject and sender(m) == who:
                            return FLAG_SET not in (m.get("tags") or [])
                return False

            self.check(self.screen.wait(cleared, 15), f"\"{subject}\" is still flagged on the service")
            self.check(self.screen.wait(lambda: self.screen.find(reader, "button", "Red Flag"), 10),
                       "after the flag was removed the window does not offer Red Flag")
        finally:
            self.screen.close_window(reader)

    def mail_links(self):
        self.need("the inbox lists its conversations")
        win = self.home()
        self.select_folder("Projects")
        self.choose_row(win, LINKS_SUBJECT)
        link = lambda text: self.reading_link(win, text)
        own = self.screen.wait(lambda: link("help page"), 30)
        self.check(own, "the mail shows no link to the help page")
        time.sleep(1)
        self.picture("mail-links")
        opened = self.open_link(lambda: link("help page"),
                                lambda: OWN_LINK in self.world.opened_urls() or self.question())
        opened = opened and OWN_LINK in self.world.opened_urls()
        asked = self.question()
        if asked:
            self.screen.press(asked[1])
        self.check(not asked, "the link to the service's own host asked before opening")
        self.check(opened, f"the link to the service's own host did not open: {self.world.opened_urls()}")
        self.open_link(lambda: link("deal from outside"),
                       lambda: self.question() or FOREIGN_LINK in self.world.opened_urls())
        asked = self.question()
        self.check(asked, "the foreign link opened without asking")
        self.check(FOREIGN_LINK not in self.world.opened_urls(), "the foreign link opened before it was answered")
        self.picture("mail-link-question")
        self.screen.press(asked[0])
        self.check(self.screen.wait(lambda: FOREIGN_LINK in self.world.opened_urls(), 10),
                   "Continue on the question did not open the foreign link")
        self.select_folder("Inbox")

    def quick_search_reader(self):
        self.need("the inbox lists its conversations")
        self.ensure_running()
        search = self.open_quick_search()
        self.screen.type(LINKS_SUBJECT)
        row = self.screen.wait(lambda: next((r for r in self.screen.find_all(search, "listitem")
                                             if S.name_of(r).startswith(LINKS_SUBJECT + ",")), None), 15)
        self.check(row, "the quick search lists no mail of the links")
        self.screen.click(row)

        def shown():
            for document in self.reading_documents(search):
                for node, _ in S.walk(document, max_depth=20):
                    if S.role_of(node) == pyatspi.ROLE_LINK and "help page" in S.name_of(node):
                        return document
            return None

        document = self.screen.wait(shown, 30)
        time.sleep(0.8)
        self.picture("quick-search-mail-reader")
        field = self.screen.find(search, "text")
        focused = S.has_state(field, pyatspi.STATE_FOCUSED) if field is not None else False
        self.screen.key("Escape")
        self.screen.key("Escape")
        self.check(document, "the search window shows the mail result in no reading view")
        self.check(focused, "the search field lost the keyboard to the mail's reading view")

    def reading_link(self, win, text):
        """The link of the reading pane whose name holds `text`, placed on
        the screen, or None."""
        for document in self.reading_documents(win):
            for node, _ in S.walk(document, max_depth=20):
                if S.role_of(node) == pyatspi.ROLE_LINK and text in S.name_of(node) and S.extents(node):
                    return node
        return None

    def open_link(self, find, happened):
        """Follows the link `find` answers as a user does, until `happened`
        answers true: a click on it where the page places it (asked again
        each time: the page's boxes move while it settles), else the
        keyboard (the link focused, then Return)."""
        for attempt in range(3):
            node = self.screen.wait(find, 10)
            self.check(node, "the mail shows no such link")
            if attempt < 2:
                self.screen.click(node)
            else:
                action = S.safe(lambda: node.queryAction())
                names = [S.safe(lambda i=i: action.getName(i), "")
                         for i in range(S.safe(lambda: action.nActions, 0) or 0)] if action is not None else []
                if "SetFocus" in names:
                    action.doAction(names.index("SetFocus"))
                    time.sleep(0.3)
                self.screen.key("Return")
            if self.screen.wait(happened, 4):
                return True
            time.sleep(1)
        return False

    def question(self):
        """The untrusted-link question's Continue and Stop buttons, if it is
        shown."""
        for w in self.screen.windows():
            if not S.showing(w):
                continue
            go = self.screen.find(w, "button", "Continue")
            stop = self.screen.find(w, "button", "Stop")
            if go is not None and stop is not None:
                return go, stop
        return None

    def screen_reader_switches(self):
        self.need("a click on a conversation shows its mails' bodies")
        win = self.home()
        self.select_folder("Inbox")
        self.choose_conversation_row(win)
        self.screen.key("Home")
        stop = os.path.join(self.world.work, "pane-walker.stop")
        if os.path.exists(stop):
            os.remove(stop)
        walker = subprocess.Popen(["/usr/bin/python3", os.path.join(os.path.dirname(__file__), "pane_walker.py"), stop],
                                  env=dict(os.environ), stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        try:
            time.sleep(1.5)
            for n in range(50):
                self.screen.xdo("key", "Down")
                time.sleep(0.08 + (n % 3) * 0.06)
                if self.world.app.poll() is not None:
                    break
            time.sleep(1)
        finally:
            with open(stop, "w") as f:
                f.write("stop\n")
            try:
                out, _ = walker.communicate(timeout=30)
            except subprocess.TimeoutExpired:
                walker.kill()
                out, _ = walker.communicate()
        ended = self.world.app.poll()
        self.picture("screen-reader-switches")
        self.check(ended is None, f"the program ended ({ended}) while a screen reader read the pane")
        reached = int(out.split()[-1]) if out.split() and out.split()[-1].isdigit() else 0
        self.figure(f"screen reader: {reached} nodes of the reading pane read during fifty switches")
        self.check(reached > 0, f"the screen reader found no reading pane: {out[-300:]}")
        self.screen.key("Home")
