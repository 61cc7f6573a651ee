"""Sessions as a user lives them: Sign Out and a second start while signed
out, another account in the same run and back again, the avatar's way to
the Account pane, and the folders that notify, chosen in the preferences."""
import json
import os
import re
import shutil
import signal
import subprocess
import time

import pyatspi

from . import screen as S

LOGIN = "Sign In to Quenrak"
# The main window: titled with the bundle's name, its account in its
# accessible description.
MAIN = "Quenrak"
BOB = "bob@quenrak.test"
# demo's conversation, which bob's mailbox does not hold.
CONVERSATION = "Quarterly plan"
# A mail of demo's to demo alone: no step sends it to bob (the reply to the
# conversation above does go to bob).
DEMO_ONLY = "Note to self"
# One of demo's contacts, as his Contacts page lists them.
DEMO_CONTACT = "contact1@example.com"


class SessionSteps:
    def session_steps(self):
        return [
            ("two second starts while signed out leave one login window", self.one_login_window),
            ("the login window's arrow opens its extension panel and closes it again", self.login_extension_panel),
            ("signed in as bob after Sign Out, the program shows bob's mailbox", self.second_account),
            ("signed in as bob, a reply to his mail goes out From bob", self.reply_from_second_account),
            ("signed in as bob, the contacts page shows none of demo's contacts", self.second_account_contacts),
            ("signing back in as demo shows demo's mailbox again", self.back_to_first_account),
            ("the avatar button opens the Account pane", self.avatar_account_pane),
            ("the notification folder chooser picks a folder and the push setting reaches the service",
             self.notification_folders),
            ("recovery with the settings in the data folder starts the program again, signed out, settings intact",
             self.recovery_keeps_settings),
        ]

    def account_password(self, email):
        with open(os.path.join(self.world.work, "service.log")) as f:
            for address, password in re.findall(r"^account: (\S+) password: (.*)$", f.read(), re.M):
                if address == email:
                    return password
        return None

    def login_windows(self):
        return [w for w in self.screen.windows() if S.name_of(w) == LOGIN and S.showing(w)]

    def sign_in_as(self, login, email, password):
        field = self.screen.wait(lambda: self.screen.find(login, "text"), 10)
        self.check(field, "the login window has no address field")
        self.screen.focus_window(login)
        self.screen.click(field)
        self.screen.key("ctrl+a")
        self.screen.type(email)
        go = self.screen.wait(lambda: self.screen.find(login, "button", "Continue",
                                                       pred=lambda n: S.has_state(n, pyatspi.STATE_ENABLED)), 10)
        self.check(go, "Continue did not become enabled after typing the address")
        self.screen.press(go)
        secret = self.screen.wait(lambda: self.screen.find(login, pyatspi.ROLE_PASSWORD_TEXT), 20)
        self.check(secret, "the password field did not appear")
        self.screen.click(secret)
        self.screen.type(password)
        self.screen.key("Return")
        return self.screen.wait(lambda: self.screen.window(name=MAIN, description=email), 60)

    def mail_page(self, win):
        mail = self.screen.wait(lambda: self.screen.find(win, pred=lambda n: S.name_of(n) == "Mail" and S.role_of(n) in (
            pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON)), 1)
        if mail is not None:
            self.screen.press(mail)
        else:
            self.screen.focus_window(win)
            self.screen.key("ctrl+1")

    def sign_out_to_login(self):
        self.screen.focus_window(self.main_window())
        self.screen.click(self.menu_bar_item("Quenrak", "Sign Out"))
        self.answer_sign_out()
        login = self.screen.wait(lambda: self.screen.window(name=LOGIN), 20)
        self.check(login, "Sign Out did not show the login window")
        return login

    def second_start(self):
        second = subprocess.run([self.world.program, "--settings", self.world.settings], env=self.world.program_env(),
                                stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
        self.check(second.returncode == 0, f"a second start ended with {second.returncode}: {second.stderr[-300:]}")

    def one_login_window(self):
        self.need("Sign out returns to the login window")
        self.ensure_running()
        self.sign_out_to_login()
        for _ in range(2):
            self.second_start()
        time.sleep(1.5)
        shown = self.login_windows()
        self.check(len(shown) == 1, f"after two second starts {len(shown)} login windows are shown")
        self.picture("one-login-window")

    def login_extension_panel(self):
        self.need("two second starts while signed out leave one login window")
        login = self.screen.window(name=LOGIN)
        self.check(login, "no login window is shown")
        arrow = self.screen.find(login, "button", "More")
        self.check(arrow, "the login window shows no arrow named More")
        height = lambda: S.extents(login)[3]
        first = height()
        self.screen.press(arrow)
        grown = self.screen.wait(lambda: height() == first + 64, 5)
        time.sleep(0.5)
        self.picture("login-extension-panel")
        self.check(grown, f"the open panel made the login window {height()} high, not {first + 64}")
        self.screen.press(arrow)
        back = self.screen.wait(lambda: height() == first, 5)
        self.check(back, f"the closed panel left the login window {height()} high, not {first}")

    def second_account(self):
        self.need("two second starts while signed out leave one login window")
        password = self.account_password(BOB)
        self.check(password, "the service names no password for bob")
        win = self.sign_in_as(self.screen.window(name=LOGIN), BOB, password)
        self.check(win, "signing in as bob showed no main window of his")
        # The sign-in starts filling bob's company directory for the web
        # pages and the compose window.
        warmed = self.screen.wait(lambda: any(
            "getCompanyContactNavData" in str(r.get("path")) and BOB in json.dumps(r)
            for r in self.service.requests()), 20)
        self.check(warmed, "signing in as bob asked the service for no company directory of his")
        # The window opens on the page last shown: the mail page first.
        self.mail_page(win)
        side = self.screen.wait(lambda: self.sidebar(win), 30)
        self.check(side is not None, "bob's main window shows no sidebar with Inbox and Sent")
        # Bob's inbox may be empty (no list then, a placeholder): demo's
        # conversation is looked for anywhere in the window.
        demo_rows = self.screen.find(win, contains=DEMO_ONLY)
        self.check(not demo_rows, "bob's main window shows demo's own mail")
        # A new mail goes out From bob, to demo.
        before = {S.name_of(w) for w in self.compose_windows()}
        compose = self.screen.find(win, "button", "Compose")
        self.check(compose, "bob's main window has no Compose button")
        self.screen.press(compose)
        opened = self.screen.wait(lambda: [w for w in self.compose_windows() if S.name_of(w) not in before], 20)
        self.check(opened, "Compose opened no window for bob")
        mail = opened[0]
        self.screen.focus_window(mail)
        to = self.screen.find(mail, "text", name="To") or self.screen.find(mail, name="To")
        self.check(to, "bob's new mail has no To field")
        self.screen.click(to)
        self.screen.type(self.world.email)
        self.screen.key("Return")
        # To bob as well: the next step answers it from his inbox.
        self.screen.type(BOB)
        self.screen.key("Return")
        subject = self.screen.find(mail, "text", name="Subject") or self.screen.find(mail, name="Subject")
        self.check(subject, "bob's new mail has no Subject field")
        marker = f"From bob after a second sign-in {int(time.time())}"
        self.bob_marker = marker
        self.screen.click(subject)
        self.screen.type(marker)
        time.sleep(0.5)
        self.picture("second-account-compose")
        self.screen.key("ctrl+shift+Return")

        def sent_by_bob():
            for folder in self.service.state(BOB)["folders"]:
                for m in folder.get("mails", []):
                    if m.get("subject") == marker:
                        return folder["name"], json.dumps(m.get("from"))
            return None

        sent = self.screen.wait(sent_by_bob, 30)
        self.check(sent, "the service holds no mail bob sent after signing in as bob")
        self.check(BOB in sent[1], f"the mail bob sent is from {sent[1]}")
        self.check(not any(m.get("subject") == marker for f in self.service.state(self.world.email)["folders"]
                           if f["name"] == "Sent" for m in f.get("mails", [])),
                   "bob's mail went out from demo's Sent folder")
        self.picture("second-account")

    def reply_from_second_account(self):
        self.need("signed in as bob after Sign Out, the program shows bob's mailbox")
        win = self.screen.window(name=MAIN, description=BOB)
        self.check(win, "bob's main window is gone")
        self.screen.focus_window(win)
        self.mail_page(win)
        marker = self.bob_marker
        # The mail reaches his inbox on the service; a refresh brings it in.
        for _ in range(6):
            if self.screen.wait(lambda: self.row_named(self.mail_list(win), marker), 5):
                break
            refresh = self.screen.find(win, "button", "Refresh")
            if refresh is not None:
                self.screen.press(refresh)
        self.choose_row(win, marker)
        before = {S.name_of(w) for w in self.compose_windows()}
        self.screen.key("r")
        opened = self.screen.wait(lambda: [w for w in self.compose_windows() if S.name_of(w) not in before], 20)
        self.check(opened, "R on bob's mail opened no reply")
        reply = opened[0]
        self.screen.focus_window(reply)
        time.sleep(1.0)
        self.picture("second-account-reply")
        self.screen.key("ctrl+shift+Return")

        def replied():
            for folder in self.service.state(BOB)["folders"]:
                for m in folder.get("mails", []):
                    if m.get("subject", "").startswith("Re:") and marker in m.get("subject", ""):
                        return folder["name"], json.dumps(m.get("from"))
            return None

        sent = self.screen.wait(replied, 30)
        self.check(sent, "the service holds no reply bob sent to his mail")
        self.check(BOB in sent[1], f"bob's reply is from {sent[1]}")

    def second_account_contacts(self):
        self.need("signed in as bob after Sign Out, the program shows bob's mailbox")
        from .story import document_text, shown_documents
        win = self.screen.window(name=MAIN, description=BOB)
        self.check(win, "bob's main window is gone")
        self.screen.focus_window(win)
        self.screen.key("ctrl+3")
        text = lambda: " ".join(document_text(d) for d in shown_documents(win))
        shown = self.screen.wait(lambda: "All contacts" in text() and text(), 30) or text()
        time.sleep(1.0)
        self.picture("second-account-contacts")
        self.check("All contacts" in shown, f"bob's Contacts page shows {shown[:200]!r}")
        # demo's contacts, which bob's address book does not hold.
        self.check(DEMO_CONTACT not in text(), f"bob's Contacts page shows demo's contacts: {text()[:300]!r}")
        self.mail_page(win)

    def back_to_first_account(self):
        self.need("signed in as bob after Sign Out, the program shows bob's mailbox")
        login = self.sign_out_to_login()
        win = self.sign_in_as(login, self.world.email, self.world.password)
        self.check(win, "signing in as demo again showed no main window")
        self.mail_page(win)
        listing = self.screen.wait(lambda: self.row_named(self.mail_list(win), CONVERSATION), 30)
        self.check(listing, "after signing in as demo again the inbox does not list demo's conversation")
        self.picture("first-account-again")
        # And demo's contacts again, where bob's page showed none of them.
        from .story import document_text, shown_documents
        self.screen.focus_window(win)
        self.screen.key("ctrl+3")
        text = lambda: " ".join(document_text(d) for d in shown_documents(win))
        again = self.screen.wait(lambda: DEMO_CONTACT in text(), 40)
        self.picture("first-account-contacts-again")
        self.check(again, f"demo's Contacts page shows {text()[:300]!r}, not his contact {DEMO_CONTACT}")
        self.mail_page(win)

    def avatar_account_pane(self):
        self.need("sign in through the login window")
        win = self.ensure_running()
        self.screen.focus_window(win)
        avatar = self.screen.find(win, pred=lambda n: S.name_of(n) == self.world.email and S.role_of(n) in (
            pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON))
        self.check(avatar, "the main window shows no avatar button named after the account")
        self.screen.press(avatar)
        prefs = self.screen.wait(lambda: self.screen.window(name="Preferences"), 20)
        self.check(prefs, "the avatar button opened no preferences")
        try:
            sign_out = self.screen.wait(lambda: self.screen.find(prefs, "button", "Sign Out"), 10)
            self.check(sign_out, "the preferences did not open on the Account pane")
            self.picture("avatar-account-pane")
        finally:
            self.screen.close_window(prefs)

    def notification_folders(self):
        self.need("sign in through the login window")
        win = self.ensure_running()
        self.screen.focus_window(win)
        posted = lambda: [r for r in self.service.requests()
                          if r.get("path") == "v1/system/userset" and "POST" in str(r)]
        before = len(posted())
        self.screen.click(self.menu_bar_item("Quenrak", "Preferences"))
        prefs = self.screen.wait(lambda: self.screen.window(name="Preferences"), 20)
        self.check(prefs, "the preferences window did not open")
        try:
            # The notification pop-up: its first item opens a submenu that
            # holds the folder chooser.
            notify = "Notify of new mail in:"
            popup = self.screen.wait(lambda: self.screen.find(
                prefs, pred=lambda n: S.description_of(n) == notify and S.has_state(n, pyatspi.STATE_ENABLED)), 10)
            self.check(popup, f"the general pane has no pop-up described as {notify!r}")
            self.screen.click(popup)
            time.sleep(0.5)
            self.picture("notification-menu")

            # The first item's submenu opens beside the menu, which is as
            # wide as the pop-up and opens under it: Down onto the item,
            # Right into its submenu, as a user of the keyboard does.
            px, py, pw, ph = S.extents(popup)
            self.screen.key("Down")
            self.screen.key("Right")
            time.sleep(1.0)
            self.picture("notification-folders")

            def chooser_row():
                rows = [n for w in self.screen.windows()
                        for n in self.screen.find_all(w, pred=lambda n: S.name_of(n) == "Work"
                                                      and S.role_of(n) == pyatspi.ROLE_LIST_ITEM)]
                rows = [n for n in rows if S.extents(n) and S.extents(n)[0] >= px + pw - 10]
                return rows[0] if rows else None

            row = self.screen.wait(chooser_row, 2)
            if row is not None:
                self.screen.click(row)
            else:
                # The submenu's rows are not on the bus: its top is the
                # menu's, under the pop-up; Work is the chooser's second row,
                # 18 pixels under the inbox.
                self.screen.click_at(px + pw + 40, py + ph + 27)
            time.sleep(0.5)
            self.picture("notification-folders-chosen")
            sent = self.screen.wait(lambda: len(posted()) > before, 15)
            self.check(sent, "choosing a folder sent no push setting to the service")
            self.screen.key("Escape")
            self.screen.key("Escape")
            shown = S.name_of(popup)
            self.check("Work" in shown.split(","), f"the pop-up shows {shown!r}, not the chosen folders with Work")
        finally:
            self.screen.close_window(prefs)

    def recovery_keeps_settings(self):
        """Three fresh crash reports and the settings in the data folder:
        "Sign In Again" wipes the account's data, keeps the settings and
        the lock, and the program starts again, signed out."""
        self.need("sign in through the login window")
        if self.world.app is not None and self.world.app.poll() is None:
            self.world.app.terminate()
            self.world.app.wait(30)
        data = os.path.join(self.world.data_folder(), "quenrak")
        settings = os.path.join(data, "settings.json")
        shutil.copy(self.world.settings, settings)
        crashes = self.crash_folder()
        os.makedirs(crashes, exist_ok=True)
        made = [os.path.join(crashes, f"Quenrak_driver-{int(time.time())}-{n}.crash") for n in range(3)]
        for path in made:
            with open(path, "w") as f:
                f.write("crash\n")
        first = subprocess.Popen([self.world.program], env=self.world.program_env(), stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        relaunched = None
        try:
            again = self.screen.wait(lambda: next((b for w in self.screen.windows()
                                                   for b in [self.screen.find(w, "button", "Sign In Again")] if b),
                                                  None), 30)
            self.check(again, "three fresh crash reports offered no recovery")
            self.picture("recovery-offer")
            self.screen.press(again)
            self.check(first.wait(30) == 0, f"the first process ended with {first.poll()}")
            login = self.screen.wait(lambda: self.screen.window(name=LOGIN), 40)
            self.check(login, "after Sign In Again no program came back with its login window")
            self.check(os.path.isfile(settings), "the recovery removed the settings file from the data folder")
            with open(os.path.join(data, "quenrak.lock")) as f:
                relaunched = int(f.readline().strip() or 0)
            self.check(not self.user_databases(), f"the recovery kept {self.user_databases()}")
            # The recovery's time is kept with the other settings: the
            # reports it answered offer no second recovery.
            store = os.path.join(self.world.program_env()["XDG_CONFIG_HOME"], "quenrak", "settings.ini")
            with open(store, encoding="utf-8") as f:
                kept = dict(line.split("=", 1) for line in f.read().splitlines() if "=" in line)
            stamp = float(kept.get("KVMCrashReporterLastRecoveryTimeStampKey", "0") or 0)
            self.check(stamp >= max(os.path.getmtime(p) for p in made),
                       f"the settings hold no recovery time after the reports: {sorted(kept)}")
            self.check("LastRunningAppVersionKey" in kept, f"the recovery lost the settings' keys: {sorted(kept)}")
            self.picture("recovery-signed-out")
        finally:
            if first.poll() is None:
                first.kill()
            if relaunched:
                try:
                    os.kill(relaunched, signal.SIGTERM)
                    for _ in range(100):
                        os.kill(relaunched, 0)
                        time.sleep(0.2)
                except OSError:
                    pass
            # The made reports would offer the recovery again to later starts.
            for path in made + [settings]:
                if os.path.exists(path):
                    os.remove(path)
            self.world.start_program(sign_in=True)
            self.main_window(60)
