// The session list's row commands over rows kept in memory (a normal
// conversation, a calendar conversation and mails of the inbox, drafts,
// sent and trash folders): what a drag writes, which rows the unread view
// hides, what Return opens per folder, the avatar and read-dot closures and
// when a context menu is offered.
#include <gtest/gtest.h>

#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>

#include "Infrastructure/Shell/notification_bus.h"
#include "UI/Mail/Session/folder_sidebar_drag_drop.h"
#include "UI/Mail/Session/session_list_actions.h"
#include "UI/Mail/Session/session_list_controller.h"
#include "UI/Mail/Session/session_row_delegate.h"
#include "UI/Mail/Session/session_windows.h"
#include "acd/filter_sort_proxy_model.h"
#include "acd/manual_list_model.h"
#include "folder.h"
#include "bridge/presenters/wan_session_list_presenter.h"
#include "presenters/zorvel_gen/session_list.h"
#include "presenters/zorvel_gen/session_list_interface.h"
#include "tag.h"
#include "tests/UI/Mail/Session/row_records.h"
#include "tests/UI/ui_test_app.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/UI/Mail/Session/session_recorders.h"

namespace {

using kvm::KVMMailSessionViewController;
using namespace rowrecords;

// The list a presenter would show, in memory; a folder or tag change shows
// the same rows again (the filter of the screen runs anew).
// Its pages add `pageRows` stored conversations each (none: a failed page)
// and answer that more exists.
class MemoryPresenter final : public zorvel_gen::SessionListPresenter {
public:
    // The screen is held weakly, so the presenter does not keep alive the list that uses it. The
    // rows are shared with the caller, and the proxy on top of them starts with an empty filter,
    // which the reset applies.
    MemoryPresenter(std::shared_ptr<acd::ManualListModel> rows,
                    std::weak_ptr<zorvel_gen::SessionListInterface> screen = {})
        : rows_(rows), screen_(std::move(screen)), proxy_(acd::FilterSortProxyModel::create(rows)) {
        proxy_->setFilterFunc({});
        proxy_->reset();
    }
    std::shared_ptr<acd::ProxyModel> proxyModel() override { return proxy_; }
    void ChangeAccount(const std::shared_ptr<wan::Account>&) override {}
    void SetSearchUIInterface(const std::shared_ptr<zorvel_gen::SessionListInterface>&) override {}
    void ChangeFolder(const std::shared_ptr<wan::Folder>&) override { proxy_->reset(); }
    void ChangeTag(const std::shared_ptr<wan::Tag>&) override { proxy_->reset(); }
    void SessionDisplayModeChanged(int32_t) override {}
    void PerformSessionAction(const std::vector<std::shared_ptr<zorvel_gen::SessionListViewModel>>&,
                              int32_t) override {}
    void ApplyFilter(int32_t) override {}
    void ApplySort(int32_t) override {}
    // Counts the request, adds the page at once and reports the end from the event loop, so the
    // list goes through a real loading state as it would with a slow source.
    void LoadMore() override {
        ++asked;
        std::vector<acd::ACDVariant> page;
        for (int i = 0; i < pageRows; ++i) {
            // The count is read before the page is appended, so the rows of one page share a
            // subject: with six rows in the list, a page of three adds "Page 6" three times.
            page.push_back(stored(conversationOf({.subject = QStringLiteral("Page %1").arg(rows_->numberOfObjects())})));
        }
        if (!page.empty()) rows_->appendObjects(page);
        std::weak_ptr<zorvel_gen::SessionListInterface> screen = screen_;
        // The timer captures a weak copy of the screen and not this presenter. If the list is gone
        // by the time the event loop gets here, the lock fails and nothing is called.
        QTimer::singleShot(0, [screen] {
            if (auto s = screen.lock()) s->LoadMoreFinished(true);
        });
    }
    // Stays true whatever a page brought, so a run of loading can end just because the list
    // notices that no rows were added.
    bool hasMore() override { return true; }
    std::shared_ptr<zorvel_gen::SessionSearchController> searchController() override { return nullptr; }

    int pageRows = 0;
    int asked = 0;

private:
    // The presenter has its own copy because the free functions of this name follow the class and
    // are not visible from here.
    static acd::ACDVariant stored(const WANSession& session) {
        return acd::ACDVariant(std::shared_ptr<acd::IACDKV>(wan::Session::fromJson(session.toCore()->toJson())));
    }

    std::shared_ptr<acd::ManualListModel> rows_;
    std::weak_ptr<zorvel_gen::SessionListInterface> screen_;
    std::shared_ptr<acd::FilterSortProxyModel> proxy_;
};

// Records the list commands of the read and unread types.
struct PerformedAction {
    quint64 type;
    QStringList targets;  // session ids or item ids
    QString sourceFolder;
};
// The factory creates the executors without any link to the fixture, so they report to this static
// list. It outlives a test, which is why the fixture empties it at the start.
std::vector<PerformedAction>& performed() {
    static std::vector<PerformedAction> actions;
    return actions;
}
class RecordingExecutor final : public kvm::WANSessionActionExecutor {
public:
    using WANSessionActionExecutor::WANSessionActionExecutor;
    // Nothing is carried out, so the rows keep their read state. Both target lists are walked
    // because an action may have been built from conversations or from mails.
    void execute() override {
        PerformedAction done{action_->action(), {}, action_->sourceFolder().folderID()};
        for (const WANSession& s : action_->targetSessions()) done.targets << s.sessionID();
        for (const WANMail& m : action_->targetMails()) done.targets << m.itemID();
        performed().push_back(done);
    }
};

// Goes through JSON to get a stored row of its own from the UI value, and casts it to the
// interface that the variant holds.
acd::ACDVariant stored(const WANSession& session) {
    return acd::ACDVariant(std::shared_ptr<acd::IACDKV>(wan::Session::fromJson(session.toCore()->toJson())));
}
acd::ACDVariant stored(const WANMail& mail) {
    return acd::ACDVariant(std::shared_ptr<acd::IACDKV>(wan::Mail::fromJson(mail.toCore()->toJson())));
}

// Sets the id and the type and nothing else. The id shows up in keys and drag data, while the type
// decides how the list treats its rows.
WANFolder folderOf(const std::string& id, int32_t type) {
    auto row = std::make_shared<wan::MutableFolder>();
    row->setFolderID(id);
    row->setType(type);
    return WANFolder(row);
}

class SessionListCommands : public ::testing::Test {
protected:
    SessionListCommands() {
        installWorld();
        clock = std::make_shared<kvm::ManualUiClock>();
        kvm::setUiClock(clock);
        kvm::SessionActionEnvironment environment;
        environment.compose = compose;
        environment.reading = reading;
        kvm::setSessionActionEnvironment(environment);
        // The regular executors have to be registered first. In the opposite order they would
        // replace the two recorders set right after.
        kvm::registerSessionActionExecutors();
        for (quint64 type : {kvm::WANSessionActionTypeRead, kvm::WANSessionActionTypeUnread}) {
            kvm::WANSessionActionExecutor::registerAction(type,
                                                          kvm::WANSessionActionExecutor::factory<RecordingExecutor>());
        }
        performed().clear();
        // The order gives the row numbers that the tests use: Plan 0, Meeting 1, Loose 2, Draft 3,
        // Sent 4 and Binned 5. Inserting a row anywhere but at the end shifts them.
        auto source = std::make_shared<acd::ManualListModel>(std::vector<acd::ACDVariant>{
            stored(conversationOf({.subject = "Plan", .isRead = false})),
            stored(conversationOf({.subject = "Meeting", .bizType = 1})),
            stored(mailOf({.subject = "Loose", .folder = kInbox, .isRead = true, .itemId = "m-inbox"})),
            stored(mailOf({.subject = "Draft", .folder = kDrafts, .itemId = "m-draft"})),
            stored(mailOf({.subject = "Sent",
                           .folder = kSent,
                           .to = {person("Carl", "carl@x.test")},
                           .itemId = "m-sent"})),
            stored(mailOf({.subject = "Binned", .folder = kTrash, .itemId = "m-trash"})),
        });
        KVMMailSessionViewController::Seams seams;
        // Runs when the list asks for its presenter and keeps a second reference in the fixture,
        // so a test can set pageRows and read asked while the list is using it.
        seams.presenter = [this, source](const WANAccount&,
                                         const std::shared_ptr<zorvel_gen::SessionListInterface>& screen) {
            presenter = std::make_shared<MemoryPresenter>(source, screen);
            return WANSessionListPresenter::fromCore(presenter);
        };
        seams.recordVisit = [](const WANSession&) {};
        seams.showContactCard = [this](const QString& name, const QString& email, const QRect&) {
            cards << name + " <" + email + ">";
        };
        list = std::make_unique<KVMMailSessionViewController>(WANAccount(), biz::NotificationBus::shared(), nullptr,
                                                              std::move(seams));
        // The size matters to the tests that click: the rows and some blank space below them have
        // to fit into the viewport.
        list->resize(380, 700);
        list->show();
    }
    ~SessionListCommands() override {
        // The list goes first, while the clock, the environment and the world it may use are still
        // in place. Running the events next clears what it left in the queue.
        list.reset();
        QCoreApplication::processEvents();
        // Registering again puts the regular executors back over the two recorders, because the
        // registry is shared by the whole process and not owned by the fixture.
        kvm::registerSessionActionExecutors();
        kvm::setSessionActionEnvironment({});
        kvm::setUiClock(nullptr);
        removeWorld();
    }

    // Events are processed after the change so that queued updates of the rows are done before a
    // test looks at them.
    void show(const WANFolder& folder) {
        list->folderSelected(folder);
        QCoreApplication::processEvents();
    }
    // Reads the list's own rows and not the view's, which also has a footer row. The stored type
    // tells whether a row is a conversation or a loose mail.
    QStringList shownSubjects() const {
        QStringList out;
        for (int row = 0; row < list->rows()->rowCount(); ++row) {
            const QVariant object = list->objectAtRow(row);
            out << (object.metaType() == QMetaType::fromType<WANSession>() ? object.value<WANSession>().subject()
                                                                            : object.value<WANMail>().subject());
        }
        return out;
    }
    // Gives -1 for a subject that the current folder hides, so callers have to check it before
    // using it as a row.
    int rowOf(const QString& subject) const { return static_cast<int>(shownSubjects().indexOf(subject)); }
    void selectAndPress(const QString& subject, int key) {
        const int row = rowOf(subject);
        // A failed assertion leaves this helper and not the test that called it. It still keeps
        // the key from being sent to a wrong row.
        ASSERT_GE(row, 0) << subject.toStdString();
        list->sessionTableView()->selectionModel()->setCurrentIndex(
            list->viewIndex(row), QItemSelectionModel::ClearAndSelect);
        QTest::keyClick(list->sessionTableView(), static_cast<Qt::Key>(key));
    }

    // Declared first so that it is built before the other members and destroyed after them:
    // widgets need the application for as long as they live.
    quenrak::test::UiAppFirst app;
    std::shared_ptr<kvm::ManualUiClock> clock;
    std::shared_ptr<kvm::RecordingComposeWindows> compose = std::make_shared<kvm::RecordingComposeWindows>();
    std::shared_ptr<kvm::RecordingReadingWindows> reading = std::make_shared<kvm::RecordingReadingWindows>();
    QStringList cards;
    std::shared_ptr<MemoryPresenter> presenter;
    std::unique_ptr<KVMMailSessionViewController> list;
    const WANFolder inbox = folderOf("f-inbox", 0);
};

TEST_F(SessionListCommands, ADragWritesConversationsAndMailsInRowOrderButNoCalendarConversation) {
    show(inbox);
    using mailsession::mailDragItem;
    using mailsession::sessionDragItem;
    const struct {
        const char* name;
        QList<int> rows;
        QList<mailsession::DragItem> items;  // empty: nothing written
        // The lowest row of the request, whether or not it could be written: rows 1 and 2 give 1
        // although the calendar conversation in row 1 is left out.
        int firstOperatingRow;
    } cases[] = {
        {"a conversation", {0}, {sessionDragItem("s-Plan", "f-inbox")}, 0},
        {"rows given out of order", {2, 0}, {sessionDragItem("s-Plan", "f-inbox"), mailDragItem("m-inbox")}, 0},
        {"the calendar conversation beside a mail", {1, 2}, {mailDragItem("m-inbox")}, 1},
        {"the calendar conversation alone", {1}, {}, -1},
        {"no row of the list", {40}, {}, -1},
    };
    for (const auto& c : cases) {
        // The caller owns the returned data, so it is wrapped at once and freed at the end of each
        // case.
        std::unique_ptr<QMimeData> data(list->writeRowsToPasteboard(c.rows));
        // A request that yields nothing returns null and no empty data object. The loop goes on
        // here, so the -1 in the table is not compared.
        if (c.items.isEmpty()) {
            EXPECT_EQ(data, nullptr) << c.name;
            continue;
        }
        ASSERT_TRUE(data) << c.name;
        const auto items = mailsession::sessionDragItems(data.get());
        ASSERT_TRUE(items) << c.name;
        EXPECT_EQ(*items, c.items) << c.name;
        EXPECT_EQ(list->firstOperatingRow(), c.firstOperatingRow) << c.name;
    }

    // The compact folder list takes no drop: nothing is written.
    list->canDragSessionBlock = [] { return false; };
    EXPECT_EQ(list->writeRowsToPasteboard({0}), nullptr);
    // Dragging is allowed again and shown to work, so that the refusal under the tag below can
    // have no other cause than the tag.
    list->canDragSessionBlock = [] { return true; };
    EXPECT_NE(std::unique_ptr<QMimeData>(list->writeRowsToPasteboard({0})), nullptr);
    // Nor while a tag is shown.
    list->tagSelected(WANTag(std::make_shared<wan::MutableTag>()));
    EXPECT_EQ(list->writeRowsToPasteboard({0}), nullptr);
}

TEST_F(SessionListCommands, TheUnreadViewHidesMailsOfDraftsTrashAndSpam) {
    show(folderOf("f-unread", 11));
    // "Loose" is a read mail and still listed: this filter goes by the folder a mail lies in and
    // not by its read state.
    EXPECT_EQ(shownSubjects(), (QStringList{"Plan", "Meeting", "Loose", "Sent"}));
    // Going back shows all six rows, so the unread view has hidden the others and not removed
    // them.
    show(inbox);
    EXPECT_EQ(shownSubjects(), (QStringList{"Plan", "Meeting", "Loose", "Draft", "Sent", "Binned"}));
}

TEST_F(SessionListCommands, ReturnOpensWhatTheFolderAndRowCallFor) {
    show(inbox);
    selectAndPress("Plan", Qt::Key_Return);
    // The Enter key of the number pad has to do the same as Return, so the two are mixed here.
    selectAndPress("Loose", Qt::Key_Enter);
    selectAndPress("Meeting", Qt::Key_Return);  // a calendar conversation opens nothing
    selectAndPress("Loose", Qt::Key_Return);
    // Five calls from four key presses: two each for Plan and the first Loose, none for the
    // calendar conversation, and a raise for the second Loose.
    EXPECT_EQ(reading->calls(), (QStringList{"open:1001:s-Plan", "show:1001:s-Plan", "open:1000:m-inbox:1",
                                             "show:1000:m-inbox:1", "front:1000:m-inbox:1"}));

    // In the drafts a mail opens its compose window, once.
    show(folderOf("f-drafts", kvm::kFolderTypeDrafts));
    selectAndPress("Draft", Qt::Key_Return);
    selectAndPress("Draft", Qt::Key_Return);
    QStringList calls;
    for (const auto& call : compose->calls()) calls << call.what + ":" + call.itemId;
    // The second Return finds the window of the same mail by its key and raises it, so a draft
    // cannot be edited in two windows at once.
    EXPECT_EQ(calls, (QStringList{"open:m-draft", "show:m-draft", "front:m-draft"}));
    ASSERT_FALSE(compose->calls().isEmpty());
    EXPECT_EQ(compose->calls().front().kind, kvm::SessionComposeWindows::Kind::EditDraft);
}

// Return opens the chosen row, not the row a Ctrl+click last touched, and a
// Ctrl+click never leaves the list with no row chosen.
TEST_F(SessionListCommands, ReturnOpensTheRowStillChosenAfterACtrlClickAndNoneWithoutOne) {
    show(inbox);
    QListView* table = list->sessionTableView();
    // The click goes to the viewport, since that is the widget which receives an item view's mouse
    // events and in whose coordinates visualRect answers.
    const auto ctrlClick = [&](const QString& subject) {
        const QRect rect = table->visualRect(list->viewIndex(rowOf(subject)));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier, rect.center());
    };
    const auto chosen = [&] {
        QStringList subjects;
        for (const QModelIndex& index : table->selectionModel()->selectedRows()) {
            subjects << shownSubjects().value(index.row());
        }
        return subjects;
    };
    table->selectionModel()->setCurrentIndex(list->viewIndex(rowOf("Plan")), QItemSelectionModel::ClearAndSelect);
    ctrlClick("Loose");
    ASSERT_EQ(table->selectionModel()->selectedRows().size(), 2);
    // The second Ctrl+click takes Loose out of the selection but leaves it as the current index.
    // Current and chosen row now differ, and code that opened the current one would open Loose.
    ctrlClick("Loose");
    ASSERT_EQ(chosen(), QStringList{"Plan"});
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(reading->calls(), (QStringList{"open:1001:s-Plan", "show:1001:s-Plan"}));

    // Plan is the last chosen row, so toggling it off would empty the selection. The list has to
    // refuse that.
    ctrlClick("Plan");
    EXPECT_EQ(chosen(), QStringList{"Plan"});

    // A Ctrl+click cannot empty the selection here, so it is cleared in code. Return then opens
    // nothing, and the calls stay at the two from before.
    table->selectionModel()->clearSelection();
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(reading->calls().size(), 2);
}

// A click on the blank part below the rows, with or without Ctrl or Shift,
// leaves the chosen rows chosen, and Return opens the one chosen.
TEST_F(SessionListCommands, AClickBelowTheRowsLeavesTheChoiceAlone) {
    show(inbox);
    QListView* table = list->sessionTableView();
    const QRect last = table->visualRect(list->viewIndex(list->rows()->rowCount() - 1));
    // A point 40 pixels below the last row. The two assertions that follow make sure it lies
    // inside the viewport and on no row, or the clicks would test something else.
    const QPoint below(last.center().x(), last.bottom() + 40);
    ASSERT_LT(below.y(), table->viewport()->height());
    ASSERT_FALSE(table->indexAt(below).isValid());
    const auto chosen = [&] {
        QStringList subjects;
        for (const QModelIndex& index : table->selectionModel()->selectedRows()) {
            subjects << shownSubjects().value(index.row());
        }
        // Sorted because the selection model promises no order for its rows, and a different order
        // must not count as a change.
        subjects.sort();
        return subjects;
    };
    const QRect loose = table->visualRect(list->viewIndex(rowOf("Loose")));
    // One pass with a single chosen row and one with two, because a click that reduced the
    // selection to one row would go unnoticed in the first.
    for (const bool two : {false, true}) {
        table->selectionModel()->setCurrentIndex(list->viewIndex(rowOf("Plan")), QItemSelectionModel::ClearAndSelect);
        if (two) QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier, loose.center());
        const QStringList before = chosen();
        ASSERT_EQ(before.size(), two ? 2 : 1);
        for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ControlModifier),
                                                      Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
            QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers, below);
            EXPECT_EQ(chosen(), before) << two << " " << modifiers.toInt();
        }
    }
    table->selectionModel()->setCurrentIndex(list->viewIndex(rowOf("Plan")), QItemSelectionModel::ClearAndSelect);
    // A single row is chosen again before the last click, so it is clear which window Return has
    // to open.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, below);
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(reading->calls(), (QStringList{"open:1001:s-Plan", "show:1001:s-Plan"}));
}

TEST_F(SessionListCommands, TheAvatarShowsThePersonAndTheReadDotTogglesRead) {
    const struct {
        WANFolder folder;
        QString row;
        QString card;
    } avatars[] = {
        {inbox, "Plan", "Ann <ann@x.test>"},
        {inbox, "Loose", "Ann <ann@x.test>"},
        {inbox, "Sent", "Ann <ann@x.test>"},
        // In the sent and drafts folders a mail shows its first recipient.
        {folderOf("f-sent", kvm::kFolderTypeSent), "Sent", "Carl <carl@x.test>"},
        {folderOf("f-drafts", kvm::kFolderTypeDrafts), "Draft", "Ann <ann@x.test>"},
    };
    for (const auto& c : avatars) {
        show(c.folder);
        // Emptied for each case, so the comparison covers the card of this press and would also
        // notice a second one.
        cards.clear();
        // The delegate's signal is raised directly, which tests what the list does with it without
        // aiming at pixels.
        emit list->rowDelegate()->avatarPressed(list->viewIndex(rowOf(c.row)));
        EXPECT_EQ(cards, QStringList{c.card}) << c.row.toStdString() << " in " << c.folder.folderID().toStdString();
    }

    show(inbox);
    emit list->rowDelegate()->readDotPressed(list->viewIndex(rowOf("Plan")));
    emit list->rowDelegate()->readDotPressed(list->viewIndex(rowOf("Loose")));
    ASSERT_EQ(performed().size(), 2u);
    // The dot asks for the opposite of the row's state: Plan is unread and gets the read command,
    // Loose is read and gets the unread one.
    EXPECT_EQ(performed()[0].type, kvm::WANSessionActionTypeRead);
    EXPECT_EQ(performed()[0].targets, QStringList{"s-Plan"});
    // The source is the folder on screen, which the list has to pass along with the targets.
    EXPECT_EQ(performed()[0].sourceFolder, "f-inbox");
    EXPECT_EQ(performed()[1].type, kvm::WANSessionActionTypeUnread);
    EXPECT_EQ(performed()[1].targets, QStringList{"m-inbox"});
}

TEST_F(SessionListCommands, AMenuNeedsAMailOrANormalConversation) {
    show(inbox);
    auto* view = list->sessionTableView();
    const int meeting = rowOf("Meeting");
    EXPECT_EQ(list->shouldShowMenuForRow(*view, meeting), false);
    // One row that allows a menu is enough: the calendar conversation beside it does not forbid
    // the menu.
    EXPECT_EQ(list->shouldShowMenuForRows(*view, {meeting, rowOf("Loose")}), true);
    EXPECT_EQ(list->shouldShowMenuForRows(*view, {rowOf("Plan")}), true);
    const auto menu = list->menuForRows(*view, {rowOf("Loose"), meeting});
    ASSERT_TRUE(menu && *menu);
    // Again the lowest row counts, not the first one passed: Loose is row 2 and Meeting is row 1.
    EXPECT_EQ(list->firstOperatingRow(), meeting);
    // The menu belongs to the caller, who has to delete it.
    delete *menu;
}

}  // namespace

namespace {

using quenrak::test::runEventsUntil;

TEST_F(SessionListCommands, AListWhoseEndIsInViewLoadsOnWhilePagesAddRows) {
    // High enough that the end of the list stays in view even with the pages added below.
    // Otherwise the list would have no reason to go on loading by itself.
    list->resize(380, 2000);
    show(inbox);
    presenter->pageRows = 3;
    list->HasMoreChanged(true);
    QCoreApplication::processEvents();
    // One request, although the list has been told of more and its events have run: the next page
    // has to wait for the manual clock.
    EXPECT_EQ(presenter->asked, 1);
    ASSERT_TRUE(runEventsUntil([&] { return !list->loadingMore(); }));
    // The page added rows and the end is still in view: 0.3 s later the
    // next page is asked for.
    clock->advance(299);
    EXPECT_EQ(presenter->asked, 1);
    clock->advance(1);
    EXPECT_EQ(presenter->asked, 2);
    ASSERT_TRUE(runEventsUntil([&] { return !list->loadingMore(); }));
    // A page that adds nothing ends the run.
    presenter->pageRows = 0;
    // The delay after the second page has passed, so the third is asked for. This one adds no rows
    // but still answers that more exists.
    clock->advance(300);
    EXPECT_EQ(presenter->asked, 3);
    ASSERT_TRUE(runEventsUntil([&] { return !list->loadingMore(); }));
    // 200 steps of 300 ms are a minute on the list's clock. A retry that was merely slower would
    // show up as a fourth request.
    for (int step = 0; step < 200; ++step) {
        clock->advance(300);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(presenter->asked, 3);
    // Six rows at the start and two pages of three make 12.
    EXPECT_EQ(list->rows()->rowCount(), 12);
    // The footer's row stays last at its own height; the rows that came
    // before it are mail rows again.
    list->sessionTableView()->doItemsLayout();
    // The list's own rows are 0 to 11, so the view's index 12 is the footer.
    const QModelIndex footerRow = list->viewIndex(12);
    EXPECT_TRUE(footerRow.data(KVMLoadMoreFooter::FooterRole).toBool());
    EXPECT_EQ(list->sessionTableView()->visualRect(footerRow).height(), KVMLoadMoreFooter::kFooterHeight);
    // The footer stood at row 6 before the first page and at row 9 before the second. A height
    // remembered from then would leave a mail row with the footer's height; row 11 is the last
    // mail row.
    for (int row : {6, 9, 11}) {
        EXPECT_EQ(list->sessionTableView()->visualRect(list->viewIndex(row)).height(),
                  kvm::SessionRowDelegate::kRowHeight)
            << row;
    }
}

}  // namespace
