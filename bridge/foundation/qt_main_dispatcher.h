// The core's platform thread "main" on the Qt event loop: posted work runs
// as queued calls on the application object's thread (the GUI thread), in
// the order posted, and the core's timers are `QTimer`s there. Made on the
// GUI thread once the application object exists; `bridge::Start` installs
// it with `setMainDispatcher()`.
#pragma once

#include <QObject>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "platform/linux/main_loop.h"

class QTimer;

namespace bridge {

class QtMainDispatcher final : public zorvel::platform::MainDispatcher {
public:
    QtMainDispatcher();
    ~QtMainDispatcher() override;

    // Any thread. Work posted after the application object is gone is
    // dropped: there is no loop left to run it.
    void post(std::function<void()> task) override;
    bool isCurrentThread() const override;
    // GUI thread only, as for every main dispatcher.
    uint64_t startTimer(zorvel::platform::Clock::duration interval, bool repeat, std::function<void()> fire) override;
    void stopTimer(uint64_t handle) override;
    // GUI thread only: runs at once the work posted and not yet run, which
    // the dispatcher's end would otherwise drop unrun.
    void runPosted();

private:
    QThread* const thread_;
    // The context of the queued calls and the parent of the timers; deleted
    // with the dispatcher.
    QPointer<QObject> host_;
    // The running timers by handle (GUI thread only). Shared with each
    // timer's handler, which may still fire after this dispatcher is gone
    // when it went on another thread (its host is then deleted later, on
    // the GUI thread): the handler then finds the table closed.
    struct TimerTable {
        std::unordered_map<uint64_t, QTimer*> timers;
        std::atomic<bool> open{true};
    };
    std::shared_ptr<TimerTable> table_ = std::make_shared<TimerTable>();
    uint64_t nextHandle_ = 1;
};

}  // namespace bridge
