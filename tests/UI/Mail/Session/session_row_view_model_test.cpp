// The row view model's answers and the mail display rules, over records
// made in memory: the folders, tags, display names and clock are the test's
// own, so each case names exactly what it reads.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Mail/Session/session_mail_rules.h"
#include "UI/Mail/Session/session_row_view_model.h"
#include "tests/UI/Mail/Session/row_records.h"

namespace {

using kvm::WANSessionViewModel;
using namespace rowrecords;

// Gives each test a newly installed world of folders, tags, display names and clock. The records
// built by the helpers are read against that world, so a model must be filled while it is
// installed.
class SessionRowViewModel : public ::testing::Test {
protected:
    void SetUp() override { rowrecords::installWorld(); }
    // Runs after a failed assertion too, so one test's world does not leak into the next.
    void TearDown() override { rowrecords::removeWorld(); }
};

// The joined name skips blank entries, while the shown address is taken from the first sender even
// when that sender is blank. The single sender of the conversation is used only when the list of
// senders is empty.
TEST_F(SessionRowViewModel, SenderNamesJoinNonEmptyDisplayNames) {
    const auto ann = person("Ann", "ann@x.test");
    // Two spaces count as an empty name, so this sender adds neither text nor a separator to the
    // joined names.
    const auto blank = person("  ", "");
    const auto bob = person("Bob", "bob@x.test");
    const auto carl = person("Carl", "carl@x.test");
    struct Case {
        const char* what;
        WANSession session;
        QString name;
        QString shownEmail;
    };
    // In the first case the blank middle sender vanishes and Ann and Bob are joined by one
    // separator. In the second the list holds one blank sender, so Carl is not used although he
    // has a name: the fallback looks at whether the list is empty, not at the names in it.
    const Case cases[] = {
        {"Ann, empty, Bob", sessionOf({ann, blank, bob}, carl), QStringLiteral("Ann、Bob"), "ann@x.test"},
        // The shown sender is the first of the senders, whose name is empty too.
        {"all names empty", sessionOf({blank}, carl), "", ""},
        {"nobody at all", sessionOf({}, nullptr), "", ""},
        {"no senders: sender", sessionOf({}, carl), "Carl", "carl@x.test"},
    };
    for (const Case& c : cases) {
        WANSessionViewModel model(c.session);
        // The answers are worked out by fill(), so it has to run before they are read.
        model.fill();
        EXPECT_EQ(model.answers().senderName, c.name) << c.what;
        EXPECT_EQ(model.answers().senderEmail, c.shownEmail) << c.what;
    }
}

// Runs one record per case through the model and checks only the answers that the case is about.
// The record travels in a QVariant because the model accepts a mail, a conversation or something
// that is neither.
TEST_F(SessionRowViewModel, RowAnswersTable) {
    const auto carl = person("Carl", "carl@x.test");
    const auto dora = person("Dora", "dora@x.test");
    struct Case {
        const char* what;
        QVariant record;
        bool searching;
        std::function<void(const kvm::SessionRowAnswers&)> check;
    };
    // Unless a case says otherwise, mailOf gives a mail from Ann in the inbox with the subject
    // "Plan", which the expected values below rely on.
    const Case cases[] = {
        {"a sent mail shows its first recipient", QVariant::fromValue(mailOf({.folder = kSent, .to = {carl, dora}})),
         false,
         [](const kvm::SessionRowAnswers& a) {
             // Of the recipients Carl and Dora only the first is shown, and the sender's address
             // follows the name, so both describe the same person.
             EXPECT_EQ(a.senderName, "Carl");
             EXPECT_EQ(a.sender.email(), "carl@x.test");
             EXPECT_TRUE(a.isSentFolder);
             EXPECT_FALSE(a.latestSentMail.isNull());  // the mail itself
         }},
        {"a sent mail without recipients shows its sender", QVariant::fromValue(mailOf({.folder = kSent})), false,
         [](const kvm::SessionRowAnswers& a) {
             EXPECT_EQ(a.senderName, "Ann");
             EXPECT_EQ(a.sender.email(), "ann@x.test");
         }},
        {"a draft shows its first recipient", QVariant::fromValue(mailOf({.folder = kDrafts, .to = {dora}})), false,
         [](const kvm::SessionRowAnswers& a) {
             EXPECT_EQ(a.senderName, "Dora");
             EXPECT_TRUE(a.isDraftFolder);
             // A draft shows its recipient as a sent mail does, but it does not count as its own
             // latest sent mail.
             EXPECT_TRUE(a.latestSentMail.isNull());
         }},
        {"search result: folder in brackets", QVariant::fromValue(mailOf({})), true,
         [](const kvm::SessionRowAnswers& a) { EXPECT_EQ(a.subject, "[Inbox]Plan"); }},
        {"search result without subject", QVariant::fromValue(mailOf({.subject = ""})), true,
         [](const kvm::SessionRowAnswers& a) {
             // The placeholder for a missing subject is chosen first and the folder is put before
             // it, so the brackets are kept.
             EXPECT_EQ(a.subject, "[Inbox]" + kvm::localized("mail.common.notitle"));
         }},
        {"search result in an unknown folder: plain subject", QVariant::fromValue(mailOf({.folder = kProjects})),
         true, [](const kvm::SessionRowAnswers& a) { EXPECT_EQ(a.subject, "Plan"); }},
        {"not searching: plain subject", QVariant::fromValue(mailOf({})), false,
         [](const kvm::SessionRowAnswers& a) { EXPECT_EQ(a.subject, "Plan"); }},
        {"empty subject", QVariant::fromValue(mailOf({.subject = ""})), false,
         [](const kvm::SessionRowAnswers& a) { EXPECT_EQ(a.subject, kvm::localized("mail.common.notitle")); }},
        {"flag by the value 1; system tags and unknown values dropped",
         QVariant::fromValue(mailOf({.tags = {"t2", "1", "nope", "t1"}})), false,
         [](const kvm::SessionRowAnswers& a) {
             // Of the four values, "1" becomes the flag and "nope" matches no tag, which leaves
             // two tags to show.
             EXPECT_TRUE(a.hasRedFlag);
             ASSERT_EQ(a.tags.size(), 2);
             EXPECT_EQ(a.tags[0].name, "Work");
             EXPECT_EQ(a.tags[1].name, "Home");
         }},
        {"tags without 1: no flag", QVariant::fromValue(mailOf({.tags = {"t1"}})), false,
         [](const kvm::SessionRowAnswers& a) { EXPECT_FALSE(a.hasRedFlag); }},
        {"no tags: no flag", QVariant::fromValue(mailOf({})), false,
         [](const kvm::SessionRowAnswers& a) { EXPECT_FALSE(a.hasRedFlag); }},
        {"a single mail counts 1", QVariant::fromValue(mailOf({})), false,
         [](const kvm::SessionRowAnswers& a) { EXPECT_EQ(a.mailCount, 1u); }},
        {"outbox 244, no message", QVariant::fromValue(mailOf({.folder = kOutbox, .errorCode = 244})), false,
         [](const kvm::SessionRowAnswers& a) {
             // Without a message from the server the text is chosen by the code, and 244 stands
             // for an attachment that is too large.
             EXPECT_TRUE(a.shouldShowSendError);
             EXPECT_EQ(a.sendErrorDesc, kvm::localized("mail.send.error.attachment_toolarge"));
         }},
        {"outbox, the server's message wins",
         QVariant::fromValue(mailOf({.folder = kOutbox, .errorCode = 244, .errorMsg = "quota"})), false,
         [](const kvm::SessionRowAnswers& a) { EXPECT_EQ(a.sendErrorDesc, "quota"); }},
        {"outbox, code 0: no error", QVariant::fromValue(mailOf({.folder = kOutbox})), false,
         [](const kvm::SessionRowAnswers& a) {
             EXPECT_FALSE(a.shouldShowSendError);
             EXPECT_TRUE(a.sendErrorDesc.isEmpty());
         }},
        {"an error code outside the outbox shows nothing", QVariant::fromValue(mailOf({.errorCode = 244})), false,
         [](const kvm::SessionRowAnswers& a) { EXPECT_FALSE(a.shouldShowSendError); }},
        {"conversation: latest sent rid 0, no progress",
         QVariant::fromValue(sessionOf({carl}, carl, 3, 0)), false,
         [](const kvm::SessionRowAnswers& a) {
             // The rid 0 means that there is no latest sent mail. The count 3 comes from the
             // conversation itself, whereas a single mail counts 1.
             EXPECT_TRUE(a.latestSentMail.isNull());
             EXPECT_EQ(a.mailCount, 3u);
             EXPECT_EQ(a.subject, "Re: Plan");  // stored, not stripped
         }},
        {"conversation with a latest sent mail", QVariant::fromValue(sessionOf({carl}, carl, 2, 99)), false,
         [](const kvm::SessionRowAnswers& a) { EXPECT_FALSE(a.latestSentMail.isNull()); }},
        {"neither", QVariant(42), false,
         [](const kvm::SessionRowAnswers& a) {
             // The number 42 is neither a mail nor a conversation, so every answer falls back to
             // its default: a count of 1, the placeholder subject and the test clock's time. The
             // warning text is still built around an empty address, and the separate flag keeps it
             // hidden.
             EXPECT_EQ(a.mailCount, 1u);
             EXPECT_TRUE(a.senderName.isEmpty());
             EXPECT_TRUE(a.sender.isNull());
             EXPECT_EQ(a.subject, kvm::localized("mail.common.notitle"));
             EXPECT_EQ(a.sendDate.toSecsSinceEpoch(), static_cast<qint64>(kNow));
             EXPECT_FALSE(a.showSecurityWarning);
             EXPECT_EQ(a.securityWarning, QStringLiteral("由代发"));
         }},
        {"mail sent on another's behalf", QVariant::fromValue(mailOf({.folder = kInbox, .mailfrom = "relay@y.test"})),
         false,
         [](const kvm::SessionRowAnswers& a) {
             EXPECT_TRUE(a.showSecurityWarning);
             EXPECT_EQ(a.securityWarning, QStringLiteral("由relay@y.test代发"));
         }},
    };
    for (const Case& c : cases) {
        // The checks sit in lambdas, so a failure would otherwise not tell which case it belongs
        // to. A failed ASSERT in a lambda leaves only that lambda, and the remaining cases still
        // run.
        SCOPED_TRACE(c.what);
        WANSessionViewModel model(c.record, c.searching);
        model.fill();
        c.check(model.answers());
    }
}

// Prefixes are removed one after another from the front, together with the spaces that follow
// them: "Re: Fwd:  Re:hello" loses three and leaves "hello". The match is sensitive to letter case
// and to leading spaces, so "RE: plan" and " Re: plan" stay whole. Trailing spaces go only when a
// prefix was removed, and a subject that is nothing but a prefix becomes empty.
TEST_F(SessionRowViewModel, SubjectPrefixesAreStrippedFromTheStart) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Re: Fwd:  Re:hello"), QStringLiteral("hello")},
        {QStringLiteral("回复：答复：plan"), QStringLiteral("plan")},
        {QStringLiteral("Fw: Fwd:x "), QStringLiteral("x")},
        {QStringLiteral("RE: plan"), QStringLiteral("RE: plan")},
        {QStringLiteral(" Re: plan"), QStringLiteral(" Re: plan")},
        {QStringLiteral("plan  "), QStringLiteral("plan  ")},  // no prefix: as stored
        {QStringLiteral("Re:"), QString()},
    };
    for (const auto& [subject, shown] : cases) EXPECT_EQ(kvm::subjectWithoutPrefixes(subject), shown) << subject.toStdString();
}

TEST_F(SessionRowViewModel, NotificationWindowAndFolders) {
    struct Case {
        quint64 folder;
        // Seconds between the sending and the test's clock; a negative value is a mail dated after
        // the clock.
        double ago;
        bool shown;
    };
    // The limit is inclusive: 600 seconds still notifies and 601 does not. Sent, trash and draft
    // mails stay silent even at age 0, while the projects folder notifies as the inbox does.
    const Case cases[] = {
        {kInbox, 600, true}, {kInbox, 601, false}, {kInbox, -30, true},  // sent "in the future"
        {kSent, 0, false},   {kTrash, 0, false},   {kDrafts, 0, false}, {kProjects, 10, true},
    };
    for (const Case& c : cases) {
        const WANMail mail = mailOf({.folder = c.folder, .sendDate = static_cast<int64_t>(kNow - c.ago)});
        EXPECT_EQ(kvm::mailShouldShowNotification(mail), c.shown) << c.folder << " " << c.ago;
    }
}

TEST_F(SessionRowViewModel, SecurityTip) {
    struct Case {
        quint64 folder;
        QString mailfrom;
        bool tip;
    };
    const Case cases[] = {
        // No on-behalf sender at all: nothing to warn of.
        {kInbox, "null", false},        {kInbox, "", false},
        {kInbox, "ann@x.test", false},  // the sender's own address
        {kInbox, "relay@y.test", true}, {kDrafts, "relay@y.test", false},
        {kOutbox, "relay@y.test", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kvm::mailShouldShowSecurityTip(mailOf({.folder = c.folder, .mailfrom = c.mailfrom})), c.tip)
            << c.folder << " " << c.mailfrom.toStdString();
    }
    // An absent sender is left out of the texts, never shown as "NULL".
    EXPECT_FALSE(kvm::mailSecurityTip(mailOf({})).contains("NULL"));
    EXPECT_FALSE(kvm::mailSecurityComment(mailOf({})).contains("NULL"));
    EXPECT_TRUE(kvm::mailSecurityComment(mailOf({.mailfrom = "relay@y.test"})).contains("relay@y.test"));
}

// Two models share one list of received values, so the final comparison shows both that the first
// passed its progress on and that the second kept quiet.
TEST_F(SessionRowViewModel, ProgressReachesTheRowOnlyWithALatestSentMail) {
    std::vector<double> seen;
    // A mail in the sent folder is its own latest sent mail, which is what opens the way for
    // progress.
    WANSessionViewModel withSent(mailOf({.folder = kSent}));
    withSent.fill();
    withSent.setSentProgressUpdateCallback([&](double p) { seen.push_back(p); });
    withSent.mailIDProgressUpdated(QStringLiteral("another id"), 0.5);  // the id is not compared
    WANSessionViewModel inbox(mailOf({}));
    // An inbox mail leaves the latest sent mail null, so the 0.7 reported below is dropped.
    inbox.fill();
    inbox.setSentProgressUpdateCallback([&](double p) { seen.push_back(p); });
    inbox.mailIDProgressUpdated(QStringLiteral("m1"), 0.7);
    EXPECT_EQ(seen, std::vector<double>{0.5});
}

// The answers are a snapshot taken by fill(), so a later change of the record does not show until
// the next fill().
TEST_F(SessionRowViewModel, AnswersAreKeptUntilTheModelIsFilledAgain) {
    auto row = std::make_shared<wan::MutableMail>();
    row->setSubject("First");
    // The braces matter: with parentheses this line would declare a function. The mail refers to
    // the same record as row, so the second fill() can see the new subject.
    WANSessionViewModel model{WANMail(row)};
    model.fill();
    row->setSubject("Second");
    EXPECT_EQ(model.answers().subject, "First");
    model.fill();
    EXPECT_EQ(model.answers().subject, "Second");
}

}  // namespace

// Covers the name a row shows for an attendee before any other source of names has answered. One's
// own address takes the account's name; anybody else takes the name in the mail, or failing that
// the part of the address before the @.
TEST_F(SessionRowViewModel, OnesOwnAddressShowsTheAccountsNameUntilASourceAnswers) {
    const QStringList own = {QStringLiteral("demo@quenrak.test"), QStringLiteral("master@quenrak.test")};
    struct Case {
        const char* what;
        WANAttendee attendee;
        QStringList ownAddresses;
        QString ownName;
        QString shown;
    };
    // Addresses are compared without regard to letter case, and either of the two own addresses
    // matches. The account's name is trimmed first, so "  " counts as none and the mail's "Demo"
    // is shown. With no attendee at all the result is empty.
    const Case cases[] = {
        {"own address, the mail's alias", WANAttendee(person("Demo", "demo@quenrak.test")), own, "demo", "demo"},
        {"own address in other letter case", WANAttendee(person("Demo", "DEMO@Quenrak.test")), own, "demo", "demo"},
        {"the master account's address", WANAttendee(person("", "master@quenrak.test")), own, "demo", "demo"},
        {"the account's name is trimmed", WANAttendee(person("Demo", "demo@quenrak.test")), own, " demo ", "demo"},
        {"no name from sign-in: the mail's", WANAttendee(person("Demo", "demo@quenrak.test")), own, "  ", "Demo"},
        {"somebody else", WANAttendee(person("Ann", "ann@quenrak.test")), own, "demo", "Ann"},
        {"somebody else without a name", WANAttendee(person("", "ann@quenrak.test")), own, "demo", "ann"},
        // An attendee without an address is nobody's own, even beside an
        // account whose second address is empty.
        {"no address", WANAttendee(person("Ann", "")), {QStringLiteral("demo@quenrak.test"), QString()}, "demo",
         "Ann"},
        {"no attendee", WANAttendee(), own, "demo", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kvm::rowPlaceholderName(c.attendee, c.ownAddresses, c.ownName), c.shown) << c.what;
    }
}
