"""The feedback window from the Help menu, Ctrl+W on the preferences, a
shortcut recorder that records a key the program holds as a global key
instead of acting on it, and the Contacts page's refresh of the contact
folders each time it is shown."""
import time

import pyatspi

from . import screen as S

DEBUG_KEY = "super+ctrl+alt+shift+d"


class PrefsFeedbackSteps:
    # Empty at first: a recorder that shows keys clears them at the first
    # key pressed, which told the program of a recording early enough; an
    # empty one tells nothing until the recording ends.
    ACTIVATION_RECORDER = "Bring Quenrak forward"

    def feedback_window(self):
        self.need("sign in through the login window")
        self.home()
        self.screen.click(self.menu_bar_item("Help", "Feedback"))
        win = self.screen.wait(lambda: self.screen.window(name="Feedback"), 20)
        self.check(win, "the feedback window did not open")
        try:
            send = self.screen.wait(lambda: self.screen.find(win, "button", "Send"), 10)
            self.picture("feedback-window")
            self.check(send is not None, "the feedback window has no Send button")
        finally:
            self.screen.close_window(win)
        self.screen.wait(lambda: self.screen.window(name="Feedback") is None, 10)

    def prefs_ctrl_w(self):
        """Ctrl+W closes the preferences window while it is the active one."""
        self.need("sign in through the login window")
        self.home()
        self.screen.click(self.menu_bar_item("Quenrak", "Preferences"))
        prefs = self.screen.wait(lambda: self.screen.window(name="Preferences"), 20)
        self.check(prefs, "the preferences window did not open")
        self.screen.focus_window(prefs)
        time.sleep(0.8)
        self.picture("prefs-before-ctrl-w")
        self.screen.key("ctrl+w")
        closed = self.screen.wait(lambda: self.screen.window(name="Preferences") is None, 10)
        if not closed:
            self.screen.close_window(prefs)
            self.screen.wait(lambda: self.screen.window(name="Preferences") is None, 10)
        self.picture("prefs-closed-by-ctrl-w")
        self.check(closed, "Ctrl+W did not close the preferences window")

    def developer_menu_shown(self):
        node = self.screen.find(self.main_window(), "menuitem", "Developer")
        return node is not None and S.showing(node)

    def recorder_takes_global_key(self):
        self.need("sign in through the login window")
        self.home()
        self.check(not self.developer_menu_shown(), "the developer menu shows before the key is pressed")
        self.screen.click(self.menu_bar_item("Quenrak", "Preferences"))
        prefs = self.screen.wait(lambda: self.screen.window(name="Preferences"), 20)
        self.check(prefs, "the preferences window did not open")
        try:
            tab_roles = (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
                         pyatspi.ROLE_PAGE_TAB)
            shortcut = self.screen.wait(lambda: self.screen.find(
                prefs, name="Shortcut", pred=lambda n: S.role_of(n) in tab_roles), 10)
            self.check(shortcut is not None, "the preferences show no Shortcut pane")
            self.screen.click(shortcut)
            recorder = self.screen.wait(lambda: self.screen.find(
                prefs, pred=lambda n: S.name_of(n) == self.ACTIVATION_RECORDER and S.role_of(n) != pyatspi.ROLE_LABEL
                and S.showing(n)), 10)
            self.check(recorder is not None, "the Shortcut pane has no recorder to bring Quenrak forward")
            # The developer menu's global key, pressed in the recorder: it is
            # recorded, and the menu does not show.
            self.screen.click(recorder)
            self.screen.key(DEBUG_KEY)
            time.sleep(1.6)
            self.picture("prefs-recorder-global-key")
            field = self.screen.find(recorder, "text") or recorder
            shown = S.safe(lambda: field.queryText().getText(0, -1)) or ""
            fired = self.developer_menu_shown()
            clear = self.screen.find(recorder, "button", "Clear")
            if clear is not None:
                self.screen.click(clear)
                time.sleep(0.5)
            self.check(not fired, "the global key showed the developer menu while the recorder recorded")
            self.check(shown.strip(), "the recorder recorded nothing")
        finally:
            self.screen.close_window(prefs)
        self.screen.wait(lambda: self.screen.window(name="Preferences") is None, 10)
        # Where no recorder records the key acts: the display lets the
        # program hold it, so the recorder's quiet above means something.
        self.screen.focus_window(self.main_window())
        self.screen.key(DEBUG_KEY)
        self.check(self.screen.wait(self.developer_menu_shown, 5),
                   "the global key does not show the developer menu outside the recorder")

    def contacts_page_refreshes_folders(self):
        """The Contacts page refreshes the contact folders (all but "all")
        each time it is shown, five folders a request."""
        self.need("the Contacts page opens from its button")

        def batches():
            out = []
            for line in self.service.requests():
                if line.get("path") != "v1/items/sync":
                    continue
                folders = ((line.get("fields") or {}).get("data") or {}).get("folders")
                if isinstance(folders, list):
                    out.append(len(folders))
            return out

        # Shown again (from the Mail page), the page refreshes again.
        win = self.home()
        before = len(batches())
        for name in ("Mail", "Contacts"):
            button = self.screen.find(win, name=name, pred=lambda n: S.role_of(n) in
                                      (pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON))
            self.check(button, f"no {name} button")
            self.screen.click(button)
            time.sleep(0.5)
        found = self.screen.wait(lambda: 5 in batches()[before:], 20)
        self.figure(f"contact folder syncs by size after the page is shown again: {batches()[before:]}")
        self.check(found, "showing the Contacts page again refreshed no five contact folders")
