#include "UI/Mail/Session/mail_page_view.h"

#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>

#include "Infrastructure/Category/unset_seam.h"
#include "UI/Components/Common/kvm_view_kinds.h"
#include "UI/Components/Common/qxcity_icon_font.h"
#include "UI/Mail/Session/compact_folder_list_view.h"
#include "UI/Mail/Session/folder_sidebar_view.h"
#include "bridge/records/wan_mail.h"
#include "bridge/records/wan_session.h"

namespace mailsession {

namespace {

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setText(text);
    return label;
}

}  // namespace

KVMMailPageViewController::KVMMailPageViewController(MailPageCore& core, biz::UISettingCenter& settings,
                                                     MailPageSeams seams, QWidget* parent)
    : QWidget(parent), controller_(std::make_unique<MailPageController>(core, settings)), seams_(std::move(seams)) {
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

    controller_->setView(this);
    controller_->viewDidLoad();
}

KVMMailPageViewController::~KVMMailPageViewController() {
    // The sidebars' widgets hold their controllers, which the page's
    // controller owns. A host that took the columns may have deleted them
    // and the sidebars in them first.
    delete folderView_.data();
    delete compactView_.data();
    controller_->setView(nullptr);
}

QIcon KVMMailPageViewController::normalIcon() const {
    return QIcon(QPixmap::fromImage(kvm::icon::imageWithIconName(QStringLiteral("desktop_nav_mail"), 32, QColor(170, 170, 170))));
}

QIcon KVMMailPageViewController::highlightedIcon() const {
    return QIcon(QPixmap::fromImage(kvm::icon::imageWithIconName(QStringLiteral("desktop_nav_mail"), 32, QColor(239, 73, 68))));
}

FolderSidebarWidget* KVMMailPageViewController::folderView() {
    if (!folderView_) {
        folderView_ = new FolderSidebarWidget(*controller_->folderViewController(), containers_[0]);
        folderView_->hide();
    }
    return folderView_;
}

CompactFolderListWidget* KVMMailPageViewController::simpleMailFolderView() {
    if (!compactView_) {
        compactView_ = new CompactFolderListWidget(*controller_->simpleMailFolderViewController(), containers_[0]);
        compactView_->hide();
    }
    return compactView_;
}

QWidget* KVMMailPageViewController::sessionListView() {
    if (!sessionList_) {
        // The hooks hold the page weakly: a page that is gone counts as
        // mode 0.
        QPointer<KVMMailPageViewController> self(this);
        SessionListHooks hooks;
        hooks.canDragSession = [self] { return !self || self->controller_->canDragSession(); };
        hooks.folderListHideShowToggled = [self] {
            if (self) self->controller_->toggleFolderList();
        };
        hooks.isFolderListFolded = [self] { return self && self->controller_->showMode() == 1; };
        sessionList_ = seams_.sessionList ? seams_.sessionList(hooks, containers_[1]) : nullptr;
        if (!sessionList_) {
            if (!seams_.sessionList) kvm::reportUnsetSeam("MailPageSeams::sessionList");
            sessionList_ = plainLabel(QString(), containers_[1]);
        }
        sessionList_->hide();
    }
    return sessionList_;
}

QWidget* KVMMailPageViewController::sessionDetailView() {
    if (!readingPane_) {
        readingPane_ = seams_.readingPane ? seams_.readingPane(containers_[2]) : nullptr;
        if (!readingPane_) {
            kvm::reportUnsetSeam("MailPageSeams::readingPane");
            readingPane_ = plainLabel(QString(), containers_[2]);
        }
        readingPane_->hide();
    }
    return readingPane_;
}

void KVMMailPageViewController::layoutShowMode(quint64 mode) {
    QWidget* left = containers_[0];
    QWidget* sidebar = nullptr;
    // A host that lays the columns out itself keeps its own minimums: the
    // compact list only fixes the left column at its width, and the full
    // sidebar gives back the host's minimum.
    const bool hosted = calendarColumn_ != nullptr;
    if (mode == 1) {
        if (hosted && left->maximumWidth() == QWIDGETSIZE_MAX) hostLeftMinimum_ = left->minimumWidth();
        left->setFixedWidth(MailPageController::kCompactLeftWidth);
        sidebar = simpleMailFolderView();
    } else {
        left->setMinimumWidth(hosted ? hostLeftMinimum_ : MailPageController::kLeftMinWidth);
        left->setMaximumWidth(QWIDGETSIZE_MAX);
        sidebar = folderView();
    }
    if (!hosted) {
        containers_[1]->setMinimumWidth(MailPageController::kMiddleMinWidth);
        containers_[2]->setMinimumWidth(MailPageController::kRightMinWidth);
    }
    // The split view does not move its dividers for a new width rule of a
    // column by itself: the left column takes its new width, the middle
    // one keeps its own and the last column takes the difference. The split
    // view is the page's own, or the host's that holds the columns.
    if (auto* split = qobject_cast<QSplitter*>(left->parentWidget())) {
        QList<int> sizes = split->sizes();
        const int index = split->indexOf(left);
        if (index >= 0 && index + 1 < sizes.size() && sizes[index] > 0) {
            const int width = mode == 1 ? MailPageController::kCompactLeftWidth
                                        : std::max(sizes[index], left->minimumWidth());
            sizes.last() = std::max(sizes.last() + sizes[index] - width, 0);
            sizes[index] = width;
            split->setSizes(sizes);
        }
    }
    showInColumn(2, sessionDetailView());
    showInColumn(1, sessionListView());
    showInColumn(0, sidebar);
}

void KVMMailPageViewController::showInColumn(int column, QWidget* view) {
    auto* layout = static_cast<QVBoxLayout*>(containers_[column]->layout());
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

QWidget* KVMMailPageViewController::calendarColumn() {
    if (!calendarColumn_) {
        calendarColumn_ = new QWidget(this);
        calendarColumn_->setObjectName(QStringLiteral("calendarColumn"));
        auto* layout = new QVBoxLayout(calendarColumn_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        calendarColumn_->hide();
    }
    return calendarColumn_;
}

void KVMMailPageViewController::showReadingPane() {
    showInColumn(2, sessionDetailView());
    if (!calendarView_) return;
    // The invitation column of a host shows nothing of the last one.
    if (calendarColumn_) {
        calendarColumn_->layout()->removeWidget(calendarView_);
        calendarView_->hide();
    }
    calendarView_->deleteLater();
}

void KVMMailPageViewController::showCalendarSession(const WANSession& session) {
    // Each calendar conversation gets an invitation view of its own.
    QWidget* previous = calendarView_;
    QWidget* column = calendarColumn_ ? calendarColumn_.data() : containers_[2];
    QWidget* view = seams_.calendarSession ? seams_.calendarSession(session, column) : nullptr;
    if (!seams_.calendarSession) kvm::reportUnsetSeam("MailPageSeams::calendarSession");
    if (!view) view = plainLabel(QString(), column);
    calendarView_ = view;
    if (calendarColumn_) {
        if (previous) {
            calendarColumn_->layout()->removeWidget(previous);
            previous->hide();
        }
        calendarColumn_->layout()->addWidget(view);
        view->show();
    } else {
        showInColumn(2, view);
    }
    if (previous) previous->deleteLater();
}

QList<int> KVMMailPageViewController::columnWidths() const {
    return {containers_[0]->width(), containers_[1]->width(), containers_[2]->width()};
}

void KVMMailPageViewController::placeColumns(int left, int middle) {
    // The dividers go at the left width and one divider and the middle
    // width further.
    const int right = std::max(splitView_->width() - left - middle - 2 * splitView_->handleWidth(), 0);
    splitView_->setSizes({left, middle, right});
}

void KVMMailPageViewController::refreshDidFinish() {
    if (biz::SkeletonPageDelegate* host = delegate()) host->onRefreshFinshed(this);
}

void KVMMailPageViewController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) controller_->restoreSubviewPositions();
}

void KVMMailPageViewController::hideEvent(QHideEvent* event) {
    if (!event->spontaneous()) controller_->saveSubviewPositions();
    QWidget::hideEvent(event);
}

}  // namespace mailsession
