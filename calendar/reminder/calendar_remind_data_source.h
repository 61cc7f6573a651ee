// `CalendarRemindDataSource`: which of one account's calendar occurrences
// need a reminder, told to one listener.
//
// `Reset` takes the moment it runs and watches a live list of the
// occurrences that have not ended at that moment and start at most the
// future limit after it (seven days; 0: any time ahead), sorted
// "startTime,endTime". The window stays where the last reset put it. Each
// change of the list reports:
// - the notification ids of the occurrences that left it, with the user
//   (`OnDeleteRemindForInstances`);
// - as calendar items, the occurrences whose event has an alarm above 0:
//   after a reset every occurrence of the list (with the mode set only the
//   ones that change inserted), afterwards the inserted ones
//   (`OnNewRemindForInstannces`, never with an empty list).
// A change in place reports nothing. Without a listener the changes are
// consumed and logged all the same.
//
// The account's calendar service makes one source on first use and resets
// it at once.
//
// Threads: the list delivers its changes on the source's own serial
// thread "CalendarRemindDataSource", where the changes are collected and
// handled; the items are built on a read queue of the user database; the
// listener is called on "main". The settings and `Reset` may be called on
// any thread. Posted work holds the source weakly and the user strongly.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "acd/model_delegate.h"
#include "calendar/zorvel_gen/calendar_remind_data_listener.h"

namespace acd {
class Model;
}

namespace zorvel_gen {
class PlatformThread;
}

namespace wan {

class CalendarInstance;
class SDKContext;
class User;

class CalendarRemindDataSource final : public acd::ModelDelegate,
                                       public std::enable_shared_from_this<CalendarRemindDataSource> {
public:
    using Items = zorvel_gen::CalendarRemindDataListener::Items;
    static constexpr int64_t kDefaultFutureLimit = 604800;

    CalendarRemindDataSource(std::shared_ptr<SDKContext> context, const std::shared_ptr<User>& user);

    // Stored for the list's next query; the list is not rebuilt.
    void setRemindFutureLimit(int64_t seconds) { futureLimit_ = seconds; }
    void setRemindDataSourceMode(bool mode) { mode_ = mode; }
    void setRemindDataListener(std::shared_ptr<zorvel_gen::CalendarRemindDataListener> listener);
    // A new list, and a window from now.
    void Reset();
    // On the source's thread: reports what the list's changes collected.
    void OnDataChange();
    // On "main": reports the items built for the occurrences to remind.
    void OnInstancesBuild(const Items& items);

    int64_t futureLimit() const { return futureLimit_.load(); }
    bool mode() const { return mode_.load(); }
    // The live list of the last reset, or null before one.
    std::shared_ptr<acd::Model> model();

    void acdModelDidChangeContent(acd::Model* model) override;
    void acdModelReset(acd::Model* model) override;
    void acdModelWillChangeWithDelta(acd::Model* model, const IndexPathDelta& delta) override;
    void acdModelDidChangeWithDelta(acd::Model* model, const IndexPathDelta& delta) override;

private:
    using Rows = std::map<ACDIP, std::shared_ptr<CalendarInstance>>;

    std::shared_ptr<zorvel_gen::CalendarRemindDataListener> listener();

    const std::shared_ptr<SDKContext> context_;
    const std::weak_ptr<User> user_;
    const std::shared_ptr<zorvel_gen::PlatformThread> thread_;
    std::atomic<int64_t> futureLimit_{kDefaultFutureLimit};
    std::atomic<bool> mode_{false};
    std::atomic<bool> firstPass_{false};

    std::mutex mutex_;  // the list and the listener
    std::shared_ptr<acd::Model> model_;
    std::shared_ptr<zorvel_gen::CalendarRemindDataListener> listener_;

    // The source's thread.
    Rows updated_;
    Rows removed_;
    Rows inserted_;
};

}  // namespace wan
