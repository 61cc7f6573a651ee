// The compose window's controller over stand-in views: kinds, titles,
// focus, initial values, load callbacks, the subject, senders, reopening
// unsent mails, closing, the editor and toolbar bridge and the mentions.
#include <gtest/gtest.h>

#include <QObject>

#include "attendee.h"
#include "bridge/mail/mail_class_map.h"
#include "bridge/mail/wan_mail_relations.h"
#include "bridge/records/wan_mail.h"
#include "mail.h"
#include "tests/UI/Mail/Compose/compose_window_fakes.h"

namespace compose::test {
namespace {

// Builds the mail through the mutable type and wraps its core in a plain WANMail. The refer type
// decides the kind of a window restored from this mail; the subject matters only to tests that
// tell several mails apart, so it defaults to empty.
WANMail mailWithReferType(int referType, const QString& subject = {}) {
    WANMutableMail mail;
    mail.setReferType(referType);
    mail.setSubject(subject);
    return WANMail(mail.toCore());
}

// An empty name is allowed and useful: it makes the code under test fall back to the address.
std::shared_ptr<wan::Attendee> person(const std::string& email, const std::string& name) {
    auto row = std::make_shared<wan::MutableAttendee>();
    row->setEmail(email);
    row->setName(name);
    return row;
}

// The source is a function, so it is built only when its row's turn comes. The rows that capture
// by reference need the mail declared beside the table to outlive it.
struct KindCase {
    const char* name;
    std::function<ComposeSource()> source;
    int64_t kind;
    const char* titleKey;
    bool editorFocused;
};

// Two ways lead to a kind. A factory such as forReply fixes it, while a restored mail takes it
// from its refer type: 1 becomes a reply, but 7 and -1 fall back to 0, a new mail. Send again also
// counts as a new mail, and a forwarded calendar item is opened here with null arguments.
TEST(ComposeWindowController, EachKindHasItsTitleAndFocus) {
    const WANMail mail = mailWithReferType(0);
    const KindCase cases[] = {
        {"new", [] { return ComposeSource::defaultSource(); }, 0, "mail.compose.title.compose", false},
        {"reply", [&] { return ComposeSource::forReply(mail, false, false); }, 1, "mail.compose.title.reply", true},
        {"reply all", [&] { return ComposeSource::forReply(mail, true, true); }, 2, "mail.compose.title.replyall", true},
        {"forward", [&] { return ComposeSource::forForward(mail); }, 3, "mail.compose.title.forward", false},
        {"edit draft", [&] { return ComposeSource::forEditDraft(mail); }, 4, "mail.compose.title.editDraft", false},
        {"send again", [&] { return ComposeSource::forSendAgain(mail); }, 0, "mail.compose.title.compose", false},
        {"restored reply", [] { return ComposeSource::forComposingMail(mailWithReferType(1)); }, 1,
         "mail.compose.title.reply", true},
        {"restored type 7", [] { return ComposeSource::forComposingMail(mailWithReferType(7)); }, 0,
         "mail.compose.title.compose", false},
        {"restored type -1", [] { return ComposeSource::forComposingMail(mailWithReferType(-1)); }, 0,
         "mail.compose.title.compose", false},
        {"calendar forward", [] { return ComposeSource::forForwardCalendar(nullptr, nullptr); }, 5,
         "mail.compose.title.default", false},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig per row keeps the title and focus of one window from satisfying the checks of
        // the next.
        ComposeRig rig;
        auto& controller = rig.open(c.source());
        EXPECT_EQ(controller.composeAction(), c.kind);
        EXPECT_EQ(rig.window.title, QString::fromLatin1(c.titleKey));
        EXPECT_EQ(rig.editor.focused, c.editorFocused);
        // Exactly one of the two places takes the focus: the editor for replies, including a
        // restored one, and the To field for the other kinds.
        EXPECT_EQ(rig.header.toFocused, !c.editorFocused);
    }
}

// The mail to send again goes into its own field and referMail stays null. That is what lets such
// a window count as referring to nothing and accept initial values, as a later test shows. Only
// the draft source, not the reply, turns on saving to the server.
TEST(ComposeWindowController, FactoriesFillInWhatTheyRefer) {
    const WANMail mail = mailWithReferType(0);
    const ComposeSource reply = ComposeSource::forReply(mail, false, true);
    EXPECT_EQ(reply.referMail, mail);
    EXPECT_TRUE(reply.forwardAttachmentsOnReply);
    EXPECT_FALSE(reply.automaticlySaveDraftToServer);
    EXPECT_TRUE(ComposeSource::forEditDraft(mail).automaticlySaveDraftToServer);
    EXPECT_EQ(ComposeSource::forSendAgain(mail).mailForSendAgain, mail);
    EXPECT_TRUE(ComposeSource::forSendAgain(mail).referMail.isNull());
    EXPECT_EQ(ComposeSource::forComposingMail(mail).restoredComposingMail, mail);
}

// The log reads "add", the field number (0 To, 1 Cc, 2 Bcc), then address|token name pairs. Ann
// keeps her name and Bob, whose name is empty, shows his address. Cid has a name, yet his Cc token
// shows the address. No "add2" or "subject" entry may appear.
TEST(ComposeWindowController, SameRecipientsNameToByTheAttendeeAndCcByTheAddress) {
    bridge::mail::loadMailClassMap();
    WANMutableMail mail;
    bridge::mail::setToRecipients(mail, {person("ann@quenrak.test", "Ann"), person("bob@quenrak.test", "")});
    bridge::mail::setCcRecipients(mail, {person("cid@quenrak.test", "Cid")});
    bridge::mail::setBccRecipients(mail, {person("dan@quenrak.test", "Dan")});
    // A subject and a Bcc recipient are set so that their absence from the log proves they were
    // left behind, not that there was nothing to copy.
    mail.setSubject(QStringLiteral("Not taken"));
    ComposeRig rig;
    rig.open(ComposeSource::forSameRecipients(WANMail(mail.toCore())));
    EXPECT_EQ(rig.composer->log, (std::vector<std::string>{"add0 ann@quenrak.test|Ann,bob@quenrak.test|bob@quenrak.test",
                                                           "add1 cid@quenrak.test|cid@quenrak.test"}));
}

TEST(ComposeWindowController, RecipientNamesFollowTheirFieldsRules) {
    struct Case {
        ComposeRecipient r;
        QString to;
        QString cc;
    } cases[] = {
        {{QStringLiteral("a@q.test"), QStringLiteral("Name"), QStringLiteral("Shown")}, "Shown", "Shown"},
        {{QStringLiteral("a@q.test"), QStringLiteral("Name"), QString()}, "Name", ""},
        {{QStringLiteral("a@q.test"), QString(), QString()}, "a@q.test", ""},
        {{QStringLiteral("a@q.test"), QStringLiteral("Name"), std::nullopt}, "Name", "a@q.test"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toTokenName(c.r), c.to);
        EXPECT_EQ(ccTokenName(c.r), c.cc);
    }
    const auto made = ComposeRecipient::withEmail(QStringLiteral("carol@quenrak.test"));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name, QStringLiteral("carol"));
    EXPECT_EQ(made->displayName, QStringLiteral("carol"));
    EXPECT_FALSE(ComposeRecipient::withEmail(QStringLiteral("not an address")));
}

// The presenter must receive the values in this order: subject, body, then To, Cc and Bcc. Token
// names follow the rules of the test above: with no display name, To shows its name "To" and Cc
// its address, while Bcc shows its display name "B".
TEST(ComposeWindowController, InitialValuesGoOnlyToWindowsThatReferToNothing) {
    const WANMail mail = mailWithReferType(0);
    struct Case {
        const char* name;
        ComposeSource source;
        bool taken;
    } cases[] = {
        {"new", ComposeSource::defaultSource(), true},
        {"send again", ComposeSource::forSendAgain(mail), true},
        {"restored", ComposeSource::forComposingMail(mail), true},
        {"reply", ComposeSource::forReply(mail, false, false), false},
        {"forward", ComposeSource::forForward(mail), false},
        {"edit draft", ComposeSource::forEditDraft(mail), false},
    };
    // The loop variable is not const because each row's source is filled in here. Rows that must
    // ignore the values get them too, so an empty log means they were refused, not missing.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.source.subject = QStringLiteral("Hello");
        c.source.body = QStringLiteral("<b>x</b>");
        c.source.isHtml = true;
        c.source.to = {{QStringLiteral("to@q.test"), QStringLiteral("To"), std::nullopt}};
        c.source.cc = {{QStringLiteral("cc@q.test"), QStringLiteral("Cc"), std::nullopt}};
        c.source.bcc = {{QStringLiteral("bcc@q.test"), QString(), QStringLiteral("B")}};
        ComposeRig rig;
        rig.open(c.source);
        const std::vector<std::string> expected =
            c.taken ? std::vector<std::string>{"subject Hello", "body <b>x</b> html", "add0 to@q.test|To",
                                               "add1 cc@q.test|cc@q.test", "add2 bcc@q.test|B"}
                    : std::vector<std::string>{};
        EXPECT_EQ(rig.composer->log, expected);
    }
}

// No account means no presenter is made and the header gets no composer. Closing must cope with
// that: it closes the window directly, without a presenter to save or discard through.
TEST(ComposeWindowController, WithoutAccountTheWindowHasNoPresenter) {
    ComposeRig rig;
    // The flag has to be set before open(), since the account is looked for while the window
    // opens.
    rig.hasAccount = false;
    auto& controller = rig.open();
    EXPECT_FALSE(controller.presenter());
    EXPECT_FALSE(rig.madeFor);
    EXPECT_EQ(rig.header.composer, nullptr);
    controller.requestClose();
    EXPECT_EQ(rig.window.directCloses, 1);
}

TEST(ComposeWindowController, LoadCallbacksTakeTheFirstSubjectAndBodyAndEveryTokenList) {
    ComposeRig rig;
    // The hook runs while the controller registers itself with the presenter, so these callbacks
    // arrive during open(). The controller must be ready for them before it registers.
    rig.composer->onAddInterface = [](zorvel_gen::MailComposerInterface& ui) {
        ui.onLoadSubject("Quarterly plan");
        ui.onLoadSubject("Second");
        ui.onLoadAttendeeTokens({std::make_shared<FakeToken>("a@q.test", "A")}, 0);
        ui.onLoadAttendeeTokens({std::make_shared<FakeToken>("b@q.test", "B")}, 0);
        ui.onLoadAttendeeTokens({std::make_shared<FakeToken>("c@q.test", "C")}, 2);
        ui.onLoadAttendeeTokens({std::make_shared<FakeToken>("d@q.test", "D")}, 3);
    };
    auto& controller = rig.open();
    EXPECT_EQ(rig.header.subjectText, QStringLiteral("Quarterly plan"));
    EXPECT_EQ(rig.window.title, QStringLiteral("Quarterly plan"));
    EXPECT_EQ(rig.header.fields[0], QStringList{QStringLiteral("b@q.test|B")});
    EXPECT_EQ(rig.header.fields[2], QStringList{QStringLiteral("c@q.test|C")});
    EXPECT_EQ(rig.header.fields.count(3), 0u);
    // The Cc and Bcc rows open on the next turn, not inside the callback.
    EXPECT_FALSE(rig.header.ccShown);
    // Advancing by 0 runs only what is already due, so the rows were queued without delay.
    rig.clock.advance(0);
    EXPECT_TRUE(rig.header.ccShown);

    // The first body has no quote still loading, so it is final and the second is dropped. Loading
    // it again would replace what the user may have typed since.
    controller.onLoadBody(WANMailBodyContent::fromCore(std::make_shared<FakeBody>("first")));
    controller.onLoadBody(WANMailBodyContent::fromCore(std::make_shared<FakeBody>("second")));
    EXPECT_EQ(rig.editor.bodies, QStringList{QStringLiteral("first")});
}

// The second FakeBody argument marks a quote that is still loading. Such a body is loaded at once,
// even if empty, but leaves room for one more; the body that comes with its quote closes the
// sequence, so "third" never reaches the editor.
TEST(ComposeWindowController, ABodyWhoseQuoteWasLoadingIsFollowedByTheOneWithTheQuote) {
    ComposeRig rig;
    auto& controller = rig.open(ComposeSource::forReply(mailWithReferType(0), false, false));
    controller.onLoadBody(WANMailBodyContent::fromCore(std::make_shared<FakeBody>("", true)));
    controller.onLoadBody(WANMailBodyContent::fromCore(std::make_shared<FakeBody>("with quote", false)));
    controller.onLoadBody(WANMailBodyContent::fromCore(std::make_shared<FakeBody>("third", false)));
    EXPECT_EQ(rig.editor.bodies, (QStringList{QString(), QStringLiteral("with quote")}));
}

// "  Plan \n" becomes the title "Plan", while the presenter gets every space and the line break. A
// subject of blanks only counts as empty for the title, which returns to the one for the window's
// kind, here a forward, yet the blanks still go to the presenter.
TEST(ComposeWindowController, TheSubjectFieldSetsTheTitleTrimmedAndThePresenterUntrimmed) {
    ComposeRig rig;
    auto& controller = rig.open(ComposeSource::forForward(mailWithReferType(0)));
    controller.subjectTextDidChange(QStringLiteral("  Plan \n"));
    EXPECT_EQ(rig.window.title, QStringLiteral("Plan"));
    controller.subjectTextDidChange(QStringLiteral("   "));
    EXPECT_EQ(rig.window.title, QStringLiteral("mail.compose.title.forward"));
    EXPECT_EQ(rig.composer->log, (std::vector<std::string>{"subject   Plan \n", "subject    "}));
}

TEST(ComposeWindowController, ProposedSendersShowOnlyWithSeveralAccounts) {
    const QStringList allHidden{QStringLiteral("pemolo-a@q.test"), QStringLiteral("pemolo-b@q.test")};
    const QStringList mixed{QStringLiteral("pemolo-a@q.test"), QStringLiteral("me@q.test")};
    {
        ComposeRig rig;
        auto& controller = rig.open();
        EXPECT_TRUE(rig.window.senderHidden);
        controller.onLoadProposedSender(mixed);
        EXPECT_TRUE(rig.window.senders.isEmpty());
    }
    {
        ComposeRig rig;
        ComposeSource source;
        source.enableMultiAccounts = true;
        auto& controller = rig.open(source);
        EXPECT_FALSE(rig.window.senderHidden);
        // A marker title tells "left alone" from "cleared": a list of hidden addresses only must
        // not touch it.
        rig.window.senderTitle = QStringLiteral("before");
        controller.onLoadProposedSender(allHidden);
        EXPECT_EQ(rig.window.senders, allHidden);
        EXPECT_EQ(rig.window.senderTitle, QStringLiteral("before"));
        controller.onLoadProposedSender(mixed);
        EXPECT_EQ(rig.window.senderTitle, QStringLiteral("me@q.test"));
    }
}

// The controller keeps the loaded senders and finds the chosen one again by its title. Only a
// match is passed on, so three selections leave two log entries, although the window is told to
// show whatever was picked.
TEST(ComposeWindowController, AChosenSenderGoesToThePresenter) {
    ComposeRig rig;
    ComposeSource source;
    source.enableMultiAccounts = true;
    auto& controller = rig.open(source);
    const std::vector<std::shared_ptr<zorvel_gen::MailProposeSender>> senders{
        std::make_shared<FakeSender>("me@q.test"), std::make_shared<FakeSender>("team@q.test")};
    controller.onLoadProposedSender(WANMailProposeSender::fromCore(senders));
    EXPECT_EQ(rig.window.senders, (QStringList{QStringLiteral("me@q.test"), QStringLiteral("team@q.test")}));
    EXPECT_EQ(rig.window.senderTitle, QStringLiteral("me@q.test"));
    // Loading may already have reported to the presenter, so the log is emptied to cover the
    // selections alone.
    rig.composer->log.clear();

    controller.onSelectSender(QStringLiteral("team@q.test"));
    EXPECT_EQ(rig.window.senderTitle, QStringLiteral("team@q.test"));
    // A title that is none of the presenter's senders is only shown.
    controller.onSelectSender(QStringLiteral("stranger@q.test"));
    controller.onSelectSender(QStringLiteral("me@q.test"));
    EXPECT_EQ(rig.composer->log, (std::vector<std::string>{"sender team@q.test", "sender me@q.test"}));
}

// The limit of 5 cuts the list from the end, so m5 and m6 are not opened, and the completion
// receives one window for each mail opened.
TEST(ComposeWindowController, SevenComposingMailsOpenFiveWindowsInOrder) {
    QList<WANMail> mails;
    for (int i = 0; i < 7; ++i) mails.push_back(mailWithReferType(i % 2, QStringLiteral("m%1").arg(i)));
    std::function<void(const QList<WANMail>&)> answer;
    QStringList opened;
    // The hook returns raw pointers, so this list owns the windows and keeps those in the result
    // valid until the test ends.
    std::vector<std::unique_ptr<QObject>> windows;
    RestoreComposeHooks hooks;
    hooks.firstAccount = [] { return std::make_shared<wan::MutableAccount>(); };
    // The callback is stored instead of run, which lets the test look at the time between question
    // and answer and prove that the completion waits.
    hooks.queryComposingMails = [&](const std::shared_ptr<wan::Account>&, std::function<void(const QList<WANMail>&)> done) {
        answer = std::move(done);
    };
    hooks.open = [&](const ComposeSource& source) {
        opened.push_back(source.restoredComposingMail.subject());
        windows.push_back(std::make_unique<QObject>());
        return windows.back().get();
    };
    QList<QObject*> result;
    bool completed = false;
    restoreMailComposeIfNeeded(nullptr, 5, hooks, [&](const QList<QObject*>& list) {
        result = list;
        completed = true;
    });
    ASSERT_TRUE(answer);  // asked, answered later
    EXPECT_FALSE(completed);
    answer(mails);
    EXPECT_EQ(opened, (QStringList{"m0", "m1", "m2", "m3", "m4"}));
    EXPECT_EQ(result.size(), 5);

    // Without any account nothing is asked and the completion never runs.
    RestoreComposeHooks none = hooks;
    // The copied hooks still write to the same local variables. Emptying the answer first
    // therefore makes an empty one afterwards proof that no query was made.
    none.firstAccount = [] { return std::shared_ptr<wan::Account>(); };
    answer = nullptr;
    completed = false;
    restoreMailComposeIfNeeded(nullptr, 5, none, [&](const QList<QObject*>&) { completed = true; });
    EXPECT_FALSE(answer);
    EXPECT_FALSE(completed);
}

// The count is shared by all controllers in the process, so it is compared with its value at the
// start instead of with zero. One window closes by request and the other by the end of its rig;
// the one already closed must not be subtracted twice.
TEST(ComposeWindowController, TheOpenWindowCountFollowsLoadsAndCloses) {
    const int before = ComposeWindowController::openWindowCount();
    {
        ComposeRig a;
        ComposeRig b;
        a.open();
        b.open();
        EXPECT_EQ(ComposeWindowController::openWindowCount(), before + 2);
        EXPECT_TRUE(ComposeWindowController::isVisible());
        a.controller->requestClose();  // unchanged: closes at once
        EXPECT_EQ(ComposeWindowController::openWindowCount(), before + 1);
    }
    EXPECT_EQ(ComposeWindowController::openWindowCount(), before);
}

// ---- closing

TEST(ComposeWindowController, ClosingDiscardsSavesOrAsks) {
    const WANMail mail = mailWithReferType(0);
    // A change in either the editor's body or the presenter is enough. A changed draft is saved
    // without asking: mentions first (an empty "at "), then the body, then the save that closes. A
    // changed new mail or reply asks instead, and until the answer the presenter hears nothing and
    // the window stays open.
    struct Case {
        const char* name;
        ComposeSource source;
        bool bodyChanged;
        bool presenterChanged;
        std::vector<std::string> presenterCalls;
        bool asked;
        bool closed;
    } cases[] = {
        {"unchanged", ComposeSource::defaultSource(), false, false, {"discard"}, false, true},
        {"changed draft", ComposeSource::forEditDraft(mail), true, false, {"at ", "body <p>hi</p> html", "save close"}, false,
         true},
        {"draft with changed recipients", ComposeSource::forEditDraft(mail), false, true,
         {"at ", "body <p>hi</p> html", "save close"}, false, true},
        {"changed new mail", ComposeSource::defaultSource(), true, false, {}, true, false},
        {"changed reply", ComposeSource::forReply(mail, false, false), false, true, {}, true, false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComposeRig rig;
        auto& controller = rig.open(c.source);
        // Opening may have logged calls, and the change flags must be set after it, so the log is
        // emptied between opening and closing.
        rig.composer->log.clear();
        rig.editor.body->isChanged = c.bodyChanged;
        rig.composer->changed = c.presenterChanged;
        controller.requestClose();
        // Header and body are consulted even when nothing has changed, because the decision
        // depends on their state.
        EXPECT_EQ(rig.header.binds, 1);
        EXPECT_EQ(rig.editor.log.first(), QStringLiteral("body 0 0"));  // read without inline attachments
        EXPECT_EQ(rig.composer->log, c.presenterCalls);
        EXPECT_EQ(!rig.prompts.asked.isEmpty(), c.asked);
        EXPECT_EQ(controller.isClosed(), c.closed);
    }
}

// Save makes the same calls as the silent save of a draft, and Discard the same one as closing an
// unchanged window. The log is not cleared after opening, so the empty list for Cancel also shows
// that a plain new window sends the presenter nothing.
TEST(ComposeWindowController, TheClosePromptsButtonsSaveStayOrDiscard) {
    struct Case {
        SaveOnCloseAnswer answer;
        std::vector<std::string> calls;
        bool closed;
    } cases[] = {
        {SaveOnCloseAnswer::Save, {"at ", "body <p>hi</p> html", "save close"}, true},
        {SaveOnCloseAnswer::Cancel, {}, false},
        {SaveOnCloseAnswer::Discard, {"discard"}, true},
    };
    for (const Case& c : cases) {
        ComposeRig rig;
        auto& controller = rig.open();
        rig.editor.body->isChanged = true;
        controller.requestClose();
        // The fake prompt keeps the controller's callback, and calling it plays the user's click.
        // The assertion stops the test if no question was asked.
        ASSERT_TRUE(rig.prompts.saveOnClose);
        rig.prompts.saveOnClose(c.answer);
        EXPECT_EQ(rig.composer->log, c.calls);
        EXPECT_EQ(controller.isClosed(), c.closed);
        if (c.answer == SaveOnCloseAnswer::Cancel) EXPECT_EQ(rig.window.title, QStringLiteral("mail.compose.title.compose"));
    }
}

// The controller registers twice, with the presenter and with its attachment list, and both links
// must go on closing, or callbacks could still reach a closed window.
TEST(ComposeWindowController, ClosingEndsTheEditorAndThePresentersHold) {
    ComposeRig rig;
    auto& controller = rig.open();
    EXPECT_TRUE(rig.composer->interface);
    EXPECT_TRUE(rig.composer->list->interface);
    // Other timers may be pending as well, so the check is for exactly one fewer, not for none.
    const size_t timers = rig.clock.pending();
    controller.requestClose();
    EXPECT_TRUE(rig.editor.cleared);
    EXPECT_FALSE(rig.composer->interface);
    EXPECT_FALSE(rig.composer->list->interface);
    EXPECT_EQ(rig.clock.pending(), timers - 1);  // the tip check stopped
}

// ---- editor, toolbar and page bridge

TEST(ComposeWindowController, ToolbarCommandsGoToTheEditorUnchanged) {
    ComposeRig rig;
    rig.open();
    // The commands enter through the toolbar's event interface, as clicks would. Each must leave
    // one entry in call order, with the arguments in place: a table of 3 and 4 logs as 3x4, not
    // 4x3.
    ComposeToolbarEvents& bar = *rig.toolbar.events;
    bar.toolbarOnToggleBold();
    bar.toolbarOnToggleItalic();
    bar.toolbarOnToggleUnderline();
    bar.toolbarOnSetColor(QColor(255, 0, 0));
    bar.toolbarOnSetBackgroundColor(QColor(0, 0, 255));
    bar.toolbarOnSetFontFamily(QStringLiteral("DejaVu Sans"));
    bar.toolbarOnSetFontSize(14);
    bar.toolbarOnSetAlignment(2);
    bar.toolbarOnMarkLink(QStringLiteral("https://quenrak.test"));
    bar.toolbarOnToggleSpellCheck();
    bar.toolbarOnSelectListType(QStringLiteral("disc"));
    bar.toolbarOnSelectLineHeight(1.5);
    bar.toolbarOnInsertTable(3, 4);
    EXPECT_EQ(rig.editor.log, (QStringList{"bold", "italic", "underline", "color #ff0000", "background #0000ff",
                                           "family DejaVu Sans", "size 14", "align 2", "link https://quenrak.test",
                                           "spell", "list disc", "line 1.5", "table 3x4"}));
}

// The page's values are loosely typed and are converted by kind. For size, 14 and "16px" give 14
// and 16, and a list, which is no number, gives -1. For the switches, "yes" counts as on and an
// empty map as off. A colour passes through as written, and kinds 0 and 6 change nothing.
TEST(ComposeWindowController, StyleReportsUpdateTheToolbarByKind) {
    struct Case {
        unsigned kind;
        QVariant value;
        QStringList expected;
    } cases[] = {
        {1, 14, {"size 14"}},
        {1, QStringLiteral("16px"), {"size 16"}},
        {1, QVariantList{}, {"size -1"}},
        {2, QStringLiteral("Noto Serif"), {"family Noto Serif"}},
        {3, true, {"bold 1"}},
        {4, QStringLiteral("yes"), {"italic 1"}},
        {5, QVariantMap{}, {"underline 0"}},
        {10, QStringLiteral("#0BD13D"), {"color #0BD13D"}},
        {6, true, {}},
        {0, true, {}},
    };
    for (const Case& c : cases) {
        ComposeRig rig;
        rig.open();
        rig.editor.events->styleProperty(c.kind, c.value);
        EXPECT_EQ(rig.toolbar.log, c.expected) << c.kind;
    }
}

// The address is the key and the first entry for it wins, so "Ann again" is dropped. Bob lacks a
// name and "Nobody" an address, so of five entries two remain. They are added to the To field and
// also set as the mentions.
TEST(ComposeWindowController, MentionsAreDeduplicatedAndReplaceTheEarlierOnes) {
    ComposeRig rig;
    auto& controller = rig.open();
    controller.addAtRecipients({{QStringLiteral("ann@q.test"), QStringLiteral("Ann")},
                                {QStringLiteral("ann@q.test"), QStringLiteral("Ann again")},
                                {QStringLiteral("bob@q.test"), QString()},
                                {QString(), QStringLiteral("Nobody")},
                                {QStringLiteral("cid@q.test"), QStringLiteral("Cid")}});
    EXPECT_EQ(describe(controller.atMentionedRecipients()), (QStringList{"ann@q.test|Ann", "cid@q.test|Cid"}));
    EXPECT_EQ(rig.composer->log,
              (std::vector<std::string>{"add0 ann@q.test|Ann,cid@q.test|Cid", "at ann@q.test|Ann,cid@q.test|Cid"}));
    rig.composer->log.clear();
    // An empty list clears the mentions but sends no "add0" entry or removal, so people already
    // added to To are left there.
    controller.addAtRecipients({});
    EXPECT_TRUE(controller.atMentionedRecipients().empty());
    EXPECT_EQ(rig.composer->log, std::vector<std::string>{"at "});
}

// No answer from the page differs from an empty list. The empty list in the test above clears the
// mentions, whereas here the send click reads none and Ann must stay.
TEST(ComposeWindowController, APageWithoutMentionsKeepsTheEarlierOnes) {
    ComposeRig rig;
    auto& controller = rig.open();
    controller.addAtRecipients({{QStringLiteral("ann@q.test"), QStringLiteral("Ann")}});
    rig.editor.mentions.reset();  // no "processAtContent" on the page
    rig.header.subjectText = QStringLiteral("s");
    rig.atWarning = false;
    controller.sendButtonClick();
    EXPECT_EQ(describe(controller.atMentionedRecipients()), QStringList{"ann@q.test|Ann"});
}

TEST(ComposeWindowController, ThePagesMentionChangeEnablesSend) {
    ComposeRig rig;
    rig.open();
    // Send is switched off first, so that finding it on can only be the work of the page's event.
    rig.window.sendEnabled = false;
    rig.editor.events->atRecipientsChanged();
    EXPECT_TRUE(rig.window.sendEnabled);
}

// One pick has two effects that belong together: the editor shows the image, and the attachment
// list receives the same file marked as embedded.
TEST(ComposeWindowController, APickedImageIsInsertedAndKeptInline) {
    ComposeRig rig;
    rig.open();
    rig.prompts.image = QStringLiteral("/tmp/chart.png");
    rig.editor.events->willPickImage();
    EXPECT_TRUE(rig.editor.log.contains(QStringLiteral("image chart.png")));
    EXPECT_EQ(rig.composer->list->log, std::vector<std::string>{"add chart.png embedded"});
    EXPECT_TRUE(rig.header.subjectText.isEmpty());  // an inline image never names the mail

    // An empty path stands for a cancelled choice. The editor's log is emptied as well, so that
    // the first image cannot hide or fake a second insertion.
    rig.prompts.image.clear();  // cancelled
    rig.editor.log.clear();
    rig.editor.events->willPickImage();
    EXPECT_TRUE(rig.editor.log.isEmpty());
}

}  // namespace
}  // namespace compose::test
