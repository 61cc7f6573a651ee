"""A conversation's reading window by keyboard: Tab reaches its commands by
name, Return on Reply opens the reply, Ctrl+W closes the window."""
from . import screen as S


class ReadingWindowKeySteps:
    def open_reading_window_by_keys(self):
        """The story's conversation selected, Return: its reading window,
        its mails shown and the keyboard in it."""
        win = self.home()
        self.choose_conversation_row(win)
        count = len(self.compose_windows())
        self.screen.key("Return")
        reader = self.new_window(count)
        self.check(reader, "Return on the conversation opened no reading window")
        self.screen.wait(lambda: self.reading_documents(reader), 15)
        self.screen.focus_window(reader)
        return reader

    def reading_window_keys(self):
        self.need("a click on a conversation shows its mails' bodies")
        reader = self.open_reading_window_by_keys()
        reached = []
        reply = None
        for _ in range(40):
            self.screen.key("Tab")
            self.screen.pump(0.15)
            name = S.name_of(self.screen.focused) if self.screen.focused is not None else ""
            reached.append(name)
            if name == "Reply":
                reply = self.screen.focused
                break
        self.picture("reading-window-tab")
        self.check(reply, f"Tab never reached Reply in the reading window; it reached {reached[:20]}")
        before = len(self.compose_windows())
        self.screen.key("Return")
        compose = self.new_window(before)
        self.check(compose, "Return on Reply opened no reply")
        self.discard(compose)
        self.screen.focus_window(reader)
        title = S.name_of(reader)
        self.screen.key("ctrl+w")
        self.check(self.screen.wait(lambda: not any(S.name_of(w) == title for w in self.compose_windows()), 5),
                   f"Ctrl+W left the reading window open; windows {[S.name_of(w) for w in self.compose_windows()]}")
