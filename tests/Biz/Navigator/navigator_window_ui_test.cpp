// The navigator window offscreen on a clock the test moves: the column and
// the mail page's panes at their default widths, pages that keep their
// panes, the navigation keys on the buttons, a divider move written a
// second later, the hover window beside the new-item button, the send
// display through one mail, and the developer menus' form switch.
#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QProgressBar>
#include <QSplitter>
#include <QTemporaryDir>
#include <QMenu>
#include <QTest>
#include <QThreadPool>
#include <algorithm>
#include <mutex>

#include "Biz/App/main_window.h"
#include "Biz/Navigator/Window/navigator_window.h"
#include "Biz/Navigator/Window/navigator_overlay_view.h"
#include "Biz/Navigator/Window/new_hover_window.h"
#include "UI/Calendar/Page/calendar_outline.h"
#include "UI/Calendar/Shared/calendar_view_date.h"
#include "Infrastructure/Shell/notification_bus.h"
#include "Infrastructure/Shell/ui_setting_center.h"
#include "UI/Components/Common/kvm_button1.h"
#include "bridge/mail/wan_mail_module.h"
#include "Infrastructure/Category/unset_seam.h"
#include "Infrastructure/Category/nsobject_kvm_view_date.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "tests/UI/ui_test_app.h"

namespace {

using biz::NavigatorPages;
using biz::NavigatorWindow;
using Pane = biz::NavigatorView::Pane;

class NavigatorWindowTest : public ::testing::Test {
protected:
    NavigatorWindowTest() { kvm::setUiClock(clock); }
    ~NavigatorWindowTest() override {
        window.reset();
        // The windows' kept frames (the navigator's and the hover window's)
        // open no later test's window.
        QSettings& defaults = kvm::defaults::standardUserDefaults();
        for (const QString& key : defaults.allKeys()) {
            if (key.startsWith(QStringLiteral("quenrak_window_state_"))) defaults.remove(key);
        }
        kvm::setUiClock(nullptr);
    }

    NavigatorWindow& open() {
        settings.loadAllSetting();
        NavigatorWindow::Hooks hooks;
        hooks.composeMail = [this] { asked << "compose"; };
        hooks.newEvent = [this] { asked << "event"; };
        hooks.newContact = [this] { asked << "contact"; };
        hooks.feedback = [this] { asked << "feedback"; };
        hooks.makePane = makePane;
        hooks.refreshCalendars = [this] { ++calendarRefreshes; };
        window = std::make_unique<NavigatorWindow>("demo@quenrak.test", settings, store, std::move(hooks));
        window->show();
        clock->advance(0);
        QCoreApplication::processEvents();
        return *window;
    }
    QList<int> paneSizes() const {
        QList<int> sizes = window->splitter()->sizes();
        sizes.removeFirst();
        return sizes;
    }

    quenrak::test::UiAppFirst app;
    std::shared_ptr<kvm::ManualUiClock> clock = std::make_shared<kvm::ManualUiClock>();
    QTemporaryDir dir;
    std::shared_ptr<QSettings> store =
        std::make_shared<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    biz::UISettingCenter settings{store, QStringLiteral("60")};
    std::unique_ptr<NavigatorWindow> window;
    QStringList asked;
    int calendarRefreshes = 0;
    std::function<QWidget*(Pane)> makePane;
};

TEST_F(NavigatorWindowTest, OpensOnTheMailPageWithTheColumnFirstAndTheDefaultWidths) {
    NavigatorWindow& w = open();
    ASSERT_EQ(w.splitter()->count(), 4);
    EXPECT_EQ(w.splitter()->widget(0)->objectName(), "navigatorColumn");
    EXPECT_EQ(w.splitter()->widget(1), w.pane(Pane::MailFolders));
    EXPECT_EQ(w.splitter()->widget(3), w.pane(Pane::MailReader));
    EXPECT_EQ(paneSizes(), (QList<int>{160, 300, 560}));
    EXPECT_TRUE(w.pageButton(0)->isChecked());
    EXPECT_FALSE(w.pageButton(3)->isVisible());
    EXPECT_EQ(store->value(NavigatorPages::kCurrentPageKey).toString(), "0");
    // Only the folder list may fold; the column never.
    EXPECT_FALSE(w.splitter()->isCollapsible(0));
    EXPECT_TRUE(w.splitter()->isCollapsible(1));
    EXPECT_FALSE(w.splitter()->isCollapsible(3));
    // The navigation keys, written for a first start, are on the buttons.
    EXPECT_EQ(w.newItemButton()->shortcut(), QKeySequence("Ctrl+N"));
    EXPECT_EQ(w.searchButton()->shortcut(), QKeySequence("Ctrl+F"));
    EXPECT_EQ(w.pageButton(0)->shortcut(), QKeySequence("Ctrl+1"));
    EXPECT_EQ(w.pageButton(1)->shortcut(), QKeySequence("Ctrl+2"));
    EXPECT_EQ(w.pageButton(2)->shortcut(), QKeySequence("Ctrl+3"));
}

TEST_F(NavigatorWindowTest, PagesSwapTheirPanesAndComeBackWithTheSameOnes) {
    NavigatorWindow& w = open();
    QWidget* mailList = w.pane(Pane::MailSessions);
    w.pageButton(1)->click();
    clock->advance(0);
    ASSERT_EQ(w.splitter()->count(), 3);
    EXPECT_EQ(w.splitter()->widget(2), w.pane(Pane::CalendarDetail));
    EXPECT_TRUE(w.pageButton(1)->isChecked());
    EXPECT_FALSE(w.pageButton(0)->isChecked());
    EXPECT_FALSE(mailList->isVisible());
    EXPECT_EQ(store->value(NavigatorPages::kCurrentPageKey).toString(), "1");
    w.pageButton(2)->click();
    EXPECT_EQ(w.splitter()->count(), 4);
    w.pageButton(0)->click();
    EXPECT_EQ(w.splitter()->widget(2), mailList);
    EXPECT_TRUE(mailList->isVisible());
    // The new-item button opens what the page makes.
    w.newItemButton()->click();
    w.pageButton(2)->click();
    w.newItemButton()->click();
    EXPECT_EQ(asked, (QStringList{"compose", "contact"}));
}

TEST_F(NavigatorWindowTest, TheCalendarPageShowsThePanesTheProgramMakes) {
    QList<Pane> made;
    makePane = [&](Pane pane) -> QWidget* {
        if (pane != Pane::CalendarFolders && pane != Pane::CalendarDetail) return nullptr;
        made << pane;
        auto* widget = new QWidget;
        widget->setAccessibleName(pane == Pane::CalendarFolders ? "folders" : "detail");
        return widget;
    };
    NavigatorWindow& w = open();
    w.pageButton(1)->click();
    clock->advance(0);
    ASSERT_EQ(w.splitter()->count(), 3);
    EXPECT_EQ(w.splitter()->widget(1)->accessibleName(), "folders");
    EXPECT_EQ(w.splitter()->widget(2)->accessibleName(), "detail");
    w.pageButton(0)->click();
    w.pageButton(1)->click();
    EXPECT_EQ(made, (QList<Pane>{Pane::CalendarFolders, Pane::CalendarDetail}))
        << "made once and kept";
    // The outline, white with its two views, is the window's at width 0,
    // and the page shows only its two panes.
    calendarui::KVMCalendarOutlineViewController* outline = w.calendarOutline();
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->width(), 0);
    EXPECT_EQ(outline->maximumWidth(), 0);
    EXPECT_FALSE(outline->isVisible());
    EXPECT_EQ(outline->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_NE(outline->wallPaperView(), nullptr);
    EXPECT_NE(outline->thumbnailView(), nullptr);
    EXPECT_EQ(w.splitter()->indexOf(outline), -1);
}

// Each showing of the calendar page fetches its folders again; other pages
// fetch nothing.
TEST_F(NavigatorWindowTest, EachShowingOfTheCalendarPageRefreshesItsFolders) {
    NavigatorWindow& w = open();
    EXPECT_EQ(calendarRefreshes, 0);
    w.pageButton(1)->click();
    w.pageButton(2)->click();
    w.pageButton(1)->click();
    EXPECT_EQ(calendarRefreshes, 2);
}

// The session list's folder-list button folds the folder pane to nothing by
// its divider and brings it back 160 pixels wide; the list keeps its width.
TEST_F(NavigatorWindowTest, TheFolderListButtonFoldsTheFolderPaneByItsDivider) {
    NavigatorWindow& w = open();
    w.resize(1400, 700);
    QCoreApplication::processEvents();
    const QList<int> before = paneSizes();
    ASSERT_EQ(before.size(), 3);
    EXPECT_FALSE(w.isFolderPaneCollapsed());
    w.toggleFolderPane();
    EXPECT_TRUE(w.isFolderPaneCollapsed());
    EXPECT_EQ(paneSizes()[0], 0);
    EXPECT_EQ(paneSizes()[1], before[1]);
    w.toggleFolderPane();
    EXPECT_FALSE(w.isFolderPaneCollapsed());
    EXPECT_EQ(paneSizes()[0], NavigatorWindow::kFolderPaneWidth);
    EXPECT_EQ(paneSizes()[1], before[1]);
    // A page without a folder pane has nothing to fold.
    w.pages().showPage(NavigatorPages::WebContacts);
    w.toggleFolderPane();
    EXPECT_FALSE(w.isFolderPaneCollapsed());
}

// The list emptied gives the reading pane back the detail; a calendar
// result chosen elsewhere shows the calendar page on the event's day.
TEST_F(NavigatorWindowTest, TheWindowAnswersTheEmptiedListAndACalendarResult) {
    settings.setCalendarHelperEnable(true);
    NavigatorWindow& w = open();
    NavigatorPages::Session invitation;
    invitation.bizType = 1;
    invitation.sessionId = QStringLiteral("s1");
    w.pages().sessionSelected(&invitation);
    ASSERT_EQ(w.pages().mailDetailShowType(), 1);
    biz::NotificationBus::shared().post(QStringLiteral("kMailNotificationSessionListEmpty"));
    EXPECT_EQ(w.pages().mailDetailShowType(), 0);
    EXPECT_EQ(w.splitter()->widget(3), w.pane(Pane::MailReader));

    WANMutableCalendarEvent event;
    const QDateTime start(QDate(2026, 5, 14), QTime(15, 30));
    event.setStartTime(start.toSecsSinceEpoch());
    biz::NotificationBus::shared().post(QStringLiteral("KVMSpotlightEventClick"),
                                        {{QStringLiteral("event"), QVariant::fromValue<WANCalendarEvent>(event)}});
    EXPECT_EQ(w.pages().current(), NavigatorPages::Calendar);
    EXPECT_EQ(calendarui::KVMCalendarNotificationManager::sharedInstance().currentViewDate(),
              calendarui::startOfDay(start));
}

// A pane the program does not make is a fault of its wiring: reported by
// name, and the pane stays empty rather than showing a stand-in.
TEST_F(NavigatorWindowTest, APaneTheProgramDoesNotMakeIsReportedAndLeftEmpty) {
    makePane = [](Pane pane) -> QWidget* {
        if (pane != Pane::MailFolders) return nullptr;
        auto* made = new QLabel(QStringLiteral("folders"));
        return made;
    };
    NavigatorWindow& w = open();
    EXPECT_EQ(qobject_cast<QLabel*>(w.pane(Pane::MailFolders))->text(), "folders");
    for (Pane pane : {Pane::MailSessions, Pane::MailReader, Pane::MailInvitations, Pane::WebContacts}) {
        QWidget* empty = w.pane(pane);
        ASSERT_TRUE(empty) << int(pane);
        EXPECT_TRUE(empty->findChildren<QWidget*>().isEmpty()) << int(pane);
        EXPECT_EQ(qobject_cast<QLabel*>(empty), nullptr) << int(pane);
    }
    EXPECT_TRUE(kvm::unsetSeamReported("NavigatorWindow::Hooks::makePane"));
}

TEST_F(NavigatorWindowTest, ADividerMoveIsWrittenASecondLaterAndReopensThere) {
    NavigatorWindow& w = open();
    w.resize(1300, 640);  // room past the panes' minimums
    QCoreApplication::processEvents();
    QList<int> sizes = w.splitter()->sizes();
    sizes[1] = 200;
    sizes[2] = 340;
    w.splitter()->setSizes(sizes);
    w.pages().panesResized();
    clock->advance(999);
    EXPECT_FALSE(store->contains("kKVMMainWindowMailFolderViewWidth"));
    clock->advance(1);
    EXPECT_EQ(store->value("kKVMMainWindowMailFolderViewWidth").toDouble(), 200);
    EXPECT_EQ(store->value("kKVMMainWindowMailSessionViewWidth").toDouble(), 340);

    window.reset();
    NavigatorWindow& again = open();
    EXPECT_EQ(again.splitter()->sizes().mid(1, 2), (QList<int>{200, 340}));
    EXPECT_GE(again.width(), 64 + 200 + 340 + 560);
}

TEST_F(NavigatorWindowTest, TheHoverWindowOpensBesideTheNewButtonWithoutTakingTheFocus) {
    NavigatorWindow& w = open();
    EXPECT_EQ(w.hoverWindow(), nullptr);
    w.mouseDidEntered(w.newItemButton());
    biz::NewHoverWindow* hover = w.hoverWindow();
    ASSERT_NE(hover, nullptr);
    EXPECT_TRUE(hover->isVisible());
    EXPECT_TRUE(hover->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(hover->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    const QRect button(w.newItemButton()->mapToGlobal(QPoint(0, 0)), w.newItemButton()->size());
    EXPECT_EQ(hover->pos(), biz::NewHover::origin(button, hover->size()));
    // Clear around its rounded panel: a corner shows what lies below.
    EXPECT_TRUE(hover->testAttribute(Qt::WA_TranslucentBackground));
    const QImage shown = hover->grab().toImage();
    EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(shown.pixel(shown.width() / 2, shown.height() / 2)), 255);

    // The highlight follows the pointer; an edge leaves it where it was.
    const QRect event = hover->button(biz::NewHover::NewEvent)->geometry();
    hover->pointerMoved(event.center().y());
    EXPECT_EQ(hover->highlight()->y(), event.top());
    hover->pointerMoved(hover->button(biz::NewHover::NewContact)->geometry().top());
    EXPECT_EQ(hover->highlight()->y(), event.top());

    // Its mail action: the compose seam, the page unchanged, the window
    // closed.
    hover->button(biz::NewHover::NewMail)->click();
    EXPECT_EQ(asked, QStringList{"compose"});
    EXPECT_FALSE(hover->isVisible());
    EXPECT_EQ(w.pages().current(), quint64(NavigatorPages::Mail));
    w.mouseDidEntered(w.newItemButton());
    EXPECT_EQ(w.hoverWindow(), hover);  // the same window again
    EXPECT_TRUE(hover->isVisible());
}

// Each move over one of the hover window's buttons writes which one to the
// log ("mai" as the log has always read); a move on an edge writes nothing.
QStringList hoverLines;
void keepHoverLine(QtMsgType, const QMessageLogContext& context, const QString& text) {
    if (context.category && QLatin1String(context.category) == QLatin1String("quenrak.navigator.hover"))
        hoverLines << text;
}

TEST_F(NavigatorWindowTest, TheHoverWindowLogsTheButtonUnderThePointer) {
    NavigatorWindow& w = open();
    w.mouseDidEntered(w.newItemButton());
    biz::NewHoverWindow* hover = w.hoverWindow();
    ASSERT_NE(hover, nullptr);
    QLoggingCategory::setFilterRules(QStringLiteral("quenrak.navigator.hover.debug=true"));
    hoverLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepHoverLine);
    for (auto action : {biz::NewHover::NewMail, biz::NewHover::NewEvent, biz::NewHover::NewContact})
        hover->pointerMoved(hover->button(action)->geometry().center().y());
    hover->pointerMoved(hover->button(biz::NewHover::NewMail)->geometry().top());
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    EXPECT_EQ(hoverLines, (QStringList{"on mai button", "on calendar button", "on contact button"}));
}

// The marker beside the mail button: made hidden, 4 x 30 in the navigator's
// blue, at the window's left edge level with the mail button's top.
TEST_F(NavigatorWindowTest, TheOverlayMarkerIsHiddenBesideTheMailButton) {
    NavigatorWindow& w = open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QWidget* marker = w.overlayView();
    ASSERT_NE(marker, nullptr);
    EXPECT_FALSE(marker->isVisible());
    EXPECT_EQ(marker->size(), QSize(4, 30));
    EXPECT_EQ(marker->palette().color(QPalette::Window), QColor(0x35, 0x80, 0xDF));
    EXPECT_EQ(marker->mapTo(&w, QPoint(0, 0)).y(), w.pageButton(0)->mapTo(&w, QPoint(0, 0)).y());
    EXPECT_EQ(marker->mapTo(&w, QPoint(0, 0)).x(), w.centralWidget()->mapTo(&w, QPoint(0, 0)).x());
    // It follows the button when the window's height changes its place.
    w.resize(w.width(), w.height() + 120);
    QCoreApplication::processEvents();
    EXPECT_EQ(marker->mapTo(&w, QPoint(0, 0)).y(), w.pageButton(0)->mapTo(&w, QPoint(0, 0)).y());
}

TEST_F(NavigatorWindowTest, TheSendDisplayCountsAndFadesOutAfterTheBatch) {
    NavigatorWindow& w = open();
    EXPECT_FALSE(w.sendProgress()->isVisible());
    w.sendListener()->onMailSendProgressUpdate("m1", 30, 100, 2, 5);
    EXPECT_TRUE(w.sendProgress()->isVisible());
    EXPECT_EQ(w.sendProgress()->value(), 30);
    EXPECT_EQ(w.sendLabel()->text(), "(3/5)Sending");
    w.sendListener()->onMailSendComplete("m5", false, 4, 5);
    EXPECT_EQ(w.sendLabel()->text(), "Mail sent");
    clock->advance(3000);
    EXPECT_TRUE(w.sendProgress()->isVisible());  // fading
    clock->advance(1100);
    EXPECT_FALSE(w.sendProgress()->isVisible());
    EXPECT_FALSE(w.sendLabel()->isVisible());
}

TEST_F(NavigatorWindowTest, TheDebugKeyShowsAndHidesTheDeveloperMenu) {
    NavigatorWindow& w = open();
    const auto inMenuBar = [&] { return w.menuBar()->actions().contains(w.developerMenu()->menuAction()); };
    EXPECT_FALSE(inMenuBar());
    const int menus = w.menuBar()->actions().size();
    w.toggleDebug();
    EXPECT_TRUE(inMenuBar());
    // Before the menu bar's last menu.
    EXPECT_EQ(w.menuBar()->actions().indexOf(w.developerMenu()->menuAction()), menus - 1);
    EXPECT_TRUE(w.navigatorFormAction()->isChecked());
    w.toggleDebug();
    EXPECT_FALSE(inMenuBar());
}

// The analytics sink hears the navigator's clicks by their track keys: the
// page, new-item and search buttons, and a new item as a click of its
// page's button, also one made from the hover window; the help button's
// click is not reported.
TEST_F(NavigatorWindowTest, TheNavigatorsClicksReachTheAnalyticsByTheirTrackKeys) {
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
    NavigatorWindow& w = open();
    w.pageButton(1)->click();
    w.newItemButton()->click();
    w.pageButton(0)->click();
    // The hover window's three buttons, on the mail page.
    for (const auto action : {biz::NewHover::NewMail, biz::NewHover::NewEvent, biz::NewHover::NewContact}) {
        w.mouseDidEntered(w.newItemButton());
        ASSERT_NE(w.hoverWindow(), nullptr);
        w.hoverWindow()->button(action)->click();
    }
    const QStringList expected{"CalendarNavButton", "NewNavButton", "CalendarNavButton", "MailNavButton",
                               "MailNavButton",     "CalendarNavButton", "ContactNavButton"};
    EXPECT_TRUE(QTest::qWaitFor([&] { return sink->taken().size() >= expected.size(); }, 5000));
    QThreadPool::globalInstance()->waitForDone();
    QStringList heard = sink->taken();
    // Sent from the pool: in any order.
    std::sort(heard.begin(), heard.end());
    QStringList sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(heard, sorted);
    EXPECT_EQ(asked, (QStringList{"event", "compose", "event", "contact"}));
    kvm::setAnalytics(nullptr);
}

// The help button pops up a menu of exactly its two entries, the hot keys
// and the feedback; the web-mail and help pages are commands of the menu
// bar's Help menu.
TEST_F(NavigatorWindowTest, TheHelpPopUpHoldsItsTwoEntries) {
    NavigatorWindow& w = open();
    w.helpButton()->click();
    QMenu* shown = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QMenu* menu : w.findChildren<QMenu*>()) {
            if (menu->isVisible() && menu->title() == QStringLiteral("Contextual Menu")) shown = menu;
        }
        return shown != nullptr;
    }, 2000));
    QStringList entries;
    for (QAction* action : shown->actions()) entries << action->text();
    EXPECT_EQ(entries, (QStringList{NavigatorPages::text("nav.help.hotkeys"), NavigatorPages::text("nav.help.feedback")}));
    shown->actions().at(1)->trigger();
    EXPECT_EQ(asked, QStringList{"feedback"});
    shown->close();
}

TEST_F(NavigatorWindowTest, EachFormsDeveloperMenuAsksForTheOtherForm) {
    NavigatorWindow& w = open();
    QList<bool> asked;
    QObject::connect(&w, &NavigatorWindow::formSwitchRequested, [&](bool navigator) { asked << navigator; });
    biz::MainWindow skeleton(QStringLiteral("demo@quenrak.test"), settings, store);
    QObject::connect(&skeleton, &biz::MainWindow::formSwitchRequested, [&](bool navigator) { asked << navigator; });
    EXPECT_FALSE(skeleton.navigatorFormAction()->isChecked());
    skeleton.navigatorFormAction()->trigger();
    w.navigatorFormAction()->trigger();
    EXPECT_EQ(asked, (QList<bool>{true, false}));
}

}  // namespace
