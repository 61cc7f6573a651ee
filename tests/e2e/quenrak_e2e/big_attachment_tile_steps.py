"""A received big attachment's tile in the reader, as bob sees it: it names
the day the service stops keeping the file, and a click on it leaves the
window answering; and the log upload the service asks for by a push."""
import json
import time
import urllib.parse
import urllib.request

from . import screen as S
from .world import BOB

TILE_STEP = "signed in as bob, the mail shows the big attachment's tile with its size"


class BigAttachmentTileSteps:
    def bob_window(self):
        """Bob's main window: the one the tile step left, else bob's program
        started again."""
        from .story import MAIN_TITLE
        win = self.screen.window(name=MAIN_TITLE, description=BOB)
        return win if win is not None else self.start_as_bob()

    def big_attachment_expiry_day(self):
        """The day the service keeps bob's copy of the big attachment until,
        as the program's time zone writes it."""
        for folder in self.service.state(BOB)["folders"]:
            for mail in folder.get("mails", []):
                for big in mail.get("bigAttachList") or []:
                    if big.get("fileName") == self.big_name and big.get("expireTime"):
                        return time.strftime("%Y-%m-%d", time.localtime(int(big["expireTime"]) / 1000))
        return None

    def big_attachment_tile_expiry(self):
        self.need(TILE_STEP)
        day = self.big_attachment_expiry_day()
        self.check(day, "the service names no expiry of bob's big attachment")
        win = self.bob_window()
        tile, _ = self.big_attachment_row(win)
        self.check(f"Expires {day}" in S.name_of(tile),
                   f"the tile \"{S.name_of(tile)}\" does not name its expiry {day}")
        self.picture("big-attachment-tile-expiry")

    def big_attachment_tile_click(self):
        self.need(TILE_STEP)
        win = self.bob_window()
        tile, _ = self.big_attachment_row(win)
        self.screen.click(tile)
        # The window answers the accessibility bus at once after the click.
        started = time.monotonic()
        again = self.screen.find(win, "listitem", pred=lambda n: self.big_name in S.name_of(n))
        took = time.monotonic() - started
        self.figure(f"the tile found again {took:.2f} s after a click on it")
        self.check(again is not None, "the tile is gone after a click on it")
        self.check(took < 3.0, f"the window took {took:.1f} s to answer after a click on the tile")
        # Its menu, from the right button on the same place next, is there
        # for the keyboard at once.
        started = time.monotonic()
        self.screen.click(again, button=3)
        self.screen.key("Down")
        menu = self.screen.wait(lambda: self.screen.focused_menu(), 10)
        took = time.monotonic() - started
        self.figure(f"the tile's menu found {took:.2f} s after a left and a right click")
        self.check(menu is not None, "the tile's menu did not open after a left click on the tile")
        self.screen.key("Escape")
        self.check(took < 3.0, f"the tile's menu took {took:.1f} s to be found after a left click on the tile")

    def log_uploads(self):
        return [line for line in self.service.requests() if "v1/system/feedback" in line.get("path", "")]

    def log_upload_push(self):
        self.need(TILE_STEP)
        self.bob_window()
        before = len(self.log_uploads())
        query = urllib.parse.urlencode({"account": BOB, "type": 910})
        # The push subscription may still be opening: the line waits for it.
        with urllib.request.urlopen(f"{self.world.service_url}/api/_test/push?{query}", timeout=10) as answer:
            self.check(json.loads(answer.read().decode()).get("queued") == 910, "the service queued no push")
        uploaded = self.screen.wait(lambda: len(self.log_uploads()) > before, 40)
        self.check(uploaded, "a type-910 push made the program upload no log")
        time.sleep(3)
        self.check(len(self.log_uploads()) == before + 1,
                   f"one push made the program upload its log {len(self.log_uploads()) - before} times")
