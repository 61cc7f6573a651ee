"""The send shortcut as a user changes it: recorded in the preferences, it
saves a contact editor that was already open."""
import time

import pyatspi

from . import screen as S


class SendShortcutSteps:
    SEND_RECORDER = "Send or save"

    def send_recorder(self, prefs):
        shortcut = self.screen.wait(lambda: self.screen.find(prefs, name="Shortcut", pred=lambda n: S.role_of(n) in (
            pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_PAGE_TAB)), 10)
        self.check(shortcut is not None, "the preferences show no Shortcut pane")
        self.screen.click(shortcut)
        return self.screen.wait(lambda: self.screen.find(
            prefs, pred=lambda n: self.SEND_RECORDER in S.name_of(n) and S.role_of(n) != pyatspi.ROLE_LABEL
            and S.showing(n)), 10)

    def record_send_shortcut(self, keys):
        """Opens the preferences from the menu bar, records `keys` (None
        clears the recorder) and closes them; answers the shortcut shown."""
        self.screen.click(self.menu_bar_item("Quenrak", "Preferences"))
        prefs = self.screen.wait(lambda: self.screen.window(name="Preferences"), 20)
        self.check(prefs, "the preferences window did not open")
        try:
            recorder = self.send_recorder(prefs)
            self.check(recorder is not None, "the Shortcut pane has no send shortcut to record")
            if keys is None:
                clear = self.screen.find(recorder, "button", "Clear") or self.screen.find(prefs, "button", "Clear")
                self.check(clear is not None, "the send shortcut has no clear button")
                self.screen.click(clear)
            else:
                self.screen.click(recorder)
                self.screen.key(keys)
            # The recorder ends its recording after a second without keys.
            time.sleep(1.6)
            self.picture("prefs-send-shortcut" if keys else "prefs-send-shortcut-cleared")
            field = self.screen.find(recorder, "text") or recorder
            shown = S.safe(lambda: field.queryText().getText(0, -1))
        finally:
            self.screen.close_window(prefs)
        self.screen.wait(lambda: self.screen.window(name="Preferences") is None, 10)
        return shown

    def send_shortcut_saves_open_editor(self):
        self.need("the navigator's Contacts page lists Team A and shows a contact's details")
        win = self.contacts_window()
        editor = self.contacts_open_editor(win)
        for field, text in (("Name", "Tess Marlow"), ("Email", "tess.marlow@example.org")):
            node = self.screen.find(editor, "text", name=field)
            self.check(node is not None, f"the editor has no {field} field")
            self.screen.click(node)
            self.screen.type(text)
        try:
            self.screen.focus_window(win)
            self.record_send_shortcut("ctrl+j")
            self.screen.focus_window(editor)
            # The old keys save nothing any more, the recorded ones do.
            self.screen.key("ctrl+shift+Return")
            time.sleep(1.0)
            self.check(self.screen.window(name="New contact") is not None,
                       "the old send shortcut still saved the editor")
            self.screen.key("ctrl+j")

            def stored():
                folder = self.service.folder("ungrouped") or {}
                return [c for c in folder.get("contacts", []) if c.get("email") == "tess.marlow@example.org"]

            self.check(self.screen.wait(stored, 20), "the recorded shortcut did not save the open contact editor")
            self.check(self.screen.wait(lambda: self.screen.window(name="New contact") is None, 10),
                       "the editor stayed open after the shortcut saved it")
        finally:
            if self.screen.window(name="New contact") is not None:
                self.discard_contact_editor()
            # Later steps send mail with the default keys.
            self.screen.focus_window(win)
            shown = self.record_send_shortcut(None)
        self.check("Return" in (shown or "") or "Enter" in (shown or ""),
                   f"a cleared send shortcut shows {shown!r}, not its default")

    def discard_contact_editor(self):
        editor = self.screen.window(name="New contact")
        if editor is not None:
            self.screen.close_window(editor)  # an editor closes without asking
            self.screen.wait(lambda: self.screen.window(name="New contact") is None, 10)
