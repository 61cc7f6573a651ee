"""The recipient token field in the running program: a paste splits at
semicolons and line breaks into tokens, a comma in a name stays inside its
token, typed text stands on the tokens' line beside them, and text typed
before a switch to another window is still there on the way back."""

import time

import pyatspi

from . import screen as S

PASTED = "amy.lowe@example.org;Doe, Ann <ann.doe@example.org>"


class TokenFieldSteps:
    def token_field_paste(self):
        self.need("sign in through the login window")
        compose = self.open_new_mail()
        self.screen.focus_window(compose)
        # The clipboard is filled from the program's own Subject field.
        subject = self.field_named(compose, "Subject")
        self.check(subject, "the compose window has no Subject field")
        self.screen.click(subject)
        self.screen.type(PASTED)
        self.screen.key("ctrl+a", "ctrl+c")
        to = self.field_named(compose, "To")
        self.check(to, "the compose window has no To field")
        self.screen.click(to)
        self.screen.key("End", "ctrl+v")
        self.screen.type("carl")
        time.sleep(0.6)
        self.picture("compose-pasted-tokens")
        # Selected, the tokens copy as their paste strings, each with ";".
        self.screen.key("BackSpace", "BackSpace", "BackSpace", "BackSpace", "ctrl+a", "ctrl+c")
        copied = (self.screen.wait(lambda: self.screen.clipboard("UTF8_STRING"), 5) or b"").decode("utf-8", "replace")
        self.discard(compose)
        self.check("<amy.lowe@example.org>;" in copied and "Doe, Ann <ann.doe@example.org>;" in copied,
                   f"the paste did not become two tokens: the To field copies as {copied!r}")
        self.check(copied.count(";") == 2, f"the comma of \"Doe, Ann\" split the paste: {copied!r}")

    def token_field_window_switch(self):
        """The start of an address no one in the directory has, typed in To,
        then a look at the main window and back: the text is still typed
        there and becomes the address once it is finished."""
        self.need("sign in through the login window")
        compose = self.open_new_mail()
        self.screen.focus_window(compose)
        to = self.field_named(compose, "To")
        self.check(to, "the compose window has no To field")
        self.screen.click(to)
        self.screen.key("End")
        self.screen.type("vera")
        self.screen.focus_window(self.main_window())
        left = self.screen.wait(lambda: not S.has_state(compose, pyatspi.STATE_ACTIVE), 5)
        time.sleep(0.5)
        self.screen.focus_window(compose)
        back = self.screen.wait(lambda: S.has_state(compose, pyatspi.STATE_ACTIVE), 5)
        time.sleep(0.5)
        self.picture("compose-recipient-after-window-switch")
        self.screen.pump()
        shown = S.text_of(self.screen.focused) if self.screen.focused is not None else ""
        self.screen.type("@example.org")
        self.screen.key("Return", "ctrl+a", "ctrl+c")
        copied = (self.screen.wait(lambda: self.screen.clipboard("UTF8_STRING"), 5) or b"").decode("utf-8", "replace")
        self.discard(compose)
        self.check(left, "the compose window stayed active while the main window was given the keyboard")
        self.check(back, "the compose window did not become active again")
        self.check("vera" in (shown or ""), f"after the window switch the To field shows {shown!r}, not the typed \"vera\"")
        self.check("<vera@example.org>;" in copied,
                   f"the address finished after the switch is no token: the To field copies as {copied!r}")
