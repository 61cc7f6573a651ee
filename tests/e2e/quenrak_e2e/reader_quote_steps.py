"""The reader's quotes walked as a user meets them: a reply whose quote the
user typed over, saved as a draft while the service is out of reach, keeps
the mail it answers apart from its own text (the service joins them when
it takes the draft); the reader shows the draft, not yet on the service,
with that mail below the text, behind the quote's toggle, and once the
service has the draft, the quote once. Opened again for editing, the draft
shows that mail once too; and a mail closed with Save is a draft, not an
unsent mail the next start offers again."""
import signal
import time

from . import screen as S
from .mail_list_steps import LINKS_SUBJECT
from .world import DEMO

REPLY_SUBJECT = "Re: " + LINKS_SUBJECT
# The quoted mail's own words, and the toggle's texts.
QUOTED = "deal from outside"
HIDE_QUOTE = "Hide quoted text"
SHOW_QUOTE = "Show quoted text"
READER_DRAFT_STEP = ("a reply saved as a draft while the service is out of reach shows the mail it answers in the "
                     "reader, behind the quote's toggle, and once on the service still once")
# What the mail module logs when a start looks for the unsent mails to open.
COMPOSING_QUERY = "queryComposingMails called"


class ReaderQuoteSteps:
    def reader_quote_steps(self):
        return [
            (READER_DRAFT_STEP, self.reader_draft_quote),
            ("the reply draft the service took opens for editing with the mail it answers quoted once",
             self.reply_draft_edited_quote_once),
            ("a reply closed with Save is not offered again as an unsent mail at the next start, and Drafts holds it "
             "once", self.reply_draft_not_offered_again),
        ]

    def draft_reader_text(self, win, answer):
        """The reading pane's text once it shows the draft whose body holds
        `answer`; None before."""
        for document in self.reading_documents(win):
            text = self.document_text_of(document)
            if answer in text:
                return text
        return None

    def document_text_of(self, document):
        from .story import document_text
        return document_text(document)

    def quote_toggle(self, win, answer):
        """The name of the quote's toggle in the draft's document; None
        without one."""
        for document in self.reading_documents(win):
            if answer not in self.document_text_of(document):
                continue
            for node, _ in S.walk(document, max_rows=400):
                if S.name_of(node) in (HIDE_QUOTE, SHOW_QUOTE):
                    return S.name_of(node)
        return None

    def reader_draft_quote(self):
        from .shell_steps import SAVE_QUESTION
        self.need("the inbox lists its conversations")
        win = self.home()
        self.select_folder("Projects")
        self.choose_row(win, LINKS_SUBJECT)
        answer = f"My answer about the links {int(time.time())}"
        self.check(self.service_reachable(False), "the service took no switch to go out of reach")
        try:
            count = len(self.compose_windows())
            self.screen.key("r")
            reply = self.new_window(count)
            self.check(reply, "R on the links mail opened no reply")
            self.screen.focus_window(reply)
            subject = self.field_named(reply, "Subject")
            self.check(subject, "the reply has no Subject field")
            self.screen.click(subject)
            self.screen.key("Tab")
            # The answer takes the place of everything the editor held, the
            # quote too: the mail answered stays apart from the body.
            self.screen.key("ctrl+a")
            self.screen.type(answer)
            self.check(self.screen.wait(lambda: answer in self.compose_text(reply), 10),
                       "the answer typed into the reply is not in its body")
            self.screen.close_window(reply)
            asked = self.screen.wait(lambda: self.question_window(SAVE_QUESTION), 10)
            self.check(asked, "closing the typed reply did not ask whether to save it")
            self.screen.press(self.screen.find(asked, "button", "Save"))
            self.check(self.screen.wait(lambda: len(self.compose_windows()) <= count, 10), "the reply did not close")
            # Long enough for the draft's upload to fail and wait.
            time.sleep(3)
            self.select_folder("Drafts")
            self.choose_row(win, REPLY_SUBJECT)
            shown = self.screen.wait(lambda: (lambda t: t if t and QUOTED in t else None)(
                self.draft_reader_text(win, answer)), 30)
            time.sleep(0.8)
            self.picture("reader-draft-quote")
            text = self.draft_reader_text(win, answer) or ""
            self.check(shown, f"the draft not yet on the service shows only its own text: {text[:300]!r}")
            self.check(self.quote_toggle(win, answer), f"the draft's quoted mail has no toggle: {text[:300]!r}")
            self.check(not self.mails_titled(DEMO, REPLY_SUBJECT, "Drafts"),
                       "the draft reached the service while it was out of reach")
        finally:
            self.service_reachable(True)
        # The waiting upload goes out once the service answers again; the
        # accepted draft's body holds the quote, which then shows once.
        arrived = self.screen.wait(lambda: self.mails_titled(DEMO, REPLY_SUBJECT, "Drafts"), 150, step=2)
        self.check(arrived, f"once the service was back, \"{REPLY_SUBJECT}\" did not reach Drafts")
        self.select_folder("Projects")
        self.select_folder("Drafts")
        self.choose_row(win, REPLY_SUBJECT)
        again = self.screen.wait(lambda: self.draft_reader_text(win, answer), 30)
        time.sleep(0.8)
        self.picture("reader-draft-quote-on-service")
        self.check(again, "the draft on the service no longer shows in the reader")
        self.check(again.count(QUOTED) == 1,
                   f"the draft on the service shows the quoted mail {again.count(QUOTED)} times: {again[:400]!r}")
        self.select_folder("Inbox")

    def reply_draft_edited_quote_once(self):
        self.need(READER_DRAFT_STEP)
        win = self.home()
        self.select_folder("Drafts")
        self.choose_row(win, REPLY_SUBJECT)
        count = len(self.compose_windows())
        # Return on the chosen row, as a double click does (whose second
        # click would land on the window opening under the pointer).
        self.screen.key("Return")
        edit = self.new_window(count)
        self.check(edit, "Return on the draft opened no window to edit it")
        shown = self.screen.wait(lambda: (lambda t: t if "My answer about the links" in t and QUOTED in t else None)(
            self.compose_text(edit)), 20)
        time.sleep(0.8)
        self.picture("reply-draft-edited")
        text = self.compose_text(edit)
        self.check(shown, f"the draft opened for editing does not show its answer and the mail it answers: "
                          f"{text[:300]!r}")
        self.check(text.count(QUOTED) == 1,
                   f"the draft opened for editing shows the mail it answers {text.count(QUOTED)} times: {text[:400]!r}")
        self.discard(edit)
        self.check(self.screen.wait(lambda: len(self.compose_windows()) <= count, 10), "the draft's window did not close")
        self.select_folder("Inbox")

    def reply_draft_not_offered_again(self):
        """The start after the reply was closed with Save opens no window for
        it: it is a draft, in Drafts once, here and on the service."""
        self.need(READER_DRAFT_STEP)
        looked_before = self.world.program_log().count(COMPOSING_QUERY)
        self.world.kill_program(signal.SIGTERM, timeout=20)
        self.world.start_program()
        win = self.main_window(60)
        looked = self.screen.wait(lambda: self.world.program_log().count(COMPOSING_QUERY) > looked_before, 60, step=1)
        # The windows of the unsent mails it finds open right after.
        time.sleep(4)
        offered = [S.name_of(w) for w in self.compose_windows()]
        self.picture("reply-draft-after-restart")
        self.check(looked, "the new start did not look for unsent mails")
        self.check(not any(REPLY_SUBJECT in name for name in offered),
                   f"the new start offered the reply closed with Save as an unsent mail: {offered}")
        self.select_folder("Drafts")
        listed = self.screen.wait(lambda: self.row_named(self.mail_list(win), REPLY_SUBJECT), 20)
        rows = [S.name_of(r) for r in self.rows(self.mail_list(win)) if REPLY_SUBJECT.lower() in S.name_of(r).lower()]
        self.picture("reply-draft-in-drafts-after-restart")
        self.check(listed, f"after the new start Drafts does not list \"{REPLY_SUBJECT}\"")
        self.check(len(rows) == 1, f"after the new start Drafts lists \"{REPLY_SUBJECT}\" {len(rows)} times")
        on_service = self.mails_titled(DEMO, REPLY_SUBJECT, "Drafts")
        self.check(len(on_service) == 1, f"the service's Drafts hold \"{REPLY_SUBJECT}\" {len(on_service)} times")
        self.select_folder("Inbox")
