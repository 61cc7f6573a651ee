// The main window's mail page, offscreen and without an account: the three
// columns and their first widths, the session list the shell plugs in (its
// header's folder-list button and filter button wired to the page), the
// reading pane showing the announced subject, the refresh button turning
// until the page reports the end (its glyph darker under the pointer), the
// docker's page icons, the window's frame kept, compose through the window's page
// router, another plugged-in widget in the middle, and Search Mail List
// going to the list's search field beside Find's quick search.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QListView>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <mutex>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include "Biz/App/main_window.h"
#include "Biz/Windows/quick_search_window.h"
#include "Infrastructure/Shell/page_router.h"
#include "Infrastructure/Shell/ui_setting_center.h"
#include "UI/Components/Common/kvm_button1.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Components/Common/nsview_wanex.h"
#include "UI/Components/Zorvel/H5/kv_web_contact_view_controller.h"
#include "Infrastructure/Category/nsobject_kvm_view_date.h"
#include "UI/Mail/Session/compact_folder_list_view.h"
#include "UI/Mail/Session/folder_sidebar_view.h"
#include "UI/Mail/Session/mail_page_controller.h"
#include "Infrastructure/Shell/notification_bus.h"
#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/ui_env.h"
#include "Infrastructure/Category/unset_seam.h"
#include "UI/Mail/Session/session_filter_view.h"
#include "UI/Mail/Session/session_header_view.h"
#include "UI/Mail/Session/session_list_controller.h"
#include "bridge/foundation/acd_item_model.h"
#include "tests/UI/Mail/Session/reading_pane_label.h"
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
    // The session list the shell plugs in, without an account: no rows.
    mailsession::MailPageSeams sessionListSeams() {
        mailsession::MailPageSeams seams;
        seams.sessionList = [this](const mailsession::SessionListHooks& hooks, QWidget* parent) {
            return biz::makeSessionList(WANAccount(), &settings, hooks, parent);
        };
        seams.readingPane = [](QWidget* parent) { return mailsession::test::makeSubjectReadingPane(parent); };
        return seams;
    }
};

TEST_F(MainWindowMailPage, ShowsThreeColumnsWithTheSessionListInTheMiddle) {
    biz::MainWindow window(QStringLiteral("ann@corp.example"), settings, store, nullptr, sessionListSeams());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    KVMMailPageViewController* page = window.mailPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(window.currentPage(), page);
    EXPECT_EQ(page->delegate(), &window);
    EXPECT_EQ(page->shownView(0), page->folderView());
    EXPECT_EQ(window.folderList(), page->folderView()->list());
    kvm::KVMMailSessionViewController* list = window.sessionList();
    ASSERT_TRUE(list);
    EXPECT_EQ(page->shownView(1), list);
    EXPECT_TRUE(list->sessionTableView()->isVisible());
    ASSERT_TRUE(list->sessionHeaderView());
    EXPECT_TRUE(within(list->sessionHeaderView(), list->headerStrip()));
    EXPECT_TRUE(page->sessionDetailView()->isVisible());
    EXPECT_EQ(page->splitContainerView1()->width(), 180);
    EXPECT_EQ(page->splitContainerView2()->geometry().right() + 1, 501);
    EXPECT_GE(page->splitContainerView3()->width(), mailsession::MailPageController::kRightMinWidth);
    // The list names no folder until the sidebar chooses one.
    EXPECT_EQ(list->sessionHeaderView()->searchField()->placeholderText(),
              kvm::localized(QStringLiteral("mail.session.seach")));

    // What the list announces shows in the reading pane.
    auto* reader = qobject_cast<QLabel*>(page->sessionDetailView());
    ASSERT_TRUE(reader);
    WANMutableMail mail;
    mail.setSubject(QStringLiteral("Plan"));
    biz::NotificationBus::shared().post(QString::fromLatin1(kvm::kSessionSelected),
                                        {{QStringLiteral("mail"), QVariant::fromValue<WANMail>(mail)},
                                         {QStringLiteral("shouldShowSession"), true}});
    EXPECT_EQ(reader->text(), "Plan");
}

TEST_F(MainWindowMailPage, WithoutASessionListTheMiddleColumnIsAStandIn) {
    biz::MainWindow window(QStringLiteral("ann@corp.example"), settings, store);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.sessionList(), nullptr);
    EXPECT_TRUE(window.mailPage()->shownView(1));
    EXPECT_EQ(window.mailPage()->splitContainerView2()->geometry().right() + 1, 501);
    // Columns the program did not plug in are its wiring's fault, logged.
    EXPECT_TRUE(window.mailPage()->sessionDetailView());
    EXPECT_TRUE(kvm::unsetSeamReported("MailPageSeams::sessionList"));
    EXPECT_TRUE(kvm::unsetSeamReported("MailPageSeams::readingPane"));
}

TEST_F(MainWindowMailPage, TheHeadersFolderButtonSwitchesTheSidebar) {
    biz::MainWindow window(QStringLiteral("ann@corp.example"), settings, store, nullptr, sessionListSeams());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    KVMMailPageViewController* page = window.mailPage();
    ASSERT_TRUE(window.sessionList());
    KVMSessionHeaderView* header = window.sessionList()->sessionHeaderView();
    ASSERT_TRUE(header);
    EXPECT_FALSE(header->isFolderlistFolded());
    EXPECT_TRUE(window.sessionList()->canDragSessionBlock());
    QTest::mouseClick(header->folderListShowButton(), Qt::LeftButton);
    EXPECT_EQ(page->showMode(), 1u);
    EXPECT_TRUE(header->isFolderlistFolded());
    EXPECT_EQ(page->shownView(0), page->simpleMailFolderView());
    EXPECT_FALSE(window.sessionList()->canDragSessionBlock());
    QTest::mouseClick(header->folderListShowButton(), Qt::LeftButton);
    EXPECT_EQ(page->showMode(), 0u);
    EXPECT_FALSE(header->isFolderlistFolded());
    EXPECT_EQ(page->shownView(0), page->folderView());

    // The page switched by other means: the header follows when the list
    // is shown again.
    page->toggleFolderList();
    window.sessionList()->hide();
    window.sessionList()->show();
    EXPECT_TRUE(header->isFolderlistFolded());
}

TEST_F(MainWindowMailPage, TheFilterButtonOpensTheFilterListBelowTheHeader) {
    biz::MainWindow window(QStringLiteral("ann@corp.example"), settings, store, nullptr, sessionListSeams());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    kvm::KVMMailSessionViewController* list = window.sessionList();
    ASSERT_TRUE(list);
    KVMSessionHeaderView* header = list->sessionHeaderView();
    QTest::mouseClick(header->filterButton(), Qt::LeftButton);
    KVMSessionFilterView* filter = list->filterView();
    EXPECT_TRUE(filter->isVisible());
    EXPECT_EQ(filter->geometry(), QRect(9, 66, 116, 62));
    EXPECT_EQ(filter->parentWidget(), list);
    // Over the rows, not under them.
    QWidget* atCentre = list->childAt(filter->geometry().center());
    EXPECT_TRUE(atCentre == filter || filter->isAncestorOf(atCentre));
    QTest::mouseClick(header->filterButton(), Qt::LeftButton);
    EXPECT_FALSE(filter->isVisible());
    QTest::mouseClick(header->filterButton(), Qt::LeftButton);
    filter->chooseRow(1);
    EXPECT_FALSE(filter->isVisible());
    EXPECT_EQ(header->filterButton()->text(), kvm::localized(QStringLiteral("mail.filter.unread")));
    EXPECT_EQ(list->currentFilterType(), 1);
}

// The darkest grey the button paints: its glyph's colour.
int glyphGrey(QWidget* button) {
    const QImage image = button->grab().toImage();
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255) darkest = std::min(darkest, qGray(image.pixel(x, y)));
    return darkest;
}

TEST_F(MainWindowMailPage, TheRefreshButtonTurnsUntilThePageReportsTheEndOrAnotherPageIsShown) {
    biz::MainWindow window(QStringLiteral("ann@corp.example"), settings, store);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QAbstractButton* refresh = window.refreshButton();
    EXPECT_EQ(glyphGrey(refresh), 174);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(refresh, &enter);
    EXPECT_EQ(glyphGrey(refresh), 114) << "the pointer over it darkens the glyph";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(refresh, &leave);
    EXPECT_EQ(glyphGrey(refresh), 174);

    refresh->click();
    EXPECT_TRUE(kvm::view::isRotating(refresh));
    EXPECT_TRUE(refresh->isEnabled());
    // No folder chosen: the page ends after 3 s.
    clock->advance(2999);
    EXPECT_TRUE(kvm::view::isRotating(refresh));
    clock->advance(1);
    EXPECT_FALSE(kvm::view::isRotating(refresh));

    // A folder chosen but no mail module to ask: the refresh still ends,
    // a second after the missing answer.
    WANMutableFolder folder;
    folder.setName(QStringLiteral("Inbox"));
    folder.setFolderID(QStringLiteral("1"));
    window.mailPage()->folderViewController()->setSelectedFolder(folder);
    ASSERT_FALSE(window.mailPage()->currentFolder().isNull());
    refresh->click();
    EXPECT_TRUE(kvm::view::isRotating(refresh));
    clock->advance(999);
    EXPECT_TRUE(kvm::view::isRotating(refresh));
    clock->advance(1);
    EXPECT_FALSE(kvm::view::isRotating(refresh));

    // Another page shown stops it at once.
    refresh->click();
    ASSERT_TRUE(kvm::view::isRotating(refresh));
    window.pages().pressPage(biz::SkeletonPages::Calendar);
    EXPECT_FALSE(kvm::view::isRotating(refresh));
    clock->advance(3000);
    window.pages().pressPage(biz::SkeletonPages::Mail);
}

// Each docker button shows its page's own icons, grey when off and red when
// on, at 32 pixels; the contacts page's before the page itself is made.
TEST_F(MainWindowMailPage, TheDockerButtonsShowTheirPagesIcons) {
    biz::MainWindow window(QStringLiteral("ann@corp.example"), settings, store);
    const auto image = [](const QIcon& icon, QIcon::State state) {
        return icon.pixmap(32, 32, QIcon::Normal, state).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    struct Case {
        int page;
        QIcon normal;
        QIcon highlighted;
    };
    const Case cases[] = {
        {biz::SkeletonPages::Mail, window.mailPage()->normalIcon(), window.mailPage()->highlightedIcon()},
        {biz::SkeletonPages::Contacts, zorvel::KVWebContactViewController::dockerIcon(false),
         zorvel::KVWebContactViewController::dockerIcon(true)},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.page);
        QAbstractButton* button = window.dockerButton(one.page);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->iconSize(), QSize(32, 32));
        EXPECT_EQ(image(button->icon(), QIcon::Off), image(one.normal, QIcon::Off));
        EXPECT_EQ(image(button->icon(), QIcon::On), image(one.highlighted, QIcon::Off));
        EXPECT_NE(image(button->icon(), QIcon::Off), image(button->icon(), QIcon::On));
    }
}

// The window comes back with the frame it had when it was last hidden.
TEST_F(MainWindowMailPage, TheWindowsFrameIsKeptAcrossWindows) {
    QSettings& defaults = kvm::defaults::standardUserDefaults();
    const QString key = QString::fromLatin1("quenrak_window_state_KVMSkeletonWindowController");
    defaults.remove(key);
    QRect kept;
    {
        biz::MainWindow window(QStringLiteral("ann@corp.example"), settings, store);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.setGeometry(window.geometry().adjusted(10, 20, -40, -30));
        kept = window.geometry();
        window.hide();
    }
    EXPECT_FALSE(defaults.value(key).toString().isEmpty());
    // Where it was and as large, not moved by a guess of the window frame.
    biz::MainWindow again(QStringLiteral("ann@corp.example"), settings, store);
    EXPECT_EQ(again.geometry(), kept);
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    again.hide();
    biz::MainWindow third(QStringLiteral("ann@corp.example"), settings, store);
    EXPECT_EQ(third.geometry(), kept);
    defaults.remove(key);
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

// The Window menu's New makes an item of the shown page's kind under the
// key stored for it (the mail page: a new mail); over the calendar's
// placeholder it is not offered, and a key recorded before the start is
// the one it answers to.
TEST_F(MainWindowMailPage, NewMakesAnItemOfTheShownPageUnderItsKey) {
    for (const char* stored : {"", "Ctrl+Shift+K"}) {
        SCOPED_TRACE(stored);
        if (*stored) store->setValue(QStringLiteral("values.HotKey.Nav.New"), QString::fromLatin1(stored));
        const QKeySequence key(*stored ? QString::fromLatin1(stored) : QStringLiteral("Ctrl+N"));
        biz::MainWindow window(QStringLiteral("ann@corp.example"), settings, store);
        biz::UrlRouter urls;
        int composed = 0;
        biz::PageRouter::Editors editors;
        editors.compose = [&] { ++composed; };
        int events = 0;
        editors.newEvent = [&]() -> QObject* {
            ++events;
            return nullptr;
        };
        window.setPageRouter(std::make_unique<biz::PageRouter>(editors, urls));
        window.pages().pressPage(0);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QAction* create = window.newAction();
        ASSERT_NE(create, nullptr);
        EXPECT_EQ(create->shortcut(), key);
        EXPECT_TRUE(create->isEnabled());
        QTest::keySequence(&window, key);
        EXPECT_EQ(composed, 1);
        // Over the calendar's note New makes a new event through the route.
        window.pages().pressPage(1);
        EXPECT_EQ(window.shownPage(), nullptr);
        EXPECT_TRUE(create->isEnabled());
        QTest::keySequence(&window, key);
        EXPECT_EQ(composed, 1);
        EXPECT_EQ(events, 1);
        window.pages().pressPage(0);
        EXPECT_TRUE(create->isEnabled());
        create->trigger();
        EXPECT_EQ(composed, 2);
    }
}

TEST_F(MainWindowMailPage, APluggedWidgetTakesTheMiddleColumn) {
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
    EXPECT_EQ(window.sessionList(), nullptr);
}

}  // namespace

namespace {

// Every stop of the main window's Tab chain draws a mark while it holds
// the keyboard: its picture with the focus differs from the one without.
TEST_F(MainWindowMailPage, EachTabStopShowsAFocusMark) {
    biz::MainWindow window(QStringLiteral("ann@corp.example"), settings, store, nullptr, sessionListSeams());
    window.resize(1200, 760);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QApplication::processEvents();
    QStringList unmarked;
    QList<QWidget*> seen;
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Tab);
        QApplication::processEvents();
        QWidget* focused = QApplication::focusWidget();
        if (!focused || seen.contains(focused)) break;
        seen << focused;
        const QImage marked = focused->grab().toImage();
        focused->clearFocus();
        QApplication::processEvents();
        const QImage plain = focused->grab().toImage();
        focused->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        const QString name = QStringLiteral("%1 \"%2\"").arg(focused->metaObject()->className(),
                                                            focused->accessibleName().isEmpty() ? focused->objectName()
                                                                                                : focused->accessibleName());
        if (marked == plain) unmarked << name;
        if (focused->accessibleName() == QLatin1String("Mail list")) {
            quenrak::test::saveScreenshot(window.grab().toImage(), QStringLiteral("main-window-list-focused.png"));
        }
    }
    // The sidebar's buttons and list, the list's header and the list itself.
    EXPECT_GE(seen.size(), 6);
    EXPECT_TRUE(unmarked.isEmpty()) << unmarked.join(", ").toStdString();
}

}  // namespace

namespace {

// Search Mail List (Ctrl+Shift+F), beside the quick search's Find, puts the
// keyboard in the mail list's own search field, from the list as from the
// folders or another page; Find (Ctrl+F) still opens the quick search from
// the list.
TEST_F(MainWindowMailPage, SearchMailListGoesToTheListsSearchFieldAndFindStillToTheQuickSearch) {
    biz::MainWindow window(QStringLiteral("ann@corp.example"), settings, store, nullptr, sessionListSeams());
    window.setQuickSearchSource([](QObject*) {
        return biz::QuickSearchController::Search(
            [](const QString&, std::function<void(const biz::QuickSearchAnswer&)>) { return std::function<void()>(); });
    });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    kvm::KVMMailSessionViewController* list = window.sessionList();
    ASSERT_TRUE(list);
    QLineEdit* field = list->sessionHeaderView()->searchField();
    QListView* rows = list->sessionTableView();
    const auto press = [&](Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget*>(&window),
                        Qt::Key_F, modifiers);
        QApplication::processEvents();
    };
    const auto quickShown = [&] { return window.quickSearch() && window.quickSearch()->isVisible(); };

    QAction* findInList = nullptr;
    for (QAction* action : window.findChildren<QAction*>()) {
        if (action->text() == kvm::localized(QStringLiteral("mail.session.find"))) findInList = action;
    }
    ASSERT_TRUE(findInList) << "the window offers no Search Mail List";
    EXPECT_EQ(findInList->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));

    const struct {
        const char* from;
        std::function<void()> go;
    } starts[] = {
        {"the list", [&] { rows->setFocus(Qt::MouseFocusReason); }},
        {"the folders", [&] { window.folderList()->setFocus(Qt::MouseFocusReason); }},
        {"the calendar page", [&] { window.pages().pressPage(biz::SkeletonPages::Calendar); }},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.from);
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        start.go();
        QApplication::processEvents();
        press(Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), field) << "the keyboard is not in the list's search field";
        EXPECT_TRUE(field->isVisible());
        EXPECT_FALSE(quickShown()) << "Search Mail List opened the quick search";
    }

    // Find reports its click under "KVMGlobalSearch".
    struct Sink final : kvm::Analytics {
        std::mutex mutex;
        QStringList hits;
        void sendControlHit(const QString& name) override {
            std::lock_guard<std::mutex> lock(mutex);
            hits << name;
        }
        QStringList taken() {
            std::lock_guard<std::mutex> lock(mutex);
            return hits;
        }
    };
    auto sink = std::make_shared<Sink>();
    kvm::setAnalytics(sink);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    rows->setFocus(Qt::MouseFocusReason);
    press(Qt::ControlModifier);
    EXPECT_TRUE(quickShown()) << "Find in the list opened no quick search";
    EXPECT_NE(QApplication::focusWidget(), field);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sink->taken().contains("KVMGlobalSearch"); }, 5000)) << sink->taken().join(',').toStdString();
    kvm::setAnalytics(nullptr);
    window.toggleQuickSearch();
}

// The menus and the header's tips are the strings table's: in a Chinese
// interface they read in Chinese.
TEST_F(MainWindowMailPage, TheMenusAndTheHeaderSpeakTheInterfacesLanguage) {
    kvm::UiEnv chinese = kvm::uiEnv();
    chinese.languages = QStringList{QStringLiteral("zh-Hans")};
    kvm::ScopedUiEnv scoped(chinese);
    biz::MainWindow window(QStringLiteral("ann@corp.example"), settings, store);
    QStringList menus;
    QStringList items;
    for (QAction* menu : window.menuBar()->actions()) {
        menus << menu->text();
        if (menu->menu()) {
            for (QAction* item : menu->menu()->actions()) items << item->text();
        }
    }
    for (const char* title : {"窗口(&W)", "帮助(&H)"}) EXPECT_TRUE(menus.contains(QString::fromUtf8(title))) << title;
    for (const char* item : {"偏好设置…", "登出", "退出", "查找…", "新建", "关闭", "反馈…", "邮件", "日历", "联系人"}) {
        EXPECT_TRUE(items.contains(QString::fromUtf8(item))) << item << " in " << items.join('|').toStdString();
    }
    QStringList tips;
    for (int page = 0; page < 3; ++page) tips << window.dockerButton(page)->toolTip();
    EXPECT_EQ(tips, (QStringList{QString::fromUtf8("邮件"), QString::fromUtf8("日历"), QString::fromUtf8("联系人")}));
    QStringList named;
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) named << button->toolTip();
    EXPECT_TRUE(named.contains(QString::fromUtf8("刷新")));
    EXPECT_TRUE(named.contains(QString::fromUtf8("意见反馈")));
}

}  // namespace
