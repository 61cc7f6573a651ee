// The preferences window and the main window's pages, offscreen: a reset
// shows the reset values but leaves the mail-client box, launch at login
// writes the autostart entry, a key another recorder or a menu item holds
// is refused, the docker and Ctrl+1/2/3 store the page, and a batch's last
// send toasts 3 s after the others, the screens' toast requests show over
// both forms of the main window, the account pane's Sign Out asks the
// program, and the shell's texts come from the tables in each language.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWidgetAction>
#include <QSignalSpy>

#include "Biz/Preferences/desktop_integration.h"
#include "Biz/App/main_window.h"
#include "Biz/App/notification_mode_popup.h"
#include "Biz/App/preferences_window.h"
#include "Biz/App/send_feedback.h"
#include "Biz/App/toast_dispatcher.h"
#include "Biz/Desktop/status_item.h"
#include "Biz/Navigator/Window/navigator_window.h"
#include "Infrastructure/Shell/notification_bus.h"
#include "UI/Components/Common/kvm_main_notify_view.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "Infrastructure/Shell/ui_setting_center.h"
#include "UI/Contacts/contact_editor.h"
#include "UI/Mail/Compose/compose_window.h"
#include "UI/Mail/Compose/default_font_window.h"
#include "Biz/Preferences/interface_language.h"
#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/nsobject_kvm_view_date.h"
#include "Infrastructure/Category/ui_env.h"
#include "tests/Infrastructure/Category/ui_test_env.h"
#include "tests/UI/Components/Zorvel/web_test_app.h"
#include "tests/support/capture_logger.h"

namespace {

class ShellWindowsTest : public ::testing::Test {
protected:
    // The contacts page is a web page: the engine is ready for it.
    quenrak::test::WebAppFirst app;
    QTemporaryDir dir;
    std::shared_ptr<QSettings> store =
        std::make_shared<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    biz::UISettingCenter settings{store, QStringLiteral("60")};
    std::shared_ptr<biz::DesktopIntegration> entries = std::make_shared<biz::DesktopIntegration>(
        biz::DesktopIntegration::Folders{dir.filePath("config"), dir.filePath("data"), {}}, QStringList{"/usr/bin/quenrak"});
    biz::DesktopIntegration& desktop = *entries;
    void SetUp() override {
        settings.loadAllSetting();
        settings.setDesktop(entries);
    }
    std::unique_ptr<biz::PreferencesWindow> makePreferences() {
        return std::make_unique<biz::PreferencesWindow>(settings, store, QStringLiteral("ann@corp.example"),
                                                        QStringLiteral("ann"));
    }
};

// The launch-at-login box waits, greyed, for the desktop's entry, read off
// the GUI thread, then shows it.
TEST_F(ShellWindowsTest, TheLaunchAtLoginBoxWaitsForTheEntryReadInTheBackground) {
    for (const bool present : {true, false}) {
        SCOPED_TRACE(present);
        desktop.setLaunchAtLogin(present);
        auto window = makePreferences();
        QCheckBox* box = window->launchAtLoginBox();
        EXPECT_FALSE(box->isEnabled());
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->isEnabled(); }, 5000));
        EXPECT_EQ(box->isChecked(), present);
    }
    desktop.setLaunchAtLogin(false);
}

// With no folder to name, the first notification item has no title.
TEST_F(ShellWindowsTest, WithoutFoldersTheFirstNotificationItemHasNoTitle) {
    auto window = makePreferences();
    biz::PreferencesWindow::NotificationFolders folders;
    folders.pushFolderNames = [](std::function<void(const QStringList&)> done) { done({}); };
    window->setNotificationFolders(folders);
    EXPECT_TRUE(window->notificationModeBox()->itemText(0).isEmpty());
    window->setNotificationFolders({});
    EXPECT_TRUE(window->notificationModeBox()->itemText(0).isEmpty());
}

TEST_F(ShellWindowsTest, ResetShowsTheResetValuesButKeepsTheMailClientBox) {
    auto window = makePreferences();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->launchAtLoginBox()->isEnabled(); }, 5000));
    EXPECT_FALSE(window->launchAtLoginBox()->isChecked());
    window->launchAtLoginBox()->click();
    EXPECT_TRUE(QFileInfo::exists(desktop.autostartPath()));
    window->launchAtLoginBox()->click();
    EXPECT_FALSE(QFileInfo::exists(desktop.autostartPath()));

    window->soundBox()->click();
    window->notificationModeBox()->setCurrentIndex(2);
    emit window->notificationModeBox()->activated(2);
    EXPECT_EQ(settings.desktopNotificationMode(), 2);
    window->defaultClientBox()->setChecked(true);  // what the box shows, not the desktop
    window->resetButton()->click();
    EXPECT_TRUE(window->launchAtLoginBox()->isChecked());
    EXPECT_TRUE(QFileInfo::exists(desktop.autostartPath()));
    EXPECT_TRUE(window->soundBox()->isChecked());
    EXPECT_EQ(window->notificationModeBox()->currentIndex(), 0);
    EXPECT_EQ(window->badgeShowModeBox()->currentIndex(), 2);
    EXPECT_TRUE(window->defaultClientBox()->isChecked());
}

// The folder chooser in the submenu of "Inbox and chosen folders", the
// pop-up's first item: each switch in it makes the chosen folders notify
// (mode 0, even when it already was), sends the push setting up and names
// the folders on the first item.
TEST_F(ShellWindowsTest, TheNotificationFolderChooserPicksTheModeUploadsAndNamesTheFolders) {
    auto window = makePreferences();
    biz::NotificationModePopUp* popUp = window->notificationModeBox();
    EXPECT_EQ(popUp->count(), 3);
    EXPECT_EQ(popUp->firstItemMenu(), nullptr) << "no chooser before there are folders to choose";
    std::function<void()> changed;
    int uploads = 0;
    QStringList names{QStringLiteral("Inbox")};
    biz::PreferencesWindow::NotificationFolders folders;
    folders.makeChooser = [&](QWidget* parent, std::function<void()> told) -> QWidget* {
        changed = std::move(told);
        return new QWidget(parent);
    };
    folders.pushFolderNames = [&](std::function<void(const QStringList&)> done) { done(names); };
    folders.uploadPushSetting = [&] { ++uploads; };
    window->setNotificationFolders(folders);
    EXPECT_EQ(window->notificationModeBox()->itemText(0), QStringLiteral("Inbox"));
    window->notificationModeBox()->setCurrentIndex(1);
    emit window->notificationModeBox()->activated(1);
    ASSERT_EQ(settings.desktopNotificationMode(), 1);

    // The first item opens a submenu whose one entry is the 200 x 185
    // chooser.
    ASSERT_TRUE(window->notificationFolderChooser());
    ASSERT_TRUE(changed);
    QMenu* submenu = popUp->firstItemMenu();
    ASSERT_NE(submenu, nullptr);
    EXPECT_EQ(popUp->item(0)->menu(), submenu);
    EXPECT_EQ(popUp->popUpMenu()->actions().first(), popUp->item(0));
    ASSERT_EQ(submenu->actions().size(), 1);
    auto* entry = qobject_cast<QWidgetAction*>(submenu->actions().first());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->defaultWidget(), window->notificationFolderChooser());
    EXPECT_EQ(window->notificationFolderChooser()->size(), QSize(200, 185));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The menu's first item opens the submenu with the chooser in it.
    popUp->popUpMenu()->popup(popUp->mapToGlobal(QPoint(0, popUp->height())));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popUp->popUpMenu()));
    popUp->popUpMenu()->setActiveAction(popUp->item(0));
    QTest::keyClick(popUp->popUpMenu(), Qt::Key_Right);
    EXPECT_TRUE(QTest::qWaitFor([&] { return submenu->isVisible(); }, 2000));
    EXPECT_TRUE(window->notificationFolderChooser()->isVisible());
    popUp->popUpMenu()->close();

    names << QStringLiteral("Work");
    changed();
    EXPECT_EQ(settings.desktopNotificationMode(), 0);
    EXPECT_EQ(window->notificationModeBox()->currentIndex(), 0);
    EXPECT_EQ(uploads, 1);
    EXPECT_EQ(window->notificationModeBox()->itemText(0), QStringLiteral("Inbox,Work"));
    EXPECT_EQ(popUp->text(), QStringLiteral("Inbox,Work"));
    changed();
    EXPECT_EQ(uploads, 2);
    // One chooser, kept when the folders are given again.
    QWidget* chooser = window->notificationFolderChooser();
    window->setNotificationFolders(folders);
    EXPECT_EQ(window->notificationFolderChooser(), chooser);
    // A plain item is chosen with a click of its own.
    popUp->item(2)->trigger();
    EXPECT_EQ(settings.desktopNotificationMode(), 2);
    EXPECT_EQ(popUp->text(), QStringLiteral("None"));
}

// The language row: a refused question puts the pop-up back on the
// language in force; a yes keeps the choice for the next start and starts
// the program again.
TEST_F(ShellWindowsTest, ALanguageChoiceIsKeptAndRelaunchesOnlyAfterAYes) {
    kvm::ScopedUiEnv env([] {
        kvm::UiEnv e = kvm::systemUiEnv();
        e.languages = {QStringLiteral("en-GB")};
        return e;
    }());
    auto window = makePreferences();
    EXPECT_EQ(window->languageBox()->count(), 3);
    EXPECT_EQ(window->languageBox()->currentIndex(), 0);
    int relaunches = 0;
    window->setRelaunch([&] { ++relaunches; });
    // The question is a sheet on the window: the title is its message.
    window->show();
    window->languageBox()->setCurrentIndex(2);
    emit window->languageBox()->activated(2);
    auto* sheet = window->findChild<QMessageBox*>(QStringLiteral("languageChangeAlert"));
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->text(), kvm::localized(QStringLiteral("language.setting.title")));
    EXPECT_EQ(sheet->informativeText(), kvm::localized(QStringLiteral("language.setting.change.prompt")));
    ASSERT_EQ(sheet->buttons().size(), 2);
    QAbstractButton* cancel = nullptr;
    for (QAbstractButton* button : sheet->buttons()) {
        if (button->text() == kvm::localized(QStringLiteral("language.setting.change.cancel"))) cancel = button;
    }
    ASSERT_TRUE(cancel);
    cancel->click();
    EXPECT_EQ(window->languageBox()->currentIndex(), 0);
    EXPECT_EQ(relaunches, 0);
    EXPECT_FALSE(store->contains(QStringLiteral("AppleLanguages")));

    bool answer = false;
    int asked = 0;
    window->setLanguageQuestion([&](QWidget*, std::function<void(bool)> answered) {
        ++asked;
        answered(answer);
    });
    // The language in force is asked about too.
    emit window->languageBox()->activated(0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(relaunches, 0);

    answer = true;
    window->languageBox()->setCurrentIndex(1);
    emit window->languageBox()->activated(1);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(relaunches, 1);
    EXPECT_EQ(store->value(QStringLiteral("AppleLanguages")).toStringList(), QStringList{QStringLiteral("zh-Hans")});
    // In force at the next start, before the desktop's languages.
    biz::interface_language::apply(*store);
    EXPECT_EQ(kvm::wan_preferredLanguage(), QStringLiteral("zh-Hans"));
    EXPECT_EQ(kvm::localized(QStringLiteral("language.setting.title")), QString::fromUtf8("语言"));
}

// The default compose font's row shows the stored font and opens the font
// window, whose sample is in the interface's language.
TEST_F(ShellWindowsTest, TheDefaultFontRowShowsTheStoredFontAndOpensTheFontWindow) {
    auto window = makePreferences();
    EXPECT_EQ(window->defaultFontSample()->text(), QStringLiteral("Helvetica Neue 14"));
    biz::DisplayFontSetting font = biz::DisplayFontSetting::defaultComposeFont();
    font.fontName = QStringLiteral("DejaVu Sans");
    font.fontSize = 18;
    settings.setDefaultComposeFont(font);
    window->show();
    window->activateWindow();
    QEvent activation(QEvent::ActivationChange);
    QApplication::sendEvent(window.get(), &activation);
    if (window->isActiveWindow()) EXPECT_EQ(window->defaultFontSample()->text(), QStringLiteral("DejaVu Sans 18"));
    window->defaultFontButton()->click();
    QPointer<QWidget> fontWindow = window->defaultFontWindow();
    ASSERT_TRUE(fontWindow);
    EXPECT_TRUE(fontWindow->isVisible());
    auto* sample = static_cast<compose::DefaultFontWindow*>(fontWindow.data())->previewLabel();
    EXPECT_EQ(sample->text(), kvm::localized(QStringLiteral("fontsetting.sample")));
    EXPECT_NE(sample->text(), QStringLiteral("fontsetting.sample"));
    fontWindow->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return fontWindow.isNull(); }));
    EXPECT_EQ(window->defaultFontSample()->text(), QStringLiteral("DejaVu Sans 18"));
}

// Each choice of the general pane's icon, badge and notification pop-ups, by
// what it says, against what the tray icon, its badge and the launcher's
// count then show (inbox 7 unread, all folders 12) or the mode it stores.
TEST_F(ShellWindowsTest, EachGeneralPopUpChoiceDoesWhatItSays) {
    auto window = makePreferences();
    bool trayShown = false;
    QString trayBadge = QStringLiteral("?");
    qint64 launcher = -1;
    biz::StatusItem::Hooks hooks;
    hooks.hasAccount = [] { return true; };
    hooks.appIconMode = [this] { return settings.appIconMode(); };
    hooks.badgeShowMode = [this] { return settings.badgeShowMode(); };
    hooks.badgeCountMode = [this] { return settings.badgeCountMode(); };
    hooks.inboxUnread = [] { return qint64(7); };
    hooks.allFoldersUnread = [] { return qint64(12); };
    hooks.showStatusItem = [&](bool shown) { trayShown = shown; };
    hooks.setStatusBadge = [&](const QString& text) { trayBadge = text; };
    hooks.setLauncherCount = [&](qint64 count) { launcher = count; };
    biz::StatusItem item(hooks);
    // As the program connects them.
    QObject::connect(&biz::NotificationBus::shared(), &biz::NotificationBus::posted, window.get(),
                     [&](const QString& name) {
                         if (name == QLatin1String("appIconModeChanged")) item.appIconModeChanged();
                         if (name == QLatin1String("badgeShowModeChanged")) item.badgeShowModeChanged();
                         if (name == QLatin1String("badgeCountModeChanged")) item.badgeCountModeChanged();
                     });
    item.start();
    const auto choose = [](auto* box, const QString& text) {
        const int index = box->findText(text);
        if (index < 0) return false;
        box->setCurrentIndex(index);
        emit box->activated(index);
        return true;
    };
    struct Shows {
        const char* text;
        bool trayShown;
        const char* trayBadge;
        qint64 launcher;
    };
    // Each badge place, counting the inbox and then every folder.
    const Shows badges[] = {{"Launcher icon", true, "", 7},
                            {"Tray icon", true, "7", 0},
                            {"Launcher and tray icons", true, "7", 7},
                            {"Nowhere", true, "", 0}};
    for (const char* count : {"Unread mails in the inbox", "Unread mails in all folders"}) {
        ASSERT_TRUE(choose(window->badgeCountModeBox(), QString::fromLatin1(count))) << count;
        const bool all = QLatin1String(count).endsWith(QLatin1String("all folders"));
        for (const Shows& row : badges) {
            SCOPED_TRACE(std::string(count) + " / " + row.text);
            ASSERT_TRUE(choose(window->badgeShowModeBox(), QString::fromLatin1(row.text)));
            EXPECT_EQ(trayShown, row.trayShown);
            EXPECT_EQ(trayBadge, QString::fromLatin1(row.trayBadge).replace(u'7', all ? QStringLiteral("12") : "7"));
            EXPECT_EQ(launcher, row.launcher == 7 && all ? 12 : row.launcher);
        }
    }
    ASSERT_TRUE(choose(window->badgeShowModeBox(), QStringLiteral("Tray icon")));
    ASSERT_TRUE(choose(window->iconModeBox(), QStringLiteral("Hidden")));
    EXPECT_FALSE(trayShown);
    ASSERT_TRUE(choose(window->iconModeBox(), QStringLiteral("Shown")));
    EXPECT_TRUE(trayShown);
    EXPECT_EQ(trayBadge, QStringLiteral("12"));

    const std::pair<const char*, qint64> notices[] = {
        {"Inbox and chosen folders", 0}, {"All folders", 1}, {"None", 2}};
    for (const auto& [text, mode] : notices) {
        ASSERT_TRUE(choose(window->notificationModeBox(), QString::fromLatin1(text))) << text;
        EXPECT_EQ(settings.desktopNotificationMode(), mode) << text;
    }
}

// Every button of the preferences says what it is to a screen reader: the
// account's avatar, the recorders' clear buttons.
TEST_F(ShellWindowsTest, EveryButtonOfThePreferencesHasAName) {
    auto window = makePreferences();
    QStringList unnamed;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (button->text().trimmed().isEmpty() && button->accessibleName().trimmed().isEmpty())
            unnamed << QString::fromLatin1(button->metaObject()->className());
    }
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u',').toStdString();
}

// The account pane's Sign Out hands the question to the program, which asks
// over this window as the menus' Sign Out does (it knows the mails being
// written).
TEST_F(ShellWindowsTest, TheAccountPanesSignOutAsksTheProgram) {
    auto window = makePreferences();
    window->selectPane(biz::PreferencesWindow::Account);
    ASSERT_NE(window->signOutButton(), nullptr);
    EXPECT_EQ(window->signOutButton()->text(), QStringLiteral("Sign Out"));
    int requested = 0;
    QObject::connect(window.get(), &biz::PreferencesWindow::signOutRequested, [&] { ++requested; });
    window->signOutButton()->click();
    EXPECT_EQ(requested, 1);
}

TEST_F(ShellWindowsTest, TheSignaturePaneIsTheThirdButtonAndOutlivesTheWindowUntilItsSaveEnds) {
    auto window = makePreferences();
    EXPECT_EQ(window->signaturePane(), nullptr);
    QPointer<QWidget> pane = new QWidget;
    std::function<void()> saved;
    window->addSignaturePane(pane, [&saved](std::function<void()> done) { saved = std::move(done); });
    EXPECT_EQ(window->signaturePane(), pane.data());
    window->selectPane(biz::PreferencesWindow::Signature);
    EXPECT_EQ(window->currentPane(), biz::PreferencesWindow::Signature);
    int tabs = 0;
    for (auto* button : window->findChildren<QAbstractButton*>()) {
        if (button->text() == QStringLiteral("Signature")) ++tabs;
    }
    EXPECT_EQ(tabs, 1);
    // The buttons read General, Account, Signature, Shortcut.
    QStringList order;
    for (auto* button : window->findChildren<QToolButton*>()) {
        if (button->text() != QStringLiteral("General") || !button->isCheckable()) continue;
        QLayout* row = button->parentWidget()->layout();
        for (int i = 0; i < row->count(); ++i) {
            if (auto* tab = qobject_cast<QToolButton*>(row->itemAt(i)->widget())) {
                order << tab->text();
                // Each shows its image over its label.
                EXPECT_FALSE(tab->icon().isNull()) << tab->text().toStdString();
                EXPECT_EQ(tab->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
            }
        }
    }
    EXPECT_EQ(order, (QStringList{QStringLiteral("General"), QStringLiteral("Account"), QStringLiteral("Signature"),
                                  QStringLiteral("Shortcut")}));

    // Closing asks the pane to save; the pane goes once that is done.
    window->close();
    ASSERT_TRUE(saved);
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(pane);
    saved();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(pane);
}

TEST_F(ShellWindowsTest, TheActivationKeyIsRefusedInTheOtherRecorders) {
    auto window = makePreferences();
    const QKeySequence keys(QStringLiteral("Ctrl+Alt+Q"));
    window->recorder(biz::PreferencesWindow::kActivationKeyPath)->setKeySequence(keys);
    EXPECT_TRUE(window->mayRecord(biz::PreferencesWindow::kActivationKeyPath, keys));
    EXPECT_FALSE(window->mayRecord("values.HotKey.Nav.Mail", keys));
    EXPECT_TRUE(window->mayRecord("values.HotKey.Nav.Mail", QKeySequence(QStringLiteral("Ctrl+M"))));

    // Recorded in the mail recorder, the key is refused and the stored one
    // comes back.
    QKeySequenceEdit* mail = window->recorder("values.HotKey.Nav.Mail");
    mail->setKeySequence(keys);
    emit mail->editingFinished();
    EXPECT_FALSE(window->shortcutMessage().isEmpty());
    EXPECT_NE(store->value(QStringLiteral("values.HotKey.Nav.Mail")).toString(), QStringLiteral("Ctrl+Alt+Q"));
    mail->setKeySequence(QKeySequence(QStringLiteral("Ctrl+M")));
    emit mail->editingFinished();
    EXPECT_EQ(store->value(QStringLiteral("values.HotKey.Nav.Mail")).toString(), QStringLiteral("Ctrl+M"));
}

// What a recorder takes: a key with Ctrl, Alt or Meta, or a function key
// alone; never a key another recorder holds (two actions on one key leave
// both dead), and never a key a menu item uses unless this recorder set it
// itself (the navigation items take the recorders' keys).
TEST_F(ShellWindowsTest, RecordersRefuseBareKeysTheMenusKeysAndEachOthersKeys) {
    auto window = makePreferences();
    store->setValue(QStringLiteral("values.HotKey.Nav.Mail"), QStringLiteral("Ctrl+1"));
    store->setValue(QStringLiteral("values.HotKey.Nav.New"), QStringLiteral("Ctrl+N"));
    store->setValue(QStringLiteral("values.HotKey.Nav.Search"), QStringLiteral("Ctrl+F"));
    window->setMenuShortcuts({{QKeySequence(QStringLiteral("Ctrl+N")), QStringLiteral("New Mail")},
                              {QKeySequence(QStringLiteral("Ctrl+F")), QStringLiteral("Find")},
                              {QKeySequence(QStringLiteral("Ctrl+1")), QStringLiteral("Mail")},
                              {QKeySequence(QStringLiteral("Ctrl+W")), QStringLiteral("Close")}});
    const char* mail = "values.HotKey.Nav.Mail";
    const char* search = "values.HotKey.Nav.Search";
    const char* newItem = "values.HotKey.Nav.New";
    const char* active = biz::PreferencesWindow::kActivationKeyPath;
    const struct {
        const char* keyPath;
        const char* keys;
        bool accepted;
    } cases[] = {
        {search, "F5", true},        {search, "Shift+F12", true}, {search, "F20", true},
        {search, "M", false},        {search, "Shift+M", false},  {search, "Ctrl+M", true},
        {search, "Alt+Meta+K", true},
        // A menu item's key that no recorder set.
        {search, "Ctrl+W", false},   {active, "Ctrl+W", false},
        // Another recorder's key, its menu item's too.
        {mail, "Ctrl+N", false},     {mail, "Ctrl+F", false},     {search, "Ctrl+1", false},
        {active, "Ctrl+1", false},   {active, "Ctrl+N", false},
        // Each recorder may take its own key again.
        {mail, "Ctrl+1", true},      {newItem, "Ctrl+N", true},   {search, "Ctrl+F", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.keyPath) + " " + c.keys);
        EXPECT_EQ(window->mayRecord(c.keyPath, QKeySequence(QString::fromLatin1(c.keys))), c.accepted);
    }
    EXPECT_TRUE(window->refusal(search, QKeySequence(QStringLiteral("Ctrl+W")))->contains(QStringLiteral("Close")));
    EXPECT_TRUE(window->refusal(mail, QKeySequence(QStringLiteral("Ctrl+N")))->contains(QStringLiteral("already used")));

    // Recorded in "Go to mail", the New key is refused and the mail key stays.
    QKeySequenceEdit* mailRecorder = window->recorder(mail);
    mailRecorder->setKeySequence(QKeySequence(QStringLiteral("Ctrl+N")));
    emit mailRecorder->editingFinished();
    EXPECT_EQ(store->value(QString::fromLatin1(mail)).toString(), QStringLiteral("Ctrl+1"));
    EXPECT_EQ(mailRecorder->keySequence(), QKeySequence(QStringLiteral("Ctrl+1")));
    EXPECT_FALSE(window->shortcutMessage().isEmpty());
    // The refusal is a sheet over the preferences window, with the reason.
    QMessageBox* sheet = window->refusalSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->parentWidget(), window.get());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(sheet->text().contains(QStringLiteral("already used"))) << sheet->text().toStdString();
    // A second refusal replaces it.
    emit mailRecorder->editingFinished();
    mailRecorder->setKeySequence(QKeySequence(QStringLiteral("Ctrl+N")));
    emit mailRecorder->editingFinished();
    QTest::qWait(0);
    EXPECT_EQ(window->findChildren<QMessageBox*>().size(), 1);
}

// The global keys pause as soon as a recorder holds the focus, before any
// key is pressed (the desktop would hand the first one to the global key
// instead of the recorder), stay paused while the focus goes from one
// recorder to the next and after a key is recorded, and resume once the
// focus leaves the recorders.
TEST_F(ShellWindowsTest, TheGlobalKeysPauseWhileARecorderHoldsTheFocus) {
    auto window = makePreferences();
    window->selectPane(biz::PreferencesWindow::Shortcut);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
    QApplication::processEvents();
    QSignalSpy recording(window.get(), &biz::PreferencesWindow::recordingChanged);
    QKeySequenceEdit* mail = window->recorder("values.HotKey.Nav.Mail");
    QKeySequenceEdit* calendar = window->recorder("values.HotKey.Nav.Calendar");
    ASSERT_TRUE(mail && calendar);

    mail->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    ASSERT_EQ(recording.size(), 1);
    EXPECT_TRUE(recording.last()[0].toBool());

    calendar->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    for (const auto& told : recording) EXPECT_TRUE(told[0].toBool());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    emit calendar->editingFinished();
    EXPECT_TRUE(recording.last()[0].toBool());

    // Another pane: the recorder loses the focus with its pane.
    window->selectPane(biz::PreferencesWindow::General);
    QApplication::processEvents();
    EXPECT_FALSE(recording.last()[0].toBool());
}

// Both forms of the main window are titled with the bundle's name and name
// their account to a screen reader; the header ends in a line of the
// schema's separator colour, and the preferences' bar in a #D1D1D1 line over
// a white one.
TEST_F(ShellWindowsTest, TheMainWindowsTitleAndTheSeparatorLines) {
    biz::MainWindow window(QStringLiteral("ann@corp.example"), settings, store);
    biz::NavigatorWindow navigator(QStringLiteral("ann@corp.example"), settings, store, biz::NavigatorWindow::Hooks{});
    for (QWidget* shown : {static_cast<QWidget*>(&window), static_cast<QWidget*>(&navigator)}) {
        EXPECT_EQ(shown->windowTitle(), QStringLiteral("Quenrak"));
        EXPECT_EQ(shown->accessibleDescription(), QStringLiteral("ann@corp.example"));
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QImage header = window.header()->grab().toImage();
    EXPECT_EQ(QColor(header.pixel(header.width() / 3, header.height() - 1)), QColor(0xD5, 0xD5, 0xD5));

    auto preferences = makePreferences();
    preferences->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preferences.get()));
    auto* line = preferences->findChild<QWidget*>(QStringLiteral("lineView"));
    auto* shadow = preferences->findChild<QWidget*>(QStringLiteral("shadowLineView"));
    ASSERT_TRUE(line && shadow);
    EXPECT_EQ(line->height(), 1);
    EXPECT_EQ(shadow->height(), 1);
    EXPECT_EQ(shadow->y(), line->y() + 1);
    EXPECT_EQ(QColor(line->grab().toImage().pixel(5, 0)), QColor(209, 209, 209));
    EXPECT_EQ(QColor(shadow->grab().toImage().pixel(5, 0)), QColor(Qt::white));
}

TEST_F(ShellWindowsTest, TheDockerAndTheNavigationKeysStoreThePage) {
    settings.setSetting(3, QStringLiteral("mainWindowSelectedPage"));
    biz::MainWindow window(QStringLiteral("ann@corp.example"), settings, store);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.pages().current(), 0);
    EXPECT_TRUE(window.dockerButton(0)->isChecked());
    // The contacts page (a web view) is made only once it is shown.
    EXPECT_EQ(window.contactsPage(), nullptr);
    window.dockerButton(2)->click();
    ASSERT_NE(window.contactsPage(), nullptr);
    EXPECT_EQ(window.currentPage(), window.contactsPage()->mainView());
    EXPECT_EQ(settings.settingWithKey(QStringLiteral("mainWindowSelectedPage")).toInt(), 2);
    EXPECT_TRUE(window.dockerButton(2)->isChecked());
    QTest::keyClick(&window, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(window.pages().current(), 1);
    EXPECT_EQ(settings.settingWithKey(QStringLiteral("mainWindowSelectedPage")).toInt(), 1);
    // A notification's switch shows the mail page without storing it: a
    // pushed conversation or mail the user chose, in both forms of the name.
    for (const char* name : {"kMailNotificationPushSessionSelected", "kMailNotificationPushMailSelected"}) {
        SCOPED_TRACE(name);
        QTest::keyClick(&window, Qt::Key_2, Qt::ControlModifier);
        ASSERT_EQ(window.pages().current(), 1);
        biz::NotificationBus::shared().post(QString::fromLatin1(name));
        EXPECT_TRUE(window.dockerButton(0)->isChecked());
        EXPECT_EQ(window.pages().current(), 0);
        EXPECT_EQ(settings.settingWithKey(QStringLiteral("mainWindowSelectedPage")).toInt(), 1);
    }
}

// The contacts page left is given back (with the web engine process only
// it kept) once it has been left for a while; back within the while, the
// same page shows; shown again later, a new one is made.
TEST_F(ShellWindowsTest, TheContactsPageLeftIsGivenBackAfterAWhile) {
    auto clock = std::make_shared<kvm::ManualUiClock>();
    kvm::setUiClock(clock);
    biz::MainWindow window(QStringLiteral("ann@corp.example"), settings, store);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.dockerButton(2)->click();
    QPointer<QWidget> first = window.contactsPage()->mainView();
    window.dockerButton(0)->click();
    clock->advance(biz::MainWindow::kContactsPageKeptMs - 1);
    window.dockerButton(2)->click();
    clock->advance(biz::MainWindow::kContactsPageKeptMs);
    ASSERT_NE(window.contactsPage(), nullptr);
    EXPECT_EQ(window.contactsPage()->mainView(), first.data());

    window.dockerButton(1)->click();
    clock->advance(biz::MainWindow::kContactsPageKeptMs);
    EXPECT_EQ(window.contactsPage(), nullptr);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(window.pages().current(), 1);
    window.dockerButton(2)->click();
    ASSERT_NE(window.contactsPage(), nullptr);
    EXPECT_EQ(window.currentPage(), window.contactsPage()->mainView());
    kvm::setUiClock(nullptr);
}

// The screens' toast requests on the bus show over each form of the main
// window: loading until hidden, success and failure with their text, an
// empty text without "msg"; other names show nothing, and a window that is
// gone takes none.
TEST_F(ShellWindowsTest, ToastRequestsShowOverBothFormsOfTheMainWindow) {
    auto clock = std::make_shared<kvm::ManualUiClock>();
    kvm::setUiClock(clock);
    auto post = [](const char* name, const QVariantMap& info = {}) {
        biz::NotificationBus::shared().post(QString::fromLatin1(name), info);
    };
    for (const bool navigatorForm : {false, true}) {
        SCOPED_TRACE(navigatorForm ? "navigator" : "skeleton");
        std::unique_ptr<QMainWindow> window;
        if (navigatorForm) {
            window = std::make_unique<biz::NavigatorWindow>(QStringLiteral("ann@corp.example"), settings, store,
                                                            biz::NavigatorWindow::Hooks{});
        } else {
            window = std::make_unique<biz::MainWindow>(QStringLiteral("ann@corp.example"), settings, store);
        }
        QWidget* context = window->centralWidget();
        post("kMailNotificationPushSessionSelected", {{QStringLiteral("msg"), QStringLiteral("x")}});
        EXPECT_EQ(KVMMainNotifyView::viewWithContext(context), nullptr);

        post("kMailNotificationShowLoading", {{QStringLiteral("msg"), QStringLiteral("Recalling...")}});
        KVMMainNotifyView* loading = KVMMainNotifyView::viewWithContext(context);
        ASSERT_NE(loading, nullptr);
        EXPECT_EQ(loading->notifyMsgLabel()->text(), QStringLiteral("Recalling..."));
        EXPECT_TRUE(loading->progressIndicatorView()->isAnimating());
        post("kMailNotificationHideLoading");
        clock->advance(KVMMainNotifyView::kHideLoadingMs + 10);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(KVMMainNotifyView::viewWithContext(context), nullptr);

        post("kMailNotificationShowSuccess", {{QStringLiteral("msg"), QStringLiteral("Mail sent")}});
        ASSERT_NE(KVMMainNotifyView::viewWithContext(context), nullptr);
        EXPECT_EQ(KVMMainNotifyView::viewWithContext(context)->notifyMsgLabel()->text(), QStringLiteral("Mail sent"));
        // At the form's own offset from the content's left edge.
        EXPECT_EQ(KVMMainNotifyView::viewWithContext(context)->x(), navigatorForm ? 94 : 48);
        post("kMailNotificationShowFailed", {{QStringLiteral("msg"), QStringLiteral("Not saved")}});
        EXPECT_EQ(KVMMainNotifyView::viewWithContext(context)->notifyMsgLabel()->text(), QStringLiteral("Not saved"));
        post("kMailNotificationShowFailed");
        EXPECT_EQ(KVMMainNotifyView::viewWithContext(context)->notifyMsgLabel()->text(), QString());
        window.reset();
        // The window is gone: a late request reaches nothing.
        post("kMailNotificationShowSuccess", {{QStringLiteral("msg"), QStringLiteral("late")}});
    }
    kvm::setUiClock(nullptr);
}

// A navigation key recorded in the preferences moves the window's page at
// once (as the program connects them), and the old key no longer does; the
// window of the next start answers the recorded key.
TEST_F(ShellWindowsTest, ARecordedNavigationKeyMovesThePageAtOnce) {
    biz::MainWindow window(QStringLiteral("ann@corp.example"), settings, store);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto preferences = makePreferences();
    QObject::connect(preferences.get(), &biz::PreferencesWindow::shortcutChanged, &window,
                     [&window] { window.navigationKeysChanged(); });
    QKeySequenceEdit* mail = preferences->recorder("values.HotKey.Nav.Mail");
    ASSERT_NE(mail, nullptr);
    mail->setKeySequence(QKeySequence(QStringLiteral("Ctrl+7")));
    emit mail->editingFinished();
    EXPECT_EQ(store->value(QStringLiteral("values.HotKey.Nav.Mail")).toString(), QStringLiteral("Ctrl+7"));
    QTest::keyClick(&window, Qt::Key_2, Qt::ControlModifier);
    ASSERT_EQ(window.pages().current(), 1);
    QTest::keyClick(&window, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(window.pages().current(), 1);
    QTest::keyClick(&window, Qt::Key_7, Qt::ControlModifier);
    EXPECT_EQ(window.pages().current(), 0);

    // The next start's window keeps the recorded key.
    {
        window.pages().pressPage(1);
        window.hide();
        biz::MainWindow next(QStringLiteral("ann@corp.example"), settings, store);
        next.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&next));
        ASSERT_EQ(next.pages().current(), 1);
        QTest::keyClick(&next, Qt::Key_7, Qt::ControlModifier);
        EXPECT_EQ(next.pages().current(), 0);
        EXPECT_EQ(store->value(QStringLiteral("values.HotKey.Nav.Mail")).toString(), QStringLiteral("Ctrl+7"));
    }

    // The navigator form's buttons follow too.
    biz::NavigatorWindow navigator(QStringLiteral("ann@corp.example"), settings, store, biz::NavigatorWindow::Hooks{});
    QKeySequenceEdit* calendar = preferences->recorder("values.HotKey.Nav.Calendar");
    calendar->setKeySequence(QKeySequence(QStringLiteral("Ctrl+8")));
    emit calendar->editingFinished();
    navigator.navigationKeysChanged();
    EXPECT_EQ(navigator.pageButton(1)->shortcut(), QKeySequence(QStringLiteral("Ctrl+8")));
}

// The send shortcut recorded in the preferences (shown with its default
// before) saves a contact editor already open once it is active again, and
// the old keys no longer do; a cleared recorder shows the default again.
TEST_F(ShellWindowsTest, ARecordedSendShortcutSavesAnOpenContactEditor) {
    compose::ComposeProgram program;
    program.settings = store;
    compose::setComposeProgram(program);
    int writes = 0;
    kvm::ContactEditor::Writer writer;
    writer.write = [&writes](const WANMutableContact&, const QList<WANMutableBadKeyValue>&, bool, QObject*,
                             std::function<void()>, std::function<void(const WANError&)>) { ++writes; };
    kvm::ContactEditor editor(WANContact(), QStringLiteral("New contact"), writer);
    editor.show();
    editor.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    editor.nameField()->setText(QStringLiteral("Ruth Quill"));

    auto preferences = makePreferences();
    QKeySequenceEdit* send = preferences->recorder(biz::PreferencesWindow::kSendKeyPath);
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(send->keySequence(), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Return));
    preferences->show();
    preferences->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(preferences.get()));
    send->setKeySequence(QKeySequence(QStringLiteral("Ctrl+J")));
    emit send->editingFinished();
    EXPECT_EQ(store->value(QString::fromLatin1(biz::PreferencesWindow::kSendKeyPath)).toString(), QStringLiteral("Ctrl+J"));

    editor.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    QTest::keyClick(editor.nameField(), Qt::Key_Return, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(writes, 0);
    QTest::keyClick(editor.nameField(), Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(writes, 1);

    // The field's clear button removes the stored keys and ends the
    // recording, so the global keys are not left paused.
    QSignalSpy recording(preferences.get(), &biz::PreferencesWindow::recordingChanged);
    const QList<QToolButton*> clear = send->findChildren<QToolButton*>();
    ASSERT_FALSE(clear.isEmpty());
    clear.first()->click();
    QTest::qWait(50);
    EXPECT_FALSE(store->contains(QString::fromLatin1(biz::PreferencesWindow::kSendKeyPath)));
    EXPECT_EQ(send->keySequence(), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Return));
    ASSERT_FALSE(recording.isEmpty());
    EXPECT_FALSE(recording.last()[0].toBool());
    compose::setComposeProgram({});
}

// The main window (its skeleton form) and the preferences fit a small screen
// (1024 x 700 pixels free): neither needs more, and the preferences open
// inside the screen's free area.
TEST_F(ShellWindowsTest, TheWindowsFitASmallScreen) {
    const QSize screen(1024, 700);
    biz::MainWindow window(QStringLiteral("ann@corp.example"), settings, store);
    EXPECT_LE(window.minimumSizeHint().width(), screen.width());
    EXPECT_LE(window.minimumSizeHint().height(), screen.height());
    EXPECT_LE(window.minimumSize().width(), screen.width());
    // The navigator form too, on each of its pages.
    biz::NavigatorWindow navigator(QStringLiteral("ann@corp.example"), settings, store, biz::NavigatorWindow::Hooks{});
    for (int page = 0; page < 3; ++page) {
        navigator.pageButton(page)->click();
        EXPECT_LE(navigator.minimumSizeHint().width(), screen.width()) << "page " << page;
        EXPECT_LE(navigator.minimumSizeHint().height(), screen.height()) << "page " << page;
        EXPECT_LE(navigator.minimumSize().width(), screen.width()) << "page " << page;
    }
    auto preferences = makePreferences();
    for (int pane = 0; pane < 3; ++pane) {
        preferences->selectPane(static_cast<biz::PreferencesWindow::Pane>(pane));
        EXPECT_LE(preferences->minimumSizeHint().width(), screen.width()) << pane;
        EXPECT_LE(preferences->minimumSizeHint().height(), screen.height()) << pane;
    }
    // The preferences open over the main window, inside the free area.
    const QRect available(0, 0, 1024, 700);
    const QSize size(560, 480);
    struct Case {
        const char* where;
        QRect anchor;
        QRect placed;
    };
    const Case cases[] = {
        {"over a centred window", QRect(12, 0, 1000, 700), QRect(231, 109, 560, 480)},
        {"a window near the right edge", QRect(800, 400, 600, 500), QRect(464, 220, 560, 480)},
        {"a window above the top left corner", QRect(-700, -600, 600, 500), QRect(0, 0, 560, 480)},
        {"no window", QRect(), QRect(231, 109, 560, 480)},
    };
    for (const Case& c : cases) {
        const QRect placed = biz::PreferencesWindow::placement(size, c.anchor, available);
        EXPECT_EQ(placed, c.placed) << c.where;
        EXPECT_TRUE(available.contains(placed)) << c.where;
    }
    EXPECT_EQ(biz::PreferencesWindow::placement(QSize(1200, 800), QRect(), available).topLeft(), QPoint(0, 0));
}

// The preferences window keeps its frame across openings under its own
// name, and Ctrl+W closes it while it is the active window.
TEST_F(ShellWindowsTest, ThePreferencesKeepTheirFrameAndCloseOnCtrlW) {
    const QString key = QStringLiteral("quenrak_window_state_KVMPreferencesWindowController");
    kvm::defaults::standardUserDefaults().remove(key);
    auto first = makePreferences();
    first->placeOver(nullptr);
    first->show();
    const QSize chosen = first->size() + QSize(37, 23);
    first->resize(chosen);
    QApplication::setActiveWindow(first.get());
    QTest::keyClick(first.get(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(kvm::defaults::standardUserDefaults().contains(key));

    auto second = makePreferences();
    second->placeOver(nullptr);
    EXPECT_EQ(second->size(), chosen);
    kvm::defaults::standardUserDefaults().remove(key);
}

// A text the window's accessibility tree holds (what a screen reader, and
// the whole-program driver, can read).
bool holdsAccessibleName(QAccessibleInterface* node, const QString& text, int depth = 0) {
    if (!node || depth > 16) return false;
    if (node->text(QAccessible::Name) == text) return true;
    for (int i = 0; i < node->childCount(); ++i) {
        if (holdsAccessibleName(node->child(i), text, depth + 1)) return true;
    }
    return false;
}

TEST_F(ShellWindowsTest, OfThreeSendsTwoToastAtOnceAndTheLastThreeSecondsLater) {
    auto clock = std::make_shared<kvm::ManualUiClock>();
    kvm::setUiClock(clock);
    {
        biz::MainWindow window(QStringLiteral("ann@corp.example"), settings, store);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        biz::SendFeedback& feedback = *window.sendFeedback();
        QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(&window);
        EXPECT_FALSE(holdsAccessibleName(tree, QStringLiteral("Mail sent")));
        EXPECT_TRUE(window.sendingIcon()->isHidden());
        feedback.onMailSendProgressUpdate("1", 50, 200, 0, 3);
        EXPECT_FALSE(window.sendProgress()->isHidden());
        EXPECT_EQ(window.sendProgress()->value(), 25);
        // The sending icon loops while the batch runs: a cycle of 0.4 s, then
        // 0.1 s back in place and 0.1 s before the next; more progress starts
        // no second loop.
        EXPECT_FALSE(window.sendingIcon()->isHidden());
        EXPECT_TRUE(feedback.iconAnimating());
        EXPECT_EQ(feedback.iconCycles(), 1);
        feedback.onMailSendProgressUpdate("1", 100, 200, 0, 3);
        EXPECT_EQ(feedback.iconCycles(), 1);
        clock->advance(599);
        EXPECT_EQ(feedback.iconCycles(), 1);
        clock->advance(1);
        EXPECT_EQ(feedback.iconCycles(), 2);
        feedback.onMailSendComplete("1", false, 0, 3);
        EXPECT_EQ(feedback.lastToast(), QStringLiteral("Mail sent"));
        feedback.onMailSendFailure("2", false, 1, 3);
        EXPECT_EQ(feedback.toastCount(), 2);
        EXPECT_EQ(feedback.lastToast(), QStringLiteral("The mail was not sent"));
        // The toast shown is read through the accessibility tree.
        EXPECT_TRUE(holdsAccessibleName(tree, QStringLiteral("The mail was not sent")));
        feedback.onMailSendComplete("3", true, 2, 3);
        // The batch's last mail stops the loop once its cycle has run.
        EXPECT_TRUE(feedback.iconAnimating());
        clock->advance(600);
        EXPECT_FALSE(feedback.iconAnimating());
        EXPECT_TRUE(window.sendingIcon()->isHidden());
        clock->advance(2399);
        EXPECT_EQ(feedback.toastCount(), 2);
        clock->advance(1);
        EXPECT_EQ(feedback.toastCount(), 3);
        EXPECT_EQ(feedback.lastToast(), QStringLiteral("Draft saved"));
        EXPECT_FALSE(window.sendProgress()->isHidden());
        clock->advance(1000);
        EXPECT_TRUE(window.sendProgress()->isHidden());
    }
    kvm::setUiClock(nullptr);
}

// The pane buttons, the send toasts and the sign-out question speak every
// language the tables carry: no text of theirs falls back to its key or to
// English.
TEST_F(ShellWindowsTest, TheShellsTextsComeFromTheTablesInEachLanguage) {
    const QStringList keys = {
        "preferences.general",        "preferences.account",      "preferences.signature",
        "preferences.shortcut",       "preferences.account.logout", "mail.send.success",
        "mail.send.fail",             "mail.draft.save.sucess",   "mail.draft.save.fail",
        "mail.send.progress",         "alert.logout.title",       "alert.logout.info",
        "common.yes",                 "common.no",                "alert.logout.drafts.info",
        "alert.logout.drafts.save",   "alert.logout.drafts.discard", "alert.logout.drafts.failed",
        "preferences.shortcut.used",  "preferences.shortcut.menu", "preferences.shortcut.modifier"};
    QHash<QString, QString> english;
    for (const char* language : {"en", "zh-Hans", "zh-Hant"}) {
        SCOPED_TRACE(language);
        kvm::ScopedUiEnv env(quenrak::test::fixedUiEnv(QDateTime::currentDateTimeUtc(), "UTC", language));
        const QStringList present = kvm::localizedKeys(QStringLiteral("KVMLocalized"), QString::fromLatin1(language));
        for (const QString& key : keys) {
            EXPECT_TRUE(present.contains(key)) << key.toStdString();
            if (QLatin1String(language) == QLatin1String("en")) english.insert(key, kvm::localized(key));
            else EXPECT_NE(kvm::localized(key), english.value(key)) << key.toStdString() << " is not translated";
        }
        quenrak::test::ScopedCaptureLogger log;
        auto window = makePreferences();
        window->addSignaturePane(new QWidget);
        QStringList tabs;
        for (QAbstractButton* button : window->findChildren<QToolButton*>()) {
            if (button->isCheckable()) tabs << button->text();
        }
        EXPECT_EQ(tabs, (QStringList{kvm::localized(QStringLiteral("preferences.general")),
                                     kvm::localized(QStringLiteral("preferences.account")),
                                     kvm::localized(QStringLiteral("preferences.shortcut")),
                                     kvm::localized(QStringLiteral("preferences.signature"))}));
        EXPECT_EQ(window->signOutButton()->text(), kvm::localized(QStringLiteral("preferences.account.logout")));
        biz::SendFeedback feedback(nullptr, nullptr, nullptr);
        feedback.onMailSendComplete("1", false, 0, 2);
        EXPECT_EQ(feedback.lastToast(), kvm::localized(QStringLiteral("mail.send.success")));
        feedback.onMailSendFailure("2", true, 0, 2);
        EXPECT_EQ(feedback.lastToast(), kvm::localized(QStringLiteral("mail.draft.save.fail")));
        quenrak::test::CaptureLogger::flush();
        for (const auto& line : log->lines()) {
            EXPECT_EQ(line.message.find("Localized string for"), std::string::npos) << line.message;
        }
    }
}

// Every text the General and Shortcut panes show (their row labels, boxes,
// buttons, pop-up items and the recorders' spoken names) is a text of the
// table of the language in force: none is an English literal left in code.
TEST_F(ShellWindowsTest, TheGeneralAndShortcutPanesTextsComeFromTheTablesInEachLanguage) {
    for (const char* language : {"en", "zh-Hans", "zh-Hant"}) {
        SCOPED_TRACE(language);
        kvm::ScopedUiEnv env(quenrak::test::fixedUiEnv(QDateTime::currentDateTimeUtc(), "UTC", language));
        QSet<QString> table;
        for (const QString& key : kvm::localizedKeys(QStringLiteral("KVMLocalized"), QString::fromLatin1(language)))
            table.insert(kvm::localized(key));
        auto window = makePreferences();
        EXPECT_TRUE(table.contains(window->windowTitle())) << window->windowTitle().toStdString();
        QWidget* general = window->launchAtLoginBox()->parentWidget();
        QWidget* shortcut = window->recorder("values.HotKey.Nav.Mail")->parentWidget();
        for (QWidget* pane : {general, shortcut}) {
            QStringList shown;
            for (QLabel* label : pane->findChildren<QLabel*>()) {
                // The font sample shows a font's name and size, not a text.
                if (label != window->defaultFontSample() && !label->text().isEmpty()) shown << label->text();
            }
            for (QAbstractButton* button : pane->findChildren<QAbstractButton*>()) {
                if (!button->text().isEmpty()) shown << button->text();
                if (!button->accessibleName().isEmpty()) shown << button->accessibleName();
            }
            for (QComboBox* box : pane->findChildren<QComboBox*>()) {
                for (int i = 0; i < box->count(); ++i) shown << box->itemText(i);
            }
            EXPECT_GT(shown.size(), 10);
            for (const QString& text : shown) EXPECT_TRUE(table.contains(text)) << text.toStdString();
        }
        // A recorder is spoken as its row's label, without the colon.
        auto* form = qobject_cast<QFormLayout*>(shortcut->layout());
        ASSERT_NE(form, nullptr);
        int recorders = 0;
        for (auto* edit : shortcut->findChildren<QKeySequenceEdit*>()) {
            auto* label = qobject_cast<QLabel*>(form->labelForField(edit));
            ASSERT_NE(label, nullptr);
            EXPECT_FALSE(edit->accessibleName().isEmpty());
            EXPECT_TRUE(label->text().startsWith(edit->accessibleName())) << edit->accessibleName().toStdString();
            EXPECT_EQ(label->text().size() - edit->accessibleName().size(), 1) << label->text().toStdString();
            ++recorders;
        }
        EXPECT_EQ(recorders, 7);
    }
}

}  // namespace
