"""The recipient token field in the running program: a paste splits at
semicolons and line breaks into tokens, a comma in a name stays inside its
token, and typed text stands on the tokens' line beside them."""

import time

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
