// The preferences window: a row of panes (General, Account, Shortcut and,
// when the program adds it, Signature) over one pane at a time. The general
// pane edits the interface settings (launch at login and the default mail
// client on the desktop, the new-mail sound, the calendar helper, the
// notification, icon, badge and list modes); the account pane shows the signed-in account; the shortcut pane records the
// activation and navigation keys (portable `QKeySequence` text in the
// store), refusing in the other recorders the activation key.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QWidget>
#include <functional>
#include <memory>


class QHBoxLayout;

namespace biz {

class UISettingCenter;

class PreferencesWindow : public QWidget {
    Q_OBJECT

public:
    enum Pane { General = 0, Account = 1, Shortcut = 2, Signature = 3 };
    static constexpr const char* kActivationKeyPath = "values.HotKey.globalActive";
    // The send shortcut of the compose window, also the save shortcut of the
    // event and contact editors.
    static constexpr const char* kSendKeyPath = "values.HotKey.Compose.Send";

    // Launch at login and the default mail client are read and written
    // through `settings` (its desktop entries).
    PreferencesWindow(UISettingCenter& settings, std::shared_ptr<QSettings> store, QString email, QString nickname,
                      QWidget* parent = nullptr);

    void selectPane(Pane pane);
    // Where a window of `size` opens: centred over `anchor` (the main
    // window's frame; the screen's middle when empty), wholly inside the
    // screen's free area `available` (its top left corner when larger).
    static QRect placement(QSize size, const QRect& anchor, const QRect& available);
    // Moves this window there, over `anchor`'s screen.
    void placeOver(const QWidget* anchor);
    // Adds the signature pane after the others. When the window closes,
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
    QComboBox* notificationModeBox() const { return notification_; }
    QComboBox* badgeShowModeBox() const { return badgeShow_; }
    QComboBox* iconModeBox() const { return iconMode_; }
    QComboBox* badgeCountModeBox() const { return badgeCount_; }
    QPushButton* resetButton() const { return reset_; }
    // The shortcut pane's recorder of a key path (null for another path).
    QKeySequenceEdit* recorder(const char* keyPath) const;
    // The last refusal of a recorded key ("" when none).
    QString shortcutMessage() const { return shortcutMessage_->text(); }

    // The account pane's Sign Out button.
    QPushButton* signOutButton() const { return signOut_; }
    // The account pane's button to the account's mail-filter page.
    // Asks before signing out (a yes/no question on this window unless
    // replaced); yes emits `signOutRequested`.
    void setSignOutQuestion(std::function<bool(QWidget* window)> ask) { askSignOut_ = std::move(ask); }

    // Whether a key may be recorded at a key path: the activation key only
    // in its own recorder.
    bool mayRecord(const char* keyPath, const QKeySequence& keys) const;

protected:
    void closeEvent(QCloseEvent* event) override;

signals:
    // A recorder starts or stops recording (the global keys pause meanwhile).
    void recordingChanged(bool recording);
    // A key was recorded or cleared at a key path.
    void shortcutChanged(const QString& keyPath, const QString& keys);
    // The user confirmed the sign-out.
    void signOutRequested();

private:
    // Shows what a recorder's key path holds; the send shortcut shows its
    // default when none is stored, since that default is what presses Send.
    void showStoredKeys(const QString& keyPath, QKeySequenceEdit* edit) const;
    QWidget* generalPane();
    QWidget* accountPane();
    QWidget* shortcutPane();
    void readGeneral();
    void resetAll();

    UISettingCenter& settings_;
    std::shared_ptr<QSettings> store_;
    QString email_;
    QString nickname_;
    QStackedWidget* panes_ = nullptr;
    QList<QPushButton*> tabs_;
    QHBoxLayout* tabBar_ = nullptr;
    std::function<void(std::function<void()> done)> signatureSync_;
    QCheckBox* launch_ = nullptr;
    QCheckBox* client_ = nullptr;
    QCheckBox* sound_ = nullptr;
    QCheckBox* calendar_ = nullptr;
    QComboBox* notification_ = nullptr;
    QComboBox* iconMode_ = nullptr;
    QComboBox* badgeShow_ = nullptr;
    QComboBox* badgeCount_ = nullptr;
    QComboBox* mailShow_ = nullptr;
    QComboBox* sessionShow_ = nullptr;
    QPushButton* reset_ = nullptr;
    QPushButton* signOut_ = nullptr;
    std::function<bool(QWidget*)> askSignOut_;
    QList<QPair<QString, QKeySequenceEdit*>> recorders_;
    QLabel* shortcutMessage_ = nullptr;
};

}  // namespace biz
