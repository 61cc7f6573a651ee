"""The contacts kit in the running program: contacts known from sign-in on
(the quick search's card of a group's contact offers no add before the
Contacts page was ever opened), the detail pane's action bar of pictures
named for a screen reader, its header naming the contact, Send mail
addressing the contact by name, an address card's save the service
refuses, a contact's address edited while the search drop-down shows
it, a contact renamed under another letter staying the list's choice, a
contact named in Chinese filed under the letter of its pinyin, the detail
pane's Delete of the contact it shows, a mail of the contact's list opened
in a new window at each double-click, and the editor's label menu of a
row."""

import time
import urllib.parse
import urllib.request

import pyatspi

from . import screen as S

LIN = "lin.wei@partner.example"
LIN_NAME = "\u6797\u4f1f"
BAR_ACTIONS = ("Send mail", "Edit", "Block", "Delete")
OLIVIA = "olivia.brown@example.com"
MEI, MEI_NEW = "mei.chen@partner.example", "mei.chen@quenrak.test"
REFUSAL = "The address book is full"
MARCO, MARCO_NEW = "marco.rossi@example.org", "Zeno Rossi"
ZHANG, ZHANG_NAME = "zhang.wei@example.org", "\u5f20\u4f1f"  # 张伟
MAILS_HEADING = "Mails exchanged"


class ContactDetailSteps:
    def contacts_chosen(self, win):
        """The names of the contact list's selected rows."""
        return [S.name_of(r) for r in self.contacts_rows(win) if S.has_state(r, pyatspi.STATE_SELECTED)]

    def contacts_show_in(self, win, folder, email):
        """Chooses the contact of `email` in `folder`; answers the detail
        pane's Edit once it is enabled."""
        self.contacts_choose_folder(win, folder)
        rows = self.screen.wait(lambda: (lambda r: r if any(email in S.name_of(n) for n in r) else None)(
            self.contacts_rows(win)), 30)
        self.check(rows, f"{folder} does not list {email}")
        self.screen.click(next(r for r in rows if email in S.name_of(r)))
        self.check(self.screen.wait(lambda: self.screen.find(win, "label", name=email), 10),
                   f"the detail pane does not show {email}")
        edit = self.screen.wait(lambda: self.screen.find(win, "button", "Edit",
                                                         pred=lambda n: S.has_state(n, pyatspi.STATE_ENABLED)), 10)
        self.check(edit is not None, f"the detail pane offers no Edit for {email}")
        return edit

    def contacts_rename(self, win, edit, name):
        """Edit, a new name typed in the editor and Save; back on `win`."""
        self.screen.press(edit)
        editor = self.screen.wait(lambda: self.screen.window(name="Edit contact"), 15)
        self.check(editor is not None, "Edit opened no contact editor")
        self.screen.focus_window(editor)
        field = self.screen.find(editor, "text", name="Name")
        self.check(field is not None, "the contact editor has no Name field")
        self.screen.click(field)
        self.screen.key("ctrl+a")
        self.screen.type(name)
        self.screen.press(self.screen.find(editor, "button", "Save"))
        self.check(self.screen.wait(lambda: self.screen.window(name="Edit contact") is None, 10),
                   "the editor stayed open after Save")
        self.screen.focus_window(win)

    def contacts_renamed_stays_selected(self):
        self.need("the navigator's Contacts page lists Team A and shows a contact's details")
        win = self.contacts_window()
        self.contacts_rename(win, self.contacts_show_in(win, "Team A", MARCO), MARCO_NEW)
        # Under Z now, his row moves to the end of the list; it stays the
        # one chosen, and the detail pane shows his new name.
        moved = self.screen.wait(lambda: (lambda r: r if r and MARCO in S.name_of(r[-1]) else None)(
            self.contacts_rows(win)), 20)
        shown = self.screen.wait(lambda: self.screen.find(win, "label", name=MARCO_NEW), 10)
        time.sleep(0.5)
        chosen = self.contacts_chosen(win)
        self.picture("contacts-renamed-stays-chosen")
        self.check(moved, f"after the rename Team A lists {[S.name_of(r) for r in self.contacts_rows(win)]}, "
                          f"with {MARCO} not last")
        self.check(len(chosen) == 1 and MARCO in chosen[0], f"after the rename the list chose {chosen}, not {MARCO}")
        self.check(shown is not None, f"the detail pane does not show {MARCO_NEW}")

    def contacts_section_of(self, win, email):
        """The section heading the contact list shows above the row of
        `email` (None when the row is not listed)."""
        tree = self.screen.find(win, name="Contact list")
        if tree is None:
            return None
        heading = None
        # The list's rows below its visible part count too.
        for node in self.screen.find_all(tree, pred=lambda n: n != tree, visible=False, max_rows=600):
            name = S.name_of(node)
            if email in name:
                return heading
            if len(name) == 1 and (name == "#" or "A" <= name <= "Z"):
                heading = name
        return None

    def contacts_chinese_name_under_pinyin(self):
        self.need("the navigator's Contacts page lists Team A and shows a contact's details")
        win = self.contacts_window()
        since = len(self.service.requests())
        editor = self.contacts_open_editor(win)
        self.screen.click(self.screen.find(editor, "text", name="Name"))
        self.screen.type(ZHANG_NAME)
        self.screen.click(self.screen.find(editor, "text", name="Email"))
        self.screen.type(ZHANG)
        self.screen.press(self.screen.find(editor, "button", "Save"))

        def sent_forms():
            for r in self.service.requests()[since:]:
                contacts = ((r.get("fields") or {}).get("data") or {}).get("contacts") or []
                for c in contacts:
                    if isinstance(c, dict) and c.get("email") == ZHANG:
                        return c.get("nameInPinyin"), c.get("nameInJianpin")
            return None

        forms = self.screen.wait(sent_forms, 20)
        self.screen.wait(lambda: self.screen.window(name="New contact") is None, 10)
        self.screen.focus_window(win)
        self.contacts_choose_folder(win, "Ungrouped")
        section = self.screen.wait(lambda: self.contacts_section_of(win, ZHANG), 30)
        # Z is the last section: End brings it into view.
        row = next((r for r in self.contacts_rows(win) if ZHANG not in S.name_of(r)), None)
        if row is not None:
            self.screen.click(row)
            self.screen.key("End")
        self.screen.wait(lambda: self.screen.find(win, name=ZHANG_NAME), 5)
        self.picture("contacts-chinese-name-section")
        self.check(forms == ("ZhangWei", "ZW"), f"the saved contact went to the service with the pinyin forms {forms}, "
                                                f"not ZhangWei and ZW")
        self.check(section == "Z", f"Ungrouped files {ZHANG_NAME} under {section!r}, not under Z")

    def contacts_known_from_sign_in(self):
        self.need("sign in through the login window")
        enabled = None
        # The contact sync starts with the mail's after sign-in; the card
        # reads the contact when it opens. On two busy cores the sync can
        # take most of a minute.
        deadline = time.monotonic() + 60
        while True:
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
            if not enabled or time.monotonic() > deadline:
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
        # Pictures of 16 points, not words. (A sync can rebuild the bar
        # between the look and the measure: a button gone is found again.)
        def width(title):
            box = S.extents(buttons[title])
            if box is None:
                again = self.screen.wait(lambda: self.screen.find(win, "button", title), 10)
                box = S.extents(again) if again is not None else None
            return box[2] if box else 0
        wide = [t for t in buttons if width(t) > 40]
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
        from .story import MAIN_TITLE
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
                if S.showing(w) and S.name_of(w) != MAIN_TITLE:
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

    def contacts_detail_delete_repeated(self):
        """Three times: a contact saved in the editor, shown in the detail
        pane, which watches its stored row, and deleted with the pane's
        Delete: each delete reaches the service, the pane lets the contact
        go, and the program keeps running."""
        self.need("the navigator's Contacts page lists Team A and shows a contact's details")
        win = self.contacts_window()
        for i in range(3):
            email = f"nora.vale{i}@example.org"
            editor = self.contacts_open_editor(win)
            self.screen.click(self.screen.find(editor, "text", name="Name"))
            # Sorted before the other contacts, so that its row shows.
            self.screen.type(f"0 Nora Vale {i}")
            self.screen.click(self.screen.find(editor, "text", name="Email"))
            self.screen.type(email)
            self.screen.press(self.screen.find(editor, "button", "Save"))

            def ungrouped():
                folder = self.service.folder("ungrouped") or {}
                return [c.get("email") for c in folder.get("contacts", [])]

            self.check(self.screen.wait(lambda: email in ungrouped(), 20), f"{email} did not reach the service")
            self.screen.wait(lambda: self.screen.window(name="New contact") is None, 10)
            self.screen.focus_window(win)
            self.contacts_choose_folder(win, "Ungrouped")
            row = self.screen.wait(lambda: next((r for r in self.contacts_rows(win) if email in S.name_of(r)), None),
                                   30)
            self.check(row is not None, f"Ungrouped does not list {email}")
            self.screen.click(row)
            self.check(self.screen.wait(lambda: self.screen.find(win, "label", name=email), 10),
                       f"the detail pane does not show {email}")
            delete = self.screen.wait(lambda: self.screen.find(win, "button", "Delete",
                                                               pred=lambda n: S.has_state(n, pyatspi.STATE_ENABLED)),
                                      10)
            self.check(delete is not None, f"the detail pane offers no Delete for {email}")
            self.screen.press(delete)
            gone = self.screen.wait(lambda: email not in ungrouped(), 20)
            running = self.world.app is not None and self.world.app.poll() is None
            self.check(running, f"the program ended (exit {self.world.app.returncode}) when the detail pane "
                                f"deleted {email}")
            self.check(gone, f"{email}, deleted in the detail pane, is still on the service")
            let_go = self.screen.wait(lambda: self.screen.find(win, "label", name=email) is None, 10)
            self.check(let_go, f"the detail pane still shows {email} after its delete")
        self.picture("contacts-detail-delete")

    def contact_updates_refused(self, code, message=""):
        """Every contact update the service gets is answered with `code`
        (0: taken again)."""
        query = urllib.parse.urlencode({"code": code, "msg": message})
        url = f"{self.world.service_url}/api/_test/contact_refuse_updates?{query}"
        with urllib.request.urlopen(url, timeout=10) as answer:
            return answer.status == 200

    def address_card_node(self):
        """The address card just opened. It is a popup, which the bus lists
        under no window: the control Tab gives the keyboard to leads to it."""
        for _ in range(8):
            self.screen.pump(0.3)
            node = self.screen.focused
            for _ in range(10):
                if node is None:
                    break
                if S.name_of(node) == "Address card":
                    return node
                node = S.safe(lambda n=node: n.parent)
            self.screen.key("Tab")
        return None

    def contacts_address_card_refused(self):
        self.need("the sender's avatar in the reader opens olivia's address card")
        win, _, _ = self.open_olivia_card()
        card = self.address_card_node()
        self.check(card is not None, "no control of olivia's address card took the keyboard")
        save = self.screen.wait(lambda: self.screen.find(card, "button", "Save as contact"), 5)
        self.check(save is not None and S.has_state(save, pyatspi.STATE_ENABLED),
                   "olivia's address card offers no Save as contact")
        self.check(self.contact_updates_refused(1201, REFUSAL), "the service took no refusal switch")
        seen = set()
        try:
            self.screen.press(save)

            def said():
                seen.update(self.toast_texts(win))
                return next((t for t in seen if REFUSAL in t), None)

            toast = self.screen.wait(said, 20, step=0.1)
            self.picture("address-card-refused")
            # The card is no longer busy: it shows what is stored here.
            settled = self.screen.wait(lambda: not S.has_state(save, pyatspi.STATE_ENABLED) and
                                       self.screen.find(card, contains=OLIVIA) is not None, 5)
        finally:
            self.contact_updates_refused(0)
        self.close_olivia_card(win)
        ungrouped = self.service.folder("ungrouped") or {}
        on_service = [c for c in ungrouped.get("contacts", []) if c.get("email") == OLIVIA]
        # Opened again, the card finds her stored on this computer.
        win, _, _ = self.open_olivia_card()
        again = self.address_card_node()
        again_save = again and self.screen.find(again, "button", "Save as contact")
        kept = again_save is not None and not S.has_state(again_save, pyatspi.STATE_ENABLED)
        self.picture("address-card-kept")
        self.close_olivia_card(win)
        self.check(toast, f"the refused save said nothing with the service's reason; the window showed {sorted(seen)}")
        self.check("kept on this computer" in (toast or ""), f"the refusal's toast does not say the contact is kept: "
                                                             f"{toast!r}")
        self.check(settled, "the card did not settle on olivia stored after the refusal")
        self.check(not on_service, "the service stored the contact it refused")
        self.check(kept, "opened again, olivia's card offers Save as contact: the refused contact was lost")

    def contacts_detail_new_address(self):
        self.need("the navigator's Contacts page lists Team A and shows a contact's details")
        win = self.contacts_window()
        # Team B's Mei, found by the search while the list shows Team A.
        self.contacts_choose_folder(win, "Team A")
        field = self.screen.find(win, "text", name="Search contacts")
        self.check(field is not None, "the contact list has no search field")
        self.screen.click(field)
        self.screen.type("Mei")
        results = self.screen.wait(lambda: self.screen.find(win, name="Contact search results"), 10)

        def listed():
            return [S.name_of(r) for r in self.screen.find_all(results, "listitem")] if results else []

        found = self.screen.wait(lambda: any(MEI in n for n in listed()), 15)
        self.check(found, f"the search for Mei does not list {MEI}: {listed()}")
        self.check(self.screen.wait(lambda: self.screen.find(win, "label", name=MEI), 10),
                   "the detail pane does not show the Mei the search chose")
        edit = self.screen.wait(lambda: self.screen.find(win, "button", "Edit",
                                                         pred=lambda n: S.has_state(n, pyatspi.STATE_ENABLED)), 10)
        self.check(edit is not None, "the detail pane offers no Edit for Mei")
        self.screen.press(edit)
        editor = self.screen.wait(lambda: self.screen.window(name="Edit contact"), 15)
        self.check(editor is not None, "Edit opened no contact editor")
        self.screen.focus_window(editor)
        email = self.screen.find(editor, "text", name="Email")
        self.check(email is not None and S.text_of(email) == MEI, "the editor does not show Mei's address")
        self.screen.click(email)
        self.screen.key("ctrl+a")
        self.screen.type(MEI_NEW)
        self.screen.press(self.screen.find(editor, "button", "Save"))
        closed = self.screen.wait(lambda: self.screen.window(name="Edit contact") is None, 10)
        self.check(closed, "the editor stayed open after Save")
        # The drop-down lists her new address, though the list shows
        # another folder.
        followed = self.screen.wait(lambda: (lambda n: n if any(MEI_NEW in x for x in n) and
                                             not any(MEI in x for x in n) else None)(listed()), 10)
        self.picture("contacts-search-follows-edit")
        self.screen.click(field)
        self.screen.key("ctrl+a", "BackSpace")
        # Her row of Team B: the page shows the stored copy, with the new
        # address's header, rows and company rows.
        self.contacts_choose_folder(win, "Team B")
        rows = self.screen.wait(lambda: (lambda r: r if any(MEI_NEW in S.name_of(n) for n in r) else None)(
            self.contacts_rows(win)), 20)
        self.check(rows, f"Team B does not list {MEI_NEW}")
        self.screen.click(next(r for r in rows if MEI_NEW in S.name_of(r)))
        detail = self.screen.wait(lambda: self.screen.find(win, "list", name="Contact information"), 10)

        def company():
            names = [S.name_of(r) for r in self.rows(detail)] if detail is not None else []
            return names if "Department: Research" in names else None

        shown = self.screen.wait(company, 15)
        header = self.screen.find(win, "label", name=MEI_NEW)
        time.sleep(0.5)
        self.picture("contacts-detail-new-address")
        names = [S.name_of(r) for r in self.rows(detail)] if detail is not None else []
        folder = self.service.folder("Team B") or {}
        on_service = [c.get("email") for c in folder.get("contacts", [])]
        self.check(followed, f"after the edit the search drop-down lists {listed()}, not Mei's new address alone")
        self.check(header is not None, f"the detail header does not show Mei's new address {MEI_NEW}")
        self.check(shown, f"the detail page shows no company rows of {MEI_NEW}: {names}")
        self.check(f"Email: {MEI_NEW}" in names and not any(MEI in n for n in names),
                   f"the detail rows do not show the new address alone: {names}")
        self.check(MEI_NEW in on_service and MEI not in on_service,
                   f"the edited address did not reach the service's Team B: {on_service}")

    def contacts_mail_windows(self):
        """A mail of the contact's list opens read-only in a window of its
        own at every double-click, exactly one per double-click: a second
        one beside the first."""
        self.need("the navigator's Contacts page lists Team A and shows a contact's details")
        win, _ = self.contacts_lin_shown()
        detail = self.screen.wait(lambda: self.screen.find(win, "list", name="Contact information"), 10)
        self.check(detail is not None, "the detail pane has no list")

        def mail_row():
            names = [S.name_of(r) for r in self.rows(detail)]
            if MAILS_HEADING not in names:
                return None
            after = names.index(MAILS_HEADING) + 1
            return self.rows(detail)[after] if after < len(names) else None

        row = self.screen.wait(mail_row, 20)
        self.check(row is not None, "the detail pane lists no mail exchanged with lin.wei: "
                                    f"{[S.name_of(r) for r in self.rows(detail)][:12]}")
        before = len(self.compose_windows())
        opened = []
        for _ in range(2):
            self.screen.focus_window(win)
            self.screen.click(row, double=True)
            window = self.new_window(before + len(opened))
            self.check(window is not None, f"double-click {len(opened) + 1} on a mail row opened no new window")
            opened.append(window)
            # A second window of the same double-click comes right after the
            # first: the count is read once both would be there.
            time.sleep(1.5)
            count = len(self.compose_windows())
            self.check(count == before + len(opened),
                       f"double-click {len(opened)} on a mail row opened {count - before - len(opened) + 1} "
                       "windows, not one")
        self.picture("contacts-mail-windows")
        titles = [S.name_of(w) for w in opened]
        for window in opened:
            self.screen.close_window(window)
        self.check(self.screen.wait(lambda: len(self.compose_windows()) <= before, 10),
                   f"the mail windows {titles} stayed open when closed")
        self.check(titles[0] == titles[1], f"the two windows show different mails: {titles}")

    def contacts_editor_label_menu(self):
        """The label button of an address row opens the kind's labels,
        right-aligned, each followed by a blank and a zero-width joiner."""
        self.need("the navigator's Contacts page lists Team A and shows a contact's details")
        win = self.contacts_window()
        editor = self.contacts_open_editor(win)
        label = self.screen.wait(lambda: self.screen.find(editor, "button", "Label of row 3"), 10)
        self.check(label is not None, "the new contact's editor has no label button on its address row")
        self.screen.click(label)

        # The menu is a pop-up, which the accessibility bus does not list:
        # the picture shows it (the widget tests read its items).
        time.sleep(0.6)
        self.picture("contact-editor-label-menu")
        self.screen.key("Escape")
        self.screen.focus_window(editor)
        self.screen.key("ctrl+w")
        self.check(self.screen.wait(lambda: self.screen.window(name="New contact") is None, 10),
                   "Ctrl+W left the contact editor open after its label menu")

