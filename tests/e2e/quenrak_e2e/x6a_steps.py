"""The shell's and the compose window's questions as a user meets them: a
reply opened by keys alone and left untouched, Escape over the address
suggestions, Sign Out with a mail being written, the navigator form's
calendar after another account signs in, and an occurrence's detail window
at Sign Out."""
import time

from . import screen as S

SAVE_QUESTION = "Save this mail as a draft?"


class X6aSteps:
    def x6a_compose_steps(self):
        return [
            ("a reply opened and walked through by keys alone closes on Escape with no question; "
             "one with a typed letter asks", self.key_reply_untouched_closes),
            ("Escape in To with Ravi Kumar suggested closes the suggestions only; a second Escape closes the mail",
             self.escape_closes_suggestions_first),
        ]

    # ---- helpers
    def question_window(self, text):
        """A shown window outside the main one whose labels hold `text`."""
        for win in self.screen.windows():
            if not S.showing(win) or S.name_of(win).startswith("Quenrak - "):
                continue
            if self.screen.find(win, "label", contains=text) is not None:
                return win
        return None

    def focused_name(self):
        self.screen.pump(0.1)
        return S.name_of(self.screen.focused) if self.screen.focused is not None else ""

    def key_reply(self):
        """The list, Return, Tab to Reply, Return: the reading window and
        the reply it opened, its page loaded."""
        from .story import shown_documents
        win = self.home()
        self.choose_conversation_row(win)
        count = len(self.compose_windows())
        self.screen.key("Return")
        reader = self.new_window(count)
        self.check(reader, "Return on the conversation opened no reading window")
        self.screen.wait(lambda: self.reading_documents(reader), 15)
        self.screen.focus_window(reader)
        reached = []
        for _ in range(40):
            self.screen.key("Tab")
            reached.append(self.focused_name())
            if reached[-1] == "Reply":
                break
        self.check(reached and reached[-1] == "Reply", f"Tab never reached Reply; it reached {reached}")
        before = len(self.compose_windows())
        self.screen.key("Return")
        reply = self.new_window(before)
        self.check(reply, "Return on Reply opened no reply")
        self.screen.wait(lambda: shown_documents(reply), 15)
        time.sleep(1.5)  # the page's signature and quote go in
        return reader, reply

    def walk_header(self):
        """Shift+Tab from the body up to To and Tab back down, typing
        nothing: a keyboard user's look at the recipients."""
        went = []
        for key in ["shift+Tab"] * 4 + ["Tab"] * 4:
            self.screen.key(key)
            went.append(self.focused_name())
        self.check("To" in went, f"Shift+Tab never reached To; it reached {went}")

    # ---- the steps
    def key_reply_untouched_closes(self):
        self.need("sign in through the login window")
        reader, reply = self.key_reply()
        self.walk_header()
        self.picture("x6a-key-reply-untouched")
        self.screen.key("Escape")
        asked = self.screen.wait(lambda: self.question_window(SAVE_QUESTION), 3)
        gone = self.screen.wait(lambda: reply not in self.compose_windows(), 5)
        self.picture("x6a-key-reply-escape-closed")
        if asked:
            self.discard(reply)
        self.check(not asked, "Escape in the untouched reply asked whether to save it")
        self.check(gone, "Escape left the untouched reply open")
        self.screen.close_window(reader)

        # One letter typed in the body: Escape asks, and Don't Save closes.
        reader, reply = self.key_reply()
        self.walk_header()
        self.screen.type("x")
        time.sleep(0.5)
        self.screen.key("Escape")
        asked = self.screen.wait(lambda: self.question_window(SAVE_QUESTION), 10)
        self.picture("x6a-key-reply-typed-asks")
        self.check(asked, "Escape in a reply with a typed letter closed it without asking")
        self.check(reply in self.compose_windows(), "the question left no reply open behind it")
        self.discard(reply)
        self.screen.close_window(reader)

    RECENT = "ravi.kumar@example.org"

    def suggestions(self, compose):
        """The shown window, other than `compose`, that lists Ravi Kumar."""
        for w in self.screen.windows():
            if w == compose or not S.showing(w):
                continue
            if self.screen.find(w, pred=lambda n: self.RECENT in S.name_of(n)) is not None:
                return w
        return None

    def escape_closes_suggestions_first(self):
        self.need("sign in through the login window")
        compose = self.open_new_mail()
        self.screen.focus_window(compose)
        to = self.field_named(compose, "To")
        self.check(to, "the new mail has no To field")
        self.screen.click(to)
        self.screen.type("rav")
        shown = self.screen.wait(lambda: self.suggestions(compose), 15)
        self.picture("x6a-to-suggestions")
        self.check(shown, f"typing \"rav\" in To offered no {self.RECENT}")
        self.screen.key("Escape")
        closed = self.screen.wait(lambda: self.suggestions(compose) is None, 5)
        time.sleep(0.5)
        self.picture("x6a-to-suggestions-escaped")
        self.check(closed, "Escape left the suggestions shown")
        self.check(compose in self.compose_windows() and not self.question_window(SAVE_QUESTION),
                   "Escape over the suggestions closed the mail or asked to save it")
        # The second Escape closes the mail as before: "rav" is typed, so
        # it asks first.
        self.screen.key("Escape")
        self.check(self.screen.wait(lambda: compose not in self.compose_windows() or
                                    self.question_window(SAVE_QUESTION), 10),
                   "the second Escape neither closed the mail nor asked")
        if compose in self.compose_windows():
            self.discard(compose)
