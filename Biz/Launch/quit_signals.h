// The desktop's log-out and `kill` send SIGTERM, a terminal's Ctrl+C SIGINT:
// both end the program the way its Quit command does, on the GUI thread.
// The handler only writes a byte to a socket pair; a notifier on the other
// end emits `quitRequested` from the event loop.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace biz {

class QuitSignals : public QObject {
    Q_OBJECT

public:
    // Takes SIGTERM and SIGINT for the life of the object (one at a time
    // per process); the previous handlers come back when it goes.
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    bool installed() const { return notifier_ != nullptr; }

signals:
    // The signal's number.
    void quitRequested(int signal);

private:
    int fds_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace biz
