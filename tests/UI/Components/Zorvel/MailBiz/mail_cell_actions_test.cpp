// The mail cell's decisions over a fake view and a recording delegate: what
// each action code, token press and recall press asks of the pane, which
// bar and recall button a mail gets, and how the recipient block folds.
#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_cell_controller.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <map>

#include "account.h"
#include "attendee.h"
#include "bridge/mail/mail_class_map.h"
#include "attachment.h"
#include "big_attachment.h"
#include "mail.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_cell_attachment_hooks.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_link_dispatch.h"
#include "tests/UI/Components/Zorvel/MailBiz/quiet_cell_view.h"
#include "tests/UI/Components/Zorvel/MailBiz/quiet_detail_cell.h"

namespace mail_cell_actions_test {

// The fixture's folderRid source returns the type it is given, so each number here is both a
// folder's type and its id. A mail with folder 3 therefore lies in the folder whose type is 3.
constexpr qint64 kInbox = 1, kDrafts = 3, kSent = 4, kOutbox = 7;
// The fixture answers with this address both for the first account and for includesUserEmail, so a
// mail sent from it counts as the user's own.
const std::string kMe = "me@quenrak.test";

std::shared_ptr<wan::MutableAttendee> person(const std::string& name, const std::string& email) {
    auto a = std::make_shared<wan::MutableAttendee>();
    a->setName(name);
    a->setEmail(email);
    return a;
}

// The defaults describe somebody else's mail in the inbox with one recipient, which is what
// bind({}) binds as "m1". A test changes just the fields it is about.
struct MailShape {
    std::string itemId = "m1";
    std::string sender = "ann@x.test";
    qint64 folder = kInbox;
    int to = 1;
    int cc = 0;
    // One big attachment is made for each entry, and the entry is its size in bytes.
    std::vector<qint64> bigSizes;
};

WANMail mailOf(const MailShape& shape) {
    auto row = std::make_shared<wan::MutableMail>();
    row->setItemID(shape.itemId);
    row->setSender(person("Sender", shape.sender));
    row->setFolderRID(static_cast<uint64_t>(shape.folder));
    std::vector<std::shared_ptr<wan::Attendee>> to, cc;
    for (int i = 0; i < shape.to; ++i) to.push_back(person("To" + std::to_string(i), "to" + std::to_string(i) + "@x.test"));
    for (int i = 0; i < shape.cc; ++i) cc.push_back(person("Cc" + std::to_string(i), "cc" + std::to_string(i) + "@x.test"));
    row->setToRecipients(to);
    row->setCcRecipients(cc);
    std::vector<std::shared_ptr<wan::BigAttachment>> big;
    for (qint64 size : shape.bigSizes) {
        auto entry = std::make_shared<wan::MutableBigAttachment>();
        entry->setName("big.zip");
        entry->setSize(size);
        big.push_back(entry);
    }
    row->setBigAttachList(big);
    return WANMail(row);
}

// Keeps the last value the controller gave for each part of the cell, so a test reads the present
// state instead of a history. Notices, prints and reloads are the exception: they pile up in
// lists.
class FakeView final : public readertest::QuietCellView {
public:
    // The height depends on the fold, as it would in a real header, so expanding changes what the
    // view reports: 80 collapsed, 120 expanded.
    double headerHeight() const override { return expanded ? 120 : 80; }
    void showRecipients(bool expanded, const QVariantList& to, const QVariantList& cc) override {
        // The parameters hide the fields of the same name, so the assignments need this->.
        this->expanded = expanded;
        this->to = to.size();
        this->cc = cc.size();
    }
    void setCellActions(const QList<int64_t>& visible, const QList<int64_t>& invisible) override {
        this->visible = visible;
        this->invisible = invisible;
    }
    void setRecallButton(bool shown, const QString& title) override {
        recallShown = shown;
        recallTitle = title;
    }
    void setSentStatusShown(bool shown) override { sentStatus = shown; }
    void showNotice(const QString& text) override { notices << text; }
    void hideAttachments() override { attachmentsShown = false; }
    void showAttachments(const QString& count, const QString& size, const WANMail& mail,
                         const QList<WANAttachment>& rows, const QList<WANBigAttachment>& big) override {
        attachmentsShown = true;
        countText = count;
        sizeText = size;
        attachmentsOf = mail.itemID();
        // Ordinary and big attachments are counted together, as the area presents them as one
        // list.
        listed = rows.size() + big.size();
    }
    void printCell() override { calls << "print"; }
    void reloadBody() override { calls << "reload"; }

    bool expanded = false;
    // -1 means that showRecipients was never called, which keeps that case apart from a call with
    // an empty list, which leaves 0.
    qsizetype to = -1, cc = -1;
    QList<int64_t> visible, invisible;
    bool recallShown = false;
    QString recallTitle;
    bool sentStatus = false;
    QStringList notices, calls;
    bool attachmentsShown = false;
    QString countText, sizeText, attachmentsOf;
    qsizetype listed = 0;
};

// Writes each request down as text, so a test compares the whole list at once. A request too many,
// a missing one or a wrong order fails the comparison just as a wrong command does.
class RecordingDelegate final : public kvm::MailCellDelegate {
public:
    // Heights have a list of their own, so a row being measured again does not disturb a
    // comparison of the commands.
    void cellBodyDidLoad(kvm::ConversationDetailCell&, uint32_t row, double height) override {
        heights.emplace_back(row, height);
    }
    void cellReplyMail(kvm::ConversationDetailCell&, const WANMail& m) override { note("reply", m); }
    void cellReplyAllMail(kvm::ConversationDetailCell&, const WANMail& m, bool with) override {
        note(with ? "replyAll+attachments" : "replyAll", m);
    }
    void cellForwardMail(kvm::ConversationDetailCell&, const WANMail& m) override { note("forward", m); }
    void cellDeleteMail(kvm::ConversationDetailCell&, const WANMail& m) override { note("delete", m); }
    void cellMoveMail(kvm::ConversationDetailCell&, const WANMail& m) override { note("move", m); }
    void cellSaveMail(kvm::ConversationDetailCell&, const WANMail& m) override { note("save", m); }
    void cellAttendeeSelected(kvm::ConversationDetailCell&, const WANAttendee& a) override {
        calls << "card:" + a.email();
    }
    void cellAttendeeSelectedAt(kvm::ConversationDetailCell&, const WANAttendee& a, const QPointF& p) override {
        calls << QStringLiteral("cardAt:%1@%2,%3").arg(a.email()).arg(p.x()).arg(p.y());
    }
    void cellChangeReadStatus(kvm::ConversationDetailCell&, const WANMail& m) override { note("readStatus", m); }
    void cellEditMail(kvm::ConversationDetailCell&, const WANMail& m) override { note("edit", m); }
    void cellRevokeMail(kvm::ConversationDetailCell&, const WANMail& m) override { note("revoke", m); }

    void note(const char* what, const WANMail& m) { calls << QString::fromLatin1(what) + ":" + m.itemID(); }
    QStringList calls;
    std::vector<std::pair<uint32_t, double>> heights;
};

// A cell the delegate is told about; the controller only passes it on.
class NamedCell final : public readertest::QuietDetailCell {};

// The sources are global while the view, delegate and controller belong to the fixture. GoogleTest
// builds a new fixture for each test, so recorded calls and recall states start empty every time,
// and the sources are installed anew.
class MailCellActionsTest : public ::testing::Test {
protected:
    MailCellActionsTest() {
        bridge::mail::loadMailClassMap();
        kvm::MailDetailSources s;
        s.firstAccount = [] {
            auto account = std::make_shared<wan::MutableAccount>();
            account->setEmail(kMe);
            return std::optional<WANAccount>(WANAccount(account));
        };
        // The task is dropped without being run, so nothing handed over here reports back during a
        // test. Attachment answers are given by calling attachmentsAnswered directly.
        s.runInBackground = [](std::function<void()>) {};
        s.folderRid = [](qint32 type) -> qint64 { return type; };
        s.includesUserEmail = [](const QString& email) { return email == QString::fromStdString(kMe); };
        // A mail missing from the map has state 0. The lambda captures the fixture, so it reads
        // whatever a test has put into states by the time it is called.
        s.revokeStatus = [this](const QString& id) { return states.count(id) ? states.at(id) : 0; };
        // A fixed count that the title of a partly recalled mail must show when the mail is bound.
        s.revokeFailCount = [](const QString&) { return 2; };
        kvm::setMailDetailSources(s);
        controller.setDelegate(&delegate, &cell);
    }
    // The installed sources hold a pointer to this fixture, so they are replaced before it goes
    // away. Otherwise a later call to revokeStatus would read a destroyed map.
    ~MailCellActionsTest() override { kvm::setMailDetailSources({}); }

    // Binds a newly built mail each time, even for an equal shape. Tests that check the reported
    // row pass their own number instead of the default 2.
    void bind(const MailShape& shape, uint32_t row = 2) {
        controller.setup(kvm::MailDetailViewModel::viewModelWithMail(mailOf(shape)), row, 1);
    }

    FakeView view;
    RecordingDelegate delegate;
    NamedCell cell;
    std::map<QString, qint64> states;
    // Declared last because it is built on the view, and so it is also destroyed first, while
    // view, delegate and cell still exist. The second argument discards every function it is
    // handed, so no work put off through it runs in these tests.
    kvm::MailCellController controller{view, [](int, std::function<void()>) {}};
};

TEST_F(MailCellActionsTest, EachActionCodeAsksThePaneForItsCommand) {
    bind({});
    // nullptr marks a code for which the delegate must hear nothing. Codes 8 and 11 are left out
    // because they go to the view and are checked after the loop.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "reply:m1"},   {1, "replyAll:m1"}, {4, "forward:m1"}, {5, "move:m1"},
        {6, "delete:m1"},  {7, "save:m1"},     {9, "replyAll+attachments:m1"},
        {10, "edit:m1"},   {2, nullptr},       {3, nullptr},       {12, nullptr}, {10000, nullptr},
    };
    for (const auto& [code, expected] : cases) {
        SCOPED_TRACE(code);
        // Without this the list would still hold the commands of the codes before, and the
        // comparison of the whole list would fail.
        delegate.calls.clear();
        controller.performAction(code);
        EXPECT_EQ(delegate.calls, expected ? QStringList{expected} : QStringList{});
    }
    // Print and reload are the cell's own.
    controller.performAction(8);
    controller.performAction(11);
    EXPECT_EQ(view.calls, (QStringList{"print", "reload"}));
}

TEST_F(MailCellActionsTest, WithoutADelegateOrAMailNothingIsAsked) {
    // Here the delegate is set but no mail is bound; below it is the other way round, so each
    // missing half is tried alone.
    controller.performAction(0);  // no mail yet
    EXPECT_TRUE(delegate.calls.isEmpty());
    bind({});
    controller.setDelegate(nullptr, nullptr);
    for (int64_t code : {0, 1, 4, 5, 6, 7, 9, 10}) controller.performAction(code);
    controller.avatarPressed();
    controller.unreadDotPressed();
    // With a delegate, folding would report a new row height, so this call too has to cope with
    // having none.
    controller.toggleRecipients();
    EXPECT_TRUE(delegate.calls.isEmpty());
    EXPECT_TRUE(delegate.heights.empty());
}

TEST_F(MailCellActionsTest, TheBarFollowsTheMailsFolder) {
    struct Case {
        qint64 folder;
        QList<int64_t> visible, invisible;
    };
    // The numbers are the action codes of the test above: a draft offers delete (6) and edit (10),
    // the outbox delete alone, and both other folders reply, reply all and forward. The lists are
    // compared in order, so 9, 6, 7, 8 must arrive in just that sequence.
    const Case cases[] = {
        {kDrafts, {6, 10}, {}},
        {kOutbox, {6}, {}},
        {kInbox, {0, 1, 4}, {9, 6, 7, 8}},
        {kSent, {0, 1, 4}, {9, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        MailShape shape;
        // Each folder gets its own mail id, such as "f3", so every round binds a different mail.
        shape.itemId = "f" + std::to_string(c.folder);
        shape.folder = c.folder;
        bind(shape);
        EXPECT_EQ(view.visible, c.visible);
        EXPECT_EQ(view.invisible, c.invisible);
    }
}

TEST_F(MailCellActionsTest, TokensAvatarAndDotNameTheirAttendeeOrMail) {
    bind({});
    const WANAttendee bob(person("Bob", "bob@x.test"));
    controller.avatarPressed();
    controller.senderPressed(QVariant::fromValue(bob), QPointF(5, 6));
    // A value that does not hold an attendee is ignored, which is why four presses leave three
    // entries. The one before it names bob, not the mail's sender: the pressed token decides whose
    // card opens.
    controller.senderPressed(QVariant(QStringLiteral("not an attendee")), QPointF(5, 6));
    controller.unreadDotPressed();
    EXPECT_EQ(delegate.calls, (QStringList{"card:ann@x.test", "cardAt:bob@x.test@5,6", "readStatus:m1"}));
}

TEST_F(MailCellActionsTest, APressOnTheCollapsedLineExpandsInsteadOfOpeningACard) {
    MailShape shape;
    shape.to = 3;
    shape.cc = 2;
    // Row 7 differs from the default, so the check below proves that the bound row is the one
    // reported.
    bind(shape, 7);
    EXPECT_FALSE(view.expanded);
    EXPECT_EQ(view.to, 5);  // to and cc on one line
    EXPECT_EQ(view.cc, 0);

    const WANAttendee bob(person("Bob", "bob@x.test"));
    controller.recipientPressed(QVariant::fromValue(bob), QPointF(1, 2));
    // The first press is used up by the expansion; the attendee it carried is not passed on.
    EXPECT_TRUE(delegate.calls.isEmpty());
    EXPECT_TRUE(view.expanded);
    EXPECT_EQ(view.to, 3);
    EXPECT_EQ(view.cc, 2);
    // The table hears the new height of the row.
    ASSERT_EQ(delegate.heights.size(), 1u);
    EXPECT_EQ(delegate.heights[0].first, 7u);
    EXPECT_EQ(delegate.heights[0].second, controller.cellHeight());

    // The same press again now finds the block expanded, so it opens the card at the pressed
    // point.
    controller.recipientPressed(QVariant::fromValue(bob), QPointF(1, 2));
    EXPECT_EQ(delegate.calls, QStringList{"cardAt:bob@x.test@1,2"});

    controller.toggleRecipients();
    EXPECT_FALSE(view.expanded);
    // One height came from the expanding press and one from this collapse: folding reports the row
    // in both directions.
    EXPECT_EQ(delegate.heights.size(), 2u);
    // Another mail starts collapsed.
    controller.toggleRecipients();
    MailShape other;
    other.itemId = "m2";
    // The mail before was left expanded, so a collapsed view after this line is the work of the
    // binding itself.
    bind(other);
    EXPECT_FALSE(view.expanded);
}

TEST_F(MailCellActionsTest, AMailWithoutRecipientsHasAnEmptyLine) {
    MailShape shape;
    shape.to = 0;
    bind(shape);
    EXPECT_FALSE(view.expanded);
    // The field starts at -1, so 0 shows that the view was given an empty list and not merely left
    // alone.
    EXPECT_EQ(view.to, 0);
}

TEST_F(MailCellActionsTest, TheCopyFormIsNameThenBracketedAddressThenSemicolon) {
    // An empty name leaves the bracketed address without anything in front of it, and a name with
    // a space is not quoted, unlike in the address used for a new mail.
    const std::pair<WANAttendee, const char*> cases[] = {
        {WANAttendee(person("Ann", "ann@x.test")), "Ann<ann@x.test>;"},
        {WANAttendee(person("", "ann@x.test")), "<ann@x.test>;"},
        {WANAttendee(person("Ann Lee", "ann@x.test")), "Ann Lee<ann@x.test>;"},
    };
    for (const auto& [attendee, text] : cases) {
        EXPECT_EQ(kvm::MailCellController::copyText(attendee), QString::fromUtf8(text));
    }
}

TEST_F(MailCellActionsTest, AddingToContactsSaysContactsAreNotAvailable) {
    bind({});
    controller.addToContacts(WANAttendee(person("Ann", "ann@x.test")));
    ASSERT_EQ(view.notices.size(), 1);
    // Only the presence of a text is checked, as its wording is not this test's concern. No
    // saveContact is set here, which is the case that leads to the notice.
    EXPECT_FALSE(view.notices[0].isEmpty());
}

TEST_F(MailCellActionsTest, AddingToContactsSavesTheAttendeeAndSaysNothingOnceItIsKept) {
    bind({});
    QStringList saved;
    bool kitThere = true;
    // The return value says whether the contact was kept; false leads to the notice. The lambda
    // refers to locals of this test while the controller lives on in the fixture, so it must not
    // be called once the body has ended.
    controller.saveContact = [&](const WANAttendee& attendee) {
        saved << attendee.name() + u' ' + attendee.email();
        return kitThere;
    };
    controller.addToContacts(WANAttendee(person("Ann", "ann@x.test")));
    controller.addToContacts(WANAttendee(person("Nobody", "")));  // no address to keep
    // Two calls leave one entry: the attendee without an address never reaches saveContact, and
    // the empty notices show that it is dropped silently.
    EXPECT_EQ(saved, QStringList{QStringLiteral("Ann ann@x.test")});
    EXPECT_TRUE(view.notices.isEmpty());
    kitThere = false;
    controller.addToContacts(WANAttendee(person("Bob", "bob@x.test")));
    EXPECT_EQ(view.notices.size(), 1);
}

// A new mail to an attendee is addressed to it by the name the mail gives
// it, quoted so that a comma or a quote in the name stays in it.
TEST_F(MailCellActionsTest, WritingToAnAttendeeComposesToItsNamedAddress) {
    QList<kvm::MailComposeRequest> composed;
    kvm::MailLinkHooks hooks;
    hooks.compose = [&composed](const kvm::MailComposeRequest& request) { composed << request; };
    kvm::setMailLinkHooks(hooks);
    controller.composeTo(WANAttendee(person("Ann", "ann+plans@x.test")));
    controller.composeTo(WANAttendee(person("Nobody", "")));
    controller.composeTo(WANAttendee(person("Lee, \"Ann\"", "ann@x.test")));
    controller.composeTo(WANAttendee(person("", "plain@x.test")));
    // The hooks are global and refer to the local list, so they are cleared before the first
    // ASSERT, which would leave the function on failure and skip a later reset.
    kvm::setMailLinkHooks({});
    // Four calls make three requests, as Nobody has no address to write to. Index 1 is therefore
    // the name with the comma.
    ASSERT_EQ(composed.size(), 3);
    EXPECT_EQ(composed[0].to, QStringList{QStringLiteral("\"Ann\" <ann+plans@x.test>")});
    EXPECT_EQ(composed[1].to, QStringList{QStringLiteral("\"Lee, \\\"Ann\\\"\" <ann@x.test>")});
    // Without a name the address stands bare, with neither quotes nor brackets.
    EXPECT_EQ(composed[2].to, QStringList{QStringLiteral("plain@x.test")});
}

// Every binding asks for the display names of the recipients and the
// sender, in that order.
TEST_F(MailCellActionsTest, BindingAsksTheNamesOfTheRecipientsAndTheSender) {
    QStringList asked;
    controller.matchDisplayNames = [&](const QList<WANAttendee>& people) {
        for (const WANAttendee& person : people) asked << person.email();
    };
    MailShape shape;
    shape.to = 2;
    shape.cc = 1;
    bind(shape);
    // To comes before cc and the sender last. The order is part of the check because the list is
    // compared as a whole.
    EXPECT_EQ(asked, (QStringList{"to0@x.test", "to1@x.test", "cc0@x.test", "ann@x.test"}));
}

TEST_F(MailCellActionsTest, TheRecallButtonShowsOnlyOnTheUsersOwnSentMailsWithItsState) {
    struct Case {
        const char* name;
        std::string sender;
        qint64 folder;
        qint64 state;
        bool shown;
        QString title;
    };
    // The sender decides first, then the folder: the user's own mail shows the button in the inbox
    // as well as in sent, but not as a draft or in the outbox. The state then picks the title, and
    // state 4 fills in the fail count 2 from the fixture's source.
    const Case cases[] = {
        {"someone else's mail", "ann@x.test", kInbox, 0, false, {}},
        {"own sent, never recalled", kMe, kSent, 0, true, kvm::localized(QStringLiteral("mail.revoke.title"))},
        {"own mail to itself in the inbox", kMe, kInbox, 0, true, kvm::localized(QStringLiteral("mail.revoke.title"))},
        {"recalling", kMe, kSent, 2, true, kvm::localized(QStringLiteral("mail.revoke.revoking"))},
        {"recalled", kMe, kSent, 3, true, kvm::localized(QStringLiteral("mail.revoke.success"))},
        {"partly recalled", kMe, kSent, 4, true, kvm::localized(QStringLiteral("mail.revoke.partial")).arg(2)},
        {"failed", kMe, kSent, 5, true, kvm::localized(QStringLiteral("mail.revoke.failed"))},
        {"own draft", kMe, kDrafts, 0, false, {}},
        {"own mail in the outbox", kMe, kOutbox, 0, false, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MailShape shape;
        shape.itemId = "r" + std::to_string(++n);
        shape.sender = c.sender;
        shape.folder = c.folder;
        // The state has to be in place before the binding, which is when the title is chosen. A
        // separate id for each case, from "r1" on, keeps the states apart.
        states[QString::fromStdString(shape.itemId)] = c.state;
        bind(shape);
        EXPECT_EQ(view.recallShown, c.shown);
        // A hidden button must also have an empty title. The draft case follows the failed one, so
        // the old title has to be cleared and not just covered.
        EXPECT_EQ(view.recallTitle, c.title);
    }
}

TEST_F(MailCellActionsTest, TheAccountsOwnAddressCountsAsTheUsersBeforeItsProfileIsRead) {
    // Starts from the fixture's sources and changes one answer, so the first account still
    // supplies its address.
    kvm::MailDetailSources s = kvm::mailDetailSources();
    s.includesUserEmail = [](const QString&) { return false; };
    kvm::setMailDetailSources(s);
    MailShape own;
    // Differs from the account's address in case alone, so the button appears only if the
    // comparison ignores case.
    own.sender = "ME@quenrak.test";
    own.folder = kSent;
    bind(own);
    EXPECT_TRUE(view.recallShown);
    MailShape theirs;
    theirs.itemId = "m2";
    bind(theirs);
    EXPECT_FALSE(view.recallShown);
}

TEST_F(MailCellActionsTest, ThePressRecallsOnlyAMailNotRecalledOrFailed) {
    // States 2, 3 and 4 are recalling, recalled and partly recalled, so a press must not ask
    // again. A failed recall, 5, may be tried once more.
    const std::pair<qint64, bool> cases[] = {{0, true}, {1, true}, {5, true}, {2, false}, {3, false}, {4, false}};
    for (const auto& [state, recalls] : cases) {
        SCOPED_TRACE(state);
        MailShape shape;
        shape.itemId = "p" + std::to_string(state);
        shape.sender = kMe;
        shape.folder = kSent;
        states[QString::fromStdString(shape.itemId)] = state;
        bind(shape);
        // The list is cleared after the binding, so what it holds afterwards comes from the press
        // alone.
        delegate.calls.clear();
        controller.revokePressed();
        EXPECT_EQ(delegate.calls,
                  recalls ? QStringList{QStringLiteral("revoke:") + QString::fromStdString(shape.itemId)} : QStringList{});
    }
    // Someone else's mail is never recalled.
    bind({});
    delegate.calls.clear();
    controller.revokePressed();
    EXPECT_TRUE(delegate.calls.isEmpty());
}

TEST_F(MailCellActionsTest, ARecallResultRetitlesOnlyTheCellOfItsMail) {
    MailShape shape;
    shape.itemId = "own";
    shape.sender = kMe;
    shape.folder = kSent;
    bind(shape);
    // The id belongs to no bound mail, so the title must stay as the binding set it. No state was
    // stored for "own", which makes that the title for 0.
    controller.revokeFinished(QStringLiteral("another"), 3, 0);
    EXPECT_EQ(view.recallTitle, kvm::localized(QStringLiteral("mail.revoke.title")));
    controller.revokeFinished(QStringLiteral("own"), 2, 0);
    EXPECT_EQ(view.recallTitle, kvm::localized(QStringLiteral("mail.revoke.revoking")));
    // The last argument is the fail count of this result. The title shows 1, not the 2 that the
    // source would give at a binding.
    controller.revokeFinished(QStringLiteral("own"), 4, 1);
    EXPECT_EQ(view.recallTitle, kvm::localized(QStringLiteral("mail.revoke.partial")).arg(1));
    controller.revokeFinished(QStringLiteral("own"), 3, 0);
    EXPECT_EQ(view.recallTitle, kvm::localized(QStringLiteral("mail.revoke.success")));
    // A failure carries no state, just the id, and replaces the title even after a success.
    controller.revokeFailed(QStringLiteral("own"));
    EXPECT_EQ(view.recallTitle, kvm::localized(QStringLiteral("mail.revoke.failed")));
    EXPECT_TRUE(view.recallShown);

    // A cell of someone else's mail never shows the button for a result.
    bind({});
    // The id does match the bound mail, so it is the sender alone that keeps the button hidden.
    controller.revokeFinished(QStringLiteral("m1"), 3, 0);
    EXPECT_FALSE(view.recallShown);
    // Nor does a reset cell.
    bind(shape);
    controller.prepareForReuse();
    controller.revokeFinished(QStringLiteral("own"), 3, 0);
    // Binding the user's own sent mail put the button up again, so false here needs two things:
    // the reset takes the button down, and the result for the mail bound before is ignored.
    EXPECT_FALSE(view.recallShown);
}

TEST_F(MailCellActionsTest, TheReadProgressMarkerShowsOnSentMailsOnly) {
    MailShape own;
    own.sender = kMe;
    own.folder = kSent;
    bind(own);
    EXPECT_TRUE(view.sentStatus);
    MailShape theirs;
    theirs.itemId = "m2";
    // The view still holds true from the mail before, so this binding has to take the marker down
    // actively.
    bind(theirs);
    EXPECT_FALSE(view.sentStatus);
}

// The id is derived from the name, so attachments with different names have different ids.
WANAttachment attachmentOf(const std::string& name, qint64 bytes) {
    auto row = std::make_shared<wan::MutableAttachment>();
    row->setAttachmentID("a-" + name);
    row->setFileNameInServer(name);
    row->setByteLength(bytes);
    return WANAttachment(row);
}

TEST_F(MailCellActionsTest, TheAttachmentAreaCountsAndSumsAttachmentsAndBigAttachments) {
    MailShape shape;
    // Chosen to make a round sum with the two answered files: 1047552 + 512 + 512 = 1048576 bytes,
    // which is 1024 * 1024 and reads as 1.00MB.
    shape.bigSizes = {1047552};
    bind(shape, 4);
    const WANMail mail = controller.viewModel()->mail();
    // Drops any height reported while binding, so the single entry expected below belongs to the
    // answer.
    delegate.heights.clear();
    // The answer carries the ordinary attachments only; the big one comes from the mail itself.
    // That is how two answered files make a count of 3.
    controller.attachmentsAnswered(mail, {attachmentOf("a.pdf", 512), attachmentOf("b.png", 512)});
    EXPECT_TRUE(view.attachmentsShown);
    EXPECT_EQ(view.countText, kvm::MailCellController::attachmentCountText(3));
    EXPECT_EQ(view.sizeText, QStringLiteral("(1.00MB)"));
    EXPECT_EQ(view.listed, 3);
    // The row is measured again with its list.
    ASSERT_EQ(delegate.heights.size(), 1u);
    EXPECT_EQ(delegate.heights[0].first, 4u);
}

TEST_F(MailCellActionsTest, ALateAttachmentAnswerForTheMailBoundBeforeChangesNothing) {
    bind({});
    const WANMail first = controller.viewModel()->mail();
    MailShape other;
    other.itemId = "m2";
    bind(other);
    // The answer names the mail it was asked for, and m2 is bound by now, so it is dropped instead
    // of being shown under the wrong mail.
    controller.attachmentsAnswered(first, {attachmentOf("a.pdf", 10)});
    EXPECT_FALSE(view.attachmentsShown);
    // Nor does an empty answer show an empty area.
    controller.attachmentsAnswered(controller.viewModel()->mail(), {});
    EXPECT_FALSE(view.attachmentsShown);
    // Another binding hides the area of the mail before.
    controller.attachmentsAnswered(controller.viewModel()->mail(), {attachmentOf("a.pdf", 10)});
    EXPECT_TRUE(view.attachmentsShown);
    MailShape third;
    third.itemId = "m3";
    // The area was shown for m2, so the binding itself must hide it, before any answer for m3 has
    // come.
    bind(third);
    EXPECT_FALSE(view.attachmentsShown);
}

TEST_F(MailCellActionsTest, TheCellOpensAttachedMailsItselfAndLeavesBigAttachmentsToTheList) {
    // Each entry is a name, whether it is a big attachment, and whether the cell handles it. The
    // name must end in ".eml" in any case: "eml" lacks the dot and "x.eml.pdf" ends otherwise. A
    // big attachment is left to the list even when its name would match.
    const std::tuple<const char*, bool, bool> cases[] = {
        {"forwarded.eml", false, true}, {"FORWARDED.EML", false, true}, {"plan.pdf", false, false},
        {"eml", false, false},          {"x.eml.pdf", false, false},    {"plan.pdf", true, false},
        {"forwarded.eml", true, false},
    };
    for (const auto& [name, big, handled] : cases) {
        EXPECT_EQ(kvm::MailCellController::handlesAttachmentItself(QString::fromLatin1(name), big), handled)
            << name << " big " << big;
    }

    QStringList opened;
    kvm::MailCellAttachmentHooks hooks;
    // The mail's id is not an argument of openAttachment; it comes from the bound mail, hence "m1"
    // in the expected text.
    hooks.openEml = [&](const QString& mail, const QString& id, const QString& name) {
        opened << "eml:" + mail + "/" + id + "/" + name;
    };
    hooks.openDownloadUrl = [&](const QUrl& url) { opened << "url:" + url.toString(); };
    kvm::setMailCellAttachmentHooks(hooks);
    bind({});
    controller.openAttachment(QStringLiteral("Fwd.EML"), false, QStringLiteral("att1"), {});
    // A big attachment is opened by its address, so the attachment id may be empty here, whereas
    // the attached mail above needs the id and no address.
    controller.openAttachment(QStringLiteral("big.zip"), true, {}, QStringLiteral("https://drive.x.test/d/1"));
    controller.openAttachment(QStringLiteral("big.zip"), true, {}, {});  // no address: not opened
    controller.openAttachment(QStringLiteral("plan.pdf"), false, QStringLiteral("att2"), {});  // the list's
    // The hooks are global and refer to the local list, so they are cleared before it goes out of
    // scope.
    kvm::setMailCellAttachmentHooks({});
    EXPECT_EQ(opened, (QStringList{"eml:m1/att1/Fwd.EML", "url:https://drive.x.test/d/1"}));
}

}  // namespace mail_cell_actions_test
