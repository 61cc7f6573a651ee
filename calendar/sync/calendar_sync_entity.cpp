/*
 * Applies a calendar folder's sync answer in two phases. The per-item calls only look up the local
 * row and build the new state in memory; an item to be skipped leaves calendar_ null.
 * PostBatchProcessIfNeeded later collects the entities that have a calendar and writes changes,
 * removals and additions, in that order. OnFullSyncBegin differs in that it deletes rows at once,
 * ahead of the items that follow. A failed write is reported by marking the shared context as
 * failed.
 */
#include "calendar/sync/calendar_sync_entity.h"

#include <set>
#include <string>

#include "attachment.h"
#include "calendar.h"
#include "calendar/module/calendar_module.h"
#include "calendar/instance/calendar_instance_builder.h"
#include "calendar/sync/calendar_pending_changes.h"
#include "calendar_event.h"
#include "calendar_instance.h"
#include "driver/util/log_line.h"
#include "folder.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "src/calendar_min/codec/calendar_codec.h"
#include "src/mail_common/sync/sync_item_reading.h"
#include "src/mail_common/tables/attachment_entity.h"

namespace wan {

namespace calendar_sync_detail {

constexpr const char* kModule = "CalendarSyncEntity";

// Null when the context is not one with a store; the callers then do nothing.
std::shared_ptr<SyncBizStoreContext> storeOf(const std::shared_ptr<SyncContext>& context) {
    return std::dynamic_pointer_cast<SyncBizStoreContext>(context);
}

std::string itemIdOf(const json11::Json& item) { return item["itemId"].string_value(); }

// Null means no such row, or a query that could not be prepared. The binds fill the placeholders
// in order, so the folder has to come before the item id.
std::shared_ptr<Calendar> localCalendar(const std::shared_ptr<SyncBizStoreContext>& store, int64_t folderRid,
                                        const std::string& itemId) {
    auto query = Calendar::queryWithCondition("folderRID = ? AND itemID = ?", store->connection);
    if (!query) return nullptr;
    query->bind(folderRid);
    query->bind(itemId);
    if (!query->next()) return nullptr;
    return Calendar::objectFromQuery(query, 0, false);
}

// The database name and row id must be the same pair that was given to Hold, or the row counts as
// not held.
bool held(const std::shared_ptr<SyncBizStoreContext>& store, int64_t calendarRid) {
    return store->database && CalendarPendingChanges::Instance().IsHeld(store->database->name(), calendarRid);
}

}  // namespace calendar_sync_detail

// Returns the reason an item cannot be applied, or null when it can. The id test comes before the
// one for deletions, so in a full resync a deletion without a text id is refused as well.
const char* CalendarSyncEntity::UnreadableItem(const json11::Json& item, int32_t action, bool fullSync) const {
    if (fullSync && !isIdText(item["itemId"])) return "a calendar without a text itemId";
    // A deletion is matched by its id alone.
    if (action == 3) return nullptr;
    // A missing eventList is accepted: json11 gives a null value for it, and the loop below then
    // has nothing to walk.
    const json11::Json& events = item["eventList"];
    if (!events.is_null() && !events.is_array()) return "a calendar whose eventList is not a list";
    for (const auto& event : events.array_items()) {
        if (!event.is_object()) return "a calendar event that is not an object";
        // Read into 64 bits first, so that the range can be tested before anything is narrowed:
        // 2147483647 passes and 2147483648 is refused.
        int64_t sequence = 0;
        if (!event["sequence"].is_null() &&
            (!readSafeInteger(event["sequence"], sequence) || sequence < INT32_MIN || sequence > INT32_MAX)) {
            return "a calendar event whose sequence is not a whole 32-bit number";
        }
        // A double holds whole numbers exactly only up to 2^53: 9007199254740993 would be read as
        // 9007199254740992 and shift a time unnoticed. Looking into a missing recurId gives
        // json11's null value again, not an error.
        bool readable = absentOrSafeInteger(event["startTime"]) && absentOrSafeInteger(event["endTime"]) &&
                        absentOrSafeInteger(event["recurId"]["dateTime"]);
        for (const auto& alarm : event["alarmList"].array_items()) readable = readable && absentOrSafeInteger(alarm["second"]);
        for (const auto& exception : event["exceptionDateList"].array_items()) {
            readable = readable && absentOrSafeInteger(exception["dateTime"]);
        }
        for (const auto& rule : event["recurRuleList"].array_items()) readable = readable && absentOrSafeInteger(rule["until"]);
        if (!readable) return "a calendar event with a time past what the JSON reader keeps exactly";
    }
    return nullptr;
}

// Collects the row ids first and then uses the same list for all three tables, so a calendar that
// is kept also keeps its events and occurrences.
void CalendarSyncEntity::OnFullSyncBegin(const std::shared_ptr<SyncContext>& context) {
    namespace d = calendar_sync_detail;
    auto store = d::storeOf(context);
    if (!store) return;
    // Only what the service already holds is dropped and brought back by the
    // items that follow: an item made here without an id, or one whose
    // change is still on its way up, stays.
    auto query = gem::SQLQuery::prepare(store->connection, "SELECT rid FROM Calendar WHERE folderRID = ? AND itemID != ''",
                                        false);
    if (!query) return;
    query->bind(context->folderRID());
    std::string list;
    while (query->next()) {
        const int64_t rid = query->int64ValueAtIndex(0);
        if (d::held(store, rid)) continue;
        // Rows 12 and 15 give "12,15", and "(12,15)" once the brackets are added. Only integers go
        // into this SQL text.
        list += (list.empty() ? "" : ",") + std::to_string(rid);
    }
    if (list.empty()) return;
    list = "(" + list + ")";
    // The first delete that fails stops the ones after it, and the answer is marked failed.
    if (!Calendar::deleteWithCondition("rid IN " + list, store->connection) ||
        !CalendarEvent::deleteWithCondition("calendarRID IN " + list, store->connection) ||
        !CalendarInstance::deleteWithCondition("calendarRID IN " + list, store->connection)) {
        store->MarkFailed("calendar full sync delete failed");
    }
}

// A held row counts as present too; it is OnModify and OnDelete that leave it alone.
bool CalendarSyncEntity::ExistsLocally(const std::shared_ptr<SyncContext>& context) {
    namespace d = calendar_sync_detail;
    auto store = d::storeOf(context);
    return store && d::localCalendar(store, context->folderRID(), d::itemIdOf(item_)) != nullptr;
}

void CalendarSyncEntity::OnCreate(const std::shared_ptr<SyncContext>& context) {
    namespace d = calendar_sync_detail;
    auto store = d::storeOf(context);
    if (!store) return;
    // Without its folder the item has nowhere to go; calendar_ stays null and the batch passes
    // over it.
    auto folder = Folder::objectWithRID(context->folderRID(), store->connection);
    if (!folder) {
        calendar_.reset();
        return;
    }
    // An item that is already stored is not added a second time. Creates from this same answer are
    // not stored yet and so are not found here; the batch step sorts those out by item id.
    if (d::localCalendar(store, context->folderRID(), d::itemIdOf(item_))) return;
    auto calendar = std::make_shared<MutableCalendar>(store->database);
    // Has to precede fill, which copies the calendar's folder and row id into every event.
    calendar->setFolderRID(folder->rid());
    fill(calendar, store);
    LogInfo(d::kModule, "on_create", "", "new calendar(%s) sync to local (rid = %lld)", d::itemIdOf(item_).c_str(),
            static_cast<long long>(calendar->rid()));
}

void CalendarSyncEntity::OnModify(const std::shared_ptr<SyncContext>& context) {
    namespace d = calendar_sync_detail;
    auto store = d::storeOf(context);
    if (!store) return;
    auto local = d::localCalendar(store, context->folderRID(), d::itemIdOf(item_));
    if (!local) {
        LogError(d::kModule, "on_modify", "", "calendar(%s) update sync to local, but no local found",
                 d::itemIdOf(item_).c_str());
        return;
    }
    // Leaving calendar_ null is what keeps the row: the batch step skips this entity, so neither
    // the calendar nor its events are replaced.
    if (d::held(store, static_cast<int64_t>(local->rid()))) {
        LogInfo(d::kModule, "on_modify", "", "calendar(rid = %lld) has a change on its way up, kept",
                static_cast<long long>(local->rid()));
        return;
    }
    LogInfo(d::kModule, "on_modify", "", "calendar(%s) update sync to local (rid = %lld)", d::itemIdOf(item_).c_str(),
            static_cast<long long>(local->rid()));
    // Works on a copy of the stored row, so the item's values are laid over what the row already
    // has.
    fill(local->mutableCopy(), store);
}

// Deletes nothing itself. It only notes the row in calendar_, and the batch step removes it; a row
// not found or held is left out.
void CalendarSyncEntity::OnDelete(const std::shared_ptr<SyncContext>& context) {
    namespace d = calendar_sync_detail;
    auto store = d::storeOf(context);
    if (!store) return;
    auto local = d::localCalendar(store, context->folderRID(), d::itemIdOf(item_));
    LogInfo(d::kModule, "on_delete", "", "calendar(%s) removed sync to local", d::itemIdOf(item_).c_str());
    if (local && !d::held(store, static_cast<int64_t>(local->rid()))) calendar_ = local->mutableCopy();
}

// Builds the calendar, its events and their attachments from item_ without storing the calendar or
// events. Events and attachments are appended, so it may run only once per entity, or the item's
// events would be listed twice.
void CalendarSyncEntity::fill(const std::shared_ptr<MutableCalendar>& calendar,
                              const std::shared_ptr<SyncBizStoreContext>& store) {
    CalendarFromJson(item_, calendar);
    for (const auto& element : item_["eventList"].array_items()) {
        auto event = std::make_shared<MutableCalendarEvent>(store->database);
        CalendarEventFromJson(element, event);
        bool hasAttachment = false;
        const auto collect = [&](const json11::Json& list, bool isInline) {
            for (const auto& object : list.array_items()) {
                AttachmentEntity entity;
                entity.Unserialize(object);
                entity.setInline(isInline);
                // The attachment points to its event by row id, so the event object must exist
                // before its lists are read.
                auto row = entity.toMutableAttachment(store->database, static_cast<int64_t>(event->rid()),
                                                      kAttachmentParentType);
                if (!row) continue;
                attachments_.push_back(row);
                hasAttachment = true;
            }
        };
        collect(element["attachList"], false);
        collect(element["resourceList"], true);
        // Set only when a row was really made: a list whose entries all fail to convert leaves the
        // flag as it was.
        if (hasAttachment) event->setHasAttachment(true);
        // One recurring event is enough to mark the whole calendar as recurrent; later single
        // events do not undo it.
        if (GetEventRecurrenceType(event) == kEventRecurring) calendar->setIsRecurrent(true);
        event->setCalendarRID(calendar->rid());
        event->setFolderRID(calendar->folderRID());
        events_.push_back(event);
    }
    calendar_ = calendar;
}

// Runs on the entity that stands for the whole answer and uses the item entities' results, not its
// own. The three lists are written one after another, and the first failure ends the work.
void CalendarSyncEntity::PostBatchProcessIfNeeded(const std::shared_ptr<SyncContext>& context,
                                                  const std::shared_ptr<IncrementDataGroup>&,
                                                  const SyncEntityList& created, const SyncEntityList& modified,
                                                  const SyncEntityList& deleted) {
    auto store = calendar_sync_detail::storeOf(context);
    if (!store) return;
    struct Batch {
        std::vector<std::shared_ptr<MutableCalendar>> calendars;
        std::vector<std::shared_ptr<MutableCalendarEvent>> events;
        std::vector<std::shared_ptr<MutableAttachment>> attachments;
    };
    const auto gather = [](const SyncEntityList& entities) {
        Batch batch;
        for (const auto& entity : entities) {
            auto calendarEntity = std::dynamic_pointer_cast<CalendarSyncEntity>(entity);
            // Passes over entities that the item calls left without a calendar, such as held,
            // unknown or already stored items.
            if (!calendarEntity || !calendarEntity->calendar()) continue;
            batch.calendars.push_back(calendarEntity->calendar());
            batch.events.insert(batch.events.end(), calendarEntity->events().begin(), calendarEntity->events().end());
            batch.attachments.insert(batch.attachments.end(), calendarEntity->attachments().begin(),
                                     calendarEntity->attachments().end());
        }
        return batch;
    };
    // An answer that replays an item's history (its create, then its
    // changes) names one item several times: its last state is the item,
    // and applying the earlier ones as well would list its events twice.
    const auto latest = [](const SyncEntityList& entities, bool byItemId) {
        SyncEntityList out;
        std::set<std::string> seen;
        // Walks from the end so that the newest state is met first, and inserts at the front to
        // keep the order. From A1, B1, A2 it keeps A2 and B1, skips A1, and returns B1, A2.
        for (auto it = entities.rbegin(); it != entities.rend(); ++it) {
            auto calendarEntity = std::dynamic_pointer_cast<CalendarSyncEntity>(*it);
            if (!calendarEntity || !calendarEntity->calendar()) continue;
            const auto& calendar = calendarEntity->calendar();
            if (!seen.insert(byItemId ? calendar->itemID() : std::to_string(calendar->rid())).second) continue;
            out.insert(out.begin(), *it);
        }
        return out;
    };
    // Changes to one item share the stored row's id, so that is their key. Repeated creates each
    // built a calendar object of their own, and only the item id shows that they belong together.
    const Batch changed = gather(latest(modified, false));
    const Batch removed = gather(deleted);
    const Batch added = gather(latest(created, true));
    // A batch not stored whole fails the answer: its sync key is not kept,
    // and the next sync asks for the items again.
    if (!CalendarModule::localModifyCalendars(changed.calendars, changed.events, changed.attachments,
                                              CalendarUpdateModeResetSequence, store->connection)) {
        return store->MarkFailed("calendar changes not stored");
    }
    // localDeleteCalendars is given read-only Calendar pointers, hence the copy into a vector of
    // the base type.
    std::vector<std::shared_ptr<Calendar>> gone(removed.calendars.begin(), removed.calendars.end());
    if (!CalendarModule::localDeleteCalendars(gone, store->connection)) {
        return store->MarkFailed("calendar delete failed");
    }
    if (!CalendarInstanceBuilder::saveInstance(store->connection, added.calendars, added.events, added.attachments)) {
        store->MarkFailed("new calendars not stored");
    }
}

}  // namespace wan
