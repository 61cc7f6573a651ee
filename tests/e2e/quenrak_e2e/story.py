"""The user's story: each step does what a user does and checks one thing,
from the window (the accessibility bus, pictures) or from the service (its
request log and mailbox state)."""

import html
import os
import re
import shutil
import signal
import subprocess
import time
import traceback

import pyatspi

from . import screen as S
from .known_failures import KNOWN_FAILURES
from .world import BOB, DEMO, Service

LOGIN_TITLE = "Sign In to Quenrak"
MAIN_PREFIX = "Quenrak - "
DEMO_FOLDERS = ["Inbox", "Drafts", "Sent", "Trash", "Spam", "Work", "Projects", "Archive 2025"]
DEMO_TAGS = ["Work", "Family", "Travel"]
CONVERSATION = "Quarterly plan"
# Roles an unnamed node of which a user could not tell apart.
MUST_BE_NAMED = {pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
                 pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_CHECK_MENU_ITEM, pyatspi.ROLE_RADIO_MENU_ITEM,
                 pyatspi.ROLE_MENU, pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_RADIO_BUTTON,
                 pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT}


class Skip(Exception):
    """The step cannot run: a step it needs did not pass."""


def plain_text(body_html=None, body_plain=None):
    """A mail body as a reader reads it: the text, its paragraphs' spaces
    folded."""
    if body_html is not None:
        text = re.sub(r"(?is)<(script|style)\b.*?</\1>", " ", body_html)
        text = re.sub(r"(?i)<br\s*/?>|</p>|</div>|<p\b[^>]*>", "\n", text)
        text = re.sub(r"<[^>]+>", " ", text)
        text = html.unescape(text)
    else:
        text = body_plain or ""
    return " ".join(text.split())


def document_text(node):
    """The text of a web document as its accessibility tree reads it."""
    parts = []
    for child, _ in S.walk(node, max_rows=400):
        role = S.role_of(child)
        if role in (pyatspi.ROLE_LABEL, pyatspi.ROLE_STATIC, pyatspi.ROLE_TEXT) or \
                (role == pyatspi.ROLE_LINK and not S.children(child)):
            name = S.name_of(child)
            if name:
                parts.append(name)
            elif role == pyatspi.ROLE_TEXT:
                parts.append(S.text_of(child))
    return " ".join(" ".join(parts).split())


def shown_documents(node, depth=0):
    """The web documents under `node` whose widgets are shown: a hidden
    widget's subtree is left out (a page's own nodes keep saying they are
    showing when the widget that holds them is hidden)."""
    if depth > 30 or not S.showing(node):
        return []
    if S.role_of(node) == pyatspi.ROLE_DOCUMENT_WEB:
        return [node]
    out = []
    for child in S.children(node)[:40]:
        out += shown_documents(child, depth + 1)
    return out


class Story:
    def __init__(self, world, screen, timing_checked=True, log=print):
        self.world = world
        self.screen = screen
        self.service = Service(world)
        self.timing_checked = timing_checked
        self.log = log
        self.results = []  # (name, outcome, detail)
        self.passed = set()
        self.shot_number = 0
        self.failures_dir = os.path.join(world.work, "failures")
        self.figures = []

    # ---- the runner
    def picture(self, name):
        self.shot_number += 1
        return self.screen.shot(f"{self.shot_number:02d}-{name}")

    def figure(self, text):
        self.figures.append(text)
        self.log(f"  figure: {text}")

    def need(self, *steps):
        for step in steps:
            if step not in self.passed:
                raise Skip(f"needs \"{step}\"")

    def run_step(self, name, fn):
        known = KNOWN_FAILURES.get(name)
        started = time.monotonic()
        try:
            fn()
        except Skip as skip:
            self.results.append((name, "skipped", str(skip)))
            self.log(f"SKIP {name}: {skip}")
            return
        except Exception as error:  # a failed check or a vanished node
            detail = f"{type(error).__name__}: {error}"
            if not isinstance(error, AssertionError):
                detail += "\n" + traceback.format_exc(limit=4)
            self.keep_evidence(name)
            if known:
                self.results.append((name, "known", f"[{known}] {detail}"))
                self.log(f"KNOWN {name} [{known}]: {detail.splitlines()[0]}")
            else:
                self.results.append((name, "failed", detail))
                self.log(f"FAIL {name}: {detail}")
            return
        took = time.monotonic() - started
        self.passed.add(name)
        if known:
            self.results.append((name, "failed", f"listed as a known failure of {known}, but it passes: "
                                                 "take it off the list"))
            self.log(f"FAIL {name}: passes, but is listed as a known failure of {known}")
        else:
            self.results.append((name, "passed", ""))
            self.log(f"ok   {name} ({took:.1f} s)")

    def keep_evidence(self, name):
        os.makedirs(self.failures_dir, exist_ok=True)
        safe_name = re.sub(r"[^a-z0-9-]+", "-", name.lower())
        try:
            self.screen.shot(os.path.join(self.failures_dir, safe_name + ".png"))
        except Exception as error:
            self.log(f"  (no picture: {error})")
        for src in (self.world.app_log, os.path.join(self.world.work, "service.log")):
            if os.path.exists(src):
                shutil.copy(src, os.path.join(self.failures_dir, os.path.basename(src)))

    def check(self, condition, message):
        if not condition:
            raise AssertionError(message)

    # ---- what the window shows
    def main_window(self, timeout=10):
        win = self.screen.wait(lambda: self.screen.window(contains=MAIN_PREFIX), timeout)
        if not win:
            raise AssertionError("no main window is shown")
        return win

    def named_list(self, win, name):
        return self.screen.find(win, "list", name=name) or self.screen.find(win, "tree", name=name)

    def window_lists(self, win):
        """The window's lists, found once per window: a walk of the whole
        window is slow."""
        cached = getattr(self, "_lists", None)
        if cached and cached[0] == win and all(S.showing(n) for n in cached[1]):
            return cached[1]
        found = self.screen.find_all(win, "list")
        self._lists = (win, found)
        return found

    def sidebar(self, win):
        for node in self.window_lists(win):
            names = [S.name_of(c) for c in S.children(node)[:40]]
            if "Inbox" in names and "Sent" in names:
                return node
        self._lists = None
        return None

    def mail_list(self, win):
        """The middle list: the one that is neither the sidebar nor a menu."""
        side = self.sidebar(win)
        for node in self.window_lists(win):
            if side is not None and node == side:
                continue
            return node
        self._lists = None
        raise AssertionError("no mail list is shown")

    def rows(self, node, limit=200):
        return [c for c in S.children(node)[:limit] if S.role_of(c) in (pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TREE_ITEM,
                                                                          pyatspi.ROLE_TABLE_CELL)]

    def row_named(self, node, contains):
        for row in self.rows(node):
            if contains.lower() in S.name_of(row).lower():
                return row
        return None

    def select_folder(self, name):
        win = self.main_window()
        side = self.sidebar(win)
        self.check(side is not None, "the sidebar is not shown")
        row = None
        for child in S.children(side):
            if S.name_of(child) == name:
                row = child
                break
        self.check(row is not None, f"the sidebar has no \"{name}\"")
        self.screen.click(row)
        return row

    def home(self):
        """Back where a user starts from: no menu or drop-down open, no mail
        being written, the main window in front."""
        win = self.main_window()
        self.screen.key("Escape")
        self.screen.key("Escape")
        for compose in self.compose_windows():
            self.discard(compose)
        self.screen.focus_window(win)
        return win

    def discard(self, compose):
        """Closes a window as its close button does and, if it asks whether
        to keep the mail, answers no."""
        count = len(self.compose_windows())
        self.screen.close_window(compose)
        if self.screen.wait(lambda: len(self.compose_windows()) < count, 3):
            return
        for win in self.screen.windows():
            answer = self.screen.find(win, "button", pred=lambda n: S.name_of(n) in
                                      ("Don't Save", "Discard", "Delete", "Do not save"))
            if answer is not None:
                self.screen.press(answer)
                break
        self.screen.wait(lambda: len(self.compose_windows()) < count, 5)

    def new_window(self, count_before, timeout=15):
        """The compose or reading window that opened after there were
        `count_before` of them."""
        return self.screen.wait(lambda: (lambda ws: ws[-1] if len(ws) > count_before else None)(
            self.compose_windows()), timeout)

    def reading_pane(self, win):
        """The node above both columns of the reading pane: the parent of the
        scroll pane a shown document lies in."""
        documents = self.reading_documents(win)
        self.check(documents, "the reader shows no document")
        node = documents[0]
        for _ in range(30):
            node = S.safe(lambda: node.parent)
            if node is None:
                break
            if S.role_of(node) == pyatspi.ROLE_SCROLL_PANE:
                return S.safe(lambda: node.parent) or node
        return win

    def reading_documents(self, win):
        return shown_documents(win)

    # ---- the steps
    def steps(self):
        return [
            ("sign in through the login window", self.sign_in),
            ("the sidebar lists the demo's folders", self.sidebar_folders),
            ("the sidebar lists the demo's three tags", self.sidebar_tags),
            ("the inbox lists its conversations", self.inbox_lists),
            ("a click on a conversation shows its mails' bodies", self.open_conversation),
            ("Show images shows a mail's held-back pictures", self.show_images),
            ("a click on a second conversation never shows another mail's body", self.open_second_conversation),
            ("R opens a reply titled Re: once", self.reply_key),
            ("Ctrl+Shift+Return sends the reply, once, to Sent and the recipient", self.send_reply),
            ("the Sent folder lists the mail just sent", self.sent_lists_it),
            ("a sent reply says Mail sent in a toast", self.sent_toast),
            ("Delete moves the selected conversation to Trash", self.delete_key),
            ("the context menu's Move to moves a conversation to Work", self.move_to_work),
            ("the empty Spam folder says so and the reading pane shows nothing", self.empty_spam),
            ("the list's search finds budget", self.search_budget),
            ("the list's search says there is none for xylophone", self.search_none),
            ("Find opens the quick search, which lists what it finds", self.quick_search),
            ("the Contacts page opens from its button", self.contacts_page),
            ("Compose opens a new mail window", self.compose_new),
            ("the preferences open on each pane", self.preferences),
            ("every control of the windows has a name", self.all_named),
            ("the idle program takes under 10% of a core", self.idle_cpu),
            ("SIGKILL and a plain start show the same mailbox", self.kill_and_restart),
            ("a mail being written comes back after SIGKILL", self.unsent_restored),
            ("SIGTERM ends the program with no crash report", self.sigterm),
            ("Sign out returns to the login window", self.sign_out),
            ("Ctrl+Q quits", self.ctrl_q),
            ("closing the main window keeps the program, and a second start shows the window again",
             self.close_and_start_again),
            ("a second start with an .eml file opens it in a reading window", self.open_eml),
            ("the English interface shows no Chinese text of its own and no NULL", self.english_only),
            # The calendar page: week and month views, folders.
            ("Ctrl+2 shows this week with demo's and bob's events", self.calendar_week),
            ("the Month button shows the month", self.calendar_month),
            ("a crowded day's overflow lists its hidden events", self.calendar_month_more),
            ("a folder's colour menu recolours its events", self.calendar_colour),
            ("unchecking bob's calendar hides its events", self.calendar_hidden),
            ("a week without events shows the grid and the hours only", self.calendar_week_empty),
            ("the navigator window's Calendar page shows the folders and the week", self.navigator_calendar),
        ]

    # ---- the calendar page
    def calendar_button(self, win, name):
        return self.screen.find(win, name=name, pred=lambda n: S.role_of(n) in
                                (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX))

    def calendar_node(self, win, name):
        return self.screen.find(win, name=name, max_rows=400)

    def calendar_shown(self, node):
        return S.safe(lambda: node.description, "") or ""

    def calendar_week(self):
        self.need("sign in through the login window")
        win = self.home()
        self.screen.key("ctrl+2")
        grid = self.screen.wait(lambda: self.calendar_node(win, "Week grid"), 15)
        self.check(grid, "Ctrl+2 shows no week grid")
        wanted = ("Night deploy", "Bob: training", "Bob: dentist")
        shown = self.screen.wait(lambda: all(w in self.calendar_shown(grid) for w in wanted) and
                                 self.calendar_shown(grid), 60)
        time.sleep(0.5)
        self.picture("calendar-week")
        self.check(shown, f"the week shows {self.calendar_shown(grid)!r}, not all of {wanted}")
        unnamed = self.unnamed(win)
        self.check(not unnamed, "unnamed controls on the calendar page: " + ", ".join(unnamed[:6]))

    def calendar_month(self):
        self.need("Ctrl+2 shows this week with demo's and bob's events")
        win = self.home()
        month = self.calendar_button(win, "Month")
        self.check(month, "no Month button")
        self.screen.press(month)
        view = self.screen.wait(lambda: self.calendar_node(win, "Month grid"), 10)
        time.sleep(0.5)
        self.picture("calendar-month")
        self.check(view and "Night deploy" in self.calendar_shown(view), "the month shows no demo event")

    def calendar_month_more(self):
        self.need("the Month button shows the month")
        win = self.home()
        # Next Tuesday lies in this month's grid or the next's.
        for _ in range(2):
            view = self.calendar_node(win, "Month grid")
            if view and "Retro" in self.calendar_shown(view) and "Design sync" in self.calendar_shown(view):
                break
            self.screen.press(self.calendar_button(win, "Next"))
            time.sleep(1)
        today = time.localtime()
        # Days to next week's Tuesday from today (weeks start on Sunday here,
        # on Monday in the service: its "next Tuesday" is the Tuesday after
        # the coming Monday).
        days_to_monday = (7 - today.tm_wday) % 7 or 7
        tuesday = time.localtime(time.mktime(today) + (days_to_monday + 1) * 86400)
        sunday = time.strftime("%Y-%m-%d", time.localtime(time.mktime(tuesday) - 2 * 86400))
        shown_month = self.calendar_shown(self.calendar_node(win, "Month grid") or win)
        grid = self.calendar_node(win, "Month grid")
        week = self.screen.find(grid, pred=lambda n: S.safe(lambda: n.description, "") == sunday, max_rows=400)
        self.check(week, f"no week row of {sunday}")
        x, y, w, h = S.extents(week)
        column = w / 7
        self.screen.click_at(int(x + 2 * column + column / 2), int(y + h - 6))
        listed = self.screen.wait(lambda: self.calendar_node(win, "Hidden events"), 5)
        hidden = self.calendar_shown(listed) if listed else ""
        time.sleep(0.4)
        self.picture("calendar-month-more")
        self.screen.key("Escape")
        self.check(listed, f"no overflow list opened (month shows {shown_month!r})")
        self.check(hidden.split("; ") == ["Hiring panel", "Vendor demo", "Retro"],
                   f"the overflow lists {hidden!r}, not next Tuesday's last three by start")

    def calendar_colour(self):
        self.need("Ctrl+2 shows this week with demo's and bob's events")
        win = self.home()
        tree = self.calendar_node(win, "Calendars")
        self.check(tree, "no folder list")
        row = self.screen.find(tree, name="My calendar")
        self.check(row, "no My calendar row")
        before = S.safe(lambda: row.description, "")
        self.screen.click(row, button=3)
        time.sleep(0.8)
        self.picture("calendar-colour")
        # The chooser's keyboard starts on the first swatch: Tab to the second, Space.
        self.screen.key("Tab", "space")
        wanted = "#e74936"
        recoloured = self.screen.wait(lambda: S.safe(lambda: self.screen.find(
            self.calendar_node(win, "Calendars"), name="My calendar").description, "") == wanted, 5)
        self.check(recoloured, f"My calendar's colour is {before!r}, not the second swatch's {wanted}")
        kept = self.screen.wait(lambda: S.has_state(self.screen.find(self.calendar_node(win, "Calendars"),
                                                                     name="My calendar"), pyatspi.STATE_SELECTED), 5)
        self.check(kept, "the recoloured folder's row is no longer selected")

    def calendar_hidden(self):
        self.need("Ctrl+2 shows this week with demo's and bob's events")
        win = self.home()
        week = self.calendar_button(win, "Week")
        if week:
            self.screen.press(week)
        self.screen.press(self.calendar_button(win, "Today"))
        grid = self.calendar_node(win, "Week grid")
        self.check(self.screen.wait(lambda: grid and "Bob:" in self.calendar_shown(grid), 10),
                   "this week shows none of bob's events to hide")
        tree = self.calendar_node(win, "Calendars")
        row = self.screen.find(tree, name="Bob's calendar")
        self.check(row, "no Bob's calendar row")
        self.screen.click(row)
        self.screen.key("space")
        gone = self.screen.wait(lambda: grid and "Bob:" not in self.calendar_shown(grid), 10)
        time.sleep(0.4)
        self.picture("calendar-hidden")
        self.screen.key("space")
        self.check(gone, f"bob's events still show: {self.calendar_shown(grid)!r}")

    def calendar_week_empty(self):
        self.need("Ctrl+2 shows this week with demo's and bob's events")
        win = self.home()
        week = self.calendar_button(win, "Week")
        if week:
            self.screen.press(week)
        grid = self.calendar_node(win, "Week grid")
        nxt = self.calendar_button(win, "Next")
        self.check(grid and nxt, "no week grid or Next button")
        for _ in range(6):
            self.screen.press(nxt)
            time.sleep(0.3)
        empty = self.screen.wait(lambda: self.calendar_shown(grid) == "", 10)
        time.sleep(0.4)
        self.picture("calendar-week-empty")
        today = self.calendar_button(win, "Today")
        if today:
            self.screen.press(today)
        self.check(empty, f"six weeks on the week still shows {self.calendar_shown(grid)!r}")

    def window_form(self, form):
        """Writes the stored window form (as the developer menu's switch
        does) and starts the program again in it."""
        config = self.world.program_env().get("XDG_CONFIG_HOME", "")
        stores = [os.path.join(root, "settings.ini") for root, _, files in os.walk(config) if "settings.ini" in files]
        self.check(stores, f"no settings store under {config}")
        self.world.kill_program(signal.SIGTERM)
        key = "UISetting.values.mainWindowForm"
        for store in stores:
            with open(store, encoding="utf-8") as f:
                lines = [line for line in f.read().splitlines() if not line.startswith(key + "=")]
            if "[General]" not in lines:
                lines.insert(0, "[General]")
            lines.insert(lines.index("[General]") + 1, f"{key}={form}")
            with open(store, "w", encoding="utf-8") as f:
                f.write("\n".join(lines) + "\n")
        self.world.start_program()
        return self.screen.wait(lambda: self.screen.window(contains=MAIN_PREFIX), 30)

    def navigator_calendar(self):
        self.need("Ctrl+2 shows this week with demo's and bob's events")
        try:
            win = self.window_form("navigator")
            self.check(win, "the navigator window did not open")
            button = self.screen.wait(lambda: self.screen.find(win, name="Calendar", pred=lambda n: S.role_of(n) in
                                                               (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON,
                                                                pyatspi.ROLE_CHECK_BOX)), 15)
            self.check(button, "the navigator has no Calendar button")
            self.screen.click(button)
            grid = self.screen.wait(lambda: self.calendar_node(win, "Week grid"), 15)
            tree = self.calendar_node(win, "Calendars")
            shown = self.screen.wait(lambda: grid and "Night deploy" in self.calendar_shown(grid), 30)
            time.sleep(0.5)
            self.picture("navigator-calendar")
            self.check(grid and tree, "the navigator's Calendar page shows no folders or week")
            self.check(shown, f"the navigator's week shows {self.calendar_shown(grid)!r}")
        finally:
            self.window_form("skeleton")

    def sign_in(self):
        self.world.start_program()
        win = self.screen.wait(lambda: self.screen.window(name=LOGIN_TITLE), 60)
        self.check(win, "the login window did not open")
        field = self.screen.wait(lambda: self.screen.find(win, "text"), 10)
        self.check(field, "the login window has no address field")
        self.screen.focus_window(win)
        self.screen.click(field)
        self.screen.type(self.world.email)
        go = self.screen.wait(lambda: self.screen.find(win, "button", "Continue",
                                                       pred=lambda n: S.has_state(n, pyatspi.STATE_ENABLED)), 10)
        self.check(go, "Continue did not become enabled after typing the address")
        self.picture("login-account")
        self.screen.press(go)
        password = self.screen.wait(lambda: self.screen.find(win, pyatspi.ROLE_PASSWORD_TEXT), 20)
        self.check(password, "the password field did not appear")
        self.screen.click(password)
        self.screen.type(self.world.password)
        self.picture("login-password")
        self.screen.key("Return")
        self.main_window(60)

    def sidebar_folders(self):
        self.need("sign in through the login window")
        win = self.main_window()
        side = self.screen.wait(lambda: self.sidebar(win), 30)
        self.check(side is not None, "no sidebar with Inbox and Sent appeared")
        names = self.screen.wait(lambda: (lambda n: n if all(f in n for f in DEMO_FOLDERS) else None)(
            [S.name_of(c) for c in S.children(side)]), 30) or [S.name_of(c) for c in S.children(side)]
        missing = [f for f in DEMO_FOLDERS if f not in names]
        self.check(not missing, f"the sidebar lacks {missing}; it lists {names}")

    def sidebar_tags(self):
        self.need("the sidebar lists the demo's folders")
        win = self.main_window()
        side = self.sidebar(win)

        def tags():
            names = [S.name_of(c) for c in S.children(side)]
            if "Tags" not in names:
                return None
            after = names[names.index("Tags") + 1:]
            return after if all(t in after for t in DEMO_TAGS) else None

        found = self.screen.wait(tags, 20)
        names = [S.name_of(c) for c in S.children(side)]
        self.check(found, f"the Tags section lacks the demo's tags {DEMO_TAGS}; the sidebar lists {names}")

    def inbox_lists(self):
        self.need("the sidebar lists the demo's folders")
        win = self.main_window()
        listing = self.screen.wait(lambda: self.row_named(self.mail_list(win), CONVERSATION) and self.mail_list(win), 30)
        self.check(listing, f"the inbox does not list \"{CONVERSATION}\"")
        rows = self.rows(listing)
        self.check(len(rows) >= 5, f"the inbox lists {len(rows)} rows")
        unnamed = [i for i, r in enumerate(rows[:30]) if not S.name_of(r)]
        self.check(not unnamed, f"rows {unnamed} of the mail list have no name")
        self.picture("main-window")

    def service_mails(self, subject, account=DEMO):
        """The account's mails of that subject, replies ("Re: ...") included."""
        state = self.service.state(account, bodies=True)
        out = []
        for folder in state["folders"]:
            for mail in folder["mails"]:
                if _bare_subject(mail.get("subject", "")) == _bare_subject(subject):
                    out.append((folder["name"], mail))
        return out

    def choose_row(self, win, subject):
        """Clicks the list's row of that subject until it is the selected one:
        rows still arriving can move it between a look and a click."""
        for _ in range(4):
            row = self.screen.wait(lambda: self.row_named(self.mail_list(win), subject), 10)
            self.check(row is not None, f"no row \"{subject}\"")
            self.screen.click(row)
            chosen = self.screen.wait(lambda: any(subject.lower() in S.name_of(r).lower() and
                                                  S.has_state(r, pyatspi.STATE_SELECTED)
                                                  for r in self.rows(self.mail_list(win))), 3)
            if chosen:
                return row
        raise AssertionError(f"a click on \"{subject}\" does not select it")

    def open_conversation(self):
        self.need("the inbox lists its conversations")
        win = self.home()
        self.choose_row(win, CONVERSATION)
        expected = sorted({plain_text(m.get("bodyHTML"), m.get("bodyPlain"))
                           for folder, m in self.service_mails(CONVERSATION) if folder == "Inbox"})
        self.check(expected, "the service holds no inbox mail of the conversation")

        def read():
            return [t for t in (document_text(d) for d in self.reading_documents(win)) if t]

        def settled():
            # Every mail's own body, and nothing of another mail's.
            texts = read()
            if all(any(_same_body(e, t) for t in texts) for e in expected) and \
                    all(any(_same_body(e, t) for e in expected) for t in texts):
                return texts
            return None

        texts = self.screen.wait(settled, 30) or read()
        missing = [e for e in expected if not any(_same_body(e, t) for t in texts)]
        self.check(not missing, f"the reader does not show {len(missing)} of the {len(expected)} bodies; "
                                f"it shows {texts}; missing {missing}")
        foreign = [t for t in texts if not any(_same_body(e, t) for e in expected)]
        self.check(not foreign, f"the reader shows bodies of other mails: {foreign}")
        time.sleep(1.5)
        self.picture("reader-conversation")

    def show_images(self):
        self.need("a click on a conversation shows its mails' bodies")
        win = self.main_window()
        button = self.screen.find(win, "button", "Show images")
        self.check(button, "no mail of the conversation offers to show its images")
        self.screen.press(button)
        gone = self.screen.wait(lambda: not self.screen.find(win, "button", "Show images"), 10)
        self.check(gone, "Show images stayed after it was pressed")
        time.sleep(2)
        self.picture("reader-remote-shown")

    def quick_search(self):
        self.need("the inbox lists its conversations")
        self.home()
        self.screen.click(self.menu_bar_item("Window", "Find"))
        search = self.screen.wait(lambda: next((w for w in self.screen.windows() if S.showing(w) and
                                                self.screen.find(w, "text") is not None and
                                                not S.name_of(w).startswith(MAIN_PREFIX)), None), 20)
        self.check(search, "Find opened no search window")
        field = self.screen.find(search, "text")
        self.screen.click(field)
        self.screen.type("planning")
        found = self.screen.wait(lambda: [r for r in self.screen.find_all(search, "listitem")
                                          if "planning" in S.name_of(r).lower()], 10)
        self.picture("quick-search")
        self.unnamed_in("quick search", search)
        self.screen.key("Escape")
        self.check(found, "the quick search lists nothing named for \"planning\"")

    def contacts_page(self):
        self.need("sign in through the login window")
        win = self.home()
        button = self.screen.find(win, name="Contacts", pred=lambda n: S.role_of(n) in
                                  (pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON))
        self.check(button, "no Contacts button")
        self.screen.click(button)
        page = self.screen.wait(lambda: [d for d in self.reading_documents(win) if document_text(d)], 15)
        time.sleep(1.5)
        self.picture("contacts")
        mail = self.screen.find(win, name="Mail", pred=lambda n: S.role_of(n) in
                                (pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON))
        if mail:
            self.screen.click(mail)
        self.check(page, "the Contacts page shows no page")

    def compose_new(self):
        self.need("sign in through the login window")
        win = self.home()
        button = self.screen.find(win, "button", "Compose")
        self.check(button, "no Compose button")
        count = len(self.compose_windows())
        self.screen.press(button)
        compose = self.new_window(count)
        self.check(compose, "Compose opened no window")
        time.sleep(2)
        self.picture("compose-new")
        self.unnamed_in("compose window", compose)
        # An empty new mail closes without a question.
        self.screen.close_window(compose)
        closed = self.screen.wait(lambda: len(self.compose_windows()) == count, 10)
        self.check(closed, "an empty new mail did not close")
    def open_second_conversation(self):
        self.need("a click on a conversation shows its mails' bodies")
        win = self.main_window()
        row, name = self.first_inbox_conversation()
        subject = self.row_subject(name)
        expected = sorted({plain_text(m.get("bodyHTML"), m.get("bodyPlain"))
                           for folder, m in self.service_mails(subject)} - {""})
        self.check(expected, f"the service holds no mail of \"{subject}\"")

        def own(text):
            return any(_same_body(e, text) or e.startswith(text) for e in expected)

        # The cells' documents are looked for under the reading pane's two
        # columns only: a walk of the whole window takes far longer than a
        # step.
        pane = self.reading_pane(win)
        self.screen.click(row)
        clicked = time.monotonic()
        first_body = None
        foreign = []
        looks = 0
        while time.monotonic() - clicked < 3.0:
            texts = [t for t in (document_text(d) for d in shown_documents(pane)) if t]
            looks += 1
            seen = time.monotonic() - clicked
            foreign += [(round(seen, 2), t[:80]) for t in texts if not own(t)]
            if first_body is None and any(own(t) for t in texts):
                first_body = seen
            time.sleep(max(0.0, 0.05 - (time.monotonic() - clicked - seen)))
        took = time.monotonic() - clicked
        self.figure(f"second conversation: first body's text {first_body * 1000:.0f} ms after the click"
                    if first_body is not None else "second conversation: no body's text within 3 s of the click")
        self.figure(f"second conversation: {looks} looks at the cells' documents in {took:.1f} s")
        self.check(not foreign, f"the reader showed other mails' text: {foreign[:5]}")
        if self.timing_checked:
            self.check(first_body is not None, f"no body of \"{subject}\" was shown within 3 s")
        self.picture("reader-second-conversation")

    def compose_windows(self):
        return [w for w in self.screen.windows()
                if S.showing(w) and not S.name_of(w).startswith(MAIN_PREFIX) and S.name_of(w) not in
                (LOGIN_TITLE, "Offscreen", "")]

    def reply_key(self):
        self.need("a click on a conversation shows its mails' bodies")
        win = self.home()
        self.choose_row(win, CONVERSATION)
        count = len(self.compose_windows())
        self.screen.key("r")
        reply = self.new_window(count)
        self.check(reply, "R opened no window")
        title = S.name_of(reply)
        subject = self.screen.wait(lambda: self.subject_field_text(reply), 10) or title
        self.check(subject.count("Re:") == 1 and subject.endswith(CONVERSATION),
                   f"the reply's subject is \"{subject}\" (title \"{title}\")")
        self.reply_window = reply

    def subject_field_text(self, win):
        for node in self.screen.find_all(win, "text"):
            text = S.text_of(node)
            if CONVERSATION in text:
                return text
        return None

    def send_reply(self):
        self.need("R opens a reply titled Re: once")
        win = self.reply_window
        self.screen.focus_window(win)
        # The conversation's people have no mailbox here: bob, who has, is
        # added to the reply's recipients.
        to = self.screen.find(win, "text", name="To") or self.screen.find(win, name="To")
        self.check(to, "the reply window has no To field")
        self.screen.click(to)
        self.screen.key("End")
        self.screen.type(BOB)
        self.screen.key("Return")
        # The reply's own text goes on the body's first line, above the
        # signature and the quote, where a user clicks to write it.
        body = self.screen.find(win, "document")
        box = S.extents(body) if body is not None else None
        if box:
            self.screen.click_at(box[0] + 40, box[1] + 12)
        self.marker = f"Reply written by the driver {int(time.time())}"
        self.screen.type(self.marker)
        time.sleep(0.5)
        self.picture("compose-reply")
        self.screen.key("ctrl+shift+Return")

        def holding(account, folder_name=None):
            found = []
            for folder in self.service.state(account, bodies=True)["folders"]:
                if folder_name and folder["name"] != folder_name:
                    continue
                found += [m for m in folder["mails"]
                          if self.marker in plain_text(m.get("bodyHTML"), m.get("bodyPlain"))]
            return found

        sent = self.screen.wait(lambda: holding(DEMO, "Sent"), 30)
        self.check(sent, "the service's Sent folder does not hold the reply")
        time.sleep(2)  # a second copy would arrive by now
        sent = holding(DEMO, "Sent")
        self.check(len(sent) == 1, f"the service's Sent folder holds the reply {len(sent)} times")
        received = self.screen.wait(lambda: holding(BOB), 10) or []
        self.check(len(received) == 1, f"bob's mailbox holds the reply {len(received)} times")

    def sent_lists_it(self):
        self.need("Ctrl+Shift+Return sends the reply, once, to Sent and the recipient")
        self.select_folder("Sent")
        win = self.main_window()
        reply = "Re: " + CONVERSATION

        def listed():
            subjects = [self.row_subject(S.name_of(r)) for r in self.rows(self.mail_list(win), 20)]
            return subjects if subjects and subjects[0] == reply else None

        subjects = self.screen.wait(listed, 10) or \
            [self.row_subject(S.name_of(r)) for r in self.rows(self.mail_list(win), 20)]
        self.picture("sent")
        self.select_folder("Inbox")
        self.check(subjects and subjects[0] == reply,
                   f"the Sent folder's newest row is not the reply just sent; it lists {subjects[:6]}")
        self.check(subjects.count(reply) == 1, f"the Sent folder lists the reply {subjects.count(reply)} times")
        twice = sorted({s for s in subjects if subjects.count(s) > 1})
        self.check(not twice, f"the Sent folder lists {twice} more than once")

    def sent_toast(self):
        self.need("a click on a conversation shows its mails' bodies")
        win = self.main_window()
        self.select_folder("Inbox")
        row = self.screen.wait(lambda: self.row_named(self.mail_list(win), CONVERSATION), 10)
        self.check(row, f"the inbox does not list \"{CONVERSATION}\"")
        self.screen.click(row)
        before = {S.name_of(w) for w in self.compose_windows()}
        self.screen.key("r")
        reply = self.screen.wait(lambda: next((w for w in self.compose_windows()
                                               if S.name_of(w) not in before), None), 20)
        self.check(reply, "R opened no reply window")
        self.screen.focus_window(reply)
        body = self.screen.find(reply, "document")
        if body is not None:
            self.screen.click(body)
        self.screen.type(f"A reply for the toast {int(time.time())}")
        self.screen.key("ctrl+shift+Return")
        toast = self.screen.wait(lambda: self.screen.find(self.main_window(), "label", "Mail sent"), 20)
        self.check(toast, "no \"Mail sent\" toast appeared over the main window after the send")
        self.picture("mail-sent-toast")

    def first_inbox_conversation(self):
        """A conversation of the inbox other than the story's own, and its
        subject."""
        win = self.home()
        self.select_folder("Inbox")
        listing = self.screen.wait(lambda: self.mail_list(win), 10)
        for row in self.rows(listing):
            name = S.name_of(row)
            if name and CONVERSATION not in name and "Note to self" not in name:
                return row, name
        raise AssertionError("the inbox lists no other conversation")

    def row_subject(self, name):
        parts = [p.strip() for p in name.split(",")]
        return parts[1] if len(parts) > 1 else name

    def mail_folder_of(self, subject):
        for folder, mail in self.service_mails(subject):
            return folder
        return None

    def delete_key(self):
        self.need("the inbox lists its conversations")
        row, name = self.first_inbox_conversation()
        subject = self.row_subject(name)
        self.screen.click(row)
        self.screen.key("Delete")
        moved = self.screen.wait(lambda: self.mail_folder_of(subject) == "Trash", 10)
        self.check(moved, f"\"{subject}\" is in \"{self.mail_folder_of(subject)}\" on the service, not in Trash")
        win = self.main_window()
        gone = self.screen.wait(lambda: not self.row_named(self.mail_list(win), subject), 10)
        self.check(gone, f"\"{subject}\" is still listed in the inbox")

    def move_to_work(self):
        self.need("the inbox lists its conversations")
        row, name = self.first_inbox_conversation()
        subject = self.row_subject(name)
        self.screen.click(row)
        self.screen.click(row, button=3)
        self.screen.key("Down")
        menu = self.screen.wait(lambda: self.screen.focused_menu(), 5)
        self.check(menu, "the right button opened no menu")
        move = self.screen.find(menu, name="Move to") or self.screen.find(menu, contains="Move")
        self.check(move, "the context menu has no Move to")
        self.screen.click(move)
        self.screen.key("Right")
        work = self.screen.wait(lambda: self.screen.find(self.screen.focused_menu(), name="Work"), 5)
        self.check(work, "Move to offers no folder Work")
        self.screen.click(work)
        moved = self.screen.wait(lambda: self.mail_folder_of(subject) == "Work", 10)
        self.check(moved, f"\"{subject}\" is in \"{self.mail_folder_of(subject)}\" on the service, not in Work")

    def empty_spam(self):
        self.need("a click on a conversation shows its mails' bodies")
        win = self.main_window()
        self.select_folder("Spam")
        said = self.screen.wait(lambda: self.screen.find(win, contains="No mail in this folder"), 15)
        self.check(said, "the empty Spam folder shows no empty text")
        left = self.screen.wait(lambda: not [d for d in self.reading_documents(win)
                                             if S.showing(d) and document_text(d)], 10)
        self.check(left, "the reading pane still shows a mail after switching to the empty Spam folder")
        self.picture("spam-empty")
        self.select_folder("Inbox")

    def menu_bar_item(self, title, item_text):
        """Opens the menu bar's menu `title` and answers its item that holds
        `item_text`."""
        win = self.main_window()
        menu = self.screen.find(win, "menuitem", title)
        self.check(menu, f"no {title} menu")
        self.screen.click(menu)

        def item():
            for popup in S.children(menu):
                for child in S.children(popup):
                    if item_text.lower() in S.name_of(child).lower():
                        return child
            return None

        found = self.screen.wait(item, 5)
        if not found:
            self.screen.key("Escape")
        names = [S.name_of(c) for p in S.children(menu) for c in S.children(p)]
        self.check(found, f"the {title} menu has no \"{item_text}\"; it holds {names}")
        return found

    def search_field(self, win):
        for node in self.screen.find_all(win, "text"):
            if "search" in S.name_of(node).lower():
                return node
        raise AssertionError("the mail list has no named search field")

    def search(self, term):
        win = self.home()
        field = self.search_field(win)
        self.screen.click(field)
        self.screen.key("ctrl+a")
        self.screen.type(term)
        self.screen.key("Return")
        return win

    def search_budget(self):
        self.need("the inbox lists its conversations")
        win = self.search("budget")
        asked = self.screen.wait(lambda: any("search" in r.get("path", "").lower() for r in self.service.requests()), 10)
        self.check(asked, "the search asked the service nothing")
        found = self.screen.wait(lambda: [r for r in self.rows(self.mail_list(win))
                                          if "budget" in S.name_of(r).lower()], 10)
        self.check(found, "the search lists no mail about budget")
        self.picture("list-search")

    def search_none(self):
        self.need("the inbox lists its conversations")
        win = self.search("xylophone")
        said = self.screen.wait(lambda: self.screen.find(win, contains="no result"), 10) or \
            self.screen.find(win, contains="No mail")
        field = self.search_field(win)
        self.screen.click(field)
        self.screen.key("ctrl+a", "BackSpace", "Escape")
        self.check(said, "the search for xylophone says nothing")

    def preferences(self):
        self.need("sign in through the login window")
        self.home()
        self.screen.click(self.menu_bar_item("Quenrak", "Preferences"))
        prefs = self.screen.wait(lambda: self.screen.window(name="Preferences"), 20)
        self.check(prefs, "the preferences window did not open")
        self.prefs_window = prefs
        pane_names = ("General", "Account", "Shortcut", "Signature")
        panes = [n for n in self.screen.find_all(prefs, "check", max_rows=10) + self.screen.find_all(prefs, "toggle")
                 + self.screen.find_all(prefs, "pagetab") if S.name_of(n) in pane_names]
        self.check(panes, "the preferences window shows no pane buttons")
        for pane in panes:
            self.screen.click(pane)
            time.sleep(1.5 if S.name_of(pane) == "Signature" else 0.6)
            self.picture("prefs-" + S.name_of(pane).lower())
            self.unnamed_in("preferences " + S.name_of(pane), prefs)
        self.screen.close_window(prefs)

    def unnamed(self, root):
        out = []
        for node, _ in S.walk(root, max_rows=40, skip=lambda n: S.extents(n) is None and
                              S.role_of(n) in (pyatspi.ROLE_LIST, pyatspi.ROLE_TREE, pyatspi.ROLE_TABLE,
                                               pyatspi.ROLE_FILLER, pyatspi.ROLE_PANEL)):
            if S.role_of(node) in MUST_BE_NAMED and S.showing(node) and not S.name_of(node).strip():
                box = S.extents(node)
                if box is None:  # nothing of it on the screen
                    continue
                # A divider between a list's sections is no row to pick.
                if S.role_of(node) in (pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TREE_ITEM) and \
                        not S.has_state(node, pyatspi.STATE_SELECTABLE):
                    continue
                where = f"at {box[0]},{box[1]}"
                out.append(f"{S.safe(lambda: node.getRoleName())} {where}")
        return out

    def unnamed_in(self, what, root):
        found = self.unnamed(root)
        self.unnamed_found = getattr(self, "unnamed_found", {})
        self.unnamed_found[what] = found

    def all_named(self):
        self.need("sign in through the login window")
        found = dict(getattr(self, "unnamed_found", {}))
        found["main window"] = self.unnamed(self.main_window())
        if getattr(self, "reply_window", None) is not None:
            found["compose window"] = self.unnamed(self.reply_window)
        bad = {k: v for k, v in found.items() if v}
        self.check(not bad, "unnamed controls: " + "; ".join(f"{k}: {len(v)} ({', '.join(v[:6])})"
                                                             for k, v in bad.items()))

    def cpu_seconds(self):
        total = 0.0
        tick = os.sysconf("SC_CLK_TCK")
        for pid in self.world.program_pids():
            try:
                with open(f"/proc/{pid}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                total += (int(fields[11]) + int(fields[12])) / tick
            except (OSError, IndexError, ValueError):
                pass
        return total

    def idle_cpu(self):
        self.need("the inbox lists its conversations")
        for win in self.compose_windows():
            pass
        self.select_folder("Inbox")
        time.sleep(3)
        start_cpu, start = self.cpu_seconds(), time.monotonic()
        time.sleep(20)
        share = (self.cpu_seconds() - start_cpu) / (time.monotonic() - start)
        self.figure(f"idle CPU over 20 s with the inbox shown: {share * 100:.1f}% of a core")
        if self.timing_checked:
            self.check(share < 0.10, f"the idle program took {share * 100:.0f}% of a core")

    def shown_mailbox(self):
        win = self.screen.window(contains=MAIN_PREFIX)
        if not win:
            return None
        side = self.sidebar(win)
        if side is None:
            return None
        folders = [S.name_of(c) for c in S.children(side)]
        try:
            rows = [S.name_of(r) for r in self.rows(self.mail_list(win), 10)]
        except AssertionError:
            rows = []
        return folders, rows

    UNSENT_SUBJECT = "Notes for Monday"

    def start_unsent_mail(self):
        """A new mail with a subject and a line typed, left open: the local
        autosave keeps it, and nothing runs on a SIGKILL's way out."""
        win = self.home()
        button = self.screen.find(win, "button", "Compose")
        if button is None:
            return False
        count = len(self.compose_windows())
        self.screen.press(button)
        compose = self.new_window(count)
        if compose is None:
            return False
        self.screen.focus_window(compose)
        subject = self.screen.find(compose, "text", name="Subject")
        if subject is None:
            return False
        self.screen.click(subject)
        self.screen.type(self.UNSENT_SUBJECT)
        body = self.screen.find(compose, "document")
        if body is not None:
            self.screen.click(body)
            self.screen.type("Agenda: the launch dates, then the hire.")
        time.sleep(5)  # the autosave follows a second after the last change
        return True

    def kill_and_restart(self):
        self.need("the inbox lists its conversations")
        self.home()
        self.select_folder("Inbox")
        # The list may still be coming back from an earlier step's search.
        before = self.screen.wait(lambda: (lambda m: m if m and m[1] else None)(self.shown_mailbox()), 20)
        self.check(before, f"before the kill the inbox lists nothing: {self.shown_mailbox()}")
        self.unsent_started = self.start_unsent_mail()
        self.world.kill_program(signal.SIGKILL)
        self.world.start_program()
        start = time.monotonic()

        def same():
            now = self.shown_mailbox()
            return now if now and now[1] and all(f in now[0] for f in DEMO_FOLDERS) else None

        after = self.screen.wait(same, 10)
        self.figure(f"second start to the mailbox shown: {time.monotonic() - start:.1f} s")
        self.check(after, f"10 s after a plain second start the window shows {self.shown_mailbox()}")
        subjects = lambda rows: [self.row_subject(r) for r in rows[:5]]
        self.check(subjects(after[1]) == subjects(before[1]),
                   f"before the kill the list began {subjects(before[1])}, after it {subjects(after[1])}")
        self.picture("restarted")

    def unsent_restored(self):
        self.need("sign in through the login window")
        self.check(getattr(self, "unsent_started", False), "no mail could be started before the kill")
        restored = self.screen.wait(lambda: next((w for w in self.compose_windows()
                                                   if self.UNSENT_SUBJECT in S.name_of(w) or
                                                   self.screen.find(w, "text", pred=lambda n: S.text_of(n) ==
                                                                    self.UNSENT_SUBJECT)), None), 20)
        self.check(restored, f"no window brings back the unsent \"{self.UNSENT_SUBJECT}\"")
        self.picture("compose-restored")

    def crash_folder(self):
        return os.path.join(self.world.work, "home", "state", "quenrak", "crashes")

    def sigterm(self):
        self.need("sign in through the login window")
        if self.world.app is None or self.world.app.poll() is not None:
            self.world.start_program()
            self.main_window(30)
        crashes = self.crash_folder()
        reports_before = set(os.listdir(crashes)) if os.path.isdir(crashes) else set()
        code = self.world.kill_program(signal.SIGTERM, timeout=20)
        self.check(code is not None, "the program did not end within 20 s of SIGTERM")
        self.check(code in (0, -signal.SIGTERM) or code == 0, f"the program ended with {code}")
        left = set(os.listdir(crashes)) - reports_before if os.path.isdir(crashes) else set()
        self.world.start_program()
        self.main_window(30)
        time.sleep(1)
        reports = (set(os.listdir(crashes)) if os.path.isdir(crashes) else set()) - reports_before
        self.check(not reports and not left, f"SIGTERM left {sorted(left | reports)} in the crash folder")

    def ensure_running(self):
        if self.world.app is None or self.world.app.poll() is not None:
            self.world.start_program()
        return self.main_window(30)

    def ctrl_q(self):
        self.need("sign in through the login window")
        win = self.ensure_running()
        crashes = self.crash_folder()
        reports_before = set(os.listdir(crashes)) if os.path.isdir(crashes) else set()
        self.screen.focus_window(win)
        self.screen.key("Escape")
        self.screen.key("ctrl+q")
        try:
            code = self.world.app.wait(20)
        except Exception:
            code = None
        self.check(code is not None, "the program did not end within 20 s of Ctrl+Q")
        self.check(code == 0, f"the program ended with {code}")
        self.world.start_program()
        self.main_window(30)
        time.sleep(1)
        reports = (set(os.listdir(crashes)) if os.path.isdir(crashes) else set()) - reports_before
        self.check(not reports, f"Ctrl+Q left {sorted(reports)} in the crash folder")

    def close_and_start_again(self):
        self.need("sign in through the login window")
        win = self.ensure_running()
        self.screen.focus_window(win)
        compose = self.screen.find(win, "button", "Compose")
        self.check(compose, "the main window has no Compose button")
        before = {S.name_of(w) for w in self.compose_windows()}
        self.screen.press(compose)
        opened = self.screen.wait(lambda: [w for w in self.compose_windows() if S.name_of(w) not in before], 20)
        self.check(opened, "Compose opened no window")
        self.screen.close_window(self.main_window())
        hidden = self.screen.wait(lambda: not self.screen.window(contains=MAIN_PREFIX), 10)
        self.check(hidden, "the main window did not close")
        time.sleep(1)
        self.check(self.world.app.poll() is None, f"closing the main window ended the program ({self.world.app.poll()})")
        asked = [S.name_of(w) for w in self.compose_windows() if S.name_of(w) not in before
                 and S.name_of(w) != S.name_of(opened[0])]
        self.check(not asked, f"closing the main window asked {asked}")
        second = subprocess.run([self.world.program, "--settings", self.world.settings], env=self.world.program_env(),
                                stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
        self.check(second.returncode == 0, f"the second start ended with {second.returncode}: {second.stderr[-300:]}")
        shown = self.screen.wait(lambda: self.screen.window(contains=MAIN_PREFIX), 15)
        self.check(shown, "a second start did not show the main window again")
        self.picture("shown-again")

    def open_eml(self):
        self.need("sign in through the login window")
        self.ensure_running()
        subject = f"A mail file from the desktop {int(time.time())}"
        path = os.path.join(self.world.work, "handed-over.eml")
        with open(path, "w", newline="\r\n") as f:
            f.write("From: Ann Lee <ann@quenrak.test>\nTo: demo@quenrak.test\n"
                    f"Subject: {subject}\nDate: Mon, 28 Dec 2026 09:00:00 +0000\n"
                    "Message-ID: <handed-over@quenrak.test>\nMIME-Version: 1.0\n"
                    "Content-Type: text/plain; charset=utf-8\n\nThe body of the handed-over file.\n")
        second = subprocess.run([self.world.program, "--settings", self.world.settings, path],
                                env=self.world.program_env(), stdin=subprocess.DEVNULL, capture_output=True,
                                text=True, timeout=60)
        self.check(second.returncode == 0, f"the second start ended with {second.returncode}: {second.stderr[-300:]}")
        reader = self.screen.wait(lambda: self.screen.window(contains=subject), 20)
        self.check(reader, "no reading window shows the file's subject; windows: "
                           f"{[S.name_of(w) for w in self.screen.windows() if S.showing(w)]}")
        self.picture("eml-reader")
        self.eml_reader = reader

    def service_texts(self):
        """Every text the service holds for the account (its mails' subjects,
        names, addresses and briefs, its folders and tags): what the window
        may show in any script."""
        out = []

        def collect(value):
            if isinstance(value, str):
                out.append(value)
            elif isinstance(value, dict):
                for item in value.values():
                    collect(item)
            elif isinstance(value, list):
                for item in value:
                    collect(item)

        collect(self.service.state())
        return "\n".join(out)

    def own_texts(self, root, found):
        """The texts of the window's own controls and labels, below `root`;
        the mails' pages (documents) are the mails' content and are left out."""
        role = S.role_of(root)
        if role in (pyatspi.ROLE_DOCUMENT_WEB, pyatspi.ROLE_DOCUMENT_FRAME, pyatspi.ROLE_DOCUMENT_TEXT):
            return
        if S.showing(root):
            for text in {S.name_of(root), S.safe(lambda: root.description, "") or ""}:
                if text:
                    found.append((S.safe(lambda: root.getRoleName(), "?"), text))
        kids = S.children(root)
        if role in (pyatspi.ROLE_LIST, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE):
            kids = kids[:40]
        for child in kids:
            self.own_texts(child, found)

    def english_only(self):
        self.need("sign in through the login window")
        self.ensure_running()
        mailbox = self.service_texts()
        han = re.compile(r"[\u3400-\u9fff\uf900-\ufaff]+")
        found = []
        for win in self.screen.windows():
            if S.showing(win):
                self.own_texts(win, found)
        self.check(found, "no texts were read from the windows")
        self.figure(f"texts of the interface read: {len(found)}, "
                    f"with Han characters (all from the mailbox): {sum(1 for _, t in found if han.search(t))}")
        chinese = sorted({f"{role} \"{text[:60]}\"" for role, text in found
                          if any(run not in mailbox for run in han.findall(text))})
        null = sorted({f"{role} \"{text[:60]}\"" for role, text in found
                       if re.search(r"\bNULL\b", text) and "NULL" not in mailbox})
        self.check(not chinese, f"{len(chinese)} texts of the interface are Chinese: {chinese[:8]}")
        self.check(not null, f"{len(null)} texts say NULL: {null[:8]}")
        reader = getattr(self, "eml_reader", None)
        if reader is not None and S.showing(reader):
            self.screen.close_window(reader)

    def user_databases(self):
        """The user databases' folders (one per signed-in account, named by a
        hash) under the data folder's SDKdb."""
        found = []
        for root, dirs, _ in os.walk(self.world.data_folder()):
            if os.path.basename(root) == "SDKdb":
                found += [os.path.join(root, d) for d in dirs if re.fullmatch(r"[0-9A-Fa-f]{32}", d)]
        return found

    def sign_out(self):
        self.need("sign in through the login window")
        self.ensure_running()
        before = self.user_databases()
        self.check(before, "no user database of the account was found before signing out")
        # Other windows of the program may lie over the main window's menu.
        self.screen.focus_window(self.main_window())
        self.screen.click(self.menu_bar_item("Quenrak", "Sign Out"))
        login = self.screen.wait(lambda: self.screen.window(name=LOGIN_TITLE), 20)
        self.check(login, "Sign out did not show the login window")
        self.picture("signed-out")
        gone = self.screen.wait(lambda: not set(before) & set(self.user_databases()), 10)
        self.check(gone, f"after signing out the data folder still holds {sorted(set(before) & set(self.user_databases()))}")
        self.check(not self.screen.window(contains=MAIN_PREFIX), "the main window is still shown")
        # Signing in again shows the mailbox.
        field = self.screen.wait(lambda: self.screen.find(login, "text"), 10)
        self.check(field, "the login window has no address field")
        self.screen.focus_window(login)
        self.screen.click(field)
        self.screen.type(self.world.email)
        go = self.screen.wait(lambda: self.screen.find(login, "button", "Continue",
                                                       pred=lambda n: S.has_state(n, pyatspi.STATE_ENABLED)), 10)
        self.check(go, "Continue did not become enabled after typing the address")
        self.screen.press(go)
        password = self.screen.wait(lambda: self.screen.find(login, pyatspi.ROLE_PASSWORD_TEXT), 20)
        self.check(password, "the password field did not appear")
        self.screen.click(password)
        self.screen.type(self.world.password)
        self.screen.key("Return")
        win = self.main_window(60)
        listing = self.screen.wait(lambda: self.row_named(self.mail_list(win), CONVERSATION) and self.mail_list(win), 30)
        self.check(listing, f"after signing in again the inbox does not list \"{CONVERSATION}\"")
        self.picture("signed-in-again")

    # ---- the end
    def summary(self):
        passed = sum(1 for _, o, _ in self.results if o == "passed")
        failed = sum(1 for _, o, _ in self.results if o == "failed")
        known = [(n, d) for n, o, d in self.results if o == "known"]
        skipped = [(n, d) for n, o, d in self.results if o == "skipped"]
        return passed, failed, known, skipped


def _bare_subject(subject):
    subject = subject.strip()
    while re.match(r"(?i)^(re|fwd?):\s*", subject):
        subject = re.sub(r"(?i)^(re|fwd?):\s*", "", subject, count=1)
    return subject


def _same_body(expected, shown):
    e = " ".join(expected.split())
    s = " ".join(shown.split())
    return e == s or (len(e) > 20 and s.startswith(e))
