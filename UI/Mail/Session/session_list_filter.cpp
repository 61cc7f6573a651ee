/*
 * Builds the filter popup on first demand, flips its visibility, and carries a chosen type to the
 * header title, the presenter and the paging state. The application-wide event filter is installed
 * together with the popup, so a set view_ also means there is a filter to remove in the
 * destructor. From then on application events pass through eventFilter, which acts only while the
 * popup is visible.
 */
#include "UI/Mail/Session/session_list_filter.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Mail/Session/session_filter_view.h"
#include "UI/Mail/Session/session_header_view.h"
#include "UI/Mail/Session/session_list_controller.h"
#include "UI/Mail/Session/session_list_paging.h"
#include "bridge/presenters/wan_session_list_presenter.h"
#include "presenters/zorvel_gen/session_list.h"

namespace kvm {

namespace {
constexpr int kFilterViewLeft = 9;
constexpr int kFilterViewTop = 66;
}  // namespace

SessionListFilter::~SessionListFilter() {
    if (view_) qApp->removeEventFilter(this);
}

KVMSessionFilterView* SessionListFilter::view() {
    if (!view_) {
        view_ = KVMSessionFilterView::loadFromNib(&list_);
        auto* shadow = new QGraphicsDropShadowEffect(view_);
        shadow->setOffset(0, 0);
        shadow->setBlurRadius(6);
        shadow->setColor(QColor(0, 0, 0, 153));
        view_->setGraphicsEffect(shadow);
        view_->setGeometry(kFilterViewLeft, kFilterViewTop, KVMSessionFilterView::kWidth, KVMSessionFilterView::kHeight);
        view_->hide();
        qApp->installEventFilter(this);
        // The callback is stored in the view, so it holds a guarded pointer and does nothing once
        // this object is gone.
        QPointer<SessionListFilter> self(this);
        view_->filterTypeChangedBlock = [self](quint64 type) {
            if (self) self->typeChanged(type);
        };
    }
    return view_;
}

void SessionListFilter::toggle() {
    KVMSessionFilterView* shown = view();
    if (shown->isVisible()) {
        shown->hide();
    } else {
        shown->raise();
        shown->show();
    }
}

void SessionListFilter::typeChanged(quint64 type) {
    if (KVMSessionHeaderView* header = list_.sessionHeaderView()) {
        header->updateFilterButtonTitle(
            localized(type != 0 ? QStringLiteral("mail.filter.unread") : QStringLiteral("mail.filter.all")));
    }
    if (view_) view_->hide();
    // A type above 1 still gets the unread title and is stored below, but the presenter is not
    // told.
    if (list_.presenter() && (type == 0 || type == 1)) list_.presenter()->ApplyFilter(type == 1 ? 1 : 0);
    list_.currentFilterType_ = static_cast<qint64>(type);
    list_.paging_->stopLoading();
}

bool SessionListFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && view_ && view_->isVisible() && watched->isWidgetType()) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The press may land on a child of the popup, so the test uses the global position mapped
        // into the popup, not the watched widget. Middle and other buttons pass through untouched.
        const QPoint at = view_->mapFromGlobal(mouse->globalPosition().toPoint());
        if ((mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton) && !view_->rect().contains(at)) {
            view_->hide();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kvm
