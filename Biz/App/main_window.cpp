#include "Biz/App/main_window.h"

#include "Infrastructure/Shell/url_router.h"
#include "Biz/App/toast_dispatcher.h"
#include "Biz/App/web_inspector.h"
#include "Biz/App/window_activation.h"
#include "Infrastructure/Category/kvm_localized.h"

#include <QGuiApplication>
#include <QScreen>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QButtonGroup>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QTimer>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "Biz/App/send_feedback.h"
#include "Biz/Windows/quick_search_window.h"
#include "Infrastructure/Shell/bundle_name.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "Infrastructure/Shell/notification_bus.h"
#include "Infrastructure/Shell/ui_setting_center.h"
#include "Infrastructure/Category/kvm_sdk_context.h"
#include "UI/Components/Common/kvm_avatar_views.h"
#include "UI/Components/Common/qxcity_icon_font.h"
#include "UI/Components/Zorvel/H5/kv_web_contact_view_controller.h"
#include "UI/Calendar/Page/calendar_page.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/receiver_status_popover.h"
#include "UI/Components/Zorvel/Recovery/kvm_recovery_view_controller.h"
#include "UI/Components/Common/contact_card_seam.h"
#include "UI/Components/Common/kvm_buttons.h"
#include "UI/Components/Common/nsview_wanex.h"
#include "Infrastructure/Category/nsobject_kvm_view_date.h"
#include "UI/Components/Common/kvm_popover.h"
#include "UI/Components/Common/kvm_heap_trim.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Mail/Session/folder_sidebar_view.h"
#include "UI/Mail/Session/session_header_view.h"
#include "UI/Mail/Session/session_list_actions.h"
#include "UI/Mail/Session/session_list_controller.h"

#include "bridge/foundation/acd_item_model.h"
#include "bridge/records/wan_attendee.h"
#include "bridge/records/wan_folder.h"
#include "bridge/records/wan_mail.h"
#include "bridge/mail/wan_mail_module.h"

namespace biz {

namespace {

QIcon skeletonIcon(const char* name, int size, QColor normal, QColor on) {
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(kvm::icon::imageWithIconName(QString::fromLatin1(name), size, normal)),
                   QIcon::Normal, QIcon::Off);
    icon.addPixmap(QPixmap::fromImage(kvm::icon::imageWithIconName(QString::fromLatin1(name), size, on)),
                   QIcon::Normal, QIcon::On);
    return icon;
}

QToolButton* headerButton(const char* icon, int size, const QString& tip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(skeletonIcon(icon, size, QColor(168, 168, 168), QColor(168, 168, 168)));
    button->setIconSize(QSize(size, size));
    button->setToolTip(tip);
    return button;
}

// The header's refresh button: the "refresh" glyph 36 pixels wide, grey
// 174 and 114 under the pointer, turning while the shown page refreshes.
class SkeletonRefreshButton final : public KVMTrackingMouseButton {
public:
    explicit SkeletonRefreshButton(QWidget* parent) : KVMTrackingMouseButton(parent) {
        setFlat(true);
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(kSide, kSide);
    }
    QColor glyphColor() const { return isEntered() ? QColor(114, 114, 114) : QColor(174, 174, 174); }

protected:
    void paintEvent(QPaintEvent*) override {
        const QImage glyph = kvm::icon::imageWithIconName(QStringLiteral("refresh"), kGlyph, glyphColor());
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(width() / 2.0, height() / 2.0);
        painter.rotate(kvm::view::rotationAngle(this));
        const QSizeF size = QSizeF(glyph.size()) / glyph.devicePixelRatio();
        painter.drawImage(QRectF(QPointF(-size.width() / 2.0, -size.height() / 2.0), size), glyph);
    }
    void enterEvent(QEnterEvent* event) override {
        KVMTrackingMouseButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent* event) override {
        KVMTrackingMouseButton::leaveEvent(event);
        update();
    }

private:
    static constexpr int kGlyph = 36;
    static constexpr int kSide = 40;
};

// The header strip, telling of double clicks on its free space (its
// buttons take their own clicks).
class SkeletonHeader : public QWidget {
public:
    SkeletonHeader(QWidget* parent, std::function<void()> doubleClicked)
        : QWidget(parent), doubleClicked_(std::move(doubleClicked)) {}

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && doubleClicked_) {
            doubleClicked_();
            event->accept();
            return;
        }
        QWidget::mouseDoubleClickEvent(event);
    }

private:
    std::function<void()> doubleClicked_;
};

QWidget* notePage(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #888888; font-size: 15px;"));
    return label;
}

}  // namespace

MainWindow::MainWindow(const QString& account, UISettingCenter& settings, std::shared_ptr<QSettings> store,
                       QWidget* parent, mailsession::MailPageSeams mailSeams, const QString& nickname)
    : QMainWindow(parent), store_(std::move(store)) {
    // The bundle's name; the account is the avatar's, at the header's left.
    setWindowTitle(bundleName());
    // A screen reader hears whose window it is.
    setAccessibleDescription(account);

    // The header: the docker in the middle, the account and the actions on
    // the right, the send progress under them.
    auto* header = new SkeletonHeader(this, [this] { headerDoubleClicked(); });
    header_ = header;
    header->setObjectName(QStringLiteral("header"));
    header->setAttribute(Qt::WA_StyledBackground);
    // Its bottom line in the schema's separator colour.
    header->setStyleSheet(QStringLiteral("#header { background: rgb(245,245,245); border-bottom: 1px solid %1; }")
                              .arg(KVMUIConfiguration::shared().separatorColor().name()));
    header->setFixedHeight(56);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(25, 0, 16, 0);
    headerLayout->setSpacing(25);
    auto* avatar = new QToolButton(header);
    avatar->setAutoRaise(true);
    avatar->setIconSize(QSize(32, 32));
    avatar->setToolTip(account);
    kvm::avatar::wan_setImageWithEmail(avatar, account, nickname);
    avatar->setAccessibleName(account);
    connect(avatar, &QToolButton::clicked, this, &MainWindow::accountPreferencesRequested);
    avatarButton_ = avatar;
    headerLayout->addWidget(avatar);
    headerLayout->addStretch();
    // The pages' names: the strings table's keys of the quick search's groups.
    const char* dockerPages[] = {"邮件", "日历", "联系人"};
    auto* group = new QButtonGroup(this);
    for (int page = 0; page < 3; ++page) {
        // Each shows its page's own icons (set below, once the pages are
        // there): grey when off, red when on.
        auto* button = new QToolButton(header);
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setFixedSize(50, 50);
        button->setIconSize(QSize(kDockerIconSide, kDockerIconSide));
        button->setToolTip(kvm::localized(QString::fromUtf8(dockerPages[page])));
        group->addButton(button, page);
        docker_.push_back(button);
        headerLayout->addWidget(button);
    }
    group->setExclusive(true);
    headerLayout->addStretch();
    progress_ = new QProgressBar(header);
    progress_->setRange(0, 100);
    progress_->setFixedWidth(80);
    progress_->setTextVisible(false);
    progress_->hide();
    sendingIcon_ = new QLabel(header);
    sendingIcon_->setFixedSize(20 + SendFeedback::kIconShift, 20);
    sendingIcon_->setPixmap(QPixmap::fromImage(
        kvm::icon::imageWithIconName(QStringLiteral("sent"), 16, QColor(54, 144, 255))));
    sendingIcon_->hide();
    headerLayout->addWidget(sendingIcon_);
    headerLayout->addWidget(progress_);
    feedbackButton_ = headerButton("feedback", 20, kvm::localized(QStringLiteral("feedback.title")), header);
    kvm::object::setKVMTrackKey(feedbackButton_, QStringLiteral("MainPageFeedback"));
    connect(feedbackButton_, &QAbstractButton::clicked, this, [this] {
        kvm::object::trackClick(feedbackButton_);
        emit feedbackRequested();
    });
    headerLayout->addWidget(feedbackButton_);
    auto* refresh = new SkeletonRefreshButton(header);
    refresh->setToolTip(kvm::localized(QStringLiteral("shell.header.refresh")));
    refresh->setAccessibleName(kvm::localized(QStringLiteral("shell.header.refresh")));
    kvm::object::setKVMTrackKey(refresh, QStringLiteral("KVMRefreshButton"));
    refreshButton_ = refresh;
    headerLayout->addWidget(refreshButton_);

    content_ = new QStackedWidget(this);
    mailCore_ = std::make_unique<mailsession::MailPageCore>(&settings);
    mailPage_ = new mailsession::KVMMailPageViewController(*mailCore_, settings, std::move(mailSeams), content_);
    mailPage_->setDelegate(this);
    connect(refreshButton_, &QAbstractButton::clicked, this, [this] {
        kvm::object::trackClick(refreshButton_);
        // The button turns until the page reports the end, or another page
        // is shown.
        kvm::view::startRotateAnimation(refreshButton_);
        if (SkeletonPage* page = shownPage()) page->onRefresh();
    });
    content_->addWidget(mailPage_);
    setDockerIcons(SkeletonPages::Mail, mailPage_->normalIcon(), mailPage_->highlightedIcon());
    setDockerIcons(SkeletonPages::Contacts, zorvel::KVWebContactViewController::dockerIcon(false),
                   zorvel::KVWebContactViewController::dockerIcon(true));
    content_->addWidget(notePage(QStringLiteral("The calendar opens here."), content_));
    content_->addWidget(notePage(QStringLiteral("The contacts open here."), content_));

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(content_, 1);
    setCentralWidget(central);
    // The screens' toasts over the window's content. Not children of the
    // page stack, whose accessible children are its pages only: a screen
    // reader would never hear them.
    new ToastDispatcher(central);
    // A pushed conversation or mail the user chose (a desktop notice's
    // mail) is shown on the mail page.
    connect(&NotificationBus::shared(), &NotificationBus::posted, this, [this](const QString& name) {
        if (name != QLatin1String("kMailNotificationPushSessionSelected") &&
            name != QLatin1String("kMailNotificationPushMailSelected"))
            return;
        if (pages_) pages_->selectMailPage();
    });

    send_ = new SendFeedback(progress_, central, this, sendingIcon_);
    pages_ = new SkeletonPages(settings, store_, content_->count(), this);
    connect(pages_, &SkeletonPages::pageSelected, this, [this](int page, int) { showPage(page); });
    connect(group, &QButtonGroup::idClicked, pages_, &SkeletonPages::pressPage);
    pages_->load();

    QMenu* application = menuBar()->addMenu(kvm::localized(QStringLiteral("shell.menu.application")));
    QAction* preferences = application->addAction(kvm::localized(QStringLiteral("shell.menu.preferences")));
    preferences->setShortcut(QKeySequence::Preferences);
    connect(preferences, &QAction::triggered, this, &MainWindow::preferencesRequested);
    application->addSeparator();
    QAction* signOut = application->addAction(kvm::localized(QStringLiteral("shell.menu.signOut")));
    connect(signOut, &QAction::triggered, this, &MainWindow::signOutRequested);
    QAction* quit = application->addAction(kvm::localized(QStringLiteral("shell.menu.quit")));
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, this, &MainWindow::quitRequested);
    // The window's actions; the navigation keys are the ones just stored.
    QMenu* window = menuBar()->addMenu(kvm::localized(QStringLiteral("shell.menu.window")));
    const char* navigation[] = {"values.HotKey.Nav.Mail", "values.HotKey.Nav.Calendar", "values.HotKey.Nav.Contact"};
    for (int page = 0; page < 3; ++page) {
        QAction* action = window->addAction(kvm::localized(QString::fromUtf8(dockerPages[page])));
        connect(action, &QAction::triggered, pages_, [this, page] { pages_->pressPage(page); });
        navigationActions_.push_back({action, navigation[page]});
    }
    QAction* find = window->addAction(kvm::localized(QStringLiteral("shell.menu.find")));
    kvm::object::setKVMTrackKey(find, QStringLiteral("KVMGlobalSearch"));
    connect(find, &QAction::triggered, this, [this, find] {
        kvm::object::trackClick(find);
        toggleQuickSearch();
    });
    navigationActions_.push_back({find, "values.HotKey.Nav.Search"});
    // Beside the quick search, the mail list's own search field.
    QAction* findInList = window->addAction(kvm::localized(QStringLiteral("mail.session.find")));
    findInList->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    connect(findInList, &QAction::triggered, this, &MainWindow::findInMailList);
    // A new item of the shown page's kind (the mail page: a new mail);
    // offered only over a page that makes one.
    newAction_ = window->addAction(kvm::localized(QStringLiteral("shell.menu.new")));
    connect(newAction_, &QAction::triggered, this, &MainWindow::createNew);
    newAction_->setEnabled(canCreateNew());
    navigationActions_.push_back({newAction_, "values.HotKey.Nav.New"});
    navigationKeysChanged();
    window->addSeparator();
    closeAction_ = window->addAction(kvm::localized(QStringLiteral("shell.menu.close")));
    closeAction_->setShortcut(QKeySequence::Close);
    connect(closeAction_, &QAction::triggered, this, &MainWindow::closeWindow);
    QMenu* help = menuBar()->addMenu(kvm::localized(QStringLiteral("shell.menu.help")));
    QAction* feedback = help->addAction(kvm::localized(QStringLiteral("shell.menu.feedback")));
    connect(feedback, &QAction::triggered, this, &MainWindow::feedbackRequested);
    connect(help->addAction(kvm::localized(QStringLiteral("service.webmail"))), &QAction::triggered, this,
            [this] { emit servicePageRequested(QStringLiteral("webmail")); });
    connect(help->addAction(kvm::localized(QStringLiteral("service.help"))), &QAction::triggered, this,
            [this] { emit servicePageRequested(QStringLiteral("help")); });
    developer_ = menuBar()->addMenu(QStringLiteral("&Developer"));
    QAction* layoutSwitch = developer_->addAction(QStringLiteral("Show Layout Conflicts"));
    layoutSwitch->setCheckable(true);
    layoutSwitch->setChecked(store_ && store_->value(QStringLiteral("NSConstraintBasedLayoutVisualizeMutuallyExclusiveConstraints")).toBool());
    // Only kept: this toolkit has no such layout debugging.
    connect(layoutSwitch, &QAction::toggled, this, [this](bool on) {
        if (store_) store_->setValue(QStringLiteral("NSConstraintBasedLayoutVisualizeMutuallyExclusiveConstraints"), on);
    });
    web_inspector::addTo(developer_, store_, this);
    navigatorForm_ = developer_->addAction(QStringLiteral("Navigator Window"));
    navigatorForm_->setCheckable(true);
    connect(navigatorForm_, &QAction::triggered, this, &MainWindow::formSwitchRequested);
    recovery_ = developer_->addAction(QStringLiteral("Recovery..."));
    connect(recovery_, &QAction::triggered, this, &MainWindow::onRecovery);
    // Without the reader's source the view would take the reading pane's
    // mails away from it while open.
    recovery_->setEnabled(false);
    developer_->menuAction()->setVisible(false);
    // The mail page's columns need 1022 pixels; its first widths fill 1280,
    // or the screen's free area when that is smaller.
    QSize size(1280, 800);
    if (const QScreen* shown = QGuiApplication::primaryScreen())
        size = size.boundedTo(shown->availableGeometry().size()).expandedTo(minimumSizeHint());
    resize(size);
    // The frame the window had when it was last hidden or left, kept as its
    // content's rectangle ("x y width height"): the window system's frame
    // around it is its own to add, and guessing it would move the window
    // by the guess at each start.
    const QStringList frame =
        kvm::defaults::standardUserDefaults().value(QLatin1String(kFrameKey)).toString().split(u' ');
    if (frame.size() == 4) {
        const QRect kept(frame[0].toInt(), frame[1].toInt(), frame[2].toInt(), frame[3].toInt());
        if (kept.isValid()) setGeometry(kept);
    }
}

void MainWindow::saveFrame() {
    const QRect shown = isMaximized() || isFullScreen() ? normalGeometry() : geometry();
    kvm::defaults::standardUserDefaults().setValue(
        QLatin1String(kFrameKey),
        QStringLiteral("%1 %2 %3 %4").arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height()));
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    reportWindowActivation(this, event, [this] { saveFrame(); });
}

void MainWindow::hideEvent(QHideEvent* event) {
    saveFrame();
    QMainWindow::hideEvent(event);
}

void MainWindow::closeWindow() {
    if (isFullScreen()) {
        showNormal();
    } else {
        hide();
    }
}

void MainWindow::headerDoubleClicked() {
    QTimer::singleShot(0, this, [this] {
        if (isMaximized()) {
            showNormal();
        } else {
            showMaximized();
        }
    });
}

void MainWindow::navigationKeysChanged() {
    for (const auto& [action, keyPath] : navigationActions_)
        action->setShortcut(QKeySequence(pages_->keySequence(keyPath), QKeySequence::PortableText));
}

MainWindow::~MainWindow() {
    // Quit deletes the shown window, whose own hide comes only from the
    // base's destructor, too late for this class to hear it: a frame
    // changed while the window stayed active is kept here.
    if (isVisible()) saveFrame();
    // The page reaches its core until it is gone.
    delete mailPage_;
    delete recoveryView_.data();
}

void MainWindow::setRecoveryReaderSource(std::shared_ptr<zorvel::ReaderMailSource> source) {
    recoveryReaderSource_ = std::move(source);
    recovery_->setEnabled(recoveryReaderSource_ != nullptr);
}

zorvel::KVMRecoveryViewController* MainWindow::recoveryView() const {
    return static_cast<zorvel::KVMRecoveryViewController*>(recoveryView_.data());
}

void MainWindow::onRecovery() {
    if (!recoveryReaderSource_) return;
    if (recoveryView_) {
        if (QWidget* shown = kvm::popover::presenter(recoveryView_)) {
            shown->raise();
            shown->activateWindow();
            return;
        }
        delete recoveryView_.data();
    }
    auto* view = new zorvel::KVMRecoveryViewController(recoveryReaderSource_);
    view->setWindowTitle(kvm::localized(QStringLiteral("recovery.view.title")));
    recoveryView_ = view;
    kvm::popover::popover(view, QSize(900, 600));
    // The popover only lets go of its content when it closes: the view, and
    // with it its hold on the reader's handler, goes with it.
    if (QWidget* shown = kvm::popover::presenter(view)) {
        connect(shown, &QObject::destroyed, view, [view] { view->deleteLater(); });
    }
}

void MainWindow::setPageRouter(std::unique_ptr<PageRouter> router) {
    pageRouter_ = std::move(router);
    mailCore_->setPageRouter(pageRouter_.get());
}

void MainWindow::onRefreshFinshed(SkeletonPage*) { kvm::view::stopRotateAnimation(refreshButton_); }

QListView* MainWindow::folderList() const { return mailPage_->folderView()->list(); }

QAbstractButton* MainWindow::dockerButton(int page) const { return page >= 0 && page < docker_.size() ? docker_[page] : nullptr; }

QWidget* MainWindow::currentPage() const { return content_->currentWidget(); }

QuickSearchWindow* MainWindow::quickSearch() const { return quickSearch_.data(); }

void MainWindow::toggleQuickSearch() {
    // An event is shown on the calendar page (the mail reader is still to
    // come).
    QuickSearchWindow::toggle(quickSearch_, this, quickSearchSource_, [this](const QuickSearchRow& row) {
        if (row.type != QuickSearchRow::Event) return;
        // The calendar page shows the event's week with it focused.
        pages_->selectCalendarPage();
        NotificationBus::shared().post(QStringLiteral("KVMSpotlightEventClick"), {{QStringLiteral("event"), row.object}});
    });
}

void MainWindow::findInMailList() {
    kvm::KVMMailSessionViewController* list = sessionList();
    if (!list) return;
    pages_->pressPage(SkeletonPages::Mail);
    list->find();
}

void MainWindow::createNew() {
    if (SkeletonPage* page = shownPage()) {
        page->onCreateNew();
    } else if (content_->currentIndex() == SkeletonPages::Calendar) {
        // The calendar page's own create action while its note stands in.
        if (PageRouter* router = pageRouter()) router->open(QString::fromLatin1(PageRouter::kCalendarCreate));
    }
}

bool MainWindow::canCreateNew() const {
    return shownPage() != nullptr || content_->currentIndex() == SkeletonPages::Calendar;
}

void MainWindow::showPage(int page) {
    if (page == SkeletonPages::Contacts) makeContactsPage();
    // The contacts page left gives its web page back a while later, and
    // with it the web engine process it alone kept: back within the
    // while, it is shown as left.
    if (page != SkeletonPages::Contacts && contactsPage_ && content_->currentIndex() == SkeletonPages::Contacts) {
        const quint64 left = ++contactsLeft_;
        kvm::uiClock().schedule(kContactsPageKeptMs, this, [this, left] {
            if (left == contactsLeft_ && content_->currentIndex() != SkeletonPages::Contacts) releaseContactsPage();
        });
    }
    if (content_->currentIndex() != page) kvm::view::stopRotateAnimation(refreshButton_);
    content_->setCurrentIndex(page);
    if (page == SkeletonPages::Contacts) contactsPage_->willShowPage();
    if (page == SkeletonPages::Calendar && calendarPage_) calendarPage_->willShowPage();
    if (QAbstractButton* button = dockerButton(page)) button->setChecked(true);
    if (newAction_) newAction_->setEnabled(canCreateNew());
}

SkeletonPage* MainWindow::shownPage() const {
    QWidget* shown = content_->currentWidget();
    for (SkeletonPage* page : {static_cast<SkeletonPage*>(mailPage_), static_cast<SkeletonPage*>(calendarPage_), contactsPage_}) {
        if (page && shown == page->mainView()) return page;
    }
    return nullptr;
}

void MainWindow::setCalendarSeams(calendarui::CalendarPageSeams seams) {
    if (calendarPage_) return;
    auto* page = new calendarui::KVMCalendarPageViewController(std::move(seams), content_);
    page->setDelegate(this);
    QWidget* note = content_->widget(SkeletonPages::Calendar);
    const bool shown = content_->currentWidget() == note;
    content_->insertWidget(SkeletonPages::Calendar, page);
    content_->removeWidget(note);
    delete note;
    calendarPage_ = page;
    if (shown) {
        content_->setCurrentWidget(page);
        page->willShowPage();
    }
    updateCalendarIcon();
    // The day's number follows midnight and clock changes.
    connect(&NotificationBus::shared(), &NotificationBus::posted, this, [this](const QString& name) {
        if (name == QLatin1String("kSignificantTimeChangeOccurs")) updateCalendarIcon();
    });
}

void MainWindow::updateCalendarIcon() {
    if (calendarPage_)
        setDockerIcons(SkeletonPages::Calendar, calendarPage_->normalIcon(), calendarPage_->highlightedIcon());
}

void MainWindow::setDockerIcons(int page, const QIcon& normal, const QIcon& highlighted) {
    QAbstractButton* button = dockerButton(page);
    if (!button) return;
    QIcon icon;
    icon.addPixmap(normal.pixmap(kDockerIconSide, kDockerIconSide), QIcon::Normal, QIcon::Off);
    icon.addPixmap(highlighted.pixmap(kDockerIconSide, kDockerIconSide), QIcon::Normal, QIcon::On);
    button->setIcon(icon);
}

// Made when first shown: a window whose contacts are never opened never
// starts the web engine.
void MainWindow::makeContactsPage() {
    if (contactsPage_) return;
    auto* page = new zorvel::KVWebContactViewController({}, nullptr, content_);
    page->setDelegate(this);
    QWidget* note = content_->widget(SkeletonPages::Contacts);
    content_->insertWidget(SkeletonPages::Contacts, page);
    content_->removeWidget(note);
    delete note;
    contactsPage_ = page;
}

void MainWindow::releaseContactsPage() {
    if (!contactsPage_) return;
    QWidget* view = contactsPage_->mainView();
    // An empty holder keeps the pages' indexes until it is made again.
    content_->insertWidget(SkeletonPages::Contacts, new QWidget(content_));
    content_->removeWidget(view);
    contactsPage_ = nullptr;
    delete view;
    kvm::trimHeapAfterRest();
}

kvm::KVMMailSessionViewController* MainWindow::sessionList() const {
    return qobject_cast<kvm::KVMMailSessionViewController*>(mailPage_->sessionListView());
}

QWidget* makeSessionList(const WANAccount& account, UISettingCenter* settings,
                         const mailsession::SessionListHooks& hooks, QWidget* parent) {
    // The recipients' read status of a sent mail: a popover at a row's eye,
    // and a window of its own from the list action.
    kvm::sessionActionEnvironment().showReceiverStatus = [](const WANMail& mail) {
        kvm::showReceiverStatusWindow(mail);
    };
    auto readStatus = std::make_shared<QPointer<kvm::ReceiverStatusHoverPresenter>>();
    kvm::KVMMailSessionViewController::Seams seams;
    // The avatar's address card, under the avatar just pressed.
    auto card = std::make_shared<kvm::ShownContactCard>();
    seams.showContactCard = [card](const QString& name, const QString& email, const QRect&) {
        QWidget* anchor = QApplication::widgetAt(QCursor::pos());
        if (!anchor) return;
        card->show(kvm::makeContactCard(name, email), anchor,
                   QRect(anchor->mapFromGlobal(QCursor::pos()), QSize(1, 1)), Qt::BottomEdge);
    };
    seams.readStatusHovered = [readStatus](const WANMail& mail, QWidget* anchor, const QRect& at, bool entered) {
        if (*readStatus) (*readStatus)->hover(mail, anchor, at, entered);
    };
    auto* list = new kvm::KVMMailSessionViewController(account, NotificationBus::shared(), settings,
                                                       std::move(seams), parent);
    *readStatus = new kvm::ReceiverStatusHoverPresenter({}, list);
    list->setObjectName(QStringLiteral("sessionList"));
    list->canDragSessionBlock = hooks.canDragSession;
    list->folderListHideShowToggledBlock = hooks.folderListHideShowToggled;
    list->isFolderListFoldedBlock = hooks.isFolderListFolded;
    list->setSessionHeaderView(KVMSessionHeaderView::loadFromNib());
    return list;
}

}  // namespace biz
