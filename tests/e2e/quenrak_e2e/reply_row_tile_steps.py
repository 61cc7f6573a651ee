"""Mail screens walked as a user does: a reply reached from the main window
by keys alone and left untouched, a click in the middle of the calendar
conversation's row, Search Mail List, and the menu of an attachment
tile in the reader and what a click on one leaves to the reading pane."""
import time

import pyatspi

from . import screen as S
from .world import CALENDAR_ROW_PREFIX

SAVE_QUESTION = "Save this mail as a draft?"


class ReplyRowTileSteps:
    def reply_by_keys_steps(self):
        return [
            ("a reply reached from the main window by keys alone closes on Escape and on Ctrl+W with no question",
             self.keys_only_reply_closes),
        ]

    def mail_row_and_tile_steps(self):
        return [
            ("a click in the middle of the Calendar row shows its invitation card, 20 of 20 times",
             self.calendar_row_click_shows_card),
            ("Ctrl+Shift+F in the mail list goes to the list's search field, and Ctrl+F still to the quick search",
             self.find_in_mail_list),
            ("a right press on an attachment tile in the reader opens its menu, Open first, and Escape closes it",
             self.reader_tile_menu),
            ("after a click on a reader's attachment tile, Space previews nothing and Page Down scrolls the mail",
             self.reader_tile_leaves_keys),
        ]

    # ---- helpers
    def focus_in_mail_list(self, win):
        """Tab from wherever the window's focus is until a row of the mail
        list (or the list itself) has it."""
        listing = self.mail_list(win)
        self.check(listing, "the main window shows no mail list")
        rows = set()
        for row in self.rows(listing):
            rows.add(S.name_of(row))
        def in_list():
            self.screen.pump(0.1)
            node = self.screen.focused
            name = S.name_of(node) if node is not None else ""
            return node is not None and (name in rows or name == "Mail list")

        reached = []
        for _ in range(40):
            if in_list():
                return reached
            self.screen.key("Tab")
            reached.append(self.focused_name())
        raise AssertionError(f"Tab never reached the mail list; it reached {reached}")

    def keys_only_reply(self, subject, settle=True):
        """The route a keyboard user takes: Tab to the mail list, Down to a
        conversation, Return, Tab to the reading window's Reply, Return:
        the reading window and the reply, its page loaded."""
        from .story import shown_documents
        win = self.home()
        # The keyboard taken to the list, then from its first row (Home)
        # Down until the conversation is chosen or the choice no longer
        # moves (the list's end): earlier steps may have moved it anywhere.
        self.focus_in_mail_list(win)
        def chosen():
            return [S.name_of(r) for r in self.rows(self.mail_list(win)) if S.has_state(r, pyatspi.STATE_SELECTED)]

        self.screen.key("Home")
        time.sleep(0.3)
        last, still = None, 0
        for _ in range(60):
            now = chosen()
            if any(subject in name for name in now):
                break
            still = still + 1 if now == last else 0
            if still >= 3:
                break
            last = now
            self.screen.key("Down")
            time.sleep(0.3)
        if not any(subject in name for name in chosen()):
            # An earlier step moved it out of the inbox (the drag onto Work
            # takes whichever conversation is first then): the route is the
            # same from the list's first conversation.
            self.figure(f"{subject!r} is no longer in the inbox: the keys-only reply starts from the first row")
            self.screen.key("Home")
            self.screen.wait(lambda: chosen(), 5)
            # The calendar conversation opens no reading window: the first
            # mail conversation below it.
            for _ in range(5):
                if not any(name.startswith(CALENDAR_ROW_PREFIX) for name in chosen()):
                    break
                self.screen.key("Down")
                time.sleep(0.3)
        self.check(chosen(), f"Down chose no conversation while looking for {subject!r}")
        chosen = chosen()
        time.sleep(0.5)
        count = len(self.compose_windows())
        self.screen.key("Return")
        reader = self.new_window(count)
        self.check(reader, f"Return on {chosen[0]!r} opened no reading window")
        self.screen.wait(lambda: self.reading_documents(reader), 15)
        self.screen.focus_window(reader)
        reached = self.tab_to("Reply")
        before = len(self.compose_windows())
        self.screen.key("Return")
        # The reply may bear the reading window's title: it is the one
        # with a Send button.
        reply = self.screen.wait(lambda: len(self.compose_windows()) > before and next(
            (w for w in self.compose_windows() if w != reader and self.screen.find(w, "button", "Send")), None), 15)
        self.check(reply, "Return on Reply opened no reply")
        if settle:
            self.screen.wait(lambda: shown_documents(reply), 15)
            time.sleep(1.5)  # the page's signature and quote go in
        return reader, reply, f"{chosen[0]!r}, Reply after {len(reached)} Tabs"

    # ---- the steps
    def keys_only_reply_closes(self):
        self.need("sign in through the login window")
        failed = []
        # The conversations below the first: one flagged (Reply after nine
        # Tabs), one with pictures; Escape or Ctrl+W as soon as the reply
        # shows, before its page has loaded, as a keyboard user does, and
        # once the page has settled.
        for subject, key, settle in (("Release 4.2 ready", "Escape", False), ("Release 4.2 ready", "ctrl+w", False),
                                     ("Photos from the site visit", "Escape", False),
                                     ("Release 4.2 ready", "Escape", True)):
            reader, reply, route = self.keys_only_reply(subject, settle)
            # The reply opened in front with the keyboard; the reading window
            # behind it may bear the same title, so it is not looked up by it.
            self.check(self.screen.wait(lambda: S.has_state(reply, pyatspi.STATE_ACTIVE), 5),
                       f"the reply to {route} did not come to the front")
            self.screen.key(key)
            asked = self.screen.wait(lambda: self.question_window(SAVE_QUESTION), 3)
            gone = self.screen.wait(lambda: reply not in self.compose_windows(), 5)
            self.picture(f"keys-reply-{subject.split()[0].lower()}-{key.replace('+', '-')}")
            if asked:
                failed.append(f"{key} in the untouched reply to {route} asked whether to save it")
                self.discard(reply)
            elif not gone:
                failed.append(f"{key} left the untouched reply to {route} open")
            self.screen.close_window(reader)
        self.check(not failed, "; ".join(failed))

    def calendar_row_click_shows_card(self):
        self.need("the inbox lists its conversations")
        from .q3b_steps import INVITATION_SUBJECT
        win = self.home()
        self.select_folder("Inbox")

        def calendar_row():
            return next((r for r in self.rows(self.mail_list(win))
                         if S.name_of(r).startswith(CALENDAR_ROW_PREFIX)), None)

        def other_row():
            return next((r for r in self.rows(self.mail_list(win))
                         if not S.name_of(r).startswith(CALENDAR_ROW_PREFIX) and S.showing(r)), None)

        missed = []
        for attempt in range(20):
            # Off the calendar conversation first, then the page button, as
            # the outside check did.
            other = self.screen.wait(other_row, 10)
            self.check(other, "the inbox lists no conversation besides the calendar's")
            self.screen.click(other)
            self.screen.wait(lambda: S.has_state(other, pyatspi.STATE_SELECTED), 3)
            self.mail_page(win)
            row = self.screen.wait(calendar_row, 10)
            self.check(row, "the inbox lists no calendar conversation")
            self.screen.click(row)
            card = self.screen.wait(lambda: self.screen.find(win, name="Calendar invitation", max_rows=400), 10)
            selected = S.has_state(calendar_row() or row, pyatspi.STATE_SELECTED)
            if card is None or not selected:
                names = [S.name_of(r) for r in self.rows(self.mail_list(win))
                         if S.has_state(r, pyatspi.STATE_SELECTED)]
                missed.append(f"try {attempt + 1}: card {card is not None}, selected {names}")
                self.picture(f"calendar-row-missed-{attempt + 1}")
        self.picture("calendar-row-card")
        self.check(not missed, f"{len(missed)} of 20 clicks missed the invitation card: {missed}")
        texts = self.cell_texts(self.screen.find(win, name="Calendar invitation", max_rows=400))
        self.check(any(INVITATION_SUBJECT in t for t in texts), f"the card shows {texts[:20]}")

    def find_in_mail_list(self):
        self.need("the inbox lists its conversations")
        win = self.home()
        self.choose_conversation_row(win)
        field = self.search_field(win)
        wanted = S.name_of(field)
        self.screen.key("ctrl+shift+f")
        self.screen.wait(lambda: self.focused_name() == wanted, 5)
        self.picture("find-in-list")
        quick = [w for w in self.screen.windows() if S.showing(w) and S.name_of(w) == "Quick Search"]
        self.check(not quick, "Ctrl+Shift+F in the mail list opened the quick search")
        self.check(self.focused_name() == wanted,
                   f"Ctrl+Shift+F in the mail list left the focus on {self.focused_name()!r}, not on {wanted!r}")
        # Find's own key still opens the quick search from the list.
        self.choose_conversation_row(win)
        self.screen.key("ctrl+f")
        search = self.screen.wait(lambda: next((w for w in self.screen.windows() if S.showing(w) and
                                                S.name_of(w) == "Quick Search"), None), 10)
        self.picture("find-quick-search")
        self.check(search, "Ctrl+F in the mail list opened no quick search")
        self.screen.close_window(search)

    def reader_tile_menu(self):
        self.need("the inbox lists its conversations")
        win = self.home()
        self.choose_row(win, "Note to self")
        found = self.screen.wait(lambda: self.attachment_tiles(win), 20)
        self.check(found, "the reader shows no attachment tile of the launch checklist")
        tile = found[0]
        self.screen.click(tile, button=3)
        self.screen.key("Down")
        menu = self.screen.wait(lambda: self.screen.focused_menu(), 5)
        self.check(menu, f"a right press on the tile {S.name_of(tile)!r} opened no menu")
        items = [S.name_of(n) for n in self.screen.find_all(menu, pred=lambda n: S.role_of(n) in (
            pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_MENU))]
        self.picture("reader-tile-menu")
        self.screen.key("Escape")
        self.check(items[:1] == ["Open"], f"the tile's menu lists {items}, not Open first")
        for wanted in ("Open With", "Save As...", "Save to Downloads"):
            self.check(wanted in items, f"the tile's menu lists {items}, without {wanted}")
        self.check(not self.screen.wait(lambda: self.screen.focused_menu(), 1), "Escape left the tile's menu open")

    def attachment_tiles(self, win):
        """The attachment tiles the reader shows in `win` (list items with a
        file name, outside the mail list)."""
        out = []
        for n in self.screen.find_all(win, "listitem", max_rows=400):
            parent = S.safe(lambda: n.parent)
            if S.showing(n) and parent is not None and S.name_of(parent) != "Mail list" and "." in S.name_of(n):
                out.append(n)
        return out

    def reader_tile_leaves_keys(self):
        self.need("a right press on an attachment tile in the reader opens its menu, Open first, and Escape closes it")
        win = self.home()
        self.choose_row(win, "Note to self")
        before = len(self.compose_windows())
        self.screen.key("Return")
        reader = self.new_window(before)
        self.check(reader, "Return on the mail opened no reading window")
        title = S.name_of(reader)
        try:
            # A window too short for the mail, so that there is something
            # to scroll.
            for wid in self.screen.xdo("search", "--onlyvisible", "--name", "^" + S._regex(title) + "$").stdout.split():
                self.screen.xdo("windowsize", "--sync", wid, "760", "340")
            self.screen.focus_window(reader)
            tiles = self.screen.wait(lambda: self.attachment_tiles(reader), 20)
            self.check(tiles, "the reading window shows no attachment tile")

            def bar():
                for n in self.screen.find_all(reader, pred=lambda n: S.role_of(n) == pyatspi.ROLE_SCROLL_BAR,
                                              max_rows=400):
                    value = S.safe(lambda: n.queryValue())
                    box = S.extents(n)
                    if value is not None and box and box[3] > box[2] and value.maximumValue > 0:
                        return n
                return None

            scroll = self.screen.wait(bar, 10)
            self.check(scroll, f"the short reading window {S.extents(reader)} has nothing to scroll")
            position = lambda: S.safe(lambda: scroll.queryValue().currentValue, 0)
            top = position()
            # The tile may stand across the window's lower edge: the click
            # goes to its part inside the window.
            tx, ty, tw, th = S.extents(tiles[0])
            wx, wy, ww, wh = S.extents(reader)
            bottom = min(ty + th, wy + wh)
            self.check(bottom - ty >= 8, f"the tile {(tx, ty, tw, th)} lies outside the window {(wx, wy, ww, wh)}")
            self.screen.click_at(tx + tw // 2, (ty + bottom) // 2)
            self.picture("reader-tile-chosen")
            focused = self.screen.focused
            self.check(focused is None or S.role_of(focused) not in (pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_ITEM),
                       f"the click gave the keyboard to {S.name_of(focused)!r}")
            windows = len(self.compose_windows())
            self.screen.key("space")
            self.check(not self.screen.wait(lambda: len(self.compose_windows()) > windows, 2),
                       "Space after a click on the tile opened a preview")
            self.screen.key("Next")
            moved = self.screen.wait(lambda: position() > top, 3)
            self.picture("reader-tile-page-down")
            self.check(moved, f"Page Down after a click on the tile left the mail at {position()}")
        finally:
            for w in self.compose_windows():
                if S.name_of(w) != title:
                    self.screen.close_window(w)
            self.screen.focus_window(reader)
            self.screen.key("ctrl+w")
            self.screen.wait(lambda: not any(S.name_of(w) == title for w in self.compose_windows()), 5)
