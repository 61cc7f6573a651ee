/*
 * Builds the read-status content, paints its rows and presents it at an indicator or in a window.
 * The content widget owns the controller and is also its view: the controller calls back to switch
 * the spinner, hand over the list and set the title, while the widget passes on pointer and load
 * events. Presenters create the content without a parent, set any callbacks, call `viewDidLoad`
 * and only then show it. From then on its life follows its host, because losing the host's
 * parentage deletes it.
 */
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/receiver_status_popover.h"

#include <QDateTime>
#include <QEvent>
#include <QPainter>
#include <QtDebug>
#include <cmath>

#include "Infrastructure/Category/nsdate_zorvel.h"
#include "UI/Components/Common/kvm_main_notify_view.h"
#include "UI/Components/Common/kvm_popover.h"
#include "UI/Components/Common/kvm_table_row_view.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/receiver_status_cell.h"
#include "bridge/foundation/acd_item_model.h"
#include "bridge/records/wan_mail_receiver.h"

namespace {

constexpr int kSide = 16;
constexpr int kLoadingSide = 100;
constexpr int kSpinnerSide = 16;
const QColor kStatusListSeparatorColor(221, 221, 221);
const QColor kEvenRowColor(247, 247, 247);

void paintWhite(QWidget* view) {
    // A plain widget paints its palette's background only with this on. Both roles are set below
    // because item views fill with Base and other widgets with Window.
    view->setAutoFillBackground(true);
    QPalette p = view->palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::Base, Qt::white);
    view->setPalette(p);
}

// The light look, whatever the desktop's theme: the standard light palette
// of the style with white panes and dark text.
QPalette lightPalette() {
    QPalette p(QColor(236, 236, 236));
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::WindowText, QColor(51, 51, 51));
    p.setColor(QPalette::Text, QColor(51, 51, 51));
    return p;
}

// Deletes a popover's content once its presenter lets it go (the popover
// or window closed, by us or by the user), so that its polling ends with
// its presentation.
class DeleteWhenReleased final : public QObject {
public:
    // Being a child of the content, the filter needs no owner of its own and goes with it.
    explicit DeleteWhenReleased(QWidget* content) : QObject(content) { content->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The event arrives after the change, so `parentWidget()` is already the new parent.
        // Content that never had a host is left alone; a move from one host straight to another
        // also keeps it.
        if (event->type() == QEvent::ParentChange) {
            auto* content = static_cast<QWidget*>(watched);
            if (content->parentWidget()) {
                hosted_ = true;
            } else if (hosted_) {
                // Deleted in a later turn, as the content is still in the middle of its own event
                // here.
                content->deleteLater();
            }
        }
        return false;
    }

private:
    // True once the content has had a parent.
    bool hosted_ = false;
};

}  // namespace

// ---- rows

QColor WANReceiverStatusCellDelegate::backgroundForRow(int row) { return row % 2 == 0 ? kEvenRowColor : Qt::white; }

QString WANReceiverStatusCellDelegate::timeText(qint64 timestamp) {
    // An empty text also makes the row painter give the time's space to the name.
    if (timestamp == 0) return {};
    return kvm::date::descriptionForMailDisplay(QDateTime::fromSecsSinceEpoch(timestamp));
}

QSize WANReceiverStatusCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // The same constant feeds the controller's wanted height, so reported heights match whole
    // rows. A constant height is also what `setUniformItemSizes` relies on.
    return QSize(option.rect.width(), kvm::ReceiverStatusController::kRowHeight);
}

void WANReceiverStatusCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
    const KVMUIConfiguration& ui = KVMUIConfiguration::shared();
    const QRect r = option.rect;
    painter->save();
    painter->fillRect(r, backgroundForRow(index.row()));
    // The selection goes over the row's background and under the texts, which are painted last.
    if (option.state & QStyle::State_Selected) {
        const KVMTableRowView row(ui.t8Color(), 0, 0, 0);
        row.drawSelection(*painter, QRectF(r), false);
    }
    const WANMailReceiver receiver = index.data(bridge::ACDItemModel::ObjectRole).value<WANMailReceiver>();
    // The row is the status list's one row (WANReceiverStatusCell): its
    // texts, fonts and colours, whatever the selection.
    kvm::paintReceiverStatusRow(*painter, r, receiver.isNull() ? QString() : receiver.alias(),
                                receiver.isNull() ? QString() : timeText(receiver.timestamp()));
    painter->restore();
}

// ---- the content

WANMailReceiverStatusViewController::WANMailReceiverStatusViewController(const WANMail& mail,
                                                                         kvm::ReceiverStatusCore core,
                                                                         QWidget* parent)
    : QWidget(parent),
      controller_(std::make_unique<kvm::ReceiverStatusController>(mail, *this, std::move(core))),
      header_(new QWidget(this)),
      titleLabel_(new QLabel(header_)),
      separator_(new QWidget(this)),
      table_(new QListView(this)),
      cellDelegate_(new WANReceiverStatusCellDelegate(table_)),
      loadingView_(new QWidget(this)),
      spinner_(new KVMSpinnerView(loadingView_)) {
    new DeleteWhenReleased(this);
    // The size is 280 by 40 + 3 * 32 + 2 = 138.
    resize(sizeHint());
}

// The readers' model is destroyed here as well, while the table showing it still exists; a Qt item
// view lets go of a model that is destroyed.
WANMailReceiverStatusViewController::~WANMailReceiverStatusViewController() {
    // The controller's waits and answers end with it, before the views go.
    controller_.reset();
}

void WANMailReceiverStatusViewController::viewDidLoad() {
    // A second call would start another fetch and with it a second chain of polls.
    if (loaded_) return;
    loaded_ = true;
    const KVMUIConfiguration& ui = KVMUIConfiguration::shared();
    setPalette(lightPalette());
    setAutoFillBackground(true);

    paintWhite(header_);
    paintWhite(table_);
    // Rows are drawn on the viewport, a widget with a palette of its own.
    paintWhite(table_->viewport());
    table_->setFrameShape(QFrame::NoFrame);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setUniformItemSizes(true);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    // A view does not own its delegate; this one was created as the table's child.
    table_->setItemDelegate(cellDelegate_);

    separator_->setAutoFillBackground(true);
    QPalette line = separator_->palette();
    line.setColor(QPalette::Window, kStatusListSeparatorColor);
    separator_->setPalette(line);

    titleLabel_->setFont(ui.m12Font());
    QPalette title = titleLabel_->palette();
    title.setColor(QPalette::WindowText, ui.t3Color());
    titleLabel_->setPalette(title);

    loadingView_->setFixedSize(kLoadingSide, kLoadingSide);
    spinner_->setFixedSize(kSpinnerSide, kSpinnerSide);
    spinner_->setColor(QColor(153, 153, 153));
    paintWhite(spinner_);
    spinner_->move((kLoadingSide - kSpinnerSide) / 2, (kLoadingSide - kSpinnerSide) / 2);
    loadingView_->hide();

    layoutViews();
    // Comes last because the controller calls `showLoading` from inside this call, and the views
    // must be set up by then.
    controller_->viewDidLoad();
}

void WANMailReceiverStatusViewController::showLoading(bool loading) {
    // Header, line and table switch together with the spinner, so a list not yet filled is not
    // seen. The spinner runs only while it shows.
    header_->setHidden(loading);
    separator_->setHidden(loading);
    table_->setHidden(loading);
    loadingView_->setVisible(loading);
    if (loading) {
        loadingView_->raise();
        spinner_->startAnimation();
    } else {
        spinner_->stopAnimation();
    }
}

void WANMailReceiverStatusViewController::showReaders(QAbstractItemModel* model) { table_->setModel(model); }

void WANMailReceiverStatusViewController::setTitle(const QString& title) { titleLabel_->setText(title); }

void WANMailReceiverStatusViewController::closePresentation() { kvm::popover::close(this); }

void WANMailReceiverStatusViewController::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    // Also undoes a leave reported by the indicator: when the pointer moves from there into the
    // popover, `hover` starts the 400 ms wait and this enter stops it.
    controller_->cancelCloseTimer();
}

void WANMailReceiverStatusViewController::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    controller_->tryToClosePopOver();
}

void WANMailReceiverStatusViewController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutViews();
}

// Places the views by hand for the current size, on load and on each resize. At 280 by 138 the
// line lies at y 40, the table starts at 41 and is 97 high, enough for three rows of 32, and the
// spinner's square sits at (90, 19). Heights below the header's leave the table 0, not negative.
void WANMailReceiverStatusViewController::layoutViews() {
    header_->setGeometry(0, 0, width(), kHeaderHeight);
    titleLabel_->setGeometry(kSide, 0, std::max(0, width() - 2 * kSide), kHeaderHeight);
    separator_->setGeometry(0, kHeaderHeight, width(), 1);
    table_->setGeometry(0, kHeaderHeight + 1, width(), std::max(0, height() - kHeaderHeight - 1));
    loadingView_->move((width() - kLoadingSide) / 2, (height() - kLoadingSide) / 2);
}

// ---- presenters

namespace kvm {

ReceiverStatusHoverPresenter::ReceiverStatusHoverPresenter(ReceiverStatusCore core, QObject* parent)
    : QObject(parent), core_(std::move(core)) {}

// The content's close callback holds a bare `this`, so an open popover is deleted at once rather
// than in a later turn. If closing has already deleted it, the `QPointer` is null and the delete
// does nothing.
ReceiverStatusHoverPresenter::~ReceiverStatusHoverPresenter() {
    if (open_) {
        popover::close(open_);
        delete open_.data();
    }
}

void ReceiverStatusHoverPresenter::hover(const WANMail& mail, QWidget* anchor, const QRect& at, bool entered) {
    // A popover closed by a click elsewhere is gone with its presentation.
    if (open_ && !popover::isPopoverShowing(open_)) {
        open_->deleteLater();
        open_ = nullptr;
    }
    // While a popover is open, only `entered` counts; it keeps the mail and place it was opened
    // with.
    if (open_) {
        if (entered) {
            open_->cancelCloseTimer();
        } else {
            open_->tryToClosePopOver();
        }
        return;
    }
    if (!entered || mail.isNull() || !anchor) return;
    // `core_` is copied, not moved, because later popovers need it too.
    auto* content = new WANMailReceiverStatusViewController(mail, core_);
    QPointer<WANMailReceiverStatusViewController> weak(content);
    // Both callbacks are set before `viewDidLoad`, which starts the refresh that can lead to them.
    // They hold the content weakly, since it may be deleted by its host.
    content->controller().requiredHeightChangedCallback = [weak](double height) {
        if (!weak) return;
        // Rounded up so that a fraction does not cut into the last row. The content and, when
        // there is one, its presenter take the same size.
        const int h = int(std::ceil(height));
        weak->resize(weak->width(), h);
        if (QWidget* shown = popover::presenter(weak)) shown->resize(weak->width(), h);
    };
    content->controller().willCloseCallback = [this, weak] {
        // Forgets the content only if it is still the open one, so a late close of an older
        // popover leaves a newer one in place.
        if (open_ == weak) open_ = nullptr;
    };
    open_ = content;
    content->viewDidLoad();
    popover::popoverWithPositioningView(content, anchor, at);
}

WANMailReceiverStatusViewController* showReceiverStatusWindow(const WANMail& mail, ReceiverStatusCore core) {
    // Callers get null for a null mail and no window opens.
    if (mail.isNull()) return nullptr;
    auto* content = new WANMailReceiverStatusViewController(mail, std::move(core));
    // Neither callback is set here, so a growing list does not resize this window. The returned
    // pointer is not the caller's to delete: the content goes when its host lets it go.
    content->viewDidLoad();
    popover::popover(content, content->sizeHint());
    return content;
}

}  // namespace kvm
