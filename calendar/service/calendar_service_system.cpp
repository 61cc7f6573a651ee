// The calendar service's system calendars: the process-wide source, the
// folders of its calendars and the occurrences a view asks for.
#include <set>
#include <string>

#include "ZorvelSDK-Depends/zorvel_gen/platform_thread.h"
#include "calendar/service/calendar_service.h"
#include "driver/util/log_line.h"
#include "folder.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/user/user.h"

namespace wan {

namespace calendar_system_detail {

constexpr const char* kModule = "CalendarService";

struct SourceSlot {
    std::mutex mutex;
    std::shared_ptr<zorvel_gen::SystemCalendarSource> source;
};

// Allocated once and never deleted, so the mutex stays valid even for threads still running while
// the process exits.
SourceSlot& sourceSlot() {
    static auto* slot = new SourceSlot();
    return *slot;
}

class CalendarsCallback final : public zorvel_gen::SystemCalendarsCallback {
public:
    using Fn = std::function<void(const std::vector<std::shared_ptr<zorvel_gen::SystemCalendar>>&)>;
    explicit CalendarsCallback(Fn fn) : fn_(std::move(fn)) {}
    void call(const std::vector<std::shared_ptr<zorvel_gen::SystemCalendar>>& calendars) override { fn_(calendars); }

private:
    Fn fn_;
};

class InstancesCallback final : public zorvel_gen::SystemEventInstancesCallback {
public:
    using Fn = std::function<void(const std::vector<std::shared_ptr<zorvel_gen::SystemEventInstance>>&)>;
    explicit InstancesCallback(Fn fn) : fn_(std::move(fn)) {}
    void call(const std::vector<std::shared_ptr<zorvel_gen::SystemEventInstance>>& instances) override {
        fn_(instances);
    }

private:
    Fn fn_;
};

// Order and duplicates vanish: A, B, A and B, A give the same set. Each entry is dereferenced, so
// the lists passed in must hold no null.
std::set<std::string> identifiersOf(const std::vector<std::shared_ptr<zorvel_gen::SystemCalendar>>& calendars) {
    std::set<std::string> out;
    for (const auto& calendar : calendars) out.insert(calendar->identifier());
    return out;
}

}  // namespace calendar_system_detail

void CalendarService::AddSystemCalendarSource(std::shared_ptr<zorvel_gen::SystemCalendarSource> source) {
    auto& slot = calendar_system_detail::sourceSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    slot.source = std::move(source);
}

// Returns its own reference, taken under the lock. Callers use the source after the lock is
// released, and it stays alive for them even if another one is installed meanwhile.
std::shared_ptr<zorvel_gen::SystemCalendarSource> CalendarService::SystemCalendarSource() {
    auto& slot = calendar_system_detail::sourceSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    return slot.source;
}

// Starts a chain: the background thread asks the source, its answer goes to
// `AddFoldersFromSystemSource`, the database write finds or makes the folders, and the background
// thread publishes them.
void CalendarService::RefreshSystemCalendars() {
    namespace d = calendar_system_detail;
    auto source = SystemCalendarSource();
    if (!source) return;
    std::weak_ptr<CalendarService> weak = weak_from_this();
    background_->DispatchAsync([weak, source] {
        // Spares the source a query for a service already gone. The callback locks the weak
        // pointer again because the service may disappear before the answer arrives.
        if (weak.expired()) return;
        source->RefreshCalendarSource(std::make_shared<d::CalendarsCallback>(
            [weak](const std::vector<std::shared_ptr<zorvel_gen::SystemCalendar>>& calendars) {
                if (auto self = weak.lock()) self->AddFoldersFromSystemSource(calendars);
            }));
    });
}

void CalendarService::AddFoldersFromSystemSource(
    const std::vector<std::shared_ptr<zorvel_gen::SystemCalendar>>& calendars) {
    namespace d = calendar_system_detail;
    auto context = SDKContext::sharedInstance();
    auto database = context && user_ ? context->GetContext(user_->email()) : nullptr;
    if (!database) return;
    std::vector<std::shared_ptr<zorvel_gen::SystemCalendar>> list;
    // Nulls are dropped here once; the write below, `identifiersOf` and `GetSystemInstanceInRange`
    // all dereference entries without a test.
    for (const auto& calendar : calendars) {
        if (calendar) list.push_back(calendar);
    }
    LogInfo(d::kModule, "AddFoldersFromSystemSource", "", "read system calendar count = %d",
            static_cast<int>(list.size()));
    std::weak_ptr<CalendarService> weak = weak_from_this();
    database->executeReadWrite([weak, list, database](const std::shared_ptr<gem::ReadWriteConnection>& connection) {
        std::map<std::string, std::shared_ptr<Folder>> folders;
        for (const auto& calendar : list) {
            const std::string identifier = calendar->identifier();
            std::shared_ptr<Folder> folder;
            // The type is part of the lookup so that a folder of another type with the same
            // folderID isn't taken for the mirror. The binds follow the order of the placeholders.
            auto query = Folder::queryWithCondition("folderID = ? and type = ?", connection);
            if (query) {
                query->bind(identifier);
                query->bind(int32_t{kSystemFolderType});
                if (query->next()) folder = Folder::objectFromQuery(query, 0, false);
            }
            // Only a calendar without a row gets one. On the next refresh the same identifier
            // finds that row, so its stored name stays as first inserted even if the calendar's
            // title has changed.
            if (!folder) {
                auto row = std::make_shared<MutableFolder>(database);
                row->setFolderID(identifier);
                row->setName(calendar->title());
                row->setIsLocalFolder(true);
                row->setLevel(0);
                row->setType(kSystemFolderType);
                row->setGroupName(calendar->sourceTitle());
                if (row->insertObject(connection)) folder = row;
            }
            // A calendar whose insert failed gets no map entry but stays in the list;
            // `GetSystemInstanceInRange` later passes it over.
            if (!folder) continue;
            folders.emplace(identifier, folder);
            LogInfo(d::kModule, "AddFoldersFromSystemSource", "", "cache system calendar(%s) with folder(%s, rid = %lld)",
                    LogSafeText(identifier).c_str(), LogSafeText(calendar->title()).c_str(),
                    static_cast<long long>(folder->rid()));
        }
        // The rows are written whether or not the service still exists; only publishing needs it.
        auto self = weak.lock();
        if (!self) return;
        self->background_->DispatchAsync([weak, list, folders] {
            auto self = weak.lock();
            if (!self) return;
            {
                // The lock's scope ends before the notice below. A listener that came back on the
                // same thread into a method taking `systemMutex_` would otherwise deadlock, as the
                // mutex isn't recursive.
                std::lock_guard<std::mutex> lock(self->systemMutex_);
                // Compared by identifier: the same number of other calendars
                // is a change too.
                if (d::identifiersOf(list) == d::identifiersOf(self->systemCalendars_)) return;
                // List and map change under one lock, so a reader never pairs new calendars with
                // old folders.
                self->systemCalendars_ = list;
                self->systemFolders_ = folders;
            }
            self->NotifyInstancesChange();
        });
    });
}

void CalendarService::GetSystemInstanceInRange(int64_t start, int64_t end, const std::set<int64_t>& filteredFolderRids,
                                               std::function<void(const SystemEventInstances&)> callback) {
    namespace d = calendar_system_detail;
    auto source = SystemCalendarSource();
    // Without a source the caller is still answered, with an empty list and before this method
    // returns.
    if (!source) {
        if (callback) callback({});
        return;
    }
    std::vector<std::shared_ptr<zorvel_gen::SystemCalendar>> chosen;
    std::string text = "query system calendar (";
    {
        // Covers only the choice of calendars; the source is called after it is released.
        std::lock_guard<std::mutex> lock(systemMutex_);
        for (const auto& calendar : systemCalendars_) {
            const auto it = systemFolders_.find(calendar->identifier());
            if (it == systemFolders_.end() || !it->second) continue;
            // The filter holds folder rids, not calendar identifiers, hence the detour through the
            // folder. With A on rid 7, B on rid 9 and a filter of 9, only A is queried.
            if (filteredFolderRids.count(static_cast<int64_t>(it->second->rid())) != 0) continue;
            chosen.push_back(calendar);
            text += "{" + calendar->title() + "," + calendar->identifier() + "},";
        }
    }
    text += ")";
    LogInfo(d::kModule, "GetSystemInstanceInRange", "", "%s", text.c_str());
    // Asked even when nothing was chosen, since the answer comes only through the callback. That
    // callback captures no service, so it can still deliver after the service is gone.
    source->QueryInstanceAtRange(
        start, end, chosen,
        std::make_shared<d::InstancesCallback>(
            [callback](const std::vector<std::shared_ptr<zorvel_gen::SystemEventInstance>>& found) {
                if (!callback) return;
                SystemEventInstances out;
                out.reserve(found.size());
                for (const auto& instance : found) {
                    // Null entries are left out, so the result can be shorter than what the source
                    // found.
                    if (!instance) continue;
                    // The source's own object travels along as the last field, beside the values
                    // copied from it.
                    out.push_back(SystemEventInstance{instance->calendarId(), std::string(), instance->startTime(),
                                                      instance->endTime(), instance->isAllDayEvent(), instance});
                }
                callback(out);
            }));
}

// Null for an unknown identifier, and for every identifier until the first refresh has been
// published.
std::shared_ptr<Folder> CalendarService::GetFolderForSystemCalendar(const std::string& calendarId) {
    std::lock_guard<std::mutex> lock(systemMutex_);
    const auto it = systemFolders_.find(calendarId);
    return it == systemFolders_.end() ? nullptr : it->second;
}

}  // namespace wan
