// The recipients' read-status popover of a sent mail: a title with the
// number of readers over the list of readers, each with the time of
// reading, in the light look whatever the desktop's theme. Its decisions
// are its controller's (`kvm::ReceiverStatusController`); this widget draws
// them and reports the pointer entering and leaving it.
//
// Presenters: `ReceiverStatusHoverPresenter` opens one popover at a
// read-status indicator while the pointer is over it (the session list's
// rows, the mail cells); `showReceiverStatusWindow` shows the list in a
// window of its own (the list action). GUI thread.
#pragma once

#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QRect>
#include <QStyledItemDelegate>
#include <QWidget>
#include <memory>

#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/receiver_status_controller.h"

class KVMSpinnerView;

// Paints one reader as the status list's row (`kvm::paintReceiverStatusRow`,
// the painted form of WANReceiverStatusCell): the alias at the left, the
// time of reading at the right (when known), on grey 247 for even rows and
// white for odd ones; rows are 32 high.
class WANReceiverStatusCellDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The row's background.
    static QColor backgroundForRow(int row);
    // The time text of a reading time (seconds since 1970); empty for 0.
    static QString timeText(qint64 timestamp);
};

class WANMailReceiverStatusViewController final : public QWidget, public kvm::ReceiverStatusView {
    Q_OBJECT

public:
    static constexpr int kWidth = 280;
    static constexpr int kHeaderHeight = 40;
    // Three rows fit before the popover grows.
    static constexpr int kInitialHeight = kHeaderHeight + 3 * kvm::ReceiverStatusController::kRowHeight + 2;

    // The popover's content for `mail`; `core` as the controller takes it.
    explicit WANMailReceiverStatusViewController(const WANMail& mail, kvm::ReceiverStatusCore core = {},
                                                 QWidget* parent = nullptr);
    ~WANMailReceiverStatusViewController() override;

    kvm::ReceiverStatusController& controller() { return *controller_; }
    // Builds the content and fetches (once; the presenters call it).
    void viewDidLoad();

    void tryToClosePopOver() { controller_->tryToClosePopOver(); }
    void cancelCloseTimer() { controller_->cancelCloseTimer(); }
    void closePopOver() { controller_->closePopOver(); }

    QLabel* titleLabel() const { return titleLabel_; }
    QListView* readReceiversTableView() const { return table_; }
    QWidget* headerView() const { return header_; }
    QWidget* loadingView() const { return loadingView_; }
    KVMSpinnerView* loadingIndicatorView() const { return spinner_; }

    QSize sizeHint() const override { return QSize(kWidth, kInitialHeight); }

    void showLoading(bool loading) override;
    void showReaders(QAbstractItemModel* model) override;
    void setTitle(const QString& title) override;
    double headerHeight() const override { return kHeaderHeight; }
    void closePresentation() override;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutViews();

    std::unique_ptr<kvm::ReceiverStatusController> controller_;
    QWidget* header_;
    QLabel* titleLabel_;
    QWidget* separator_;
    QListView* table_;
    WANReceiverStatusCellDelegate* cellDelegate_;
    QWidget* loadingView_;
    KVMSpinnerView* spinner_;
    bool loaded_ = false;
};

namespace kvm {

// Opens the read status of a row's or cell's sent mail while the pointer is
// over its indicator: the first enter opens a popover anchored at the
// indicator; a later enter keeps an open one, a leave lets it close after
// its delay. The popover is this presenter's until it closes.
class ReceiverStatusHoverPresenter final : public QObject {
    Q_OBJECT

public:
    explicit ReceiverStatusHoverPresenter(ReceiverStatusCore core = {}, QObject* parent = nullptr);
    ~ReceiverStatusHoverPresenter() override;

    // The pointer entered (true) or left (false) the indicator at `at`
    // (coordinates of `anchor`) of a row showing `mail`.
    void hover(const WANMail& mail, QWidget* anchor, const QRect& at, bool entered);
    // The open popover's content; null when none is open.
    WANMailReceiverStatusViewController* popover() const { return open_; }

private:
    ReceiverStatusCore core_;
    QPointer<WANMailReceiverStatusViewController> open_;
};

// Shows the read status of `mail` in a window of its own; the content goes
// with the window. The content, for tests.
WANMailReceiverStatusViewController* showReceiverStatusWindow(const WANMail& mail, ReceiverStatusCore core = {});

}  // namespace kvm
