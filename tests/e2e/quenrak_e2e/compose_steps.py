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

    SUBJECT_ONLY = "Only a subject so far"

    def compose_subject_only_restored(self):
        """A new mail with only its subject written, cut by SIGKILL: it comes
        back with the signature it showed."""
        import signal

        self.need("a mail being written comes back after SIGKILL")
        compose = self.open_new_mail()
        shown = self.screen.wait(lambda: self.SIGNATURE_TEXT in self.compose_text(compose), 15)
        self.check(shown, "the new mail shows no signature before the kill")
        subject = self.screen.find(compose, "text", name="Subject")
        self.check(subject, "the new mail has no Subject field")
        self.screen.click(subject)
        self.screen.type(self.SUBJECT_ONLY)
        time.sleep(4)  # the local autosave
        self.world.kill_program(signal.SIGKILL)
        self.world.start_program()
        self.main_window(60)
        restored = self.screen.wait(lambda: next((w for w in self.compose_windows()
                                                   if self.SUBJECT_ONLY in S.name_of(w)), None), 30)
        self.check(restored, f"no window brings back \"{self.SUBJECT_ONLY}\"")
        text = self.screen.wait(lambda: (lambda t: t if self.SIGNATURE_TEXT in t else None)(
            self.compose_text(restored)), 10)
        self.picture("compose-subject-only-restored")
        self.check(text, f"the restored mail lost its signature: {self.compose_text(restored)[:300]!r}")
