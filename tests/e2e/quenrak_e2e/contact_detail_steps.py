"""The contacts kit in the running program: contacts known from sign-in on
(the quick search's card of a group's contact offers no add before the
Contacts page was ever opened), the detail pane's action bar of pictures
named for a screen reader, its header naming the contact, and Send mail
addressing the contact by name."""

import time

import pyatspi

from . import screen as S

LIN = "lin.wei@partner.example"
LIN_NAME = "\u6797\u4f1f"
BAR_ACTIONS = ("Send mail", "Edit", "Block", "Delete")


class ContactDetailSteps:
    def contacts_known_from_sign_in(self):
        self.need("sign in through the login window")
        enabled = None
        # The contact sync starts with the mail's after sign-in; the card
        # reads the contact when it opens.
        for _ in range(6):
            search = self.search_window_for("lin.wei")
            row = self.screen.wait(lambda: next((r for r in self.screen.find_all(search, "listitem", visible=False,
                                                                                  max_rows=200)
                                                 if LIN in S.name_of(r)), None), 15)
            self.check(row is not None, "the quick search lists no contact for lin.wei")
            for _ in range(60):
                if S.has_state(row, pyatspi.STATE_SELECTED):
                    break
                self.screen.key("Down")
            card = self.screen.wait(lambda: self.screen.find(search, name="Contact summary"), 10)
            self.check(card is not None, "the contact result shows no summary card")
            add = self.screen.wait(lambda: self.screen.find(card, "button", "Add to contacts"), 10)
            enabled = add is not None and S.has_state(add, pyatspi.STATE_ENABLED)
            if not enabled:
                self.picture("quick-search-contact-stored")
            self.screen.key("Escape")
            self.screen.key("Escape")
            if not enabled:
                break
            time.sleep(2)
        self.check(not enabled, "the quick search's card offers Add to contacts for lin.wei, a contact of Team A, "
                                "before the Contacts page was opened")

    def contacts_lin_shown(self):
        win = self.contacts_window()
        self.contacts_choose_folder(win, "Team A")
        rows = self.screen.wait(lambda: self.contacts_rows(win), 30)
        lin = next((r for r in rows or [] if LIN in S.name_of(r)), None)
        self.check(lin is not None, "Team A does not list lin.wei")
        self.screen.click(lin)
        header = self.screen.wait(lambda: self.screen.find(win, "label", name=LIN), 10)
        return win, header

    def contacts_detail_bar(self):
        self.need("the navigator's Contacts page lists Team A and shows a contact's details")
        win, header = self.contacts_lin_shown()
        buttons = {}
        for title in BAR_ACTIONS:
            buttons[title] = self.screen.wait(lambda t=title: self.screen.find(win, "button", t), 10)
        time.sleep(0.5)
        self.picture("contacts-detail-bar")
        missing = [t for t, b in buttons.items() if b is None]
        self.check(not missing, f"the detail pane's bar has no button named {missing}")
        # Pictures of 16 points, not words.
        wide = [t for t, b in buttons.items() if S.extents(b)[2] > 40]
        self.check(not wide, f"the bar's buttons {wide} are wider than a picture: they show words")
        self.check(header is not None, "no label of the detail header is named with lin's address")
        # Each row says its label and its value.
        detail = self.screen.find(win, "list", name="Contact information")
        rows = [S.name_of(r) for r in self.rows(detail)] if detail is not None else []
        self.check("Email: " + LIN in rows and "Department: Partnerships" in rows,
                   f"the detail rows do not say their label and value: {rows[:8]}")
        self.check(self.screen.find(win, "label", name=LIN_NAME) is not None,
                   "no label of the detail header is named with lin's name")

    def contacts_send_mail_named(self):
        self.need("the navigator's Contacts page lists Team A and shows a contact's details")
        win, _ = self.contacts_lin_shown()
        send = self.screen.wait(lambda: self.screen.find(win, "button", "Send mail",
                                                         pred=lambda n: S.has_state(n, pyatspi.STATE_ENABLED)), 10)
        self.check(send is not None, "the detail pane offers no Send mail for lin")
        count = len(self.compose_windows())
        self.screen.press(send)
        compose = self.new_window(count)
        self.check(compose, "Send mail opened no compose window")
        # The recipient is a chip of the To field: copied, it gives the name
        # with the address.
        to = self.screen.wait(lambda: self.screen.find(compose, "text", name="To") or
                              self.screen.find(compose, name="To"), 10)
        self.check(to is not None, "the compose window has no To field")
        self.screen.focus_window(compose)
        self.screen.click(to)
        self.screen.key("ctrl+a", "ctrl+c")
        copied = self.screen.wait(lambda: self.screen.clipboard("UTF8_STRING"), 5) or b""
        named = LIN_NAME in copied.decode("utf-8", "replace")
        self.picture("contacts-send-mail")
        self.discard(compose)
        self.check(named, "the compose window Send mail opened does not name lin as its recipient: its To "
                          f"field copies as {copied[:120]!r}")

    def contacts_right_click_delete(self):
        self.need("the navigator's Contacts page lists Team A and shows a contact's details")
        from .story import MAIN_PREFIX
        tom = "tom.field@example.net"
        win = self.contacts_window()
        self.contacts_choose_folder(win, "Team B")
        rows = self.screen.wait(lambda: (lambda r: r if any(tom in S.name_of(n) for n in r) else None)(
            self.contacts_rows(win)), 30)
        self.check(rows, "Team B does not list tom.field")
        other = next(r for r in rows if tom not in S.name_of(r))
        self.screen.click(other)
        target = next(r for r in rows if tom in S.name_of(r))
        self.screen.click(target, button=3)
        # The pane shows the contact the menu acts on before anything is chosen.
        followed = self.screen.wait(lambda: self.screen.find(win, "label", name=tom), 5)
        self.screen.key("Down")
        menu = self.screen.wait(lambda: self.screen.focused_menu(), 5)
        self.check(menu, "the right button on a contact opened no menu")
        delete = self.screen.find(menu, name="Delete")
        self.check(delete, "the contact's menu has no Delete")
        self.screen.click(delete)

        def question():
            for w in self.screen.windows():
                if S.showing(w) and not S.name_of(w).startswith(MAIN_PREFIX):
                    button = self.screen.find(w, "button", "Delete")
                    if button is not None:
                        return button
            dialog = self.screen.find(win, "dialog")
            return self.screen.find(dialog, "button", "Delete") if dialog is not None else None

        yes = self.screen.wait(question, 10)
        self.check(yes, "Delete asked nothing")
        self.screen.press(yes)

        def gone():
            folder = self.service.folder("Team B") or {}
            return not [c for c in folder.get("contacts", []) if c.get("email") == tom]

        deleted = self.screen.wait(gone, 20)
        moved_on = self.screen.wait(lambda: self.screen.find(win, "label", name=tom) is None, 10)
        self.picture("contacts-right-click-delete")
        self.check(followed, "the detail pane did not show the contact the menu was opened on")
        self.check(deleted, "the contact deleted from its menu is still on the service")
        self.check(moved_on, "the detail pane still shows the deleted contact")
