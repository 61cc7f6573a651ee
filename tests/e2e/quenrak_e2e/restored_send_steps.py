"""A send cut off by SIGKILL goes on after the next start however long its
upload takes: only the service's answer ends it, and the recipient gets the
mail once."""
import os
import time
import urllib.request

from . import screen as S
from .world import BOB, DEMO

# The attachment's upload answers this long after it began: longer than the
# two minutes after which the queue's health check fails a task that may
# run out, and past the check's third look (it looks every 60 s).
RESTORED_UPLOAD_SECONDS = 190
ATTACHMENT_NAME = "slow-link-notes.txt"


class RestoredSendSteps:
    def slow_attachment_answers(self, ms):
        urllib.request.urlopen(f"{self.world.service_url}/api/_test/attachment_slowdown?ms={ms}", timeout=10).read()

    def attachment_uploads(self):
        return [r for r in self.service.requests()
                if r.get("path", "").endswith("v1/attachment") and r.get("method") == "POST"]

    def not_sent_notice(self, win):
        return next((t for t in self.toast_texts(win) if "not sent" in t), None)

    def restored_send_outlasts_two_minutes(self):
        self.need("sign in through the login window")
        folder = os.path.join(self.world.work, "attach-restored")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, ATTACHMENT_NAME), "w") as f:
            f.write("Notes that travel over a slow link.\n")
        marker = f"Sent across a restart {int(time.time())}"
        before = len(self.attachment_uploads())
        self.slow_attachment_answers(RESTORED_UPLOAD_SECONDS * 1000)
        try:
            compose = self.open_new_mail()
            self.screen.focus_window(compose)
            self.add_recipient(compose, BOB)
            self.screen.click(self.field_named(compose, "Subject"))
            self.screen.type(marker)
            self.attach_files(compose, folder, [ATTACHMENT_NAME])
            chip = self.screen.wait(lambda: self.screen.find(compose, pred=lambda n: S.name_of(n) == ATTACHMENT_NAME),
                                    15)
            self.check(chip, "the file is not shown as a chip")
            self.screen.focus_window(compose)
            self.screen.key("ctrl+shift+Return")
            first = self.screen.wait(lambda: len(self.attachment_uploads()) > before, 30)
            self.check(first, "the send did not begin its attachment's upload")
            self.world.kill_program()

            self.ensure_running()
            win = self.home()
            again = self.screen.wait(lambda: len(self.attachment_uploads()) > before + 1, 90)
            self.check(again, "after the new start the stored send did not upload its attachment again")
            began = time.monotonic()
            # Past the two minutes the stored send is still on its way, and
            # nothing says it failed.
            notice = None
            while time.monotonic() - began < 140:
                notice = notice or self.not_sent_notice(win)
                time.sleep(2)
            self.picture("restored-send-past-two-minutes")
            self.check(not notice, f"the restored send was reported failed: \"{notice}\"")
            self.check(not self.mails_titled(BOB, marker), "bob had the mail before its upload was answered")

            def received():
                return self.mails_titled(BOB, marker)

            arrived = self.screen.wait(received, RESTORED_UPLOAD_SECONDS + 60 - (time.monotonic() - began), step=2)
            took = time.monotonic() - began
        finally:
            self.slow_attachment_answers(0)
        self.check(arrived, f"bob's mailbox did not receive the mail {took:.0f} s into the restored send")
        time.sleep(2)  # a second copy would arrive by now
        self.check(len(received()) == 1, f"bob's mailbox holds the mail {len(received())} times")
        self.check(len(self.mails_titled(DEMO, marker, "Sent")) == 1, "the Sent folder does not hold it once")
        self.check(took > 120, f"the restored send took {took:.0f} s, not more than two minutes")
        self.select_folder("Sent")
        listed = self.screen.wait(lambda: self.row_named(self.mail_list(win), marker), 20)
        self.check(listed, f"the Sent folder does not list \"{marker}\"")
        self.choose_row(win, marker)

        def tile():
            return next((n for n in self.screen.find_all(win, "listitem", pred=lambda n: ATTACHMENT_NAME in S.name_of(n))
                         if S.showing(n)), None)

        shown = self.screen.wait(tile, 20)
        time.sleep(0.5)
        self.picture("restored-send-in-sent")
        self.check(shown, f"the sent mail does not show its attachment {ATTACHMENT_NAME}")
        self.check(not self.row_named(self.mail_list(win), "not sent"), "a row says the mail was not sent")
        self.figure(f"restored send: the recipient had the mail {took:.0f} s into it, once")
