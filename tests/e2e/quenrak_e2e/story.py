"""The user's story: each step does what a user does and checks one thing,
from the window (the accessibility bus, pictures) or from the service (its
request log and mailbox state)."""

import datetime
import html
import os
import re
import shutil
import signal
import subprocess
import time
import traceback
import urllib.parse
import urllib.request

import pyatspi

from . import memory_alone
from . import screen as S
from .known_failures import KNOWN_FAILURES
from .pdf_text import compact, pdf_text
from .q1b_steps import EventEditorSteps
from .calendar_readonly_steps import CalendarReadOnlySteps
from .q1c_steps import EventAttachmentSteps
from .q1d_steps import EventDescriptionSteps
from .event_preview_save_steps import EventPreviewSaveSteps
from .week_delete_question_steps import WeekDeleteQuestionSteps
from .q2b_steps import CalendarPageSteps
from .world import BOB, CALENDAR_ROW_PREFIX, DEMO, Service, clock_time, demo_monday, recovery_offer_due, shown_week_sunday
from .q3b_steps import InvitationSteps
from .nav_steps import NavigatorMailSteps
from .q3c_steps import InvitationAttachmentSteps
from .reading_window_steps import ReadingWindowKeySteps
from .mail_list_steps import MailListSteps
from .prefs_feedback_steps import PrefsFeedbackSteps
from .shortcut_steps import SendShortcutSteps
from .session_steps import SessionSteps
from .contact_detail_steps import ContactDetailSteps
from .token_field_steps import TokenFieldSteps
from .big_attachment_tile_steps import BigAttachmentTileSteps
from .compose_steps import ComposeSteps
from .unsent_contact_steps import UnsentContactSteps
from .restored_send_steps import RestoredSendSteps
from .shell_steps import ShellSteps
from .big_change_steps import BigChangeAndSuffixSteps
from .reply_row_tile_steps import ReplyRowTileSteps
from .search_recall_steps import SearchRecallSteps
from .reader_quote_steps import ReaderQuoteSteps
from .web_contacts_steps import WebContactsSteps

LOGIN_TITLE = "Sign In to Quenrak"
# The main window in either form: titled with the bundle's name, its
# account in its accessible description.
MAIN_TITLE = "Quenrak"
# Roles below which no list of the window's own lies: a look for its lists
# does not go down into them.
BELOW_NO_LIST = {pyatspi.ROLE_LIST, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE,
                 pyatspi.ROLE_DOCUMENT_WEB}
QUICK_SEARCH_TITLE = "Quick Search"
# The recovery offer's title and buttons.
RECOVERY_TITLE = "Quenrak"
RECOVERY_RELOGIN = "Sign In Again"
RECOVERY_LAUNCH = "Launch"
# Steps whose work is bulk (hundreds of conversations, 120 MiB files through
# the drive): a sanitizer build takes them at a fraction of the speed they
# measure, so the run of such a build leaves them to the release build's.
RELEASE_BUILD_ONLY = (
    "after 200 conversations and five sent mails",
    "a 120 MiB file in a new mail to bob",
    "Send waits for the big attachment's upload",
    "signed in as bob, the mail shows the big attachment's tile",
    "Save to Downloads of the big attachment",
    "a big attachment's upload cut by SIGKILL",
    "a refused big attachment upload shows retry",
    "a big attachment upload whose token the drive keeps refusing",
)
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


# ---- the contacts screens
CONTACTS_FORM_KEY = "UISetting.values.mainWindowForm"


def _contacts_settings_path(world):
    return os.path.join(world.work, "home", "config", "quenrak", "settings.ini")


def _set_window_form(world, form):
    """Writes the window form the program reads at start ("navigator", or
    none for the skeleton) into its settings store."""
    path = _contacts_settings_path(world)
    lines = []
    if os.path.exists(path):
        with open(path) as f:
            lines = [line for line in f.read().splitlines() if not line.startswith(CONTACTS_FORM_KEY + "=")]
    if form:
        if "[General]" not in lines:
            lines.insert(0, "[General]")
        lines.insert(lines.index("[General]") + 1, f"{CONTACTS_FORM_KEY}={form}")
    _replace_settings_store(path, lines)


def _replace_settings_store(path, lines):
    """Writes the store whole, as the program's own writes do: a reader
    never meets a half-written file, whose missing keys it would write
    back as gone."""
    partial = path + ".driver"
    with open(partial, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
        f.flush()
        os.fsync(f.fileno())
    os.chmod(partial, 0o600)
    os.replace(partial, path)


class ContactsSteps:
    """The contacts page of the navigator form: the folder column, the list,
    the detail pane and the editor."""

    def contacts_address_card(self):
        self.need("a click on a conversation shows its mails' bodies")
        win, (x, y, w, h), asked = self.open_olivia_card()
        # Her domain is no friend's: the card's orange security tip shows
        # under the avatar.
        tip = self.screen.wait(lambda: self.tip_pixels(x + w // 2, y + h + 8), 10)
        self.picture("address-card")
        self.close_olivia_card(win)
        self.check(asked, "the avatar opened no address card: no business card was asked for olivia")
        self.check(tip, "olivia's address card shows no security tip")

    def open_olivia_card(self):
        """The address card of Olivia Brown, opened from her avatar in the
        reader of a mail of hers the list's search found; the window, the
        avatar's place and whether the card asked for her business card."""
        win = self.home()
        win = self.search("Olivia")
        avatar = None
        for _ in range(3):
            # The rows of the search's answer: her mails.
            time.sleep(1.5)
            rows = self.screen.wait(lambda: self.rows(self.mail_list(win)), 15)
            self.check(rows, "the list's search lists no mail of Olivia Brown")
            row = rows[0]
            self.screen.click(row)
            avatar = self.screen.wait(lambda: self.screen.find(win, "button", "Olivia Brown"), 10)
            if avatar is not None:
                break
        self.check(avatar is not None, "no avatar of Olivia Brown in the reader")
        asked_before = len(self.card_requests("olivia.brown@example.com"))
        place = S.extents(avatar)
        self.screen.click(avatar)
        # The card is a popup, which the accessibility bus does not list: its
        # request for her business card tells that it opened.
        asked = self.screen.wait(lambda: len(self.card_requests("olivia.brown@example.com")) > asked_before, 10)
        return win, place, asked

    def close_olivia_card(self, win):
        self.screen.key("Escape")
        field = self.search_field(win)
        self.screen.click(field)
        self.screen.key("ctrl+a", "BackSpace", "Escape")

    def tip_pixels(self, cx, top):
        """How many pixels of the security tip's orange lie in the 600 x 200
        pixels below `top` around `cx`."""
        from Xlib import X, display as xdisplay
        d = xdisplay.Display(self.screen.env.get("DISPLAY"))
        try:
            root = d.screen().root
            geo = root.get_geometry()
            left, right = max(0, cx - 300), min(geo.width, cx + 300)
            bottom = min(geo.height, top + 200)
            raw = root.get_image(left, top, right - left, bottom - top, X.ZPixmap, 0xffffffff).data
        finally:
            d.close()
        count = 0
        for i in range(0, len(raw) - 3, 4):
            b, g, r = raw[i], raw[i + 1], raw[i + 2]
            if r > 240 and 140 <= g <= 180 and b < 90:
                count += 1
        return count if count >= 20 else 0

    def card_requests(self, email):
        return [r for r in self.service.requests() if r.get("path") == "v1/contact/companyContact" and
                ((r.get("fields") or {}).get("data") or {}).get("email") == email]

    def contacts_quick_search_card(self):
        self.need("sign in through the login window")
        search = self.search_window_for("lin.wei")
        # A contact row says the address beside the name; the mails he sent
        # name him too, and come first.
        row = self.screen.wait(lambda: next((r for r in self.screen.find_all(search, "listitem", visible=False,
                                                                              max_rows=200)
                                             if "lin.wei@partner.example" in S.name_of(r)), None), 15)
        self.check(row is not None, "the quick search lists no contact for lin.wei: it lists "
                                    f"{[S.name_of(r) for r in self.screen.find_all(search, 'listitem', visible=False)]}")
        # The arrows walk the results from the field down to the contact.
        for _ in range(60):
            if S.has_state(row, pyatspi.STATE_SELECTED):
                break
            self.screen.key("Down")
        self.check(S.has_state(row, pyatspi.STATE_SELECTED), "the arrows do not reach the contact row")
        card = self.screen.wait(lambda: self.screen.find(search, name="Contact summary"), 10)
        self.screen.wait(lambda: self.screen.find(card, contains="Partnerships") if card else None, 10)
        self.picture("quick-search-contact")
        self.screen.key("Escape")
        self.screen.key("Escape")
        self.check(card is not None, "the contact result shows no summary card")

    def contacts_window(self):
        win = getattr(self, "_contacts_win", None)
        if win is not None and S.showing(win):
            return win
        self.world.kill_program(signal.SIGTERM, timeout=20)
        _set_window_form(self.world, "navigator")
        self.world.start_program()
        win = self.main_window(60)
        self.screen.focus_window(win)
        self.screen.key("ctrl+3")
        self._contacts_win = win
        return win

    def contacts_folders(self, win):
        return self.screen.wait(lambda: self.screen.find(win, name="Contact folders"), 20)

    def contacts_choose_folder(self, win, name):
        folders = self.contacts_folders(win)
        self.check(folders is not None, "the Contacts page shows no folder column")
        row = self.screen.wait(lambda: next((r for r in self.rows(folders) if S.name_of(r) == name), None), 30)
        self.check(row is not None, f"the folder column has no \"{name}\"; it lists "
                                    f"{[S.name_of(r) for r in self.rows(folders)]}")
        self.screen.click(row)
        return row

    def contacts_rows(self, win):
        tree = self.screen.find(win, name="Contact list")
        if tree is None:
            return []
        return [r for r in self.screen.find_all(tree, pred=lambda n: n != tree and "@" in S.name_of(n))]

    def contacts_team_a(self):
        self.need("sign in through the login window")
        win = self.contacts_window()
        self.contacts_choose_folder(win, "Team A")
        rows = self.screen.wait(lambda: (lambda r: r if len(r) >= 5 else None)(self.contacts_rows(win)), 30)
        self.check(rows, f"Team A lists {[S.name_of(r) for r in self.contacts_rows(win)]}, not its five contacts")
        lin = next((r for r in rows if "lin.wei@partner.example" in S.name_of(r)), None)
        self.check(lin is not None, "Team A does not list lin.wei@partner.example")
        self.screen.click(lin)
        detail = self.screen.wait(lambda: self.screen.find(win, "list", name="Contact information"), 10)
        shown = self.screen.wait(lambda: [r for r in self.rows(detail) if "lin.wei@partner.example" in S.name_of(r)]
                                 if detail is not None else None, 15)
        # The service's business card arrives after the stored fields.
        self.screen.wait(lambda: [r for r in self.rows(detail) if "Partnerships" in S.name_of(r)], 10)
        self.picture("contacts-page")
        self.check(shown, "the detail pane does not show lin.wei@partner.example")

    def contacts_search(self):
        self.need("the navigator's Contacts page lists Team A and shows a contact's details")
        win = self.contacts_window()
        field = self.screen.find(win, "text", name="Search contacts")
        self.check(field is not None, "the contact list has no search field")
        self.screen.click(field)
        self.screen.type("lin")
        results = self.screen.wait(lambda: self.screen.find(win, name="Contact search results"), 10)

        def found():
            if results is None:
                return None
            names = [S.name_of(r) for r in self.screen.find_all(results, "listitem")]
            return names if any("lin.wei@partner.example" in n for n in names) else None

        names = self.screen.wait(found, 15)
        self.screen.key("Down")
        time.sleep(0.5)
        self.picture("contacts-search")
        self.screen.key("ctrl+a", "BackSpace")
        self.check(names, "the search for lin does not list lin.wei@partner.example")
        emails = [n.split(", ")[-1] for n in names]
        self.check(len(emails) == len(set(emails)), f"an address is listed twice: {names}")

    def contacts_archive(self):
        self.need("the navigator's Contacts page lists Team A and shows a contact's details")
        win = self.contacts_window()
        self.contacts_choose_folder(win, "Archive")
        empty = self.screen.wait(lambda: not self.contacts_rows(win), 15)
        time.sleep(0.5)
        self.picture("contacts-empty")
        self.check(empty, "the empty Archive group lists contacts")
        enabled = [S.name_of(b) for b in self.screen.find_all(win, "button", pred=lambda n: S.has_state(
            n, pyatspi.STATE_ENABLED) and S.name_of(n) in ("Send mail", "Add to contacts", "Block", "Delete"))]
        self.check(not enabled, f"the empty detail pane offers {enabled}")

    def contacts_open_editor(self, win):
        """Ctrl+N on the Contacts page: the new contact's editor, with the
        keyboard."""
        self.screen.focus_window(win)
        self.screen.key("ctrl+n")
        editor = self.screen.wait(lambda: self.screen.window(name="New contact"), 15)
        self.check(editor is not None, "Ctrl+N on the Contacts page opened no contact editor")
        self.screen.focus_window(editor)
        return editor

    def contacts_new_contact(self):
        self.need("the navigator's Contacts page lists Team A and shows a contact's details")
        win = self.contacts_window()
        editor = self.contacts_open_editor(win)
        name = self.screen.find(editor, "text", name="Name")
        self.check(name is not None, "the editor has no Name field")
        self.screen.click(name)
        self.screen.type("Ruth Quill")
        email = self.screen.find(editor, "text", name="Email")
        self.check(email is not None, "the editor has no Email field")
        self.screen.click(email)
        self.screen.type("ruth.quill@example.org")
        self.picture("contact-editor")
        save = self.screen.find(editor, "button", "Save")
        self.check(save is not None, "the editor has no Save button")
        self.screen.press(save)

        def stored():
            folder = self.service.folder("ungrouped") or {}
            return [c for c in folder.get("contacts", []) if c.get("email") == "ruth.quill@example.org"]

        found = self.screen.wait(stored, 20)
        self.check(found, "the contact saved in the editor did not reach the service's ungrouped folder")
        self.check(self.screen.wait(lambda: self.screen.window(name="New contact") is None, 10),
                   "the editor stayed open after its contact was saved")

    def contacts_all_named(self):
        self.need("the navigator's Contacts page lists Team A and shows a contact's details")
        win = self.contacts_window()
        self.contacts_choose_folder(win, "Team A")
        self.screen.wait(lambda: self.contacts_rows(win), 15)
        page = self.unnamed(win)
        self.screen.focus_window(win)
        self.screen.key("ctrl+n")
        editor = self.screen.wait(lambda: self.screen.window(name="New contact"), 15)
        self.check(editor is not None, "Ctrl+N opened no contact editor")
        form = self.unnamed(editor)
        self.screen.focus_window(editor)
        self.screen.key("ctrl+w")
        closed = self.screen.wait(lambda: self.screen.window(name="New contact") is None, 10)
        bad = {k: v for k, v in (("contacts page", page), ("contact editor", form)) if v}
        self.check(not bad, "unnamed controls: " + "; ".join(f"{k}: {len(v)} ({', '.join(v[:6])})"
                                                             for k, v in bad.items()))
        self.check(closed, "Ctrl+W left the contact editor open")

    def contacts_back_to_skeleton(self):
        """The steps after these find the window as they left it."""
        if getattr(self, "_contacts_win", None) is None:
            raise Skip("the navigator form was not started")
        self._contacts_win = None
        self.world.kill_program(signal.SIGTERM, timeout=20)
        _set_window_form(self.world, None)
        self.world.start_program()
        self.main_window(60)


class Story(ContactsSteps, EventEditorSteps, EventAttachmentSteps, CalendarPageSteps, InvitationSteps,
            NavigatorMailSteps, InvitationAttachmentSteps, SendShortcutSteps, EventDescriptionSteps, SessionSteps,
            ContactDetailSteps, BigAttachmentTileSteps, CalendarReadOnlySteps, ComposeSteps, ReadingWindowKeySteps,
            MailListSteps, UnsentContactSteps, RestoredSendSteps, ShellSteps, BigChangeAndSuffixSteps,
            PrefsFeedbackSteps, ReplyRowTileSteps, SearchRecallSteps, TokenFieldSteps, EventPreviewSaveSteps,
            WeekDeleteQuestionSteps, ReaderQuoteSteps, WebContactsSteps):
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
        # Whether the last start was to come up without the recovery offer,
        # and why: a window wait that meets the offer then fails the step.
        self.offer_not_due = None
        self.offer_surprise = None
        world.after_start = self.meet_recovery_offer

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
        if not self.timing_checked and any(name.startswith(p) for p in RELEASE_BUILD_ONLY):
            self.results.append((name, "skipped", "runs in a build without the sanitizers only"))
            self.log(f"SKIP {name}: runs in a build without the sanitizers only")
            return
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

    # ---- the recovery offer after unclean ends
    def recovery_offer(self):
        """The Launch button of the recovery offer, when it shows. Only a
        message box is looked into: a walk of the main window is slow."""
        for win in self.screen.windows():
            if S.role_of(win) not in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG) and S.name_of(win) != RECOVERY_TITLE:
                continue
            if self.screen.find(win, "button", RECOVERY_RELOGIN):
                launch = self.screen.find(win, "button", RECOVERY_LAUNCH)
                if launch:
                    return launch
        return None

    def meet_recovery_offer(self, due, why):
        """After a start: where the program's rule makes the offer due, it
        must come, and Launch answers it as a user who goes on would;
        otherwise it must not come, which the next wait for the main window
        checks (the offer comes before any other window)."""
        self.offer_surprise = None
        if not due:
            self.offer_not_due = why
            return
        self.offer_not_due = None
        launch = self.screen.wait(self.recovery_offer, 90)
        self.check(launch, f"{why}, but no recovery offer came")
        self.log(f"  the recovery offer came after {why}: Launch")
        self.screen.press(launch)
        self.check(self.screen.wait(lambda: not self.recovery_offer(), 15), "Launch left the recovery offer open")

    def unexpected_offer(self):
        """Answers a recovery offer the rule did not make due, noting it for
        `offer_checked`."""
        launch = self.recovery_offer() if self.offer_not_due else None
        if launch:
            self.offer_surprise, self.offer_not_due = self.offer_not_due, None
            self.picture("unexpected-recovery-offer")
            self.screen.press(launch)

    def offer_checked(self):
        """Fails when a recovery offer came that the rule did not make due;
        from here on the start is past the point where it could."""
        surprise, self.offer_surprise, self.offer_not_due = self.offer_surprise, None, None
        if surprise:
            raise AssertionError(f"a recovery offer came after only {surprise}")

    def started_window(self, find, timeout):
        """The window `find` returns, waited for; after a start, a recovery
        offer met on the way that the rule did not make due fails the step."""
        def shown():
            self.unexpected_offer()
            return find()

        win = self.screen.wait(shown, timeout)
        if self.offer_not_due or self.offer_surprise:
            self.unexpected_offer()
            self.offer_checked()
        return win

    def login_window(self, timeout=60):
        return self.started_window(lambda: self.screen.window(name=LOGIN_TITLE), timeout)

    # ---- what the window shows
    def main_window(self, timeout=10):
        win = self.started_window(lambda: self.screen.window(name=MAIN_TITLE), timeout)
        if not win:
            app = self.world.app
            code = app.poll() if app is not None else None
            raise AssertionError("no main window is shown" +
                                 (f" (the program ended with {code})" if code is not None else ""))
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
        """The middle list: the conversations ("Mail list") or the search's
        results in their place; else the one that is neither the sidebar nor
        a menu."""
        for fresh in (False, True):
            # A list made after the window's lists were found (the search's
            # results) is not among them: they are found again once.
            if fresh:
                self._lists = None
            lists = self.window_lists(win)
            for wanted in ("Search results", "Mail list"):
                for node in lists:
                    if S.name_of(node) == wanted and S.showing(node):
                        return node
        side = self.sidebar(win)
        for node in self.window_lists(win):
            if side is not None and node == side:
                continue
            return node
        self._lists = None
        raise AssertionError("no mail list is shown")

    def rows(self, node, limit=200):
        return [c for c in S.children(node, limit) if S.role_of(c) in (pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TREE_ITEM,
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
        for search in [w for w in self.screen.windows() if S.showing(w) and S.name_of(w) == QUICK_SEARCH_TITLE]:
            self.screen.close_window(search)
        for compose in self.compose_windows():
            self.discard(compose)
        self.screen.focus_window(win)
        # The mail page, whichever page a step left shown.
        if not self.screen.find(win, "button", "Compose"):
            self.screen.key("ctrl+1")
            self.screen.wait(lambda: self.screen.find(win, "button", "Compose"), 5)
        return win

    def discard(self, compose):
        """Closes a window as its close button does and, if it asks whether
        to keep the mail, answers Don't Save, looking for that answer only
        outside the main window (whose toolbar has a Delete button of its
        own)."""
        count = len(self.compose_windows())
        self.screen.close_window(compose)
        if self.screen.wait(lambda: len(self.compose_windows()) < count, 2):
            return

        def answer():
            for win in self.screen.windows():
                if not S.showing(win) or S.name_of(win) == MAIN_TITLE:
                    continue
                found = self.screen.find(win, "button", pred=lambda n: S.name_of(n) in
                                         ("Don't Save", "Discard", "Do not save"))
                if found is not None:
                    return found
            return None

        button = self.screen.wait(answer, 5)
        self.check(button, "closing the mail asked nothing and left it open")
        self.screen.press(button)
        self.check(self.screen.wait(lambda: len(self.compose_windows()) < count, 5), "the mail did not close")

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
            ("a sent reply says Mail sent in a toast", self.sent_toast),
            ("the Sent folder lists the mail just sent", self.sent_lists_it),
            ("Delete moves the selected conversation to Trash", self.delete_key),
            ("the context menu's Move to moves a conversation to Work", self.move_to_work),
            *self.mail_list_steps(),
            *self.mail_row_and_tile_steps(),
            ("the empty Spam folder says so and the reading pane shows nothing", self.empty_spam),
            ("the list's search finds budget", self.search_budget),
            ("the list's search says there is none for xylophone", self.search_none),
            *self.search_recall_steps(),
            ("Find opens the quick search, which lists what it finds", self.quick_search),
            ("the quick search's card of a Team A contact offers no Add before the Contacts page opens",
             self.contacts_known_from_sign_in),
            ("the Contacts page opens from its button", self.contacts_page),
            ("the Contacts page shown again refreshes the contact folders, five a request",
             self.contacts_page_refreshes_folders),
            ("Compose opens a new mail window", self.compose_new),
            ("the preferences open on each pane", self.preferences),
            ("a key held as a global key is recorded in a shortcut recorder, not acted on",
             self.recorder_takes_global_key),
            ("Help > Feedback opens the feedback window", self.feedback_window),
            ("Ctrl+W closes the preferences window", self.prefs_ctrl_w),
            ("every control of the windows has a name", self.all_named),
            ("the idle program takes under 2% of a core over 60 s", self.idle_cpu),
            ("SIGKILL and a plain start show the same mailbox", self.kill_and_restart),
            ("a mail being written comes back after SIGKILL", self.unsent_restored),
            ("the mail that came back after SIGKILL carries its typed line and its signature",
             self.compose_restored_whole),
            ("a new mail with only its subject, cut by SIGKILL, comes back with its signature",
             self.compose_subject_only_restored),
            ("SIGTERM ends the program with no crash report", self.sigterm),
            ("Sign out returns to the login window", self.sign_out),
            *self.shell_session_steps(),
            ("Ctrl+Q quits", self.ctrl_q),
            ("closing the main window keeps the program, and a second start shows the window again",
             self.close_and_start_again),
            ("Ctrl+W hides the main window, and a second start shows it again", self.ctrl_w_and_start_again),
            ("a second start with an .eml file opens it in a reading window", self.open_eml),
            ("the desktop menu's Write a Mail opens a blank mail window", self.write_a_mail),
            ("the English interface shows no Chinese text of its own and no NULL", self.english_only),
            # The shell: a second copy, the drafts on the way out, a session the service ends.
            ("a second copy that cannot reach the first refuses to start and leaves its data alone",
             self.second_copy_refused),
            ("SIGTERM right after typing keeps the text in the draft", self.sigterm_keeps_draft),
            ("a refused token refresh shows the login window, which says why", self.refresh_refused),
            # The event editor and the read-only event views.
            ("New on the calendar page opens a new event's window", self.event_new),
            ("the new event's start day opens its day pop-up", self.event_date_picker),
            ("a new event with a subject and bob is sent to demo's calendar and bob's", self.event_send),
            ("the quick search previews bob's invitation with its answers", self.event_attendee_preview),
            ("the quick search previews demo's review in organizer mode", self.event_organizer_preview),
            ("a change of demo's review saved in the quick search closes it, and a second one found again is sent too",
             self.event_preview_saves_twice),
            ("a series' Save in the quick search asks its question there, and the window stays to edit on",
             self.event_preview_series_question),
            # Before the series' subject is changed below, under its first name.
            ("the quick search previews demo's series made on the web with its inline chart painted",
             self.event_preview_inline_chart),
            ("a send the service refuses toasts and its fields come back in a new event window",
             self.event_send_refused),
            ("an event of bob's read-only calendar opens with every input off", self.event_editor_locked),
            ("a series made on the web keeps its rule and alarm when only its subject is changed",
             self.event_web_series_kept),
            # The event editor's attachments.
            ("a failing upload is a refused send", self.event_upload_refused),
            # ---- the compose window (w3)
            ("Tab from Subject lands in the body and typing appears there", self.compose_tab_to_body),
            ("a new mail carries the signature marked for new mails", self.compose_signature),
            ("a picture pasted from the reader into a reply leaves as an inline attachment",
             self.compose_paste_reader_picture),
            ("in a reading window Tab reaches Reply, Return replies and Ctrl+W closes it", self.reading_window_keys),
            ("in a reply ravi's first letters offer the service's recent recipient, and @ mentions him",
             self.compose_recent_and_mention),
            ("a chip's remove button takes one of two attached files off, and the mail sends the other",
             self.compose_remove_chip),
            ("twelve files in a new mail fit the screen as chips, one saves to Downloads, and the mail sends all twelve",
             self.compose_twelve_attachments),
            ("a file dropped on the compose editor's drop zone becomes an attachment and names the mail",
             self.compose_drop_file),
            ("a Ctrl-click chooses a second attachment, Delete takes both off, and Space previews the one left",
             self.compose_attachment_keys),
            ("the compose body's context menu opens with Paste without formatting", self.compose_context_menu),
            ("a picture over 200 MB chosen for a signature is refused with a tip and no copy of it is kept",
             self.signature_huge_picture),
            ("Escape and Ctrl+W close an unchanged new mail", self.compose_keys_close),
            ("a paste into To splits at semicolons into tokens and keeps a comma in a name", self.token_field_paste),
            ("the text typed in To survives a switch to another window and back", self.token_field_window_switch),
            *self.shell_compose_steps(),
            *self.reply_by_keys_steps(),
            # Big attachments: a file over the mail's limit goes through the drive.
            ("a 120 MiB file in a new mail to bob is offered as a big attachment and uploads with progress",
             self.big_attachment_offered),
            ("Send waits for the big attachment's upload and sends the mail once, byte-identical on the service",
             self.big_attachment_sent),
            ("signed in as bob, the mail shows the big attachment's tile with its size", self.big_attachment_tile),
            ("the big attachment's tile names the day it expires", self.big_attachment_tile_expiry),
            ("a click on the big attachment's tile leaves the window answering", self.big_attachment_tile_click),
            ("a type-910 push makes the program upload its log once", self.log_upload_push),
            ("Save to Downloads of the big attachment, cut by SIGKILL halfway, resumes after a restart, "
             "byte-identical", self.big_attachment_saved),
            ("a big attachment's upload cut by SIGKILL resumes after a restart, and the mail is sent once, "
             "byte-identical", self.big_attachment_upload_resumed),
            ("a send cut by SIGKILL whose upload takes over two minutes after the new start reaches bob once",
             self.restored_send_outlasts_two_minutes),
            # The mail window: the quick search's rows and keys.
            ("the quick search's mail rows show sender and date, and Return opens one in a reading window",
             self.quick_search_opens),
            ("the quick search says no results for xylophone", self.quick_search_none),
            ("after a second send the Sent folder lists each mail once, newest first, within 5 s", self.sent_lists_two),
            ("after 200 conversations and five sent mails the program and its web engine hold under 350 MiB "
             "in under 6 processes", self.memory_bounded),
            # ---- the reader (w3)
            ("Print from the pinned header prints the conversation's text to a PDF", self.pinned_header_print),
            *self.reader_quote_steps(),
            *self.web_contacts_steps(),
            # The contacts screens: the cards in the skeleton form, then the
            # page in the navigator form of the window.
            ("the sender's avatar in the reader opens olivia's address card",
             self.contacts_address_card),
            ("an address card's save the service refuses says why and keeps the contact on this computer",
             self.contacts_address_card_refused),
            ("the quick search previews a contact with its summary card", self.contacts_quick_search_card),
            ("the navigator's Contacts page lists Team A and shows a contact's details", self.contacts_team_a),
            ("the Contacts page's search lists the contacts lin finds", self.contacts_search),
            ("the contact detail bar shows named pictures and the header names the contact", self.contacts_detail_bar),
            ("a mail of the contact detail page opens in a new window at each double-click",
             self.contacts_mail_windows),
            ("the contact editor's row label opens the labels of its kind, right-aligned",
             self.contacts_editor_label_menu),
            ("Send mail on the contact detail page addresses the contact by name", self.contacts_send_mail_named),
            ("the Contacts page's empty Archive group shows no contact and no action", self.contacts_archive),
            ("New on the Contacts page opens the contact editor, whose contact reaches the service",
             self.contacts_new_contact),
            ("every control of the Contacts page and the contact editor has a name; Ctrl+W closes the editor",
             self.contacts_all_named),
            ("a right-click Delete deletes the contact the menu was opened on, and the detail pane follows",
             self.contacts_right_click_delete),
            ("the detail pane's Delete of a contact just saved reaches the service, three times, and the program "
             "keeps running", self.contacts_detail_delete_repeated),
            ("an address edited in the editor shows in the search drop-down, and the detail page shows the new "
             "address with its company rows", self.contacts_detail_new_address),
            ("a contact edit the service refuses is still shown, and said to wait, after a full sync; Send again "
             "once the service takes it reaches the service once", self.contacts_refused_edit_waits),
            ("a send shortcut recorded in the preferences saves a contact editor already open",
             self.send_shortcut_saves_open_editor),
            ("a contact renamed under another letter moves to its new place and stays the list's choice",
             self.contacts_renamed_stays_selected),
            ("a contact named in Chinese in the editor is filed under the letter of its pinyin",
             self.contacts_chinese_name_under_pinyin),
            # The navigator form's Mail page (its panes are the mail screens).
            ("the navigator's Mail page lists the inbox's conversations", self.navigator_mail_lists_inbox),
            ("choosing a conversation on the navigator's Mail page shows its bodies in the reading pane",
             self.navigator_mail_reads_conversation),
            ("choosing the calendar conversation on the navigator's Mail page shows bob's invitation",
             self.navigator_mail_calendar_conversation),
            ("the navigator's Help button offers the keyboard shortcuts and the feedback only; the Help menu "
             "opens the web mail and the help page", self.navigator_help),
            ("the window comes back in the skeleton form after the contacts steps", self.contacts_back_to_skeleton),
            # The calendar page: week and month views, folders.
            ("Ctrl+2 shows this week with demo's and bob's events", self.calendar_week),
            ("the Month button shows the month", self.calendar_month),
            ("a crowded day's overflow lists its hidden events", self.calendar_month_more),
            ("a folder's colour menu recolours its events", self.calendar_colour),
            ("unchecking bob's calendar hides its events", self.calendar_hidden),
            ("a week without events shows the grid and the hours only", self.calendar_week_empty),
            ("the navigator window's Calendar page shows the folders and the week", self.navigator_calendar),
            # The calendar page's week: event windows, the series question, reminders.
            ("a double-click on the stand-up opens its event window", self.calendar_event_window),
            ("Delete on a stand-up asks about the series, and This One removes only it from the service",
             self.calendar_delete_series),
            ("an event made 10 minutes ahead with a 15-minute alarm reaches the desktop as one Notify within 10 s",
             self.calendar_reminder),
            # Calendar invitations in the mail screens.
            ("bob's Design review invitation shows in the reader as an invitation card", self.reader_invitation),
            ("accepting bob's invitation from its pop-up reaches the service once and bob's copy shows demo accepted",
             self.reader_invitation_accept),
            ("Tab goes through bob's invitation card to its answer pop-up, then Show in Calendar",
             self.reader_invitation_keys),
            ("Show in Calendar on bob's invitation shows its week on the calendar page",
             self.invitation_in_calendar),
            ("a series' delete answered after a reading window moved the week deletes the occurrence asked about",
             self.calendar_delete_while_moved),
            ("the calendar conversation shows bob's invitation as a card", self.calendar_conversation),
            ("Show Mail on bob's card opens its conversation in a reading window", self.calendar_card_show_mail),
            ("Accept on the Budget review card reaches the service once and the card then shows it accepted",
             self.calendar_card_accept),
            ("a refused answer from the Budget review card's pop-up reaches the service and says so",
             self.calendar_card_refused),
            ("the calendar conversation shows last week's Retrospective grey and without answers",
             self.calendar_conversation_expired),
            # Invitations' attachments.
            ("bob's Workshop invitation lists its attachments and opens Minutes.EML in a reading window",
             self.invitation_attachments),
            ("bob's Workshop accepted on another computer shows Accepted on its card once the reply syncs into Sent",
             self.workshop_answered_elsewhere),
            # The event editor's read-only description.
            ("a double-click on bob's Design review opens it with his description as the reader shows it",
             self.event_attendee_window_description),
            ("a daily event repeating until three days ahead has its occurrence on that day, here and on the service",
             self.calendar_repeat_until),
            # Read-only occurrences, imported calendars, another account's calendars.
            ("a double-click on bob's planning opens its read-only detail with its description and answers",
             self.calendar_readonly_detail),
            ("an .ics file imported from the calendar page shows its event in the week", self.calendar_imported_ics),
            ("after Sign Out and signing in as bob, the calendar shows bob's calendars",
             self.calendar_after_sign_out_as_bob),
            *self.shell_calendar_steps(),
            # Last: its mail would stand between the steps' own in the Sent folder.
            ("a refused big attachment upload shows retry on its chip, and retry sends the mail",
             self.big_attachment_retry),
            ("a big attachment upload whose token the drive keeps refusing shows retry on its chip, "
             "and retry sends the mail",
             lambda: self.big_attachment_retry(421, "big-attachment-token-refused")),
            *self.big_change_steps(),
            *self.shell_notice_steps(),
            # After the others: another account's session and the recovery
            # change what the mailbox shows.
            *self.session_steps(),
        ]

    # ---- the reader (w3)
    def pinned_header_print(self):
        self.need("a click on a conversation shows its mails' bodies")
        win = self.home()
        self.choose_row(win, CONVERSATION)
        expected = sorted({plain_text(m.get("bodyHTML"), m.get("bodyPlain"))
                           for folder, m in self.service_mails(CONVERSATION) if folder == "Inbox"})
        self.check(expected, "the service holds no inbox mail of the conversation")
        shown = self.screen.wait(lambda: [t for t in (document_text(d) for d in self.reading_documents(win)) if t], 30)
        self.check(shown, "the reader shows no body of the conversation")
        pane = self.reading_pane(win)
        box = S.extents(pane)
        self.check(box, "the reading pane has no place on the screen")
        x, y, w, h = box

        # Scrolling into a mail pins its 56-high header at the top of the
        # scrolled part of the pane (where its scroll bar starts); once the
        # mail's own buttons have gone under it, it shows its own, centred in
        # it and as far right as the first mail's were before the scroll
        # (the bus does not list the pinned header's buttons, so they are
        # found by that place).
        def more_buttons():
            return sorted((S.extents(n) for n in self.screen.find_all(win, "button", "More", max_rows=200)
                           if S.extents(n)), key=lambda e: e[1])

        first = self.screen.wait(more_buttons, 10)
        self.check(first, "the conversation's mails show no More button")
        mx, my, mw, mh = first[0]
        scrolled = None
        for _ in range(12):
            self.screen.xdo("mousemove", "--sync", str(x + w // 2), str(y + h // 2))
            self.screen.xdo("click", "--repeat", "2", "--delay", "60", "5")
            time.sleep(0.3)
            now = more_buttons()
            if now and now[0][1] < my - 150:
                scrolled = now
                break
        self.check(scrolled, "the conversation does not scroll")
        bars = sorted((b for b in (S.extents(n) for n in self.screen.find_all(
            win, pred=lambda n: S.role_of(n) == pyatspi.ROLE_SCROLL_BAR, max_rows=400))
            if b and b[3] > b[2] and b[0] > mx), key=lambda b: b[0])
        self.check(bars, "the reader's mails have no scroll bar beside them")
        time.sleep(0.8)
        self.picture("reader-pinned-header")
        self.screen.click_at(mx + mw // 2, bars[0][1] + 56 // 2)
        time.sleep(0.5)

        def print_item():
            menu = self.screen.focused_menu()
            for node in ([menu] if menu is not None else []) + self.screen.windows():
                item = self.screen.find(node, "menuitem", contains="Print", visible=False, max_rows=40)
                if item:
                    return item
            return None

        item = self.screen.wait(print_item, 3)
        if item:
            self.screen.press(item)
        else:
            # The bus does not list the pop-up's items: Print is its last.
            self.picture("reader-pinned-header-menu")
            self.screen.key("Up")
            self.screen.key("Return")
        dialog = self.screen.wait(lambda: self.screen.window(role="dialog", contains=CONVERSATION) or
                                  self.screen.window(role="dialog", contains="Print"), 15)
        self.check(dialog, "Print opened no print dialog")
        self.picture("reader-print-dialog")
        target = os.path.join(self.world.work, "printed-conversation.pdf")
        if os.path.exists(target):
            os.remove(target)
        field = self.screen.wait(lambda: next((f for f in self.screen.find_all(dialog, "text", max_rows=200)
                                               if S.text_of(f).endswith(".pdf")), None), 5)
        self.check(field, "the print dialog offers no file to print to "
                          f"(fields: {[S.text_of(f) for f in self.screen.find_all(dialog, 'text', max_rows=200)]})")
        self.screen.click(field)
        self.screen.key("ctrl+a")
        self.screen.type(target)
        button = self.screen.find(dialog, "button", "Print", max_rows=200)
        self.check(button, "the print dialog has no Print button")
        self.screen.press(button)

        def written():
            if not os.path.exists(target) or os.path.getsize(target) == 0:
                return None
            size = os.path.getsize(target)
            time.sleep(0.3)
            return size == os.path.getsize(target)

        self.check(self.screen.wait(written, 20), f"no PDF was written to {target}")
        text = compact(pdf_text(target))
        missing = [e for e in expected if compact(e)[:60] not in text]
        self.check(not missing, f"the PDF lacks {len(missing)} of the {len(expected)} bodies: {missing}; "
                                f"it reads {text[:300]}")
        self.check(compact(CONVERSATION) in text, "the PDF does not name the conversation")
        self.figure(f"printed {os.path.getsize(target)} bytes, {len(expected)} bodies found")

    # ---- the calendar page
    def calendar_home(self):
        """The main window in front with its calendar page shown."""
        win = self.home()
        self.screen.key("ctrl+2")
        self.screen.wait(lambda: self.calendar_button(win, "Month"), 15)
        return win

    def calendar_this_week(self):
        """The calendar page in week mode on this week; the main window and
        its week grid."""
        win = self.calendar_home()
        week = self.calendar_button(win, "Week")
        if week:
            self.screen.press(week)
        today = self.calendar_button(win, "Today")
        if today:
            self.screen.press(today)
        grid = self.screen.wait(lambda: self.calendar_node(win, "Week grid"), 10)
        self.check(grid, "the calendar page shows no week grid")
        return win, grid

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
        win = self.calendar_home()
        month = self.calendar_button(win, "Month")
        self.check(month, "no Month button")
        self.screen.press(month)
        view = self.screen.wait(lambda: self.calendar_node(win, "Month grid"), 10)
        time.sleep(0.5)
        self.picture("calendar-month")
        self.check(view and "Night deploy" in self.calendar_shown(view), "the month shows no demo event")

    def calendar_month_more(self):
        self.need("the Month button shows the month")
        win = self.calendar_home()
        # The service's crowded next Tuesday, on the page of its own month:
        # the page shows six weeks from the month's first, so that on the
        # month's last days next week may lie below this month's page
        # (its grid holds the weeks around it, out of view).
        tuesday = demo_monday() + datetime.timedelta(days=8)
        today = datetime.date.today()
        self.screen.press(self.calendar_button(win, "Today"))
        time.sleep(1)
        if (tuesday.year, tuesday.month) != (today.year, today.month):
            self.screen.press(self.calendar_button(win, "Next"))
            time.sleep(1)
        sunday = shown_week_sunday(tuesday).isoformat()
        shown_month = self.calendar_shown(self.calendar_node(win, "Month grid") or win)
        grid = self.calendar_node(win, "Month grid")
        week = self.screen.find(grid, pred=lambda n: S.safe(lambda: n.description, "") == sunday, max_rows=400)
        self.check(week, f"no week row of {sunday}")
        x, y, w, h = S.extents(week)
        column = w / 7
        click = (int(x + 2 * column + column / 2), int(y + h - 6))
        self.screen.click_at(*click)

        # The list is a popover of its own beside the pointer, over the week.
        def popover_list():
            for w in self.screen.windows():
                if w is not win and S.showing(w):
                    found = self.calendar_node(w, "Hidden events")
                    if found is not None:
                        return found
            return None

        listed = self.screen.wait(popover_list, 5)
        hidden = self.calendar_shown(listed) if listed else ""
        time.sleep(0.4)
        self.picture("calendar-month-more")
        box = S.extents(listed) if listed else None
        self.screen.key("Escape")
        self.check(listed, f"no overflow list opened in a popover (month shows {shown_month!r})")
        self.check(hidden.split("; ") == ["Hiring panel", "Vendor demo", "Retro"],
                   f"the overflow lists {hidden!r}, not next Tuesday's last three by start")
        self.check(box and abs(box[0] - click[0]) <= 3 and box[1] <= click[1] <= box[1] + box[3],
                   f"the overflow popover at {box} is not beside the click at {click}")
        gone = self.screen.wait(lambda: popover_list() is None, 5)
        self.check(gone, "Escape left the overflow popover open")

    def calendar_colour(self):
        self.need("Ctrl+2 shows this week with demo's and bob's events")
        win = self.calendar_home()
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
        win = self.calendar_home()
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
        win = self.calendar_home()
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
            _replace_settings_store(store, lines)
        self.world.start_program()
        return self.screen.wait(lambda: self.screen.window(name=MAIN_TITLE), 30)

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
        win = self.login_window(60)
        self.check(win, "the login window did not open")
        since = len(self.service.requests())
        self.type_sign_in(win, lambda: self.picture("login-account"), lambda: self.picture("login-password"))
        self.set_up_quietly(since, "the first sign-in")

    def set_up_quietly(self, since, what):
        """The account's set-up after a sign-in or a start, in the service's
        request log since line `since`: it ends with the push subscription
        open, having asked for the folder list a few times, not once for
        every write of its own syncs (one round every few milliseconds, for
        as long as the profile took, or for ever)."""
        asked = lambda: self.service.requests()[since:]
        opened = self.screen.wait(lambda: any(r.get("path") == "subscribe/v1" for r in asked()), 20)
        # Long enough for a burst to show once the subscription is open.
        time.sleep(1)
        lists = sum(1 for r in asked() if r.get("path") == "v1/folders/sync")
        self.figure(f"{what}: the folder list asked for {lists} times, push "
                    f"{'open' if opened else 'not open within 20 s'}")
        self.check(opened, f"{what}: the push subscription did not open within 20 s")
        self.check(lists <= 4, f"{what}: the folder list was asked for {lists} times")

    def type_sign_in(self, login, on_address=None, on_password=None, email=None, secret=None):
        """Signs the demo account (or `email`) in through the login window
        by typing, as a person does; the main window that opens."""
        field = self.screen.wait(lambda: self.screen.find(login, "text"), 10)
        self.check(field, "the login window has no address field")
        self.screen.focus_window(login)
        self.screen.click(field)
        self.screen.type(email or self.world.email)
        go = self.screen.wait(lambda: self.screen.find(login, "button", "Continue",
                                                       pred=lambda n: S.has_state(n, pyatspi.STATE_ENABLED)), 10)
        self.check(go, "Continue did not become enabled after typing the address")
        if on_address:
            on_address()
        self.screen.press(go)
        password = self.screen.wait(lambda: self.screen.find(login, pyatspi.ROLE_PASSWORD_TEXT), 20)
        self.check(password, "the password field did not appear")
        self.screen.click(password)
        self.screen.type(secret or self.world.password)
        if on_password:
            on_password()
        self.screen.key("Return")
        return self.main_window(60)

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

    def search_window_for(self, text):
        """The search window Window > Find opens (any window with a text
        field but the main one), with `text` typed into its field."""
        self.home()
        self.screen.click(self.menu_bar_item("Window", "Find"))
        search = self.screen.wait(lambda: next((w for w in self.screen.windows() if S.showing(w) and
                                                self.screen.find(w, "text") is not None and
                                                not S.name_of(w) == MAIN_TITLE), None), 20)
        self.check(search, "Find opened no search window")
        self.screen.click(self.screen.find(search, "text"))
        self.screen.type(text)
        return search

    def quick_search(self):
        self.need("the inbox lists its conversations")
        search = self.search_window_for("planning")
        found = self.screen.wait(lambda: [r for r in self.screen.find_all(search, "listitem")
                                          if "planning" in S.name_of(r).lower()], 10)
        self.picture("quick-search")
        self.unnamed_in("quick search", search)
        self.screen.key("Escape")
        self.check(found, "the quick search lists nothing named for \"planning\"")

    def open_quick_search(self):
        self.home()
        self.screen.click(self.menu_bar_item("Window", "Find"))
        search = self.screen.wait(lambda: next((w for w in self.screen.windows() if S.showing(w) and
                                                S.name_of(w) == "Quick Search"), None), 20)
        self.check(search, "Find opened no quick search window")
        field = self.screen.find(search, "text")
        self.check(field, "the quick search has no field")
        self.screen.click(field)
        return search

    def quick_search_opens(self):
        self.need("sign in through the login window")
        self.ensure_running()
        search = self.open_quick_search()
        self.screen.type("planning")
        found = self.screen.wait(lambda: [r for r in self.screen.find_all(search, "listitem")
                                          if "planning" in S.name_of(r).lower()], 10)
        self.check(found, "the quick search lists nothing for \"planning\"")
        names = [S.name_of(r) for r in found]
        # "Quarterly planning, Olivia Brown · Dec 3": the title, then who and when.
        bare = [n for n in names if "," not in n or "·" not in n]
        self.picture("quick-search-rows")
        self.check(not bare, f"quick search rows without sender and date: {bare[:4]}")
        count = len(self.compose_windows())
        self.screen.key("Down", "Return")
        reader = self.screen.wait(lambda: next((w for w in self.compose_windows()
                                               if "planning" in S.name_of(w).lower()), None), 15)
        self.check(reader, "Return on a mail result opened no reading window; windows: "
                           f"{[S.name_of(w) for w in self.compose_windows()]} (before: {count})")
        time.sleep(1)
        self.picture("quick-search-opened")
        self.screen.close_window(reader)

    def sent_lists_two(self):
        self.need("the Sent folder lists the mail just sent")
        win = self.ensure_running()
        self.home()
        button = self.screen.find(win, "button", "Compose")
        self.check(button, "no Compose button")
        count = len(self.compose_windows())
        self.screen.press(button)
        compose = self.new_window(count)
        self.check(compose, "Compose opened no window")
        self.screen.focus_window(compose)
        to = self.screen.find(compose, "text", name="To") or self.screen.find(compose, name="To")
        self.check(to, "the new mail has no To field")
        self.screen.click(to)
        self.screen.type(BOB)
        self.screen.key("Return")
        subject = f"Second send by the driver {int(time.time())}"
        field = self.screen.find(compose, "text", name="Subject")
        self.check(field, "the new mail has no Subject field")
        self.screen.click(field)
        self.screen.type(subject)
        body = self.screen.find(compose, "document")
        if body is not None:
            self.screen.click(body)
            self.screen.type("The second mail of the Sent folder's check.")
        time.sleep(0.5)
        self.screen.key("ctrl+shift+Return")
        held = self.screen.wait(lambda: any(m.get("subject") == subject
                                            for m in self.service.folder("Sent")["mails"]), 30)
        self.check(held, "the service's Sent folder does not hold the second mail")
        answered = time.monotonic()
        self.select_folder("Sent")
        known = self.known_subjects()
        known.add(subject)

        def subjects():
            return [self.row_subject(S.name_of(r), known) for r in self.rows(self.mail_list(win), 20)]

        listed = self.screen.wait(lambda: (lambda s: s if s and s[0] == subject else None)(subjects()), 10)
        took = time.monotonic() - answered
        shown = listed or subjects()
        self.figure(f"Sent folder: the second mail listed {took:.1f} s after the service held it"
                    if listed else "Sent folder: the second mail not listed first within 10 s")
        self.picture("sent-two")
        replies = sum(1 for m in self.service.folder("Sent")["mails"] if m.get("subject") == "Re: " + CONVERSATION)
        self.select_folder("Inbox")
        self.check(listed, f"the Sent folder's newest row is not the mail just sent; it lists {shown[:6]}")
        self.check(shown.count(subject) == 1, f"the Sent folder lists the mail {shown.count(subject)} times")
        held = [m.get("subject", "") for m in self.service.folder("Sent")["mails"]]
        twice = sorted({s for s in shown if shown.count(s) > held.count(s)})
        self.check(not twice, f"the Sent folder lists {twice} more often than the service holds them")
        # Newest first: each row no newer than the row above it, by the
        # service's dates (subjects the service holds once).
        dates = {}
        for m in self.service.folder("Sent")["mails"]:
            dates.setdefault(m.get("subject", ""), []).append(m.get("date", 0))
        ordered = [dates[t][0] for t in shown if len(dates.get(t, [])) == 1]
        self.check(all(a >= b for a, b in zip(ordered, ordered[1:])),
                   f"the Sent folder is not newest first; the list begins {shown[:6]}")
        self.check(shown.count("Re: " + CONVERSATION) == replies,
                   f"the {replies} replies sent before are not each listed once; the list begins {shown[:6]}")
        if self.timing_checked:
            self.check(took < 5, f"the mail was listed {took:.1f} s after the service held it")

    def memory(self):
        """The summed proportional set size (MiB) of the program and its web
        engine processes, their count, and how the figure reads: with what it
        would be were no other Qt program running, where that can be read."""
        pids = self.world.program_pids()
        total_kb = 0
        for pid in pids:
            try:
                with open(f"/proc/{pid}/smaps_rollup") as f:
                    for line in f:
                        if line.startswith("Pss:"):
                            total_kb += int(line.split()[1])
                            break
            except (OSError, ValueError):
                pass
        pss = total_kb / 1024
        alone = memory_alone.alone_mib(pids)
        # Other copies of the program on the machine share its library pages.
        said = f"{pss:.0f} MiB in {len(pids)} processes"
        if alone is not None:
            said += f" ({alone:.0f} MiB were no other Qt program running)"
        return pss, len(pids), said

    def send_new_mail(self, subject):
        win = self.home()
        button = self.screen.find(win, "button", "Compose")
        self.check(button, "no Compose button")
        count = len(self.compose_windows())
        self.screen.press(button)
        compose = self.new_window(count)
        self.check(compose, "Compose opened no window")
        self.screen.focus_window(compose)
        to = self.screen.find(compose, "text", name="To") or self.screen.find(compose, name="To")
        self.check(to, "the new mail has no To field")
        self.screen.click(to)
        self.screen.type(BOB)
        self.screen.key("Return")
        field = self.screen.find(compose, "text", name="Subject")
        self.check(field, "the new mail has no Subject field")
        self.screen.click(field)
        self.screen.type(subject)
        body = self.screen.find(compose, "document")
        if body is not None:
            self.screen.click(body)
            self.screen.type("A mail of the memory check.")
        time.sleep(0.3)
        self.screen.key("ctrl+shift+Return")
        gone = self.screen.wait(lambda: len(self.compose_windows()) <= count, 20)
        self.check(gone, f"the mail \"{subject}\" was not sent")

    def memory_bounded(self):
        self.need("the inbox lists its conversations")
        win = self.ensure_running()
        self.home()
        self.select_folder("Inbox")
        listing = self.screen.wait(lambda: self.mail_list(win), 10)
        rows = self.rows(listing)
        self.check(rows, "the inbox lists nothing")
        self.screen.click(rows[0])
        most_pss, most_count = 0.0, 0
        # One conversation after another by the arrow keys, fifty down the
        # list and fifty back up, twice.
        for opened in range(1, 201):
            # The key's own pause (0.15 s) outlasts the list's rest before
            # it shows the selected conversation.
            self.screen.key("Down" if ((opened - 1) // 50) % 2 == 0 else "Up")
            if opened % 50 == 0:
                time.sleep(1)
                pss, count, said = self.memory()
                most_pss, most_count = max(most_pss, pss), max(most_count, count)
                self.figure(f"memory after {opened} conversations: {said}")
        stamp = int(time.time())
        for n in range(5):
            self.send_new_mail(f"Memory check mail {n + 1} {stamp}")
        time.sleep(2)
        pss, count, said = self.memory()
        self.figure(f"memory after 200 conversations and five sent mails: {said}")
        most_pss, most_count = max(most_pss, pss), max(most_count, count)
        self.picture("memory-after")
        self.check(most_count < 6, f"the program ran up to {most_count} processes")
        # A sanitizer build's memory is mostly its shadow: only a release
        # build's says anything.
        if self.timing_checked:
            self.check(most_pss < 350, f"the program and its web engine held up to {most_pss:.0f} MiB")

    def quick_search_none(self):
        self.need("sign in through the login window")
        self.ensure_running()
        search = self.open_quick_search()
        self.screen.type("xylophone")
        said = self.screen.wait(lambda: self.screen.find(search, "label", "No results"), 10)
        self.picture("quick-search-none")
        self.screen.key("Escape", "Escape")
        self.check(said, "the quick search says nothing for \"xylophone\"")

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
        subject = self.row_subject(name, self.known_subjects())
        self.timed_open(win, row, subject, "second conversation")
        self.picture("reader-second-conversation")
        # The story's own conversation again, whose three cells' bodies load
        # side by side; then back to the second one, where the steps after
        # this one begin.
        row = self.row_named(self.mail_list(win), CONVERSATION)
        self.check(row is not None, f"no row \"{CONVERSATION}\"")
        self.timed_open(win, row, CONVERSATION, "three-mail conversation")
        self.choose_row(win, subject)

    def timed_open(self, win, row, subject, what):
        """Clicks a conversation's row and watches the reading pane for 3 s:
        when its first body's text is painted, when the pane is at rest, and
        that it never shows another mail's body."""
        expected = sorted({plain_text(m.get("bodyHTML"), m.get("bodyPlain"))
                           for folder, m in self.service_mails(subject)} - {""})
        self.check(expected, f"the service holds no mail of \"{subject}\"")

        def own(text):
            return any(_same_body(e, text) or e.startswith(text) for e in expected)

        # The cells' documents are looked for under the reading pane's two
        # columns only: a walk of the whole window takes far longer than a
        # step.
        pane = self.reading_pane(win)
        # The reading pane's place: the window right of the mail list.
        window_box, list_box = S.extents(win), S.extents(self.mail_list(win))
        right = list_box[0] + list_box[2]
        pane_box = (right, window_box[1], window_box[0] + window_box[2] - right, window_box[3])
        # The pointer rests on the row first, as a user's hand does before the
        # press; the figures count from the press.
        x, y, w, h = S.extents(row)
        self.screen.xdo("mousemove", "--sync", str(x + w // 2), str(y + h // 2))
        time.sleep(0.3)
        # The conversation shown before stays until the pane shows the new
        # one, and never after: once a look has seen the new one, a look
        # begun later finds nothing else.
        previous = {t for t in (document_text(d) for d in shown_documents(pane)) if t}
        # The pane is pictured every 10 ms from before the click: a look over
        # the bus takes 140-460 ms, and the pictures say since when the body
        # it found has been on the screen as the look's own picture shows it,
        # and when the pane last changed.
        with self.screen.watch(pane_box) as watch:
            clicked = self.screen.click_here()
            first_body = None
            own_seen = None
            foreign = []
            looks = 0
            while time.monotonic() - clicked < 3.0:
                began = time.monotonic() - clicked
                documents = [(d, document_text(d)) for d in shown_documents(pane)]
                texts = [t for _, t in documents if t]
                looks += 1
                seen = time.monotonic() - clicked
                stale_allowed = own_seen is None or began <= own_seen
                foreign += [(round(seen, 2), t[:80]) for t in texts
                            if not own(t) and not (stale_allowed and t in previous)]
                if own_seen is None and any(own(t) for t in texts):
                    own_seen = seen
                if first_body is None:
                    for document, text in documents:
                        if text and own(text):
                            first_body = self.painted_text(document, pane_box)
                            if first_body:
                                first_look = began
                                break
                time.sleep(max(0.0, 0.05 - (time.monotonic() - clicked - seen)))
        took = time.monotonic() - clicked
        if first_body is not None:
            picture, box = first_body
            since = watch.shown_since(picture, [box])
            shown = since - clicked
            rest = max(0.0, watch.frames[-1][0] - clicked)
            self.figure(f"{what}: first body's text {shown * 1000:.0f} ms after the press "
                        f"(as the look that began {first_look * 1000:.0f} ms after it found it, in its picture at "
                        f"{(picture.taken - clicked) * 1000:.0f} ms); the pane at rest {rest * 1000:.0f} ms after "
                        f"the press ({len(watch.frames)} pictures of it changed)")
            self.shot_number += 1
            watch.keep(since, os.path.join(self.screen.shots_dir,
                                                     f"{self.shot_number:02d}-{what.replace(' ', '-')}-first-body.png"))
        else:
            self.figure(f"{what}: no body's text painted within 3 s of the press")
        self.figure(f"{what}: {looks} looks at the cells' documents in {took:.1f} s")
        self.check(not foreign, f"the reader showed other mails' text: {foreign[:5]}")
        if self.timing_checked:
            self.check(first_body is not None, f"no body of \"{subject}\" was shown within 3 s")

    def painted_text(self, document, within):
        """A picture of this moment and the place of the document's first
        line of text in it, when that place lies inside `within`, no other
        window covers it and the picture has text painted there; else None."""
        for node, _ in S.walk(document, max_rows=400):
            if S.role_of(node) in (pyatspi.ROLE_STATIC, pyatspi.ROLE_LABEL, pyatspi.ROLE_TEXT) and \
                    (S.name_of(node) or S.text_of(node)).strip():
                box = S.extents(node)
                if not box or box[2] <= 0 or box[3] <= 0 or not S.inside(box, within):
                    return None
                picture = self.screen.picture_now()
                if picture.uncovered(box, MAIN_TITLE) and picture.ink(box) >= 40:
                    return picture, box
                return None
        return None

    def compose_windows(self):
        return [w for w in self.screen.windows()
                if S.showing(w) and not S.name_of(w) == MAIN_TITLE and S.name_of(w) not in
                (LOGIN_TITLE, QUICK_SEARCH_TITLE, "Offscreen", "")]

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
        known = self.known_subjects()

        def listed():
            subjects = [self.row_subject(S.name_of(r), known) for r in self.rows(self.mail_list(win), 20)]
            return subjects if subjects and subjects[0] == reply else None

        subjects = self.screen.wait(listed, 10) or \
            [self.row_subject(S.name_of(r), known) for r in self.rows(self.mail_list(win), 20)]
        self.picture("sent")
        self.select_folder("Inbox")
        self.check(subjects and subjects[0] == reply,
                   f"the Sent folder's newest row is not the reply just sent; it lists {subjects[:6]}")
        self.check(subjects.count(reply) == 1, f"the Sent folder lists the reply {subjects.count(reply)} times")
        # The demo's threads share subjects: a subject listed more often
        # than the service's Sent folder holds it is a mail listed twice.
        held = [m.get("subject", "") for m in self.service.folder("Sent")["mails"]]
        twice = sorted({s for s in subjects if subjects.count(s) > held.count(s)})
        self.check(not twice, f"the Sent folder lists {twice} more often than the service holds them")

    def toast_texts(self, win):
        """The texts of the labels a few levels below the window, where the
        toasts lie over its content: a shallow walk, quick enough to catch a
        toast in the few seconds it is shown (the pages' lists and documents
        are not entered)."""
        deep = (pyatspi.ROLE_DOCUMENT_WEB, pyatspi.ROLE_LIST, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE,
                pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_SCROLL_PANE, pyatspi.ROLE_MENU_BAR)
        return [S.name_of(node) for node, _ in S.walk(win, max_depth=6, skip=lambda n: S.role_of(n) in deep)
                if S.role_of(node) == pyatspi.ROLE_LABEL and S.name_of(node)]

    def sent_toast(self):
        # The send step ends once the service holds the mail; the program
        # says so a few seconds after its send ends, for a few seconds.
        self.need("Ctrl+Shift+Return sends the reply, once, to Sent and the recipient")
        win = self.main_window()
        seen = set()

        def toast():
            texts = self.toast_texts(win)
            seen.update(texts)
            return "Mail sent" in texts

        shown = self.screen.wait(toast, 15, step=0.1)
        if shown:
            self.picture("mail-sent-toast")
        failed = sorted(t for t in seen if "not sent" in t)
        self.check(shown, f"no \"Mail sent\" toast appeared over the main window after the send"
                          f"{'; it said ' + str(failed) if failed else ''}")

    def first_inbox_conversation(self):
        """A conversation of the inbox other than the story's own, and its
        subject. The calendar's row, which gathers the invitations, is no
        conversation of mails."""
        win = self.home()
        self.select_folder("Inbox")
        listing = self.screen.wait(lambda: self.mail_list(win), 10)
        for row in self.rows(listing):
            name = S.name_of(row)
            if name and CONVERSATION not in name and "Note to self" not in name \
                    and not name.startswith(CALENDAR_ROW_PREFIX):
                return row, name
        raise AssertionError("the inbox lists no other conversation")

    def row_subject(self, name, known=None):
        """The subject in a row's name ("sender, subject, ..."). A subject
        may hold a comma itself: with `known` (the service's subjects,
        bare) the longest run of the name's parts that is one of them."""
        parts = [p.strip() for p in name.split(",")]
        if known:
            for end in range(len(parts), 1, -1):
                candidate = ", ".join(parts[1:end])
                if _bare_subject(candidate) in known:
                    return candidate
        return parts[1] if len(parts) > 1 else name

    def result_folder_names(self, account=DEMO):
        return {folder.get("name", "") for folder in self.service.state(account)["folders"]} | {"Inbox", "Sent"}

    def known_subjects(self, account=DEMO):
        return {_bare_subject(m.get("subject", "")) for folder in self.service.state(account)["folders"]
                for m in folder["mails"]}

    def mail_folder_of(self, subject):
        for folder, mail in self.service_mails(subject):
            return folder
        return None

    def delete_key(self):
        self.need("the inbox lists its conversations")
        row, name = self.first_inbox_conversation()
        subject = self.row_subject(name, self.known_subjects())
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
        subject = self.row_subject(name, self.known_subjects())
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
        # The conversation's own folder is offered too, and may be chosen.
        own = self.screen.find(self.screen.focused_menu(), name="Inbox")
        self.picture("list-move-offers-own-folder")
        self.check(own, "Move to does not offer the conversation's own folder, Inbox")
        self.check(S.has_state(own, pyatspi.STATE_ENABLED) or S.has_state(own, pyatspi.STATE_SENSITIVE),
                   "Move to offers Inbox, the conversation's own folder, greyed out")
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
        # A row names its sender, subject and date: the mails about budget
        # are told by their subjects, those of the service's mails whose
        # texts hold the word.
        about = set()
        for folder in self.service.state(DEMO, bodies=True)["folders"]:
            for m in folder["mails"]:
                texts = (m.get("subject", ""), m.get("summary", ""), plain_text(m.get("bodyHTML"), m.get("bodyPlain")))
                if any("budget" in (t or "").lower() for t in texts):
                    about.add(_bare_subject(m.get("subject", "")))
        self.check(about, "the service holds no mail about budget")
        # A result's subject follows its folder's name in brackets.
        known = {f"[{f}]{s}" for s in self.known_subjects() for f in self.result_folder_names()}
        found = self.screen.wait(lambda: [r for r in self.rows(self.mail_list(win))
                                          if _result_subject(self.row_subject(S.name_of(r), known)) in about], 10)
        listed = [S.name_of(r) for r in self.rows(self.mail_list(win))][:6]
        self.picture("list-search")
        self.check(found, f"the search lists no mail about budget ({sorted(about)}) under its folder; it lists {listed}")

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
        self.home()
        self.select_folder("Inbox")
        time.sleep(3)
        start_cpu, start = self.cpu_seconds(), time.monotonic()
        time.sleep(60)
        share = (self.cpu_seconds() - start_cpu) / (time.monotonic() - start)
        self.figure(f"idle CPU over 60 s with the inbox shown: {share * 100:.1f}% of a core")
        if self.timing_checked:
            self.check(share < 0.02, f"the idle program took {share * 100:.1f}% of a core")

    def mailbox_lists(self, win):
        """The main window's sidebar and its mail list: first where they were
        found last (a short path down the tree each), else by a look that
        stops once it has both. Each is taken only for what it shows (the
        sidebar's Inbox and Sent, the list's name)."""
        paths = getattr(self, "_mailbox_paths", {})
        found = {}
        for kind, path in paths.items():
            node = S.follow(win, path)
            if node is not None and S.showing(node) and self.mailbox_list_kind(node) == kind:
                found[kind] = node
        if len(found) < 2:
            def take(node):
                kind = self.mailbox_list_kind(node)
                if kind and kind not in found:
                    found[kind] = node
                return len(found) == 2

            S.first_found(win, take, prune=lambda n: S.role_of(n) in BELOW_NO_LIST)
            for kind, node in found.items():
                path = S.index_path(node, win)
                if path is not None:
                    paths[kind] = path
            self._mailbox_paths = paths
        return found.get("sidebar"), found.get("mail")

    def mailbox_list_kind(self, node):
        if S.role_of(node) != pyatspi.ROLE_LIST:
            return None
        if S.name_of(node) == "Mail list":
            return "mail"
        wanted = {"Inbox", "Sent"}
        for child in S.children(node, 40):
            wanted.discard(S.name_of(child))
            if not wanted:
                return "sidebar"
        return None

    def shown_mailbox(self):
        win = self.screen.window(name=MAIN_TITLE)
        if not win:
            return None
        side, mail = self.mailbox_lists(win)
        if side is None:
            return None
        folders = [S.name_of(c) for c in S.children(side)]
        rows = [S.name_of(r) for r in self.rows(mail, 10)] if mail is not None else []
        return folders, rows

    def painted_mailbox(self):
        """The mailbox as the screen shows it at this moment: its folders,
        the list's first rows, the picture taken and the places of the rows
        checked in it, once that picture has text painted in what a user sees
        of each of the list's first rows (one at least); else None."""
        win = self.screen.window(name=MAIN_TITLE)
        if not win:
            return None
        side, mail = self.mailbox_lists(win)
        if side is None or mail is None:
            return None
        rows = self.rows(mail, 10)
        shown = S.extents(mail)
        boxes = [S.extents(r) for r in rows]
        if not shown or None in boxes:
            return None
        picture = self.screen.picture_now()
        # A row another window lies over in part counts by the part a user
        # sees (the mail that comes back after a kill opens over the list).
        seen = [part for part in (picture.visible_part(box, MAIN_TITLE) for box in boxes
                                  if box[2] > 0 and box[3] > 0 and S.inside(box, shown)) if part][:3]
        if not seen or any(picture.ink(box) < 40 for box in seen):
            return None
        folders = [S.name_of(c) for c in S.children(side)]
        return folders, [S.name_of(r) for r in rows], picture, seen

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
        list_box = S.extents(self.mailbox_lists(self.main_window())[1])
        self.unsent_started = self.start_unsent_mail()
        self.world.kill_program(signal.SIGKILL)
        asked_from = len(self.service.requests())
        # Where the list was, pictured every 10 ms from before the start: a
        # look over the bus takes up to half a second while the program
        # starts, and the pictures say since when the rows it found have
        # been on the screen as its own picture shows them.
        with self.screen.watch(list_box) as watch:
            self.world.start_program()
            start = time.monotonic()
            painted, looks = None, 0
            while time.monotonic() - start < 10 * self.screen.scale:
                self.screen.pump()
                painted = S.safe(self.painted_mailbox)
                looks += 1
                if painted and all(f in painted[0] for f in DEMO_FOLDERS):
                    break
                painted = None
                time.sleep(0.02)
        if painted:
            since = watch.shown_since(painted[2], painted[3])
            self.figure(f"second start to the mailbox shown: {since - start:.2f} s (the rows as the look found "
                        f"them were on the screen since then; its own picture at {painted[2].taken - start:.2f} s, "
                        f"after {looks} looks; {len(watch.frames)} pictures of the list changed)")
            self.shot_number += 1
            self.screen.keep(painted[2], f"{self.shot_number:02d}-restarted-first-rows")
            watch.keep(since, os.path.join(self.screen.shots_dir, f"{self.shot_number:02d}-restarted-list-since.png"))
        else:
            self.figure("second start: no mailbox with rows painted within 10 s")
        after = painted and painted[:2]
        self.check(after, f"10 s after a plain second start the window shows {self.shown_mailbox()}")
        subjects = lambda rows: [self.row_subject(r) for r in rows[:5]]
        self.check(subjects(after[1]) == subjects(before[1]),
                   f"before the kill the list began {subjects(before[1])}, after it {subjects(after[1])}")
        self.picture("restarted")
        self.set_up_quietly(asked_from, "the start after SIGKILL")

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
        hidden = self.screen.wait(lambda: not self.screen.window(name=MAIN_TITLE), 10)
        self.check(hidden, "the main window did not close")
        time.sleep(1)
        self.check(self.world.app.poll() is None, f"closing the main window ended the program ({self.world.app.poll()})")
        asked = [S.name_of(w) for w in self.compose_windows() if S.name_of(w) not in before
                 and S.name_of(w) != S.name_of(opened[0])]
        self.check(not asked, f"closing the main window asked {asked}")
        second = subprocess.run([self.world.program, "--settings", self.world.settings], env=self.world.program_env(),
                                stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
        self.check(second.returncode == 0, f"the second start ended with {second.returncode}: {second.stderr[-300:]}")
        shown = self.screen.wait(lambda: self.screen.window(name=MAIN_TITLE), 15)
        self.check(shown, "a second start did not show the main window again")
        self.picture("shown-again")

    def ctrl_w_and_start_again(self):
        self.need("sign in through the login window")
        win = self.ensure_running()
        self.screen.focus_window(win)
        self.screen.key("ctrl+w")
        hidden = self.screen.wait(lambda: not self.screen.window(name=MAIN_TITLE), 10)
        self.check(hidden, "Ctrl+W left the main window on screen")
        time.sleep(1)
        self.check(self.world.app.poll() is None, f"Ctrl+W ended the program ({self.world.app.poll()})")
        second = subprocess.run([self.world.program, "--settings", self.world.settings], env=self.world.program_env(),
                                stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
        self.check(second.returncode == 0, f"the second start ended with {second.returncode}: {second.stderr[-300:]}")
        shown = self.screen.wait(lambda: self.screen.window(name=MAIN_TITLE), 15)
        self.check(shown, "a second start did not show the main window again")
        self.picture("shown-after-ctrl-w")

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

    def write_a_mail(self):
        # The desktop entry's "Write a Mail" action runs "quenrak mailto:".
        self.need("sign in through the login window")
        self.ensure_running()
        count = len(self.compose_windows())
        second = subprocess.run([self.world.program, "--settings", self.world.settings, "mailto:"],
                                env=self.world.program_env(), stdin=subprocess.DEVNULL, capture_output=True,
                                text=True, timeout=60)
        self.check(second.returncode == 0, f"the second start ended with {second.returncode}: {second.stderr[-300:]}")
        compose = self.new_window(count, 20)
        self.check(compose, "\"quenrak mailto:\" opened no mail window")
        to = self.screen.wait(lambda: self.field_named(compose, "To"), 10)
        self.check(to, "the new mail window has no To field")
        self.check(not S.text_of(to).strip() or S.text_of(to).strip() == "To",
                   f"the blank mail is addressed: {S.text_of(to)!r}")
        self.picture("write-a-mail")
        self.discard(compose)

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
        first = self.world.app.pid
        self.screen.click(self.menu_bar_item("Quenrak", "Sign Out"))
        self.answer_sign_out()
        login = self.screen.wait(lambda: self.screen.window(name=LOGIN_TITLE), 20)
        self.check(login, "Sign out did not show the login window")
        # The login window is a new copy's: the program ended cleanly and
        # started again.
        again = self.world.app
        self.check(again is not None and again.pid != first and again.poll() is None,
                   f"the login window after Sign Out is not a new copy's (first {first}, now "
                   f"{again.pid if again else None})")
        self.picture("signed-out")
        gone = self.screen.wait(lambda: not set(before) & set(self.user_databases()), 10)
        self.check(gone, f"after signing out the data folder still holds {sorted(set(before) & set(self.user_databases()))}")
        self.check(not self.screen.window(name=MAIN_TITLE), "the main window is still shown")
        # Signing in again shows the mailbox, and sets the account up again
        # over its new database.
        since = len(self.service.requests())
        win = self.type_sign_in(login)
        listing = self.screen.wait(lambda: self.row_named(self.mail_list(win), CONVERSATION) and self.mail_list(win), 30)
        self.check(listing, f"after signing in again the inbox does not list \"{CONVERSATION}\"")
        self.picture("signed-in-again")
        self.set_up_quietly(since, "signing in again after signing out")

    # ---- the shell: a second copy, drafts on the way out, an ended session
    def socket_path(self):
        return os.path.join(self.world.work, "home", "runtime", f"quenrak-{os.getuid()}.socket")

    def databases_opened(self):
        """How many times the program's log says a copy opened a user
        database."""
        path = os.path.join(self.world.work, "home", "state", "quenrak", "logs", "quenrak.log")
        try:
            with open(path, errors="replace") as f:
                return f.read().count("Open User DB")
        except OSError:
            return 0

    def second_copy_refused(self):
        self.need("sign in through the login window")
        self.ensure_running()
        socket = self.socket_path()
        self.check(os.path.exists(socket), f"the running program has no socket at {socket}")
        # A cleaner of the runtime folder takes the socket away.
        os.remove(socket)
        before = self.databases_opened()
        self.check(before, "the log names no user database the first copy opened")
        second = subprocess.run([self.world.program, "--settings", self.world.settings], env=self.world.program_env(),
                                stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
        said = (second.stderr + second.stdout).strip()
        self.log(f"  the second copy said: {said[-300:]}")
        self.check(second.returncode != 0, f"the second copy ended with {second.returncode}: {said[-300:]}")
        self.check("already running" in said, f"the second copy did not say why: {said[-300:]}")
        self.check(self.databases_opened() == before, "the second copy opened a user database of the first")
        self.check(self.world.app.poll() is None, "the first copy ended")
        self.main_window()
        # The first copy, ended as Quit does and started again, has its socket back.
        code = self.world.kill_program(signal.SIGTERM, timeout=30)
        self.check(code == 0, f"the first copy ended with {code} on SIGTERM")
        self.world.start_program()
        self.main_window(30)

    DRAFT_SUBJECT = "Kept on the way out"

    def sigterm_keeps_draft(self):
        self.need("sign in through the login window")
        win = self.ensure_running()
        for compose in self.compose_windows():
            self.discard(compose)
        self.screen.focus_window(win)
        button = self.screen.find(win, "button", "Compose")
        self.check(button, "the main window has no Compose button")
        count = len(self.compose_windows())
        self.screen.press(button)
        compose = self.new_window(count)
        self.check(compose, "Compose opened no window")
        self.screen.focus_window(compose)
        subject = self.screen.wait(lambda: self.screen.find(compose, "text", name="Subject"), 10)
        self.check(subject, "the compose window has no Subject field")
        self.screen.click(subject)
        self.screen.type(self.DRAFT_SUBJECT)
        body = self.screen.wait(lambda: self.screen.find(compose, "document"), 10)
        self.check(body, "the compose window shows no body")
        box = S.extents(body)
        self.screen.click_at(box[0] + 40, box[1] + 12)
        marker = f"typed just before the end {int(time.time())}"
        self.screen.type(marker)
        # At once: the page's own save waits a second after the last key.
        code = self.world.kill_program(signal.SIGTERM, timeout=30)
        self.check(code == 0, f"the program ended with {code} on SIGTERM")
        self.world.start_program()
        self.main_window(30)

        def restored():
            for w in self.compose_windows():
                if self.DRAFT_SUBJECT in S.name_of(w) or \
                        self.screen.find(w, "text", pred=lambda n: S.text_of(n) == self.DRAFT_SUBJECT):
                    return w
            return None

        window = self.screen.wait(restored, 30)
        self.check(window, f"no window brings back \"{self.DRAFT_SUBJECT}\"; windows: "
                           f"{[S.name_of(w) for w in self.compose_windows()]}")
        text = self.screen.wait(lambda: (lambda t: t if marker in t else None)(
            " ".join(document_text(d) for d in shown_documents(window))), 20) or \
            " ".join(document_text(d) for d in shown_documents(window))
        self.picture("draft-kept-on-sigterm")
        self.check(marker in text, f"the restored draft lacks the text typed before SIGTERM; it holds \"{text[:200]}\"")
        self.discard(window)

    # ---- the compose window (w3)
    SIGNATURE_TEXT = "Demo User, Quenrak test team"

    def open_new_mail(self):
        win = self.ensure_running()
        win = self.home()
        button = self.screen.find(win, "button", "Compose")
        self.check(button, "no Compose button")
        count = len(self.compose_windows())
        self.screen.press(button)
        compose = self.new_window(count)
        self.check(compose, "Compose opened no window")
        self.screen.wait(lambda: shown_documents(compose), 15)
        time.sleep(1.5)  # the page's default area and signature go in
        return compose

    def refuse_refresh(self, clear=False):
        query = urllib.parse.urlencode({"account": self.world.email, **({"clear": "1"} if clear else {})})
        with urllib.request.urlopen(f"{self.world.service_url}/api/_test/refuse-refresh?{query}", timeout=10) as answer:
            return answer.status == 200

    def refresh_refused(self):
        self.need("sign in through the login window")
        self.ensure_running()
        self.home()
        self.check(self.refuse_refresh(), "the service took no refusal script")
        try:
            # Whatever the program asks next needs a fresh token.
            for folder in ("Sent", "Work", "Inbox"):
                try:
                    self.select_folder(folder)
                except AssertionError:
                    break
                time.sleep(1)
            login = self.screen.wait(lambda: self.screen.window(name=LOGIN_TITLE), 60)
            self.check(login, "the refused refresh did not bring the login window back")
            said = "Your sign-in has expired"

            def notice():
                for win in self.screen.windows():
                    found = self.screen.find(win, "label", contains=said)
                    if found is not None:
                        return win
                return None

            box = self.screen.wait(notice, 15)
            self.picture("refresh-refused")
            self.check(box, f"the login window does not say \"{said}\"")
            self.check(not self.screen.window(name=MAIN_TITLE), "the main window is still shown")
            ok = self.screen.find(box, "button", "OK")
            if ok is not None:
                self.screen.press(ok)
        finally:
            self.refuse_refresh(clear=True)
        # Signing in again shows the mailbox.
        login = self.screen.window(name=LOGIN_TITLE)
        win = self.type_sign_in(login)
        listing = self.screen.wait(lambda: self.row_named(self.mail_list(win), CONVERSATION) and self.mail_list(win), 30)
        self.check(listing, f"after signing in again the inbox does not list \"{CONVERSATION}\"")

    def compose_text(self, compose):
        return " ".join(document_text(d) for d in shown_documents(compose))

    def field_named(self, compose, name):
        return self.screen.find(compose, "text", name=name) or self.screen.find(compose, name=name)

    def add_recipient(self, compose, address):
        to = self.field_named(compose, "To")
        self.check(to, "the compose window has no To field")
        self.screen.click(to)
        self.screen.key("End")
        self.screen.type(address)
        self.screen.key("Return")

    def mails_holding(self, account, text, folder_name=None):
        found = []
        for folder in self.service.state(account, bodies=True)["folders"]:
            if folder_name and folder["name"] != folder_name:
                continue
            found += [m for m in folder["mails"] if text in plain_text(m.get("bodyHTML"), m.get("bodyPlain"))
                      or text in (m.get("subject") or "")]
        return found

    def mails_titled(self, account, subject, folder_name=None):
        """The account's mails of exactly this subject, in every folder or in
        the one named."""
        return [m for folder in self.service.state(account)["folders"]
                if not folder_name or folder["name"] == folder_name
                for m in folder["mails"] if m.get("subject") == subject]

    def choose_conversation_row(self, win):
        """Selects the story's own conversation, not one whose subject only
        begins like it ("Quarterly planning"), with the list scrolled to its
        top first: rows out of view are not on the accessibility bus."""
        def exact():
            for row in self.rows(self.mail_list(win)):
                parts = [p.strip() for p in S.name_of(row).split(",")]
                if CONVERSATION in parts or f"Re: {CONVERSATION}" in parts:
                    return row
            return None

        for _ in range(3):
            row = self.screen.wait(exact, 5)
            if row is None:
                first = next(iter(self.rows(self.mail_list(win))), None)
                if first is not None:
                    self.screen.click(first)
                    self.screen.key("Home")
                continue
            self.screen.click(row)
            if self.screen.wait(lambda: S.has_state(exact() or row, pyatspi.STATE_SELECTED), 3):
                return row
        raise AssertionError(f"no row of the conversation \"{CONVERSATION}\" can be selected")

    def compose_tab_to_body(self):
        self.need("sign in through the login window")
        compose = self.open_new_mail()
        self.screen.focus_window(compose)
        subject = self.field_named(compose, "Subject")
        self.check(subject, "the subject field has no name")
        self.screen.click(subject)
        self.screen.type("Tabbed")
        self.screen.key("Tab")
        marker = f"Typed after Tab {int(time.time())}"
        self.screen.type(marker)
        shown = self.screen.wait(lambda: marker in self.compose_text(compose), 10)
        self.picture("compose-tab-to-body")
        self.check(shown, f"the text typed after Tab is not in the body; it reads {self.compose_text(compose)[:200]!r}")
        self.check("Tabbed" == S.text_of(subject).strip(),
                   f"the subject reads {S.text_of(subject)!r}: the typing after Tab went there")
        self.discard(compose)

    def compose_signature(self):
        self.need("sign in through the login window")
        compose = self.open_new_mail()
        shown = self.screen.wait(lambda: self.SIGNATURE_TEXT in self.compose_text(compose), 15)
        self.picture("compose-signature")
        self.check(shown, f"a new mail shows no signature; its body reads {self.compose_text(compose)[:200]!r}")
        self.discard(compose)

    def compose_paste_reader_picture(self):
        self.need("a click on a conversation shows its mails' bodies")
        win = self.ensure_running()
        win = self.home()
        self.choose_conversation_row(win)
        chart = "The numbers as a chart"
        doc = self.screen.wait(lambda: next((d for d in self.reading_documents(win) if chart in document_text(d)), None),
                               30)
        self.check(doc, "the reader does not show the mail with the chart")
        box = S.extents(doc)
        self.check(box, "the mail with the chart has no place on the screen")
        # The mail's text is selected and copied, its picture with it, once,
        # as a user does: a click in the page, then Ctrl+A and Ctrl+C.
        began = time.monotonic()
        self.screen.click_at(box[0] + 20, box[1] + 10)
        time.sleep(0.4)
        self.screen.key("ctrl+a")
        self.screen.key("ctrl+c")
        copied = self.screen.wait(lambda: "text/html" in (self.screen.clipboard() or []) and chart in (
            self.screen.clipboard("UTF8_STRING") or b"").decode("utf-8", "replace"), 10)
        self.figure(f"the reader's copy held its HTML {time.monotonic() - began:.1f} s after the click")
        self.check(copied, "the reader's select-all and copy put no HTML on the clipboard")
        # R is the list's key: the list takes the keyboard back first.
        self.choose_conversation_row(win)
        count = len(self.compose_windows())
        self.screen.key("r")
        reply = self.new_window(count)
        self.check(reply, "R opened no reply")
        self.screen.wait(lambda: shown_documents(reply), 15)
        time.sleep(1.5)
        self.screen.focus_window(reply)
        self.add_recipient(reply, BOB)
        body = self.screen.find(reply, "document")
        box = S.extents(body) if body is not None else None
        self.check(box, "the reply has no body")
        self.screen.click_at(box[0] + 40, box[1] + 12)
        marker = f"A picture from the reader {int(time.time())}"
        self.screen.type(marker + " ")
        self.screen.key("ctrl+v")
        time.sleep(3)  # the picture is read from the mail it came from
        self.picture("compose-pasted-picture")
        self.screen.key("ctrl+shift+Return")
        received = self.screen.wait(lambda: self.mails_holding(BOB, marker), 30) or []
        self.check(len(received) == 1, f"bob's mailbox holds the reply {len(received)} times")
        mail = received[0]
        body_html = mail.get("bodyHTML") or ""
        self.check("quenrak:" not in body_html.lower(), "the sent body holds an address of the program: "
                   + body_html[body_html.lower().find("quenrak:") - 60:][:160])
        inline = [r for r in mail.get("resourceList") or [] if r.get("contentId") or r.get("cid")]
        self.check(inline, f"the sent mail has no inline attachment; it has {sorted(mail)}")
        cids = [str(r.get("contentId") or r.get("cid")) for r in inline]
        self.check(any(f"cid:{c}" in body_html for c in cids),
                   f"the sent body shows none of its inline pictures {cids}")

    def attach_files(self, compose, folder, names):
        """Attaches the files `names` of `folder` through the Attachment
        button and the file dialog (Qt's own): the folder, then the names."""
        attach = self.screen.find(compose, "button", "Attachment")
        self.check(attach, "the compose window has no Attachment button")
        self.screen.press(attach)
        dialog = self.screen.wait(lambda: self.screen.find(compose, "dialog") or
                                  next((w for w in self.screen.windows() if S.showing(w) and
                                        self.screen.find(w, "button", "Attach")), None), 10)
        self.check(dialog, "Attachment opened no file dialog")
        time.sleep(0.5)
        self.screen.type(folder)
        self.screen.key("Return")
        time.sleep(0.5)
        self.screen.type(" ".join(f'"{n}"' for n in names))
        self.screen.key("Return")

    def compose_remove_chip(self):
        self.need("sign in through the login window")
        folder = os.path.join(self.world.work, "attach")
        os.makedirs(folder, exist_ok=True)
        kept, removed = "kept-notes.txt", "removed-notes.txt"
        for name in (kept, removed):
            with open(os.path.join(folder, name), "w") as f:
                f.write(f"The file {name}.\n")
        compose = self.open_new_mail()
        self.screen.focus_window(compose)
        self.add_recipient(compose, BOB)
        subject = self.field_named(compose, "Subject")
        marker = f"Two files, one removed {int(time.time())}"
        self.screen.click(subject)
        self.screen.type(marker)
        self.attach_files(compose, folder, [kept, removed])
        chips = self.screen.wait(lambda: [n for n in self.screen.find_all(compose, name=None, visible=True,
                                                                           pred=lambda n: S.name_of(n) in (kept, removed))]
                                 if len(self.screen.find_all(compose, pred=lambda n: S.name_of(n) in (kept, removed))) >= 2
                                 else None, 15)
        self.check(chips, "the two files are not shown as chips")
        chip = next(n for n in chips if S.name_of(n) == removed)
        box = S.extents(chip)
        self.check(box, "the chip has no place on the screen")
        # The remove button shows on the chip under the pointer.
        self.screen.xdo("mousemove", "--sync", str(box[0] + box[2] // 2), str(box[1] + box[3] // 2))
        time.sleep(0.5)
        button = self.screen.wait(lambda: self.screen.find(compose, "button", name=f"Remove {removed}"), 5)
        self.check(button, "the chip shows no remove button under the pointer")
        self.picture("compose-two-chips")
        self.screen.click(button)
        gone = self.screen.wait(lambda: not self.screen.find(compose, pred=lambda n: S.name_of(n) == removed), 10)
        self.check(gone, "the removed file's chip is still shown")
        self.check(self.screen.find(compose, pred=lambda n: S.name_of(n) == kept), "the other file's chip went too")
        self.picture("compose-one-chip")
        self.screen.focus_window(compose)
        self.screen.key("ctrl+shift+Return")
        received = self.screen.wait(lambda: self.mails_holding(BOB, marker), 30) or []
        self.check(len(received) == 1, f"bob's mailbox holds the mail {len(received)} times")
        names = [a.get("name") or a.get("fileName") for a in received[0].get("attachList") or []]
        self.check(names == [kept], f"the mail arrived with the attachments {names}")

    # ---- the end
    def summary(self):
        passed = sum(1 for _, o, _ in self.results if o == "passed")
        failed = sum(1 for _, o, _ in self.results if o == "failed")
        known = [(n, d) for n, o, d in self.results if o == "known"]
        skipped = [(n, d) for n, o, d in self.results if o == "skipped"]
        return passed, failed, known, skipped

    # ---- the event editor
    EVENT_TITLE = "New event"
    EVENT_SUBJECT = "Driver planning"

    def event_window(self, timeout=15):
        return self.screen.wait(lambda: self.screen.window(name=self.EVENT_TITLE), timeout)

    def open_new_event(self, missing="Window > New on the calendar page opened no event window"):
        """A new event's window from Window > New on the calendar page; the
        main window and the event window. `missing` is the step's word for
        no window."""
        win = self.home()
        calendar = self.screen.find(win, name="Calendar", pred=lambda n: S.role_of(n) in
                                    (pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON))
        self.check(calendar, "no Calendar button")
        self.screen.click(calendar)
        self.screen.click(self.menu_bar_item("Window", "New"))
        editor = self.event_window()
        self.check(editor, missing)
        return win, editor

    def event_new(self):
        self.need("sign in through the login window")
        win, editor = self.open_new_event("New on the calendar page opened no event window")
        subject = self.screen.wait(lambda: self.screen.find(editor, "text", "Subject"), 10)
        self.check(subject, "the event window has no Subject field")
        send = self.screen.find(editor, "button", "Send")
        self.check(send, "the event window has no Send button")
        time.sleep(1.0)
        self.picture("event-new")
        unnamed = self.unnamed(editor)
        self.check(not unnamed, f"unnamed controls in the event window: {unnamed[:8]}")

    def event_when_field(self, editor, name, no_summary, missing):
        """The event window's date and time field `name`, which shows only
        once its "When" summary is clicked; `no_summary` and `missing` are
        the step's words for either not being there."""
        summary = self.screen.find(editor, name="When", pred=lambda n: S.role_of(n) == pyatspi.ROLE_LABEL)
        self.check(summary, no_summary)
        self.screen.click(summary)
        field = self.screen.wait(lambda: self.screen.find(editor, name=name), 5)
        self.check(field, missing)
        return field

    def event_date_picker(self):
        self.need("New on the calendar page opens a new event's window")
        editor = self.event_window()
        self.check(editor, "the event window is gone")
        self.screen.focus_window(editor)
        day = self.event_when_field(editor, "Start day", "the event window shows no date summary",
                                    "a click on the summary did not show the start day")
        self.screen.click(day)
        popup = self.screen.wait(lambda: next((w for w in self.screen.windows() if S.showing(w) and
                                               (S.name_of(w) == "Choose a day" or
                                                self.screen.find(w, name="Choose a day") is not None)), None), 5)
        time.sleep(0.5)
        self.picture("event-date-picker")
        self.screen.key("Escape")
        self.check(popup, "the start day opened no day pop-up")

    def event_send(self):
        self.need("New on the calendar page opens a new event's window")
        editor = self.event_window()
        self.check(editor, "the event window is gone")
        self.screen.focus_window(editor)
        subject = self.screen.find(editor, "text", "Subject")
        self.screen.click(subject)
        self.screen.type(self.EVENT_SUBJECT)
        # The field, not its caption.
        attendees = self.screen.find(editor, name="Add attendees", pred=lambda n: S.role_of(n) != pyatspi.ROLE_LABEL)
        self.check(attendees, "the event window has no attendee field")
        self.screen.click(attendees)
        time.sleep(0.5)
        self.screen.type("bob@quenrak.test")
        time.sleep(0.3)
        self.screen.key("Return")
        time.sleep(0.8)
        shown = [S.name_of(n) for n, _ in S.walk(attendees, max_rows=20)]
        send = self.screen.find(editor, "button", "Send")
        self.screen.press(send)
        closed = self.screen.wait(lambda: self.event_window(0.2) is None, 10)
        self.check(closed, "the event window stayed open after Send")

        def filed(account):
            items = self.service.state(account, folder="40", items="40").get("items", [])
            for item in items:
                for event in item.get("eventList", []):
                    if event.get("subject") == self.EVENT_SUBJECT:
                        return event
            return None

        mine = self.screen.wait(lambda: filed(DEMO), 20)
        self.check(mine, "demo's calendar on the service holds no event of that subject")
        bobs = self.screen.wait(lambda: filed("bob@quenrak.test"), 10)
        self.check(bobs, f"bob's calendar holds no copy; demo's has {mine.get('attendeeList')}; "
                         f"the attendee field showed {shown}")
        status = [a.get("status") for a in bobs.get("attendeeList", []) if a.get("address") == "bob@quenrak.test"]
        self.check(status == ["NEEDS-ACTION"], f"bob's copy has his answer as {status}")

    def quick_search_event(self, keyword):
        search = self.search_window_for(keyword)
        # The event's own row, not a mail that mentions it.
        # An event row reads its title, then its start ("2026-12-31 10:00").
        def event_row(r):
            title, _, detail = S.name_of(r).partition(", ")
            return title.strip().lower() == keyword.lower() and re.match(r"\d{4}-\d{2}-\d{2} \d{2}:\d{2}$", detail)

        # A row cut by the list's lower edge is on the bus too; only one the
        # window shows whole takes a click.
        def whole(r):
            box, frame = S.extents(r), S.extents(search)
            return box and frame and box[1] >= frame[1] and box[1] + box[3] <= frame[1] + frame[3]

        def shown_row():
            return next((r for r in self.screen.find_all(search, "listitem") if event_row(r) and whole(r)), None)

        # The results come, then the events' group may sit below the mails,
        # out of view (rows out of view are not on the bus): the arrows move
        # the selection down the list, and the list scrolls with it.
        self.screen.wait(lambda: shown_row() or self.screen.find_all(search, "listitem"), 15)
        row = self.screen.wait(shown_row, 2)
        for _ in range(30):
            if row:
                break
            self.screen.key("Down")
            time.sleep(0.1)
            row = shown_row()
        self.check(row, f"the quick search lists no event named for \"{keyword}\"")
        self.screen.click(row)
        return search

    def event_attendee_preview(self):
        self.need("the inbox lists its conversations")
        search = self.quick_search_event("Design review")
        accept = self.screen.wait(lambda: self.screen.find(search, "button", "Accept"), 10)

        # The description is bob's page as the reader shows it: its text and
        # its list, not a flattened line.
        page, items = self.screen.wait(lambda: self.description_page(search)[0] and self.description_page(search),
                                       15) or (None, [])
        time.sleep(0.8)
        self.picture("event-attendee")
        # The organizer's picture beside "Bob invites you".
        avatar = self.screen.find(search, name="Organizer",
                                  pred=lambda n: S.safe(lambda: n.description, "") == BOB, max_rows=400)
        avatar_box = S.extents(avatar) if avatar else None
        self.screen.key("Escape")
        self.screen.key("Escape")
        self.check(accept, "bob's invitation previews without its answer buttons")
        self.check(avatar_box and avatar_box[2] > 0 and avatar_box[3] > 0,
                   "bob's invitation shows no organizer picture")
        self.check(page, "the preview shows no page with bob's description")
        self.check(len(items) == 2, f"bob's description shows {len(items)} list items, not its two")

    def event_organizer_preview(self):
        self.need("the inbox lists its conversations")
        search = self.quick_search_event("Quarterly review")
        save = self.screen.wait(lambda: self.screen.find(search, "button", "Save"), 10)
        accept = self.screen.find(search, "button", "Accept")
        time.sleep(0.8)
        self.picture("event-organizer")
        self.screen.key("Escape")
        self.screen.key("Escape")
        self.check(save and accept is None, "demo's review does not preview in organizer mode")


def _result_subject(subject):
    """A search result's subject without the "[Folder]" before it, bare;
    None when it has no folder before it."""
    found = re.match(r"^\[[^\]]+\](.*)$", subject.strip())
    return _bare_subject(found.group(1)) if found else None


def _bare_subject(subject):
    subject = subject.strip()
    while re.match(r"(?i)^(re|fwd?):\s*", subject):
        subject = re.sub(r"(?i)^(re|fwd?):\s*", "", subject, count=1)
    return subject


def _same_body(expected, shown):
    e = " ".join(expected.split())
    s = " ".join(shown.split())
    return e == s or (len(e) > 20 and s.startswith(e))



# ---- big attachments
BIG_ATTACHMENT_BYTES = 120 * 1024 * 1024


class BigAttachmentSteps:
    """A file over the mail's size limit, attached to a new mail to bob: the
    window offers it as a big attachment, uploads it through the drive and
    sends the mail once the upload has ended."""

    def drive_uploads(self):
        import json
        import urllib.request
        with urllib.request.urlopen(f"{self.world.service_url}/api/_test/drive_uploads", timeout=30) as answer:
            return json.loads(answer.read().decode())["uploads"]

    def make_big_file(self):
        import hashlib
        # In the run's work folder, never in the tree; random bytes, so that
        # nothing on the way can shrink them.
        name = f"big-attachment-{int(time.time())}.bin"
        path = os.path.join(self.world.work, name)
        digest = hashlib.sha256()
        with open(path, "wb") as f:
            for _ in range(BIG_ATTACHMENT_BYTES // (1 << 20)):
                block = os.urandom(1 << 20)
                digest.update(block)
                f.write(block)
        return path, name, digest.hexdigest()

    def new_mail_with_big_file(self, win, path, on_prompt=None):
        """A new mail to bob with the file attached, accepted as a big
        attachment when the window offers it so."""
        button = self.screen.find(win, "button", "Compose")
        self.check(button, "no Compose button")
        count = len(self.compose_windows())
        self.screen.press(button)
        compose = self.new_window(count)
        self.check(compose, "Compose opened no window")
        self.screen.focus_window(compose)
        to = self.screen.wait(lambda: self.screen.find(compose, "text", name="To") or
                              self.screen.find(compose, name="To"), 10)
        self.check(to, "the new mail has no To field")
        self.screen.click(to)
        self.screen.type(BOB)
        self.screen.key("Return")
        attach = self.screen.find(compose, "button", "Attachment")
        self.check(attach, "the new mail has no Attachment button")
        self.screen.press(attach)
        # The file dialog takes the whole path in its name field.
        time.sleep(1.5)
        self.screen.type(path)
        self.screen.key("Return")

        def prompt():
            for w in self.screen.windows():
                found = self.screen.find(w, "button", "Add Big Attachment")
                if found is not None:
                    return found
            return None

        offer = self.screen.wait(prompt, 20)
        if on_prompt:
            on_prompt()
        self.check(offer, "no prompt offered the 120 MiB file as a big attachment")
        self.screen.press(offer)
        return compose

    def big_attachment_offered(self):
        self.need("sign in through the login window")
        self.ensure_running()
        win = self.home()
        self.big_path, self.big_name, self.big_sha256 = self.make_big_file()
        self.big_uploads_before = {u["id"] for u in self.drive_uploads()}
        self.big_compose = self.new_mail_with_big_file(win, self.big_path, lambda: self.picture("big-attachment-prompt"))

        def uploading():
            for u in self.drive_uploads():
                if u["id"] not in self.big_uploads_before and u["size"] == BIG_ATTACHMENT_BYTES and u["received"]:
                    return u
            return None

        upload = self.screen.wait(uploading, 30)
        self.check(upload, "no upload of the 120 MiB file reached the drive")
        time.sleep(0.5)
        self.picture("big-attachment-upload")
        self.big_upload_id = upload["id"]
        self.figure(f"big attachment upload: {upload['received']} of {upload['size']} bytes at the first look")

    def big_attachment_sent(self):
        self.need("a 120 MiB file in a new mail to bob is offered as a big attachment and uploads with progress")
        compose = self.big_compose
        self.screen.focus_window(compose)
        started = time.monotonic()
        # Sent at once: the window sends by itself when the upload ends.
        self.screen.key("ctrl+shift+Return")

        def holding(account, folder_name=None):
            return self.mails_titled(account, self.big_name, folder_name)

        received = self.screen.wait(lambda: holding(BOB), 180)
        took = time.monotonic() - started
        self.picture("big-attachment-sent")
        self.check(received, "bob's mailbox did not receive the mail with the big attachment")
        time.sleep(2)  # a second copy would arrive by now
        received = holding(BOB)
        sent = holding(DEMO, "Sent")
        self.check(len(received) == 1, f"bob's mailbox holds the mail {len(received)} times")
        self.check(len(sent) == 1, f"the Sent folder holds the mail {len(sent)} times")
        bigs = received[0].get("bigAttachList") or []
        self.check(len(bigs) == 1, f"the mail carries {len(bigs)} big attachments")
        link = bigs[0].get("downloadUrl", "")
        self.check("downloadMimeMetaDiskBigAttach?id=" in link, f"the big attachment's link is \"{link}\"")
        upload = [u for u in self.drive_uploads() if u["id"] == self.big_upload_id]
        self.check(upload and upload[0]["sha256"] == self.big_sha256,
                   "the file on the service is not byte-identical to the one attached")
        self.figure(f"big attachment: upload and send took {took:.1f} s after Send")
        try:
            os.remove(self.big_path)
        except OSError:
            pass


    def bob_password(self):
        with open(os.path.join(self.world.work, "service.log")) as f:
            found = re.search(r"^account: " + re.escape(BOB) + r" password: (.*)$", f.read(), re.M)
        self.check(found, "the service names no password for bob")
        return found.group(1)

    def bob_home(self):
        return os.path.join(self.world.work, "bob-home")

    def start_as_bob(self):
        """Bob's program: the same program with a data folder of its own,
        signed in from the command line on its first start and from its
        stored session after that. It takes the demo program's place."""
        w = self.world
        if w.app is not None and w.app.poll() is None:
            w.kill_program(signal.SIGTERM)
        env = w.program_env()
        home = self.bob_home()
        first = not os.path.isdir(home)
        for key, sub in (("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache"), ("XDG_CONFIG_HOME", "config"),
                         ("XDG_STATE_HOME", "state")):
            env[key] = os.path.join(home, sub)
            os.makedirs(env[key], exist_ok=True)
        env["XDG_RUNTIME_DIR"] = os.path.join(home, "runtime")
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        args = [w.program, "--settings", w.settings]
        if first:
            args += ["--sign-in", BOB, "--password-stdin"]
        offer = recovery_offer_due(env)
        w.app_starts += 1
        log = open(w.app_log, "a")
        log.write(f"\n===== start {w.app_starts} (bob) at {clock_time()}: {' '.join(os.path.basename(a) for a in args)}\n")
        log.flush()
        w.app = subprocess.Popen(args, stdin=subprocess.PIPE if first else subprocess.DEVNULL, stdout=log,
                                 stderr=subprocess.STDOUT, env=env, start_new_session=True)
        if first:
            w.app.stdin.write((self.bob_password() + "\n").encode())
            w.app.stdin.close()
        w.procs["app"] = w.app
        self.meet_recovery_offer(*offer)
        win = self.started_window(lambda: self.screen.window(name=MAIN_TITLE, description=BOB), 60)
        self.check(win, "bob's main window did not open")
        return win

    def big_attachment_row(self, win):
        side = self.screen.wait(lambda: self.sidebar(win), 30)
        self.check(side is not None, "no sidebar with Inbox and Sent appeared")
        # A mail that arrives while the list is shown may need the folder
        # chosen again, as a user would.
        for _ in range(6):
            self.select_folder("Inbox")
            if self.screen.wait(lambda: self.row_named(self.mail_list(win), self.big_name), 3):
                break
            self.select_folder("Sent")
        self.choose_row(win, self.big_name)
        size_text = f"{BIG_ATTACHMENT_BYTES / (1 << 20):.2f} MBytes"

        def tile():
            for node in self.screen.find_all(win, "listitem", pred=lambda n: self.big_name in S.name_of(n)):
                if S.showing(node):
                    return node
            return None

        found = self.screen.wait(tile, 20)
        self.check(found, f"the reading pane shows no tile of \"{self.big_name}\"")
        return found, size_text

    def big_attachment_tile(self):
        self.need("Send waits for the big attachment's upload and sends the mail once, byte-identical on the service")
        win = self.start_as_bob()
        tile, size_text = self.big_attachment_row(win)
        self.picture("big-attachment-tile")
        shown = " ".join(S.name_of(n) for n in self.screen.find_all(
            win, None, pred=lambda n: size_text in S.name_of(n) or size_text in S.text_of(n)))
        self.check(size_text in S.name_of(tile) or shown,
                   f"the tile \"{S.name_of(tile)}\" does not show the size {size_text}")

    def downloads_folder(self):
        # The program's Downloads folder is the one its settings folder
        # names: the run's own, never the user's.
        folder = os.path.join(self.world.work, "downloads")
        os.makedirs(folder, exist_ok=True)
        config = os.path.join(self.bob_home(), "config")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "user-dirs.dirs"), "w") as f:
            f.write(f'XDG_DOWNLOAD_DIR="{folder}"\n')
        return folder

    def download_ranges(self):
        out = []
        for line in self.service.requests():
            if "openfile/download" in line.get("path", "") and "ba-" in json_text(line):
                out.append(line.get("range", ""))
        return out

    def save_to_downloads(self, win):
        tile, _ = self.big_attachment_row(win)
        # The right button selects the tile its menu acts on.
        self.screen.click(tile, button=3)
        self.screen.key("Down")
        menu = self.screen.wait(lambda: self.screen.focused_menu(), 5)
        self.check(menu, "the right button on the tile opened no menu")
        item = self.screen.find(menu, name="Save to Downloads")
        self.check(item, "the tile's menu has no Save to Downloads")
        self.picture("big-attachment-menu")
        self.screen.click(item)

    def refuse_drive_uploads(self, on, code=500):
        import urllib.request
        urllib.request.urlopen(
            f"{self.world.service_url}/api/_test/drive_refuse_uploads?on={1 if on else 0}&code={code}",
            timeout=10).read()

    def big_attachment_retry(self, code=500, picture="big-attachment-refused"):
        """The service refuses a big attachment's upload (with `code`; 421:
        the token, refreshed or not, until the program gives the upload up):
        its chip shows retry with the pointer away from it, and retry, once
        the service takes uploads again, uploads the file whole and the mail
        goes once."""
        self.need("sign in through the login window")
        path, name, sha = self.make_big_file()
        before = {u["id"] for u in self.drive_uploads()}
        self.refuse_drive_uploads(True, code)
        try:
            win = self.ensure_running()
            self.home()
            self.new_mail_with_big_file(win, path)
            compose = self.screen.wait(lambda: next((w for w in self.compose_windows() if name in S.name_of(w)), None),
                                       30)
            self.check(compose, "the mail with the big attachment is not shown")
            chip = self.screen.wait(lambda: self.screen.find(compose, pred=lambda n: S.name_of(n) == name), 15)
            self.check(chip, "the big attachment has no chip")
            box = S.extents(chip)
            self.check(box, "the big attachment's chip has no place on the screen")
            # The pointer well away from the chip: a failed chip offers
            # retry without being pointed at.
            self.screen.xdo("mousemove", "--sync", str(box[0] + box[2] // 2), str(box[1] + box[3] + 120))
            retry_name = f"Retry Upload {name}"
            retry = self.screen.wait(lambda: self.screen.find(compose, "button", name=retry_name), 90)
            self.picture(picture)
            self.check(retry, "the refused upload's chip shows no retry button")
            refused = [u for u in self.drive_uploads() if u["id"] not in before and u["sha256"]]
            self.check(not refused, "the service took the upload it was told to refuse")
        finally:
            self.refuse_drive_uploads(False)
        self.screen.click(retry)

        def whole():
            return [u for u in self.drive_uploads() if u["id"] not in before and u["sha256"] == sha]

        self.check(self.screen.wait(whole, 120), "retry did not upload the file whole")
        self.check(not self.screen.find(compose, "button", name=retry_name),
                   "the chip still offers retry after its upload ended")
        self.picture(picture.replace("refused", "retried"))
        self.screen.focus_window(compose)
        self.screen.key("ctrl+shift+Return")

        def holding(account, folder_name=None):
            return self.mails_titled(account, name, folder_name)

        self.check(self.screen.wait(lambda: holding(BOB), 60), "bob did not receive the retried mail")
        time.sleep(2)  # a second copy would arrive by now
        received = holding(BOB)
        self.check(len(received) == 1, f"bob's mailbox holds the retried mail {len(received)} times")
        self.check(len(holding(DEMO, "Sent")) == 1, f"the Sent folder holds it {len(holding(DEMO, 'Sent'))} times")
        bigs = received[0].get("bigAttachList") or []
        self.check(len(bigs) == 1, f"the retried mail carries {len(bigs)} big attachments")
        try:
            os.remove(path)
        except OSError:
            pass

    def read_until_still(self, read, quiet=0.5, limit=5.0):
        """What `read` returns once it has not changed for `quiet` seconds
        (at most `limit` seconds on)."""
        last = read()
        end = time.monotonic() + limit
        while time.monotonic() < end:
            time.sleep(quiet)
            now = read()
            if now == last:
                break
            last = now
        return last

    def slow_drive(self, ms):
        import urllib.request
        urllib.request.urlopen(f"{self.world.service_url}/api/_test/drive_slowdown?ms={ms}", timeout=10).read()

    def big_attachment_saved(self):
        import hashlib
        self.need("signed in as bob, the mail shows the big attachment's tile with its size")
        folder = self.downloads_folder()
        target = os.path.join(folder, self.big_name)
        blocks = BIG_ATTACHMENT_BYTES // (512 * 1024)
        before = len(self.download_ranges())
        # Slowed down, so that the program can be stopped halfway.
        self.slow_drive(40)
        try:
            win = self.start_as_bob()
            self.save_to_downloads(win)
            half = self.screen.wait(lambda: len(self.download_ranges()) - before >= blocks // 2, 60)
            self.check(half, f"the download asked for {len(self.download_ranges()) - before} of {blocks} blocks")
            self.picture("big-attachment-downloading")
            self.world.kill_program()
            # The service writes a request down once it has made its answer:
            # the block in flight at the kill comes in after its slowed one.
            cut = self.read_until_still(lambda: self.download_ranges()[before:])
            self.check(not os.path.exists(target), "the file was in Downloads before its download ended")
            self.slow_drive(0)
            win = self.start_as_bob()
            self.save_to_downloads(win)
            done = self.screen.wait(lambda: os.path.exists(target) and os.path.getsize(target) == BIG_ATTACHMENT_BYTES,
                                    120)
            self.picture("big-attachment-saved")
            self.check(done, "the big attachment did not arrive in Downloads")
        finally:
            self.slow_drive(0)
            # The demo's program comes back for whatever follows.
            self.world.kill_program(signal.SIGTERM)
        digest = hashlib.sha256()
        with open(target, "rb") as f:
            for block in iter(lambda: f.read(1 << 20), b""):
                digest.update(block)
        self.check(digest.hexdigest() == self.big_sha256, "the saved file is not byte-identical to the one sent")
        ranges = self.download_ranges()[before:]
        again = sorted({r for r in ranges if ranges.count(r) > 1})
        # Only the block the stop cut off may be asked for twice.
        self.check(len(again) <= 1 and all(r == cut[-1] for r in again),
                   f"ranges asked for twice: {again} (the cut one: {cut[-1] if cut else None})")
        self.figure(f"big attachment download: {len(cut)} blocks before SIGKILL, {len(ranges)} in all")


    def chunk_count(self, upload_ids):
        return sum(1 for line in self.service.requests() if line.get("path", "").endswith("openfile/uploadchunk")
                   and (line.get("fields") or {}).get("uploadid") in upload_ids)

    def compose_has_keyboard(self, compose):
        """Whether the X server gives `compose` the keyboard; if not, it is
        given again."""
        found = self.screen.xdo("search", "--onlyvisible", "--name", "^" + S._regex(S.name_of(compose)) + "$")
        focused = self.screen.xdo("getwindowfocus").stdout.strip()
        if focused in found.stdout.split():
            return True
        self.screen.focus_window(compose)
        return False

    def big_attachment_upload_resumed(self):
        self.need("Send waits for the big attachment's upload and sends the mail once, byte-identical on the service")
        blocks = BIG_ATTACHMENT_BYTES // (512 * 1024)
        path, name, sha = self.make_big_file()
        before = {u["id"] for u in self.drive_uploads()}
        self.slow_drive(40)
        try:
            win = self.ensure_running()
            self.home()
            self.new_mail_with_big_file(win, path)

            def half():
                for u in self.drive_uploads():
                    if u["id"] not in before and u["size"] == BIG_ATTACHMENT_BYTES and \
                            u["received"] >= BIG_ATTACHMENT_BYTES // 2:
                        return u
                return None

            cut = self.screen.wait(half, 90)
            self.check(cut, "the upload did not reach its half")
            self.picture("big-attachment-upload-cut")
            self.world.kill_program()
            self.slow_drive(0)
            self.ensure_running()
            # The mail being written comes back with its attachment, whose
            # upload goes on by itself.
            compose = self.screen.wait(lambda: next((w for w in self.compose_windows() if name in S.name_of(w)), None),
                                       30)
            self.check(compose, "the mail being written did not come back after SIGKILL")

            def whole():
                return [u for u in self.drive_uploads() if u["id"] not in before and u["sha256"]]

            done = self.screen.wait(whole, 120)
            self.screen.focus_window(compose)
            time.sleep(0.3)
            self.picture("big-attachment-upload-resumed")
            self.check(done, "the upload did not end after the restart")
            # The restart's main window, shown late on a busy machine, can
            # take the keyboard back: the shortcut goes once the mail has it.
            self.screen.focus_window(compose)
            self.check(self.screen.wait(lambda: self.compose_has_keyboard(compose), 10),
                       "the restored mail's window does not get the keyboard")
            self.screen.key("ctrl+shift+Return")
        finally:
            self.slow_drive(0)

        def holding(account, folder_name=None):
            return self.mails_titled(account, name, folder_name)

        received = self.screen.wait(lambda: holding(BOB), 60)
        self.check(received, "bob's mailbox did not receive the mail")
        time.sleep(2)  # a second copy would arrive by now
        self.check(len(holding(BOB)) == 1, f"bob's mailbox holds the mail {len(holding(BOB))} times")
        self.check(len(holding(DEMO, "Sent")) == 1, f"the Sent folder holds it {len(holding(DEMO, 'Sent'))} times")
        uploads = [u for u in self.drive_uploads() if u["id"] not in before]
        self.check(any(u["sha256"] == sha for u in uploads), "the file on the service is not byte-identical")
        chunks = self.chunk_count({u["id"] for u in uploads})
        # Resumed, not begun again: the chunks of every upload of the file
        # add up to the file's blocks and at most the one cut off.
        self.check(chunks <= blocks + 1, f"{chunks} chunks were sent for {blocks} blocks")
        self.figure(f"big attachment upload: {chunks} chunks for {blocks} blocks across the SIGKILL, "
                    f"{len(uploads)} upload(s)")
        try:
            os.remove(path)
        except OSError:
            pass


def json_text(line):
    import json
    return json.dumps(line)


for _name, _fn in list(vars(BigAttachmentSteps).items()):
    if callable(_fn) and not _name.startswith("__"):
        setattr(Story, _name, _fn)

