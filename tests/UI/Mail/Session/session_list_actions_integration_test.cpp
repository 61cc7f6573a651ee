// The list actions against the local test service: replies skip the mails
// of the outbox, drafts and trash and keep one window per key; deleting
// depends on the folder the user looks at; flagging is announced at once;
// moves onto their own folder do nothing; the export's toast stays at least
// a second.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "Infrastructure/Shell/dissociate_window_manager.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "tests/UI/Mail/Session/session_world.h"
#include "tests/service/fault_script.h"
#include "Infrastructure/Category/unset_seam.h"
#include "tests/UI/Mail/Session/session_recorders.h"

namespace session_list_actions {

using kvm::RecordingComposeWindows;
using kvm::WANSessionAction;
using Kind = kvm::SessionComposeWindows::Kind;
using sessionworld::runUntil;
namespace faults = quenrak::testservice::faults;

// Gives the tests a fresh mail world and two ways to run a list command on it. A test picks its
// mails by conversation name from s.ids, calls perform, and reads the outcome from what the world
// collected: the notices, the recorded compose calls, the service's requests and its stored mails.
// Since gtest builds a new fixture object for each test, moving or deleting a mail here cannot
// disturb another test.
class SessionListActions : public ::testing::Test {
protected:
    // The two overloads differ in the target list alone, so a braced list of conversations or of
    // mails picks the right one. An omitted target stays a null folder, which the move test uses
    // on purpose.
    void perform(quint64 type, const QList<WANSession>& sessions, const WANFolder& source,
                 const WANFolder& target = WANFolder()) {
        WANSessionAction::actionWithType(type, sessions, source, target)->perform();
    }
    void perform(quint64 type, const QList<WANMail>& mails, const WANFolder& source,
                 const WANFolder& target = WANFolder()) {
        WANSessionAction::actionWithType(type, mails, source, target)->perform();
    }
    // Keeps the "open" calls and drops the others, so a request that just raises an existing
    // window does not lengthen the list. An entry is the window kind as a number, a colon and the
    // item id.
    QStringList opened() const {
        QStringList out;
        for (const auto& call : s.compose->calls()) {
            if (call.what == QLatin1String("open")) out << QStringLiteral("%1:%2").arg(int(call.kind)).arg(call.itemId);
        }
        return out;
    }
    // The comparison adds 1 for a "front" call and 0 otherwise, which gives the number of requests
    // that met a window already open.
    int fronts() const {
        int n = 0;
        for (const auto& call : s.compose->calls()) n += call.what == QLatin1String("front");
        return n;
    }

    // The world is seeded while it is being constructed, before a test body or a derived SetUp
    // runs. The number is how many mails the conversation gets, and s.ids[name] lists their ids
    // from oldest to newest: "thread" has four, so ids[3] is its newest.
    sessionworld::SessionWorld s{[](sessionworld::SessionWorld& w) {
        for (const char* name : {"none", "keys", "gone", "goneToo", "waiting", "move", "moveToo", "Minutes", "late"}) {
            w.conversation(name, 1);
        }
        // Four mails leave one for each step of the reply test: one for the outbox, one for the
        // drafts, one that gets answered and an older one behind it.
        w.conversation("thread", 4);
        w.conversation("flag", 2);
        // Starts out in folder "4", the trash, so that the delete test can remove a mail from
        // there without moving it first.
        w.conversation("binned", 1, "4");
        w.conversation("readme", 2);
        w.conversation("pinned", 1);
        // A subject that names a path.
        w.conversation("../../escape", 1);
    }};
};

TEST_F(SessionListActions, TheDerivedValueAndTheTableCoverEveryTypeButEight) {
    struct Case {
        quint64 type;
        QVariant derived;
    };
    // An invalid QVariant marks the types that derive nothing. For a new action, extraObj must
    // then be just as invalid, not false: types 2 and 5 have to stay distinguishable.
    const Case cases[] = {{1, true},  {2, false},      {3, false},      {4, true},       {6, true},
                          {7, false}, {5, QVariant()}, {9, QVariant()}, {16, QVariant()}};
    for (const auto& c : cases) {
        auto action = WANSessionAction::actionWithType(c.type, QList<WANMail>(), WANFolder());
        EXPECT_EQ(action->extraObj(), c.derived) << c.type;
    }
    // A type without a derived value keeps what was set before.
    auto action = WANSessionAction::actionWithType(1, QList<WANMail>(), WANFolder());
    // Save derives no value, so switching to it leaves the true that type 1 brought. Code that
    // reuses an action object has to expect such a leftover.
    action->setAction(kvm::WANSessionActionTypeSave);
    EXPECT_EQ(action->extraObj(), QVariant(true));

    // The range goes one step past both ends: 0 and 22 must be unregistered as well as the gap at
    // 8, which leaves 20 registered types.
    for (quint64 type = 0; type <= 22; ++type) {
        const bool expected = type >= 1 && type <= 21 && type != 8;
        EXPECT_EQ(kvm::WANSessionActionExecutor::isRegistered(type), expected) << type;
    }
    // Types 0 and 8 do nothing at all.
    const auto& ids = s.ids["none"];
    // Counted after the world is built, so the requests of its setup do not matter and any
    // increase comes from the two types below.
    const auto before = s.w.world.world.service.requests().size();
    // A real mail, a source and a different target are all supplied, so the silence cannot be put
    // down to a missing argument.
    for (quint64 type : {0, 8}) perform(type, {s.mail(ids[0])}, s.folder("1"), s.folder("5"));
    s.settle();
    EXPECT_EQ(s.w.world.world.service.requests().size(), before);
    EXPECT_TRUE(s.notices.empty());
    EXPECT_TRUE(s.compose->calls().isEmpty());
}

TEST_F(SessionListActions, RepliesAnswerTheNewestMailOutsideOutboxDraftsAndTrash) {
    const auto& ids = s.ids["thread"];
    // Checked first because the placements below need an outbox to put a mail in. Without one the
    // test would fail later for a reason hard to recognise.
    ASSERT_GE(s.ridOf(kvm::kFolderTypeOutbox), 0) << "the account has an outbox";
    // The newest mail waits in the outbox, the next one is a draft.
    s.placeIn(ids[3], kvm::kFolderTypeOutbox);
    s.placeIn(ids[2], kvm::kFolderTypeDrafts);
    const WANSession thread = s.sessionOf(ids[0]);
    ASSERT_FALSE(thread.isNull());
    perform(kvm::WANSessionActionTypeReply, {thread}, s.folder("1"));
    // Counting back from the newest, ids[3] is skipped for the outbox and ids[2] for the drafts,
    // so ids[1] is answered although the command was given the whole conversation.
    EXPECT_EQ(opened(), QStringList{QStringLiteral("%1:%2").arg(int(Kind::Reply)).arg(QString::fromStdString(ids[1]))});
    // The window is registered under the command's number and the id of the mail chosen, not the
    // conversation's id. The key therefore also shows which mail was picked.
    EXPECT_TRUE(biz::DissociateWindowManager::shared().windowControllerWithBizKey(QStringLiteral("3:") +
                                                                                  QString::fromStdString(ids[1])));

    // Nothing left outside those folders: no window.
    s.compose->clear();
    s.placeIn(ids[1], kvm::kFolderTypeTrash);
    s.placeIn(ids[0], kvm::kFolderTypeTrash);
    // All four mails now lie in a skipped folder: one in the outbox, one in the drafts and two in
    // the trash. These commands must cope with finding no mail at all rather than fall back to a
    // skipped one.
    for (quint64 type : {3, 4, 5, 19}) perform(type, {thread}, s.folder("1"));
    EXPECT_TRUE(s.compose->calls().isEmpty());
}

TEST_F(SessionListActions, OneWindowPerCommandAndMail) {
    const auto& ids = s.ids["keys"];
    const WANMail mail = s.mail(ids[0]);
    const QString id = QString::fromStdString(ids[0]);
    // Reply all twice: one window, brought to the front the second time.
    perform(kvm::WANSessionActionTypeReplyAll, {mail}, s.folder("1"));
    perform(kvm::WANSessionActionTypeReplyAll, {mail}, s.folder("1"));
    EXPECT_EQ(opened().size(), 1);
    EXPECT_EQ(fronts(), 1);
    // A reply of the same mail has a key of its own, as do forward, send
    // again and the same recipients.
    for (quint64 type : {3, 5, 18, 19}) perform(type, {mail}, s.folder("1"));
    // One window from reply all plus four from the loop makes five. The count of fronts stays at
    // 1, which shows that none of the four took another command's window for its own.
    EXPECT_EQ(opened().size(), 5);
    EXPECT_EQ(fronts(), 1);
    auto& windows = biz::DissociateWindowManager::shared();
    // The command's number is the prefix of the key, so one mail can have five windows side by
    // side. Changing a number or the format of the key would break the lookup of windows already
    // open.
    for (const char* prefix : {"3:", "4:", "5:", "18:", "19:"}) {
        EXPECT_TRUE(windows.windowControllerWithBizKey(QLatin1String(prefix) + id)) << prefix;
    }

    // Editing a draft or an outbox mail uses the list's keys; fixing, its
    // own; a mail elsewhere has nothing to edit.
    s.compose->clear();
    perform(kvm::WANSessionActionTypeEdit, {mail}, s.folder("1"));
    EXPECT_TRUE(opened().isEmpty());
    s.placeIn(ids[0], kvm::kFolderTypeDrafts);
    // The mail is read again after the placement, because the value fetched at the start of the
    // test was taken while the mail lay in another folder.
    perform(kvm::WANSessionActionTypeEdit, {s.mail(ids[0])}, s.folder("2"));
    EXPECT_TRUE(windows.windowControllerWithBizKey(QStringLiteral("ListAction:3:") + id));
    s.placeIn(ids[0], kvm::kFolderTypeOutbox);
    // No source folder is given, yet the edit opens the outbox window. What to open thus follows
    // from the folder the mail itself is in, not from the one on screen.
    perform(kvm::WANSessionActionTypeEdit, {s.mail(ids[0])}, WANFolder());
    perform(kvm::WANSessionActionTypeFix, {s.mail(ids[0])}, WANFolder());
    EXPECT_TRUE(windows.windowControllerWithBizKey(QStringLiteral("ListAction:7:") + id));
    EXPECT_TRUE(windows.windowControllerWithBizKey(QStringLiteral("FixAction:7:") + id));
    // Edit and fix open the same kind of window for the same mail, yet there are two entries,
    // because the prefixes ListAction and FixAction keep their keys apart.
    EXPECT_EQ(opened(), (QStringList{QStringLiteral("%1:%2").arg(int(Kind::EditDraft)).arg(id),
                                     QStringLiteral("%1:%2").arg(int(Kind::ComposingMail)).arg(id),
                                     QStringLiteral("%1:%2").arg(int(Kind::ComposingMail)).arg(id)}));
}

TEST_F(SessionListActions, DeletingDependsOnTheFolderTheUserLooksAt) {
    const auto& inbox = s.ids["gone"];
    const auto& binned = s.ids["binned"];
    // Elsewhere: the mails move to the trash.
    perform(kvm::WANSessionActionTypeDelete, {s.mail(inbox[0])}, s.folder("1"));
    // The removal is announced after the service has been involved, so the test has to wait. These
    // counts add up over the test: the mail deleted from the trash further down is awaited as
    // number 2.
    ASSERT_TRUE(runUntil([&] { return s.count(kvm::kMailNotificationMailRemoved) == 1; }));
    // On the test service a moved mail gets a new id made of the old one, "@" and the folder's id.
    // Both halves are checked: the copy is in folder 4 and the old id is no longer known.
    EXPECT_EQ(s.w.serviceMail(inbox[0] + "@4").value("folderId", ""), "4");
    EXPECT_TRUE(s.w.serviceMail(inbox[0]).is_null());

    // A conversation elsewhere: moved too, announced as a conversation.
    perform(kvm::WANSessionActionTypeDelete, {s.sessionOf(s.ids["goneToo"][0])}, s.folder("1"));
    ASSERT_TRUE(runUntil([&] { return s.count(kvm::kMailNotificationSessionRemoved) == 1; }));
    EXPECT_TRUE(s.w.serviceMail(s.ids["goneToo"][0]).is_null());
    EXPECT_EQ(s.w.serviceMail(s.ids["goneToo"][0] + "@4").value("folderId", ""), "4");

    // In the trash: gone for good.
    perform(kvm::WANSessionActionTypeDelete, {s.mail(binned[0])}, s.folder("4"));
    ASSERT_TRUE(runUntil([&] { return s.count(kvm::kMailNotificationMailRemoved) == 2; }));
    EXPECT_TRUE(s.w.serviceMail(binned[0]).is_null());
    // The local row has to go as well as the service's mail, or the list would go on showing a
    // mail that can no longer be fetched.
    EXPECT_EQ(s.w.world.value("SELECT COUNT(*) FROM Mail WHERE itemID = '" + binned[0] + "'"), "0");

    // In the outbox: mails only, locally only, nothing announced.
    const auto& waiting = s.ids["waiting"];
    s.placeIn(waiting[0], kvm::kFolderTypeOutbox);
    const WANFolder outbox = s.folderOfType(kvm::kFolderTypeOutbox);
    ASSERT_FALSE(outbox.isNull());
    // Lets the work of the earlier deletions run out before the two baselines are taken. A late
    // request or notice from them would otherwise be blamed on the outbox.
    s.settle();
    const auto requests = s.w.world.world.service.requests().size();
    const auto notices = s.notices.size();
    perform(kvm::WANSessionActionTypeDelete, {s.sessionOf(waiting[0])}, outbox);
    s.settle();
    // A conversation is no valid target in the outbox: the command leaves the row in place, and
    // the count is still 1.
    EXPECT_EQ(s.w.world.value("SELECT COUNT(*) FROM Mail WHERE itemID = '" + waiting[0] + "'"), "1");
    perform(kvm::WANSessionActionTypeDelete, {s.mail(waiting[0])}, outbox);
    s.settle();
    // The condition on isLocalDeleted gives 0 whether the row was removed or just marked as
    // deleted, so the check does not depend on which of the two the store does.
    EXPECT_EQ(s.w.world.value("SELECT COUNT(*) FROM Mail WHERE itemID = '" + waiting[0] + "' AND isLocalDeleted = 0"),
              "0");
    EXPECT_EQ(s.w.world.world.service.requests().size(), requests);
    EXPECT_EQ(s.notices.size(), notices);
    // The service still has the mail, which together with the unchanged request count shows that
    // the deletion stayed on this machine.
    EXPECT_FALSE(s.w.serviceMail(waiting[0]).is_null());
}

TEST_F(SessionListActions, FlaggingIsAnnouncedAtOnceEvenWhenTheServiceFails) {
    const auto& ids = s.ids["flag"];
    // The sticky fault answers every update request with a server error until the scripts are
    // cleared, so neither flagging nor unflagging can succeed in this test.
    s.w.world.world.service.script("api", "v1/items/update", faults::sticky(faults::serverError()));
    const QList<WANMail> mails{s.mail(ids[0]), s.mail(ids[1])};
    perform(kvm::WANSessionActionTypeFlag, mails, s.folder("1"));
    // Posted before the core answered.
    ASSERT_EQ(s.notices.size(), 1u);
    EXPECT_EQ(s.notices[0].name, QLatin1String(kvm::kMailNotificationMailFlagged));
    EXPECT_EQ(s.notices[0].info.value(QStringLiteral("hasFlag")), QVariant(true));
    // One notice carries both mails. A listener has to walk the list under "mails" and must not
    // expect a notice for each mail.
    EXPECT_EQ(s.notices[0].info.value(QStringLiteral("mails")).toList().size(), 2);
    // Waits until the failing request has really gone out, so that the announcement is shown to
    // have come before the service was asked and not instead of it.
    ASSERT_TRUE(runUntil([&] { return !s.w.requests("v1/items/update").empty(); }));

    perform(kvm::WANSessionActionTypeUnflag, {s.sessionOf(ids[0])}, s.folder("1"));
    // The total of 2 is the flag notice plus this one. The failed update has added none by now, so
    // listeners hear of no step back. A conversation is announced under another name and with the
    // key "sessions".
    ASSERT_EQ(s.notices.size(), 2u);
    EXPECT_EQ(s.notices[1].name, QLatin1String(kvm::kMailNotificationSessionFlagged));
    EXPECT_EQ(s.notices[1].info.value(QStringLiteral("hasFlag")), QVariant(false));
    EXPECT_EQ(s.notices[1].info.value(QStringLiteral("sessions")).toList().size(), 1);
    // The fault is lifted before settling, so whatever is still under way meets a service that
    // answers normally.
    s.w.world.world.service.clearAllScripts();
    s.settle();
}

TEST_F(SessionListActions, MovesLeaveTheirOwnFolderAlone) {
    const auto& ids = s.ids["move"];
    const auto before = s.w.world.world.service.requests().size();
    // Two ways of having nowhere to go: the target equals the source, and the target is left out
    // and so is null. Both must end before a request or a notice.
    perform(kvm::WANSessionActionTypeMove, {s.mail(ids[0])}, s.folder("1"), s.folder("1"));
    perform(kvm::WANSessionActionTypeMove, {s.mail(ids[0])}, s.folder("1"));
    s.settle();
    EXPECT_EQ(s.w.world.world.service.requests().size(), before);
    EXPECT_TRUE(s.notices.empty());

    // Mails: announced without details; conversations: with both folders.
    perform(kvm::WANSessionActionTypeMove, {s.mail(ids[0])}, s.folder("1"), s.folder("5"));
    // Moved mails are announced under the conversation's notice name too, so the second wait below
    // expects 2. A listener cannot tell the two cases apart by name, just by whether the details
    // are empty.
    ASSERT_TRUE(runUntil([&] { return s.count(kvm::kMailNotificationSessionMoved) == 1; }));
    EXPECT_TRUE(s.notices.back().info.isEmpty());
    EXPECT_EQ(s.w.serviceMail(ids[0] + "@5").value("folderId", ""), "5");
    perform(kvm::WANSessionActionTypeMove, {s.sessionOf(s.ids["moveToo"][0])}, s.folder("1"), s.folder("5"));
    ASSERT_TRUE(runUntil([&] { return s.count(kvm::kMailNotificationSessionMoved) == 2; }));
    const QVariantMap info = s.notices.back().info;
    EXPECT_EQ(info.value(QStringLiteral("sourceFolder")).value<WANFolder>().folderID(), QStringLiteral("1"));
    EXPECT_EQ(info.value(QStringLiteral("targetFolder")).value<WANFolder>().folderID(), QStringLiteral("5"));
    EXPECT_EQ(info.value(QStringLiteral("sessions")).toList().size(), 1);
}

TEST_F(SessionListActions, ReadStatePinsAndTheRemainingWindowsReachTheirPlaces) {
    const auto& thread = s.ids["readme"];
    // Read on a conversation, then unread on one of its mails.
    perform(kvm::WANSessionActionTypeRead, {s.sessionOf(thread[0])}, s.folder("1"));
    // Reading the conversation has to reach both of its mails, and the service is asked because it
    // learns of the change later than the command returns.
    ASSERT_TRUE(runUntil([&] {
        return s.w.serviceMail(thread[0]).value("read", false) && s.w.serviceMail(thread[1]).value("read", false);
    }));
    perform(kvm::WANSessionActionTypeUnread, {s.mail(thread[1])}, s.folder("1"));
    // The fallback here is true where the wait above used false: a missing field must never look
    // like the result that is being waited for.
    ASSERT_TRUE(runUntil([&] { return !s.w.serviceMail(thread[1]).value("read", true); }));
    EXPECT_TRUE(s.w.serviceMail(thread[0]).value("read", false));
    EXPECT_TRUE(s.notices.empty());  // the list learns of it from its rows

    // Unpinning a pinned conversation.
    const auto& pinned = s.ids["pinned"];
    // Pins the conversation straight in the store, so the test does not depend on the pin command.
    // The session has to be fetched after this line to carry the index 5.
    s.w.world.exec("UPDATE Session SET sortIndex = 5 WHERE sessionID = '" +
                   s.mail(pinned[0]).sessionID().toStdString() + "'");
    const WANSession session = s.sessionOf(pinned[0]);
    ASSERT_NE(session.sortIndex(), 0);
    perform(kvm::WANSessionActionTypeUnsetTop, {session}, s.folder("1"));
    // Checked without waiting: the local store must already hold 0 when perform returns.
    EXPECT_EQ(s.sessionOf(pinned[0]).sortIndex(), 0);

    // The recipients' status of the first mail; the debug alert names the
    // conversation.
    QStringList alerts, statusShown;
    // The current environment is copied, changed and set again, so the entries that the world
    // installed stay in force beside the two replaced here.
    auto environment = kvm::sessionActionEnvironment();
    environment.showAlert = [&alerts](const QString& message) { alerts << message; };
    environment.showReceiverStatus = [&statusShown](const WANMail& mail) { statusShown << mail.itemID(); };
    kvm::setSessionActionEnvironment(environment);
    // Two mails are passed and the status of the first alone is shown, so the order of the targets
    // matters to this command.
    perform(kvm::WANSessionActionTypeReceiverStatus, {s.mail(pinned[0]), s.mail(thread[0])}, s.folder("1"));
    EXPECT_EQ(statusShown, QStringList{QString::fromStdString(pinned[0])});
    perform(kvm::WANSessionActionTypeDebug, {session}, s.folder("1"));
    EXPECT_EQ(alerts, QStringList{session.sessionID()});
    // Without targets neither does anything.
    perform(kvm::WANSessionActionTypeReceiverStatus, QList<WANMail>(), s.folder("1"));
    perform(kvm::WANSessionActionTypeDebug, QList<WANSession>(), s.folder("1"));
    EXPECT_EQ(statusShown.size(), 1);
    EXPECT_EQ(alerts.size(), 1);
}

TEST_F(SessionListActions, OneReadingWindowPerConversationAndPerMailView) {
    auto reading = std::make_shared<kvm::RecordingReadingWindows>();
    auto environment = kvm::sessionActionEnvironment();
    environment.reading = reading;
    kvm::setSessionActionEnvironment(environment);
    const WANMail mail = s.mail(s.ids["keys"][0]);
    const WANSession session = s.sessionOf(s.ids["keys"][0]);
    const QString id = mail.itemID();
    const QString sid = session.sessionID();
    // The first request opens and shows a window, the second finds its key and raises it. A
    // conversation's key is 1001 and its id.
    kvm::openSessionReadingWindow(session);
    kvm::openSessionReadingWindow(session);
    // The flag is part of a mail's key, as 1 or 0, so the three requests for one mail give two
    // windows and then a raise of the first.
    kvm::openMailReadingWindow(mail, true);
    kvm::openMailReadingWindow(mail, false);
    kvm::openMailReadingWindow(mail, true);
    EXPECT_EQ(reading->calls(),
              (QStringList{"open:1001:" + sid, "show:1001:" + sid, "front:1001:" + sid, "open:1000:" + id + ":1",
                           "show:1000:" + id + ":1", "open:1000:" + id + ":0", "show:1000:" + id + ":0",
                           "front:1000:" + id + ":1"}));
    // Closing a window forgets its key: the next request opens a new one.
    QObject* open = biz::DissociateWindowManager::shared().windowControllerWithBizKey("1001:" + sid);
    ASSERT_NE(open, nullptr);
    // sendEvent delivers at once and does not take ownership, so the event may live on the stack.
    // Draining afterwards lets the queued part of the closing run before the window is asked for
    // again.
    QEvent close(QEvent::Close);
    QCoreApplication::sendEvent(open, &close);
    sessionworld::drain();
    kvm::openSessionReadingWindow(session);
    // The last call is "show" and not "front", which proves that a new window was made instead of
    // raising the one just closed.
    EXPECT_EQ(reading->calls().last(), "show:1001:" + sid);
}

TEST_F(SessionListActions, WindowsTheProgramNeverWiredAreReportedAndOpenNothing) {
    // An empty environment takes away what the world had installed, so each request below runs
    // into an entry that is not set.
    kvm::setSessionActionEnvironment({});
    const WANMail mail = s.mail(s.ids["keys"][0]);
    const WANSession session = s.sessionOf(s.ids["keys"][0]);
    auto& windows = biz::DissociateWindowManager::shared();
    kvm::openSessionReadingWindow(session);
    kvm::openMailReadingWindow(mail, false);
    // A failed opening must not leave its key behind. Otherwise a later request would try to raise
    // a window that was never made.
    EXPECT_EQ(windows.windowControllerWithBizKey(kvm::sessionReadingWindowKey(session.sessionID())), nullptr);
    EXPECT_EQ(windows.windowControllerWithBizKey(kvm::mailReadingWindowKey(mail.itemID(), false)), nullptr);
    EXPECT_TRUE(kvm::unsetSeamReported("SessionActionEnvironment::reading"));
    // A reply asks the compose seam, which is unset too.
    perform(kvm::WANSessionActionTypeReply, {session}, s.folder("1"));
    EXPECT_TRUE(kvm::unsetSeamReported("SessionActionEnvironment::compose"));
    perform(kvm::WANSessionActionTypeReceiverStatus, {mail}, s.folder("1"));
    EXPECT_TRUE(kvm::unsetSeamReported("SessionActionEnvironment::showReceiverStatus"));
}

// Adds a clock that moves just when told and a folder question that answers itself, so the toast's
// second can be tested to the millisecond and without a dialog.
class ExportToast : public SessionListActions {
protected:
    void SetUp() override {
        kvm::setUiClock(clock);
        auto environment = kvm::sessionActionEnvironment();
        // The answer comes within the call and uses the value that chosen has at that moment. A
        // test may therefore change chosen right up to the save.
        environment.chooseDirectory = [this](std::function<void(const QString&)> answer) {
            asked++;
            answer(chosen);
        };
        kvm::setSessionActionEnvironment(environment);
    }
    // The clock is given up here, while the fixture still exists, so later code does not wait on a
    // clock that nobody advances.
    void TearDown() override { kvm::setUiClock(nullptr); }

    std::shared_ptr<kvm::ManualUiClock> clock = std::make_shared<kvm::ManualUiClock>();
    QTemporaryDir folder;
    // Initialised from folder, so it has to be declared after it: members are built in the order
    // of their declaration.
    QString chosen = folder.path();
    int asked = 0;
};

TEST_F(ExportToast, TheLoadingToastStaysASecondAndTheFileArrives) {
    const auto& ids = s.ids["Minutes"];
    perform(kvm::WANSessionActionTypeSave, {s.mail(ids[0])}, s.folder("1"));
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(s.names(), std::vector<QString>{QStringLiteral("kMailNotificationShowLoading")});
    EXPECT_FALSE(s.notices[0].info.value(QStringLiteral("msg")).toString().isEmpty());
    // The answer comes at once; the toast is hidden a second later.
    ASSERT_TRUE(runUntil([&] { return clock->pending() == 1; }));
    EXPECT_EQ(s.notices.size(), 1u);
    // The limits of the second: after 999 ms the toast is still up, and the next millisecond hides
    // it.
    clock->advance(999);
    EXPECT_EQ(s.notices.size(), 1u);
    clock->advance(1);
    EXPECT_EQ(s.names(), (std::vector<QString>{QStringLiteral("kMailNotificationShowLoading"),
                                               QStringLiteral("kMailNotificationHideLoading")}));
    EXPECT_TRUE(QFile::exists(chosen + QStringLiteral("/Minutes0.eml")));
}

TEST_F(ExportToast, ASubjectThatNamesAPathStaysInTheChosenFolder) {
    const auto& ids = s.ids["../../escape"];
    QTemporaryDir root;
    // Two levels below the root on purpose: followed literally from root/a/b, "../../escape" ends
    // in the root itself. A file that got out would thus lie in a directory the test owns and
    // looks at.
    chosen = root.path() + QStringLiteral("/a/b");
    ASSERT_TRUE(QDir().mkpath(chosen));
    perform(kvm::WANSessionActionTypeSave, {s.mail(ids[0])}, s.folder("1"));
    ASSERT_TRUE(runUntil([&] { return clock->pending() == 1; }));
    clock->advance(1000);
    ASSERT_EQ(s.notices.back().name, QLatin1String(kvm::kMailNotificationHideLoading));
    // Hidden files are listed too, since a name that still began with a dot would be left out of a
    // plain listing and the test would miss it.
    const QStringList inside = QDir(chosen).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(inside.size(), 1) << inside.join(u',').toStdString();
    EXPECT_TRUE(inside.first().endsWith(QLatin1String(".eml")));
    EXPECT_FALSE(inside.first().startsWith(u'.'));
    // Nothing landed above it.
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(QDir(root.path() + QStringLiteral("/a")).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(ExportToast, ALateAnswerHidesAtOnceAndAFailureSaysSo) {
    const auto& ids = s.ids["late"];
    // The delay runs in real time while the toast runs on the manual clock. That lets the test age
    // the toast by two seconds before the answer is in.
    s.w.world.world.service.script("api", "v1/mail/eml", faults::delay(std::chrono::milliseconds(300)));
    perform(kvm::WANSessionActionTypeSave, {s.mail(ids[0])}, s.folder("1"));
    clock->advance(2000);  // the answer is two seconds away on the toast's clock
    // Nobody advances the clock any more, so the second notice can come just from the answer
    // itself. As 2000 ms is past the minimum of 1000, no timer is left pending.
    ASSERT_TRUE(runUntil([&] { return s.notices.size() == 2; }));
    EXPECT_EQ(s.notices[1].name, QLatin1String(kvm::kMailNotificationHideLoading));
    EXPECT_EQ(clock->pending(), 0u);

    // A failure hides the toast and reports it, after the same second.
    s.notices.clear();
    s.w.world.world.service.script("api", "v1/mail/eml", faults::sticky(faults::serverError()));
    perform(kvm::WANSessionActionTypeSave, {s.mail(ids[0])}, s.folder("1"));
    ASSERT_TRUE(runUntil([&] { return clock->pending() == 1; }));
    clock->advance(1000);
    // The order counts: the loading toast is hidden first and the failure shown after it, both on
    // the same tick of the clock.
    ASSERT_EQ(s.names(), (std::vector<QString>{QStringLiteral("kMailNotificationShowLoading"),
                                               QStringLiteral("kMailNotificationHideLoading"),
                                               QStringLiteral("kMailNotificationShowFailed")}));
    EXPECT_FALSE(s.notices[2].info.value(QStringLiteral("msg")).toString().isEmpty());
    s.w.world.world.service.clearAllScripts();

    // Cancelling the folder question ends the save without a word.
    s.notices.clear();
    // An empty path stands for a cancelled question. Not even the loading toast appears, so it
    // must not be announced before a folder is known.
    chosen.clear();
    perform(kvm::WANSessionActionTypeSave, {s.mail(ids[0])}, s.folder("1"));
    s.settle();
    EXPECT_TRUE(s.notices.empty());
}

}  // namespace session_list_actions
