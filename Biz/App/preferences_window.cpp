#include "Biz/App/preferences_window.h"

#include "Biz/App/notification_mode_popup.h"

#include <QApplication>
#include <algorithm>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalBlocker>
#include <QHBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "Biz/MainWindow/skeleton_pages.h"
#include "Infrastructure/Shell/ui_setting_center.h"
#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Common/kvm_avatar_views.h"
#include "UI/Components/Common/qxcity_icon_font.h"
#include "UI/Components/Zorvel/H5/wan_container_web_view_controller.h"
#include "UI/Mail/Compose/compose_window.h"
#include "UI/Mail/Compose/default_font_window.h"
#include "Biz/Preferences/interface_language.h"

namespace biz {

namespace {

QString text(const char* key) { return kvm::localized(QString::fromLatin1(key)); }

// A row's label names its field for a screen reader, without its colon.
QString fieldName(const QString& label) {
    QString name = label.trimmed();
    while (name.endsWith(u':') || name.endsWith(QChar(0xFF1A))) name.chop(1);
    return name.trimmed();
}

QComboBox* modeBox(const QStringList& items, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->addItems(items);
    return box;
}

// Selects a stored mode; an unknown one selects nothing.
template <typename PopUp>
void selectMode(PopUp* box, qint64 mode) { box->setCurrentIndex(mode >= 0 && mode < box->count() ? int(mode) : -1); }

}  // namespace

PreferencesWindow::PreferencesWindow(UISettingCenter& settings, std::shared_ptr<QSettings> store,
                                     QString email, QString nickname, QWidget* parent)
    : QWidget(parent),
      settings_(settings),
      store_(std::move(store)),
      email_(std::move(email)),
      nickname_(std::move(nickname)) {
    controller_ = new KVMPreferencesWindowController(this);
    setWindowTitle(text("preferences.title"));
    auto* bar = new QWidget(this);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(16, 8, 16, 8);
    barLayout->addStretch();
    panes_ = new QStackedWidget(this);
    panes_->addWidget(generalPane());
    panes_->addWidget(accountPane());
    panes_->addWidget(shortcutPane());
    const char* names[][2] = {{"preferences.general", "general_64"},
                              {"preferences.account", "account_64"},
                              {"preferences.shortcut", "shortcut_64"}};
    for (int pane = 0; pane < 3; ++pane) {
        QToolButton* tab = paneButton(names[pane][0], names[pane][1], bar);
        connect(tab, &QToolButton::clicked, this, [this, pane] { selectPane(static_cast<Pane>(pane)); });
        tabs_.push_back(tab);
        barLayout->addWidget(tab);
    }
    barLayout->addStretch();
    tabBar_ = barLayout;
    // The separator under the bar, #D1D1D1, with a white line under it.
    const auto rule = [this](const char* name, const QColor& colour) {
        auto* line = new QWidget(this);
        line->setObjectName(QString::fromLatin1(name));
        line->setFixedHeight(1);
        line->setAttribute(Qt::WA_StyledBackground);
        line->setStyleSheet(QStringLiteral("background: %1;").arg(colour.name()));
        return line;
    };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(rule("lineView", QColor(209, 209, 209)));
    layout->addWidget(rule("shadowLineView", QColor(Qt::white)));
    layout->addWidget(panes_, 1);
    selectPane(General);
    resize(560, 480);
}

QToolButton* PreferencesWindow::paneButton(const char* label, const char* icon, QWidget* bar) {
    // A toolbar item: its image over its label, which is also its tool tip.
    auto* tab = new QToolButton(bar);
    tab->setText(kvm::localized(QString::fromLatin1(label)));
    tab->setToolTip(tab->text());
    tab->setIcon(QIcon(QPixmap::fromImage(
        kvm::icon::imageWithIconName(QString::fromLatin1(icon), kPaneIconSide, QColor(102, 102, 102)))));
    tab->setIconSize(QSize(kPaneIconSide, kPaneIconSide));
    tab->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tab->setCheckable(true);
    tab->setAutoRaise(true);
    tab->setMinimumWidth(90);
    return tab;
}

PreferencesWindow::~PreferencesWindow() {
    // The widgets' own teardown moves the focus, and a recorder that loses
    // it ends its recording, after this object's part of the window is gone.
    disconnect(focusWatch_);
    for (const auto& [path, edit] : recorders_) edit->disconnect(this);
}

void PreferencesWindow::addSignaturePane(QWidget* pane, std::function<void(std::function<void()> done)> syncOnClose) {
    if (!pane || panes_->count() > Signature) return;
    signatureSync_ = std::move(syncOnClose);
    panes_->addWidget(pane);
    QToolButton* tab = paneButton("preferences.signature", "signature_64", tabBar_->parentWidget());
    connect(tab, &QToolButton::clicked, this, [this] { selectPane(Signature); });
    tabs_.push_back(tab);
    // Its button stands between Account and Shortcut, whenever it comes.
    tabBar_->insertWidget(tabBar_->indexOf(tabs_[Account]) + 1, tab);
}

void PreferencesWindow::closeEvent(QCloseEvent* event) {
    QWidget* pane = signaturePane();
    if (pane && signatureSync_) {
        // The pane's save reads its page, which answers later: the pane
        // leaves the window and goes once the save is done.
        panes_->removeWidget(pane);
        pane->hide();
        pane->setParent(nullptr);
        QPointer<QWidget> held = pane;
        QTimer::singleShot(5000, pane, [held] {
            if (held) held->deleteLater();
        });
        auto sync = std::move(signatureSync_);
        signatureSync_ = {};
        sync([held] {
            if (held) held->deleteLater();
        });
    }
    QWidget::closeEvent(event);
}

QRect PreferencesWindow::placement(QSize size, const QRect& anchor, const QRect& available) {
    const QPoint centre = anchor.isEmpty() ? available.center() : anchor.center();
    QRect place(QPoint(centre.x() - size.width() / 2, centre.y() - size.height() / 2), size);
    place.moveRight(std::min(place.right(), available.right()));
    place.moveBottom(std::min(place.bottom(), available.bottom()));
    place.moveLeft(std::max(place.left(), available.left()));
    place.moveTop(std::max(place.top(), available.top()));
    return place;
}

void PreferencesWindow::placeOver(const QWidget* anchor) {
    const QScreen* shown = anchor && anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    if (!shown) return;
    const QRect frame = anchor && anchor->isVisible() ? anchor->frameGeometry() : QRect();
    const QSize size = this->size().expandedTo(minimumSizeHint());
    move(placement(size, frame, shown->availableGeometry()).topLeft());
    controller_->windowDidLoad();
}

void PreferencesWindow::selectPane(Pane pane) {
    panes_->setCurrentIndex(pane);
    for (int i = 0; i < tabs_.size(); ++i) tabs_[i]->setChecked(i == pane);
}

QWidget* PreferencesWindow::generalPane() {
    auto* pane = new QWidget(this);
    auto* form = new QFormLayout(pane);
    form->setContentsMargins(40, 24, 40, 24);
    form->setVerticalSpacing(12);
    launch_ = new QCheckBox(text("preferences.general.startup.launch"), pane);
    client_ = new QCheckBox(text("preferences.general.startup.defaultclient"), pane);
    sound_ = new QCheckBox(text("preferences.general.sounds.newmail"), pane);
    // The setting gathers the invitations under one calendar conversation.
    calendar_ = new QCheckBox(kvm::localized(QStringLiteral("mail.calendar.helperSetting")), pane);
    // Each pop-up's item at index i stands for mode i of its setting.
    const auto texts = [](std::initializer_list<const char*> keys) {
        QStringList out;
        for (const char* key : keys) out << kvm::localized(QString::fromLatin1(key));
        return out;
    };
    // 0: the inbox and the folders chosen for push, 1: every folder, 2: none.
    // The first item's submenu holds the folder chooser once there is one.
    notification_ = new NotificationModePopUp(
        texts({"folder.subscribe.selected", "folder.subscribe.all", "folder.subscribe.none"}), pane);
    notification_->setAccessibleDescription(kvm::localized(QStringLiteral("preferences.general.notify")));
    // 0: the tray icon is shown, 1: it is not.
    iconMode_ = modeBox(texts({"preferences.general.trayicon.shown", "preferences.general.trayicon.hidden"}), pane);
    // 0: the launcher's count only, 1: the tray icon's only, 2: both, 3: none.
    badgeShow_ = modeBox(texts({"preferences.general.badge.launcher", "preferences.general.badge.tray",
                                "preferences.general.badge.both", "preferences.general.badge.none"}),
                         pane);
    // 0: the inbox's unread mails, 1: those of every mail folder.
    badgeCount_ =
        modeBox(texts({"preferences.general.badgecount.inbox", "preferences.general.badgecount.all"}), pane);
    // 0: one row per conversation, 1: one per mail.
    mailShow_ =
        modeBox(texts({"preferences.general.maillist.conversations", "preferences.general.maillist.single"}), pane);
    sessionShow_ = modeBox(
        texts({"preferences.general.sessionlist.standard", "preferences.general.sessionlist.compact"}), pane);
    reset_ = new QPushButton(text("preferences.general.reset"), pane);
    // The default compose font: its sample and the font window.
    auto* fontRow = new QWidget(pane);
    auto* fontLayout = new QHBoxLayout(fontRow);
    fontLayout->setContentsMargins(0, 0, 0, 0);
    fontSample_ = new QLabel(fontRow);
    // The pencil of the icon font in #666666; the tool tip says what it does.
    fontButton_ = new QPushButton(fontRow);
    fontButton_->setIcon(QIcon(QPixmap::fromImage(
        kvm::icon::imageWithIconName(QStringLiteral("edit"), kFontButtonIconSide, QColor(0x66, 0x66, 0x66)))));
    fontButton_->setIconSize(QSize(kFontButtonIconSide, kFontButtonIconSide));
    fontButton_->setFlat(true);
    fontButton_->setToolTip(kvm::localized(QStringLiteral("fontsetting.change")));
    fontButton_->setAccessibleName(kvm::localized(QStringLiteral("fontsetting.title")));
    fontLayout->addWidget(fontSample_, 1);
    fontLayout->addWidget(fontButton_);
    // The interface language, in force after a relaunch.
    language_ = modeBox(texts({"language.setting.en", "language.setting.zh-hans", "language.setting.zh-hant"}), pane);
    language_->setAccessibleName(kvm::localized(QStringLiteral("language.setting.title")));
    selectCurrentLanguage();
    form->addRow(text("preferences.general.startup"), launch_);
    form->addRow(QString(), client_);
    form->addRow(text("preferences.general.sounds"), sound_);
    form->addRow(text("preferences.general.calendar"), calendar_);
    form->addRow(kvm::localized(QStringLiteral("preferences.general.notify")), notification_);
    form->addRow(kvm::localized(QStringLiteral("preferences.general.trayicon")), iconMode_);
    form->addRow(kvm::localized(QStringLiteral("preferences.general.badge")), badgeShow_);
    form->addRow(kvm::localized(QStringLiteral("preferences.general.badgecount")), badgeCount_);
    form->addRow(text("preferences.general.maillist"), mailShow_);
    form->addRow(text("preferences.general.sessionlist"), sessionShow_);
    form->addRow(kvm::localized(QStringLiteral("fontsetting.title")), fontRow);
    form->addRow(kvm::localized(QStringLiteral("language.setting.title")), language_);
    form->addRow(QString(), reset_);
    readGeneral();
    updateDefaultFontSample();
    // Launch at login and the default client are the desktop's own state:
    // each box shows what its entry says after the click. The autostart
    // entry is looked for off the GUI thread: the box waits for it, greyed.
    launch_->setEnabled(false);
    settings_.queryLaunchAtLogin(launch_, [this, asked = ++launchReads_](bool on) {
        launch_->setEnabled(true);
        // A click or a reset since has said what the entry is.
        if (asked == launchReads_) launch_->setChecked(on);
    });
    // The desktop answers through xdg-mime, which may take seconds: the box
    // waits for it, greyed, while the window is already usable.
    client_->setEnabled(false);
    settings_.queryDefaultMailClient(client_, [box = client_](bool isDefault) {
        box->setChecked(isDefault);
        box->setEnabled(true);
    });

    connect(launch_, &QCheckBox::clicked, this, [this](bool on) {
        ++launchReads_;
        settings_.setLaunchAtLogin(on);
        launch_->setChecked(settings_.launchAtLogin());
    });
    connect(client_, &QCheckBox::clicked, this, [this](bool on) {
        settings_.setDefaultMailClient(on);
        client_->setChecked(settings_.isDefaultMailClient());
    });
    connect(sound_, &QCheckBox::clicked, this, [this](bool on) { settings_.setPlayIncomingSound(on); });
    connect(calendar_, &QCheckBox::clicked, this, [this](bool on) { settings_.setCalendarHelperEnable(on); });
    connect(notification_, &NotificationModePopUp::activated, this,
            [this](int i) { settings_.setDesktopNotificationMode(i); });
    connect(iconMode_, &QComboBox::activated, this, [this](int i) { settings_.setAppIconMode(i); });
    connect(badgeShow_, &QComboBox::activated, this, [this](int i) { settings_.setBadgeShowMode(i); });
    connect(badgeCount_, &QComboBox::activated, this, [this](int i) { settings_.setBadgeCountMode(i); });
    connect(mailShow_, &QComboBox::activated, this, [this](int i) { settings_.setMailShowMode(i); });
    connect(sessionShow_, &QComboBox::activated, this, [this](int i) { settings_.setSessionListShowMode(quint64(i)); });
    connect(reset_, &QPushButton::clicked, this, &PreferencesWindow::resetAll);
    connect(fontButton_, &QPushButton::clicked, this, [this] {
        if (!fontWindow_) {
            auto* window = new compose::DefaultFontWindow(&settings_);
            window->setAttribute(Qt::WA_DeleteOnClose);
            // The sample follows what the window stored.
            connect(window, &QObject::destroyed, this, [this] { updateDefaultFontSample(); });
            fontWindow_ = window;
        }
        static_cast<compose::DefaultFontWindow*>(fontWindow_.data())->showWindow();
    });
    connect(language_, &QComboBox::activated, this, &PreferencesWindow::languageChosen);
    askLanguage_ = [](QWidget* window, std::function<void(bool)> answered) {
        // A sheet on the preferences window: the title is its message, the
        // prompt its informative text.
        auto* box = new QMessageBox(QMessageBox::Question, window->windowTitle(),
                                    kvm::localized(QStringLiteral("language.setting.title")), QMessageBox::NoButton,
                                    window);
        box->setObjectName(QStringLiteral("languageChangeAlert"));
        box->setInformativeText(kvm::localized(QStringLiteral("language.setting.change.prompt")));
        QPushButton* ok =
            box->addButton(kvm::localized(QStringLiteral("language.setting.change.ok")), QMessageBox::AcceptRole);
        box->addButton(kvm::localized(QStringLiteral("language.setting.change.cancel")), QMessageBox::RejectRole);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::WindowModal);
        QObject::connect(box, &QMessageBox::finished, box, [box, ok, answered = std::move(answered)] {
            answered(box->clickedButton() == ok);
        });
        box->open();
    };
    return pane;
}

void PreferencesWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) updateDefaultFontSample();
}

void PreferencesWindow::updateDefaultFontSample() {
    const DisplayFontSetting font = settings_.defaultComposeFont();
    fontSample_->setText(QStringLiteral("%1 %2").arg(font.fontName).arg(font.fontSize, 0, 'f', 0));
    QFont shown(font.fontName);
    if (font.fontSize > 0) shown.setPointSizeF(font.fontSize);
    fontSample_->setFont(shown);
    QPalette colours = fontSample_->palette();
    if (font.color) {
        colours.setColor(QPalette::WindowText, QColor::fromRgbF(float(font.color->red), float(font.color->green),
                                                                float(font.color->blue), float(font.color->alpha)));
    }
    fontSample_->setPalette(colours);
}

void PreferencesWindow::selectCurrentLanguage() {
    language_->setCurrentIndex(interface_language::indexOf(kvm::wan_preferredLanguage()));
}

void PreferencesWindow::languageChosen(int index) {
    const QString chosen = interface_language::languageAt(index);
    if (!askLanguage_) {
        selectCurrentLanguage();
        return;
    }
    // The answer may come after this window has gone.
    const QPointer<PreferencesWindow> self(this);
    askLanguage_(this, [self, chosen](bool yes) {
        if (!self) return;
        if (!yes) {
            // Back on the language in force, not on the one just chosen.
            self->selectCurrentLanguage();
            return;
        }
        if (self->store_) interface_language::store(*self->store_, chosen);
        if (self->relaunch_) self->relaunch_();
    });
}

void PreferencesWindow::setNotificationFolders(NotificationFolders folders) {
    notificationFolders_ = std::move(folders);
    // The chooser, 200 x 185 on a clear background, is the one entry of the
    // first item's submenu.
    if (notificationFolders_.makeChooser && !notification_->firstItemView()) {
        QWidget* chooser = notificationFolders_.makeChooser(this, [self = QPointer<PreferencesWindow>(this)] {
            if (self) self->notificationFoldersChanged();
        });
        if (chooser) {
            chooser->setFixedSize(200, 185);
            chooser->setAutoFillBackground(false);
            notification_->setFirstItemView(chooser);
        }
    }
    updatePushFolderTitle();
}

void PreferencesWindow::updatePushFolderTitle() {
    // No folder to name (no account) leaves the item without a title.
    if (!notificationFolders_.pushFolderNames) return notification_->setItemText(0, QString());
    const QPointer<PreferencesWindow> self(this);
    notificationFolders_.pushFolderNames([self](const QStringList& names) {
        if (self) self->notification_->setItemText(0, names.join(u','));
    });
}

QWidget* PreferencesWindow::notificationFolderChooser() const { return notification_->firstItemView(); }

void PreferencesWindow::notificationFoldersChanged() {
    notification_->setCurrentIndex(0);
    if (notificationFolders_.uploadPushSetting) notificationFolders_.uploadPushSetting();
    updatePushFolderTitle();
    settings_.setDesktopNotificationMode(notification_->currentIndex());
}

void PreferencesWindow::readGeneral() {
    sound_->setChecked(settings_.playIncomingSound());
    calendar_->setChecked(settings_.calendarHelperEnable());
    selectMode(notification_, settings_.desktopNotificationMode());
    selectMode(iconMode_, settings_.appIconMode());
    selectMode(badgeShow_, settings_.badgeShowMode());
    selectMode(badgeCount_, settings_.badgeCountMode());
    selectMode(mailShow_, settings_.mailShowMode());
    selectMode(sessionShow_, qint64(settings_.sessionListShowMode()));
}

void PreferencesWindow::resetAll() {
    // The reset turns launch at login on; the default mail client is not
    // one of the settings it resets, so its box keeps what it shows.
    settings_.resetAllSetting();
    ++launchReads_;
    launch_->setEnabled(true);
    launch_->setChecked(settings_.launchAtLogin());
    readGeneral();
}

QWidget* PreferencesWindow::accountPane() {
    auto* pane = new QWidget(this);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setSpacing(10);
    auto* avatar = new QToolButton(pane);
    avatar->setAutoRaise(true);
    avatar->setIconSize(QSize(64, 64));
    avatar->setToolTip(nickname_);
    kvm::avatar::wan_setImageWithEmail(avatar, email_, nickname_);
    avatar->setAccessibleName(nickname_.isEmpty() ? email_ : nickname_);
    auto* nick = new QLabel(nickname_, pane);
    nick->setStyleSheet(QStringLiteral("color: #3C3B4F; font-size: 18px;"));
    auto* mail = new QLabel(email_, pane);
    mail->setStyleSheet(QStringLiteral("color: #3C3B4F; font-size: 14px;"));
    layout->addWidget(avatar, 0, Qt::AlignHCenter);
    layout->addWidget(nick, 0, Qt::AlignHCenter);
    layout->addWidget(mail, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    signOut_ = new QPushButton(kvm::localized(QStringLiteral("preferences.account.logout")), pane);
    layout->addWidget(signOut_, 0, Qt::AlignHCenter);
    // No mail filter page is offered: the client has no rules editor of its
    // own, and a page that shows nothing is no feature.
    // The program asks before it signs out, over this window, as the menus'
    // Sign Out does: it alone knows the mails being written.
    connect(signOut_, &QPushButton::clicked, this, &PreferencesWindow::signOutRequested);
    layout->addStretch();
    return pane;
}

QWidget* PreferencesWindow::shortcutPane() {
    auto* pane = new QWidget(this);
    auto* form = new QFormLayout(pane);
    form->setContentsMargins(40, 24, 40, 24);
    form->setVerticalSpacing(12);
    const struct {
        const char* keyPath;
        const char* label;
    } rows[] = {{kActivationKeyPath, "preferences.shortcut.activate"},
                {"values.HotKey.Nav.Mail", "preferences.shortcut.nav.mail"},
                {"values.HotKey.Nav.Calendar", "preferences.shortcut.nav.calendar"},
                {"values.HotKey.Nav.Contact", "preferences.shortcut.nav.contact"},
                {"values.HotKey.Nav.Search", "preferences.shortcut.nav.search"},
                {"values.HotKey.Nav.New", "preferences.shortcut.nav.new"},
                {kSendKeyPath, "preferences.shortcut.send"}};
    for (const auto& row : rows) {
        auto* edit = new QKeySequenceEdit(pane);
        edit->setClearButtonEnabled(true);
        const QString keyPath = QString::fromLatin1(row.keyPath);
        // The field's clear button says what it does. A clear ends no
        // recording by itself: the removal is stored once the field has
        // taken it, and the global keys resume.
        for (QToolButton* clear : edit->findChildren<QToolButton*>()) {
            clear->setAccessibleName(text("common.clear"));
            connect(clear, &QToolButton::clicked, edit, &QKeySequenceEdit::editingFinished, Qt::QueuedConnection);
        }
        const QString label = text(row.label);
        edit->setAccessibleName(fieldName(label));
        showStoredKeys(keyPath, edit);
        connect(edit, &QKeySequenceEdit::editingFinished, this, [this, edit, keyPath] {
            const QKeySequence keys = edit->keySequence();
            if (const auto why = refusal(keyPath.toLatin1().constData(), keys)) {
                QApplication::beep();
                shortcutMessage_ = *why;
                showStoredKeys(keyPath, edit);
                emit recordingChanged(recorderHasFocus());
                showRefusal(*why);
                return;
            }
            shortcutMessage_.clear();
            const QString text = keys.toString(QKeySequence::PortableText);
            if (store_) {
                if (text.isEmpty()) {
                    store_->remove(keyPath);
                } else {
                    store_->setValue(keyPath, text);
                }
            }
            // A cleared send shortcut falls back to its default, shown as such.
            if (keyPath == QLatin1String(kSendKeyPath)) showStoredKeys(keyPath, edit);
            emit recordingChanged(recorderHasFocus());
            emit shortcutChanged(keyPath, text);
        });
        recorders_.push_back({keyPath, edit});
        form->addRow(label, edit);
    }
    // A recorder records from the moment it holds the focus: the global keys
    // pause then, before the first key, which they would otherwise take from
    // the desktop and act on (the recorder itself tells of its keys only once
    // its recording ends). They resume once no recorder holds the focus
    // (another field, another window, this window closed).
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this] {
        const bool focused = recorderHasFocus();
        if (focused == recording_) return;
        recording_ = focused;
        emit recordingChanged(focused);
    });
    return pane;
}

void PreferencesWindow::showRefusal(const QString& why) {
    // The refusal as a sheet over the window: it holds the window, not the
    // program, and the next refusal replaces it.
    if (refusalSheet_) refusalSheet_->close();
    auto* sheet = new QMessageBox(QMessageBox::Warning, windowTitle(), why, QMessageBox::Ok, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    refusalSheet_ = sheet;
    sheet->open();
}

bool PreferencesWindow::recorderHasFocus() const {
    const QWidget* focus = QApplication::focusWidget();
    if (!focus) return false;
    return std::any_of(recorders_.cbegin(), recorders_.cend(), [focus](const auto& recorder) {
        return recorder.second == focus || recorder.second->isAncestorOf(focus);
    });
}

QKeySequence PreferencesWindow::storedKeys(const QString& keyPath) const {
    if (keyPath == QLatin1String(kSendKeyPath)) return compose::sendShortcut(store_.get());
    return QKeySequence(store_ ? store_->value(keyPath).toString() : QString(), QKeySequence::PortableText);
}

void PreferencesWindow::showStoredKeys(const QString& keyPath, QKeySequenceEdit* edit) const {
    // Showing is no recording.
    const QSignalBlocker quiet(edit);
    edit->setKeySequence(storedKeys(keyPath));
}

QKeySequenceEdit* PreferencesWindow::recorder(const char* keyPath) const {
    for (const auto& [path, edit] : recorders_) {
        if (path == QLatin1String(keyPath)) return edit;
    }
    return nullptr;
}

std::optional<QString> PreferencesWindow::refusal(const char* keyPath, const QKeySequence& keys) const {
    if (keys.isEmpty()) return std::nullopt;
    const QString shown = keys.toString(QKeySequence::NativeText);
    // A bare key would fire while the user types; only the function keys
    // stand alone.
    const QKeyCombination first = keys[0];
    const Qt::KeyboardModifiers held = first.keyboardModifiers();
    const bool functionKey = first.key() >= Qt::Key_F1 && first.key() <= Qt::Key_F20;
    if (!(held & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && !functionKey)
        return kvm::localized(QStringLiteral("preferences.shortcut.modifier")).arg(shown);
    // Two actions on one key leave both dead (Qt fires neither of an
    // ambiguous shortcut): a key another recorder holds is refused here.
    for (const auto& [path, edit] : recorders_) {
        if (path == QLatin1String(keyPath)) continue;
        if (storedKeys(path) == keys || edit->keySequence() == keys)
            return kvm::localized(QStringLiteral("preferences.shortcut.used"));
    }
    // A menu item's key is refused too, except the one this recorder set
    // itself: the navigation items take their keys from the recorders.
    const bool own = storedKeys(QString::fromLatin1(keyPath)) == keys;
    for (const auto& [menuKeys, item] : menuShortcuts_) {
        if (menuKeys != keys || own) continue;
        return kvm::localized(QStringLiteral("preferences.shortcut.menu")).arg(shown, item);
    }
    return std::nullopt;
}

void PreferencesWindow::onTest() { zorvel::WANContainerWebViewController::showInWindow(); }

}  // namespace biz
