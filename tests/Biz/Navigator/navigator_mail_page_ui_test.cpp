// The navigator form's mail page over the demo mailbox of the local test
// service, offscreen: its panes are the mail page's own columns, the inbox
// chosen in the sidebar fills the real session list, a conversation chosen
// there fills the reader, and a calendar conversation swaps the reader for
// its invitation view as the calendar helper setting says; the window goes
// with the page in it, as the program makes them.
#include <gtest/gtest.h>

#include <QLabel>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

#include "Biz/App/main_window.h"
#include "Biz/Navigator/Window/navigator_mail_panes.h"
#include "Biz/Navigator/Window/navigator_window.h"
#include "Infrastructure/Shell/notification_bus.h"
#include "Infrastructure/Shell/ui_setting_center.h"
#include "UI/Mail/Session/compact_folder_list_view.h"
#include "UI/Mail/Session/folder_sidebar_controller.h"
#include "UI/Mail/Session/folder_sidebar_rows.h"
#include "UI/Mail/Session/folder_sidebar_view.h"
#include "UI/Mail/Session/mail_page_view.h"
#include "UI/Mail/Session/session_list_controller.h"
#include "tests/UI/Mail/Session/reading_pane_label.h"
#include "tests/UI/Mail/Session/row_records.h"
#include "tests/UI/Mail/Session/sidebar_world.h"

namespace {

using biz::NavigatorWindow;
using mailsession::KVMMailPageViewController;
using Pane = biz::NavigatorView::Pane;
using sidebarworld::runUntil;

// Puts a real mail page and navigator window over the demo account, with labels standing for the
// reader and the invitation view so that their content can be read as text. Tests call open()
// first, then act through the sidebar, a click or a posted selection, and run the event loop
// before looking at the panes.
class NavigatorMailPage : public ::testing::Test {
protected:
    void open(bool calendarHelper = true) {
        settings.loadAllSetting();
        // Set after the load, so that the value the test asks for is the one in force when the
        // page is built.
        settings.setCalendarHelperEnable(calendarHelper);
        core = std::make_unique<mailsession::MailPageCore>(&settings);
        mailsession::MailPageSeams seams;
        seams.sessionList = [this](const mailsession::SessionListHooks& hooks, QWidget* parent) {
            return biz::makeSessionList(world.account, &settings, hooks, parent);
        };
        seams.readingPane = [](QWidget* parent) { return mailsession::test::makeSubjectReadingPane(parent); };
        // The label's text is fixed when it is made, so a changed text later proves that the page
        // asked for a new view for that conversation.
        seams.calendarSession = [](const WANSession& session, QWidget* parent) {
            return new QLabel(QStringLiteral("invitations of ") + session.subject(), parent);
        };
        page = new KVMMailPageViewController(*core, settings, std::move(seams));
        NavigatorWindow::Hooks hooks;
        // The panes are taken from the page, so the page has to exist before the window does.
        hooks.makePane = biz::navigatorMailPanes(*page);
        window = std::make_unique<NavigatorWindow>("demo@quenrak.test", settings, store, std::move(hooks));
        // As the program keeps it: in the window, out of sight.
        page->setParent(window.get());
        // Without an explicit hide, showing the window would show this child too, on top of the
        // panes.
        page->hide();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        sidebarworld::drain();
    }
    // Asked of the splitter each time, since the widget in the last place changes when reader and
    // invitations swap.
    QWidget* lastPane() const { return window->splitter()->widget(window->splitter()->count() - 1); }
    // The cast relies on the reading pane seam above, which supplies a label that shows the
    // subject.
    QString readerText() const { return static_cast<QLabel*>(page->sessionDetailView())->text(); }
    kvm::KVMMailSessionViewController* list() const {
        return qobject_cast<kvm::KVMMailSessionViewController*>(page->sessionListView());
    }
    // Waits until a sidebar row carries a folder of this name, then syncs that folder and selects
    // it, in that order, so that the list has conversations to show. Rows without a folder are
    // passed over, and each poll starts again from the first row because rows may arrive late.
    void chooseFolder(const QString& name) {
        auto* rows = page->folderViewController()->rows();
        WANFolder found;
        ASSERT_TRUE(runUntil([&] {
            for (int r = 0; r < rows->count() && found.isNull(); ++r) {
                const auto* entry = rows->entry(r);
                if (!entry->folder.isNull() && entry->folder.name() == name) found = entry->folder;
            }
            return !found.isNull();
        })) << "no folder " << name.toStdString() << " in the sidebar";
        world.syncFolder(found);
        page->folderViewController()->setSelectedFolder(found);
    }

    sidebarworld::SidebarWorld world;
    // Directory, store and settings are each built from the one before, so their order matters.
    QTemporaryDir dir;
    std::shared_ptr<QSettings> store =
        std::make_shared<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    biz::UISettingCenter settings{store, QStringLiteral("60")};
    // The page reaches its core until it goes with the window.
    std::unique_ptr<mailsession::MailPageCore> core;
    // Null until open(); from then on the window owns it as its parent, so it is not deleted here.
    KVMMailPageViewController* page = nullptr;
    // Declared last and so destroyed first, taking the page with it while the core, settings and
    // account it uses still exist.
    std::unique_ptr<NavigatorWindow> window;
};

TEST_F(NavigatorMailPage, TheInboxChosenFillsTheListAndAConversationChosenFillsTheReader) {
    open();
    // Place 0 is not one of the mail page's columns; the page fills places 1 to 3.
    ASSERT_EQ(window->splitter()->count(), 4);
    EXPECT_EQ(window->splitter()->widget(1), page->splitContainerView1());
    EXPECT_EQ(window->splitter()->widget(2), page->splitContainerView2());
    EXPECT_EQ(window->splitter()->widget(3), page->splitContainerView3());
    EXPECT_TRUE(page->splitContainerView1()->isAncestorOf(page->folderView()));
    EXPECT_TRUE(page->folderView()->isVisible());
    ASSERT_TRUE(list());
    EXPECT_TRUE(list()->isVisible());
    EXPECT_TRUE(page->sessionDetailView()->isVisible());
    EXPECT_FALSE(page->isVisible()) << "only the page's columns show";

    chooseFolder(QStringLiteral("Inbox"));
    // More than one row is needed, because the click goes to row 1. Choosing the second row also
    // tells a real selection from a reader that merely follows the top row.
    ASSERT_TRUE(runUntil([&] { return list()->rows()->rowCount() > 1; })) << "the inbox's conversations never came";
    const auto second = list()->objectAtRow(1).value<WANSession>();
    ASSERT_FALSE(second.isNull());
    auto* view = list()->sessionTableView();
    // viewIndex turns the list's row into an index of the view, and visualRect answers in viewport
    // coordinates, which is why the click is sent to the viewport.
    const QRect rect = view->visualRect(list()->viewIndex(1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center() + QPoint(40, 0));
    EXPECT_TRUE(runUntil([&] { return readerText() == second.subject(); }))
        << "the reader shows \"" << readerText().toStdString() << "\"";
    EXPECT_EQ(lastPane(), page->splitContainerView3());
}

TEST_F(NavigatorMailPage, ACalendarConversationSwapsTheReaderForItsInvitationsAsTheSettingSays) {
    // Posts the selection notification directly instead of clicking, so each step controls the
    // exact conversation, and drains the loop so the swap is done when it returns.
    auto post = [](const QVariantMap& info) {
        biz::NotificationBus::shared().post(QStringLiteral("kSessionSelected"), info);
        sidebarworld::drain();
    };
    // The parent defaults to empty, which makes a conversation of its own; only such a one with
    // bizType 1 goes to the invitation pane.
    auto session = [](const char* subject, int bizType, const char* parent = "") {
        rowrecords::SessionFields fields;
        fields.subject = QString::fromUtf8(subject);
        fields.bizType = bizType;
        fields.parentSessionID = QString::fromUtf8(parent);
        return QVariantMap{{QStringLiteral("session"), QVariant::fromValue(rowrecords::conversationOf(fields))}};
    };
    rowrecords::MailFields single;
    single.subject = QStringLiteral("Single");
    const QVariantMap mail{{QStringLiteral("mail"), QVariant::fromValue(rowrecords::mailOf(single))}};
    enum Shown { Reader, Invitations };
    // The order matters as much as the steps: it covers reader to invitations, one invitation
    // straight to another, and the way back through a conversation, a single mail and an empty
    // selection.
    const struct Step {
        QVariantMap info;
        Shown shown;
        const char* invitationText;  // what the invitation pane shows then
    } onSteps[] = {
        {session("Plan", 0), Reader, ""},
        {session("Standup", 1), Invitations, "invitations of Standup"},
        {session("Review", 1), Invitations, "invitations of Review"},
        {session("Plan", 0), Reader, ""},
        {session("Sync", 1), Invitations, "invitations of Sync"},
        {mail, Reader, ""},
        {session("Retro", 1), Invitations, "invitations of Retro"},
        // An emptied list announces no selection.
        {{}, Reader, ""},
        // A calendar conversation inside another is read as mail.
        {session("Nested", 1, "outer"), Reader, ""},
    };
    // The window has not asked for the invitation pane before the first
    // calendar conversation is chosen.
    open(true);
    for (size_t i = 0; i < std::size(onSteps); ++i) {
        const Step& step = onSteps[i];
        post(step.info);
        EXPECT_EQ(lastPane(), window->pane(step.shown == Reader ? Pane::MailReader : Pane::MailInvitations))
            << "step " << i;
        // Ties the window's pane to the page: the reader pane is the page's third column, and the
        // invitation pane is a different widget.
        EXPECT_EQ(lastPane() == page->splitContainerView3(), step.shown == Reader) << "step " << i;
        // The swap happens in the splitter, not inside the column, so the reader is still there
        // when its pane returns.
        EXPECT_EQ(page->shownView(2), page->sessionDetailView()) << "the reader keeps its column; step " << i;
        if (step.shown == Invitations) {
            // Fetched anew at each step, since the previous conversation's label may have been
            // replaced.
            auto* label = qobject_cast<QLabel*>(page->mailCalendarSessionView());
            ASSERT_TRUE(label) << "step " << i;
            EXPECT_EQ(label->text(), QString::fromUtf8(step.invitationText)) << "step " << i;
            EXPECT_TRUE(label->isVisible()) << "step " << i;
            EXPECT_TRUE(lastPane()->isAncestorOf(label)) << "step " << i;
        }
    }
    // A swap takes the old pane out as the new one goes in; one that only added panes would end
    // with more than four.
    EXPECT_EQ(window->splitter()->count(), 4);
}

// The same kind of conversation that opens the invitation pane above; here the last pane has to
// stay the reader and also show its subject.
TEST_F(NavigatorMailPage, WithTheCalendarHelperOffACalendarConversationIsReadInTheReader) {
    open(false);
    rowrecords::SessionFields fields;
    fields.subject = QStringLiteral("Standup");
    fields.bizType = 1;
    biz::NotificationBus::shared().post(QStringLiteral("kSessionSelected"),
                                        {{QStringLiteral("session"), QVariant::fromValue(rowrecords::conversationOf(fields))}});
    sidebarworld::drain();
    EXPECT_EQ(lastPane(), page->splitContainerView3());
    EXPECT_EQ(readerText(), "Standup");
}

// The session header's folder-list button folds the sidebar to the compact
// list and back; the panes keep the navigator's minimums all along, so that
// the page still fits a 1024-pixel screen.
TEST_F(NavigatorMailPage, FoldingTheFolderListKeepsThePanesMinimums) {
    open();
    // A function, not a stored list, so that each use reads the panes as they are after the latest
    // fold.
    const auto minimums = [&] {
        return QList<int>{window->pane(Pane::MailFolders)->minimumWidth(),
                          window->pane(Pane::MailSessions)->minimumWidth(),
                          window->pane(Pane::MailReader)->minimumWidth()};
    };
    const QList<int> navigator{NavigatorWindow::minimumPaneWidth(Pane::MailFolders),
                               NavigatorWindow::minimumPaneWidth(Pane::MailSessions),
                               NavigatorWindow::minimumPaneWidth(Pane::MailReader)};
    // The space between the folder pane and the list: the divider only.
    const auto gap = [&] {
        // QRect::right() is x plus width minus 1, hence the extra 1: a folder pane at x 60 and 200
        // wide has its right at 259, and a list at x 265 gives 265 - 259 - 1 = 5.
        return window->pane(Pane::MailSessions)->x() - window->pane(Pane::MailFolders)->geometry().right() - 1;
    };
    EXPECT_EQ(minimums(), navigator);
    page->toggleFolderList();
    sidebarworld::drain();
    EXPECT_EQ(gap(), window->splitter()->handleWidth());
    EXPECT_EQ(page->shownView(0), static_cast<QWidget*>(page->simpleMailFolderView()));
    EXPECT_EQ(window->pane(Pane::MailFolders)->maximumWidth(), mailsession::MailPageController::kCompactLeftWidth);
    // Place 1 in the splitter is the folder pane, after the window's first widget.
    EXPECT_EQ(window->splitter()->sizes().value(1), mailsession::MailPageController::kCompactLeftWidth);
    // Folded, the folder pane is narrowed on purpose, so only the list and the reader are
    // compared.
    EXPECT_EQ(minimums().mid(1), navigator.mid(1));
    EXPECT_LE(window->minimumSizeHint().width(), 1024);
    page->toggleFolderList();
    sidebarworld::drain();
    EXPECT_EQ(page->shownView(0), static_cast<QWidget*>(page->folderView()));
    EXPECT_EQ(gap(), window->splitter()->handleWidth());
    EXPECT_GE(window->pane(Pane::MailFolders)->width(), navigator[0]);
    EXPECT_EQ(minimums(), navigator);
    // Qt's value for no limit; if the compact cap stayed, the unfolded pane could not be dragged
    // wider.
    EXPECT_EQ(window->pane(Pane::MailFolders)->maximumWidth(), QWIDGETSIZE_MAX);
    EXPECT_LE(window->minimumSizeHint().width(), 1024);
}

}  // namespace
