/*
 * Text changes in the field drive a list view that is reparented onto the host when shown and
 * detached when hidden. Typing and emptying run through controlTextDidChange, which wraps showing
 * and hiding in delegate calls, while direct calls to showTableView or hideTableView only emit the
 * signal. The event filter keeps the list fitted to the host and turns the field's focus changes
 * into begin and end notices.
 */
#include "UI/Mail/Session/search_drop_down.h"

#include <QEvent>
#include <QLineEdit>

namespace kvm {

KVMSearchDisplayController::KVMSearchDisplayController(QLineEdit* searchField, QWidget* host, QObject* parent)
    : QObject(parent),
      searchField_(searchField),
      host_(host),
      fieldObject_(searchField),
      hostObject_(host),
      tableView_(new QListView) {
    tableView_->setFocusPolicy(Qt::NoFocus);
    tableView_->setFrameShape(QFrame::NoFrame);
    tableView_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tableView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableView_->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView_->setMouseTracking(true);
    tableView_->hide();
    if (searchField_) {
        connect(searchField_, &QLineEdit::textChanged, this, &KVMSearchDisplayController::controlTextDidChange);
        connect(searchField_, &QLineEdit::returnPressed, this, &KVMSearchDisplayController::performSearchAction);
        searchField_->installEventFilter(this);
    }
    if (host_) host_->installEventFilter(this);
}

KVMSearchDisplayController::~KVMSearchDisplayController() {
    // Hidden first, so that nobody watching the list's events takes it for
    // shown while it goes.
    shown_ = false;
    // The pointer reads null if the host, as parent, deleted the list first, and deleting null
    // does nothing.
    delete tableView_.data();
}

void KVMSearchDisplayController::setTableViewHeight(double height) {
    tableViewHeight_ = height;
    if (shown_ && tableView_) tableView_->setGeometry(tableViewGeometry());
}

void KVMSearchDisplayController::setContentInset(const QMargins& inset) {
    contentInset_ = inset;
    if (shown_ && tableView_) tableView_->setGeometry(tableViewGeometry());
}

QRect KVMSearchDisplayController::tableViewGeometry() const {
    if (!host_) return {};
    const int top = contentInset_.top();
    const int left = contentInset_.left();
    const int width = host_->width() - left - contentInset_.right();
    // With no fixed height, a host 300 high with insets of 40 above and 10 below gives 300 - 40 -
    // 10 = 250. A fixed height ignores the bottom inset and loses its fraction.
    const int height =
        tableViewHeight_ > 0 ? static_cast<int>(tableViewHeight_) : host_->height() - top - contentInset_.bottom();
    return QRect(left, top, std::max(0, width), std::max(0, height));
}

void KVMSearchDisplayController::showTableView() {
    const bool was = shown_;
    // Set even without a host, so isShown and the signal follow the request, not what is visible.
    shown_ = true;
    if (host_ && tableView_) {
        tableView_->setParent(host_);
        tableView_->setGeometry(tableViewGeometry());
        tableView_->show();
        tableView_->raise();
    }
    if (!was) emit tableViewShownChanged(true);
}

void KVMSearchDisplayController::hideTableView() {
    const bool was = shown_;
    shown_ = false;
    if (tableView_) {
        tableView_->hide();
        // Detached while hidden, so that destroying the host does not take the list along.
        tableView_->setParent(nullptr);
    }
    if (was) emit tableViewShownChanged(false);
}

void KVMSearchDisplayController::performSearchAction() {
    if (delegate_) delegate_->searchDisplayDidPerformSearch(this);
}

void KVMSearchDisplayController::controlTextDidChange(const QString& text) {
    // While the list is up, a further letter only reports the changed content. After a
    // hideTableView with text left in the field, the next change shows the list again.
    if (!text.isEmpty() && !shown_) {
        if (delegate_) delegate_->searchDisplayControllerWillShowTableView(this, tableView_);
        showTableView();
        if (delegate_) delegate_->searchDisplayControllerDidShowTableView(this, tableView_);
        if (delegate_) delegate_->searchDisplayControllerDidBeginSearch(this);
    } else if (text.isEmpty()) {
        // Also when the list was not shown: the owner ends its search.
        if (delegate_) delegate_->searchDisplayControllerWillHideTableView(this, tableView_);
        hideTableView();
        if (delegate_) delegate_->searchDisplayControllerDidHideTableView(this, tableView_);
        if (delegate_) delegate_->searchDisplayControllerDidEndSearch(this);
    }
    if (delegate_) delegate_->searchDisplayControllerSearchContentDidChange(this);
}

bool KVMSearchDisplayController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == hostObject_ && event->type() == QEvent::Resize && shown_ && tableView_) {
        tableView_->setGeometry(tableViewGeometry());
    } else if (watched == fieldObject_) {
        // The editing_ flag makes the two notices alternate: a second FocusIn without a FocusOut
        // between them tells the delegate nothing.
        if (event->type() == QEvent::FocusIn && !editing_) {
            editing_ = true;
            if (delegate_) delegate_->searchDisplayControllerWillBeginSearch(this);
        } else if (event->type() == QEvent::FocusOut && editing_) {
            editing_ = false;
            if (delegate_) delegate_->searchDisplayControllerWillEndSearch(this);
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kvm
