#include "calendar/item/calendar_instance_item.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <optional>

#include "ZorvelSDK-Depends/common/util/date_clock.h"
#include "account.h"
#include "attachment.h"
#include "calendar.h"
#include "calendar/draft/calendar_event_draft.h"
#include "calendar/module/calendar_module.h"
#include "calendar/module/calendar_tasks.h"
#include "calendar_event.h"
#include "calendar_instance.h"
#include "folder.h"
#include "gem/connection.h"
#include "gem/context.h"
#include "gem/column_index_map.h"
#include "gem/row_block.h"
#include "gem/sql_query.h"
#include "src/calendar_min/codec/calendar_codec.h"
#include "src/calendar_min/item/calendar_event_item.h"
#include "src/mail/draft/mail_draft.h"
#include "src/mail_common/folder/folder_cache.h"
#include "src/mail_common/folder/folder_item.h"
#include "src/mail_common/tables/attachment_entity.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_profile.h"

namespace wan {

namespace instance_item_detail {

constexpr int32_t kCancelMethod = 3;
constexpr int32_t kEventAttachment = 1;

std::shared_ptr<CalendarModule> ModuleFor(const std::shared_ptr<CalendarUpdateHandler>& handler) {
    if (auto module = std::dynamic_pointer_cast<CalendarModule>(handler)) return module;
    return CalendarModule::GetInstance();
}

std::shared_ptr<FolderItem> FolderOf(const std::shared_ptr<User>& user, const std::shared_ptr<CalendarEvent>& event) {
    auto cache = FolderCache::GetInstance(user);
    return cache && event ? cache->folderWithRid(static_cast<int64_t>(event->folderRID())) : nullptr;
}

// "[1,2,3]": the ids (ascending, without repeats) as a JSON array, bound
// as one text to a statement that walks them through json_each and reads
// each row by its key; ascending keys read the table's pages in order.
std::string JsonIdList(const std::vector<uint64_t>& ids) {
    std::string text;
    text.reserve(ids.size() * 8 + 2);
    text += '[';
    char digits[24];
    for (uint64_t id : ids) {
        if (text.size() > 1) text += ',';
        const auto written = std::to_chars(digits, digits + sizeof digits, id);
        text.append(digits, written.ptr);
    }
    text += ']';
    return text;
}

// The rows of `table` whose ids the bound JSON array lists.
std::string RowsByIdsStatement(const std::string& table) {
    return "SELECT " + table + ".* FROM json_each(?) AS ids JOIN " + table + " ON " + table + ".rid = ids.value";
}

// The rows of the events (and, joined, of their calendars) whose ids the
// bound JSON array lists; "calendarRowId" is null for an event whose
// calendar is gone, and the calendar's columns follow it.
std::string EventsWithCalendarsStatement() {
    const std::string& events = CalendarEvent::tableName();
    const std::string& calendars = Calendar::tableName();
    return "SELECT " + events + ".*, " + calendars + ".rid AS calendarRowId, " + calendars + ".* FROM json_each(?) AS ids JOIN " +
           events + " ON " + events + ".rid = ids.value LEFT JOIN " + calendars + " ON " + calendars + ".rid = " + events +
           ".calendarRID";
}

// A batch larger than a connection's row cache (1,000 rows a table) finds
// none of its rows there the next time, and its rows would only push out
// those other readers use: it is read past the cache.
constexpr size_t kRowCacheSize = 1000;

// Rows carved from one shared block: a large batch's thousands of rows
// cost a few hundred allocations instead of one each (each allocation of a
// row this size takes the allocator's arena lock, which the thread freeing
// the result shown before contends for). A row kept after the rest are gone
// keeps its block, a few tens of kilobytes, alive with it.
constexpr size_t kRowsPerBlock = 32;

// Builds the rows of one statement's results as the table models' own
// reader does, less what that costs per row and a large batch gains nothing
// from: the context and the database's column order are looked up once for
// the statement, no row goes through the connection's row cache, and the
// rows share blocks of memory.
template <class Row, class Imp>
class UncachedRows {
public:
    explicit UncachedRows(const std::shared_ptr<gem::SQLQuery>& query)
        : query_(query),
          context_(query->getContext()),
          positions_(context_ ? context_->columnPositions(Row::classID()) : nullptr) {}

    // The row whose columns start at `base` in the current result row.
    std::shared_ptr<Row> make(int base) {
        const gem::ColumnIndexMap::Positions* positions = positions_.get();
        const auto rid = static_cast<uint64_t>(
            query_->int64ValueAtIndex(static_cast<uint16_t>(base + gem::ColumnIndexMap::at(positions, 0))));
        if (!block_ || left_ == 0) {
            block_.reset();
            block_.emplace(gem::RowBlock::forRows<Imp, Row>(kRowsPerBlock));
            left_ = kRowsPerBlock;
        }
        --left_;
        auto values = block_->template make<Imp>();
        values->rid = rid;
        Row::readColumns(*query_, base, *values, positions);
        auto row = Row::makeStored(std::move(values), context_, *block_);
        row->didLoad();
        return row;
    }

private:
    const std::shared_ptr<gem::SQLQuery> query_;
    const std::shared_ptr<gem::Context> context_;
    const std::shared_ptr<const gem::ColumnIndexMap::Positions> positions_;
    std::optional<gem::RowBlock> block_;
    size_t left_ = 0;
};

// The row at `base` of the current result: through the row cache for a
// small batch, past it for a large one.
template <class Row, class Imp>
std::shared_ptr<Row> RowAt(const std::shared_ptr<gem::SQLQuery>& query, int base, UncachedRows<Row, Imp>* uncached) {
    return uncached ? uncached->make(base) : Row::objectFromQuery(query, base, true);
}

template <class Row>
using RowsById = std::vector<std::pair<uint64_t, std::shared_ptr<Row>>>;

using Keys = std::vector<std::pair<uint64_t, uint32_t>>;  // row id, occurrence

bool ById(const std::pair<uint64_t, uint32_t>& a, const std::pair<uint64_t, uint32_t>& b) { return a.first < b.first; }

template <class Row>
void SortById(RowsById<Row>& rows) {
    auto byId = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (!std::is_sorted(rows.begin(), rows.end(), byId)) std::stable_sort(rows.begin(), rows.end(), byId);
    rows.erase(std::unique(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
               rows.end());
}

// Ascending, without repeats.
std::vector<uint64_t> IdsOf(const Keys& keys) {
    std::vector<uint64_t> ids;
    ids.reserve(keys.size());
    for (const auto& key : keys) {
        if (ids.empty() || ids.back() != key.first) ids.push_back(key.first);
    }
    return ids;
}

// Gives each occurrence the row its key names, walking the keys and the
// rows (both in id order) side by side.
template <class Row>
void Assign(const Keys& keys, const RowsById<Row>& rows, std::vector<const std::shared_ptr<Row>*>& out) {
    size_t r = 0;
    for (const auto& key : keys) {
        while (r < rows.size() && rows[r].first < key.first) ++r;
        if (r == rows.size()) break;
        if (rows[r].first == key.first) out[key.second] = &rows[r].second;
    }
}

// Reads the events of `ids` with their calendars into `events` and
// `calendars`. False when the statement did not compile.
bool ReadEventsWithCalendars(const std::shared_ptr<gem::Connection>& connection, const std::vector<uint64_t>& ids,
                             RowsById<CalendarEvent>& events, RowsById<Calendar>& calendars) {
    if (ids.empty()) return true;
    static const std::string* const sql = new std::string(EventsWithCalendarsStatement());
    auto query = gem::SQLQuery::prepare(connection, *sql, false);
    if (!query) return false;
    int marker = -1;
    const auto names = query->columnNames();
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == "calendarRowId") marker = static_cast<int>(i);
    }
    if (marker < 0) return false;
    std::optional<UncachedRows<CalendarEvent, CalendarEventImp>> uncachedEvents;
    std::optional<UncachedRows<Calendar, CalendarImp>> uncachedCalendars;
    if (ids.size() > kRowCacheSize) {
        uncachedEvents.emplace(query);
        uncachedCalendars.emplace(query);
    }
    auto* eventRows = uncachedEvents ? &*uncachedEvents : nullptr;
    auto* calendarRows = uncachedCalendars ? &*uncachedCalendars : nullptr;
    query->bind(JsonIdList(ids));
    events.reserve(ids.size());
    calendars.reserve(ids.size());
    uint64_t lastCalendar = 0;
    while (query->next()) {
        auto event = RowAt(query, 0, eventRows);
        if (!event) continue;
        events.emplace_back(event->rid(), std::move(event));
        if (query->columnTypeAtIndex(static_cast<uint16_t>(marker)) == SQLITE_NULL) continue;
        // The events of one calendar mostly come one after another: its row
        // is built once for them.
        const auto calendarId = static_cast<uint64_t>(query->int64ValueAtIndex(static_cast<uint16_t>(marker)));
        if (calendarId == lastCalendar && !calendars.empty()) continue;
        if (auto calendar = RowAt(query, marker + 1, calendarRows)) {
            lastCalendar = calendarId;
            calendars.emplace_back(calendarId, std::move(calendar));
        }
    }
    query->reset();
    SortById(events);
    SortById(calendars);
    return true;
}

// Reads the calendars of `ids` into `calendars` (kept in id order).
bool ReadCalendars(const std::shared_ptr<gem::Connection>& connection, const std::vector<uint64_t>& ids,
                   RowsById<Calendar>& calendars) {
    if (ids.empty()) return true;
    static const std::string* const sql = new std::string(RowsByIdsStatement(Calendar::tableName()));
    auto query = gem::SQLQuery::prepare(connection, *sql, false);
    if (!query) return false;
    std::optional<UncachedRows<Calendar, CalendarImp>> uncached;
    if (ids.size() > kRowCacheSize) uncached.emplace(query);
    auto* calendarRows = uncached ? &*uncached : nullptr;
    query->bind(JsonIdList(ids));
    while (query->next()) {
        if (auto calendar = RowAt(query, 0, calendarRows)) {
            const uint64_t rid = calendar->rid();
            calendars.emplace_back(rid, std::move(calendar));
        }
    }
    query->reset();
    SortById(calendars);
    return true;
}

}  // namespace instance_item_detail

CalendarInstanceItem::CalendarInstanceItem(std::shared_ptr<User> user, std::shared_ptr<CalendarInstance> instance,
                                           std::shared_ptr<CalendarEvent> event, std::shared_ptr<Calendar> calendar,
                                           std::vector<std::shared_ptr<Attachment>> attachments)
    : instance_(std::move(instance)),
      user_(std::move(user)),
      event_(std::move(event)),
      calendar_(std::move(calendar)),
      attachments_(std::move(attachments)) {}

std::shared_ptr<CalendarInstanceItem> CalendarInstanceItem::MakeFromInstance(
    const std::shared_ptr<User>& user, const std::shared_ptr<CalendarInstance>& instance,
    const std::shared_ptr<gem::Connection>& connection, EventCache& events, CalendarCache& calendars,
    AttachmentCache& attachments) {
    namespace iid = instance_item_detail;
    if (!instance) return nullptr;
    std::shared_ptr<CalendarEvent> event;
    if (auto found = events.find(instance->eventRID()); found != events.end()) {
        event = found->second;
    } else {
        event = instance->event(connection);
        if (!event) return nullptr;
        events.emplace(event->rid(), event);
        if (event->hasAttachment()) {
            attachments[event->rid()] = AttachmentEntity::attachmentsInParentOnConnection(
                static_cast<int64_t>(event->rid()), connection, iid::kEventAttachment);
        }
    }
    std::shared_ptr<Calendar> calendar;
    if (auto found = calendars.find(instance->calendarRID()); found != calendars.end()) {
        calendar = found->second;
    } else {
        calendar = instance->calendar(connection);
        if (!calendar) return nullptr;
        calendars.emplace(calendar->rid(), calendar);
    }
    if (calendar->type() == iid::kCancelMethod) return nullptr;
    auto listed = attachments.find(event->rid());
    return std::make_shared<CalendarInstanceItem>(user, instance, event, calendar,
                                                  listed != attachments.end() ? listed->second
                                                                              : std::vector<std::shared_ptr<Attachment>>{});
}

std::vector<std::shared_ptr<CalendarInstanceItem>> CalendarInstanceItem::MakeForInstances(
    const std::shared_ptr<User>& user, const std::vector<std::shared_ptr<CalendarInstance>>& instances,
    const std::shared_ptr<gem::Connection>& connection, const std::shared_ptr<CalendarUpdateHandler>& handler) {
    namespace iid = instance_item_detail;
    std::vector<std::shared_ptr<CalendarInstanceItem>> items(instances.size());
    if (!connection) return items;
    iid::Keys eventKeys;
    iid::Keys calendarKeys;
    eventKeys.reserve(instances.size());
    calendarKeys.reserve(instances.size());
    for (size_t i = 0; i < instances.size(); ++i) {
        const auto& instance = instances[i];
        if (!instance) continue;
        const auto index = static_cast<uint32_t>(i);
        if (const uint64_t id = instance->eventRID(); id != 0) eventKeys.emplace_back(id, index);
        if (const uint64_t id = instance->calendarRID(); id != 0) calendarKeys.emplace_back(id, index);
    }
    std::sort(eventKeys.begin(), eventKeys.end(), iid::ById);
    std::sort(calendarKeys.begin(), calendarKeys.end(), iid::ById);

    // The events with their calendars in one statement; the calendars an
    // occurrence names that its event's calendar is not, in a second one.
    iid::RowsById<CalendarEvent> events;
    iid::RowsById<Calendar> calendars;
    bool read = iid::ReadEventsWithCalendars(connection, iid::IdsOf(eventKeys), events, calendars);
    std::vector<const std::shared_ptr<CalendarEvent>*> eventOf(instances.size(), nullptr);
    std::vector<const std::shared_ptr<Calendar>*> calendarOf(instances.size(), nullptr);
    if (read) {
        std::vector<uint64_t> missing;
        size_t c = 0;
        for (uint64_t id : iid::IdsOf(calendarKeys)) {
            while (c < calendars.size() && calendars[c].first < id) ++c;
            if (c == calendars.size() || calendars[c].first != id) missing.push_back(id);
        }
        if (!missing.empty()) {
            iid::RowsById<Calendar> more;
            read = iid::ReadCalendars(connection, missing, more);
            calendars.insert(calendars.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
            iid::SortById(calendars);
        }
    }
    if (!read) {
        // Without the batch statements, one lookup per row still gives the
        // same items.
        EventCache eventCache;
        CalendarCache calendarCache;
        AttachmentCache attachmentCache;
        for (size_t i = 0; i < instances.size(); ++i) {
            items[i] = MakeFromInstance(user, instances[i], connection, eventCache, calendarCache, attachmentCache);
            if (items[i]) items[i]->SetCalendarUpdateHandler(handler);
        }
        return items;
    }
    iid::Assign(eventKeys, events, eventOf);
    iid::Assign(calendarKeys, calendars, calendarOf);

    std::vector<std::pair<uint64_t, std::vector<std::shared_ptr<Attachment>>>> attachments;
    for (const auto& entry : events) {
        if (!entry.second->hasAttachment()) continue;
        attachments.emplace_back(entry.first, AttachmentEntity::attachmentsInParentOnConnection(
                                                  static_cast<int64_t>(entry.first), connection, iid::kEventAttachment));
    }
    for (size_t i = 0; i < instances.size(); ++i) {
        const auto* event = eventOf[i];
        const auto* calendar = calendarOf[i];
        if (!event || !calendar || (*calendar)->type() == iid::kCancelMethod) continue;
        std::vector<std::shared_ptr<Attachment>> files;
        if (!attachments.empty() && (*event)->hasAttachment()) {
            auto listed = std::lower_bound(attachments.begin(), attachments.end(), (*event)->rid(),
                                           [](const auto& entry, uint64_t id) { return entry.first < id; });
            if (listed != attachments.end() && listed->first == (*event)->rid()) files = listed->second;
        }
        auto item = std::make_shared<CalendarInstanceItem>(user, instances[i], *event, *calendar, std::move(files));
        item->SetCalendarUpdateHandler(handler);
        items[i] = std::move(item);
    }
    return items;
}

std::shared_ptr<zorvel_gen::User> CalendarInstanceItem::user() { return user_; }

int64_t CalendarInstanceItem::start_time() { return instance_->startTime(); }

int64_t CalendarInstanceItem::end_time() { return instance_->endTime(); }

bool CalendarInstanceItem::is_expired() { return instance_->endTime() < zorvel::date::now_time_interval(); }

std::string CalendarInstanceItem::entry_id() { return std::to_string(instance_->rid()); }

std::string CalendarInstanceItem::reminder_id() { return instance_->notificationId(); }

void CalendarInstanceItem::set_reminder_id(const std::string& id) {
    if (!instance_->notificationId().empty()) return;
    auto copy = instance_->mutableCopy();
    copy->setNotificationId(id);
    instance_ = copy;
    auto context = user_ ? SDKContext::sharedInstance()->GetContext(user_->email()) : nullptr;
    if (!context) return;
    context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) { copy->updateObject(c); });
}

std::shared_ptr<CalendarEventItem> CalendarInstanceItem::eventItem() {
    if (!eventItem_ && event_) {
        eventItem_ = std::make_shared<CalendarEventItem>(user_, event_, calendar_, attachments_);
        eventItem_->setUpdateHandler(handler_);
    }
    return eventItem_;
}

std::shared_ptr<zorvel_gen::CalendarEventItem> CalendarInstanceItem::event() { return eventItem(); }

int32_t CalendarInstanceItem::recurrence_state() {
    switch (GetEventRecurrenceType(event_)) {
        case kEventException: return 3;
        case kEventRecurring: return 2;
        default: return 0;
    }
}

void CalendarInstanceItem::RefreshAccessAuthority(const std::shared_ptr<zorvel_gen::CalendarAccessCallback>& callback) {
    namespace iid = instance_item_detail;
    auto answer = [callback](int32_t level) {
        if (callback) callback->call(level);
    };
    auto folder = iid::FolderOf(user_, event_);
    if (folder && folder->is_shared_from_other()) {
        const auto row = folder->folder();
        const int32_t local = row && row->folderAcl() == "1" ? 1 : 0;
        if (accessKnown_) {
            answer(mayModify_ ? 2 : local);
            return;
        }
        auto module = iid::ModuleFor(handler_);
        if (!module) {
            answer(local);
            return;
        }
        std::weak_ptr<CalendarInstanceItem> weak = weak_from_this();
        // Whichever continuation comes first answers; a failed question
        // still gives the level the folder's own mark allows, since a
        // callback never called would leave its caller waiting for ever.
        auto answered = std::make_shared<std::atomic<bool>>(false);
        module->queryFolderCanModify(
            row, user_ ? user_->account() : nullptr,
            [weak, answer, local, answered](bool canModify) {
                if (answered->exchange(true)) return;
                answer(canModify ? 2 : local);
                if (auto self = weak.lock()) {
                    self->mayModify_ = canModify;
                    self->accessKnown_ = true;
                }
            },
            [answer, local, answered](const ErrorPtr&) {
                if (!answered->exchange(true)) answer(local);
            });
        return;
    }
    const std::string organizer = event_ ? event_->organizerEmail() : std::string();
    if (organizer.empty()) {
        mayModify_ = true;
        accessKnown_ = true;
        answer(2);
        return;
    }
    if (auto profile = user_ ? user_->userProfile() : nullptr) {
        mayModify_ = profile->IncludeEmail(organizer);
        accessKnown_ = true;
    } else {
        // Before the profile loads, the account's own addresses still
        // organize the user's events; only aliases wait for it.
        auto account = user_ ? user_->account() : nullptr;
        mayModify_ = account && (organizer == account->email() || organizer == account->masterAccount());
    }
    answer(mayModify_ ? 2 : 1);
}

void CalendarInstanceItem::Delete(bool wholeSeries, const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    namespace iid = instance_item_detail;
    auto success = [callback] {
        if (callback) callback->call(0, "", "");
    };
    auto failure = [callback](const ErrorPtr& error) {
        if (callback && error) callback->call(error->error_code(), error->error_msg(), error->domain());
    };
    auto module = iid::ModuleFor(handler_);
    if (!module) {
        failure(MissingCalendarTasksError());
        return;
    }
    auto folderItem = iid::FolderOf(user_, event_);
    auto folder = folderItem ? folderItem->folder() : nullptr;
    auto account = user_ ? user_->account() : nullptr;
    switch (GetEventRecurrenceType(event_)) {
        case kEventException:
            module->deleteEvent(calendar_, event_, folder, account, false, success, failure);
            break;
        case kEventRecurring:
            if (wholeSeries) {
                module->deleteCalendar(calendar_, folder, account, false, success, failure);
            } else {
                module->deleteInstance(calendar_, event_, instance_, folder, account, false, success, failure);
            }
            break;
        default:
            module->deleteCalendar(calendar_, folder, account, false, success, failure);
            break;
    }
}

std::shared_ptr<CalendarEventDraft> CalendarInstanceItem::Copy() {
    auto draft = std::make_shared<CalendarEventDraft>(user_, instance_, event_, calendar_, attachments_);
    if (auto module = std::dynamic_pointer_cast<CalendarModule>(handler_)) draft->SetModule(module);
    draft->Init(false);
    return draft;
}

std::shared_ptr<zorvel_gen::MailDraft> CalendarInstanceItem::ForwardAsMail() {
    auto draft = std::make_shared<MailDraft>(user_);
    draft->SetupForwardEvent(calendar_, event_);
    return draft;
}

acd::ACDVariant CalendarInstanceItem::valueForKey(const std::string& key) const {
    return instance_ ? instance_->valueForKey(key) : acd::ACDVariant();
}

}  // namespace wan
