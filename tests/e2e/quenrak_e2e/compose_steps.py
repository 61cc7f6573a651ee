"""The compose window in the running program: a mail being written that
comes back after a SIGKILL as it was, a window driven with keys only, the
people a reply offers and mentions, and a file dropped on the editor."""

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

    def mail_to_bob_with_files(self, folder_name, names, subject):
        """A new mail to bob titled `subject` and a time, with the files
        `names` (each holding "The file <name>.") written into a folder of
        the run and attached through the file dialog: the window and its
        subject."""
        import os

        from .world import BOB

        folder = os.path.join(self.world.work, folder_name)
        os.makedirs(folder, exist_ok=True)
        for name in names:
            with open(os.path.join(folder, name), "w") as f:
                f.write(f"The file {name}.\n")
        compose = self.open_new_mail()
        self.screen.focus_window(compose)
        self.add_recipient(compose, BOB)
        marker = f"{subject} {int(time.time())}"
        self.screen.click(self.field_named(compose, "Subject"))
        self.screen.type(marker)
        self.attach_files(compose, folder, names)
        return compose, marker

    def compose_twelve_attachments(self):
        """Twelve files in a new mail: the window stays inside the screen,
        every chip is listed, Save to Downloads on a chip writes its file, and
        the mail leaves once with all twelve."""
        import os

        from .world import BOB

        self.need("sign in through the login window")
        names = [f"part-{i:02d}.txt" for i in range(1, 13)]
        downloads = os.path.join(self.world.work, "downloads-demo")
        os.makedirs(downloads, exist_ok=True)
        config = os.path.join(self.world.work, "home", "config")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "user-dirs.dirs"), "w") as f:
            f.write(f'XDG_DOWNLOAD_DIR="{downloads}"\n')
        compose, marker = self.mail_to_bob_with_files("attach-twelve", names, "Twelve files")
        listed = self.screen.wait(lambda: (lambda found: found if len(found) == 12 else None)(
            {S.name_of(n) for n in self.screen.find_all(compose, pred=lambda n: S.name_of(n) in names)}), 20)
        self.picture("compose-twelve-chips")
        self.check(listed, "not all twelve files are listed as chips")
        box = S.extents(compose)
        width, height = (int(v) for v in self.world.screen.split("x")[:2])
        self.check(box and box[0] >= 0 and box[0] + box[2] <= width and box[1] + box[3] <= height,
                   f"the window {box} runs past the {width} x {height} screen")

        # Save to Downloads from the first chip's menu.
        chip = next(n for n in self.screen.find_all(compose, pred=lambda n: S.name_of(n) == names[0]))
        self.screen.click(chip, button=3)
        self.screen.key("Down")
        menu = self.screen.wait(lambda: self.screen.focused_menu(), 5)
        self.check(menu, "the right button on a chip opened no menu")
        item = self.screen.find(menu, name="Save to Downloads")
        self.check(item, "the chip's menu has no Save to Downloads")
        self.screen.click(item)
        saved = os.path.join(downloads, names[0])
        self.check(self.screen.wait(lambda: os.path.exists(saved), 10), "Save to Downloads wrote no file")
        with open(saved) as f:
            self.check(f.read() == f"The file {names[0]}.\n", "the saved file differs from the attached one")

        self.screen.focus_window(compose)
        self.screen.key("ctrl+shift+Return")
        received = self.screen.wait(lambda: self.mails_holding(BOB, marker), 30) or []
        self.check(len(received) == 1, f"bob's mailbox holds the mail {len(received)} times")
        got = sorted(a.get("name") or a.get("fileName") for a in received[0].get("attachList") or [])
        self.check(got == names, f"the mail arrived with the attachments {got}")

    def compose_attachment_keys(self):
        """The attachment list of a new mail takes the keyboard: a Ctrl-click
        adds a second chip to the one chosen, Delete takes exactly those two
        off, and Space previews the one left and closes the preview again;
        the mail leaves with that one file."""
        from .world import BOB

        self.need("sign in through the login window")
        names = ["keys-first.txt", "keys-kept.txt", "keys-third.txt"]
        compose, marker = self.mail_to_bob_with_files("attach-keys", names, "Attachments by keys")

        def chips():
            found = {S.name_of(n): n for n in self.screen.find_all(compose, pred=lambda n: S.name_of(n) in names)}
            return found if len(found) == len(names) else None

        shown = self.screen.wait(chips, 20)
        self.check(shown, "the three files are not shown as chips")
        first, third = S.extents(shown[names[0]]), S.extents(shown[names[2]])
        self.check(first and third, "the chips have no place on the screen")
        self.screen.click(shown[names[0]])
        # Ctrl held for the second press only.
        self.screen.xdo("mousemove", "--sync", str(third[0] + third[2] // 2), str(third[1] + third[3] // 2),
                        "keydown", "ctrl", "click", "1", "keyup", "ctrl")
        time.sleep(0.3)
        self.picture("compose-two-chips-chosen")
        self.screen.key("Delete")
        left = self.screen.wait(lambda: (lambda found: found if len(found) == 1 else None)(
            [S.name_of(n) for n in self.screen.find_all(compose, pred=lambda n: S.name_of(n) in names)]), 10)
        self.check(left == [names[1]], f"Delete left the chips {left}, not only {names[1]}")

        kept = self.screen.find(compose, pred=lambda n: S.name_of(n) == names[1])
        self.screen.click(kept)
        self.screen.key("space")

        def preview():
            return next((w for w in self.screen.windows() if S.showing(w) and S.name_of(w) == names[1]), None)

        opened = self.screen.wait(preview, 10)
        self.picture("compose-attachment-preview")
        self.check(opened, "Space opened no preview of the chosen file")
        words = f"The file {names[1]}."
        self.check(self.screen.wait(lambda: any(words in (S.safe(lambda n=n: n.queryText().getText(0, -1)) or "")
                                                for n in self.screen.find_all(opened, "text")), 5),
                   "the preview does not show the file's words")
        self.screen.focus_window(compose)
        self.screen.click(self.screen.find(compose, pred=lambda n: S.name_of(n) == names[1]))
        self.screen.key("space")
        self.check(self.screen.wait(lambda: preview() is None, 5), "a second Space left the preview open")

        self.screen.focus_window(compose)
        self.screen.key("ctrl+shift+Return")
        received = self.screen.wait(lambda: self.mails_holding(BOB, marker), 30) or []
        self.check(len(received) == 1, f"bob's mailbox holds the mail {len(received)} times")
        got = [a.get("name") or a.get("fileName") for a in received[0].get("attachList") or []]
        self.check(got == [names[1]], f"the mail arrived with the attachments {got}")

    def compose_drop_file(self):
        """A file dragged from outside onto the editor shows the drop zone
        with its two areas; dropped on the left one it becomes an ordinary
        attachment's chip and names the mail."""
        import os

        self.need("sign in through the login window")
        folder = os.path.join(self.world.work, "drop")
        os.makedirs(folder, exist_ok=True)
        name = "dropped-plan.txt"
        path = os.path.join(folder, name)
        with open(path, "w") as f:
            f.write("The dropped plan.\n")
        compose = self.open_new_mail()
        self.screen.focus_window(compose)
        time.sleep(1.5)
        box = S.extents(compose)
        self.check(box, "the compose window has no place on the screen")
        # The editor fills the window's lower part; its left area takes
        # ordinary attachments.
        y = box[1] + box[3] * 3 // 4
        points = [(box[0] + box[2] // 2, y), (box[0] + box[2] // 4, y), (box[0] + box[2] // 4 + 4, y + 4)]
        taken = self.screen.drag_files(compose, [path], points,
                                       before_drop=lambda: self.picture("compose-drop-zone"))
        self.check(taken, "the compose window did not take the dropped file")
        chip = self.screen.wait(lambda: self.screen.find(compose, pred=lambda n: S.name_of(n) == name), 15)
        self.picture("compose-dropped-file")
        self.check(chip, "the dropped file shows no chip")
        subject = self.field_named(compose, "Subject")
        shown = S.safe(lambda: subject.queryText().getText(0, -1)) or ""
        self.check(shown == name, f"the dropped file did not name the mail (subject \"{shown}\")")
        self.discard(compose)

    def compose_context_menu(self):
        """A right click in the body of a new mail: the menu's first item is
        Paste without formatting, ahead of the page's own items."""
        self.need("sign in through the login window")
        compose = self.open_new_mail()
        self.screen.focus_window(compose)
        body = self.screen.find(compose, "document")
        box = S.extents(body) if body is not None else None
        self.check(box, "the new mail has no body")
        self.screen.click_at(box[0] + 40, box[1] + 12)
        self.screen.click_at(box[0] + 40, box[1] + 12, button=3)
        self.screen.key("Down")
        menu = self.screen.wait(lambda: self.screen.focused_menu(), 5)
        self.picture("compose-body-menu")
        self.check(menu, "a right click in the body opened no menu")
        items = [S.name_of(n) for n in S.children(menu) if S.name_of(n)]
        self.screen.key("Escape")
        self.discard(compose)
        self.check(items and items[0] == "Paste without formatting",
                   f"the body's menu does not open with Paste without formatting: {items[:6]}")

    def signature_huge_picture(self):
        """Preferences > Signature: a picture file over 200 MB chosen with
        the signature page's picture button is refused, and a tip says
        so."""
        import os

        self.need("sign in through the login window")
        folder = os.path.join(self.world.work, "pictures")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, "huge-photo.png")
        with open(path, "wb") as f:
            f.truncate(200 * 1024 * 1024 + 1)  # sparse: no blocks on disk
        prefs = self.preferences_pane("Signature")
        try:
            def signature_row():
                # The panes' pop-ups hold list items too, placed nowhere on
                # the screen while closed: a row lies inside the window.
                win = S.extents(prefs)

                def inside(r):
                    box = S.extents(r)
                    return box and win and box[0] > win[0] and box[1] > win[1] and \
                        box[0] + box[2] < win[0] + win[2] and box[1] + box[3] < win[1] + win[3]

                return next((r for r in self.screen.find_all(prefs, "listitem")
                             if S.name_of(r) and "@" not in S.name_of(r) and inside(r)), None)

            row = self.screen.wait(signature_row, 15)
            self.check(row, "the Signature pane lists no signature")
            self.screen.click(row)
            button = self.screen.wait(lambda: self.screen.find(prefs, "button", "Picture"), 20)
            self.check(button, "the signature page shows no picture button")
            self.screen.click(button)
            dialog = self.screen.wait(lambda: next((w for w in self.screen.windows() if S.showing(w) and
                                                    self.screen.find(w, "button", "Open")), None)
                                      or self.screen.find(prefs, "dialog"), 10)
            self.check(dialog, "the picture button opened no file dialog")
            time.sleep(0.5)
            self.screen.type(path)
            self.screen.key("Return")
            tip = self.screen.wait(lambda: self.screen.find(prefs, contains="larger than 200 MB"), 10)
            self.picture("signature-huge-picture-refused")
            self.check(tip, "the signature editor said nothing of the picture over 200 MB")
            kept = [os.path.join(d, n) for d, _, names in os.walk(self.world.data_folder())
                    for n in names if n.endswith("huge-photo.png")]
            self.check(not kept, f"a copy of the refused picture was kept: {kept}")
        finally:
            self.screen.close_window(prefs)
            self.screen.wait(lambda: self.screen.window(name="Preferences") is None, 10)
            os.remove(path)

    def compose_keys_close(self):
        """Escape closes an unchanged new mail, and Ctrl+W another."""
        self.need("sign in through the login window")
        for key in ("Escape", "ctrl+w"):
            compose = self.open_new_mail()
            self.screen.focus_window(compose)
            self.screen.key(key)
            gone = self.screen.wait(lambda: compose not in self.compose_windows() or not S.showing(compose), 10)
            self.check(gone, f"{key} left the new mail's window open")

    RECENT = "ravi.kumar@example.org"
    RECENT_NAME = "Ravi Kumar"

    def compose_recent_and_mention(self):
        """In a reply, the first letters of an address offer the service's
        recent recipients; in the body, @ and a name's first letters offer
        the people the service finds (Escape drops the offer, not the
        window), and the one chosen is mentioned and goes out as a recipient
        of the mail."""
        from .story import CONVERSATION, shown_documents
        from .world import BOB

        self.need("sign in through the login window")
        win = self.home()
        self.choose_row(win, CONVERSATION)
        count = len(self.compose_windows())
        self.screen.key("r")
        reply = self.new_window(count)
        self.check(reply, "R opened no reply")
        self.screen.wait(lambda: shown_documents(reply), 15)
        time.sleep(1.5)  # the page's default area, signature and quote go in
        self.screen.focus_window(reply)

        to = self.field_named(reply, "To")
        self.check(to, "the reply has no To field")
        self.screen.click(to)
        self.screen.key("End")
        self.screen.type("ravi")

        def offered():
            for w in self.screen.windows():
                if w is reply or not S.showing(w):
                    continue
                if self.screen.find(w, pred=lambda n: self.RECENT in S.name_of(n)) is not None:
                    return w
            return None

        popup = self.screen.wait(offered, 15)
        self.picture("compose-recent-recipient")
        self.check(popup, f"typing \"ravi\" in To offered no {self.RECENT}")
        self.screen.key("Return")
        self.screen.type(BOB)
        self.screen.key("Return")

        body = self.screen.find(reply, "document")
        box = S.extents(body) if body is not None else None
        self.check(box, "the reply shows no body")
        self.screen.click_at(box[0] + 40, box[1] + 12)
        marker = f"Mention written by the driver {int(time.time())}"
        self.screen.type(marker + " @Rav")
        offer = f"{self.RECENT_NAME} <{self.RECENT}>"
        # The offer is a list of options in the page, each named by its text.
        shown = self.screen.wait(lambda: offer in self.compose_text(reply) or self.screen.find(
            body, pred=lambda n: offer in S.name_of(n), max_rows=400) is not None, 15)
        self.picture("compose-mention-offer")
        self.check(shown, f"@Rav offered no {offer} in the body: {self.compose_text(reply)[:200]!r}")

        def offering():
            return offer in self.compose_text(reply) or self.screen.find(
                body, pred=lambda n: offer in S.name_of(n), max_rows=400) is not None

        # Escape drops the offer and leaves the window; the next letter
        # offers him again.
        self.screen.key("Escape")
        self.check(self.screen.wait(lambda: not offering(), 5), "Escape left the offer shown")
        self.check(reply in self.compose_windows(), "Escape closed the reply instead of the offer")
        self.screen.type("i")
        self.check(self.screen.wait(offering, 15), "@Ravi offered no one after Escape")
        self.screen.key("Return")
        mentioned = self.screen.wait(lambda: "@" + self.RECENT_NAME in self.compose_text(reply), 10)
        self.picture("compose-mention-written")
        self.check(mentioned, f"Return wrote no mention: {self.compose_text(reply)[:200]!r}")

        self.screen.key("ctrl+shift+Return")
        # People mentioned are added as recipients: the program asks first.
        confirm = self.screen.wait(lambda: next((b for w in self.screen.windows() if S.showing(w)
                                                 for b in [self.screen.find(w, "button", "Confirm")] if b), None), 10)
        self.check(confirm, "sending a mail with a mention did not ask first")
        self.screen.press(confirm)
        received = self.screen.wait(lambda: self.mails_holding(BOB, marker), 30) or []
        self.check(len(received) == 1, f"bob's mailbox holds the mail {len(received)} times")
        addresses = [a.get("address") or a.get("email") for a in received[0].get("to") or []]
        self.check(self.RECENT in addresses, f"the mentioned person is not among the recipients {addresses}")
