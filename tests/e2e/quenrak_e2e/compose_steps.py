"""The compose window in the running program: a mail being written that
comes back after a SIGKILL as it was, and a window driven with keys only."""

import time

from . import screen as S


class ComposeSteps:
    """Steps of the compose window; they use the story's helpers."""

    def compose_restored_whole(self):
        self.need("a mail being written comes back after SIGKILL")
        restored = next((w for w in self.compose_windows() if self.UNSENT_SUBJECT in S.name_of(w)), None)
        self.check(restored, "the restored window is gone")
        text = self.screen.wait(lambda: (lambda t: t if "Agenda" in t else None)(self.compose_text(restored)), 15)
        self.picture("compose-restored-whole")
        self.check(text, f"the restored body lost the typed line: {self.compose_text(restored)[:200]!r}")
        self.check(self.SIGNATURE_TEXT in text, f"the restored body lost its signature: {text[:300]!r}")
