"""The contacts web page of the skeleton window walked as a user does: a
contact's Write opens a new mail to it, its Edit the contact's editor, a
click on it lists the mails exchanged with it, and New contact opens the
editor of a new one; what only the windows can do goes from the page to the
program's own windows."""
import time

import pyatspi

from . import screen as S

PAGE_MARK = "All contacts"


class WebContactsSteps:
    def web_contacts_steps(self):
        return [
            ("on the contacts web page Write opens a new mail to the contact, Edit its editor, a click its mails "
             "and New contact a new contact's editor", self.web_contacts_windows),
        ]

    def web_contacts_document(self, win):
        from .story import document_text, shown_documents
        for document in shown_documents(win):
            if PAGE_MARK in document_text(document):
                return document
        return None

    def web_contact_row(self, document):
        """The first contact row of the page that offers Edit, with its
        address; (None, None) before the list came."""
        for node, _ in S.walk(document, max_rows=600):
            if S.role_of(node) != pyatspi.ROLE_LIST_ITEM:
                continue
            edit = self.screen.find(node, "button", "Edit")
            write = self.screen.find(node, "button", "Write")
            if edit is None or write is None:
                continue
            texts = [S.name_of(c) for c, _ in S.walk(node, max_rows=40)]
            address = next((t for t in texts if "@" in t), None)
            if address:
                return node, address.strip()
        return None, None

    def web_contacts_windows(self):
        self.need("the inbox lists its conversations")
        win = self.home()
        self.screen.focus_window(win)
        self.screen.key("ctrl+3")
        try:
            document = self.screen.wait(lambda: self.web_contacts_document(win), 30)
            self.check(document, "Ctrl+3 shows no contacts page")
            row = self.screen.wait(lambda: (lambda r: r if r[0] is not None else None)(
                self.web_contact_row(document)), 30)
            self.check(row, "the contacts page lists no contact to write to and edit")
            node, address = row
            time.sleep(0.5)
            self.picture("web-contacts-page")

            # Write: a new mail addressed to the contact.
            count = len(self.compose_windows())
            # The page's buttons offer the bus no press: a click, as a user's.
            self.screen.click(self.screen.find(node, "button", "Write"))
            compose = self.new_window(count)
            self.check(compose, f"Write on {address} opened no window")
            # The recipient is a chip of the To field: copied, it gives the
            # name with the address.
            to = self.screen.wait(lambda: self.field_named(compose, "To"), 10)
            self.check(to, "the new mail from Write has no To field")
            self.screen.focus_window(compose)
            self.screen.click(to)
            self.screen.key("ctrl+a", "ctrl+c")
            copied = (self.screen.wait(lambda: self.screen.clipboard("UTF8_STRING"), 5) or b"").decode("utf-8",
                                                                                                     "replace")
            time.sleep(0.3)
            self.picture("web-contacts-write")
            self.discard(compose)
            self.check(address in copied, f"the new mail from Write is not addressed to {address}: its To field "
                                          f"copies as {copied[:120]!r}")

            # Edit: the contact's own editor.
            self.screen.focus_window(win)
            self.screen.click(self.screen.find(node, "button", "Edit"))
            editor = self.screen.wait(lambda: self.screen.window(name="Edit contact"), 15)
            self.check(editor, f"Edit on {address} opened no contact editor")
            shown = self.screen.wait(lambda: any(address in S.text_of(t) for t in self.screen.find_all(editor, "text")),
                                     10)
            self.picture("web-contacts-edit")
            self.screen.close_window(editor)
            self.screen.wait(lambda: self.screen.window(name="Edit contact") is None, 10)
            self.check(shown, f"the editor Edit opened does not show {address}")

            # A click on the contact shows the mails exchanged with it under
            # its row, once the program's search has answered.
            self.screen.focus_window(win)
            names = [c for c, _ in S.walk(node, max_rows=40) if S.role_of(c) in (pyatspi.ROLE_STATIC, pyatspi.ROLE_LABEL)
                     and S.name_of(c) and "@" not in S.name_of(c)]
            self.screen.click(names[0] if names else node)
            from .story import document_text
            answered = self.screen.wait(lambda: (lambda t: "Mails with" in t and ("No mails" in t or "Reply" in t))(
                document_text(document)), 15)
            self.picture("web-contacts-mails")
            self.check(answered, "a click on the contact showed no answer of the mails exchanged with it")

            # New contact: an empty editor.
            self.screen.focus_window(win)
            button = self.screen.find(document, "button", "New contact")
            self.check(button, "the contacts page offers no New contact")
            self.screen.click(button)
            created = self.screen.wait(lambda: self.screen.window(name="New contact"), 15)
            self.check(created, "New contact on the contacts page opened no contact editor")
            self.screen.close_window(created)
            self.screen.wait(lambda: self.screen.window(name="New contact") is None, 10)
        finally:
            self.screen.focus_window(win)
            self.screen.key("ctrl+1")
