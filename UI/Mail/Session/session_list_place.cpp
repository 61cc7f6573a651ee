/*
 * Keeps a row and scroll offset per folder id, and runs two floating buttons that both lead to
 * scrollToTop. Every change of the scroll bar's value reaches scrolled, which compares the new
 * bottom edge with lastScrollBottom_ to tell the direction, so code that moves the list has to
 * leave that field in step. The buttons are children of the viewport and do not follow its size by
 * themselves: placeButtons has to run again after a resize.
 */
#include "UI/Mail/Session/session_list_place.h"

#include <QGraphicsDropShadowEffect>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

#include "Infrastructure/Shell/ui_setting_center.h"
#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Mail/Session/folder_display_rules.h"
#include "UI/Mail/Session/session_list_controller.h"
#include "bridge/foundation/acd_item_model.h"

namespace kvm {

namespace {
// Pixels of scroll offset counted for each newly arrived row when deciding on the new-mail tip;
// the second value applies when the show mode is not 0.
constexpr int kNewMailTipStep = 89;
constexpr int kNewMailTipStepOtherMode = 104;
constexpr int kScrollToTopMs = 250;

// The button takes ownership of the effect, and setting another one would delete the first.
void castShadow(QWidget* button, QPointF offset, qreal alpha, qreal blur) {
    auto* shadow = new QGraphicsDropShadowEffect(button);
    shadow->setOffset(offset);
    shadow->setColor(QColor::fromRgbF(0, 0, 0, alpha));
    shadow->setBlurRadius(blur);
    button->setGraphicsEffect(shadow);
}
}  // namespace

SessionListPlace::SessionListPlace(KVMMailSessionViewController& list) : QObject(&list), list_(list) {
    QWidget* viewport = list_.sessionTableView()->viewport();
    scrollToTopButton_ = new QPushButton(QStringLiteral("\u2191"), viewport);
    scrollToTopButton_->setFixedSize(36, 36);
    scrollToTopButton_->setFlat(true);
    scrollToTopButton_->setStyleSheet(
        QStringLiteral("QPushButton{background:rgba(0,0,0,204);color:white;border:none;border-radius:4px;}"));
    castShadow(scrollToTopButton_, QPointF(1, 4), 0.3, 3);
    scrollToTopButton_->hide();
    newMailButton_ = new QPushButton(localized(QStringLiteral("mail.newmail.tip")), viewport);
    newMailButton_->setFixedHeight(30);
    newMailButton_->setStyleSheet(
        QStringLiteral("QPushButton{background:white;color:rgb(58,145,252);border:none;border-radius:15px;"
                       "padding:0 14px;}"));
    newMailButton_->adjustSize();
    castShadow(newMailButton_, QPointF(0, 2), 0.6, 3);
    newMailButton_->hide();
    connect(scrollToTopButton_, &QPushButton::clicked, this, [this] { scrollToTop(); });
    connect(newMailButton_, &QPushButton::clicked, this, [this] { scrollToTop(); });
    connect(list_.sessionTableView()->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { scrolled(); });
    placeButtons();
}

void SessionListPlace::placeButtons() {
    KVMSessionListView* table = list_.sessionTableView();
    if (!table) return;
    const QSize area = table->viewport()->size();
    newMailButton_->move((area.width() - newMailButton_->width()) / 2, 12);
    scrollToTopButton_->move(area.width() - scrollToTopButton_->width() - 16,
                             area.height() - scrollToTopButton_->height() - 16);
}

// The current row wins if it is selected; otherwise the last entry of the selected rows is taken,
// and -1 stands for no selection. A second call for the same folder overwrites the first.
void SessionListPlace::remember(const QString& folderId) {
    const QItemSelectionModel* selection = list_.sessionTableView()->selectionModel();
    const QModelIndexList selected = selection->selectedRows();
    const QModelIndex current = selection->currentIndex();
    const int row = current.isValid() && selection->isSelected(current)
                        ? current.row()
                        : (selected.isEmpty() ? -1 : selected.back().row());
    displayStatusCache_.insert(folderId, {row, list_.sessionTableView()->verticalScrollBar()->value()});
}

// No value means the folder was never remembered, which differs from a remembered place whose
// selectedRow is -1.
std::optional<SessionListPlace::DisplayStatus> SessionListPlace::displayStatus(const QString& folderId) const {
    const auto found = displayStatusCache_.constFind(folderId);
    if (found == displayStatusCache_.constEnd()) return std::nullopt;
    return *found;
}

void SessionListPlace::restore(const QString& folderId) {
    const auto found = displayStatusCache_.constFind(folderId);
    if (found == displayStatusCache_.constEnd()) return;
    const DisplayStatus status = *found;
    KVMSessionListView* table = list_.sessionTableView();
    // The scroll bar clamps a value to its range, so the rows must be laid out first; with a range
    // still too short the list would stop above the kept position.
    table->doItemsLayout();
    table->verticalScrollBar()->setValue(status.scrollPosition);
    // Read back from the bar, since the value may have been clamped, and set here because an
    // unchanged value emits no signal and scrolled would not run.
    lastScrollBottom_ = table->verticalScrollBar()->value() + table->viewport()->height();
    if (status.selectedRow == -1) return;
    QPointer<KVMMailSessionViewController> owner(&list_);
    const int row = status.selectedRow;
    // Selection waits for the next pass of the event loop. By then the list may be gone or have
    // fewer rows, so both are checked again; a row that no longer exists is simply not selected.
    QTimer::singleShot(0, this, [owner, row] {
        if (!owner || row >= owner->rows()->rowCount()) return;
        QScrollBar* bar = owner->sessionTableView()->verticalScrollBar();
        const int scroll = bar->value();
        owner->selectRow(row);
        // Selecting keeps the place the list had.
        bar->setValue(scroll);
    });
}

void SessionListPlace::rowsArrivedAtTop(int insertedCount) {
    KVMSessionListView* table = list_.sessionTableView();
    if (table->isHidden() || list_.rows()->rowCount() == 0) return;
    const WANFolder& folder = list_.curFolder();
    if (!folder.isNull() && folder.type() == kFolderTypeDrafts) return;
    const int top = table->verticalScrollBar()->value();
    const biz::UISettingCenter* settings = list_.settings_;
    const int step = settings && settings->sessionListShowMode() != 0 ? kNewMailTipStepOtherMode : kNewMailTipStep;
    // The tip appears only when the offset exceeds the height counted for the new rows. With 3
    // rows in show mode 0 the limit is 3 * 89 = 267, so an offset of 267 shows nothing and 268
    // does.
    if (top > insertedCount * step && newMailButton_->isHidden()) {
        newMailButton_->show();
        newMailButton_->raise();
    }
}

void SessionListPlace::scrolled() {
    KVMSessionListView* table = list_.sessionTableView();
    const QScrollBar* bar = table->verticalScrollBar();
    // At least 1, so that a viewport without height does not divide by zero.
    const int height = std::max(1, table->viewport()->height());
    const int bottom = bar->value() + height;
    const double ratio = static_cast<double>(bottom) / height;
    // The ratio counts viewport heights down to the bottom edge. At a height of 600 the button
    // needs a bottom beyond 18000, an offset above 17400, and even then shows only if this step
    // moved up.
    if (ratio > 30) {
        scrollToTopButton_->setVisible(bottom < lastScrollBottom_);
        if (scrollToTopButton_->isVisible()) scrollToTopButton_->raise();
    } else {
        scrollToTopButton_->hide();
    }
    // Reaching the first row by any means, wheel or glide, takes the tip away.
    if (bar->value() == 0) newMailButton_->hide();
    lastScrollBottom_ = bottom;
}

void SessionListPlace::scrollToTop() {
    QScrollBar* bar = list_.sessionTableView()->verticalScrollBar();
    newMailButton_->hide();
    scrollToTopButton_->hide();
    // The list glides back to its first row.
    auto* glide = new QPropertyAnimation(bar, "value", bar);
    // The animation belongs to the scroll bar and deletes itself when it stops. Each step changes
    // the bar's value and so runs scrolled as well.
    glide->setDuration(kScrollToTopMs);
    glide->setEasingCurve(QEasingCurve::OutCubic);
    glide->setStartValue(bar->value());
    glide->setEndValue(0);
    glide->start(QAbstractAnimation::DeleteWhenStopped);
}

void SessionListPlace::hideNewMailTip() { newMailButton_->hide(); }

}  // namespace kvm
