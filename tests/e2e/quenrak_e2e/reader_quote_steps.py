"""The reader's quotes walked as a user meets them: a reply whose quote the
user typed over, saved as a draft while the service is out of reach, keeps
the mail it answers apart from its own text (the service joins them when
it takes the draft); the reader shows the draft, not yet on the service,
with that mail below the text, behind the quote's toggle, and once the
service has the draft, the quote once."""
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


class ReaderQuoteSteps:
    def reader_quote_steps(self):
        return [
            ("a reply saved as a draft while the service is out of reach shows the mail it answers in the reader, "
             "behind the quote's toggle, and once on the service still once", self.reader_draft_quote),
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
        self.forget_reopened_reply()

    def forget_reopened_reply(self):
        """A mail closed with Save goes on in a composing copy, which the
        next start opens again: started anew, the program shows the reply,
        and closing it unchanged lets it go, so that no later start opens it
        over another step's window."""
        self.world.kill_program(signal.SIGTERM, timeout=20)
        self.world.start_program()
        self.main_window(60)
        reopened = self.screen.wait(lambda: next((w for w in self.compose_windows()
                                                  if REPLY_SUBJECT in S.name_of(w)), None), 30)
        if reopened is not None:
            self.discard(reopened)
        self.check(self.screen.wait(lambda: not any(REPLY_SUBJECT in S.name_of(w) for w in self.compose_windows()),
                                    10), "the reply opened again at the new start stayed open")
