#include "calendar/item/calendar_instance_item.h"

#include <algorithm>
#include <atomic>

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

// "[1,2,3]": the ids, ascending, as a JSON array, bound as one text to a
// statement that walks them through json_each and reads each row by its
// key; ascending keys read the table's pages in order.
std::string JsonIdList(std::vector<uint64_t> ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    std::string text = "[";
    for (uint64_t id : ids) {
        if (text.size() > 1) text += ',';
        text += std::to_string(id);
    }
    text += ']';
    return text;
}

// The rows of `table` whose ids the bound JSON array lists.
std::string RowsByIdsStatement(const std::string& table) {
    return "SELECT " + table + ".* FROM json_each(?) AS ids JOIN " + table + " ON " + table + ".rid = ids.value";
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

void CalendarInstanceItem::ReadRowsOfInstances(const std::vector<std::shared_ptr<CalendarInstance>>& instances,
                                               const std::shared_ptr<gem::Connection>& connection, EventCache& events,
                                               CalendarCache& calendars, AttachmentCache& attachments) {
    namespace iid = instance_item_detail;
    if (!connection) return;
    std::vector<uint64_t> eventIds;
    std::vector<uint64_t> calendarIds;
    eventIds.reserve(instances.size());
    calendarIds.reserve(instances.size());
    for (const auto& instance : instances) {
        if (!instance) continue;
        if (const uint64_t id = instance->eventRID(); id != 0 && events.count(id) == 0) eventIds.push_back(id);
        if (const uint64_t id = instance->calendarRID(); id != 0 && calendars.count(id) == 0) calendarIds.push_back(id);
    }
    if (!eventIds.empty()) {
        static const std::string* const sql = new std::string(iid::RowsByIdsStatement(CalendarEvent::tableName()));
        if (auto query = gem::SQLQuery::prepare(connection, *sql, false)) {
            query->bind(iid::JsonIdList(std::move(eventIds)));
            std::vector<uint64_t> withAttachments;
            events.reserve(events.size() + instances.size());
            while (query->next()) {
                auto event = CalendarEvent::objectFromQuery(query, 0, true);
                if (!event) continue;
                if (event->hasAttachment()) withAttachments.push_back(event->rid());
                events.emplace(event->rid(), std::move(event));
            }
            query->reset();
            for (uint64_t id : withAttachments) {
                attachments[id] = AttachmentEntity::attachmentsInParentOnConnection(static_cast<int64_t>(id), connection,
                                                                                    iid::kEventAttachment);
            }
        }
    }
    if (!calendarIds.empty()) {
        static const std::string* const sql = new std::string(iid::RowsByIdsStatement(Calendar::tableName()));
        if (auto query = gem::SQLQuery::prepare(connection, *sql, false)) {
            query->bind(iid::JsonIdList(std::move(calendarIds)));
            calendars.reserve(calendars.size() + instances.size());
            while (query->next()) {
                if (auto calendar = Calendar::objectFromQuery(query, 0, true)) {
                    calendars.emplace(calendar->rid(), std::move(calendar));
                }
            }
            query->reset();
        }
    }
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
        // still gives the level the folder's own mark allows.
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
