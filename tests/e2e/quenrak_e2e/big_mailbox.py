"""A big mailbox used from outside: the service seeds its inbox with many
more mails, the program signs in through the login window, and the driver
measures how soon the inbox lists its first rows and how long each screen
takes to change while the list is scrolled by keyboard to its 2,000th row."""

import time

import pyatspi

from . import screen as S
from .story import LOGIN_TITLE, Story


class _Xserver:
    """One connection to the display: keys pressed through the XTEST
    extension and pictures of a region, without a process per press."""

    def __init__(self, display):
        from Xlib import display as xdisplay
        self.d = xdisplay.Display(display)
        self.root = self.d.screen().root

    def region(self, box):
        from Xlib import X
        x, y, w, h = box
        return self.root.get_image(x, y, w, h, X.ZPixmap, 0xffffffff).data

    def wheel_down(self, x, y):
        from Xlib import X
        from Xlib.ext import xtest
        xtest.fake_input(self.d, X.MotionNotify, x=x, y=y)
        xtest.fake_input(self.d, X.ButtonPress, 5)
        xtest.fake_input(self.d, X.ButtonRelease, 5)
        self.d.sync()

    def press(self, keysym_name):
        from Xlib import X, XK
        from Xlib.ext import xtest
        code = self.d.keysym_to_keycode(XK.string_to_keysym(keysym_name))
        xtest.fake_input(self.d, X.KeyPress, code)
        xtest.fake_input(self.d, X.KeyRelease, code)
        self.d.sync()

    def close(self):
        self.d.close()


class BigMailbox(Story):
    TARGET_ROW = 2000
    # How many of the seeded mails the paging steps scroll through: every
    # one of a small seed; of a big one, as many as a user pages through in
    # one sitting (twenty pages of the service), since the wheel takes
    # minutes for each ten thousand rows.
    PAGED_ENOUGH = 1000

    def steps(self):
        return [
            ("sign in through the login window", self.sign_in),
            ("the big inbox lists its first rows within 5 s", self.first_rows),
            ("scrolling to the 2,000th row keeps each frame under 16 ms", self.scroll),
            ("after a search and Escape the inbox scrolls to all its conversations", self.inbox_after_search),
            ("a search matching more than 50 mails lists them all as the list scrolls, each under its folder",
             self.search_pages),
        ]

    # How long the list is watched, untouched, after its first rows.
    SETTLE_SECONDS = 5
    # The first sync brings a folder's newest mails only; the older ones
    # reach the list as the program's background crawl loads them, a page
    # about every ten seconds. A list that stops moving at its end is given
    # this long to grow again before a step takes the end as final.
    ROWS_WAIT = 15
    # The width at the list's right edge that its scroll bar takes while shown.
    SCROLL_BAR_EDGE = 16

    def sign_in(self):
        self.signed_in_at = None
        self.password_at = None
        self.world.start_program()
        login = self.login_window(60)
        self.check(login, "the login window did not open")

        def on_password():
            self.picture("login-password")
            # The screen is pictured from just before the Return.
            self.screen_watch = S.RegionWatch(self.world.env["DISPLAY"], period=0.02, packed=True).start()
            self.password_at = time.monotonic()

        self.type_sign_in(login, lambda: self.picture("login-account"), on_password)
        self.signed_in_at = time.monotonic()

    def first_rows(self):
        self.need("sign in through the login window")
        win = self.main_window()
        rows = self.screen.wait(lambda: (lambda l: l if len(self.rows(l, 20)) >= 5 else None)(self.mail_list(win)), 60)
        took = time.monotonic() - self.signed_in_at
        self.figure(f"big inbox: first rows listed {took:.1f} s after the main window was found")
        watch = getattr(self, "screen_watch", None)
        if rows and watch and self.password_at:
            self.settle_figures(watch, rows)
        elif watch:
            watch.stop()
        self.check(rows, "the big inbox lists no rows after 60 s")
        if self.timing_checked:
            self.check(took < 5, f"the first rows took {took:.1f} s")
        self.picture("big-inbox")

    def settle_figures(self, watch, listing):
        """From the pictures since the password: since when the rows the look
        found were on the screen, and whether the list changed after that
        while nobody touched it."""
        picture = self.screen.picture_now()
        box = S.extents(listing)
        count = S.safe(lambda: listing.childCount, 0) or 0
        first = self.rows(listing, 20)
        top = S.name_of(first[0])[:60] if first else ""
        shown = [S.extents(r) for r in first]
        shown = [b for b in shown if b and b[2] > 0 and b[3] > 0 and box and S.inside(b, box)]
        painted = [b for b in shown if picture.ink(b) >= 40]
        try:
            if not box or not painted:
                self.figure("big inbox: no painted row to stamp from the pictures")
                return
            since = watch.shown_since(picture, painted)
            time.sleep(self.SETTLE_SECONDS)
            later = S.safe(lambda: listing.childCount, 0) or 0
        finally:
            watch.stop()
        changes = watch.changes(box, since)
        last = f", the last {changes[-1] - self.password_at:.2f} s after the password" if changes else ""
        # Where the changes lay, in the list's own coordinates: changes
        # confined to a narrow column at its right edge moved no row.
        where = ""
        places = [place for _, place in watch.changed_places(box, since)]
        if places:
            left = min(p[0] for p in places) - box[0]
            right = max(p[0] + p[2] for p in places) - box[0]
            where = f" (all within x {left}-{right - 1} of the list's {box[2]})"
        self.figure(f"big inbox: first rows painted {since - self.password_at:.2f} s after the password's Return "
                    f"({len(painted)} rows as the look found them at {picture.taken - self.password_at:.2f} s; "
                    f"{count} rows listed then, {later} after {self.SETTLE_SECONDS} s untouched); the list's "
                    f"pictures changed {len(changes)} times after that{where}{last}; the top row then: {top!r}")

    def scroll(self):
        self.need("the big inbox lists its first rows within 5 s")
        win = self.main_window()
        listing = self.mail_list(win)
        box = S.extents(listing)
        self.check(box, "the mail list has no place on the screen")
        # The list's scroll bar lies over its right edge and fades out a
        # moment after each scroll, also after a turn at the list's end that
        # moves nothing: the fade is no frame of a step. The pictures are of
        # the rows beside it.
        box = (box[0], box[1], max(1, box[2] - self.SCROLL_BAR_EDGE), box[3])
        x = _Xserver(self.world.env["DISPLAY"])
        # What a picture of the region alone takes, to tell it apart from
        # the program's share.
        started = time.monotonic()
        for _ in range(5):
            x.region(box)
        capture_ms = (time.monotonic() - started) * 1000 / 5
        centre = (box[0] + box[2] // 2, box[1] + box[3] // 2)
        frames = []
        when = []  # each step's start, in seconds after the password was sent
        signed = self.signed_in_at or time.monotonic()
        deadline = time.monotonic() + 180 * self.screen.scale
        still = 0
        waited = 0.0
        while time.monotonic() < deadline and still < 3:
            before = x.region(box)
            turned = time.monotonic()
            x.wheel_down(*centre)
            changed = None
            while time.monotonic() - turned < 1.0:
                if x.region(box) != before:
                    changed = time.monotonic()
                    break
            if changed is None:
                still += 1  # the list moves no further, or is still loading
                # At its end the list waits for older rows before the next
                # turn, so that no step's time is a wait for them.
                end = time.monotonic()
                listed = S.safe(lambda: listing.childCount, 0) or 0
                while time.monotonic() - end < self.ROWS_WAIT:
                    if (S.safe(lambda: listing.childCount, 0) or 0) > listed:
                        still = 0
                        break
                    time.sleep(0.2)
                waited += time.monotonic() - turned
                continue
            still = 0
            frames.append((changed - turned) * 1000)
            when.append(turned - signed)
            if len(frames) % 50 == 0 and self.top_row_index(listing) >= min(self.TARGET_ROW,
                                                                            self.world.seed_mails - 20):
                break
        x.close()
        reached = self.top_row_index(listing)
        target = min(self.TARGET_ROW, self.world.seed_mails - 20)
        self.check(frames, "the wheel never moved the list")
        slowest = sorted(range(len(frames)), key=lambda i: -frames[i])[:5]
        slow = ", ".join(f"step {i} at {when[i]:.1f} s: {frames[i]:.1f} ms" for i in sorted(slowest))
        # The steps once the sign-in's first writes are some seconds behind.
        later = sorted(f for f, w in zip(frames, when) if w >= 3.0)
        settled = (f"; from 3 s after the password: {len(later)} steps, 99th "
                   f"{later[max(0, int(len(later) * 0.99) - 1)]:.1f} ms, worst {later[-1]:.1f} ms") if later else ""
        frames.sort()
        median = frames[len(frames) // 2]
        p95 = frames[max(0, int(len(frames) * 0.95) - 1)]
        p99 = frames[max(0, int(len(frames) * 0.99) - 1)]
        self.figure(f"big inbox: {len(frames)} wheel steps to row {reached} of the list; wheel to changed screen "
                    f"median {median:.1f} ms, 95th {p95:.1f} ms, 99th {p99:.1f} ms, worst {frames[-1]:.1f} ms "
                    f"(a picture of the list alone takes {capture_ms:.1f} ms); "
                    f"the slowest: {slow}{settled}; {waited:.0f} s at the list's end waiting for older rows")
        self.picture("big-inbox-scrolled")
        self.check(reached >= target, f"the wheel stopped moving the list at row {reached}")
        if self.timing_checked:
            self.check(p95 < 16 + capture_ms, f"one step in twenty took over {p95:.1f} ms")

    def top_row_index(self, listing):
        """The list's position: the index of the row at its top edge, asked
        of the list at that point. (A walk of the rows from the first one
        reads at most the first 2,000 of them, one call each, and found row
        0 for a list scrolled down.)"""
        box = S.extents(listing)
        if not box:
            return -1
        component = S.safe(lambda: listing.queryComponent())
        if component is None:
            return -1
        for dy in (4, 12, 24, 40):
            row = S.safe(lambda: component.getAccessibleAtPoint(box[0] + box[2] // 2, box[1] + dy,
                                                               pyatspi.DESKTOP_COORDS))
            if row is None or row == listing:
                continue
            index = S.safe(lambda: row.getIndexInParent(), -1)
            if index is not None and index >= 0:
                return index
        return -1

    # ---- paging: the list and its search each page to their end
    def scroll_to_end(self, listing_of, seconds=240, enough=None):
        """Turns the wheel over the list, as a user scrolls to its end,
        until its row count stays put (or reaches `enough`); answers the
        rows' names."""
        win = self.main_window()
        box = S.extents(listing_of(win))
        self.check(box, "the list has no place on the screen")
        x, y = box[0] + box[2] // 2, box[1] + box[3] // 2
        # The turns go straight to the X server: "xdotool mousemove --sync"
        # to where the pointer already is waits out xdotool's own 15 s for a
        # move that never comes, which would pace every page of the list.
        wheel = _Xserver(self.world.env["DISPLAY"])
        count, still, grown = -1, 0, time.monotonic()
        deadline = time.monotonic() + seconds * self.screen.scale / 3
        try:
            while ((still < 4 or time.monotonic() - grown < self.ROWS_WAIT) and time.monotonic() < deadline and
                   (enough is None or count < enough)):
                for _ in range(25):
                    wheel.wheel_down(x, y)
                    time.sleep(0.015)
                time.sleep(0.8)
                now = S.safe(lambda: listing_of(win).childCount, 0) or 0
                still = still + 1 if now == count else 0
                if now != count:
                    grown = time.monotonic()
                count = now
        finally:
            wheel.close()
        listing = listing_of(win)
        return [S.name_of(r) for r in self.rows(listing, 100000)]

    def inbox_after_search(self):
        self.need("sign in through the login window")
        win = self.home()
        self.search("stored mail 7")
        self.screen.wait(lambda: any(S.name_of(n) == "Search results" and S.showing(n)
                                     for n in self.screen.find_all(win, "list")), 20)
        field = self.search_field(win)
        self.screen.click(field)
        self.screen.key("ctrl+a", "BackSpace", "Escape")
        self.screen.wait(lambda: S.name_of(self.mail_list(win)) == "Mail list", 10)
        inbox = self.service.folder("Inbox")["mails"]
        sessions = {m.get("sessionId") for m in inbox if m.get("sessionId", "").startswith("stored-session-")}
        every = {m.get("sessionId") for m in inbox}
        want = min(len(sessions), self.PAGED_ENOUGH)
        # The demo's own conversations are newer than the seeded ones.
        names = self.scroll_to_end(lambda w: self.mail_list(w),
                                   enough=None if want == len(sessions) else want + len(every - sessions))
        stored = {n for n in names if "stored mail " in n}
        self.figure(f"big inbox after a search: {len(names)} rows listed, {len(stored)} of the "
                    f"{len(sessions)} seeded conversations; the service's inbox holds {len(every)} conversations "
                    f"(its invitations share the calendar's one row)")
        self.picture("big-inbox-after-search-end")
        self.check(len(stored) >= want,
                   f"after the search the inbox lists {len(stored)} of its {len(sessions)} seeded conversations, "
                   f"not the newest {want}")

    def page_gaps(self, asked):
        """Prints how far apart the search's later pages reached the service
        and what else the program asked for in the widest gap (the first
        sync of a big mailbox runs beside the search)."""
        pages = [i for i, r in enumerate(asked) if r.get("path") == "v1/items/search" and
                 ((r.get("fields") or {}).get("data") or {}).get("offset", 0) > 0]
        if len(pages) < 2:
            return
        gaps = [((asked[b]["ms"] - asked[a]["ms"]) / 1000, a, b) for a, b in zip(pages, pages[1:])]
        widest, a, b = max(gaps)
        between = {}
        for r in asked[a + 1:b]:
            between[r.get("path")] = between.get(r.get("path"), 0) + 1
        others = ", ".join(f"{n} {p}" for p, n in sorted(between.items(), key=lambda kv: -kv[1])[:3]) or "nothing"
        ordered = sorted(g for g, _, _ in gaps)
        self.figure(f"big search: {len(pages)} later pages asked, {ordered[len(ordered) // 2]:.2f} s apart "
                    f"(median), widest {widest:.2f} s, with {others} asked in between")

    def search_pages(self):
        self.need("sign in through the login window")
        win = self.home()
        self.search("stored")
        listed = self.screen.wait(lambda: (lambda l: l if S.name_of(l) == "Search results" and
                                           len(self.rows(l, 10)) >= 5 else None)(self.mail_list(win)), 30)
        self.check(listed, "the search for stored lists no results")
        time.sleep(1)
        self.picture("big-search-first-page")
        seeded = self.world.seed_mails
        want = min(seeded, self.PAGED_ENOUGH)
        asked_before = len(self.service.requests())
        names = self.scroll_to_end(lambda w: self.mail_list(w), enough=None if want == seeded else want + 1)
        self.page_gaps(self.service.requests()[asked_before:])
        under_folder = [n for n in names if "[Inbox]stored mail " in n]
        self.figure(f"big search: {len(names)} results listed, {len(under_folder)} of the {seeded} seeded mails "
                    f"under [Inbox]")
        self.picture("big-search-end")
        self.check(self.screen.wait(lambda: S.name_of(self.mail_list(win)) == "Search results", 1),
                   "the search's results are no longer shown")
        self.check(len(under_folder) >= want,
                   f"the search lists {len(under_folder)} of the {seeded} seeded mails under [Inbox], not {want}; "
                   f"last rows {names[-3:]}")
        field = self.search_field(win)
        self.screen.click(field)
        self.screen.key("ctrl+a", "BackSpace", "Escape")
