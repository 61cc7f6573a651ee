/*
 * Runs ReadingPaneActions against fakes and checks the text each fake records. A fixture wires one
 * real ReadingPaneController to a fake pane view, and every outside effect (performing an action,
 * changing read status, posting, revoking, composing) to a recorder. A test first shows a
 * conversation or a mail and perhaps selects a folder, then sends a bar code, cell command or
 * notification. It then compares the recorded strings or lists whole, so an extra effect fails as
 * surely as a missing one. Fixture state outlives the cases of a table-driven test, so those loops
 * reset whatever they compare.
 */
#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reading_pane_actions.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/conversation_detail_table.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_detail_view_model.h"
#include "tests/UI/Components/Zorvel/MailBiz/quiet_detail_cell.h"
#include "UI/Mail/Session/session_list_actions.h"
#include "UI/Mail/Session/session_windows.h"
#include "Infrastructure/Shell/dissociate_window_manager.h"
#include "attendee.h"
#include "bridge/mail/mail_class_map.h"
#include "folder.h"
#include "mail.h"
#include "session.h"
#include "tests/UI/Mail/Session/session_recorders.h"

namespace reading_pane_actions_test {

using kvm::ReadingPaneActions;
using Kind = kvm::SessionComposeWindows::Kind;

// Every mail made here belongs to session "s1", the id the tests also give the conversation they
// show. Mails differ only in item id and read state.
WANMail mailOf(const std::string& itemId, bool read = false) {
    auto row = std::make_shared<wan::MutableMail>();
    row->setItemID(itemId);
    row->setIsRead(read);
    row->setSubject("Hello");
    row->setSessionID("s1");
    return WANMail(row);
}

WANSession sessionOf(const std::string& id) {
    auto row = std::make_shared<wan::MutableSession>();
    row->setSessionID(id);
    row->setSubject("Plan");
    return WANSession(row);
}

// A caller that passes only a type gets the id "f", which is enough where just the type decides
// the outcome, as in the flag notice cases.
WANFolder folderOf(qint32 type, const std::string& id = "f") {
    auto row = std::make_shared<wan::MutableFolder>();
    row->setType(type);
    row->setFolderID(id);
    return WANFolder(row);
}

class FakeTable final : public kvm::ReadingPaneTable {
public:
    void updateWithSession(const WANSession&) override {}
    void updateWithMail(const WANMail&) override {}
    void setSearch(const QString&, const WANMail&) override {}
    void setHidden(bool) override {}
    void showBeneath() override {}
    void showEmptyView() override {}
    void setShouldShowSession(bool) override {}
    void setShouldFilter(bool) override {}
    void setCurFolder(const WANFolder&) override {}
    void resetDetailCellStates() override {}
    // A row past the end yields a null mail. With no rows filled in, that is the answer for row 0
    // too.
    WANMail mailAtRow(uint32_t row) const override { return row < rows.size() ? rows[row] : WANMail(); }
    std::vector<WANMail> rows;
};

// Keeps the first list given to setActions and counts the calls. The count is what shows that the
// bar was left alone, since `visible` keeps its old value in that case.
class FakePaneView final : public kvm::ReadingPaneView {
public:
    // The index must be 0 or 1, the two tables held below; it is not checked here.
    kvm::ReadingPaneTable& table(int index) override { return tables[index]; }
    void setSessionTitle(const QString&) override {}
    void setActions(const QList<int64_t>& v, const QList<int64_t>&) override {
        visible = v;
        ++actionUpdates;
    }
    FakeTable tables[2];
    QList<int64_t> visible;
    int actionUpdates = 0;
};

// Carries the table index it should be reported under, so a test can place a cell in table 0, in
// table 1 or, with -1, in neither, without building widgets.
class FakeCell final : public readertest::QuietDetailCell {
public:
    explicit FakeCell(int table) : tableIndex(table) {}
    const int tableIndex;
};

// Stands in for the window side. Popping the menu only stores the callback, so a test decides when
// the user picks a folder and can change what is shown in between.
class FakeActionsView final : public kvm::ReadingPaneActionsView {
public:
    void popUpFolderMenu(const QList<WANFolder>& folders, std::function<void(const WANFolder&)> chosen) override {
        menuFolders = folders;
        choose = std::move(chosen);
    }
    void closeWindow() override { ++closed; }
    // The cast is unchecked, so each cell handed to the actions in these tests must be a FakeCell.
    int tableIndexOfCell(kvm::ConversationDetailCell& cell) override { return static_cast<FakeCell&>(cell).tableIndex; }
    void setRowHeight(int table, uint32_t row, uint32_t height) override {
        // Written as table:row:height. The height arrives as a whole number, so a reported 321.7
        // for row 0 of table 0 is recorded as "0:0:321".
        heights << QStringLiteral("%1:%2:%3").arg(table).arg(row).arg(height);
    }
    void showContactCard(kvm::ConversationDetailCell&, const WANAttendee& attendee,
                         std::optional<QPointF> at) override {
        cards << (attendee.email() +
                  (at ? QStringLiteral("@%1,%2").arg(at->x()).arg(at->y()) : QStringLiteral("@avatar")));
    }
    QList<WANFolder> menuFolders;
    // Empty until a menu has been popped, which lets a test check that none was.
    std::function<void(const WANFolder&)> choose;
    int closed = 0;
    QStringList heights;
    QStringList cards;
};

// One performed list action, as text: "<type> <targets> src=<source> dst=<target>".
QString describe(const kvm::WANSessionAction& action) {
    QStringList targets;
    for (const WANSession& s : action.targetSessions()) targets << "s:" + s.sessionID();
    for (const WANMail& m : action.targetMails()) targets << "m:" + m.itemID();
    auto id = [](const WANFolder& f) { return f.isNull() ? QStringLiteral("-") : f.folderID(); };
    return QStringLiteral("%1 %2 src=%3 dst=%4")
        .arg(action.action())
        .arg(targets.join(','), id(action.sourceFolder()), id(action.targetFolder()));
}

class ReadingPaneActionsTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so this runs before every test body creates its
    // rows.
    ReadingPaneActionsTest() { bridge::mail::loadMailClassMap(); }

    // The callbacks capture the fixture, and the result works on the fixture's pane and views, so
    // it must not outlive them. Test bodies keep it in a local, which is destroyed first.
    std::unique_ptr<ReadingPaneActions> make(bool isPopover = false) {
        kvm::ReadingPaneActionsEnvironment e;
        e.perform = [this](const std::shared_ptr<kvm::WANSessionAction>& a) { performed << describe(*a); };
        e.mailFolders = [] { return QList<WANFolder>{folderOf(1, "inbox"), folderOf(6, "work")}; };
        // Counts its calls so that the Move test can tell a source folder found by this lookup
        // from one taken from the selected folder, even when both would give a valid id.
        e.firstFolderOfSession = [this](const WANSession&) {
            ++folderLookups;
            return folderOf(1, "inbox");
        };
        e.changeReadStatus = [this](const WANMail& m, bool read) {
            readChanges << m.itemID() + (read ? ":read" : ":unread");
        };
        e.compose = [this] { return &compose; };
        e.revokeMail = [this](const QString& id) { revoked << id; };
        e.post = [this](const QString& name, const QVariantMap& info) {
            posts << name + "=" + info.value("msg").toString();
        };
        return std::make_unique<ReadingPaneActions>(pane, paneView, view, std::move(e), isPopover);
    }

    // Sets one of the pane's two current items and clears the other, as showMail does the other
    // way round. Without the clearing, a case could act on what an earlier case left behind.
    void showSession(const WANSession& session) {
        pane.setCurSession(session);
        pane.setCurMail(std::nullopt);
    }
    void showMail(const WANMail& mail) {
        pane.setCurSession(std::nullopt);
        pane.setCurMail(mail);
    }
    // Passes the folder in a map under "folder", wrapped in a QVariant. A null folder is used to
    // undo an earlier selection.
    void selectFolder(const WANFolder& folder) {
        pane.folderSelected({{QStringLiteral("folder"), QVariant::fromValue(folder)}});
    }

    FakePaneView paneView;
    // Must be declared after paneView: members are built in declaration order and destroyed in
    // reverse, so the view exists for the controller's whole life.
    kvm::ReadingPaneController pane{paneView, {}};
    FakeActionsView view;
    kvm::RecordingComposeWindows compose;
    QStringList performed, readChanges, revoked, posts;
    int folderLookups = 0;
};

// Of the codes that perform something here, only 6 carries the selected folder as its source; the
// others leave it null although inbox is selected. Code 5 is not in the table, and codes such as
// 7, -1 and 10000 must perform nothing.
TEST_F(ReadingPaneActionsTest, BarCodesBecomeListActionsOnTheShownConversationOrMail) {
    struct Case {
        int64_t code;
        bool session;
        QString expected;  // empty: nothing performed
    };
    const Case cases[] = {
        {0, true, "3 s:s1 src=- dst=-"},     {1, true, "4 s:s1 src=- dst=-"},
        {2, true, "6 s:s1 src=- dst=-"},     {3, true, "7 s:s1 src=- dst=-"},
        {4, true, "5 s:s1 src=- dst=-"},     {6, true, "9 s:s1 src=inbox dst=-"},
        {0, false, "3 m:m1 src=- dst=-"},    {4, false, "5 m:m1 src=- dst=-"},
        {6, false, "9 m:m1 src=inbox dst=-"}, {7, true, ""},
        {8, true, ""},                        {11, true, ""},
        {-1, true, ""},                       {10000, true, ""},
    };
    auto actions = make();
    selectFolder(folderOf(1, "inbox"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        performed.clear();
        if (c.session) showSession(sessionOf("s1"));
        else showMail(mailOf("m1"));
        actions->performAction(c.code);
        // An empty expectation has to become an empty list, because a list holding one empty
        // string would not compare equal to it.
        EXPECT_EQ(performed, c.expected.isEmpty() ? QStringList() : QStringList{c.expected});
    }
    EXPECT_EQ(view.closed, 0);  // the mail page's pane never closes
}

// The pane has neither a current conversation nor a current mail here. An empty `choose` shows
// that no folder menu was popped either.
TEST_F(ReadingPaneActionsTest, NothingShownMeansNoAction) {
    auto actions = make();
    for (int64_t code : {0, 1, 2, 3, 4, 5, 6}) actions->performAction(code);
    EXPECT_TRUE(performed.isEmpty());
    EXPECT_FALSE(view.choose);
}

// No folder is selected, so the source stays "-". The Reply that follows leaves the count at 1,
// which shows that closing belongs to Delete and not to every action of a detached pane.
TEST_F(ReadingPaneActionsTest, DeleteInADetachedPaneClosesItsWindowAfterTheAction) {
    auto actions = make(/*isPopover=*/true);
    showMail(mailOf("m9"));
    actions->performAction(ReadingPaneActions::Delete);
    EXPECT_EQ(performed, QStringList{"9 m:m9 src=- dst=-"});
    EXPECT_EQ(view.closed, 1);
    actions->performAction(ReadingPaneActions::Reply);
    EXPECT_EQ(view.closed, 1);
}

// The source is the selected folder if there is one. Otherwise a conversation asks for its first
// folder, which costs one lookup and gives inbox, while a mail goes without a source and makes no
// lookup.
TEST_F(ReadingPaneActionsTest, MoveOffersTheFoldersAndMovesWhatWasShownWhenTheMenuPopped) {
    struct Case {
        bool session;
        bool folderSelected;
        QString expected;
        int lookups;
    };
    const Case cases[] = {
        {true, true, "10 s:s1 src=sent dst=work", 0},
        // No folder selected: the conversation's first folder is the source.
        {true, false, "10 s:s1 src=inbox dst=work", 1},
        {false, true, "10 m:m1 src=sent dst=work", 0},
        {false, false, "10 m:m1 src=- dst=work", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        performed.clear();
        folderLookups = 0;
        auto actions = make();
        // The pane is shared by all cases, so a case without a folder must pass a null one, or
        // "sent" from the case before would still be selected.
        selectFolder(c.folderSelected ? folderOf(4, "sent") : WANFolder());
        if (c.session) showSession(sessionOf("s1"));
        else showMail(mailOf("m1"));
        actions->performAction(ReadingPaneActions::Move);
        // Calling an empty std::function throws, so the test stops here if no callback was stored.
        ASSERT_TRUE(view.choose);
        // Both folders reach the view, inbox included; narrowing the list is not done before this
        // point.
        EXPECT_EQ(view.menuFolders.size(), 2);
        EXPECT_TRUE(performed.isEmpty());
        // The pane moves on before the user picks: the popped target stays.
        showMail(mailOf("other"));
        // The pane now shows "other", yet the action must still name s1 or m1, so the target has
        // to be fixed when the menu pops and not when the callback runs.
        view.choose(folderOf(6, "work"));
        EXPECT_EQ(performed, QStringList{c.expected});
        EXPECT_EQ(folderLookups, c.lookups);
    }
}

// A notice about the shown item replaces the bar with {3, 5, 6} when the flag was set and {2, 5,
// 6} when it was cleared. Folder types 3 and 7 leave the bar alone, while having no folder
// selected does not.
TEST_F(ReadingPaneActionsTest, FlagNoticesUpdateTheBarOnlyForTheShownItemOutsideDraftsAndOutbox) {
    // The shown mail m1 comes second, so looking only at the first mail of the notice would miss
    // it.
    const QVariant mails = QVariantList{QVariant::fromValue(mailOf("x")), QVariant::fromValue(mailOf("m1"))};
    const QVariant otherMails = QVariantList{QVariant::fromValue(mailOf("x"))};
    const QVariant sessions = QVariantList{QVariant::fromValue(sessionOf("s1"))};
    struct Case {
        const char* name;
        bool showSession;
        qint32 folderType;
        QVariantMap info;
        QList<int64_t> expected;  // empty: the bar is left alone
    };
    const Case cases[] = {
        {kvm::kMailNotificationMailFlagged, false, 1, {{"hasFlag", true}, {"mails", mails}}, {3, 5, 6}},
        {kvm::kMailNotificationMailFlagged, false, 1, {{"hasFlag", false}, {"mails", mails}}, {2, 5, 6}},
        {kvm::kMailNotificationMailFlagged, false, 1, {{"hasFlag", true}, {"mails", otherMails}}, {}},
        {kvm::kMailNotificationSessionFlagged, true, 1, {{"hasFlag", true}, {"sessions", sessions}}, {3, 5, 6}},
        {kvm::kMailNotificationSessionFlagged, true, -1, {{"hasFlag", false}, {"sessions", sessions}}, {2, 5, 6}},
        {kvm::kMailNotificationMailFlagged, false, 3, {{"hasFlag", true}, {"mails", mails}}, {}},
        {kvm::kMailNotificationSessionFlagged, true, 7, {{"hasFlag", true}, {"sessions", sessions}}, {}},
        // Mails named but none shown: no look at the conversations.
        {kvm::kMailNotificationMailFlagged, true, 1, {{"hasFlag", true}, {"mails", mails}}, {}},
        {"kSomethingElse", true, 1, {{"hasFlag", true}, {"sessions", sessions}}, {}},
    };
    auto actions = make();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.folderType));
        paneView.actionUpdates = 0;
        // A type of -1 in the table means that no folder is selected.
        selectFolder(c.folderType < 0 ? WANFolder() : folderOf(c.folderType));
        if (c.showSession) showSession(sessionOf("s1"));
        else showMail(mailOf("m1"));
        actions->handleNotification(QString::fromLatin1(c.name), c.info);
        // One notice may update the bar at most once. The list is compared only when an update is
        // expected, because `visible` still holds the previous case's value otherwise.
        EXPECT_EQ(paneView.actionUpdates, c.expected.isEmpty() ? 0 : 1);
        if (!c.expected.isEmpty()) EXPECT_EQ(paneView.visible, c.expected);
    }
}

// The conversation s1 is shown, but each action must target m2, the mail passed with the command.
// Five commands leave four actions, in call order, and the types 9 and 16 carry the selected
// folder as source.
TEST_F(ReadingPaneActionsTest, CellCommandsBecomeListActionsOnTheCellsMail) {
    auto actions = make();
    selectFolder(folderOf(1, "inbox"));
    showSession(sessionOf("s1"));
    FakeCell cell(0);
    const WANMail mail = mailOf("m2");
    actions->cellReplyMail(cell, mail);
    actions->cellForwardMail(cell, mail);
    actions->cellDeleteMail(cell, mail);
    actions->cellSaveMail(cell, mail);
    actions->cellMoveMail(cell, mail);
    EXPECT_EQ(performed, (QStringList{"3 m:m2 src=- dst=-", "5 m:m2 src=- dst=-", "9 m:m2 src=inbox dst=-",
                                      "16 m:m2 src=inbox dst=-"}));
}

// The first request for a key opens and shows a window, and a repeat only brings it to the front.
// The attachment flag is part of the key, so the third call opens a second window for the same
// mail. A null mail opens nothing.
TEST_F(ReadingPaneActionsTest, ReplyAllAndEditOpenOneComposeWindowPerKey) {
    auto actions = make();
    FakeCell cell(0);
    // The keys contain the item id and the window manager is shared, so another test using "ra7"
    // could find a window already registered and see "front" where it expects "open".
    const WANMail mail = mailOf("ra7");
    actions->cellReplyAllMail(cell, mail, true);
    actions->cellReplyAllMail(cell, mail, true);
    actions->cellReplyAllMail(cell, mail, false);
    actions->cellEditMail(cell, mail);
    actions->cellEditMail(cell, mail);
    actions->cellReplyAllMail(cell, WANMail(), false);
    actions->cellEditMail(cell, WANMail());

    QStringList calls;
    for (const auto& call : compose.calls()) {
        calls << QStringLiteral("%1 %2 %3").arg(call.what).arg(static_cast<int>(call.kind)).arg(call.itemId);
    }
    const int all = static_cast<int>(Kind::ReplyAll);
    const int withAttachments = static_cast<int>(Kind::ReplyAllWithAttachments);
    const int edit = static_cast<int>(Kind::EditDraft);
    auto line = [](const char* what, int kind) { return QStringLiteral("%1 %2 ra7").arg(what).arg(kind); };
    EXPECT_EQ(calls, (QStringList{line("open", withAttachments), line("show", withAttachments),
                                  line("front", withAttachments), line("open", all), line("show", all),
                                  line("open", edit), line("show", edit), line("front", edit)}));
    auto& manager = biz::DissociateWindowManager::shared();
    // One key for each of the three windows opened above: two for replying to all, told apart by
    // the ":1" ending, and one for editing.
    for (const char* key : {"4:ra7", "4:ra7:1", "ListAction:3:ra7"}) {
        EXPECT_NE(manager.windowControllerWithBizKey(QString::fromLatin1(key)), nullptr) << key;
    }
}

// Uses its own controller because marking as read goes through the controller's environment: the
// actions' environment built here has no changeReadStatus, so "u1:read" can only come from
// paneEnvironment.
TEST_F(ReadingPaneActionsTest, BodyReportsOfTheCurrentTableSizeTheRowAndMarkReadOnce) {
    auto actions = make();
    kvm::ReadingPaneEnvironment paneEnvironment;
    paneEnvironment.changeReadStatus = [this](const WANMail& m, bool read) {
        readChanges << m.itemID() + (read ? ":read" : ":unread");
    };
    kvm::ReadingPaneController live(paneView, std::move(paneEnvironment));
    kvm::ReadingPaneActionsEnvironment e;
    e.perform = [](const std::shared_ptr<kvm::WANSessionAction>&) {};
    ReadingPaneActions liveActions(live, paneView, view, std::move(e));
    live.updateWithSession(sessionOf("s1"));  // table 0 is current
    paneView.tables[0].rows = {mailOf("u1"), mailOf("r1", true)};
    // Table 1 does have a mail in row 0, so the missing "1:0:500" below is due to the table not
    // being current and not to an empty row.
    paneView.tables[1].rows = {mailOf("h1")};

    FakeCell current(0), hidden(1), nowhere(-1);
    liveActions.cellBodyDidLoad(current, 0, 321.7);
    liveActions.cellBodyDidLoad(current, 0, 400);  // the recipients expanded
    liveActions.cellBodyDidLoad(current, 1, 200);
    liveActions.cellBodyDidLoad(hidden, 0, 500);
    liveActions.cellBodyDidLoad(nowhere, 0, 500);
    // Each report for the current table sets the height again, so row 0 goes from 321 to 400. The
    // reports from table 1 and from no table are dropped.
    EXPECT_EQ(view.heights, (QStringList{"0:0:321", "0:0:400", "0:1:200"}));
    // u1 is reported twice but changed once. r1 was already read, so it enters the set of handled
    // mails below without a change being requested.
    EXPECT_EQ(readChanges, QStringList{"u1:read"});
    EXPECT_EQ(live.readMarkedMails(), (std::set<QString>{"u1", "r1"}));
}

// The toggle asks for the opposite of the mail's present state: unread "a" becomes read and read
// "b" becomes unread.
TEST_F(ReadingPaneActionsTest, ReadToggleContactCardsAndRecall) {
    auto actions = make();
    FakeCell cell(0);
    actions->cellChangeReadStatus(cell, mailOf("a", false));
    actions->cellChangeReadStatus(cell, mailOf("b", true));
    EXPECT_EQ(readChanges, (QStringList{"a:read", "b:unread"}));

    auto annRow = std::make_shared<wan::MutableAttendee>();
    annRow->setName("Ann");
    annRow->setEmail("ann@x.test");
    const WANAttendee ann(annRow);
    actions->cellAttendeeSelectedAt(cell, ann, QPointF(12, 30));
    actions->cellAttendeeSelected(cell, ann);
    EXPECT_EQ(view.cards, (QStringList{"ann@x.test@12,30", "ann@x.test@avatar"}));

    actions->cellRevokeMail(cell, mailOf("sent1"));
    actions->cellRevokeMail(cell, WANMail());
    EXPECT_EQ(revoked, QStringList{"sent1"});
    // Only the recall of a real mail posts the loading notice; the null mail adds neither a revoke
    // nor a post. The text is looked up through the same localization key, so the check does not
    // depend on the language.
    EXPECT_EQ(posts, QStringList{QStringLiteral("kMailNotificationShowLoading=") + kvm::localized(QStringLiteral("mail.revoke.progress"))});
}

}  // namespace reading_pane_actions_test
