// How the drive's bridge answers a receiver: at once when the core answers
// on the GUI thread, queued to it otherwise; never after the receiver is
// gone. A one-shot answer forwards the core's first answer only.
#pragma once

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <memory>
#include <utility>

#include "bridge/foundation/deliver.h"
#include "bridge/netdisk/wan_cfile.h"

namespace bridge::drive {

template <class Work>
void answer(const Receiver& receiver, Work&& work) {
    if (receiver.isNull()) return;
    QCoreApplication* application = QCoreApplication::instance();
    if (application && QThread::currentThread() == application->thread()) {
        work();
        return;
    }
    deliver(receiver, std::forward<Work>(work));
}

// A flag shared by the copies of one completion.
class Once {
public:
    Once() : done_(std::make_shared<std::atomic<bool>>(false)) {}
    // True for the first caller only.
    bool first() const { return !done_->exchange(true); }

private:
    std::shared_ptr<std::atomic<bool>> done_;
};

// The core's transfer callback over `update` (null without one).
std::shared_ptr<zorvel_gen::CFileUpdateCallback> updateProxy(QObject* receiver, WANCFile::UpdateBlock update);

}  // namespace bridge::drive
