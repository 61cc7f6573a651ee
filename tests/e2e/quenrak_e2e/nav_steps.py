"""The navigator form's Mail page in the running program: the sidebar, the
session list and the reading pane of the mail screens in its panes, the
inbox's conversations listed, a chosen one's bodies read, and the calendar
conversation's invitation cards in place of the reader."""

import signal
import time

import pyatspi

from . import screen as S

# What the window showed before its mail panes were the mail screens.
STAND_IN_TEXTS = ("The invitation's replies open here.", "The organisation's directory opens here.",
                  "No mail selected")


class NavigatorMailSteps:
    def navigator_mail_window(self):
        """The navigator form on its Mail page: the window the contacts steps
        started, else the program started again in that form."""
        from .story import _set_window_form
        win = getattr(self, "_contacts_win", None)
        if win is None or not S.showing(win):
            self.world.kill_program(signal.SIGTERM, timeout=20)
            _set_window_form(self.world, "navigator")
            self.world.start_program()
            win = self.main_window(60)
            self._contacts_win = win
        self.screen.focus_window(win)
        self.screen.key("ctrl+1")
        return win

    def navigator_mail_lists_inbox(self):
        self.need("sign in through the login window")
        win = self.navigator_mail_window()
        side = self.screen.wait(lambda: self.sidebar(win), 30)
        self.check(side is not None, "the navigator's Mail page shows no folder sidebar with Inbox and Sent")
        rows = self.screen.wait(lambda: (lambda r: r if len(r) >= 5 else None)(self.rows(self.mail_list(win))), 30)
        self.check(rows, "the navigator's Mail page lists no conversations of the inbox")
        from .story import CONVERSATION
        names = [S.name_of(r) for r in rows]
        self.check(any(CONVERSATION.lower() in n.lower() for n in names),
                   f"the navigator's inbox does not list \"{CONVERSATION}\": it lists {names[:10]}")

    def navigator_mail_reads_conversation(self):
        self.need("the navigator's Mail page lists the inbox's conversations")
        from .story import CONVERSATION, _same_body, document_text, plain_text
        win = self.navigator_mail_window()
        self.choose_row(win, CONVERSATION)
        expected = sorted({plain_text(m.get("bodyHTML"), m.get("bodyPlain"))
                           for folder, m in self.service_mails(CONVERSATION) if folder == "Inbox"})
        self.check(expected, "the service holds no inbox mail of the conversation")

        def read():
            return [t for t in (document_text(d) for d in self.reading_documents(win)) if t]

        def settled():
            texts = read()
            if all(any(_same_body(e, t) for t in texts) for e in expected) and \
                    all(any(_same_body(e, t) for e in expected) for t in texts):
                return texts
            return None

        texts = self.screen.wait(settled, 30) or read()
        time.sleep(1.5)
        self.picture("navigator-mail")
        missing = [e for e in expected if not any(_same_body(e, t) for t in texts)]
        self.check(not missing, f"the navigator's reader does not show {len(missing)} of the {len(expected)} "
                                f"bodies; it shows {texts}")
        foreign = [t for t in texts if not any(_same_body(e, t) for e in expected)]
        self.check(not foreign, f"the navigator's reader shows bodies of other mails: {foreign}")
        stand_ins = [t for t in STAND_IN_TEXTS if self.screen.find(win, contains=t)]
        self.check(not stand_ins, f"the navigator still shows stand-in texts: {stand_ins}")

    def navigator_mail_calendar_conversation(self):
        self.need("the navigator's Mail page lists the inbox's conversations")
        from .world import CALENDAR_ROW_PREFIX
        win = self.navigator_mail_window()

        def row():
            return next((r for r in self.rows(self.mail_list(win)) if S.name_of(r).startswith(CALENDAR_ROW_PREFIX)),
                        None)

        found = self.screen.wait(row, 20)
        self.check(found, "the navigator's inbox lists no calendar conversation")
        self.screen.click(found)
        from .q3b_steps import INVITATION_SUBJECT
        listing = self.screen.wait(lambda: self.screen.find(win, name="Calendar invitations", max_rows=400), 15)
        card = self.screen.wait(lambda: listing and self.screen.find(listing, name="Calendar invitation",
                                                                     max_rows=400), 15)
        texts = self.screen.wait(lambda: card and INVITATION_SUBJECT in self.cell_texts(card), 15)
        time.sleep(0.8)
        self.picture("navigator-calendar-conversation")
        self.check(listing, "choosing the calendar conversation on the navigator's Mail page shows no list of "
                            "invitations")
        self.check(card, "the navigator's calendar conversation shows no invitation card")
        self.check(texts, f"the navigator's invitation card shows {self.cell_texts(card)[:20]}, not bob's "
                          f"{INVITATION_SUBJECT}")

    def navigator_help(self):
        self.need("the navigator's Mail page lists the inbox's conversations")
        win = self.navigator_mail_window()
        help_button = self.screen.find(win, "button", "Help")
        self.check(help_button, "the navigator column shows no Help button")
        self.screen.press(help_button)
        time.sleep(0.8)
        self.picture("navigator-help-menu")
        shown = sorted({S.name_of(n) for w in self.screen.windows()
                        for n in self.screen.find_all(w, pred=lambda n: S.role_of(n) == pyatspi.ROLE_MENU_ITEM
                                                      and S.name_of(n) in ("Keyboard Shortcuts", "Feedback",
                                                                           "Web Mail", "Quenrak Help"))})
        self.screen.key("Escape")
        self.check("Web Mail" not in shown and "Quenrak Help" not in shown,
                   f"the Help button's menu offers {shown}")
        # The pages it no longer offers are the Help menu's.
        self.menu_bar_item("Help", "Web Mail")
        self.screen.key("Escape")
        self.menu_bar_item("Help", "Quenrak Help")
        self.screen.key("Escape")

