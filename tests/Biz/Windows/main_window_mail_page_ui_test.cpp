// The main window's mail page, offscreen and without an account: the three
// columns and their first widths, the interim session list (the session
// header over the mail list, whose current mail, the first to begin with,
// the reading pane shows) and its folder-list button, the refresh button
// resting until the page reports the end, compose through the window's
// page router, and a plugged-in session list in the middle.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QListView>
#include <QPointer>
#include <QLabel>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "Biz/App/main_window.h"
#include "Biz/Router/page_router.h"
#include "Biz/Settings/ui_setting_center.h"
#include "UI/Components/Common/kvm_button1.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Mail/Session/compact_folder_list_view.h"
#include "UI/Mail/Session/folder_sidebar_view.h"
#include "UI/Mail/Session/session_header_view.h"
#include "bridge/foundation/acd_item_model.h"
#include "UI/Mail/Session/folder_sidebar_controller.h"
#include "bridge/records/wan_folder.h"
#include "bridge/records/wan_mail.h"
#include "tests/UI/ui_test_app.h"

namespace {

using mailsession::KVMMailPageViewController;

class MainWindowMailPage : public ::testing::Test {
protected:
    quenrak::test::UiAppFirst app;
    QTemporaryDir dir;
    std::shared_ptr<QSettings> store =
        std::make_shared<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    biz::UISettingCenter settings{store, QStringLiteral("60")};
    std::shared_ptr<kvm::ManualUiClock> clock = std::make_shared<kvm::ManualUiClock>();
    MainWindowMailPage() {
        settings.loadAllSetting();
        kvm::setUiClock(clock);
    }
    ~MainWindowMailPage() override { kvm::setUiClock(nullptr); }
    static bool within(const QWidget* widget, const QWidget* ancestor) { return ancestor->isAncestorOf(widget); }
};

TEST_F(MainWindowMailPage, ShowsThreeColumnsWithTheInterimListInTheMiddle) {
    biz::MainWindow window(QStringLiteral("ann@corp.example"), settings, store);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    KVMMailPageViewController* page = window.mailPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(window.currentPage(), page);
    EXPECT_EQ(page->delegate(), &window);
    EXPECT_EQ(page->shownView(0), page->folderView());
    EXPECT_EQ(window.folderList(), page->folderView()->list());
    ASSERT_TRUE(window.inboxList());
    EXPECT_TRUE(within(window.inboxList(), page->splitContainerView2()));
    EXPECT_TRUE(window.inboxList()->isVisible());
    EXPECT_TRUE(page->sessionDetailView()->isVisible());
    EXPECT_EQ(page->splitContainerView1()->width(), 180);
    EXPECT_EQ(page->splitContainerView2()->geometry().right() + 1, 501);
    EXPECT_GE(page->splitContainerView3()->width(), 600);

    // The interim list takes the shell's models, dropping the one before.
    auto* first = new QStringListModel(QStringList{"a"});
    QPointer<QStringListModel> watch(first);
    window.setInboxModel(first);
    EXPECT_EQ(window.inboxList()->model(), first);
    EXPECT_EQ(window.inboxList()->currentIndex().row(), 0);
    window.setInboxModel(new QStringListModel(QStringList{"b", "c"}));
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(window.inboxList()->model()->rowCount(), 2);

    // A mail made current in the list shows in the reading pane.
    auto* mails = new QStandardItemModel;
    for (const char* subject : {"Plan", "Budget"}) {
        WANMutableMail mail;
        mail.setSubject(QString::fromUtf8(subject));
        auto* item = new QStandardItem;
        item->setData(QVariant::fromValue<WANMail>(mail), bridge::ACDItemModel::ObjectRole);
        mails->appendRow(item);
    }
    window.setInboxModel(mails);
    auto* reader = qobject_cast<QLabel*>(page->sessionDetailView());
    ASSERT_TRUE(reader);
    EXPECT_EQ(window.inboxList()->currentIndex().row(), 0);
    EXPECT_EQ(reader->text(), "Plan");
    window.inboxList()->setCurrentIndex(mails->index(1, 0));
    EXPECT_EQ(reader->text(), "Budget");
}

TEST_F(MainWindowMailPage, TheHeadersFolderButtonSwitchesTheSidebar) {
    biz::MainWindow window(QStringLiteral("ann@corp.example"), settings, store);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    KVMMailPageViewController* page = window.mailPage();
    auto* header = page->splitContainerView2()->findChild<KVMSessionHeaderView*>();
    ASSERT_TRUE(header);
    EXPECT_FALSE(header->isFolderlistFolded());
    QTest::mouseClick(header->folderListShowButton(), Qt::LeftButton);
    EXPECT_EQ(page->showMode(), 1u);
    EXPECT_TRUE(header->isFolderlistFolded());
    EXPECT_EQ(page->shownView(0), page->simpleMailFolderView());
    QTest::mouseClick(header->folderListShowButton(), Qt::LeftButton);
    EXPECT_EQ(page->showMode(), 0u);
    EXPECT_FALSE(header->isFolderlistFolded());
    EXPECT_EQ(page->shownView(0), page->folderView());
}

TEST_F(MainWindowMailPage, TheRefreshButtonRestsUntilThePageReportsTheEnd) {
    biz::MainWindow window(QStringLiteral("ann@corp.example"), settings, store);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QAbstractButton* refresh = window.refreshButton();
    refresh->click();
    EXPECT_FALSE(refresh->isEnabled());
    // No folder chosen: the page ends after 3 s.
    clock->advance(2999);
    EXPECT_FALSE(refresh->isEnabled());
    clock->advance(1);
    EXPECT_TRUE(refresh->isEnabled());

    // A folder chosen but no mail module to ask: the refresh still ends,
    // a second after the missing answer.
    WANMutableFolder folder;
    folder.setName(QStringLiteral("Inbox"));
    folder.setFolderID(QStringLiteral("1"));
    window.mailPage()->folderViewController()->setSelectedFolder(folder);
    ASSERT_FALSE(window.mailPage()->currentFolder().isNull());
    refresh->click();
    EXPECT_FALSE(refresh->isEnabled());
    clock->advance(999);
    EXPECT_FALSE(refresh->isEnabled());
    clock->advance(1);
    EXPECT_TRUE(refresh->isEnabled());
}

TEST_F(MainWindowMailPage, ComposeGoesThroughTheWindowsPageRouter) {
    biz::MainWindow window(QStringLiteral("ann@corp.example"), settings, store);
    biz::UrlRouter urls;
    int composed = 0;
    biz::PageRouter::Editors editors;
    editors.compose = [&] { ++composed; };
    window.setPageRouter(std::make_unique<biz::PageRouter>(editors, urls));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    KVMMailPageViewController* page = window.mailPage();
    QTest::mouseClick(page->folderView()->composeButton(), Qt::LeftButton);
    EXPECT_EQ(composed, 1);
    page->onCreateNew();
    EXPECT_EQ(composed, 2);
    page->toggleFolderList();
    QTest::mouseClick(page->simpleMailFolderView()->composeButton(), Qt::LeftButton);
    EXPECT_EQ(composed, 3);
}

TEST_F(MainWindowMailPage, APluggedSessionListTakesTheMiddleColumn) {
    mailsession::MailPageSeams seams;
    QPointer<QWidget> made;
    seams.sessionList = [&](const mailsession::SessionListHooks&, QWidget* parent) {
        made = new QWidget(parent);
        return made.data();
    };
    biz::MainWindow window(QStringLiteral("ann@corp.example"), settings, store, nullptr, std::move(seams));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(made);
    EXPECT_EQ(window.mailPage()->shownView(1), made.data());
    EXPECT_EQ(window.inboxList(), nullptr);
    window.setInboxModel(new QStringListModel(QStringList{"a"}));  // dropped
}

}  // namespace
