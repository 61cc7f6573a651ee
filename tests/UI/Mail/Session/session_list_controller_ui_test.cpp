// The session list over the demo account and the local test service, on a
// manual interface clock: a mail delivered to the shown inbox joins it as
// one inserted row at the top (selection and scroll kept, the new-mail tip
// shown while scrolled down); keyboard moves are announced once they rest;
// R, A, F, Delete and Return reach their commands; each folder keeps its
// selected row and scroll position; a page that adds nothing is asked again
// only on a scroll to the end; a dragged conversation dropped on the
// sidebar moves on the service; the header's buttons reach the page and the
// unread filter, and a folder change clears the header; search mode against
// the service (typing, Return, no result, Escape, a contact card's address)
// and the commands on its results (keys, double click, context menu, read
// dot and avatar), each mail with its own folder and as from search.
#include <gtest/gtest.h>

#include <QSet>
#include <algorithm>

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QGraphicsOpacityEffect>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <nlohmann/json.hpp>
#include <set>

#include "Infrastructure/Shell/notification_bus.h"
#include "Infrastructure/Shell/ui_setting_center.h"
#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Mail/Session/folder_sidebar_drag_drop.h"
#include "UI/Mail/Session/session_filter_view.h"
#include "UI/Mail/Session/session_header_view.h"
#include "UI/Mail/Session/session_list_actions.h"
#include "UI/Components/Common/kvm_spinner_view.h"
#include "UI/Mail/Session/session_list_controller.h"
#include "UI/Mail/Session/session_list_paging.h"
#include "UI/Mail/Session/session_row_delegate.h"
#include "UI/Mail/Session/session_row_view_model.h"
#include "Infrastructure/Category/ui_env.h"
#include "UI/Mail/Session/session_windows.h"
#include "acd/proxy_model.h"
#include "bridge/mail/wan_mail_module.h"
#include "bridge/mail_common/wan_folder_module.h"
#include "bridge/records/wan_attendee.h"
#include "presenters/search/session_search_controller.h"
#include "presenters/session_list/session_list_presenter.h"
#include "bridge/presenters/wan_session_list_presenter.h"
#include "presenters/zorvel_gen/session_list.h"
#include "presenters/zorvel_gen/session_list_interface.h"
#include "attendee.h"
#include "tests/UI/Mail/Session/sidebar_world.h"
#include "tests/UI/ui_test_app.h"
#include "tests/support/temp_dir.h"
#include "tests/src/mail/mail_world.h"
#include "tests/UI/Mail/Session/session_recorders.h"
#include "tests/service/demo_mailbox.h"

namespace {

using kvm::KVMMailSessionViewController;
using sidebarworld::drain;
using sidebarworld::kDemo;
using sidebarworld::runUntil;

constexpr const char* kInboxId = "2";
constexpr const char* kProjectsId = "21";
// The demo leaves its spam folder empty.
constexpr const char* kSpamId = "6";

// Passes everything to the core's presenter.
class CorePresenter : public zorvel_gen::SessionListPresenter {
public:
    explicit CorePresenter(std::shared_ptr<zorvel_gen::SessionListPresenter> core) : core_(std::move(core)) {}
    std::shared_ptr<acd::ProxyModel> proxyModel() override { return core_->proxyModel(); }
    void ChangeAccount(const std::shared_ptr<wan::Account>& account) override { core_->ChangeAccount(account); }
    void SetSearchUIInterface(const std::shared_ptr<zorvel_gen::SessionListInterface>& ui) override {
        core_->SetSearchUIInterface(ui);
    }
    void ChangeFolder(const std::shared_ptr<wan::Folder>& folder) override { core_->ChangeFolder(folder); }
    void ChangeTag(const std::shared_ptr<wan::Tag>& tag) override { core_->ChangeTag(tag); }
    void SessionDisplayModeChanged(int32_t mode) override { core_->SessionDisplayModeChanged(mode); }
    void PerformSessionAction(const std::vector<std::shared_ptr<zorvel_gen::SessionListViewModel>>& rows,
                              int32_t action) override {
        core_->PerformSessionAction(rows, action);
    }
    void ApplyFilter(int32_t filter) override { core_->ApplyFilter(filter); }
    void ApplySort(int32_t sort) override { core_->ApplySort(sort); }
    void LoadMore() override { core_->LoadMore(); }
    bool hasMore() override { return core_->hasMore(); }
    std::shared_ptr<zorvel_gen::SessionSearchController> searchController() override {
        return core_->searchController();
    }

private:
    std::shared_ptr<zorvel_gen::SessionListPresenter> core_;
};

// Answers each `LoadMore` itself, as the core answers a page that failed:
// more exists, no row came.
class FailingPagePresenter final : public CorePresenter {
public:
    FailingPagePresenter(std::shared_ptr<zorvel_gen::SessionListPresenter> core,
                         std::weak_ptr<zorvel_gen::SessionListInterface> screen)
        : CorePresenter(std::move(core)), screen_(std::move(screen)) {}
    void LoadMore() override {
        ++asked;
        std::weak_ptr<zorvel_gen::SessionListInterface> screen = screen_;
        QTimer::singleShot(0, [screen] {
            if (auto s = screen.lock()) s->LoadMoreFinished(true);
        });
    }
    bool hasMore() override { return true; }

    int asked = 0;

private:
    std::weak_ptr<zorvel_gen::SessionListInterface> screen_;
};

// Records the filters asked for.
class FilterRecordingPresenter final : public CorePresenter {
public:
    using CorePresenter::CorePresenter;
    void ApplyFilter(int32_t filter) override {
        filters.push_back(filter);
        CorePresenter::ApplyFilter(filter);
    }
    std::vector<int32_t> filters;
};

class SessionListScreen : public sidebarworld::SidebarFixture {
protected:
    SessionListScreen() {
        kvm::SessionActionEnvironment environment;
        environment.compose = compose;
        environment.reading = reading;
        kvm::setSessionActionEnvironment(environment);
        kvm::registerSessionActionExecutors();
        listening = QObject::connect(&biz::NotificationBus::shared(), &biz::NotificationBus::postedWithInfo,
                                     [this](const QString& name, const QVariantMap& info) {
                                         notices.push_back({name, info});
                                     });
    }
    ~SessionListScreen() override {
        QObject::disconnect(listening);
        list.reset();
        drain();
        kvm::setSessionActionEnvironment({});
    }

    WANFolder folder(const char* id) { return WANFolderModule::GetInstance()->readFolder(world.account, id); }

    void openList(KVMMailSessionViewController::Seams seams = {}, QSize size = {380, 700}) {
        if (!seams.recordVisit) {
            seams.recordVisit = [this](const WANSession& session) { visits.push_back(session.sessionID()); };
        }
        list = std::make_unique<KVMMailSessionViewController>(world.account, biz::NotificationBus::shared(), settings,
                                                              std::move(seams));
        list->resize(size);
        list->show();
    }
    // Fetches the folder's mails, then chooses it as a sidebar does; waits
    // for its rows and the automatic first selection.
    void choose(const WANFolder& f) {
        ASSERT_FALSE(f.isNull());
        fetch(f);
        const size_t before = announced();
        biz::NotificationBus::shared().post(QStringLiteral("kFolderSelected"), {{"folder", QVariant::fromValue(f)}});
        ASSERT_TRUE(runUntil([&] { return list->rows()->rowCount() > 0 && announced() > before; }));
        drain();
    }

    // Fetches a folder's mails once. A fetch resets the list of the folder
    // shown (the core rebuilds it), so tests fetch what they show first.
    void fetch(const WANFolder& f) {
        if (fetched.insert(f.folderID()).second) world.syncFolder(f);
    }
    // Scrolls to the end until the list has no more to load.
    void loadAll() {
        for (int i = 0; i < 10 && list->hasMore(); ++i) {
            list->sessionTableView()->scrollToBottom();
            ASSERT_TRUE(runUntil([&] { return !list->loadingMore(); }));
            drain();
        }
        ASSERT_FALSE(list->hasMore());
    }

    QScrollBar* bar() const { return list->sessionTableView()->verticalScrollBar(); }
    QModelIndex indexOf(int row) const { return list->viewIndex(row); }
    QString sessionAt(int row) const { return list->objectAtRow(row).value<WANSession>().sessionID(); }
    int selectedRow() const {
        const QModelIndexList rows = list->sessionTableView()->selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.front().row() : -1;
    }
    // A click in the middle of a row on screen (away from its avatar and dot).
    void click(int row) {
        auto* view = list->sessionTableView();
        const QRect rect = view->visualRect(indexOf(row));
        ASSERT_TRUE(view->viewport()->rect().contains(rect.center())) << "row " << row << " is not on screen";
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center() + QPoint(40, 0));
        drain();
    }
    void key(int code, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(list->sessionTableView(), static_cast<Qt::Key>(code), modifiers);
        drain();
    }

    size_t announced() const {
        size_t n = 0;
        for (const auto& notice : notices) n += notice.name == QLatin1String(kvm::kSessionSelected);
        return n;
    }
    size_t count(const char* name) const {
        size_t n = 0;
        for (const auto& notice : notices) n += notice.name == QLatin1String(name);
        return n;
    }
    QString lastAnnouncedSession() const {
        for (auto it = notices.rbegin(); it != notices.rend(); ++it) {
            if (it->name == QLatin1String(kvm::kSessionSelected)) {
                return it->info.value("session").value<WANSession>().sessionID();
            }
        }
        return {};
    }
    QList<kvm::SessionComposeWindows::Kind> composed() const {
        QList<kvm::SessionComposeWindows::Kind> out;
        for (const auto& call : compose->calls()) {
            // A second request for the same window brings it forward.
            if (call.what == QLatin1String("open") || call.what == QLatin1String("front")) out.push_back(call.kind);
        }
        return out;
    }
    size_t serviceItems(const std::string& folderId) {
        return world.service().state().with(
            [&](quenrak::testservice::StateData& d) { return d.items.items(kDemo, folderId).size(); });
    }

    struct Notice {
        QString name;
        QVariantMap info;
    };
    std::shared_ptr<kvm::RecordingComposeWindows> compose = std::make_shared<kvm::RecordingComposeWindows>();
    std::shared_ptr<kvm::RecordingReadingWindows> reading = std::make_shared<kvm::RecordingReadingWindows>();
    std::vector<Notice> notices;
    QStringList visits;
    std::set<QString> fetched;
    QMetaObject::Connection listening;
    std::unique_ptr<KVMMailSessionViewController> list;
    biz::UISettingCenter* settings = nullptr;  // the list's, when a test gives one
};

TEST_F(SessionListScreen, AMailDeliveredToTheShownInboxIsInsertedAtTheTop) {
    openList();
    const WANFolder inbox = folder(kInboxId);
    choose(inbox);
    bridge::ACDItemModel* rows = list->rows();
    ASSERT_GT(bar()->maximum(), 400);
    bar()->setValue(300);
    const int picked = list->sessionTableView()->indexAt(QPoint(190, 120)).row();
    ASSERT_GT(picked, 0);
    click(picked);
    bar()->setValue(300);
    const QString selected = sessionAt(picked);
    const size_t announcedBefore = announced();

    // What the view hears (the rows under the load-more footer) and what
    // the rows tell.
    QAbstractItemModel* shown = list->sessionTableView()->model();
    QSignalSpy resets(shown, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(shown, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(shown, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(shown, &QAbstractItemModel::rowsMoved);
    QSignalSpy relaid(shown, &QAbstractItemModel::layoutChanged);
    QSignalSpy rowResets(rows, &QAbstractItemModel::modelReset);
    QSignalSpy rowInserts(rows, &QAbstractItemModel::rowsInserted);
    const int before = rows->rowCount();
    const std::string subject = "Lunch with the design team on Friday";
    const std::string id = world.service().deliverMail(
        kDemo, kInboxId, mailworld::serverMail(subject, "olivia@x.test", wan::NowMillis() + 60000));
    ASSERT_FALSE(id.empty());
    // The service queued the inbox's change notice for the account.
    const auto notice = world.service().state().with([](quenrak::testservice::StateData& d) {
        const auto& lines = d.push.pendingLines[kDemo];
        return lines.empty() ? nlohmann::json() : nlohmann::json::parse(lines.back());
    });
    ASSERT_TRUE(notice.is_object());
    EXPECT_EQ(notice.value("type", ""), "800");
    EXPECT_EQ(notice["data"]["folders"][0].value("folderId", ""), kInboxId);

    // What the notice makes the client do: fetch the folder's news.
    world.syncFolder(inbox);
    ASSERT_TRUE(runUntil([&] { return rows->rowCount() == before + 1; }));
    drain();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(moved.count(), 0);
    EXPECT_EQ(relaid.count(), 0);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 0);
    EXPECT_EQ(rowResets.count(), 0);
    EXPECT_EQ(rowInserts.count(), 1);
    EXPECT_EQ(list->objectAtRow(0).value<WANSession>().subject().toStdString(), subject);
    // The selection stays on its conversation, the list where it was, and
    // nothing new is announced.
    EXPECT_EQ(selectedRow(), picked + 1);
    EXPECT_EQ(sessionAt(selectedRow()), selected);
    EXPECT_EQ(bar()->value(), 300);
    EXPECT_EQ(announced(), announcedBefore);
    // Scrolled 300 px down with one new row: the tip shows; back at the top
    // it goes.
    EXPECT_FALSE(list->newMailButton()->isHidden());
    bar()->setValue(120);
    EXPECT_FALSE(list->newMailButton()->isHidden());
    bar()->setValue(0);
    EXPECT_TRUE(list->newMailButton()->isHidden());
    // Pressed, the tip takes the list back to its top; both floating buttons
    // cast their shadows.
    bar()->setValue(300);
    list->newMailButton()->show();
    list->newMailButton()->click();
    EXPECT_TRUE(list->newMailButton()->isHidden());
    ASSERT_TRUE(runUntil([&] { return bar()->value() == 0; }));
    for (QPushButton* button : {list->newMailButton(), list->scrollToTopButton()}) {
        auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(button->graphicsEffect());
        ASSERT_TRUE(shadow);
        EXPECT_EQ(shadow->offset(), button == list->newMailButton() ? QPointF(0, 2) : QPointF(1, 4));
    }

    const QImage shot = list->grab().toImage();
    quenrak::test::saveScreenshot(shot, "session-list-inbox.png");
    // The new row was painted from its record.
    ASSERT_TRUE(list->rowDelegate()->hasAnswers(indexOf(0)));
    EXPECT_EQ(list->rowDelegate()->modelFor(indexOf(0))->answers().subject.toStdString(), subject);
}

// A reply to a conversation listed below the one being read moves that
// conversation to the top: the user stays on theirs, now a row further
// down, and the reading pane is told of nothing new.
TEST_F(SessionListScreen, AConversationMovingToTheTopLeavesTheSelectionOnItsConversation) {
    openList();
    const WANFolder inbox = folder(kInboxId);
    choose(inbox);
    bridge::ACDItemModel* rows = list->rows();
    const int picked = 2;
    const int replied = 5;
    ASSERT_GT(rows->rowCount(), replied);
    click(picked);
    const QString selected = sessionAt(picked);
    const QString moving = sessionAt(replied);
    const size_t announcedBefore = announced();
    QSignalSpy resets(list->sessionTableView()->model(), &QAbstractItemModel::modelReset);
    nlohmann::json reply = mailworld::serverMail("Re: the moving one", "olivia@x.test", wan::NowMillis() + 60000);
    reply["sessionId"] = moving.toStdString();
    ASSERT_FALSE(world.service().deliverMail(kDemo, kInboxId, reply).empty());
    world.syncFolder(inbox);
    ASSERT_TRUE(runUntil([&] { return sessionAt(0) == moving; }));
    drain();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(selectedRow(), picked + 1);
    EXPECT_EQ(sessionAt(selectedRow()), selected);
    EXPECT_EQ(list->sessionTableView()->currentIndex().row(), picked + 1);
    EXPECT_EQ(announced(), announcedBefore);
}

// A change to the chosen conversation's own row that leaves it in its place
// (a mail newer than its last, not as new as the conversation above; the
// calendar conversation's answers alike) takes the row out and puts it
// back: the conversation stays chosen and current, nothing is announced
// again, and the list does not fall back on its first row.
TEST_F(SessionListScreen, AChangeToTheChosenConversationsOwnRowKeepsItChosen) {
    openList();
    const WANFolder inbox = folder(kInboxId);
    choose(inbox);
    const int picked = 2;
    ASSERT_GT(list->rows()->rowCount(), picked + 1);
    click(picked);
    const QString selected = sessionAt(picked);
    ASSERT_EQ(selectedRow(), picked);
    const qint64 own = list->objectAtRow(picked).value<WANSession>().sendDate();
    const qint64 above = list->objectAtRow(picked - 1).value<WANSession>().sendDate();
    ASSERT_GT(above, own + 2) << "the rows above and the chosen one share their time";
    const size_t announcedBefore = announced();
    QSignalSpy removed(list->rows(), &QAbstractItemModel::rowsRemoved);
    // Session times are in seconds, a mail's in milliseconds.
    nlohmann::json later = mailworld::serverMail("Re: one more", "olivia@x.test", (own + above) / 2 * 1000);
    later["sessionId"] = selected.toStdString();
    ASSERT_FALSE(world.service().deliverMail(kDemo, kInboxId, later).empty());
    world.syncFolder(inbox);
    ASSERT_TRUE(runUntil([&] {
        return removed.count() > 0 && list->objectAtRow(picked).value<WANSession>().sendDate() != own;
    })) << "the conversation's row did not change";
    drain();
    clock->advance(300);
    drain();
    ASSERT_EQ(sessionAt(picked), selected) << "the conversation left its place";
    EXPECT_EQ(selectedRow(), picked) << "the list chose row " << selectedRow();
    EXPECT_EQ(list->sessionTableView()->currentIndex().row(), picked);
    EXPECT_EQ(announced(), announcedBefore);
}

// A change of more rows than are shown one by one (here 150 old
// conversations that gain a mail newer than the rest at once) leaves the user on the conversation they
// read: it stays selected and current where it went, and the reading pane
// is told of nothing new.
TEST_F(SessionListScreen, AHundredAndFiftyRowsMovingAboveTheSelectionKeepIt) {
    constexpr int kMoving = 150;
    // Older than the demo's mails, so that they are listed below them.
    const int64_t old = wan::NowMillis() - int64_t{3} * 365 * 24 * 3600 * 1000;
    for (int i = 0; i < kMoving; ++i) {
        world.service().deliverMail(kDemo, kInboxId,
                                    mailworld::serverMail("Older " + std::to_string(i), "olivia@x.test", old + i));
    }
    openList();
    const WANFolder inbox = folder(kInboxId);
    choose(inbox);
    loadAll();
    bridge::ACDItemModel* rows = list->rows();
    const int picked = 2;
    ASSERT_GT(rows->rowCount(), kMoving + picked);
    list->sessionTableView()->scrollToTop();
    drain();
    click(picked);
    const QString selected = sessionAt(picked);
    ASSERT_EQ(lastAnnouncedSession(), selected);
    ASSERT_FALSE(list->objectAtRow(picked).value<WANSession>().subject().startsWith(QStringLiteral("Older")));
    const size_t announcedBefore = announced();
    QSignalSpy relaid(rows, &QAbstractItemModel::layoutChanged);
    QSignalSpy resets(rows, &QAbstractItemModel::modelReset);
    const int before = rows->rowCount();

    world.exec("UPDATE Session SET sendDate = sendDate + " + std::to_string(int64_t{4} * 365 * 24 * 3600 * 1000) +
               " WHERE subject LIKE 'Older %'");
    ASSERT_TRUE(runUntil([&] {
        return list->objectAtRow(0).value<WANSession>().subject().startsWith(QStringLiteral("Older"));
    }));
    drain();
    EXPECT_EQ(relaid.count(), 1);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(rows->rowCount(), before);
    EXPECT_EQ(selectedRow(), picked + kMoving);
    EXPECT_EQ(sessionAt(selectedRow()), selected);
    EXPECT_EQ(list->sessionTableView()->currentIndex().row(), picked + kMoving);
    EXPECT_EQ(announced(), announcedBefore);
    EXPECT_EQ(lastAnnouncedSession(), selected);
}

// The account's tags are stored before the list opens, but nothing has
// asked for its tag list yet: the rows painted first already carry their
// tag marks, with the answers they were first filled with.
TEST_F(SessionListScreen, TheFirstRowsPaintedCarryTheirTagMarks) {
    openList();
    choose(folder(kInboxId));
    auto* view = list->sessionTableView();
    const QSet<QString> userTags = {QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("t3")};
    int tagged = 0;
    for (int row = 0; row < list->rows()->rowCount(); ++row) {
        const QModelIndex index = indexOf(row);
        if (!view->visualRect(index).intersects(view->viewport()->rect())) break;
        const WANSession session = list->objectAtRow(row).value<WANSession>();
        const QStringList values = session.tags();
        if (std::none_of(values.begin(), values.end(), [&](const QString& v) { return userTags.contains(v); })) continue;
        ++tagged;
        ASSERT_TRUE(list->rowDelegate()->hasAnswers(index)) << "row " << row << " was not painted";
        EXPECT_FALSE(list->rowDelegate()->modelFor(index)->answers().tags.isEmpty())
            << "row " << row << " (" << session.subject().toStdString() << ") was painted without its tags";
    }
    EXPECT_GT(tagged, 0) << "no row on screen carries a user tag";
}

// The demo's Sent folder shown while two mails go out: once the service
// has them and the folder is fetched, each is listed once, the newer
// first, above the older sent mails, and each row tells its own mail.
TEST_F(SessionListScreen, TwoMailsSentWhileTheSentFolderIsShownAreListedOnceNewestFirst) {
    openList();
    const WANFolder sent = folder("4");
    choose(sent);
    bridge::ACDItemModel* rows = list->rows();
    const auto listed = [&] {
        QStringList out;
        for (int r = 0; r < rows->rowCount() && r < 12; ++r) out << list->objectAtRow(r).value<WANMail>().subject();
        return out;
    };
    const QStringList before = listed();
    ASSERT_FALSE(before.isEmpty());
    for (const char* subject : {"First sent", "Second sent"}) {
        auto mail = world.mailModule->createMail(world.core);
        ASSERT_NE(mail, nullptr);
        mail->setSubject(subject);
        auto to = std::make_shared<wan::MutableAttendee>();
        to->setEmail("bob@quenrak.test");
        to->setName("Bob");
        mail->setToRecipients({to});
        world.mailModule->createOrUpdateMailBody(std::string("<p>") + subject + "</p>", true, mail, world.core);
        int answers = 0;
        world.mailModule->sendMail(
            mail, world.core, false, [&] { ++answers; }, [&](const wan::ErrorPtr&) { answers += 100; }, nullptr,
            true);
        ASSERT_TRUE(runUntil([&] { return answers > 0; }));
        ASSERT_EQ(answers, 1);
        world.syncFolder(sent);
        // The service dates mails to the second: the second mail is a
        // second younger.
        QTest::qWait(1100);
    }
    const auto settled = [&] {
        const QStringList now = listed();
        return now.size() >= 3 && now[0] == QLatin1String("Second sent") && now[1] == QLatin1String("First sent") &&
               now[2] == before.front();
    };
    EXPECT_TRUE(runUntil(settled, std::chrono::seconds(5))) << listed().join(" | ").toStdString();
    // No mail twice (the demo's threads share subjects: told apart by id).
    QStringList ids;
    for (int r = 0; r < rows->rowCount() && r < 12; ++r) ids << list->objectAtRow(r).value<WANMail>().itemID();
    for (const QString& id : ids) EXPECT_EQ(ids.count(id), 1) << id.toStdString();
    const QStringList now = listed();
    // Each row's kept answers are its own mail's.
    for (int r = 0; r < 4 && r < rows->rowCount(); ++r) {
        EXPECT_EQ(list->rowDelegate()->modelFor(indexOf(r))->answers().subject, now[r]) << r;
    }
}

// The preferences' "Mail list" choice goes through the settings centre,
// whose notice the list hears: its rows turn from conversations to mails
// and back.
TEST_F(SessionListScreen, TheSettingsMailListModeTurnsTheRowsIntoMailsAndBack) {
    quenrak::test::TempDir dir;
    auto store = std::make_shared<QSettings>(QString::fromStdString(dir.file("settings.ini")), QSettings::IniFormat);
    biz::UISettingCenter centre(store, QStringLiteral("60"));
    centre.loadAllSetting();
    settings = &centre;
    openList();
    choose(folder(kInboxId));
    const auto shows = [&](QMetaType type) {
        const int rows = list->rows()->rowCount();
        if (rows == 0) return false;
        for (int row = 0; row < rows; ++row) {
            const QVariant record = list->objectAtRow(row);
            if (record.metaType() != type && record.metaType() != QMetaType::fromType<qint64>()) return false;
        }
        return true;
    };
    ASSERT_TRUE(shows(QMetaType::fromType<WANSession>()));
    centre.setMailShowMode(1);
    EXPECT_TRUE(runUntil([&] { return shows(QMetaType::fromType<WANMail>()); })) << "the list still shows conversations";
    centre.setMailShowMode(0);
    EXPECT_TRUE(runUntil([&] { return shows(QMetaType::fromType<WANSession>()); })) << "the list still shows mails";
    list.reset();
}

// While a folder's list loads, the loading view covers the list's top; the
// rows are never shown under it (its bar would sit on the first row's
// senders), and they are once the first window is in.
TEST_F(SessionListScreen, TheLoadingBarNeverLiesOverTheRows) {
    const WANFolder inbox = folder(kInboxId);
    fetch(inbox);
    openList();
    const auto overlaps = [&] {
        QWidget* loading = list->searchLoadingView();
        QListView* table = list->sessionTableView();
        if (!loading || !loading->isVisible() || !table->isVisible()) return false;
        const QRect rows(table->mapTo(list.get(), QPoint(0, 0)), table->size());
        return loading->geometry().intersects(rows);
    };
    biz::NotificationBus::shared().post(QStringLiteral("kFolderSelected"), {{"folder", QVariant::fromValue(inbox)}});
    ASSERT_TRUE(list->searchLoadingView() && list->searchLoadingView()->isVisible()) << "the list did not show it loads";
    EXPECT_FALSE(overlaps());
    // A turning spinner of 48 by 48, faded to 0.6, stopped once the rows are in.
    KVMSpinnerView* spinner = list->searchLoadingIndicatorView();
    ASSERT_TRUE(spinner);
    EXPECT_EQ(spinner->style(), KVMSpinnerView::Style::Spinning);
    EXPECT_EQ(spinner->size(), QSize(48, 48));
    auto* faded = qobject_cast<QGraphicsOpacityEffect*>(spinner->graphicsEffect());
    ASSERT_TRUE(faded);
    EXPECT_DOUBLE_EQ(faded->opacity(), 0.6);
    EXPECT_TRUE(spinner->isVisible() && spinner->isAnimating());
    quenrak::test::saveScreenshot(list->grab().toImage(), QStringLiteral("session-list-loading.png"));
    ASSERT_TRUE(runUntil([&] {
        EXPECT_FALSE(overlaps());
        return list->rows()->rowCount() > 0 && list->searchLoadingView()->isHidden();
    }));
    EXPECT_TRUE(list->sessionTableView()->isVisible());
    EXPECT_FALSE(spinner->isAnimating());
}

TEST_F(SessionListScreen, TheNewMailTipNeedsRowsAtTheTopAndTheListScrolledPastThem) {
    openList();
    choose(folder(kInboxId));
    bridge::ACDItemModel* rows = list->rows();
    const int before = rows->rowCount();
    // 80 px down is not past one new row of 89.
    bar()->setValue(80);
    world.service().deliverMail(kDemo, kInboxId,
                                mailworld::serverMail("Short note", "ben@x.test", wan::NowMillis() + 60000));
    world.syncFolder(folder(kInboxId));
    ASSERT_TRUE(runUntil([&] { return rows->rowCount() == before + 1; }));
    drain();
    EXPECT_TRUE(list->newMailButton()->isHidden());
}

TEST_F(SessionListScreen, KeyboardMovesAreAnnouncedOnceTheyRest) {
    openList();
    choose(folder(kInboxId));
    ASSERT_GT(list->rows()->rowCount(), 12);
    ASSERT_EQ(announced(), 1u);
    EXPECT_EQ(lastAnnouncedSession(), sessionAt(0));
    list->sessionTableView()->setFocus();
    for (int i = 0; i < 10; ++i) {
        key(Qt::Key_Down);
        clock->advance(30);
        drain();
    }
    EXPECT_EQ(announced(), 1u) << "a move still going on was announced";
    clock->advance(150);
    drain();
    EXPECT_EQ(announced(), 2u);
    EXPECT_EQ(lastAnnouncedSession(), sessionAt(10));
    EXPECT_EQ(list->currentSelectedRow(), 10);
    // A click is announced at once and drops a pending keyboard move.
    key(Qt::Key_Down);
    click(list->sessionTableView()->indexAt(QPoint(190, 40)).row());
    const size_t afterClick = announced();
    EXPECT_EQ(afterClick, 3u);
    clock->advance(200);
    drain();
    EXPECT_EQ(announced(), afterClick);
}

// A letter key with its modifiers, and the compose window it opens (none:
// the key does nothing).
struct LetterKeyCase {
    int key;
    Qt::KeyboardModifiers modifiers;
    std::optional<kvm::SessionComposeWindows::Kind> opens;
};

TEST_F(SessionListScreen, LetterKeysReplyReplyAllAndForwardWhateverTheModifierButControl) {
    openList();
    choose(folder(kInboxId));
    using Kind = kvm::SessionComposeWindows::Kind;
    const LetterKeyCase cases[] = {
        {Qt::Key_R, {}, Kind::Reply},
        {Qt::Key_A, {}, Kind::ReplyAll},
        {Qt::Key_F, {}, Kind::Forward},
        {Qt::Key_R, Qt::ShiftModifier, Kind::Reply},
        {Qt::Key_F, Qt::AltModifier, Kind::Forward},
        {Qt::Key_R, Qt::ControlModifier, std::nullopt},
        {Qt::Key_A, Qt::ControlModifier, std::nullopt},
    };
    for (const auto& c : cases) {
        compose->clear();
        key(c.key, c.modifiers);
        if (c.opens) {
            ASSERT_EQ(composed().size(), 1) << c.key << " " << c.modifiers;
            EXPECT_EQ(composed().front(), *c.opens) << c.key;
        } else {
            EXPECT_TRUE(composed().isEmpty()) << c.key << " with Control";
        }
    }
}

TEST_F(SessionListScreen, ReturnOpensTheConversationsReaderAndTwiceBringsItForward) {
    openList();
    choose(folder(kInboxId));
    click(1);
    const QString key = kvm::sessionReadingWindowKey(sessionAt(1));
    EXPECT_EQ(key, "1001:" + sessionAt(1));
    list->sessionTableView()->setFocus();
    this->key(Qt::Key_Return);
    this->key(Qt::Key_Enter);
    EXPECT_EQ(reading->calls(), (QStringList{"open:" + key, "show:" + key, "front:" + key}));
}

TEST_F(SessionListScreen, DeleteOnThreeRowsDeletesEachAndTheListMovesOn) {
    openList();
    const WANFolder inbox = folder(kInboxId);
    choose(inbox);
    ASSERT_GT(list->rows()->rowCount(), 8);
    auto* selection = list->sessionTableView()->selectionModel();
    selection->select(QItemSelection(indexOf(2), indexOf(4)), QItemSelectionModel::ClearAndSelect);
    selection->setCurrentIndex(indexOf(4), QItemSelectionModel::Select);
    drain();
    ASSERT_EQ(list->currentSelectedRow(), 4);
    const QStringList gone{sessionAt(2), sessionAt(3), sessionAt(4)};
    const QString next = sessionAt(7);
    const size_t inTrash = serviceItems("5");

    key(Qt::Key_Delete);
    ASSERT_TRUE(runUntil([&] { return count(kvm::kMailNotificationSessionRemoved) == 3; }));
    ASSERT_TRUE(runUntil([&] { return sessionAt(4) == next; }));
    EXPECT_GT(serviceItems("5"), inTrash);
    for (int row = 0; row < list->rows()->rowCount(); ++row) EXPECT_FALSE(gone.contains(sessionAt(row))) << row;
    // 0.3 s after the removals the list selects the row where the last
    // selection change was.
    clock->advance(300);
    drain();
    EXPECT_EQ(selectedRow(), 4);
    EXPECT_EQ(lastAnnouncedSession(), next);
    EXPECT_EQ(count(kvm::kMailNotificationSessionListEmpty), 0u);
}

TEST_F(SessionListScreen, RemovingTheLastRowLeavesTheListEmptyOfSelection) {
    openList();
    choose(folder(kInboxId));
    loadAll();
    const int last = list->rows()->rowCount() - 1;
    list->sessionTableView()->scrollToBottom();
    drain();
    click(last);
    ASSERT_EQ(list->firstOperatingRow(), last);
    key(Qt::Key_Delete);
    ASSERT_TRUE(runUntil([&] { return count(kvm::kMailNotificationSessionRemoved) == 1; }));
    ASSERT_TRUE(runUntil([&] { return list->rows()->rowCount() == last; }));
    const size_t before = announced();
    clock->advance(300);
    drain();
    EXPECT_EQ(count(kvm::kMailNotificationSessionListEmpty), 1u);
    EXPECT_EQ(announced(), before);
}

TEST_F(SessionListScreen, AnEmptyFolderSaysSoAndTellsTheReadingPaneUntilAnotherIsChosen) {
    const WANFolder inbox = folder(kInboxId);
    const WANFolder spam = folder(kSpamId);
    ASSERT_FALSE(spam.isNull());
    fetch(inbox);
    fetch(spam);
    openList();
    choose(inbox);
    ASSERT_FALSE(list->isEmptyViewShown());
    const size_t before = count(kvm::kMailNotificationSessionListEmpty);
    biz::NotificationBus::shared().post(QStringLiteral("kFolderSelected"), {{"folder", QVariant::fromValue(spam)}});
    // The list asks the service for more before it counts itself empty.
    ASSERT_TRUE(runUntil([&] { return list->isEmptyViewShown(); }, std::chrono::seconds(30)));
    drain();
    EXPECT_EQ(list->rows()->rowCount(), 0);
    ASSERT_NE(list->searchLoadingTipView(), nullptr);
    EXPECT_TRUE(list->searchLoadingTipView()->isVisible());
    EXPECT_EQ(list->searchLoadingTipView()->text(), kvm::localized(QStringLiteral("mail.session.empty")));
    // The reading pane hears it once, and the last conversation is no
    // longer the selection.
    EXPECT_EQ(count(kvm::kMailNotificationSessionListEmpty), before + 1);
    EXPECT_FALSE(list->curSelectionDao().isValid());
    choose(inbox);
    EXPECT_FALSE(list->isEmptyViewShown());
    EXPECT_FALSE(list->searchLoadingTipView()->isVisible());
}

TEST_F(SessionListScreen, EachFolderKeepsItsRowAndScrollAndATagKeepsNothing) {
    const WANFolder inbox = folder(kInboxId);
    const WANFolder projects = folder(kProjectsId);
    fetch(inbox);
    fetch(projects);
    openList();
    choose(inbox);
    // The automatic first selection is no visit; a click on it announces
    // nothing more, a click on another row records its visit.
    EXPECT_TRUE(visits.isEmpty());
    click(0);
    EXPECT_EQ(announced(), 1u);
    EXPECT_TRUE(visits.isEmpty());
    bar()->setValue(400);
    click(7);
    EXPECT_EQ(visits, QStringList{sessionAt(7)});
    const int scroll = bar()->value();
    const QString seventh = sessionAt(7);

    choose(projects);
    const auto kept = list->displayStatus(kInboxId);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->selectedRow, 7);
    EXPECT_EQ(kept->scrollPosition, scroll);
    choose(inbox);
    ASSERT_TRUE(runUntil([&] { return selectedRow() == 7; }));
    drain();
    EXPECT_EQ(bar()->value(), scroll);
    EXPECT_EQ(lastAnnouncedSession(), seventh);

    // Left for a tag from row 2 at the top: nothing is stored, so the inbox
    // comes back at row 7 again.
    bar()->setValue(0);
    click(2);
    const WANTag work = WANMailModule::GetInstance()->getTagWithTagValue("t1", world.account);
    ASSERT_FALSE(work.isNull());
    const size_t before = announced();
    biz::NotificationBus::shared().post(QStringLiteral("kMailNotificationTagSelected"),
                                        {{"tag", QVariant::fromValue(work)}});
    ASSERT_TRUE(runUntil([&] { return list->curFolder().isNull() && announced() > before; }));
    drain();
    EXPECT_EQ(list->displayStatus(kInboxId)->selectedRow, 7);
    choose(inbox);
    ASSERT_TRUE(runUntil([&] { return selectedRow() == 7; }));
    drain();
    EXPECT_EQ(bar()->value(), scroll);
}

TEST_F(SessionListScreen, APageThatAddsNothingIsAskedAgainOnlyOnAScrollToTheEnd) {
    std::shared_ptr<FailingPagePresenter> pages;
    KVMMailSessionViewController::Seams seams;
    seams.presenter = [&](const WANAccount& account,
                          const std::shared_ptr<zorvel_gen::SessionListInterface>& screen) {
        pages = std::make_shared<FailingPagePresenter>(
            zorvel_gen::SessionListPresenter::CreateInstance(account.toCore(), screen), screen);
        return WANSessionListPresenter::fromCore(pages);
    };
    openList(std::move(seams));
    choose(folder(kInboxId));
    list->HasMoreChanged(true);
    ASSERT_GT(bar()->maximum(), 0);
    bar()->setValue(bar()->maximum());
    EXPECT_EQ(pages->asked, 1);
    ASSERT_TRUE(runUntil([&] { return !list->loadingMore(); }));
    EXPECT_TRUE(list->hasMore());
    // A minute of the automatic follow-up asks nothing more.
    for (int step = 0; step < 200; ++step) {
        clock->advance(300);
        drain();
    }
    EXPECT_EQ(pages->asked, 1);
    // Away from the end asks nothing; the next scroll to the end asks again.
    bar()->setValue(bar()->maximum() / 2);
    EXPECT_EQ(pages->asked, 1);
    bar()->setValue(bar()->maximum());
    EXPECT_EQ(pages->asked, 2);
    ASSERT_TRUE(runUntil([&] { return !list->loadingMore(); }));
    // A refresh of the list asks again too while its end is in view.
    list->SQLModelChanged();
    EXPECT_EQ(pages->asked, 3);
}

// The footer's row below the last conversation is named for a screen
// reader, and Down from the last conversation asks for older ones.
TEST_F(SessionListScreen, DownFromTheLastConversationPagesAndTheFooterRowIsNamed) {
    std::shared_ptr<FailingPagePresenter> pages;
    KVMMailSessionViewController::Seams seams;
    seams.presenter = [&](const WANAccount& account,
                          const std::shared_ptr<zorvel_gen::SessionListInterface>& screen) {
        pages = std::make_shared<FailingPagePresenter>(
            zorvel_gen::SessionListPresenter::CreateInstance(account.toCore(), screen), screen);
        return WANSessionListPresenter::fromCore(pages);
    };
    openList(std::move(seams));
    choose(folder(kInboxId));
    list->HasMoreChanged(true);
    ASSERT_TRUE(runUntil([&] { return !list->loadingMore(); }));
    const int last = list->rows()->rowCount() - 1;
    QAbstractItemModel* shown = list->sessionTableView()->model();
    ASSERT_EQ(shown->rowCount(), last + 2) << "the footer's row follows the conversations";
    const QString footerName = shown->index(last + 1, 0).data(Qt::AccessibleTextRole).toString();
    EXPECT_EQ(footerName, kvm::localized(QStringLiteral("mail.session.loadmore")));
    EXPECT_NE(footerName, QStringLiteral("mail.session.loadmore"));

    list->sessionTableView()->setCurrentIndex(indexOf(last - 1));
    bar()->setValue(0);
    drain();
    const int before = pages->asked;
    key(Qt::Key_Down);
    EXPECT_EQ(list->sessionTableView()->currentIndex().row(), last);
    key(Qt::Key_Down);
    EXPECT_EQ(list->sessionTableView()->currentIndex().row(), last) << "the footer's row is never chosen";
    EXPECT_GT(pages->asked, before);
}

// A screen that takes the keyboard as a conversation is announced (an
// invitation's does) leaves it with the list: Down goes on row by row.
TEST_F(SessionListScreen, AScreenTakingTheKeyboardOnASelectionLeavesItWithTheList) {
    openList();
    choose(folder(kInboxId));
    auto* thief = new QLineEdit(list.get());
    thief->show();
    const auto steal = QObject::connect(&biz::NotificationBus::shared(), &biz::NotificationBus::postedWithInfo, thief,
                                        [thief](const QString& name, const QVariantMap&) {
                                            if (name == QLatin1String(kvm::kSessionSelected)) thief->setFocus();
                                        });
    list->activateWindow();
    QApplication::setActiveWindow(list.get());
    list->sessionTableView()->setFocus();
    list->sessionTableView()->setCurrentIndex(indexOf(0));
    drain();
    for (int row : {1, 2}) {
        key(Qt::Key_Down);
        clock->advance(200);
        drain();
        EXPECT_EQ(selectedRow(), row);
        EXPECT_TRUE(list->sessionTableView()->hasFocus()) << row;
    }
    QObject::disconnect(steal);
}

TEST_F(SessionListScreen, DraggedRowsCarryWhatTheSidebarsDropMoves) {
    open();
    openList();
    const WANFolder inbox = folder(kInboxId);
    choose(inbox);
    const QString first = sessionAt(0);
    const QString second = sessionAt(1);
    // The view may start a drag on its rows (a press and move on a row).
    for (int row : {0, 1}) EXPECT_TRUE(list->sessionTableView()->model()->flags(indexOf(row)) & Qt::ItemIsDragEnabled);

    // Rows 1 and 0: written in row order, row 0 becomes the first operating row.
    std::unique_ptr<QMimeData> both(list->writeRowsToPasteboard({1, 0}));
    ASSERT_TRUE(both);
    EXPECT_EQ(list->firstOperatingRow(), 0);
    const auto items = mailsession::sessionDragItems(both.get());
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 2);
    EXPECT_EQ(items->at(0), mailsession::sessionDragItem(first, inbox.folderID()));
    EXPECT_EQ(items->at(1), mailsession::sessionDragItem(second, inbox.folderID()));

    // Nothing is written in the compact folder list or with a tag shown.
    list->canDragSessionBlock = [] { return false; };
    EXPECT_EQ(list->writeRowsToPasteboard({0}), nullptr);
    list->canDragSessionBlock = [] { return true; };

    // Dropped on "Projects", the conversation moves there on the service.
    std::unique_ptr<QMimeData> dragged(list->writeRowsToPasteboard({0}));
    ASSERT_TRUE(dragged);
    const size_t before = serviceItems(kProjectsId);
    auto* sidebarRows = controller->rows();
    const int projects = rowOf("f:Projects");
    ASSERT_TRUE(sidebarRows->dropMimeData(dragged.get(), Qt::MoveAction, -1, 0, sidebarRows->index(projects)));
    ASSERT_TRUE(runUntil([&] { return this->core.count("move sessions 1 to 21") == 1; }));
    EXPECT_TRUE(runUntil([&] { return serviceItems(kProjectsId) > before; }));

    const WANTag work = WANMailModule::GetInstance()->getTagWithTagValue("t1", world.account);
    ASSERT_FALSE(work.isNull());
    list->tagSelected(work);
    ASSERT_TRUE(runUntil([&] { return list->rows()->rowCount() > 0; }));
    EXPECT_EQ(list->writeRowsToPasteboard({0}), nullptr);
}

TEST_F(SessionListScreen, TheHeaderFiltersTheListAndFollowsTheFolder) {
    std::shared_ptr<FilterRecordingPresenter> recorder;
    KVMMailSessionViewController::Seams seams;
    seams.presenter = [&](const WANAccount& account, const std::shared_ptr<zorvel_gen::SessionListInterface>& screen) {
        recorder = std::make_shared<FilterRecordingPresenter>(
            zorvel_gen::SessionListPresenter::CreateInstance(account.toCore(), screen));
        return WANSessionListPresenter::fromCore(recorder);
    };
    const WANFolder inbox = folder(kInboxId);
    const WANFolder projects = folder(kProjectsId);
    fetch(inbox);
    fetch(projects);
    openList(std::move(seams));
    bool folded = false;
    int toggles = 0;
    list->folderListHideShowToggledBlock = [&] {
        ++toggles;
        folded = !folded;
    };
    list->isFolderListFoldedBlock = [&] { return folded; };
    auto* header = KVMSessionHeaderView::loadFromNib();
    list->setSessionHeaderView(header);
    EXPECT_EQ(list->headerView(), header);
    choose(inbox);
    EXPECT_EQ(header->searchField()->placeholderText(), kvm::localized(QStringLiteral("mail.session.seach")));

    // The folder-list button asks the page, whose answer the header shows.
    QTest::mouseClick(header->folderListShowButton(), Qt::LeftButton);
    EXPECT_EQ(toggles, 1);
    EXPECT_TRUE(header->isFolderlistFolded());
    list->folderListHideShowToggledBlock = [&] { ++toggles; };  // a page that stays as it is
    QTest::mouseClick(header->folderListShowButton(), Qt::LeftButton);
    EXPECT_EQ(toggles, 2);
    EXPECT_TRUE(header->isFolderlistFolded());

    // The filter button opens and closes the filter list; choosing unread
    // titles the button, closes the list and filters the rows.
    QTest::mouseClick(header->filterButton(), Qt::LeftButton);
    ASSERT_TRUE(list->filterView()->isVisible());
    EXPECT_EQ(list->filterView()->geometry(), QRect(9, 66, 116, 62));
    // A press elsewhere closes it and reaches nothing else; a press inside
    // reaches the list.
    const int selected = selectedRow();
    QTest::mouseClick(list->sessionTableView()->viewport(), Qt::LeftButton, {},
                      list->sessionTableView()->visualRect(indexOf(3)).center() + QPoint(40, 0));
    drain();
    EXPECT_FALSE(list->filterView()->isVisible());
    EXPECT_EQ(selectedRow(), selected);
    QTest::mouseClick(header->filterButton(), Qt::LeftButton);
    ASSERT_TRUE(list->filterView()->isVisible());
    QListWidget* choices = list->filterView()->tableView();
    QTest::mouseClick(choices->viewport(), Qt::LeftButton, {}, choices->visualItemRect(choices->item(1)).center());
    EXPECT_FALSE(list->filterView()->isVisible());
    EXPECT_EQ(header->filterButton()->text(), kvm::localized(QStringLiteral("mail.filter.unread")));
    EXPECT_EQ(recorder->filters, std::vector<int32_t>{1});
    EXPECT_EQ(list->currentFilterType(), 1);
    // The unread rows are single mails; choosing one tells the reader not
    // to show its conversation.
    const auto isMailRow = [&](int row) { return list->objectAtRow(row).metaType() == QMetaType::fromType<WANMail>(); };
    ASSERT_TRUE(runUntil([&] { return list->rows()->rowCount() > 1 && isMailRow(0) && isMailRow(1); }));
    drain();
    for (int row : {0, 1}) EXPECT_FALSE(list->objectAtRow(row).value<WANMail>().isRead()) << row;
    click(1);
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.back().name, QLatin1String(kvm::kSessionSelected));
    EXPECT_EQ(notices.back().info.value("shouldShowSession"), QVariant(false));

    // Another folder empties the search field, gives the button its default
    // title back and names the folder in the placeholder; the filter stays.
    header->searchField()->setText(QStringLiteral("Olivia"));
    choose(projects);
    EXPECT_TRUE(header->searchField()->text().isEmpty());
    EXPECT_EQ(header->filterButton()->text(), kvm::localized(QStringLiteral("mail.filter.default")));
    EXPECT_TRUE(header->isFilterViewShown());
    EXPECT_EQ(header->searchField()->placeholderText(),
              kvm::localized(QStringLiteral("mail.session.search.placeholder.format")).arg("Projects"));
    EXPECT_EQ(list->currentFilterType(), 1);

    // Back to all mail.
    QTest::mouseClick(header->filterButton(), Qt::LeftButton);
    list->filterView()->chooseRow(0);
    EXPECT_EQ(header->filterButton()->text(), kvm::localized(QStringLiteral("mail.filter.all")));
    EXPECT_EQ(recorder->filters, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(list->currentFilterType(), 0);
}

// The list with its header over the shown inbox, its window active so that
// the focus can be checked.
class SearchingList : public SessionListScreen {
protected:
    void SetUp() override {
        // The program's search kit, which the lists' presenters make their
        // search controllers with.
        wan::SessionSearchController::InstallForMailLists();
        const WANFolder inbox = folder(kInboxId);
        fetch(inbox);
        KVMMailSessionViewController::Seams seams;
        seams.folderWithRid = [this](quint64 rid) {
            if (folderLookupFails) return WANFolder();
            return WANFolderModule::GetInstance()->folderWithFolderRid(world.account, static_cast<qint64>(rid));
        };
        seams.showContactCard = [this](const QString&, const QString& email, const QRect&) { cards.push_back(email); };
        openList(std::move(seams));
        header = KVMSessionHeaderView::loadFromNib();
        list->setSessionHeaderView(header);
        choose(inbox);
        list->activateWindow();
        QApplication::setActiveWindow(list.get());
        drain();
    }
    void TearDown() override {
        list.reset();
        drain();
        // A search's local reads end before the world goes: a reader thread
        // still at work when the program ends never frees its own data.
        if (auto database = world.database) {
            for (const char* reader : {"betweenMails", "searchMailInDB"}) {
                database->executeReadAndWaitWithIdentifier(reader, [](const std::shared_ptr<gem::ReadConnection>&) {});
            }
        }
        drain();
        wan::SessionListSearchSeam::Set(savedSeam);
    }
    QLineEdit* field() const { return header->searchField(); }
    void type(const char* text) {
        field()->setFocus();
        QTest::keyClicks(field(), QString::fromUtf8(text));
        drain();
    }
    bool noResultShown() const {
        return list->searchLoadingView() && list->searchLoadingView()->isVisible() &&
               list->searchLoadingTipView()->text() == kvm::localized(QStringLiteral("mail.search.no_result"));
    }
    void expectListMode() {
        EXPECT_FALSE(list->isSearching());
        EXPECT_TRUE(list->searchTerm().isEmpty());
        EXPECT_TRUE(field()->text().trimmed().isEmpty());
        EXPECT_TRUE(header->isFilterViewShown());
        EXPECT_EQ(list->headerStrip()->maximumHeight(), 64);
        EXPECT_TRUE(list->sessionTableView()->isVisible());
        EXPECT_FALSE(list->searchTableView()->isVisible());
    }

    // Searches the service for `term` and waits for its results.
    void searchFor(const char* term) {
        type(term);
        // Return once the suggestions are in and the first is chosen, and
        // the typed term's own search has ended.
        ASSERT_TRUE(runUntil([&] { return list->suggestionController()->model()->rowCount() > 0; }));
        ASSERT_TRUE(runUntil([&] { return list->searchRows()->rowCount() > 0 && list->searchTableView()->isVisible(); }));
        clock->advance(100);
        QListView* dropDown = list->searchDisplayController()->tableView();
        ASSERT_TRUE(dropDown);
        ASSERT_TRUE(runUntil([&] { return !dropDown->selectionModel()->selectedRows().isEmpty(); }));
        QTest::keyClick(field(), Qt::Key_Return);
        ASSERT_TRUE(runUntil([&] { return list->searchRows()->rowCount() > 0 && list->searchTableView()->isVisible(); }));
        drain();
        ASSERT_EQ(list->searchTerm(), QString::fromUtf8(term));
        ASSERT_FALSE(list->searchDisplayController()->isShown());
    }
    WANMail resultAt(int row) const {
        return list->searchRows()->data(list->searchRows()->index(row, 0), bridge::ACDItemModel::ObjectRole).value<WANMail>();
    }
    WANFolder ownFolder(const WANMail& mail) {
        return WANFolderModule::GetInstance()->folderWithFolderRid(world.account, static_cast<qint64>(mail.folderRID()));
    }
    void chooseResult(int row) {
        list->searchTableView()->setCurrentIndex(list->searchRows()->index(row, 0));
        list->searchTableView()->setFocus();
        drain();
    }
    void resultKey(int code, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(list->searchTableView(), static_cast<Qt::Key>(code), modifiers);
        drain();
    }

    KVMSessionHeaderView* header = nullptr;
    bool folderLookupFails = false;
    QStringList cards;  // the addresses whose contact card was asked for
    wan::SessionListSearchSeam savedSeam = wan::SessionListSearchSeam::Get();
};

// An action as the executors were given it, one per target.
struct Performed {
    quint64 type;
    QString itemId;  // or the conversation's id
    QString sourceFolderId;
    bool fromSearch;
};

// Replaces the executors of `types` by ones that only note their action.
void recordActions(std::initializer_list<quint64> types, std::vector<Performed>& into) {
    struct Recorder final : kvm::WANSessionActionExecutor {
        Recorder(std::shared_ptr<kvm::WANSessionAction> action, std::vector<Performed>& into)
            : WANSessionActionExecutor(std::move(action)), into_(into) {}
        void execute() override {
            const QString source = action_->sourceFolder().isNull() ? QString() : action_->sourceFolder().folderID();
            for (const WANMail& mail : action_->targetMails()) {
                into_.push_back({action_->action(), mail.itemID(), source, action_->isFromSearch()});
            }
            for (const WANSession& session : action_->targetSessions()) {
                into_.push_back({action_->action(), session.sessionID(), source, action_->isFromSearch()});
            }
        }
        std::vector<Performed>& into_;
    };
    for (quint64 type : types) {
        kvm::WANSessionActionExecutor::registerAction(type, [&into](std::shared_ptr<kvm::WANSessionAction> action) {
            return std::unique_ptr<kvm::WANSessionActionExecutor>(new Recorder(std::move(action), into));
        });
    }
}

TEST_F(SearchingList, TypingSearchesReturnShowsTheServicesResultsAndEscapeEndsIt) {
    const int selected = selectedRow();
    type("Olivia");
    EXPECT_TRUE(list->isSearching());
    EXPECT_FALSE(header->isFilterViewShown());
    EXPECT_EQ(list->headerStrip()->maximumHeight(), 40);
    // The results, or the loading view while the core searches.
    EXPECT_TRUE(list->searchTableView()->isVisible() ||
                (list->searchLoadingView() && list->searchLoadingView()->isVisible()));
    EXPECT_FALSE(list->sessionTableView()->isVisible());
    EXPECT_TRUE(list->searchDisplayController()->isShown());
    // The core's suggestions in, their first row (search all mail) offered
    // a moment later.
    ASSERT_TRUE(runUntil([&] { return list->suggestionController()->model()->rowCount() > 0; }));
    // The typed term's own search ends while the user still types: the
    // field keeps the focus.
    ASSERT_TRUE(runUntil([&] { return list->searchRows()->rowCount() > 0 && list->searchTableView()->isVisible(); }));
    EXPECT_TRUE(field()->hasFocus());
    clock->advance(100);
    QListView* dropDown = list->searchDisplayController()->tableView();
    ASSERT_TRUE(dropDown);
    ASSERT_FALSE(dropDown->selectionModel()->selectedRows().isEmpty());
    // The drop-down's corners are rounded at 6: its corner pixel is not the
    // white a row's edge two pixels in shows.
    const QImage drawn = dropDown->grab().toImage();
    EXPECT_NE(drawn.pixelColor(0, drawn.height() - 1), QColor(Qt::white));
    EXPECT_EQ(drawn.pixelColor(6, drawn.height() - 2), QColor(Qt::white));
    quenrak::test::saveScreenshot(list->grab().toImage(), QStringLiteral("session-search-drop-down.png"));

    QTest::keyClick(field(), Qt::Key_Return);
    ASSERT_TRUE(runUntil([&] { return list->searchRows()->rowCount() > 0 && list->searchTableView()->isVisible(); }));
    drain();
    EXPECT_EQ(list->searchTerm(), "Olivia");
    EXPECT_EQ(list->searchScope(), 0);
    EXPECT_FALSE(list->searchDisplayController()->isShown());
    // A result chosen is announced as a mail the reader shows alone.
    const size_t before = announced();
    list->searchTableView()->setCurrentIndex(list->searchRows()->index(0, 0));
    drain();
    ASSERT_EQ(announced(), before + 1);
    EXPECT_TRUE(notices.back().info.contains("mail"));
    EXPECT_EQ(notices.back().info.value("shouldShowSession"), QVariant(false));
    EXPECT_EQ(notices.back().info.value("searchTerm"), QVariant("Olivia"));

    // Down in the field goes to the results.
    field()->setFocus();
    QTest::keyClick(field(), Qt::Key_Down);
    EXPECT_TRUE(list->searchTableView()->hasFocus());
    QTest::keyClick(list->searchTableView(), Qt::Key_Escape);
    drain();
    expectListMode();
    EXPECT_TRUE(list->sessionTableView()->hasFocus());
    EXPECT_EQ(selectedRow(), selected);
}

// The results mark the searched term where their subject shows it, in the
// marker's yellow behind the letters; the conversations, not searching,
// mark nothing.
TEST_F(SearchingList, ResultsMarkTheTermInTheirSubject) {
    const QColor marker = QColor::fromRgb(0xffffde78);
    const auto markedPixels = [&](QListView* table, int row) {
        const QRect rect = table->visualRect(table->model()->index(row, 0));
        const QImage shot = table->viewport()->grab(rect).toImage().convertToFormat(QImage::Format_RGB32);
        int marked = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) marked += QColor(shot.pixel(x, y)) == marker;
        return marked;
    };
    for (int row = 0; row < std::min(4, list->rows()->rowCount()); ++row) {
        EXPECT_EQ(markedPixels(list->sessionTableView(), row), 0) << "conversation " << row;
    }
    searchFor("planning");
    QListView* results = list->searchTableView();
    results->viewport()->repaint();
    int checked = 0;
    for (int row = 0; row < std::min(6, list->searchRows()->rowCount()); ++row) {
        const QString subject = resultAt(row).subject();
        const int marked = markedPixels(results, row);
        if (subject.contains(QStringLiteral("planning"), Qt::CaseInsensitive)) {
            // At least the term's width, one line high.
            const QFontMetrics metrics(list->font());
            EXPECT_GT(marked, metrics.horizontalAdvance(QStringLiteral("planning")) * 8) << subject.toStdString();
            ++checked;
        }
    }
    EXPECT_GT(checked, 0) << "no result shows the term in its subject";
    quenrak::test::saveScreenshot(list->grab().toImage(), "session-list-search-marks.png");
}

TEST_F(SearchingList, ATermWithoutMailShowsTheNoResultTextAndTellsTheSidebar) {
    // Counted before typing: on a slow machine the core's answer to the
    // typed term can already be the empty result.
    const size_t before = count(kvm::kMailNotificationSessionListEmpty);
    type("zzzz");
    QTest::keyClick(field(), Qt::Key_Return);
    ASSERT_TRUE(runUntil([&] { return noResultShown(); }));
    EXPECT_FALSE(list->searchLoadingIndicatorView()->isVisible());
    EXPECT_FALSE(list->searchTableView()->isVisible());
    EXPECT_FALSE(list->sessionTableView()->isVisible());
    ASSERT_TRUE(runUntil([&] { return count(kvm::kMailNotificationSessionListEmpty) > before; }));

    // Escape in the field ends the search as well.
    field()->setFocus();
    QTest::keyClick(field(), Qt::Key_Escape);
    drain();
    expectListMode();
    EXPECT_TRUE(list->sessionTableView()->hasFocus());
}

TEST_F(SearchingList, BlanksOrAnEmptiedFieldLeaveTheConversationsShown) {
    type("   ");
    expectListMode();
    type("Ol");
    EXPECT_TRUE(list->isSearching());
    field()->clear();
    drain();
    expectListMode();
}

TEST_F(SearchingList, AContactCardsRequestSearchesTheMailsExchangedWithTheAddress) {
    biz::NotificationBus::shared().post(QString::fromLatin1(kvm::kMailNotificationSearchInteractMails), {{"email", ""}});
    drain();
    EXPECT_FALSE(list->isSearching());

    biz::NotificationBus::shared().post(QString::fromLatin1(kvm::kMailNotificationSearchInteractMails),
                                        {{"email", "olivia.brown@example.com"}});
    EXPECT_TRUE(list->isSearching());
    EXPECT_EQ(list->searchScope(), 6);
    EXPECT_EQ(field()->text(), "olivia.brown@example.com");
    // The address was not typed: no drop-down of suggestions covers the
    // results.
    EXPECT_FALSE(list->searchDisplayController()->isShown());
    // The header stays as it was.
    EXPECT_TRUE(header->isFilterViewShown());
    ASSERT_TRUE(runUntil([&] { return list->searchRows()->rowCount() > 0 && list->searchTableView()->isVisible(); }));
    drain();
    // The results are single mails.
    for (int row = 0; row < list->searchRows()->rowCount(); ++row) {
        const auto mail = list->searchRows()->data(list->searchRows()->index(row, 0), bridge::ACDItemModel::ObjectRole).value<WANMail>();
        ASSERT_FALSE(mail.isNull()) << row;
    }
    const size_t before = announced();
    list->searchTableView()->setCurrentIndex(list->searchRows()->index(0, 0));
    drain();
    ASSERT_EQ(announced(), before + 1);
    EXPECT_FALSE(notices.back().info.contains("searchTerm"));
}

TEST_F(SearchingList, LetterKeysOfAResultReplyReplyAllAndForwardThatMail) {
    searchFor("Olivia");
    ASSERT_GT(list->searchRows()->rowCount(), 1);
    const WANMail second = resultAt(1);
    ASSERT_FALSE(second.isNull());
    chooseResult(1);
    using Kind = kvm::SessionComposeWindows::Kind;
    const LetterKeyCase cases[] = {
        {Qt::Key_R, {}, Kind::Reply},
        {Qt::Key_A, Qt::ShiftModifier, Kind::ReplyAll},
        {Qt::Key_F, {}, Kind::Forward},
        {Qt::Key_R, Qt::ControlModifier, std::nullopt},
    };
    for (const auto& c : cases) {
        compose->clear();
        resultKey(c.key, c.modifiers);
        if (!c.opens) {
            EXPECT_TRUE(composed().isEmpty()) << c.key << " with Control";
            continue;
        }
        ASSERT_EQ(composed().size(), 1) << c.key;
        EXPECT_EQ(composed().front(), *c.opens) << c.key;
        EXPECT_EQ(compose->calls().front().itemId, second.itemID()) << c.key;
    }
    // The keys stay with the search table: still searching, same result.
    EXPECT_TRUE(list->isSearching());
    EXPECT_EQ(list->searchTableView()->currentIndex().row(), 1);
}

TEST_F(SearchingList, ReturnOrADoubleClickOpensTheResultsReaderWithoutItsConversation) {
    searchFor("Olivia");
    const WANMail first = resultAt(0);
    ASSERT_FALSE(first.isNull());
    ASSERT_NE(ownFolder(first).type(), 3);
    chooseResult(0);
    const QString key = kvm::mailReadingWindowKey(first.itemID(), false);
    EXPECT_EQ(key, "1000:" + first.itemID() + ":0");
    resultKey(Qt::Key_Return);
    resultKey(Qt::Key_Enter);
    EXPECT_EQ(reading->calls(), (QStringList{"open:" + key, "show:" + key, "front:" + key}));
    EXPECT_TRUE(list->isSearching());
    // A double click on the result asks for the same window.
    auto* view = list->searchTableView();
    const QPoint at = view->visualRect(view->currentIndex()).center() + QPoint(40, 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QMouseEvent second(QEvent::MouseButtonDblClick, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                       Qt::LeftButton, {});
    QApplication::sendEvent(view->viewport(), &second);
    drain();
    EXPECT_EQ(reading->calls(), (QStringList{"open:" + key, "show:" + key, "front:" + key, "front:" + key}));
}

TEST_F(SearchingList, DeleteOnResultsDeletesEachFromItsOwnFolderAsFromSearch) {
    searchFor("Olivia");
    const int shown = list->searchRows()->rowCount();
    ASSERT_GT(shown, 1);
    std::vector<Performed> performed;
    recordActions({kvm::WANSessionActionTypeDelete, kvm::WANSessionActionTypeReply}, performed);
    auto* selection = list->searchTableView()->selectionModel();
    selection->select(QItemSelection(list->searchRows()->index(0, 0), list->searchRows()->index(shown - 1, 0)),
                      QItemSelectionModel::ClearAndSelect);
    list->searchTableView()->setFocus();
    drain();
    resultKey(Qt::Key_Backspace);
    ASSERT_EQ(performed.size(), static_cast<size_t>(shown));
    for (int row = 0; row < shown; ++row) {
        const WANMail mail = resultAt(row);
        const WANFolder own = ownFolder(mail);
        ASSERT_FALSE(own.isNull()) << row;
        EXPECT_EQ(performed[row].type, kvm::WANSessionActionTypeDelete) << row;
        EXPECT_EQ(performed[row].itemId, mail.itemID()) << row;
        EXPECT_EQ(performed[row].sourceFolderId, own.folderID()) << row;
        EXPECT_TRUE(performed[row].fromSearch) << row;
    }
    // Replies from the results are from search too; the shown list's are not.
    performed.clear();
    chooseResult(0);
    resultKey(Qt::Key_R);
    ASSERT_EQ(performed.size(), 1u);
    EXPECT_TRUE(performed[0].fromSearch);
    EXPECT_EQ(performed[0].sourceFolderId, ownFolder(resultAt(0)).folderID());
    QTest::keyClick(list->searchTableView(), Qt::Key_Escape);
    drain();
    performed.clear();
    key(Qt::Key_R);
    ASSERT_EQ(performed.size(), 1u);
    EXPECT_FALSE(performed[0].fromSearch);
    EXPECT_EQ(performed[0].sourceFolderId, kInboxId);
    kvm::registerSessionActionExecutors();

    // With the real executors the service moves the mail out of its folder.
    searchFor("Olivia");
    const WANMail first = resultAt(0);
    const WANFolder own = ownFolder(first);
    ASSERT_FALSE(own.isNull());
    ASSERT_NE(own.type(), 5);
    const std::string ownId = own.folderID().toStdString();
    const size_t inOwn = serviceItems(ownId);
    const size_t inTrash = serviceItems("5");
    chooseResult(0);
    resultKey(Qt::Key_Delete);
    ASSERT_TRUE(runUntil([&] { return serviceItems(ownId) == inOwn - 1; }));
    EXPECT_EQ(serviceItems("5"), inTrash + 1);
}

// A result's folder is named before its subject as the sidebar names it:
// a system folder in the interface's language.
TEST_F(SearchingList, AResultsFolderIsNamedAsTheSidebarNamesIt) {
    searchFor("Olivia");
    WANMail inInbox;
    for (int row = 0; row < list->searchRows()->rowCount() && inInbox.isNull(); ++row) {
        if (ownFolder(resultAt(row)).type() == 0) inInbox = resultAt(row);
    }
    ASSERT_FALSE(inInbox.isNull());
    for (const char* language : {"zh-Hans", "en"}) {
        kvm::UiEnv env = kvm::uiEnv();
        env.languages = {QString::fromLatin1(language)};
        kvm::ScopedUiEnv scoped(env);
        const QString subject = kvm::WANSessionViewModel(inInbox, true).compute().subject;
        EXPECT_TRUE(subject.startsWith("[" + kvm::localized(QStringLiteral("folder.list.inbox")) + "]"))
            << language << ": " << subject.toStdString();
    }
}

// After a delete in the results the list moves on in the results, from
// the result acted on: the hidden conversations are neither chosen nor
// announced.
TEST_F(SearchingList, DeletingAResultMovesOnInTheResultsAndAnnouncesNothingOfTheHiddenList) {
    const auto sessionsAnnouncedSince = [&](size_t from) {
        size_t n = 0;
        for (size_t i = from; i < notices.size(); ++i) {
            n += notices[i].name == QLatin1String(kvm::kSessionSelected) && notices[i].info.contains("session");
        }
        return n;
    };
    const auto lastAnnouncedMail = [&] {
        for (auto it = notices.rbegin(); it != notices.rend(); ++it) {
            if (it->name == QLatin1String(kvm::kSessionSelected)) return it->info.value("mail").value<WANMail>().itemID();
        }
        return QString();
    };
    const auto selectedResult = [&] {
        const QModelIndexList rows = list->searchTableView()->selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.front().row() : -1;
    };
    // A conversation below the top is chosen before the search.
    click(2);
    const QString chosen = sessionAt(2);
    searchFor("Olivia");
    ASSERT_GE(list->searchRows()->rowCount(), 2);
    chooseResult(1);
    EXPECT_EQ(list->currentSelectedRow(), 1);
    EXPECT_EQ(list->firstOperatingRow(), 1);
    // Moved to the trash, the results stay listed and chosen.
    auto* selection = list->searchTableView()->selectionModel();
    selection->select(QItemSelection(list->searchRows()->index(0, 0), list->searchRows()->index(1, 0)),
                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    drain();
    size_t before = notices.size();
    const size_t inTrash = serviceItems("5");
    resultKey(Qt::Key_Delete);
    ASSERT_TRUE(runUntil([&] { return count(kvm::kMailNotificationMailRemoved) == 2; }));
    ASSERT_TRUE(runUntil([&] { return serviceItems("5") == inTrash + 2; }));
    clock->advance(300);
    drain();
    EXPECT_EQ(sessionsAnnouncedSince(before), 0u);
    EXPECT_TRUE(list->searchTableView()->isVisible());
    EXPECT_EQ(count(kvm::kMailNotificationSessionListEmpty), 0u);

    // Leaving the results, the reading pane goes back to the conversation.
    QTest::keyClick(list->searchTableView(), Qt::Key_Escape);
    drain();
    EXPECT_EQ(lastAnnouncedSession(), chosen);

    // In the trash a delete takes the result out of the results: the next
    // one takes its place and is chosen and announced.
    choose(folder("5"));
    searchFor("Olivia");
    int acted = -1;
    for (int row = 0; row + 1 < list->searchRows()->rowCount() && acted == -1; ++row) {
        if (ownFolder(resultAt(row)).type() == 5) acted = row;
    }
    ASSERT_NE(acted, -1) << "a trashed result above another";
    chooseResult(acted);
    const QString next = resultAt(acted + 1).itemID();
    const int shown = list->searchRows()->rowCount();
    before = notices.size();
    resultKey(Qt::Key_Delete);
    ASSERT_TRUE(runUntil([&] { return count(kvm::kMailNotificationMailRemoved) == 3; }));
    ASSERT_TRUE(runUntil([&] { return list->searchRows()->rowCount() == shown - 1; }));
    ASSERT_EQ(resultAt(acted).itemID(), next);
    clock->advance(300);
    drain();
    EXPECT_EQ(selectedResult(), acted);
    EXPECT_EQ(lastAnnouncedMail(), next);
    EXPECT_EQ(sessionsAnnouncedSince(before), 0u);
    EXPECT_EQ(count(kvm::kMailNotificationSessionListEmpty), 0u);
}

TEST_F(SearchingList, AResultsContextMenuIsForItsOwnFolderAndNoneWhenThatIsNotFound) {
    searchFor("Olivia");
    QAbstractItemView* view = list->searchTableView();
    const WANMail first = resultAt(0);
    const WANFolder own = ownFolder(first);
    ASSERT_FALSE(own.isNull());
    chooseResult(1);
    ASSERT_EQ(list->firstOperatingRow(), 1);
    EXPECT_EQ(list->shouldShowMenuForRow(*view, 0), true);
    const auto menu = list->menuForRows(*view, {1, 0});
    ASSERT_TRUE(menu && *menu);
    auto* sessionMenu = qobject_cast<kvm::WANSessionMenu*>(*menu);
    ASSERT_TRUE(sessionMenu);
    EXPECT_EQ(sessionMenu->folder().folderID(), own.folderID());
    ASSERT_FALSE(sessionMenu->mails().isEmpty());
    EXPECT_EQ(sessionMenu->mails().front().itemID(), first.itemID());
    // The results move on from the lowest row the menu acts on.
    EXPECT_EQ(list->firstOperatingRow(), 0);
    delete *menu;

    folderLookupFails = true;
    const auto none = list->menuForRows(*view, {0});
    EXPECT_TRUE(!none || *none == nullptr);
}

TEST_F(SearchingList, AResultsReadDotAndAvatarActOnThatResult) {
    searchFor("Olivia");
    const WANMail first = resultAt(0);
    ASSERT_FALSE(first.isNull());
    std::vector<Performed> performed;
    recordActions({kvm::WANSessionActionTypeRead, kvm::WANSessionActionTypeUnread}, performed);
    const QModelIndex result = list->searchTableView()->model()->index(0, 0);
    emit list->rowDelegate()->readDotPressed(result);
    ASSERT_EQ(performed.size(), 1u);
    EXPECT_EQ(performed[0].itemId, first.itemID());
    EXPECT_EQ(performed[0].type, first.isRead() ? kvm::WANSessionActionTypeUnread : kvm::WANSessionActionTypeRead);
    kvm::registerSessionActionExecutors();

    const auto sender = first.sender().value<WANAttendee>();
    ASSERT_FALSE(sender.isNull());
    emit list->rowDelegate()->avatarPressed(result);
    EXPECT_EQ(cards, QStringList{sender.email()});
}

// The inbox holds 60 stored mails besides the demo's: its list pages, and a
// search for them finds more than a page of results.
class BigSearchingList : public SearchingList {
protected:
    static constexpr int kStored = 60;
    void SetUp() override {
        world.service().state().with([](quenrak::testservice::StateData& d) {
            quenrak::testservice::seedStoredMails(d, kDemo, wan::NowMillis(), kStored);
            return 0;
        });
        SearchingList::SetUp();
    }
    // Scrolls the results to their end until no more come.
    void loadAllResults() {
        for (int i = 0; i < 10 && list->searchPaging()->hasMore(); ++i) {
            list->searchTableView()->scrollToBottom();
            ASSERT_TRUE(runUntil([&] { return !list->searchPaging()->loading(); }));
            drain();
        }
        ASSERT_FALSE(list->searchPaging()->hasMore());
    }
};

TEST_F(BigSearchingList, AShortSearchLeavesTheInboxPagingToItsEndOnceItEnds) {
    ASSERT_TRUE(list->hasMore()) << "the inbox has more than its first page";
    const int firstPage = list->rows()->rowCount();
    searchFor("Olivia");
    // The few results have no more; the conversations still have.
    EXPECT_FALSE(list->searchPaging()->hasMore());
    EXPECT_TRUE(list->hasMore());
    EXPECT_TRUE(list->footer()->hasMore());
    QTest::keyClick(list->searchTableView(), Qt::Key_Escape);
    drain();
    expectListMode();
    loadAll();
    EXPECT_GT(list->rows()->rowCount(), firstPage);
    EXPECT_GE(list->rows()->rowCount(), kStored);
}

TEST_F(BigSearchingList, ResultsPageAsTheyScrollAndShowTheirFolderAndTerm) {
    const bool inboxHadMore = list->hasMore();
    searchFor("stored mail");
    EXPECT_EQ(list->searchRows()->rowCount(), 50);
    ASSERT_TRUE(list->searchPaging()->hasMore());
    loadAllResults();
    EXPECT_EQ(list->searchRows()->rowCount(), kStored);
    // Paging the results told the conversations nothing.
    EXPECT_EQ(list->hasMore(), inboxHadMore);
    // The rows are painted as results: their folder before the subject.
    kvm::SessionRowDelegate* delegate = list->searchRowDelegate();
    EXPECT_TRUE(delegate->isSearching());
    EXPECT_FALSE(list->rowDelegate()->isSearching());
    for (int row : {0, kStored - 1}) {
        const QModelIndex index = list->searchTableView()->model()->index(row, 0);
        const QString subject = delegate->modelFor(index)->answers().subject;
        EXPECT_TRUE(subject.startsWith(QLatin1Char('[')) && subject.contains(QStringLiteral("]stored mail ")))
            << subject.toStdString();
    }
}

}  // namespace

namespace {

// By keyboard alone: Down from the last result asks for the next page, as
// Down from the last conversation does.
TEST_F(BigSearchingList, DownFromTheLastResultPagesTheResults) {
    searchFor("stored mail");
    ASSERT_EQ(list->searchRows()->rowCount(), 50);
    ASSERT_TRUE(list->searchPaging()->hasMore());
    chooseResult(49);
    resultKey(Qt::Key_Down);
    ASSERT_TRUE(runUntil([&] { return list->searchRows()->rowCount() > 50; }));
    drain();
    EXPECT_EQ(list->searchRows()->rowCount(), kStored);
    EXPECT_FALSE(list->searchPaging()->hasMore());
}

}  // namespace
