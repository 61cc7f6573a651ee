#include "UI/Mail/Session/mail_page_controller.h"

#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>

#include "Biz/Router/page_router.h"
#include "Biz/Settings/notification_bus.h"
#include "Biz/Settings/ui_setting_center.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Components/Common/kvm_view_kinds.h"
#include "UI/Components/Common/qxcity_icon_font.h"
#include "UI/Mail/Session/compact_folder_list.h"
#include "UI/Mail/Session/compact_folder_list_view.h"
#include "UI/Mail/Session/folder_sidebar_controller.h"
#include "UI/Mail/Session/folder_sidebar_view.h"
#include "bridge/mail/wan_mail_module.h"
#include "bridge/records/wan_mail.h"
#include "bridge/records/wan_session.h"
#include "presenters/zorvel_gen/folder_list.h"

namespace mailsession {

namespace {

const QString kSessionSelected = QStringLiteral("kSessionSelected");

QString settingKey(const char* name) { return QString::fromLatin1(name); }

// A calendar conversation: its invitation view takes the right column.
constexpr qint32 kCalendarBizType = 1;

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setText(text);
    return label;
}

}  // namespace

std::shared_ptr<zorvel_gen::FolderListPresenter> MailPageCore::createFolderListPresenter() {
    const auto current = account();
    if (!current || current->isNull()) return nullptr;
    return zorvel_gen::FolderListPresenter::CreateInstance(current->toCore(), nullptr);
}

void MailPageCore::refreshMailForFolder(const WANFolder& folder, QObject* receiver, Done finished) {
    auto mail = mailModule();
    const auto current = account();
    // Without a mail module there is no answer to wait for; the window's
    // refresh must still end.
    if (!mail || !current) return finished();
    mail->refreshMailForFolders({folder}, *current, receiver, finished, [finished](const WANError&) { finished(); });
}

void MailPageCore::refreshMailForTag(const WANTag& tag, QObject* receiver, Done finished) {
    auto mail = mailModule();
    const auto current = account();
    if (!mail || !current) return finished();
    mail->refreshMailForTag(tag, *current, receiver, finished, [finished](const WANError&) { finished(); });
}

void MailPageCore::refreshTags() {
    auto mail = mailModule();
    const auto current = account();
    if (!mail || !current) return;
    mail->refreshTags(*current, nullptr, [] {}, [](const WANError&) {});
}

void MailPageCore::openURL(const QString& url) {
    if (router_) {
        router_->open(url);
        return;
    }
    FolderSidebarCore::openURL(url);
}

MailReadingPaneStandIn::MailReadingPaneStandIn(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("readingPane"));
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setMargin(24);
    setStyleSheet(QStringLiteral("QLabel { background: white; color: rgb(51,51,51); font-size: 16px; }"));
    connect(&biz::NotificationBus::shared(), &biz::NotificationBus::postedWithInfo, this,
            [this](const QString& name, const QVariantMap& info) {
                if (name != kSessionSelected) return;
                const QVariant session = info.value(QStringLiteral("session"));
                const QVariant mail = info.value(QStringLiteral("mail"));
                if (session.metaType() == QMetaType::fromType<WANSession>()) {
                    setText(session.value<WANSession>().subject());
                } else if (mail.metaType() == QMetaType::fromType<WANMail>()) {
                    setText(mail.value<WANMail>().subject());
                }
            });
}

KVMMailPageViewController::KVMMailPageViewController(MailPageCore& core, biz::UISettingCenter& settings,
                                                     MailPageSeams seams, QWidget* parent)
    : QWidget(parent), core_(core), settings_(settings), seams_(std::move(seams)) {
    setObjectName(QStringLiteral("KVMMailPageViewController"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(245, 245, 245));
    setPalette(palette);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    splitView_ = new KVMSplitView(Qt::Horizontal, this);
    splitView_->setChildrenCollapsible(false);
    for (int column = 0; column < 3; ++column) {
        auto* container = new QWidget(splitView_);
        container->setObjectName(QStringLiteral("splitContainerView%1").arg(column + 1));
        auto* containerLayout = new QVBoxLayout(container);
        containerLayout->setContentsMargins(0, 0, 0, 0);
        containerLayout->setSpacing(0);
        splitView_->addWidget(container);
        containers_[column] = container;
    }
    // The reading pane takes up changes of the window's width first.
    splitView_->setStretchFactor(0, 0);
    splitView_->setStretchFactor(1, 0);
    splitView_->setStretchFactor(2, 1);
    layout->addWidget(splitView_);

    presenter_ = core_.createFolderListPresenter();
    connect(&biz::NotificationBus::shared(), &biz::NotificationBus::postedWithInfo, this,
            [this](const QString& name, const QVariantMap& info) {
                // An empty list changes nothing here.
                if (name == kSessionSelected) onMailSessionSelected(info);
            });

    // A stored mode other than 0 and 1 would leave the columns empty; it
    // counts as the full sidebar.
    bool known = false;
    const quint64 stored = settings_.settingWithKey(settingKey(kShowingModeKey)).toULongLong(&known);
    setShowMode(known && stored == 1 ? 1 : 0);
    setupWithShowMode(showMode_);
}

KVMMailPageViewController::~KVMMailPageViewController() {
    // The sidebars' widgets hold their controllers.
    delete folderView_;
    delete compactView_;
}

QIcon KVMMailPageViewController::normalIcon() const {
    return QIcon(QPixmap::fromImage(kvm::icon::imageWithIconName(QStringLiteral("desktop_nav_mail"), 32, QColor(170, 170, 170))));
}

QIcon KVMMailPageViewController::highlightedIcon() const {
    return QIcon(QPixmap::fromImage(kvm::icon::imageWithIconName(QStringLiteral("desktop_nav_mail"), 32, QColor(239, 73, 68))));
}

void KVMMailPageViewController::onCreateNew() { core_.openURL(QString::fromLatin1(biz::PageRouter::kMailCreate)); }

void KVMMailPageViewController::setShowMode(quint64 mode) {
    showMode_ = mode;
    settings_.setSetting(QVariant::fromValue(mode), settingKey(kShowingModeKey));
}

FolderSidebarController* KVMMailPageViewController::folderViewController() {
    if (!folderController_) {
        folderController_ = std::make_unique<FolderSidebarController>(core_);
        folderController_->setFolderListPresenter(presenter_);
        folderView_ = new FolderSidebarWidget(*folderController_, containers_[0]);
        folderView_->hide();
    }
    return folderController_.get();
}

FolderSidebarWidget* KVMMailPageViewController::folderView() {
    folderViewController();
    return folderView_;
}

CompactFolderListController* KVMMailPageViewController::simpleMailFolderViewController() {
    if (!compactController_) {
        compactController_ = std::make_unique<CompactFolderListController>(core_);
        compactController_->setFolderListPresenter(presenter_);
        compactView_ = new CompactFolderListWidget(*compactController_, containers_[0]);
        compactView_->hide();
    }
    return compactController_.get();
}

CompactFolderListWidget* KVMMailPageViewController::simpleMailFolderView() {
    simpleMailFolderViewController();
    return compactView_;
}

QWidget* KVMMailPageViewController::sessionListView() {
    if (!sessionList_) {
        // The hooks hold the page weakly: a page that is gone counts as
        // mode 0.
        QPointer<KVMMailPageViewController> self(this);
        SessionListHooks hooks;
        hooks.canDragSession = [self] { return !self || self->showMode_ == 0; };
        hooks.folderListHideShowToggled = [self] {
            if (self) self->toggleFolderList();
        };
        hooks.isFolderListFolded = [self] { return self && self->showMode_ == 1; };
        sessionList_ = seams_.sessionList ? seams_.sessionList(hooks, containers_[1]) : nullptr;
        if (!sessionList_) sessionList_ = plainLabel(QString(), containers_[1]);
        sessionList_->hide();
    }
    return sessionList_;
}

QWidget* KVMMailPageViewController::sessionDetailView() {
    if (!readingPane_) {
        readingPane_ = seams_.readingPane ? seams_.readingPane(containers_[2]) : nullptr;
        if (!readingPane_) readingPane_ = new MailReadingPaneStandIn(containers_[2]);
        readingPane_->hide();
    }
    return readingPane_;
}

void KVMMailPageViewController::toggleFolderList() {
    if (showMode_ > 1) return;
    setShowMode(showMode_ == 0 ? 1 : 0);
    setupWithShowMode(showMode_);
}

void KVMMailPageViewController::setupWithShowMode(quint64 mode) {
    QWidget* left = containers_[0];
    QWidget* sidebar = nullptr;
    if (mode == 1) {
        left->setFixedWidth(kCompactLeftWidth);
        if (folderController_) folderController_->pause();
        if (presenter_) presenter_->switchDisplayType(1);
        simpleMailFolderViewController()->setupDataForAccount();
        sidebar = compactView_;
    } else if (mode == 0) {
        left->setMinimumWidth(kLeftMinWidth);
        left->setMaximumWidth(QWIDGETSIZE_MAX);
        if (compactController_) compactController_->pause();
        if (presenter_) presenter_->switchDisplayType(0);
        folderViewController()->setupDataForAccount();
        sidebar = folderView_;
    } else {
        return;
    }
    containers_[1]->setMinimumWidth(kMiddleMinWidth);
    containers_[2]->setMinimumWidth(kRightMinWidth);
    // The split view does not move its dividers for a new width rule of a
    // column by itself: the left column takes its new width, the middle
    // one keeps its own and the reading pane takes the difference.
    QList<int> sizes = splitView_->sizes();
    if (sizes.size() == 3 && sizes[0] > 0) {
        const int width = mode == 1 ? kCompactLeftWidth : std::max(sizes[0], kLeftMinWidth);
        sizes[2] = std::max(sizes[2] + sizes[0] - width, 0);
        sizes[0] = width;
        splitView_->setSizes(sizes);
    }
    showInColumn(2, sessionDetailView());
    showInColumn(1, sessionListView());
    showInColumn(0, sidebar);
}

void KVMMailPageViewController::showInColumn(int column, QWidget* view) {
    QWidget* container = containers_[column];
    auto* layout = static_cast<QVBoxLayout*>(container->layout());
    QWidget* shown = shownView(column);
    if (shown == view) return;
    if (shown) {
        layout->removeWidget(shown);
        shown->hide();
    }
    layout->addWidget(view);
    view->show();
}

QWidget* KVMMailPageViewController::shownView(int column) const {
    QLayout* layout = containers_[column]->layout();
    return layout->count() > 0 ? layout->itemAt(0)->widget() : nullptr;
}

WANFolder KVMMailPageViewController::currentFolder() const {
    if (showMode_ == 1) return compactController_ ? compactController_->currentFolder() : WANFolder();
    return folderController_ ? folderController_->currentFolder() : WANFolder();
}

WANTag KVMMailPageViewController::currentTag() const {
    if (showMode_ == 1) return compactController_ ? compactController_->currentTag() : WANTag();
    return folderController_ ? folderController_->currentTag() : WANTag();
}

void KVMMailPageViewController::onMailSessionSelected(const QVariantMap& info) {
    const QVariant value = info.value(QStringLiteral("session"));
    const WANSession session =
        value.metaType() == QMetaType::fromType<WANSession>() ? value.value<WANSession>() : WANSession();
    // A single mail or a normal conversation: the reader loads it itself.
    if (session.isNull() || session.bizType() == 0) {
        if (calendarView_) calendarView_->deleteLater();
        showInColumn(2, sessionDetailView());
        return;
    }
    if (session.bizType() != kCalendarBizType) return;
    // Each calendar conversation gets an invitation view of its own.
    QWidget* previous = calendarView_;
    QWidget* view = seams_.calendarSession ? seams_.calendarSession(session, containers_[2]) : nullptr;
    if (!view) view = plainLabel(session.subject(), containers_[2]);
    calendarView_ = view;
    showInColumn(2, view);
    if (previous) previous->deleteLater();
}

void KVMMailPageViewController::refreshData() {
    const WANFolder folder = currentFolder();
    const WANTag tag = currentTag();
    QPointer<KVMMailPageViewController> self(this);
    const auto answered = [self] {
        if (self) self->finishRefreshAfter(kAnsweredRefreshMs);
    };
    if (core_.isCrawlerRunning()) {
        finishRefreshAfter(kIdleRefreshMs);
    } else if (!folder.isNull() && !folder.isLocalFolder()) {
        core_.refreshMailForFolder(folder, this, answered);
    } else if (!tag.isNull()) {
        core_.refreshMailForTag(tag, this, answered);
    } else {
        finishRefreshAfter(kIdleRefreshMs);
    }
    core_.refreshAllFolders();
    core_.refreshTags();
}

void KVMMailPageViewController::finishRefreshAfter(int ms) {
    kvm::uiClock().schedule(ms, this, [this] {
        if (biz::SkeletonPageDelegate* host = delegate()) host->onRefreshFinshed(this);
    });
}

void KVMMailPageViewController::saveSubviewPositions() {
    QVariantList widths;
    for (QWidget* container : containers_) widths.push_back(container->width());
    settings_.setSetting(widths, settingKey(kSubviewsKey));
}

void KVMMailPageViewController::restoreSubviewPositions() {
    const QVariantList stored = settings_.settingWithKey(settingKey(kSubviewsKey)).toList();
    QList<int> widths = defaultWidths();
    if (stored.size() == 3) {
        for (int column = 0; column < 3; ++column) widths[column] = static_cast<int>(stored[column].toFloat());
    }
    // The dividers go at the first width and one divider and the second
    // width further; the reading pane takes the rest.
    const int handle = splitView_->handleWidth();
    const int total = splitView_->width();
    const int right = std::max(total - widths[0] - widths[1] - 2 * handle, 0);
    splitView_->setSizes({widths[0], widths[1], right});
}

void KVMMailPageViewController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) restoreSubviewPositions();
}

void KVMMailPageViewController::hideEvent(QHideEvent* event) {
    if (!event->spontaneous()) saveSubviewPositions();
    QWidget::hideEvent(event);
}

}  // namespace mailsession
