// The decisions of the recipients' read-status popover of a sent mail: who
// has read it and when. At start the core is asked to refresh the mail's
// per-recipient rows, then again every 5 seconds until everybody has read
// the mail; the readers (delivery status 4) come through a live list model
// that follows the rows the refreshes write. The title counts the readers;
// from 4 readers on, the presenter is told how tall the popover wants to be
// (up to 8 visible rows). The popover closes itself 0.4 seconds after the
// pointer leaves it unless the pointer comes back first.
//
// Every wait runs on the interface clock (`kvm::uiClock()`) and holds the
// controller weakly: once the controller is gone, no poll and no close
// happens. Core answers reach it on the GUI thread, and not at all once it
// is gone. GUI thread.
#pragma once

#include <QAbstractItemModel>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "bridge/records/wan_mail.h"

namespace kvm {

class ReceiverStatusView {
public:
    virtual ~ReceiverStatusView() = default;
    // Loading: header and table hidden, the spinner's overlay shown and
    // running; otherwise the reverse, the spinner stopped.
    virtual void showLoading(bool loading) = 0;
    // The table shows the readers of `model` (not owned; null: none) from
    // now on.
    virtual void showReaders(QAbstractItemModel* model) = 0;
    virtual void setTitle(const QString& title) = 0;
    virtual double headerHeight() const = 0;
    // Closes whatever presents the view (popover or window).
    virtual void closePresentation() = 0;
};

// What the controller asks of the core. Members left empty ask the mail
// module for the first account; tests give their own.
struct ReceiverStatusCore {
    // Refreshes the mail's recipient rows from the service: `done` with the
    // read progress (1: everybody has read it), or `fail`; neither once
    // `receiver` is gone.
    std::function<void(const WANMail& mail, QObject* receiver, std::function<void(double progress)> done,
                       std::function<void()> fail)>
        refresh;
    // The live list of the mail's recipient rows of a delivery status; its
    // rows give `WANMailReceiver` under `bridge::ACDItemModel::ObjectRole`.
    std::function<std::unique_ptr<QAbstractItemModel>(const WANMail& mail, qint32 status)> receivers;
};

class ReceiverStatusController final : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kPollIntervalMs = 5000;
    static constexpr qint64 kCloseDelayMs = 400;
    static constexpr int kRowHeight = 32;
    static constexpr int kMaxVisibleRows = 8;
    // Delivery statuses of a recipient row.
    enum DeliverStatus : qint32 { Sending = 1, Sent = 2, Unread = 3, Read = 4, Failed = 5 };

    ReceiverStatusController(WANMail mail, ReceiverStatusView& view, ReceiverStatusCore core = {},
                             QObject* parent = nullptr);
    ~ReceiverStatusController() override;

    const WANMail& mail() const { return mail_; }
    // The progress the core last reported; -1 before the first report.
    double readProgress() const { return readProgress_; }
    // The readers counted at the last header update.
    quint64 readCount() const { return readCount_; }
    // The readers' list; null until the first refresh has answered.
    QAbstractItemModel* readersModel() const { return readers_.get(); }

    // Told the popover's wanted height (header + rows + 2).
    std::function<void(double height)> requiredHeightChangedCallback;
    // Told just before the popover closes.
    std::function<void()> willCloseCallback;

    // The view is ready: fetch (nothing at all without a mail).
    void viewDidLoad();

    // The header, brought up to date with the list's count (the title in a
    // later turn).
    void updateHeader();

    // The pointer left: close in 0.4 seconds (a later leave starts again).
    void tryToClosePopOver();
    // The pointer came back: no close.
    void cancelCloseTimer();
    bool isClosePending() const { return closePending_; }
    // Tells `willCloseCallback`, then closes the presentation.
    void closePopOver();

private:
    void fetch();
    void setupList();
    void beginUpdateList();

    WANMail mail_;
    ReceiverStatusView& view_;
    ReceiverStatusCore core_;
    double readProgress_ = -1.0;
    quint64 readCount_ = 0;
    std::unique_ptr<QAbstractItemModel> readers_;
    bool closePending_ = false;
    quint64 closeGeneration_ = 0;
    quint64 titleGeneration_ = 0;
};

}  // namespace kvm
