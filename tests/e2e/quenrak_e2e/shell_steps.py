"""The shell's and the compose window's questions as a user meets them: a
reply opened by keys alone and left untouched, Escape over the address
suggestions, Sign Out with a mail being written (also with the service out
of reach), with a mail waiting in the Outbox or a draft kept while the
service was out of reach, the navigator form's
calendar after another account signs in, an occurrence's detail window
at Sign Out, and a desktop notice of a new mail clicked as a desktop does."""
import json
import os
import subprocess
import time
import urllib.parse
import urllib.request

import pyatspi

from . import screen as S
from .world import DEMO

SAVE_QUESTION = "Save this mail as a draft?"
# The main window's title in either form (the bundle's name).
MAIN_TITLE = "Quenrak"

# A desktop's notification server on the run's session bus, as far as a
# click goes: each Notify is written as a JSON line to the file named by its
# argument, and a line "click ID KEY" on its standard input invokes action
# KEY of notice ID ("default": a click on the notice's body) and closes the
# notice as dismissed by the user, the two signals a desktop sends.
CLICKING_NOTICE_SERVER = r"""
import json, sys
import dbus, dbus.service, dbus.mainloop.glib
from gi.repository import GLib

dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
BUS_NAME = "org.freedesktop.Notifications"
LOG = open(sys.argv[1], "a")


class Desktop(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(dbus.service.BusName(BUS_NAME, bus), "/org/freedesktop/Notifications")
        self.count = 0

    @dbus.service.method(BUS_NAME, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["actions", "body"]

    @dbus.service.method(BUS_NAME, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        self.count += 1
        LOG.write(json.dumps({"id": self.count, "app": str(app), "summary": str(summary), "body": str(body),
                              "actions": [str(a) for a in actions]}) + "\n")
        LOG.flush()
        return self.count

    @dbus.service.method(BUS_NAME, in_signature="u", out_signature="")
    def CloseNotification(self, id):
        self.NotificationClosed(id, 3)

    @dbus.service.method(BUS_NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("driver", "quenrak", "1", "1.2")

    @dbus.service.signal(BUS_NAME, signature="us")
    def ActionInvoked(self, id, key):
        pass

    @dbus.service.signal(BUS_NAME, signature="uu")
    def NotificationClosed(self, id, reason):
        pass


desktop = Desktop(dbus.SessionBus())


def command(source, condition):
    line = source.readline()
    if not line:
        GLib.MainLoop().quit()
        return False
    words = line.split()
    if len(words) == 3 and words[0] == "click":
        desktop.ActionInvoked(int(words[1]), words[2])
        desktop.NotificationClosed(int(words[1]), 2)
    return True


GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, command)
print("ready", flush=True)
GLib.MainLoop().run()
"""


class ShellSteps:
    def shell_session_steps(self):
        return [
            ("Sign Out with a typed mail open asks, Save keeps it as a draft on the service, "
             "and after signing in again it is in Drafts", self.sign_out_saves_draft),
            ("with the service out of reach, Sign Out's Save as Drafts says the draft was not saved "
             "and leaves the user signed in with the mail", self.sign_out_unreachable_keeps_mail),
            ("with the service out of reach, a sent mail waits in the Outbox, Sign Out names it, "
             "Cancel keeps it, and it goes out once the service is back", self.sign_out_names_outbox),
            ("with the service out of reach, a mail closed with Save waits as a draft, Sign Out names it, "
             "Cancel keeps it, and it reaches Drafts once when the service is back", self.sign_out_names_offline_draft),
            ("started signed out, a second start brings the login window forward", self.second_start_raises_login),
        ]

    def shell_calendar_steps(self):
        return [
            ("an occurrence's read-only detail window is gone after Sign Out", self.detail_gone_after_sign_out),
            ("in the navigator form, after Sign Out and signing in as bob, the Calendar page shows bob's calendars",
             self.navigator_calendar_follows_bob),
        ]

    def shell_notice_steps(self):
        return [
            ("a click on the desktop notice of a new reply opens a reading window with its whole conversation",
             self.notice_click_opens_conversation),
        ]

    def shell_compose_steps(self):
        return [
            ("a reply opened and walked through by keys alone closes on Escape with no question; "
             "one with a typed letter asks", self.key_reply_untouched_closes),
            ("Escape in To with Ravi Kumar suggested closes the suggestions only; a second Escape closes the mail",
             self.escape_closes_suggestions_first),
            ("Ctrl+N recorded for Go to mail is refused, and Ctrl+N and Ctrl+1 still work",
             self.shortcut_taken_is_refused),
        ]

    # ---- helpers
    def question_window(self, text):
        """A shown window outside the main one whose labels hold `text`."""
        for win in self.screen.windows():
            if not S.showing(win) or S.name_of(win) == MAIN_TITLE:
                continue
            if self.screen.find(win, "label", contains=text) is not None:
                return win
        return None

    def sign_out_question(self, buttons):
        """The button, of the first of `buttons` the shown sign-out question
        offers."""
        for win in self.screen.windows():
            if not S.showing(win) or S.name_of(win) != "Sign Out":
                continue
            for name in buttons:
                found = self.screen.find(win, "button", name)
                if found is not None:
                    return found
        return None

    def answer_sign_out(self, button=None, timeout=10):
        """Answers the question Sign Out asks first with `button` ("Yes",
        "No", "Save as Drafts", "Discard", "Cancel"); by default signs out
        as the menu did before it asked: Yes, or Discard for the mails
        being written."""
        buttons = [button] if button else ["Yes", "Discard"]
        found = self.screen.wait(lambda: self.sign_out_question(buttons), timeout)
        self.check(found, f"Sign Out asked no question with {' or '.join(buttons)}")
        self.screen.press(found)
        return found

    def focused_name(self):
        self.screen.pump(0.1)
        return S.name_of(self.screen.focused) if self.screen.focused is not None else ""

    def tab_to(self, name):
        """Tab until the control called `name` has the keyboard: the names
        reached on the way, that one last."""
        reached = []
        for _ in range(40):
            self.screen.key("Tab")
            reached.append(self.focused_name())
            if reached[-1] == name:
                break
        self.check(reached and reached[-1] == name, f"Tab never reached {name}; it reached {reached}")
        return reached

    def key_reply(self):
        """The list, Return, Tab to Reply, Return: the reading window and
        the reply it opened, its page loaded."""
        from .story import shown_documents
        reader = self.open_reading_window_by_keys()
        reached = self.tab_to("Reply")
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
        self.picture("key-reply-untouched")
        self.screen.key("Escape")
        asked = self.screen.wait(lambda: self.question_window(SAVE_QUESTION), 3)
        gone = self.screen.wait(lambda: reply not in self.compose_windows(), 5)
        self.picture("key-reply-escape-closed")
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
        self.picture("key-reply-typed-asks")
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
        self.picture("to-suggestions")
        self.check(shown, f"typing \"rav\" in To offered no {self.RECENT}")
        self.screen.key("Escape")
        closed = self.screen.wait(lambda: self.suggestions(compose) is None, 5)
        time.sleep(0.5)
        self.picture("to-suggestions-escaped")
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

    # ---- Sign Out with a mail being written
    def sign_out_saves_draft(self):
        from .story import LOGIN_TITLE, MAIN_TITLE
        self.need("sign in through the login window")
        self.ensure_running()
        subject = f"Half-written plan {int(time.time())}"
        compose = self.open_new_mail()
        self.screen.focus_window(compose)
        field = self.screen.find(compose, "text", name="Subject")
        self.check(field, "the new mail has no Subject field")
        self.screen.click(field)
        self.screen.type(subject)
        self.screen.key("Tab")
        self.screen.type("Notes to finish after lunch.")
        title = self.screen.wait(lambda: (lambda w: w if subject in S.name_of(w) else None)(compose), 5)
        self.check(title, f"the mail's window is not titled {subject}")

        win = self.main_window()
        self.screen.focus_window(win)
        self.screen.click(self.menu_bar_item("Quenrak", "Sign Out"))
        save = self.screen.wait(lambda: self.sign_out_question(["Save as Drafts"]), 15)
        named = save is not None and any(
            self.screen.find(w, "label", contains=subject) is not None
            for w in self.screen.windows() if S.showing(w) and S.name_of(w) == "Sign Out")
        self.picture("sign-out-asks-for-the-draft")
        self.check(save, "Sign Out with a typed mail open asked nothing about it")
        self.check(named, f"the question does not name \"{subject}\"")
        self.screen.press(save)
        login = self.screen.wait(lambda: self.screen.window(name=LOGIN_TITLE), 60)
        self.check(login, "Save as Drafts did not end with the login window")
        drafts = self.mails_titled(self.world.email, subject, "Drafts")
        self.check(drafts, f"the service's Drafts hold no \"{subject}\" after the sign-out")
        self.picture("signed-out-after-saving")

        win = self.type_sign_in(login)
        # The sidebar fills while the account's folders come in: a click
        # made before the list follows it is made again.
        listed = None
        for _ in range(3):
            self.screen.wait(lambda: self.sidebar(win), 20)
            self.select_folder("Drafts")
            listed = self.screen.wait(lambda: self.row_named(self.mail_list(win), subject), 15)
            if listed:
                break
        self.picture("draft-after-signing-in-again")
        self.check(listed, f"after signing in again Drafts does not list \"{subject}\"")
        self.check(self.screen.window(name=MAIN_TITLE), "no main window after signing in again")
        self.select_folder("Inbox")

    # ---- Sign Out with the service out of reach
    def service_reachable(self, reachable):
        """The local service answers (True) or drops every request, as one
        out of reach does (False)."""
        url = f"{self.world.service_url}/api/_test/unreachable?on={0 if reachable else 1}"
        with urllib.request.urlopen(url, timeout=10) as answer:
            return answer.status == 200

    def sign_out_box(self, text):
        """The shown sign-out window whose labels hold `text`."""
        for win in self.screen.windows():
            if S.showing(win) and S.name_of(win) == "Sign Out" and \
                    self.screen.find(win, "label", contains=text) is not None:
                return win
        return None

    def type_new_mail(self, subject, to=None):
        compose = self.open_new_mail()
        self.screen.focus_window(compose)
        if to:
            self.add_recipient(compose, to)
        field = self.screen.find(compose, "text", name="Subject")
        self.check(field, "the new mail has no Subject field")
        self.screen.click(field)
        self.screen.type(subject)
        self.screen.key("Tab")
        self.screen.type("Figures to check before Friday.")
        titled = self.screen.wait(lambda: subject in S.name_of(compose), 5)
        self.check(titled, f"the mail's window is not titled {subject}")
        return compose

    def sign_out_unreachable_keeps_mail(self):
        from .story import LOGIN_TITLE, MAIN_TITLE
        self.need("sign in through the login window")
        self.ensure_running()
        subject = f"Unreachable plan {int(time.time())}"
        compose = self.type_new_mail(subject)
        self.check(self.service_reachable(False), "the service took no switch to go out of reach")
        try:
            win = self.main_window()
            self.screen.focus_window(win)
            self.screen.click(self.menu_bar_item("Quenrak", "Sign Out"))
            save = self.screen.wait(lambda: self.sign_out_question(["Save as Drafts"]), 15)
            self.check(save, "Sign Out with a typed mail open asked nothing about it")
            # The mail cannot change under the open question: what is typed
            # now would be in no draft.
            self.screen.focus_window(compose)
            field = self.screen.find(compose, "text", name="Subject")
            if field is not None:
                self.screen.click(field)
            self.screen.key("End")
            self.screen.type("zq")
            time.sleep(1)
            self.picture("sign-out-question-holds-the-mail")
            self.check("zq" not in S.name_of(compose), "the mail took typing while the sign-out question was open")
            save = self.screen.wait(lambda: self.sign_out_question(["Save as Drafts"]), 5)
            self.check(save, "the sign-out question went away")
            self.screen.press(save)
            said = self.screen.wait(lambda: self.sign_out_box("could not be saved"), 30)
            self.picture("sign-out-drafts-not-saved")
            self.check(said, "with the service out of reach, Save as Drafts did not say the draft was not saved")
            self.check(self.sign_out_box(subject) is not None, f"the warning does not name \"{subject}\"")
            self.check(not self.screen.window(name=LOGIN_TITLE), "the program signed out without the draft")
            ok = self.screen.find(said, "button", "OK")
            if ok is not None:
                self.screen.press(ok)
            self.check(self.screen.window(name=MAIN_TITLE), "the main window is gone")
            kept = next((w for w in self.compose_windows() if subject in S.name_of(w)), None)
            self.check(kept, f"the mail \"{subject}\" is no longer open")
            # A Sign Out later still asks.
            self.screen.focus_window(self.main_window())
            self.screen.click(self.menu_bar_item("Quenrak", "Sign Out"))
            again = self.screen.wait(lambda: self.sign_out_question(["Cancel"]), 15)
            self.picture("sign-out-asks-again")
            self.check(again, "a second Sign Out asked nothing")
            self.screen.press(again)
            time.sleep(5)
            self.check(not self.screen.window(name=LOGIN_TITLE), "the program signed out by itself")
        finally:
            self.service_reachable(True)
        time.sleep(8)
        self.check(not self.screen.window(name=LOGIN_TITLE),
                   "once the service was back, the program signed out by itself")
        kept = next((w for w in self.compose_windows() if subject in S.name_of(w)), None)
        if kept is not None:
            self.discard(kept)

    def sign_out_names_outbox(self):
        self.need("sign in through the login window")
        self.ensure_running()
        subject = f"Outbox plan {int(time.time())}"
        self.check(self.service_reachable(False), "the service took no switch to go out of reach")
        try:
            compose = self.type_new_mail(subject, to="bob@quenrak.test")
            count = len(self.compose_windows())
            send = self.screen.find(compose, "button", "Send")
            self.check(send, "the mail has no Send button")
            self.screen.press(send)
            self.check(self.screen.wait(lambda: len(self.compose_windows()) < count, 15),
                       "the mail's window stayed open after Send")
            time.sleep(3)
            self.sign_out_cancelled("waiting in the Outbox", "sign-out-names-the-outbox",
                                    "Sign Out does not say that a mail waits in the Outbox")
        finally:
            self.service_reachable(True)
        # The parked send goes out once the service answers again.
        sent = self.screen.wait(lambda: self.mails_titled("bob@quenrak.test", subject, "Inbox"), 90)
        self.check(sent, f"once the service was back, \"{subject}\" did not reach bob")

    def sign_out_cancelled(self, said, picture, failure, named=None):
        """Quenrak > Sign Out, whose question must say `said` (and name
        `named`), answered Cancel: the user stays signed in."""
        from .story import LOGIN_TITLE
        self.screen.focus_window(self.main_window())
        self.screen.click(self.menu_bar_item("Quenrak", "Sign Out"))
        box = self.screen.wait(lambda: self.sign_out_box(said), 15)
        self.picture(picture)
        self.check(box, failure)
        if named:
            self.check(self.sign_out_box(named) is not None, f"the question does not name \"{named}\"")
        cancel = self.screen.find(box, "button", "Cancel")
        self.check(cancel, "the question offers no Cancel")
        self.screen.press(cancel)
        time.sleep(1)
        self.check(not self.screen.window(name=LOGIN_TITLE), "Cancel signed out")

    def close_saving(self, compose):
        """Closes a mail as its close button does and answers Save to the
        question whether to keep it as a draft."""
        count = len(self.compose_windows())
        self.screen.close_window(compose)
        asked = self.screen.wait(lambda: self.question_window(SAVE_QUESTION), 10)
        self.check(asked, "closing the typed mail did not ask whether to save it")
        save = self.screen.find(asked, "button", "Save")
        self.check(save, "the question offers no Save")
        self.screen.press(save)
        self.check(self.screen.wait(lambda: len(self.compose_windows()) < count, 10), "the mail did not close")

    def sign_out_names_offline_draft(self):
        self.need("sign in through the login window")
        self.ensure_running()
        subject = f"Offline draft {int(time.time())}"
        drafts = lambda: self.mails_titled(self.world.email, subject, "Drafts")
        self.check(self.service_reachable(False), "the service took no switch to go out of reach")
        try:
            compose = self.type_new_mail(subject)
            self.close_saving(compose)
            # Long enough for the draft's upload to fail and wait.
            time.sleep(3)
            self.sign_out_cancelled("Drafts not yet saved on the service", "sign-out-names-the-offline-draft",
                                    "Sign Out does not say that a draft has not reached the service", subject)
            self.check(not drafts(), "the draft reached the service while it was out of reach")
        finally:
            self.service_reachable(True)
        # The waiting upload goes out once the service answers again, once.
        arrived = self.screen.wait(drafts, 150, step=2)
        self.check(arrived, f"once the service was back, \"{subject}\" did not reach Drafts")
        time.sleep(5)  # a second copy would be there by now
        self.check(len(drafts()) == 1, f"the service's Drafts hold \"{subject}\" {len(drafts())} times")
        self.figure("offline draft: named by Sign Out, kept by Cancel, in Drafts once")

    # ---- the calendar's windows across a sign-out
    def detail_gone_after_sign_out(self):
        from .calendar_readonly_steps import PLANNING
        self.need("sign in through the login window")
        self.open_planning_detail()
        self.picture("detail-before-sign-out")
        login = self.sign_out_to_login()
        gone = self.screen.wait(lambda: self.planning_detail_window() is None, 10)
        self.picture("detail-gone-after-sign-out")
        try:
            self.check(gone, f"the detail of {PLANNING} is still shown over the login window")
        finally:
            self.type_sign_in(login)

    def navigator_calendar_page(self, win):
        """The navigator window's Calendar page: its folder list and week."""
        button = self.screen.wait(lambda: self.screen.find(win, name="Calendar", pred=lambda n: S.role_of(n) in (
            pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX)), 15)
        self.check(button, "the navigator has no Calendar button")
        self.screen.click(button)
        grid = self.screen.wait(lambda: self.calendar_node(win, "Week grid"), 15)
        folders = self.screen.wait(lambda: self.calendar_node(win, "Calendars"), 15)
        self.check(grid and folders, "the navigator's Calendar page shows no folders or week")
        return grid, folders

    def navigator_calendar_follows_bob(self):
        from .story import MAIN_TITLE
        from .world import BOB
        self.need("sign in through the login window")
        as_bob = False
        try:
            win = self.window_form("navigator")
            self.check(win, "the navigator window did not open")
            grid, folders = self.navigator_calendar_page(win)
            rows = lambda: [S.name_of(n) for n, _ in S.walk(folders, max_rows=40) if S.name_of(n)]
            demo_rows = self.screen.wait(lambda: "Bob's calendar" in rows() and rows(), 30) or rows()
            self.check("Bob's calendar" in demo_rows, f"demo's navigator calendar lists {demo_rows}")
            login = self.sign_out_to_login()
            as_bob = True
            self.type_sign_in(login, email=BOB, secret=self.bob_password())
            win = self.screen.wait(lambda: self.screen.window(name=MAIN_TITLE, description=BOB), 60)
            self.check(win, "signing in as bob opened no window of his")
            grid, folders = self.navigator_calendar_page(win)
            listed = self.screen.wait(lambda: "My calendar" in rows() and rows(), 30) or rows()
            time.sleep(1.0)
            week = self.calendar_shown(grid)
            self.picture("navigator-calendar-bob")
            self.check("My calendar" in listed, f"bob's navigator calendar lists {listed}, not his own calendar")
            self.check("Bob's calendar" not in listed, f"bob's navigator calendar still lists demo's: {listed}")
            self.check("Night deploy" not in week, f"bob's navigator week shows demo's events: {week!r}")
        finally:
            # The story goes on as demo, in the skeleton form.
            if as_bob and self.screen.window(name=MAIN_TITLE, description=BOB):
                login = self.sign_out_to_login()
                self.type_sign_in(login)
            self.window_form("skeleton")

    # ---- a second start before any sign-in
    def x_stack(self):
        """The ids of the display's top windows, bottom first."""
        from Xlib import display as xdisplay
        d = xdisplay.Display(self.world.env.get("DISPLAY"))
        try:
            return [w.id for w in d.screen().root.query_tree().children]
        finally:
            d.close()

    def x_window(self, *search):
        found = self.screen.xdo("search", "--onlyvisible", *search)
        ids = [int(w) for w in found.stdout.split()]
        return ids[-1] if ids else None

    def second_start_raises_login(self):
        import signal
        import subprocess
        from .story import LOGIN_TITLE, MAIN_TITLE
        self.need("sign in through the login window")
        self.ensure_running()
        # A run that starts signed out: Sign Out, then the program again.
        self.sign_out_to_login()
        self.world.kill_program(signal.SIGTERM, timeout=20)
        self.world.start_program()
        login = self.login_window(60)
        self.check(login, "the program started signed out shows no login window")
        time.sleep(1.0)
        cover = subprocess.Popen(["xmessage", "-geometry", "1280x800+0+0", "-name", "login-cover",
                                  "Another program's window"], env=self.world.env)
        try:
            covering = self.screen.wait(lambda: self.x_window("--name", "^xmessage$|login-cover"), 10)
            login_id = self.x_window("--name", "^" + LOGIN_TITLE + "$")
            self.check(covering and login_id, "the covering window or the login window has no X window")
            stack = self.x_stack()
            self.check(stack.index(covering) > stack.index(login_id), "the login window is not behind the other window")
            self.picture("login-covered")
            second = subprocess.run([self.world.program, "--settings", self.world.settings],
                                    env=self.world.program_env(), stdin=subprocess.DEVNULL, capture_output=True,
                                    text=True, timeout=60)
            self.check(second.returncode == 0, f"the second start ended with {second.returncode}")

            def in_front():
                stack = self.x_stack()
                return covering in stack and login_id in stack and stack.index(login_id) > stack.index(covering)

            raised = self.screen.wait(in_front, 10)
            self.picture("login-brought-forward")
            self.check(raised, "a second start left the login window behind the other window")
        finally:
            cover.terminate()
            cover.wait(10)
        win = self.type_sign_in(login)
        self.check(win and S.name_of(win) == MAIN_TITLE, "signing in again showed no main window")

    # ---- a navigation key recorded twice
    def shortcut_taken_is_refused(self):
        from .story import MAIN_TITLE
        self.need("sign in through the login window")
        win = self.home()
        self.screen.click(self.menu_bar_item("Quenrak", "Preferences"))
        prefs = self.screen.wait(lambda: self.screen.window(name="Preferences"), 20)
        self.check(prefs, "the preferences window did not open")
        try:
            pane = self.screen.wait(lambda: self.screen.find(prefs, name="Shortcut", pred=lambda n: S.role_of(n) in (
                pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX)), 10)
            self.check(pane, "the preferences show no Shortcut pane")
            self.screen.click(pane)
            recorder = self.screen.wait(lambda: self.screen.find(
                prefs, pred=lambda n: S.name_of(n) == "Go to mail" and S.role_of(n) != pyatspi.ROLE_LABEL
                and S.showing(n)), 10)
            self.check(recorder, "the Shortcut pane has no Go to mail recorder")
            self.screen.click(recorder)
            self.screen.key("ctrl+n")
            time.sleep(1.6)  # the recorder ends its recording after a second without keys
            # The refusal is a sheet over the preferences, with its reason.
            sheet = self.screen.wait(lambda: self.question_window("already used"), 5)
            self.picture("shortcut-refused")
            self.check(sheet, "recording Ctrl+N for Go to mail was not refused")
            ok = self.screen.find(sheet, "button", "OK")
            self.check(ok, "the refusal offers no OK")
            self.screen.press(ok)
            self.check(self.screen.wait(lambda: self.question_window("already used") is None, 5),
                       "the refusal stayed after OK")
        finally:
            self.screen.close_window(prefs)
        self.screen.wait(lambda: self.screen.window(name="Preferences") is None, 10)
        # Both keys still do what they did.
        self.screen.focus_window(win)
        before = len(self.compose_windows())
        self.screen.key("ctrl+n")
        compose = self.new_window(before, 15)
        self.check(compose, "Ctrl+N opened no new mail after the refused recording")
        self.discard(compose)
        self.screen.focus_window(win)
        self.screen.key("ctrl+2")
        self.check(self.screen.wait(lambda: self.calendar_node(win, "Week grid"), 15), "Ctrl+2 showed no calendar")
        self.screen.key("ctrl+1")
        self.check(self.screen.wait(lambda: self.screen.find(win, "button", "Compose"), 10),
                   "Ctrl+1 did not go back to the mail page")
        self.check(self.screen.window(name=MAIN_TITLE), "the main window is gone")

    # ---- a desktop notice clicked
    def start_clicking_notices(self):
        """The clicking notification server on the run's session bus; its
        process and the file of the notices it was given."""
        path = os.path.join(self.world.work, "notices.jsonl")
        open(path, "w").close()
        server = subprocess.Popen(["/usr/bin/python3", "-c", CLICKING_NOTICE_SERVER, path], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=dict(self.world.env),
                                  text=True)
        self.check(server.stdout.readline().strip() == "ready", "the stand-in notification server did not start")
        return server, path

    @staticmethod
    def notices(path):
        with open(path, errors="replace") as f:
            return [json.loads(line) for line in f if line.strip()]

    def deliver_reply(self, folder_id):
        """One new reply filed in the folder, joining its conversation whose
        newest mail is oldest; the conversation's id."""
        query = urllib.parse.urlencode({"account": DEMO, "folder": folder_id, "count": 1, "replies": 1})
        with urllib.request.urlopen(f"{self.world.service_url}/api/_test/deliver_mails?{query}", timeout=30) as r:
            answer = json.loads(r.read())
        self.check(answer.get("filed") == 1 and len(answer.get("replied", [])) == 1, f"the service filed {answer}")
        return answer["replied"][0]

    def program_started_ms(self):
        """When the running program started, in milliseconds since 1970."""
        with open(f"/proc/{self.world.app.pid}/stat") as f:
            after_name = f.read().rsplit(")", 1)[1].split()
        with open("/proc/stat") as f:
            boot = next(int(line.split()[1]) for line in f if line.startswith("btime "))
        return int((boot + int(after_name[19]) / os.sysconf("SC_CLK_TCK")) * 1000)

    def wait_for_push(self):
        """Waits until the running program has its push subscription open: a
        mail filed before that may be older than the program's start, which
        the program tells the desktop nothing of."""
        started = self.program_started_ms()
        opened = self.screen.wait(lambda: any(r.get("path") == "subscribe/v1" and r.get("ms", 0) >= started
                                              for r in self.service.requests()), 30)
        self.check(opened, "the program's push subscription did not open within 30 s of its start")
        time.sleep(1)

    def notice_click_opens_conversation(self):
        self.need("the inbox lists its conversations")
        # Imported here: story imports this module for its mixin.
        from .story import document_text, plain_text, shown_documents, _same_body
        win = self.home()
        self.wait_for_push()
        inbox = self.service.folder("Inbox")
        self.check(inbox, "the service holds no Inbox")
        server, path = self.start_clicking_notices()
        reader = None
        try:
            # Counted, as elsewhere: the proxies' ids are no identity (a freed
            # proxy's id is soon another's).
            before = len(self.compose_windows())
            conversation = self.deliver_reply(inbox["id"])
            mails = [m for m in self.service.folder("Inbox", bodies=True)["mails"] if m.get("sessionId") == conversation]
            reply = max(mails, key=lambda m: m.get("date", 0))
            subject = reply.get("subject", "")
            self.check(len(mails) >= 2, f"the reply's conversation holds {len(mails)} inbox mail(s), not two or more")

            def noticed():
                return next((n for n in self.notices(path) if subject in n["body"]), None)

            # The service's notice of the change starts the sync; while the
            # push stream is not open Refresh does.
            notice = self.screen.wait(noticed, 30)
            if notice is None:
                refresh = self.screen.find(win, "button", "Refresh")
                if refresh is not None:
                    self.screen.press(refresh)
                notice = self.screen.wait(noticed, 30)
            self.check(notice, f"no desktop notice names \"{subject}\": {self.notices(path)[-3:]}")
            self.figure(f"notice {notice['id']}: {notice['summary']!r} / {notice['body']!r}, "
                        f"actions {notice['actions']}")
            self.check("default" in notice["actions"][::2], f"the notice offers no default action: {notice['actions']}")
            # Clicked where the desktop shows it, on its body.
            server.stdin.write(f"click {notice['id']} default\n")
            server.stdin.flush()
            reader = self.new_window(before, 20)
            self.check(reader, "the click on the notice opened no reading window; the program shows "
                               f"{[(S.name_of(w), S.showing(w)) for w in self.screen.windows()]}")
            expected = sorted({plain_text(m.get("bodyHTML"), m.get("bodyPlain")) for m in mails})

            def read():
                return [t for t in (document_text(d) for d in shown_documents(reader)) if t]

            def whole():
                texts = read()
                return texts if all(any(_same_body(e, t) for t in texts) for e in expected) else None

            texts = self.screen.wait(whole, 30) or read()
            time.sleep(1.5)
            self.picture("notice-conversation-window")
            missing = [e for e in expected if not any(_same_body(e, t) for t in texts)]
            self.figure(f"the reading window shows {len(texts)} bodies of the conversation's {len(expected)}")
            self.check(not missing, f"the reading window leaves out {len(missing)} of the conversation's "
                                    f"{len(expected)} mails: it shows {texts}; missing {missing}")
        finally:
            if reader is not None:
                self.screen.close_window(reader)
            try:
                server.stdin.close()
            except OSError:
                pass
            server.terminate()
            try:
                server.wait(5)
            except subprocess.TimeoutExpired:
                server.kill()
