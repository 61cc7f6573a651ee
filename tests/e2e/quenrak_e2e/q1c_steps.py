"""The event editor's attachments in the running program: a file attached
through the file dialog whose upload the service refuses, and the fields,
the description and the file that come back."""

import os
import time

from . import screen as S


class EventAttachmentSteps:
    """A new event with a file attached, sent while uploads fail."""

    def event_file_attached(self, editor, path):
        """Attaches `path` to the event window through its file dialog; the
        attachment's row once the window shows it, None when it does not."""
        name = os.path.basename(path)
        attach = self.screen.find(editor, "button", "Add attachment")
        self.check(attach, "the event window has no Add attachment button")
        self.screen.press(attach)
        dialog = self.screen.wait(lambda: self.screen.find(editor, "dialog") or
                                  next((w for w in self.screen.windows() if S.showing(w) and
                                        self.screen.find(w, "button", "Attach")), None), 10)
        self.check(dialog, "Add attachment opened no file dialog")
        # The file dialog takes the whole path in its name field.
        time.sleep(0.8)
        self.screen.type(path)
        self.screen.key("Return")
        return self.screen.wait(lambda: self.screen.find(editor, pred=lambda n: name in S.name_of(n)), 15)

    def event_upload_refused(self):
        self.need("sign in through the login window")
        subject = "Refused upload planning"
        folder = os.path.join(self.world.work, "event-attach")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, "agenda-upload.txt")
        with open(path, "w") as f:
            f.write("The agenda of the planning.\n")
        name = os.path.basename(path)
        win, editor = self.open_new_event()
        self.screen.focus_window(editor)
        field = self.screen.wait(lambda: self.screen.find(editor, "text", "Subject"), 10)
        self.check(field, "the event window has no Subject field")
        self.screen.click(field)
        self.screen.type(subject)
        self.check(self.event_file_attached(editor, path), f"the event window does not show {name} once chosen")
        description = self.screen.wait(lambda: self.screen.find(editor, name="Description"), 10)
        self.check(description, "the event window has no Description")
        self.screen.focus_window(editor)
        self.screen.click(description)
        time.sleep(0.3)
        agenda = "Budget first, then hiring."
        self.screen.type(agenda)
        time.sleep(0.5)
        self.check(self.calendar_script("refuse_attachment_uploads", on=1), "the service took no upload refusal")
        try:
            self.screen.focus_window(editor)
            self.screen.press(self.screen.find(editor, "button", "Send"))
            seen = set()

            def toast():
                seen.update(self.toast_texts(win))
                return "The event could not be sent" in seen

            toasted = self.screen.wait(toast, 20, step=0.1)

            def reopened():
                again = self.event_window_with_subject(subject)
                return again if again and self.screen.find(again, pred=lambda n: name in S.name_of(n)) else None

            again = self.screen.wait(reopened, 15)
            time.sleep(0.8)
            self.picture("event-upload-refused")
            self.check(toasted, f"no failure toast over the main window; it showed {sorted(seen)}")
            self.check(again, "the event whose upload failed did not come back with its file in a new window")
            self.check(not self.events_named(subject), "the service stored the event whose file it refused")
        finally:
            self.calendar_script("refuse_attachment_uploads", on=0)
        # The fields and the file that came back send once uploads are taken.
        self.screen.focus_window(again)
        self.screen.press(self.screen.find(again, "button", "Send"))
        stored = self.screen.wait(lambda: self.events_named(subject), 30)
        self.check(stored, "the reopened event did not reach demo's calendar once uploads were taken again")
        files = [a.get("name") or a.get("fileName") for a in stored[0].get("attachList") or []]
        self.check(files == [name], f"the reopened event was stored with the files {files}")
        body = stored[0].get("body") or ""
        self.check(agenda in body, f"the reopened event was stored with the description {body[:200]!r}")
