// The preferences window: a row of panes (General, Account, Shortcut and,
// when the program adds it, Signature) over one pane at a time. The general
// pane edits the interface settings (launch at login and the default mail
// client on the desktop, the new-mail sound, the calendar helper, the
// notification, icon, badge and list modes); the account pane shows the signed-in account; the shortcut pane records the
// activation and navigation keys (portable `QKeySequence` text in the
// store), refusing a key another recorder or a menu item holds.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QSettings>
#include <QStackedWidget>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "UI/Components/Common/wan_base_window_controller.h"

// The preferences window's controller: the window's frame is remembered
// under this class's name, and Ctrl+W closes the window while it is the
// active one.
class KVMPreferencesWindowController final : public WANBaseWindowController {
    Q_OBJECT

public:
    using WANBaseWindowController::WANBaseWindowController;
};

class QHBoxLayout;

namespace biz {
class NotificationModePopUp;
}


namespace biz {

class UISettingCenter;

// No compose web view reports to this window (the signature pane's editor
// keeps its own files and inline images), so its delegate half, the
// `attachments` it collects and `inlineResources`, is not built.
class PreferencesWindow : public QWidget {
    Q_OBJECT

public:
    // The panes' places in the window's stack; the signature pane, added
    // last, has its button between Account and Shortcut.
    enum Pane { General = 0, Account = 1, Shortcut = 2, Signature = 3 };
    static constexpr const char* kActivationKeyPath = "values.HotKey.globalActive";
    // The send shortcut of the compose window, also the save shortcut of the
    // event and contact editors.
    static constexpr const char* kSendKeyPath = "values.HotKey.Compose.Send";

    // Launch at login and the default mail client are read and written
    // through `settings` (its desktop entries).
    PreferencesWindow(UISettingCenter& settings, std::shared_ptr<QSettings> store, QString email, QString nickname,
                      QWidget* parent = nullptr);
    ~PreferencesWindow() override;

    void selectPane(Pane pane);
    // Where a window of `size` opens: centred over `anchor` (the main
    // window's frame; the screen's middle when empty), wholly inside the
    // screen's free area `available` (its top left corner when larger).
    static QRect placement(QSize size, const QRect& anchor, const QRect& available);
    // Moves this window there, over `anchor`'s screen; a frame remembered
    // from an earlier opening wins over that place.
    void placeOver(const QWidget* anchor);
    KVMPreferencesWindowController* windowController() const { return controller_; }
    // Adds the signature pane. When the window closes,
    // `syncOnClose` saves what the pane shows; the pane outlives the window
    // until that is done (at most five seconds).
    void addSignaturePane(QWidget* pane, std::function<void(std::function<void()> done)> syncOnClose = {});
    QWidget* signaturePane() const { return panes_->count() > Signature ? panes_->widget(Signature) : nullptr; }
    Pane currentPane() const { return static_cast<Pane>(panes_->currentIndex()); }

    // The general pane's controls.
    QCheckBox* launchAtLoginBox() const { return launch_; }
    QCheckBox* defaultClientBox() const { return client_; }
    QCheckBox* soundBox() const { return sound_; }
    QCheckBox* calendarHelperBox() const { return calendar_; }
    NotificationModePopUp* notificationModeBox() const { return notification_; }
    QComboBox* badgeShowModeBox() const { return badgeShow_; }
    QComboBox* iconModeBox() const { return iconMode_; }
    QComboBox* badgeCountModeBox() const { return badgeCount_; }
    QPushButton* resetButton() const { return reset_; }
    // The default compose font's row: its sample ("<name> <size>" in that
    // font and colour) and the button to the font window.
    QLabel* defaultFontSample() const { return fontSample_; }
    QPushButton* defaultFontButton() const { return fontButton_; }
    QWidget* defaultFontWindow() const { return fontWindow_.data(); }
    // The interface language: "en", "zh-Hans", "zh-Hant", in that order.
    QComboBox* languageBox() const { return language_; }
    // Asks before the language changes (a sheet on this window unless
    // replaced), also for the language in force; the question answers
    // later through `answered`, and yes stores the language and relaunches.
    using LanguageQuestion = std::function<void(QWidget* window, std::function<void(bool yes)> answered)>;
    void setLanguageQuestion(LanguageQuestion ask) { askLanguage_ = std::move(ask); }
    // Starts the program again and ends this one.
    void setRelaunch(std::function<void()> relaunch) { relaunch_ = std::move(relaunch); }

    // The folders whose new mail notifies ("Inbox and chosen folders"): a
    // chooser made on demand that tells `changed` after each switch, the
    // names of the inbox and the folders chosen (in folder order), and the
    // upload of the push setting after a change.
    struct NotificationFolders {
        std::function<QWidget*(QWidget* parent, std::function<void()> changed)> makeChooser;
        // The names of the inbox and the folders that push, in the list's
        // order, read off the GUI thread: `done` hears them on it, once.
        std::function<void(std::function<void(const QStringList& names)> done)> pushFolderNames;
        std::function<void()> uploadPushSetting;
    };
    // The chooser is made with the first `makeChooser` given, as the one
    // entry of the first notification item's submenu.
    void setNotificationFolders(NotificationFolders folders);
    // The chooser (null until made).
    QWidget* notificationFolderChooser() const;
    // A folder's switch in the chooser: the chosen folders notify (mode 0),
    // the push setting goes up, the first item names the folders.
    void notificationFoldersChanged();
    // The shortcut pane's recorder of a key path (null for another path).
    QKeySequenceEdit* recorder(const char* keyPath) const;
    // The last refusal of a recorded key ("" when none).
    QString shortcutMessage() const { return shortcutMessage_; }
    // The refusal's sheet over this window, while it is shown.
    QMessageBox* refusalSheet() const { return refusalSheet_.data(); }

    // The account pane's Sign Out button: it emits `signOutRequested`, and
    // the program asks before it signs out.
    QPushButton* signOutButton() const { return signOut_; }

    // Shows the mail-filter page in a window of its own. No control of the
    // window sends it: none of its panes has one.
    void onTest();

    // Whether a key may be recorded at a key path: no key another recorder
    // holds (the activation key among them), no key a menu item uses but
    // the one this recorder set itself, and a key with Ctrl, Alt or Meta,
    // or one of F1 to F20 alone (with Shift or not).
    bool mayRecord(const char* keyPath, const QKeySequence& keys) const { return !refusal(keyPath, keys); }
    // Why a key may not be recorded there; nothing when it may.
    std::optional<QString> refusal(const char* keyPath, const QKeySequence& keys) const;
    // The menus' key equivalents and their items' names, which no recorder
    // may take.
    void setMenuShortcuts(QList<QPair<QKeySequence, QString>> shortcuts) { menuShortcuts_ = std::move(shortcuts); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

signals:
    // A recorder takes or leaves the focus, in which it records (the global
    // keys pause meanwhile); also sent again after each recorded key.
    void recordingChanged(bool recording);
    // A key was recorded or cleared at a key path.
    void shortcutChanged(const QString& keyPath, const QString& keys);
    // The user asked to sign out.
    void signOutRequested();

private:
    KVMPreferencesWindowController* controller_ = nullptr;
    // Shows what a recorder's key path holds; the send shortcut shows its
    // default when none is stored, since that default is what presses Send.
    void showStoredKeys(const QString& keyPath, QKeySequenceEdit* edit) const;
    // What a key path holds (the send shortcut's default when none). A
    // recorder stores portable key text, not a key code and modifier
    // flags, for the reason `GlobalHotkeys` gives.
    QKeySequence storedKeys(const QString& keyPath) const;
    // The application's focus is in one of the recorders.
    bool recorderHasFocus() const;
    QWidget* generalPane();
    QWidget* accountPane();
    QWidget* shortcutPane();
    void readGeneral();
    void resetAll();
    void updateDefaultFontSample();
    void updatePushFolderTitle();
    void languageChosen(int index);
    void selectCurrentLanguage();

    UISettingCenter& settings_;
    std::shared_ptr<QSettings> store_;
    QString email_;
    QString nickname_;
    QStackedWidget* panes_ = nullptr;
    // A pane's button in the bar: its image ("general_64" and the others,
    // drawn from the icon font) over its label.
    static QToolButton* paneButton(const char* label, const char* icon, QWidget* bar);
    static constexpr int kPaneIconSide = 32;
    QList<QToolButton*> tabs_;
    // Counts the reads and writes of the launch-at-login entry: a read
    // answering after a later click or reset is not shown.
    quint64 launchReads_ = 0;
    static constexpr int kFontButtonIconSide = 16;
    QHBoxLayout* tabBar_ = nullptr;
    std::function<void(std::function<void()> done)> signatureSync_;
    QCheckBox* launch_ = nullptr;
    QCheckBox* client_ = nullptr;
    QCheckBox* sound_ = nullptr;
    QCheckBox* calendar_ = nullptr;
    NotificationModePopUp* notification_ = nullptr;
    QComboBox* iconMode_ = nullptr;
    QComboBox* badgeShow_ = nullptr;
    QComboBox* badgeCount_ = nullptr;
    QComboBox* mailShow_ = nullptr;
    QComboBox* sessionShow_ = nullptr;
    QPushButton* reset_ = nullptr;
    QLabel* fontSample_ = nullptr;
    QPushButton* fontButton_ = nullptr;
    QPointer<QWidget> fontWindow_;
    QComboBox* language_ = nullptr;
    LanguageQuestion askLanguage_;
    std::function<void()> relaunch_;
    NotificationFolders notificationFolders_;
    QList<QPair<QKeySequence, QString>> menuShortcuts_;
    QPushButton* signOut_ = nullptr;
    QList<QPair<QString, QKeySequenceEdit*>> recorders_;
    QString shortcutMessage_;
    QPointer<QMessageBox> refusalSheet_;
    void showRefusal(const QString& why);
    bool recording_ = false;
    QMetaObject::Connection focusWatch_;
};

}  // namespace biz
