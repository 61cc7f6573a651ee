"""A big mailbox used from outside: the service seeds its inbox with many
more mails, the program signs in through the login window, and the driver
measures how soon the inbox lists its first rows and how long each screen
takes to change while the list is scrolled by keyboard to its 2,000th row."""

import time

import pyatspi

from . import screen as S
from .story import Story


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

    def steps(self):
        return [
            ("sign in through the login window", self.sign_in),
            ("the big inbox lists its first rows within 5 s", self.first_rows),
            ("scrolling to the 2,000th row keeps each frame under 16 ms", self.scroll),
        ]

    def sign_in(self):
        self.signed_in_at = None
        super().sign_in()
        self.signed_in_at = time.monotonic()

    def first_rows(self):
        self.need("sign in through the login window")
        win = self.main_window()
        rows = self.screen.wait(lambda: (lambda l: l if len(self.rows(l, 20)) >= 5 else None)(self.mail_list(win)), 60)
        took = time.monotonic() - self.signed_in_at
        self.figure(f"big inbox: first rows listed {took:.1f} s after the password was sent")
        self.check(rows, "the big inbox lists no rows after 60 s")
        if self.timing_checked:
            self.check(took < 5, f"the first rows took {took:.1f} s")
        self.picture("big-inbox")

    def scroll(self):
        self.need("the big inbox lists its first rows within 5 s")
        win = self.main_window()
        listing = self.mail_list(win)
        box = S.extents(listing)
        self.check(box, "the mail list has no place on the screen")
        x = _Xserver(self.world.env["DISPLAY"])
        # What a picture of the region alone takes, to tell it apart from
        # the program's share.
        started = time.monotonic()
        for _ in range(5):
            x.region(box)
        capture_ms = (time.monotonic() - started) * 1000 / 5
        centre = (box[0] + box[2] // 2, box[1] + box[3] // 2)
        frames = []
        deadline = time.monotonic() + 180 * self.screen.scale
        still = 0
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
                continue
            still = 0
            frames.append((changed - turned) * 1000)
            if len(frames) % 50 == 0 and self.top_row_index(listing) >= self.TARGET_ROW:
                break
        x.close()
        reached = self.top_row_index(listing)
        self.check(frames, "the wheel never moved the list")
        frames.sort()
        median = frames[len(frames) // 2]
        p95 = frames[max(0, int(len(frames) * 0.95) - 1)]
        self.figure(f"big inbox: {len(frames)} wheel steps to row {reached} of the list; wheel to changed screen "
                    f"median {median:.1f} ms, 95th {p95:.1f} ms, worst {frames[-1]:.1f} ms "
                    f"(a picture of the list alone takes {capture_ms:.1f} ms)")
        self.picture("big-inbox-scrolled")
        self.check(reached >= self.TARGET_ROW, f"the wheel stopped moving the list at row {reached}")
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
