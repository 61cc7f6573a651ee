/*
 * Builds the navigator window: a fixed column of buttons at index 0 of a splitter, with the panes
 * of the current page after it. NavigatorPages is given the window as its view and holds the page
 * logic; clicks, shortcuts, send reports and bus notifications are turned into calls on it, while
 * the window's own methods arrange panes, buttons and send progress. Panes are made once, cached
 * in panes_ and moved between the splitter and a hidden holder, so they keep their state from one
 * page to another. Work that belongs to the rest of the application leaves through hooks_ or
 * signals.
 */
#include "Biz/Navigator/Window/navigator_window.h"
#include "Biz/App/web_inspector.h"
#include "Infrastructure/Category/kvm_localized.h"
#include "Biz/App/toast_dispatcher.h"
#include "Biz/App/window_activation.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QDate>
#include <QDateTime>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QSplitter>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include "Biz/Navigator/Window/navigator_overlay_view.h"
#include "Biz/Navigator/Window/new_hover_window.h"
#include "Infrastructure/Shell/bundle_name.h"
#include "Infrastructure/Shell/notification_bus.h"
#include "Infrastructure/Shell/ui_setting_center.h"
#include "Biz/Windows/quick_search_window.h"
#include "Infrastructure/Category/unset_seam.h"
#include "UI/Calendar/Page/calendar_outline.h"
#include "UI/Calendar/Page/calendar_page.h"
#include "UI/Calendar/Shared/calendar_view_date.h"
#include "UI/Components/Common/kvm_main_notify_view.h"
#include "UI/Components/Common/nsview_wanex.h"
#include "UI/Components/Common/wan_base_window_controller.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "Infrastructure/Category/nsobject_kvm_view_date.h"
#include "UI/Components/Common/qxcity_icon_font.h"
#include "bridge/mail/wan_mail_module.h"
#include "bridge/records/wan_session.h"

namespace biz {

namespace {

constexpr int kButtonSize = 44;
constexpr int kIconSize = 24;
// The calendar button's day icon.
constexpr int kCalendarIconSize = 32;
const QColor kIconNormal(151, 151, 151);
const QColor kIconOn(255, 255, 255);
constexpr const char* kLayoutSwitchKey = "NSConstraintBasedLayoutVisualizeMutuallyExclusiveConstraints";

// The send reports reach the window on the GUI thread, however they come.
class SendListener final : public WANMailSendStatusListener {
public:
    SendListener(NavigatorPages& pages, QObject* parent) : WANMailSendStatusListener(parent), pages_(pages) {}
    void onMailSendProgressUpdate(const QString&, qint64 current, qint64 total, qint32 index, qint32 waitings) override {
        // The numbers are captured by value, as the work may run after the reporting call has
        // returned.
        onGui([=, this] { pages_.sendProgress(current, total, index, waitings); });
    }
    void onMailSendComplete(const QString&, bool draft, qint32 index, qint32 waitings) override {
        // Success and failure share one path from here; the first argument tells them apart.
        onGui([=, this] { pages_.sendFinished(true, draft, index, waitings); });
    }
    void onMailSendFailure(const QString&, bool draft, qint32 index, qint32 waitings) override {
        onGui([=, this] { pages_.sendFinished(false, draft, index, waitings); });
    }

private:
    // Runs the work at once on the listener's own thread, otherwise queues it to that thread's
    // event loop. Queued work is discarded if the listener is destroyed before its turn.
    void onGui(std::function<void()> work) {
        if (QThread::currentThread() == thread()) {
            work();
        } else {
            QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
        }
    }
    NavigatorPages& pages_;
};

// A checkable button draws the On pixmap while checked, so a page's icon changes colour with its
// button and needs no code of its own.
QIcon twoStateIcon(const QImage& normal, const QImage& on) {
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(normal), QIcon::Normal, QIcon::Off);
    icon.addPixmap(QPixmap::fromImage(on), QIcon::Normal, QIcon::On);
    return icon;
}

QIcon glyphIcon(const char* name) {
    return twoStateIcon(kvm::icon::imageWithIconName(QString::fromLatin1(name), kIconSize, kIconNormal),
                        kvm::icon::imageWithIconName(QString::fromLatin1(name), kIconSize, kIconOn));
}

// Drawn marks for the actions the icon font has no glyph of.
QImage drawnMark(char kind, const QColor& color) {
    // The image has 48 x 48 real pixels at ratio 2, so the painter works in 24 x 24 units and the
    // mark stays sharp on a dense screen.
    QImage image(kIconSize * 2, kIconSize * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    // A new QImage holds undefined pixels, which would show around the mark.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 2.2);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const double s = kIconSize;
    switch (kind) {
    case '+':
        // Both strokes run from 4.8 to 19.2 of the 24 units, leaving room for the round caps.
        painter.drawLine(QPointF(s * 0.5, s * 0.2), QPointF(s * 0.5, s * 0.8));
        painter.drawLine(QPointF(s * 0.2, s * 0.5), QPointF(s * 0.8, s * 0.5));
        break;
    case 's':
        painter.drawEllipse(QPointF(s * 0.43, s * 0.43), s * 0.24, s * 0.24);
        // The handle starts just outside the lens: along the diagonal the rim lies at 0.43 + 0.24
        // * 0.707, about 0.60 of the size, and the line begins at 0.61.
        painter.drawLine(QPointF(s * 0.61, s * 0.61), QPointF(s * 0.82, s * 0.82));
        break;
    default: {
        painter.drawEllipse(QPointF(s * 0.5, s * 0.5), s * 0.36, s * 0.36);
        QFont font = painter.font();
        font.setPixelSize(int(s * 0.5));
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, QStringLiteral("?"));
    }
    }
    return image;
}

}  // namespace

NavigatorWindow::NavigatorWindow(const QString& account, UISettingCenter& settings, std::shared_ptr<QSettings> store,
                                 Hooks hooks, QWidget* parent)
    : QMainWindow(parent), store_(std::move(store)), settings_(settings), hooks_(std::move(hooks)) {
    // Hidden in the window's bar, the bundle's name as the other form's.
    setWindowTitle(bundleName());
    // A screen reader hears whose window it is.
    setAccessibleDescription(account);
    setMinimumSize(960, 500);

    NavigatorPages::Hooks pageHooks;
    // Each new item counts as a click of its page's button.
    pageHooks.createNewMail = [this] {
        // The button is looked up when the command runs, not here: buildColumn fills pageButtons_
        // further down.
        kvm::object::trackClick(pageButtons_.value(NavigatorPages::Mail));
        if (hooks_.composeMail) hooks_.composeMail();
    };
    pageHooks.createNewCalendar = [this] {
        kvm::object::trackClick(pageButtons_.value(NavigatorPages::Calendar));
        if (hooks_.newEvent) hooks_.newEvent();
    };
    pageHooks.createNewContact = [this] {
        kvm::object::trackClick(pageButtons_.value(NavigatorPages::Contacts));
        if (hooks_.newContact) hooks_.newContact();
    };
    pageHooks.calendarHelperEnable = [this] { return settings_.calendarHelperEnable(); };
    // Made before buildColumn, which uses pages_ as the context of the page buttons' connection.
    pages_ = new NavigatorPages(*this, store_, std::move(pageHooks), this);

    NewHover::Hooks hoverHooks;
    hoverHooks.show = [this] {
        // Made at the first hover and reused after that; closing merely hides it.
        if (!hoverWindow_) hoverWindow_ = new NewHoverWindow(*hover_, this);
        const QRect button(newButton_->mapToGlobal(QPoint(0, 0)), newButton_->size());
        kvm::frame::setWan_origin(hoverWindow_, NewHover::origin(button, hoverWindow_->size()));
        hoverWindow_->show();
    };
    hoverHooks.close = [this] {
        if (hoverWindow_) hoverWindow_->hide();
    };
    hoverHooks.pointerOnButton = [this] { return newButton_->isEntered(); };
    // The hover's actions are the new-item commands of their kind, whatever
    // page is shown, each tracked as a click of its page's button.
    hoverHooks.create = [this](NewHover::Action action) {
        if (action == NewHover::NewMail) {
            pages_->createNewMail();
        } else if (action == NewHover::NewEvent) {
            pages_->createNewCalendar();
        } else {
            pages_->createNewContact();
        }
    };
    hover_ = new NewHover(std::move(hoverHooks), this);

    split_ = new QSplitter(Qt::Horizontal, this);
    split_->setChildrenCollapsible(false);
    split_->setHandleWidth(1);
    split_->setStyleSheet(QStringLiteral("QSplitter::handle { background: #E4E4E4; }"));
    column_ = new QWidget;
    column_->setObjectName(QStringLiteral("navigatorColumn"));
    column_->setAttribute(Qt::WA_StyledBackground);
    // The rule names the object, so the background stays off the widgets inside the column.
    column_->setStyleSheet(QStringLiteral("#navigatorColumn { background: %1; }")
                               .arg(KVMUIConfiguration::shared().navigatorViewBackgroundColor().name()));
    column_->setFixedWidth(kColumnWidth);
    buildColumn(column_);
    split_->addWidget(column_);
    split_->setCollapsible(0, false);
    // Panes of the pages not shown are parked here: alive, but invisible since their parent is
    // hidden.
    holder_ = new QWidget(this);
    holder_->hide();
    calendarOutline_ = new calendarui::KVMCalendarOutlineViewController(holder_);
    calendarOutline_->setFixedWidth(0);
    setCentralWidget(split_);
    // The screens' toasts over the window's content.
    new ToastDispatcher(split_, ToastDispatcher::kNavigatorOffset);
    connect(split_, &QSplitter::splitterMoved, pages_, [this] { pages_->panesResized(); });

    sendListener_ = new SendListener(*pages_, this);
    connect(&NotificationBus::shared(), &NotificationBus::posted, this, [this](const QString& name) {
        // The icon carries the day of the month, which goes stale when the date changes.
        if (name == QLatin1String("kSignificantTimeChangeOccurs")) refreshCalendarButton();
        if (name == QLatin1String("kMailNotificationPushSessionSelected") ||
            name == QLatin1String("kMailNotificationPushMailSelected"))
            pages_->pushSessionSelected();
        // The list emptied: the reading pane takes the detail back.
        if (name == QLatin1String("kMailNotificationSessionListEmpty")) pages_->sessionListEmpty();
    });
    connect(&NotificationBus::shared(), &NotificationBus::postedWithInfo, this,
            [this](const QString& name, const QVariantMap& info) {
                if (name == QLatin1String("kSessionSelected")) selectionAnnounced(info);
                if (name == QLatin1String("KVMSpotlightEventClick")) showCalendarEvent(info.value(QStringLiteral("event")));
            });
    connect(pages_, &NavigatorPages::pageShown, this, [this](quint64 page) {
        // Asked for each time the calendar page is announced, not just the first time.
        if (page == NavigatorPages::Calendar && hooks_.refreshCalendars) hooks_.refreshCalendars();
    });

    buildMenus();
    pages_->registerNavigationKeys();
    // Comes after the registration, because bindKeys reads the combinations from the store once
    // and does not watch it.
    bindKeys();
    // Needs the finished column and splitter, as restoring a page checks a button and fills the
    // splitter.
    pages_->restore();

    // Each pane adds its stored width and one pixel for the splitter handle before it. Stored
    // widths of 160, 300 and 560 give the column's width plus 1023; a sum under 960 is raised to
    // the window's minimum.
    int width = kColumnWidth;
    for (Pane pane : pages_->panesOf(NavigatorPages::Mail)) width += int(pages_->storedWidth(pane)) + 1;
    resize(qMax(960, width), 640);
    // The frame left last time, else centred on the primary screen.
    kvm::windowctl::restoreWindowState(this, this);
}

void NavigatorWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // The callback saves the frame that the constructor restores at the next start.
    reportWindowActivation(this, event, [this] { kvm::windowctl::saveWindowState(this, this); });
}

NavigatorWindow::~NavigatorWindow() {
    // Deleting null does nothing, so a search window that was never opened needs no check.
    delete quickSearch_.data();
    // The panes not shown live under the holder; those shown, under the
    // splitter: both go with the window.
}

// Fills the column from the top: the new and search buttons, the page buttons, a stretch, then the
// send display and the help button, which the stretch pushes to the bottom. The order of the
// addWidget calls is the order on screen.
void NavigatorWindow::buildColumn(QWidget* column) {
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(10, 36, 10, 16);
    layout->setSpacing(14);
    const auto styleButton = [](QAbstractButton* button) {
        button->setFixedSize(kButtonSize, kButtonSize);
        button->setIconSize(QSize(kIconSize, kIconSize));
        button->setStyleSheet(QStringLiteral(
            "QAbstractButton { border: none; border-radius: 6px; background: transparent; }"
            "QAbstractButton:checked { background: #3580DF; }"
            "QAbstractButton:hover:!checked { background: rgba(255,255,255,0.08); }"));
    };

    newButton_ = new KVMTrackingMouseButton(column);
    newButton_->setObjectName(QStringLiteral("NewNavButton"));
    kvm::object::setKVMTrackKey(newButton_, newButton_->objectName());
    newButton_->setIcon(QIcon(QPixmap::fromImage(drawnMark('+', kIconOn))));
    newButton_->setToolTip(NavigatorPages::text("mail.compose"));
    // The button reports the pointer's coming and going to the window, which passes it on to
    // hover_.
    newButton_->delegate = this;
    styleButton(newButton_);
    connect(newButton_, &QAbstractButton::clicked, this, [this] {
        kvm::object::trackClick(newButton_);
        pages_->createNew();
    });
    layout->addWidget(newButton_, 0, Qt::AlignHCenter);

    searchButton_ = new QToolButton(column);
    searchButton_->setObjectName(QStringLiteral("SearchNavButton"));
    kvm::object::setKVMTrackKey(searchButton_, searchButton_->objectName());
    searchButton_->setIcon(QIcon(QPixmap::fromImage(drawnMark('s', kIconNormal))));
    searchButton_->setToolTip(QStringLiteral("Search"));
    styleButton(searchButton_);
    connect(searchButton_, &QAbstractButton::clicked, this, [this] {
        kvm::object::trackClick(searchButton_);
        toggleQuickSearch();
    });
    layout->addWidget(searchButton_, 0, Qt::AlignHCenter);
    layout->addSpacing(10);

    // The position in this table is the page number: it becomes the id in the button group, the
    // index in pageButtons_ and the argument of showPage. Reordering the entries would make
    // buttons open the wrong pages.
    const struct {
        const char* name;
        const char* tip;
    } pages[] = {{"MailNavButton", "Mail"},
                 {"CalendarNavButton", "Calendar"},
                 {"ContactNavButton", "Contacts"},
                 {"webContactNavButton", "Web Contacts"}};
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (int page = 0; page < 4; ++page) {
        auto* button = new QToolButton(column);
        button->setObjectName(QString::fromLatin1(pages[page].name));
        kvm::object::setKVMTrackKey(button, button->objectName());
        button->setCheckable(true);
        button->setToolTip(QString::fromLatin1(pages[page].tip));
        styleButton(button);
        group->addButton(button, page);
        pageButtons_.push_back(button);
        layout->addWidget(button, 0, Qt::AlignHCenter);
    }
    pageButtons_[0]->setIcon(glyphIcon("desktop_nav_mail"));
    pageButtons_[2]->setIcon(glyphIcon("desktop_nav_contact"));
    pageButtons_[3]->setIcon(glyphIcon("desktop_nav_contact"));
    // Hidden but still in the group and the list, so that index 3 keeps standing for web contacts.
    pageButtons_[3]->hide();
    // Runs after the loop because it replaces the icon size styleButton has just set: the
    // calendar's is 32, the others' 24.
    refreshCalendarButton();
    // The marker beside the mail button, made hidden; the buttons' checked
    // look shows the page instead.
    overlay_ = new KVMNavigatorOverlayView(column);
    overlay_->hide();
    overlay_->pin(pageButtons_[0], split_);
    // idClicked answers clicks and not setChecked, so checking a button in setCheckedPage does not
    // ask for the page a second time.
    connect(group, &QButtonGroup::idClicked, pages_, [this](int page) {
        kvm::object::trackClick(pageButtons_.value(page));
        pages_->showPage(quint64(page));
    });

    layout->addStretch(1);
    sendIcon_ = new QLabel(column);
    sendIcon_->setPixmap(QPixmap::fromImage(kvm::icon::imageWithIconName(QStringLiteral("sent"), 18, kIconOn)));
    sendIcon_->setAlignment(Qt::AlignCenter);
    // Stays on the label for good: iconCycle fetches it again and casts it to this type, so it
    // must not be removed or replaced by another kind of effect.
    sendIcon_->setGraphicsEffect(new QGraphicsOpacityEffect(sendIcon_));
    sendIcon_->hide();
    layout->addWidget(sendIcon_, 0, Qt::AlignHCenter);
    progress_ = new QProgressBar(column);
    progress_->setRange(0, 100);
    progress_->setTextVisible(false);
    progress_->setFixedSize(kButtonSize, 4);
    progress_->hide();
    layout->addWidget(progress_, 0, Qt::AlignHCenter);
    sendLabel_ = new QLabel(column);
    sendLabel_->setAlignment(Qt::AlignCenter);
    sendLabel_->setWordWrap(true);
    sendLabel_->setStyleSheet(QStringLiteral("color: #BBBBBB; font-size: 10px;"));
    sendLabel_->hide();
    layout->addWidget(sendLabel_);

    helpButton_ = new QToolButton(column);
    helpButton_->setObjectName(QStringLiteral("HelpNavButton"));
    kvm::object::setKVMTrackKey(helpButton_, helpButton_->objectName());
    // Its title, "nav.help", in the schema's t2 colour and r12 font; its
    // click is not tracked.
    const KVMUIConfiguration& style = KVMUIConfiguration::shared();
    helpButton_->setText(NavigatorPages::text("nav.help"));
    helpButton_->setToolTip(helpButton_->text());
    helpButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    styleButton(helpButton_);
    helpButton_->setFont(style.r12Font());
    // Added to the present sheet, since setStyleSheet replaces the whole text and would lose the
    // look styleButton gave.
    helpButton_->setStyleSheet(helpButton_->styleSheet() +
                               QStringLiteral("QAbstractButton { color: %1; }").arg(style.t2Color().name()));
    connect(helpButton_, &QAbstractButton::clicked, this, [this] {
        // A new menu each time, below the button.
        auto* menu = new QMenu(this);
        // The window is the menu's parent, so without this every click would leave one more closed
        // menu alive until the window goes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->setTitle(QStringLiteral("Contextual Menu"));
        menu->addAction(NavigatorPages::text("nav.help.hotkeys"));
        QAction* feedback = menu->addAction(NavigatorPages::text("nav.help.feedback"));
        connect(feedback, &QAction::triggered, this, [this, feedback] {
            kvm::object::trackClick(feedback);
            if (hooks_.feedback) hooks_.feedback();
        });
        // popup returns at once, before a choice is made, which is why the menu lives on the heap.
        menu->popup(helpButton_->mapToGlobal(QPoint(0, helpButton_->height())));
    });
    layout->addWidget(helpButton_, 0, Qt::AlignHCenter);
}

void NavigatorWindow::buildMenus() {
    QMenu* application = menuBar()->addMenu(QStringLiteral("&Quenrak"));
    QAction* preferences = application->addAction(QStringLiteral("Preferences..."));
    preferences->setShortcut(QKeySequence::Preferences);
    connect(preferences, &QAction::triggered, this, &NavigatorWindow::preferencesRequested);
    QAction* feedback = application->addAction(NavigatorPages::text("nav.help.feedback"));
    connect(feedback, &QAction::triggered, this, [this, feedback] {
        kvm::object::trackClick(feedback);
        if (hooks_.feedback) hooks_.feedback();
    });
    application->addSeparator();
    QAction* signOut = application->addAction(QStringLiteral("Sign Out"));
    // Signing out, quitting, the preferences and the change of form leave the window as signals;
    // it does not act on them itself.
    connect(signOut, &QAction::triggered, this, &NavigatorWindow::signOutRequested);
    QAction* quit = application->addAction(QStringLiteral("Quit"));
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, this, &NavigatorWindow::quitRequested);
    QMenu* window = menuBar()->addMenu(QStringLiteral("&Window"));
    QAction* close = window->addAction(QStringLiteral("Close"));
    close->setShortcut(QKeySequence::Close);
    // Out of full screen first; otherwise out of sight.
    connect(close, &QAction::triggered, this, [this] {
        if (isFullScreen()) {
            showNormal();
        } else {
            // The window and its panes stay in memory, so showing it again brings back the same
            // page.
            hide();
        }
    });

    // The menu commands homePage: and showHelp: (the help pop-up holds only
    // its two entries); only the help page's click is tracked.
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    // The entries exist only when their hook is set, so the handlers call it without checking.
    // With neither hook the menu stays empty and is hidden below.
    if (hooks_.homePage) {
        connect(help->addAction(kvm::localized(QStringLiteral("service.webmail"))), &QAction::triggered, this,
                [this] { hooks_.homePage(); });
    }
    if (hooks_.showHelp) {
        QAction* showHelp = help->addAction(kvm::localized(QStringLiteral("service.help")));
        connect(showHelp, &QAction::triggered, this, [this, showHelp] {
            kvm::object::trackClick(showHelp);
            hooks_.showHelp();
        });
    }
    help->menuAction()->setVisible(!help->isEmpty());

    // Filled here but not yet in the menu bar; toggleDebug puts it there. The window owns it, so
    // it survives being taken out of the bar.
    developer_ = new QMenu(QStringLiteral("&Developer"), this);
    const struct {
        const char* title;
        const char* key;
    } switches[] = {{"Show Layout Conflicts", kLayoutSwitchKey}};
    // Only kept, as the other form keeps it: this toolkit has no such layout
    // debugging to turn on.
    for (const auto& entry : switches) {
        QAction* action = developer_->addAction(QString::fromLatin1(entry.title));
        action->setCheckable(true);
        const QString key = QString::fromLatin1(entry.key);
        // Without a store the switch starts unchecked and a click is not remembered.
        action->setChecked(store_ && store_->value(key).toBool());
        connect(action, &QAction::triggered, this, [this, key](bool on) {
            if (store_) store_->setValue(key, on);
        });
    }
    // The inspector's switch opens the web engine's developer tools.
    web_inspector::addTo(developer_, store_, this);
    navigatorForm_ = developer_->addAction(QStringLiteral("Navigator Window"));
    navigatorForm_->setCheckable(true);
    navigatorForm_->setChecked(true);
    // triggered, unlike toggled, is not emitted by setChecked, so setting the mark from code asks
    // for no change of form.
    connect(navigatorForm_, &QAction::triggered, this, &NavigatorWindow::formSwitchRequested);
}

void NavigatorWindow::toggleDebug() {
    if (debugOn_) {
        // Takes out just the bar's entry; the menu and the state of its switches are kept for the
        // next time.
        menuBar()->removeAction(developer_->menuAction());
    } else {
        // Before the menu bar's last menu.
        const QList<QAction*> menus = menuBar()->actions();
        if (menus.isEmpty()) {
            menuBar()->addMenu(developer_);
        } else {
            // With the Quenrak, Window and Help menus in place it becomes the third, before Help.
            // A hidden Help menu still counts, as its action stays in the bar.
            menuBar()->insertMenu(menus.last(), developer_);
        }
    }
    debugOn_ = !debugOn_;
}

void NavigatorWindow::bindKeys() {
    if (!store_) return;
    // Paired with navigationKeys() by position: the two lists must keep the same order, and a
    // sixth key would need a sixth button here.
    QAbstractButton* buttons[] = {newButton_, searchButton_, pageButtons_[0], pageButtons_[1], pageButtons_[2]};
    const QList<NavigatorPages::NavigationKey>& keys = NavigatorPages::navigationKeys();
    for (int i = 0; i < keys.size(); ++i) {
        const QString sequence = store_->value(QString::fromLatin1(keys[i].keyPath)).toString();
        // Portable text reads the same on every platform and in every language. An empty string
        // gives an empty sequence, which leaves the button without a shortcut.
        buttons[i]->setShortcut(QKeySequence(sequence, QKeySequence::PortableText));
    }
}

QImage NavigatorWindow::calendarIcon(int day, bool highlighted) {
    const QColor base = highlighted ? kIconOn : kIconNormal;
    QImage image = kvm::icon::imageWithIconName(QStringLiteral("calendar"), kCalendarIconSize, base);
    // No painter can be opened on a null image, so it goes back as it is.
    if (image.isNull()) return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Avenir Black where the desktop has it, else its heaviest sans.
    QFont font(QStringLiteral("Avenir-Black"));
    font.setPointSize(11);
    font.setWeight(QFont::Black);
    painter.setFont(font);
    painter.setPen(highlighted ? QColor(0x4A, 0x4A, 0x4A) : QColor(0x97, 0x97, 0x97));
    // The painter uses logical units, so the size must be the one without the device pixel ratio;
    // pixel sizes would push the number off centre on a dense image.
    const QSizeF size = image.deviceIndependentSize();
    const QFontMetricsF metrics(font);
    const QString text = QString::number(day);
    // Rounded up, so that the box is never narrower than the number. On an image 32 wide, a text
    // of 14.3 gets a box of 15 that starts at 8.5.
    const double w = std::ceil(metrics.horizontalAdvance(text));
    const double h = std::ceil(metrics.height());
    // The day sits at (H - h) * 0.5 - 1 from the bottom, measured upwards as
    // an image is drawn into there: from the top of Qt's image that is
    // (H - h) * 0.5 + 1, one pixel below the centre.
    painter.drawText(QRectF((size.width() - w) * 0.5, (size.height() - h) * 0.5 + 1, w, h), Qt::AlignCenter, text);
    return image;
}

void NavigatorWindow::refreshCalendarButton() {
    // Does nothing until the calendar button exists.
    if (pageButtons_.size() < 2) return;
    const int day = QDate::currentDate().day();
    pageButtons_[1]->setIconSize(QSize(kCalendarIconSize, kCalendarIconSize));
    pageButtons_[1]->setIcon(twoStateIcon(calendarIcon(day, false), calendarIcon(day, true)));
}

// Makes a pane at its first use and answers the same widget from then on. The hook is thus asked
// once for each pane, even when it had nothing to give, as the blank replacement is cached too.
QWidget* NavigatorWindow::pane(Pane which) {
    if (QWidget* made = panes_.value(int(which))) return made;
    QWidget* widget = hooks_.makePane ? hooks_.makePane(which) : nullptr;
    if (!widget) {
        kvm::reportUnsetSeam("NavigatorWindow::Hooks::makePane");
        // A blank widget takes the place, so that the page keeps its number and order of panes and
        // callers need not handle null.
        widget = new QWidget;
    }
    // Taken over from whatever parent the maker gave it. In the holder it stays out of sight until
    // showPanes or replaceLastPane moves it into the splitter.
    widget->setParent(holder_);
    widget->setObjectName(QStringLiteral("pane%1").arg(int(which)));
    // The preset is where a pane starts, not its minimum: as minimums the
    // presets (160 + 300 + 560 on the mail page, 1020 for web contacts)
    // and the navigator column would hold the window wider than its own
    // 960 minimum and than a 1024-pixel screen.
    widget->setMinimumWidth(minimumPaneWidth(which));
    kvm::frame::setWan_width(widget, pages_->storedWidth(which));
    panes_.insert(int(which), widget);
    return widget;
}

// The least width a pane may be dragged to, grouped by its role: folder lists 120, item lists 240,
// readers 400, full-page views 600. The mail page can so shrink to 760 plus the column and
// handles. The switch has no default, which lets a compiler warn when a new pane is not listed.
int NavigatorWindow::minimumPaneWidth(Pane which) {
    switch (which) {
    case Pane::MailFolders:
    case Pane::CalendarFolders:
    case Pane::ContactFolders: return 120;
    case Pane::MailSessions:
    case Pane::ContactList: return 240;
    case Pane::MailReader:
    case Pane::MailInvitations:
    case Pane::ContactDetail: return 400;
    case Pane::CalendarDetail:
    case Pane::WebContacts: return 600;
    }
    return 0;
}

// Puts the panes of one page into the splitter in the given order, after parking those of the page
// before. The column at index 0 stays where it is.
void NavigatorWindow::showPanes(const QList<Pane>& panes) {
    while (split_->count() > 1) {
        QWidget* old = split_->widget(split_->count() - 1);
        old->hide();
        // The change of parent is what takes the pane out of the splitter and lowers its count, so
        // the loop ends with the column alone.
        old->setParent(holder_);
    }
    QList<int> sizes{kColumnWidth};
    for (Pane which : panes) {
        QWidget* widget = pane(which);
        split_->addWidget(widget);
        // A parked pane was hidden by name and stays so in its new parent until it is shown.
        widget->show();
        // setSizes matches widths to widgets by position, so the list begins with the column and
        // grows in step with the panes.
        sizes << int(pages_->storedWidth(which));
    }
    // The last pane takes what the window gains; the folder list (the
    // first pane after the column, on pages that have one) alone may fold.
    for (int i = 0; i < split_->count(); ++i) {
        split_->setStretchFactor(i, i == split_->count() - 1 ? 1 : 0);
        // A page with a single pane has nothing to fold, hence the check on the number of panes:
        // there index 1 is the content itself.
        split_->setCollapsible(i, i == 1 && panes.size() > 1);
    }
    split_->setSizes(sizes);
}

// Swaps the last pane and leaves the others alone, as when an invitation takes the place of the
// mail reader. It does nothing while no pane is shown or when the wanted one is already there.
void NavigatorWindow::replaceLastPane(Pane which) {
    if (split_->count() < 2) return;
    QWidget* widget = pane(which);
    QWidget* old = split_->widget(split_->count() - 1);
    if (old == widget) return;
    // Read before the swap, because the splitter shares out the space anew when a pane leaves. Put
    // back afterwards, sizes of 80, 160, 300 and 560 give the new pane the 560 of the old one.
    QList<int> sizes = split_->sizes();
    old->hide();
    old->setParent(holder_);
    split_->addWidget(widget);
    widget->show();
    // The stretch belongs to the widget, so the newcomer must be given it again to take what the
    // window gains.
    split_->setStretchFactor(split_->count() - 1, 1);
    split_->setSizes(sizes);
}

void NavigatorWindow::setCheckedPage(int page) {
    // The New button makes what the page shows: its name says which.
    const char* newKey = page == NavigatorPages::Calendar ? "calendar.compose"
                         : page == NavigatorPages::Contacts || page == NavigatorPages::WebContacts
                             ? "contact.compose"
                             : "mail.compose";
    newButton_->setToolTip(NavigatorPages::text(newKey));
    newButton_->setAccessibleName(newButton_->toolTip());
    // On the next turn, as the buttons' own click handling ends first.
    kvm::uiClock().schedule(0, this, [this, page] {
        // The checked button of an exclusive group ignores setChecked(false) and is released when
        // another is checked. The loop therefore works in either direction, and a page without a
        // button leaves the former one checked.
        for (int i = 0; i < pageButtons_.size(); ++i) pageButtons_[i]->setChecked(i == page);
        column_->layout()->activate();
    });
}

QList<double> NavigatorWindow::paneWidths() const {
    QList<double> widths;
    const QList<int> sizes = split_->sizes();
    // Starts at 1 to leave out the column; a folded pane is reported as 0.
    for (int i = 1; i < sizes.size(); ++i) widths << sizes[i];
    return widths;
}

void NavigatorWindow::showSendProgress(int percent, const QString& label) {
    // The fades are stopped before the effects are dropped: their steps hold plain pointers to the
    // effects, and setGraphicsEffect(nullptr) deletes those. A fade left running from the send
    // before would also hide the bar again at its end.
    kvm::stopFade(progress_);
    kvm::stopFade(sendLabel_);
    progress_->setGraphicsEffect(nullptr);
    sendLabel_->setGraphicsEffect(nullptr);
    progress_->show();
    sendLabel_->show();
    progress_->setValue(percent);
    sendLabel_->setText(label);
}

void NavigatorWindow::setSendLabel(const QString& text, bool animated) {
    sendLabel_->setText(text);
    if (!animated) return;
    auto* effect = new QGraphicsOpacityEffect(sendLabel_);
    sendLabel_->setGraphicsEffect(effect);
    kvm::fadeValue(sendLabel_, 0.0, 1.0, 300, kvm::easeOutCurve(), [effect](double value) { effect->setOpacity(value); },
                   [label = QPointer<QLabel>(sendLabel_)] {
                       if (label) label->setGraphicsEffect(nullptr);
                   });
}

// iconLooping_ is what is wanted, iconRunning_ whether a chain of cycles is under way. Asking
// again during the last cycle just lets that chain go on, so two never run side by side.
void NavigatorWindow::setSendIconLooping(bool looping) {
    iconLooping_ = looping;
    if (looping && !iconRunning_) {
        iconRunning_ = true;
        iconCycle();
    }
}

void NavigatorWindow::iconCycle() {
    // One cycle: the icon rises and fades out in 0.4 s, comes back 0.1 s
    // later and starts again 0.1 s after that; a stop ends it after the
    // cycle under way.
    sendIcon_->show();
    // Relies on buildColumn having put an opacity effect on the label.
    auto* effect = static_cast<QGraphicsOpacityEffect*>(sendIcon_->graphicsEffect());
    kvm::fadeValue(
        sendIcon_, 1.0, 0.0, 400, kvm::easeInCurve(),
        [this, effect](double value) {
            effect->setOpacity(value);
            // The bottom margin grows from 0 to 8 pixels as the icon fades: at an opacity of 0.25
            // it is 6.
            sendIcon_->setContentsMargins(0, 0, 0, int((1.0 - value) * 8));
        },
        [this, effect] {
            // The wish to stop is looked at here alone, after a full fade. Opacity and margins are
            // put back so that the next start begins with a whole icon, and clearing iconRunning_
            // allows that start.
            if (!iconLooping_) {
                effect->setOpacity(1.0);
                sendIcon_->setContentsMargins(0, 0, 0, 0);
                sendIcon_->hide();
                iconRunning_ = false;
                return;
            }
            // The two waits and the fade make a cycle of 600 ms. A stop that comes during the
            // waits takes effect after one more fade.
            kvm::uiClock().schedule(100, sendIcon_, [this, effect] {
                effect->setOpacity(1.0);
                sendIcon_->setContentsMargins(0, 0, 0, 0);
                kvm::uiClock().schedule(100, sendIcon_, [this] { iconCycle(); });
            });
        });
}

void NavigatorWindow::fadeOutSendProgress() {
    auto* barFade = new QGraphicsOpacityEffect(progress_);
    auto* labelFade = new QGraphicsOpacityEffect(sendLabel_);
    progress_->setGraphicsEffect(barFade);
    sendLabel_->setGraphicsEffect(labelFade);
    // A single fade drives both effects, so bar and label vanish together within a second. It runs
    // under progress_, which is why showSendProgress can halt it for both by stopping that
    // widget's fade.
    kvm::fadeValue(
        progress_, 1.0, 0.0, 1000, kvm::easeOutCurve(),
        [barFade, labelFade](double value) {
            barFade->setOpacity(value);
            labelFade->setOpacity(value);
        },
        [this] {
            progress_->hide();
            sendLabel_->hide();
            // Without their effects, bar and label are fully opaque when they are next shown.
            progress_->setGraphicsEffect(nullptr);
            sendLabel_->setGraphicsEffect(nullptr);
        });
}

void NavigatorWindow::showToast(bool success, const QString& text) {
    if (success) {
        // Same parent and offset as the ToastDispatcher made in the constructor, so that both
        // kinds of toast appear alike.
        KVMMainNotifyView::showSucessNotifyWithMsg(text, split_, ToastDispatcher::kNavigatorOffset);
    } else {
        KVMMainNotifyView::showFailNotifyWithMsg(text, split_, ToastDispatcher::kNavigatorOffset);
    }
}

void NavigatorWindow::mouseDidEntered(KVMTrackingMouseButton*) { hover_->buttonEntered(); }

void NavigatorWindow::mouseDidExited(KVMTrackingMouseButton*) {
    // Not passed on until the hover window has been made; before that, hover_ can ask through
    // pointerOnButton.
    if (hoverWindow_) hover_->buttonExited();
}

QAbstractButton* NavigatorWindow::pageButton(int page) const {
    // Answers null for an index outside the list.
    return page >= 0 && page < pageButtons_.size() ? pageButtons_[page] : nullptr;
}

QAbstractButton* NavigatorWindow::searchButton() const { return searchButton_; }

void NavigatorWindow::selectionAnnounced(const QVariantMap& info) {
    // A single mail, or no selection at all (an emptied list), is read in
    // the reading pane.
    const QVariant value = info.value(QStringLiteral("session"));
    // The type is compared first, so a missing entry or a value of another kind counts as no
    // selection instead of being converted.
    if (value.metaType() != QMetaType::fromType<WANSession>() || value.value<WANSession>().isNull()) {
        pages_->sessionSelected(nullptr);
        return;
    }
    const auto chosen = value.value<WANSession>();
    NavigatorPages::Session session;
    session.bizType = chosen.bizType();
    session.sessionId = chosen.sessionID();
    session.parentSessionId = chosen.parentSessionID();
    // The pointer is to a local and is good only during this call; the fields are copied out of
    // the announced session above.
    pages_->sessionSelected(&session);
}

QuickSearchWindow* NavigatorWindow::quickSearch() const { return quickSearch_.data(); }

void NavigatorWindow::toggleQuickSearch() {
    QuickSearchWindow::toggle(quickSearch_, this, quickSearchSource_, [](const QuickSearchRow& row) {
        if (row.type != QuickSearchRow::Event) return;
        // Posted on the bus instead of calling showCalendarEvent: the constructor's subscription
        // brings it back to this window, and other listeners can hear it as well. Rows of other
        // types are ignored here.
        NotificationBus::shared().post(QStringLiteral("KVMSpotlightEventClick"), {{QStringLiteral("event"), row.object}});
    });
}

void NavigatorWindow::showCalendarEvent(const QVariant& value) {
    // Must come first: showing the page is what makes the calendar pane that is looked up in
    // panes_ below.
    pages_->showPage(NavigatorPages::Calendar);
    const auto event = value.value<WANCalendarEvent>();
    // With no usable event the calendar page is still shown, at the date it had.
    if (event.isNull()) return;
    // The cast gives null for a pane not made yet or for the blank replacement, and the change of
    // view is then skipped.
    if (auto* detail = qobject_cast<calendarui::KVMCalendarDetailViewController*>(panes_.value(int(Pane::CalendarDetail))))
        detail->switchToWeeklyView();
    // The view is moved to the start of the day: an event at 15:30 leads to 00:00 of its date,
    // while the event itself goes along.
    calendarui::KVMCalendarNotificationManager::sharedInstance().changeAppViewDate(
        calendarui::startOfDay(calendarui::fromSeconds(event.startTime())), nullptr, event);
}

bool NavigatorWindow::isFolderPaneCollapsed() const {
    // More than two widgets means the column and at least two panes, the case in which index 1 is
    // a folder pane.
    return split_->count() > 2 && split_->sizes().value(1) == 0;
}

void NavigatorWindow::toggleFolderPane() {
    // Pages without a folder pane (web contacts) have nothing to fold.
    if (split_->count() < 3) return;
    QList<int> sizes = split_->sizes();
    const int folders = sizes[1] == 0 ? kFolderPaneWidth : 0;
    // The last pane gives or takes the difference, so the total stays the same. Folding 80, 160,
    // 300, 560 gives 80, 0, 300, 720. Unfolding goes back to kFolderPaneWidth, whatever width the
    // pane was dragged to before.
    sizes.last() += sizes[1] - folders;
    sizes[1] = folders;
    split_->setSizes(sizes);
    // setSizes does not emit splitterMoved, so the change has to be reported by hand.
    pages_->panesResized();
}

}  // namespace biz
