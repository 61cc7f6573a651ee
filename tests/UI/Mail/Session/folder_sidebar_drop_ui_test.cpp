// Drops on the sidebar over the demo account: a conversation or a mail
// dropped on "Projects" moves there on the service; drops between rows, on
// their own folder, on a folder that takes no mail, on a tag or header, from
// another program or not in the expected form are refused; a folder moves
// before another or into it, never into itself or below itself, and system
// folders do not move.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QSemaphore>
#include <QThreadPool>

#include "UI/Mail/Session/folder_sidebar_drag_drop.h"
#include "bridge/mail/wan_mail_module.h"
#include "tests/UI/Mail/Session/sidebar_world.h"

namespace {

using namespace mailsession;
using sidebarworld::runUntil;

// Feeds drag data to the sidebar's drop handling, either directly through `drops()` or through the
// row model's Qt drop methods, and checks what `core` records and what the service holds
// afterwards. A drop is accepted at once but its move follows asynchronously, so accepted drops
// are awaited and refused ones are checked after a drain. Rows are looked up by name, with a flag
// saying whether the drop is above the row or on it. The first test builds a second controller and
// core of its own, because it destroys them halfway.
class SidebarDrops : public sidebarworld::SidebarFixture {
protected:
    // The reference points into the row list, so tests that need the folder after rows may have
    // changed take a copy.
    const WANFolder& folderAt(const std::string& row) { return controller->rows()->entry(rowOf(row))->folder; }
    size_t serverItems(const std::string& folderId) {
        return world.service().state().with(
            [&](quenrak::testservice::StateData& d) { return d.items.items(sidebarworld::kDemo, folderId).size(); });
    }
    std::string serverParentOf(const std::string& folderId) {
        return world.service().state().with([&](quenrak::testservice::StateData& d) {
            auto folder = d.folders.folder(sidebarworld::kDemo, folderId);
            // "none" marks a folder the service lacks, to keep it apart from "0", which a folder
            // without a parent gets.
            return folder ? folder->value("parentId", std::string("0")) : std::string("none");
        });
    }
    // Packs bytes as they are, so a test can make data that `sessionListMimeData` would not
    // produce.
    static std::unique_ptr<QMimeData> raw(const char* type, const QByteArray& bytes) {
        auto data = std::make_unique<QMimeData>();
        data->setData(QString::fromLatin1(type), bytes);
        return data;
    }
};

// A sign-out frees the sidebar's core; a drop's reads still running on the
// pool then read through the modules, never the freed core (ASan reports
// the fault).
TEST_F(SidebarDrops, ASignOutWhileADropsReadsWaitIsHarmless) {
    open();
    const int projects = rowOf("f:Projects");
    const WANFolder inbox = folderAt("f:Inbox");
    world.syncFolder(inbox);
    const QList<WANMail> mails = WANMailModule::GetInstance()->allMailsInFolder(inbox, world.account);
    ASSERT_FALSE(mails.isEmpty());
    auto freed = std::make_unique<sidebarworld::RecordingCore>();
    auto other = std::make_unique<mailsession::FolderSidebarController>(*freed);
    other->setFolderListPresenter(world.presenter());
    other->setupDataForAccount();
    // The row number of "Projects" comes from the fixture's controller, so the second one must
    // have loaded as many rows before that number is used on it.
    ASSERT_TRUE(runUntil([&] { return other->rows()->count() == controller->rows()->count(); }));

    // Every pool thread waits until the core is gone.
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    QSemaphore gate;
    // One blocker per pool thread takes up the whole pool, so the reads started by the drop queue
    // behind them and cannot run before the gate opens.
    for (int i = 0; i < threads; ++i) pool->start([&gate] { gate.acquire(); });
    std::unique_ptr<QMimeData> data(sessionListMimeData({sessionDragItem(mails.front().sessionID(), inbox.folderID())}));
    ASSERT_TRUE(other->drops().acceptDrop(data.get(), projects, false));
    // The controller goes before its core, since it was built on a reference to it.
    other.reset();
    freed.reset();
    // One permit for each blocker; with fewer, some would stay blocked and the wait below would
    // not end.
    gate.release(threads);
    pool->waitForDone();
    drain();
    // This is the fixture's core, which the second controller was never given, so the move must
    // not turn up here either.
    EXPECT_EQ(core.count("move sessions 1 to 21"), 0u);
}

TEST_F(SidebarDrops, AConversationOrAMailDroppedOnProjectsMovesThere) {
    open();
    const WANFolder inbox = folderAt("f:Inbox");
    world.syncFolder(inbox);
    auto mail = WANMailModule::GetInstance();
    const QList<WANMail> mails = mail->allMailsInFolder(inbox, world.account);
    ASSERT_GE(mails.size(), 2);
    const WANMail first = mails.front();
    WANMail loose;
    for (const WANMail& m : mails) {
        // Takes a mail from another conversation, since one from the first would already move with
        // it. The last match wins, and the assertion below covers an inbox with a single
        // conversation.
        if (m.sessionID() != first.sessionID()) loose = m;
    }
    ASSERT_FALSE(loose.isNull());
    const size_t before = serverItems("21");
    const int projects = rowOf("f:Projects");

    std::unique_ptr<QMimeData> data(sessionListMimeData({sessionDragItem(first.sessionID(), inbox.folderID())}));
    auto* rows = controller->rows();
    // In Qt's convention row -1 with a valid parent means a drop on that row itself, here on
    // "Projects".
    EXPECT_TRUE(rows->canDropMimeData(data.get(), Qt::MoveAction, -1, 0, rows->index(projects)));
    ASSERT_TRUE(rows->dropMimeData(data.get(), Qt::MoveAction, -1, 0, rows->index(projects)));
    ASSERT_TRUE(runUntil([&] { return core.count("post kMailNotificationSessionMoved") == 1; }));
    EXPECT_EQ(core.count("move sessions 1 to 21"), 1u);
    const QVariantMap& info = core.infos.back();
    EXPECT_EQ(info.value("sourceFolder").value<WANFolder>().folderID(), inbox.folderID());
    EXPECT_EQ(info.value("targetFolder").value<WANFolder>().folderID(), "21");
    // The notice names both folders but carries an empty session list, so a receiver cannot learn
    // from it which conversations moved.
    EXPECT_TRUE(info.value("sessions").toList().isEmpty());
    // A conversation may hold several mails, so the count just has to grow; the single mail
    // further down must add exactly one.
    EXPECT_TRUE(runUntil([&] { return serverItems("21") > before; }));
    const size_t afterSession = serverItems("21");

    // A mail without its folder goes to any folder that takes mail.
    std::unique_ptr<QMimeData> single(sessionListMimeData({mailDragItem(loose.itemID())}));
    EXPECT_TRUE(controller->drops().validateDrop(single.get(), projects, false));
    ASSERT_TRUE(controller->drops().acceptDrop(single.get(), projects, false));
    EXPECT_TRUE(runUntil([&] { return core.count("move mails 1 to 21") == 1; }));
    EXPECT_TRUE(runUntil([&] { return serverItems("21") == afterSession + 1; }));
    // Still one: moving a single mail does not post the notice for moved sessions.
    EXPECT_EQ(core.count("post kMailNotificationSessionMoved"), 1u);
}

TEST_F(SidebarDrops, DropsThatAreRefused) {
    open();
    const WANFolder inbox = folderAt("f:Inbox");
    const QString token = dragToken();
    const QList<DragItem> fromInbox{sessionDragItem("demo-thread-1", inbox.folderID())};
    // Well formed except for its token, so the token alone must cause the refusal.
    const QByteArray foreign = QJsonDocument(QJsonObject{{"token", "0123456789abcdef0123456789abcdef"},
                                                         {"items", QJsonArray{QJsonObject{{"session", "s"}, {"folder", "2"}}}}})
                                   .toJson();
    // This and the next two carry the real token, so they get past that check and are refused for
    // their form: a numeric id, two kinds of id in one item, and an extra key.
    const QByteArray numbers = QByteArray("{\"token\":\"") + token.toLatin1() + "\",\"items\":[{\"session\":7,\"folder\":\"2\"}]}";
    const QByteArray both = QByteArray("{\"token\":\"") + token.toLatin1() +
                            "\",\"items\":[{\"session\":\"s\",\"mail\":\"m\",\"folder\":\"2\"}]}";
    const QByteArray extra = QByteArray("{\"token\":\"") + token.toLatin1() + "\",\"items\":[],\"more\":1}";
    struct Case {
        const char* what;
        std::unique_ptr<QMimeData> data;
        std::string row;
        bool above;
    };
    // Each entry is meant to be wrong in one respect, and the others are kept acceptable, so a
    // failing case points at one rule.
    Case cases[] = {
        {"between two folders", std::unique_ptr<QMimeData>(sessionListMimeData(fromInbox)), "f:Projects", true},
        {"on its own folder", std::unique_ptr<QMimeData>(sessionListMimeData(fromInbox)), "f:Inbox", false},
        {"on the drafts", std::unique_ptr<QMimeData>(sessionListMimeData(fromInbox)), "f:Drafts", false},
        {"a mail on the drafts", std::unique_ptr<QMimeData>(sessionListMimeData({mailDragItem("m1")})), "f:Drafts", false},
        {"on a tag", std::unique_ptr<QMimeData>(sessionListMimeData(fromInbox)), "t:Work", false},
        {"on a header", std::unique_ptr<QMimeData>(sessionListMimeData(fromInbox)), "#1", false},
        {"another program's", raw(kSessionListDragType, foreign), "f:Projects", false},
        {"not JSON", raw(kSessionListDragType, "session=1"), "f:Projects", false},
        {"a number for an id", raw(kSessionListDragType, numbers), "f:Projects", false},
        {"a session and a mail in one", raw(kSessionListDragType, both), "f:Projects", false},
        {"more than the token and items", raw(kSessionListDragType, extra), "f:Projects", false},
        {"plain text", raw("text/plain", "demo-thread-1"), "f:Projects", false},
        {"a folder of another program", raw(kFolderListDragType, foreign), "f:Projects", false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Three ways in must agree: the direct check, the query a view makes during a drag, and
        // the drop itself, which must refuse even if the query was skipped.
        EXPECT_FALSE(controller->drops().validateDrop(c.data.get(), rowOf(c.row), c.above));
        auto* rows = controller->rows();
        const QModelIndex index = rows->index(rowOf(c.row));
        // A drop above a row is given as that row's number with no parent, a drop on it as row -1
        // with the row as parent.
        EXPECT_FALSE(c.above ? rows->canDropMimeData(c.data.get(), Qt::MoveAction, index.row(), 0, {})
                             : rows->canDropMimeData(c.data.get(), Qt::MoveAction, -1, 0, index));
        EXPECT_FALSE(c.above ? rows->dropMimeData(c.data.get(), Qt::MoveAction, index.row(), 0, {})
                             : rows->dropMimeData(c.data.get(), Qt::MoveAction, -1, 0, index));
    }
    // Below the last row there is nothing to drop on.
    std::unique_ptr<QMimeData> data(sessionListMimeData(fromInbox));
    // A row number equal to the count is the position after the last row, where no entry exists to
    // serve as target.
    EXPECT_FALSE(controller->rows()->canDropMimeData(data.get(), Qt::MoveAction, controller->rows()->count(), 0, {}));
    sidebarworld::drain();
    EXPECT_EQ(core.count("move"), 0u);
}

TEST_F(SidebarDrops, AFolderMovesBeforeAnotherOrIntoIt) {
    open();
    // Only the account's folders can be dragged.
    EXPECT_FALSE(controller->drops().mimeDataForRows({rowOf("t:Work")}));
    EXPECT_FALSE(controller->drops().mimeDataForRows({rowOf("t:IMPORTANT_FLAG")}));
    EXPECT_FALSE(controller->drops().mimeDataForRows({rowOf("#1")}));
    EXPECT_FALSE(controller->drops().mimeDataForRows({}));
    std::unique_ptr<QMimeData> work(controller->drops().mimeDataForRows({rowOf("f:Work")}));
    ASSERT_TRUE(work);
    std::unique_ptr<QMimeData> projects(controller->drops().mimeDataForRows({rowOf("f:Projects")}));
    std::unique_ptr<QMimeData> archive(controller->drops().mimeDataForRows({rowOf("f:Archive 2025")}));
    std::unique_ptr<QMimeData> inbox(controller->drops().mimeDataForRows({rowOf("f:Inbox")}));
    // A system folder does yield drag data; it is the drop check below that refuses to move it.
    ASSERT_TRUE(inbox);

    const struct {
        const char* what;
        const QMimeData* data;
        const char* row;
        bool above;
        bool takes;
    } cases[] = {
        {"before a sibling", work.get(), "f:Projects", true, true},
        {"into a folder", work.get(), "f:Projects", false, true},
        {"into a sub-folder", work.get(), "f:Archive 2025", false, true},
        {"into the parent it is in", archive.get(), "f:Projects", false, true},
        {"into itself", projects.get(), "f:Projects", false, false},
        {"into its own child", projects.get(), "f:Archive 2025", false, false},
        {"before its own child", projects.get(), "f:Archive 2025", true, false},
        {"onto a system folder", work.get(), "f:Inbox", false, false},
        {"a system folder", inbox.get(), "f:Projects", false, false},
        {"onto a tag", work.get(), "t:Work", false, false},
        {"onto a favourite", work.get(), "t:IMPORTANT_FLAG", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(controller->drops().validateDrop(c.data, rowOf(c.row), c.above), c.takes);
    }

    const QString projectsParent = folderAt("f:Projects").parentID();
    // Above a row means becoming its sibling: Work (20) goes before Projects (21) and under the
    // parent that Projects has.
    ASSERT_TRUE(controller->drops().acceptDrop(work.get(), rowOf("f:Projects"), true));
    ASSERT_TRUE(runUntil([&] { return core.count("order") == 1; }));
    EXPECT_EQ(core.calls.back(), "order 20 before 21 under " + projectsParent.toStdString());
    // On a row means becoming its child: the recorded "before" is empty and the parent is 21. The
    // row is looked up again, since the first move may have shifted it.
    ASSERT_TRUE(controller->drops().acceptDrop(work.get(), rowOf("f:Projects"), false));
    ASSERT_TRUE(runUntil([&] { return core.count("order") == 2; }));
    EXPECT_EQ(core.calls.back(), "order 20 before  under 21");
    // The recorded call shows just what was asked for; this waits until the service itself lists
    // 20 under 21.
    EXPECT_TRUE(runUntil([&] { return serverParentOf("20") == "21"; })) << serverParentOf("20");
}

}  // namespace
