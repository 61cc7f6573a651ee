#include "calendar/view/calendar_data_view.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>

#include "ZorvelSDK-Depends/common/util/date_clock.h"
#include "ZorvelSDK-Depends/common/util/date_time.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "ZorvelSDK-Depends/zorvel_gen/platform_thread.h"
#include "ZorvelSDK-Depends/zorvel_gen/platform_thread_factory.h"
#include "acd/filter_sort_proxy_model.h"
#include "acd/values/acd_variant.h"
#include "attachment.h"
#include "calendar.h"
#include "calendar/item/calendar_instance_item.h"
#include "calendar/module/calendar_module.h"
#include "calendar/system/system_calendar_event.h"
#include "calendar_event.h"
#include "calendar_instance.h"
#include "driver/util/log_line.h"
#include "folder.h"
#include "gem/connection.h"
#include "gem/context.h"
#include "src/mail_common/folder/folder_cache.h"
#include "src/mail_common/folder/folder_item.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/user/user.h"

namespace wan {

namespace data_view_detail {

class ReadBatch {
public:
    explicit ReadBatch(const std::shared_ptr<gem::ReadConnection>& connection)
        : handle_(connection ? connection->handle() : nullptr) {
        // Only a batch that began the transaction ends it.
        began_ = handle_ && sqlite3_get_autocommit(handle_) &&
                 sqlite3_exec(handle_, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~ReadBatch() {
        if (began_) sqlite3_exec(handle_, "COMMIT", nullptr, nullptr, nullptr);
    }
    ReadBatch(const ReadBatch&) = delete;
    ReadBatch& operator=(const ReadBatch&) = delete;

private:
    sqlite3* handle_;
    bool began_ = false;
};

constexpr const char* kModule = "CalendarDataView";
constexpr int64_t kDay = 86400;

int64_t LocalDayStart(int64_t seconds) { return zorvel::DateTime(seconds, "").dateStart().secSince1970(); }

// Local day starts of one merge, by the hour they are asked for: the items
// of a month share a few hundred hours, and the zone's offset is the same
// within an hour.
class DayStarts {
public:
    int64_t of(int64_t seconds) {
        const int64_t hour = seconds >= 0 ? seconds / 3600 : (seconds - 3599) / 3600;
        auto found = startByHour_.find(hour);
        if (found == startByHour_.end()) {
            const int64_t first = LocalDayStart(hour * 3600);
            const int64_t last = LocalDayStart(hour * 3600 + 3599);
            // A day that begins inside this hour is looked up exactly.
            found = startByHour_.emplace(hour, first == last ? first : INT64_MIN).first;
        }
        return found->second != INT64_MIN ? found->second : LocalDayStart(seconds);
    }
    // The start of the local day after the one starting at `dayStart`: a
    // local day lasts 23 to 25 hours, so 26 hours on lies in the next one.
    int64_t next(int64_t dayStart) { return of(dayStart + 26 * 3600); }

private:
    std::unordered_map<int64_t, int64_t> startByHour_;
};

// An item with what the merge and the day index ask of it, taken once
// where its rows are at hand (no virtual call or cast per item there).
struct TimedItem {
    int64_t start = 0;
    int64_t end = 0;
    bool allDay = false;
    std::shared_ptr<zorvel_gen::CalendarInstanceItem> item;
};
using TimedItems = std::vector<TimedItem>;
using DayIndex = std::unordered_map<int64_t, InstanceItems>;

TimedItem Timed(std::shared_ptr<zorvel_gen::CalendarInstanceItem> item) {
    TimedItem timed;
    timed.start = item->start_time();
    timed.end = item->end_time();
    timed.allDay = IsAllDayItem(item);
    timed.item = std::move(item);
    return timed;
}

void AddToDays(DayIndex& days, DayStarts& starts, const TimedItem& timed) {
    const int64_t start = timed.start;
    const int64_t end = timed.end;
    const int64_t s = starts.of(start);
    const int64_t e = starts.of(end);
    if (s > e) return;
    // Day starts move by local days, not by 86400 seconds, so that a change
    // day of 23 or 25 hours keeps the index on local midnights.
    for (int64_t d = s; d <= e;) {
        if (d == e && d > s && timed.allDay) break;
        const int64_t next = starts.next(d);
        if (start < next && end >= d) days[d].push_back(timed.item);
        if (next <= d) break;
        d = next;
    }
}

// The thread that frees what views no longer show: made once, for every
// view, and kept for the process's life; null without a thread factory.
const std::shared_ptr<zorvel_gen::PlatformThread>& ReleaseThread() {
    static const auto* const thread = [] {
        auto factory = zorvel::GlobalNativeImpHolder::sharedInstance()->thread_factory.load();
        return new std::shared_ptr<zorvel_gen::PlatformThread>(
            factory ? factory->CreateThread("CalendarViewRelease", zorvel_gen::ThreadType::SERIAL) : nullptr);
    }();
    return *thread;
}

// Frees `held` on the release thread (here without one). The job moves the
// values out of the shared box, so they die on that thread whichever copy
// of the job goes last; a job that never runs leaves them to the box.
template <class Held>
void ReleaseElsewhere(Held held) {
    const auto& thread = ReleaseThread();
    if (!thread) return;
    auto kept = std::make_shared<Held>(std::move(held));
    thread->DispatchAsync([kept] { Held gone = std::move(*kept); });
}

bool Before(const TimedItem& a, const TimedItem& b) {
    return a.start < b.start || (a.start == b.start && a.end < b.end);
}

// The own occurrences (in start and end order already) merged with the
// system ones, a system one first on a tie, and the day index of the result.
void Merge(TimedItems own, TimedItems system, InstanceItems& merged, DayIndex& days) {
    merged.reserve(own.size() + system.size());
    DayStarts starts;
    auto take = [&](TimedItem& timed) {
        AddToDays(days, starts, timed);
        merged.push_back(std::move(timed.item));
    };
    size_t i = 0, j = 0;
    while (i < own.size() && j < system.size()) {
        if (Before(own[i], system[j])) {
            take(own[i++]);
        } else {
            take(system[j++]);
        }
    }
    while (i < own.size()) take(own[i++]);
    while (j < system.size()) take(system[j++]);
}

// The two halves of one rebuild, the own occurrences (from the read
// connection's queue) and the system ones (from the work thread), which may
// come in either order: the later one merges.
class RebuildJoin {
public:
    // True for the caller that brings the second half; it then holds both.
    bool arrive(TimedItems items, bool own, TimedItems& ownOut, TimedItems& systemOut) {
        std::lock_guard lock(mutex_);
        (own ? own_ : system_) = std::move(items);
        if (--missing_ > 0) return false;
        ownOut = std::move(own_);
        systemOut = std::move(system_);
        return true;
    }

private:
    std::mutex mutex_;
    int missing_ = 2;
    TimedItems own_;
    TimedItems system_;
};

}  // namespace data_view_detail

bool IsAllDayItem(const std::shared_ptr<zorvel_gen::CalendarInstanceItem>& item) {
    if (!item) return false;
    // One cast, to the kind the item says it is (a failed cast costs a walk
    // of the class tree, once per occurrence of every rebuild).
    if (item->is_system()) {
        if (auto* system = dynamic_cast<SystemCalendarInstance*>(item.get())) return system->instance().isAllDay;
    } else if (auto* own = dynamic_cast<CalendarInstanceItem*>(item.get())) {
        // An own occurrence answers from its event row, as its event item
        // would, without building one.
        const auto& event = own->eventRow();
        return event && event->isAllDayEvent() && event->endTime() != event->startTime();
    }
    auto event = item->event();
    return event && event->isAllDay();
}

SystemCalendarInstance::SystemCalendarInstance(SystemEventInstance instance, std::shared_ptr<Folder> folder)
    : instance_(std::move(instance)),
      folder_(std::move(folder)),
      event_(instance_.source ? std::make_shared<SystemCalendarEvent>(instance_.source, folder_) : nullptr) {}

int32_t SystemCalendarInstance::recurrence_state() {
    if (!instance_.source) return 0;
    if (instance_.source->isDetached()) return 3;
    return instance_.source->recurrences().empty() ? 0 : 2;
}

bool SystemCalendarInstance::is_expired() { return instance_.endTime < zorvel::date::now_time_interval(); }

// Both answer, once, where the desktop's form calls nothing back: a caller
// waiting on either would otherwise wait for good.
void SystemCalendarInstance::RefreshAccessAuthority(const std::shared_ptr<zorvel_gen::CalendarAccessCallback>& callback) {
    if (callback) callback->call(1);
}

void SystemCalendarInstance::Delete(bool, const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    if (callback) callback->call(300, "system calendar occurrences are changed in the system calendar", "");
}

CalendarDataView::CalendarDataView(std::shared_ptr<User> user, int64_t start, int64_t end,
                                   std::shared_ptr<zorvel_gen::PlatformThread> workThread)
    : user_(std::move(user)), workThread_(std::move(workThread)), start_(start), end_(end) {}

CalendarDataView::~CalendarDataView() {
    data_view_detail::ReleaseElsewhere(std::make_pair(std::move(items_), std::move(dayItems_)));
}

void CalendarDataView::set_source(const std::shared_ptr<CalendarDataViewSource>& source) {
    source_ = source;
    if (!source) return;
    // The occurrence list is shared by every view and tells its delegates
    // of each change on the work thread, which alone may change that list:
    // the view's proxy joins it there, then loads.
    std::weak_ptr<CalendarDataView> weak = weak_from_this();
    workThread_->DispatchAsync([weak, list = source->GetInstanceModel()] {
        auto self = weak.lock();
        if (!self) return;
        self->proxy_ = acd::FilterSortProxyModel::create(list);
        self->proxy_->setFilterFunc([weak](const std::shared_ptr<acd::Model>&, const acd::ACDVariant& object) {
            auto view = weak.lock();
            if (!view) return false;
            if (!view->workThread_->IsCurrentThread()) {
                LogError(data_view_detail::kModule, "ProxyModel_setFilterFunc", "", "not in work thread");
            }
            return view->accepts(std::dynamic_pointer_cast<CalendarInstance>(object.objectValue()));
        });
        self->proxy_->addDelegate(self);
        self->proxy_->reset();
    });
}

bool CalendarDataView::accepts(const std::shared_ptr<CalendarInstance>& row) const {
    if (!row) return false;
    if (filteredFolderRids_.count(static_cast<int64_t>(row->folderRID())) > 0) return false;
    return row->startTime() < end_.load() && row->endTime() >= start_.load();
}

void CalendarDataView::reload() {
    std::weak_ptr<CalendarDataView> weak = weak_from_this();
    workThread_->DispatchAsync([weak] {
        auto self = weak.lock();
        if (self && self->proxy_) self->proxy_->reset();
    });
}

InstanceItems CalendarDataView::instances() { return items_; }

InstanceItems CalendarDataView::instances_for_day(int64_t time) {
    return dayItems_[data_view_detail::LocalDayStart(time)];
}

void CalendarDataView::ResetRange(int64_t start, int64_t end) {
    if (!onMainThread()) {
        LogError(data_view_detail::kModule, "ResetRange", "", "call in background thread");
        return;
    }
    // The proxy belongs to the work thread; a view with a source has one
    // there by the time the reload runs.
    if (source_.expired()) return;
    LogInfo(data_view_detail::kModule, "ResetRange", "", "(%lld, %lld) -> (%lld, %lld)",
            static_cast<long long>(start_.load()), static_cast<long long>(end_.load()), static_cast<long long>(start),
            static_cast<long long>(end));
    start_ = start;
    end_ = end;
    reload();
}

std::set<std::string> CalendarDataView::GetFilteredFolderId() { return filteredFolderIds_; }

void CalendarDataView::SetFilteredFolderId(const std::set<std::string>& folderIds) {
    if (folderIds == filteredFolderIds_) return;
    filteredFolderIds_ = folderIds;
    if (auto source = source_.lock()) source->UpdateFilteredFolder(folderIds);
    std::unordered_set<int64_t> rids;
    auto cache = FolderCache::GetInstance(user_);
    for (const std::string& id : folderIds) {
        errno = 0;
        char* end = nullptr;
        const long long rid = std::strtoll(id.c_str(), &end, 10);
        if (id.empty() || *end != '\0' || errno != 0) {
            LogError(data_view_detail::kModule, "SetFilteredFolderId", "", "folder_id(%s) %s", LogSafeText(id).c_str(),
                     errno != 0 ? "out of range" : "not a number");
            continue;
        }
        if (rid <= 0 || !cache) continue;
        auto folder = cache->folderWithRid(rid);
        if (!folder) continue;
        LogInfo(data_view_detail::kModule, "SetFilteredFolderId", "", "filter folder(%s, %s, %lld)",
                LogSafeText(folder->name()).c_str(), LogSafeText(folder->folder_id()).c_str(), rid);
        rids.insert(rid);
    }
    std::weak_ptr<CalendarDataView> weak = weak_from_this();
    workThread_->DispatchAsync([weak, rids] {
        auto self = weak.lock();
        if (!self) return;
        self->filteredFolderRids_ = rids;
        if (self->proxy_) self->proxy_->reset();
    });
}

void CalendarDataView::SetDataChangeListener(const std::shared_ptr<zorvel_gen::BaseCallback>& listener) {
    std::lock_guard lock(listenersMutex_);
    if (!listener) {
        listeners_.clear();
    } else {
        listeners_.push_back(listener);
    }
}

// A change whose delta moves no row costs no rebuild: its content notice,
// which follows the delta, is swallowed. A reload sends no content notice,
// so it leaves the flag alone; setting it there would swallow the next real
// change.
void CalendarDataView::acdModelDidChangeWithDelta(acd::Model*, const IndexPathDelta& delta) {
    skipNextContentChange_ = delta.updated.empty() && delta.removed.empty() && delta.inserted.empty();
}

void CalendarDataView::acdModelDidChangeContent(acd::Model*) {
    if (skipNextContentChange_) {
        skipNextContentChange_ = false;
        return;
    }
    OnInstancesChange();
}

void CalendarDataView::acdModelReset(acd::Model*) {
    skipNextContentChange_ = false;
    OnInstancesChange();
}

void CalendarDataView::OnInstancesChange() {
    if (workThread_->IsCurrentThread()) {
        rebuild();
        return;
    }
    LogWarning(data_view_detail::kModule, "OnInstancesChange", "", "not in work thread");
    std::weak_ptr<CalendarDataView> weak = weak_from_this();
    workThread_->DispatchAsync([weak] {
        if (auto self = weak.lock()) self->rebuild();
    });
}

// The own occurrences are read and built on the read connection's queue
// while the system calendar answers; whichever half comes last merges, and
// the result goes to "main" from there. Asked at once rather than after the
// items, as the desktop's order has it, a rebuild takes the longer of the two
// halves instead of their sum; the merge gives the same result on either
// thread.
void CalendarDataView::rebuild() {
    namespace d = data_view_detail;
    auto source = source_.lock();
    if (!source || !proxy_) return;
    const uint64_t serial = ++nextSerial_;
    std::vector<std::shared_ptr<CalendarInstance>> rows;
    const uint32_t count = proxy_->numberOfObjects();
    rows.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        auto row = std::dynamic_pointer_cast<CalendarInstance>(proxy_->objectAtACDIP(makeACDIP(0, i)).objectValue());
        if (row) rows.push_back(row);
    }
    LogInfo(d::kModule, "OnInstancesChange", "", "get zorvel instance %d in (%lld, %lld)", static_cast<int>(count),
            static_cast<long long>(start_.load()), static_cast<long long>(end_.load()));
    if (!readConnection_) {
        auto context = user_ ? SDKContext::sharedInstance()->GetContext(user_->email()) : nullptr;
        readConnection_ = context ? context->readConn() : nullptr;
    }
    auto join = std::make_shared<d::RebuildJoin>();
    std::weak_ptr<CalendarDataView> weak = weak_from_this();
    auto build = [weak, join, rows = std::move(rows), serial, user = user_, connection = readConnection_,
                  module = handler_] {
        if (!weak.lock()) return;
        d::TimedItems own;
        own.reserve(rows.size());
        if (connection) {
            // One read transaction for the batch: one snapshot, and one lock
            // of the file instead of one per event read.
            d::ReadBatch batch(connection);
            for (auto& item : CalendarInstanceItem::MakeForInstances(user, rows, connection, module)) {
                if (!item) continue;
                d::TimedItem timed;
                timed.start = item->start_time();
                timed.end = item->end_time();
                // As IsAllDayItem answers for an own occurrence.
                const auto& event = item->eventRow();
                timed.allDay = event && event->isAllDayEvent() && event->endTime() != event->startTime();
                timed.item = std::move(item);
                own.push_back(std::move(timed));
            }
        }
        d::TimedItems ownItems, systemItems;
        if (!join->arrive(std::move(own), true, ownItems, systemItems)) return;
        if (auto self = weak.lock()) self->install(serial, std::move(ownItems), std::move(systemItems));
    };
    if (readConnection_) {
        readConnection_->executeRead(std::move(build));
    } else {
        build();
    }
    withSystemInstances(serial, join);
}

void CalendarDataView::withSystemInstances(uint64_t serial, const std::shared_ptr<data_view_detail::RebuildJoin>& join) {
    namespace d = data_view_detail;
    auto source = source_.lock();
    if (!source) return;
    std::weak_ptr<CalendarDataView> weak = weak_from_this();
    const std::set<int64_t> filtered(filteredFolderRids_.begin(), filteredFolderRids_.end());
    source->GetSystemInstanceInRange(
        start_.load(), end_.load(), filtered,
        [weak, serial, join, thread = workThread_](const SystemEventInstances& found) {
            auto onWorkThread = [weak, serial, join](const SystemEventInstances& found) {
                auto self = weak.lock();
                auto source = self ? self->source_.lock() : nullptr;
                if (!source) return;
                d::TimedItems system;
                for (const auto& instance : found) {
                    auto folder = source->GetFolderForSystemCalendar(instance.calendarId);
                    if (!folder) {
                        LogError(d::kModule, "GetInstancesFromSystem", "", "not found folder according calendar_id(%s)",
                                 LogSafeText(instance.calendarId).c_str());
                        continue;
                    }
                    system.push_back(d::Timed(std::make_shared<SystemCalendarInstance>(instance, folder)));
                }
                // A source answers in its own order; the merge needs start
                // and end order.
                std::stable_sort(system.begin(), system.end(), d::Before);
                LogInfo(d::kModule, "GetInstancesFromSystem", "", "get system instance %d in (%lld, %lld)",
                        static_cast<int>(system.size()), static_cast<long long>(self->start_.load()),
                        static_cast<long long>(self->end_.load()));
                d::TimedItems ownItems, systemItems;
                if (!join->arrive(std::move(system), false, ownItems, systemItems)) return;
                self->install(serial, std::move(ownItems), std::move(systemItems));
            };
            // Without system calendars the answer comes at once, on the work
            // thread: taken there, without one more trip through its queue.
            if (thread->IsCurrentThread()) {
                onWorkThread(found);
                return;
            }
            thread->DispatchAsync([onWorkThread, found] { onWorkThread(found); });
        });
}

void CalendarDataView::install(uint64_t serial, data_view_detail::TimedItems own,
                               data_view_detail::TimedItems system) {
    InstanceItems merged;
    data_view_detail::DayIndex days;
    data_view_detail::Merge(std::move(own), std::move(system), merged, days);
    std::weak_ptr<CalendarDataView> weak = weak_from_this();
    postToMain([weak, serial, merged = std::move(merged), days = std::move(days)]() mutable {
        auto self = weak.lock();
        if (!self || serial <= self->shownSerial_) return;
        self->shownSerial_ = serial;
        std::swap(self->items_, merged);
        std::swap(self->dayItems_, days);
        data_view_detail::ReleaseElsewhere(std::make_pair(std::move(merged), std::move(days)));
        std::vector<std::shared_ptr<zorvel_gen::BaseCallback>> listeners;
        {
            std::lock_guard lock(self->listenersMutex_);
            listeners = self->listeners_;
        }
        for (const auto& listener : listeners) {
            if (listener) listener->call();
        }
    });
}

}  // namespace wan
