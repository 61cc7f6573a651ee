#include "bridge/calendar/wan_calendar_views.h"

#include "bridge/mail/wan_mail_draft.h"

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "bridge/foundation/border.h"
#include "bridge/foundation/class_registry.h"
#include "bridge/foundation/closure.h"
#include "bridge/foundation/guard.h"
#include "calendar/item/calendar_instance_item.h"
#include "calendar/zorvel_gen/calendar_data_view.h"
#include "calendar/zorvel_gen/calendar_event_draft.h"
#include "calendar/zorvel_gen/calendar_instance_item.h"
#include "src/calendar_min/zorvel_gen/calendar_event_item.h"
#include "src/calendar_min/zorvel_gen/recurrence_rule.h"
#include "src/mail_common/root/address_entry.h"

using bridge::guarded;
using bridge::toQString;
using bridge::toStd;

namespace {

QList<qint32> calendarNumbers(const std::vector<int32_t>& values) {
    return QList<qint32>(values.begin(), values.end());
}
std::vector<int32_t> calendarNumbers(const QList<qint32>& values) {
    return std::vector<int32_t>(values.begin(), values.end());
}

// A getter of a core object that may be missing: the empty value then, and
// when the core throws.
template <class Core, class Result, class Get>
Result calendarRead(const char* operation, const std::shared_ptr<Core>& core, Result empty, Get&& get) {
    if (!core) return empty;
    return guarded(operation, [&]() -> Result { return get(*core); }, empty);
}

template <class Core, class Set>
void calendarWrite(const char* operation, const std::shared_ptr<Core>& core, Set&& set) {
    if (!core) return;
    bridge::guardedVoid(operation, [&] { set(*core); });
}

// A status operation: a missing object answers (300, "invalid argument"),
// a throw (-1, what, "exception"), each once.
template <class Core, class Call>
void calendarStatusCall(const char* operation, const std::shared_ptr<Core>& core, QObject* receiver,
                        bridge::StatusBlock done, Call&& call) {
    auto closure = bridge::statusClosure(receiver, std::move(done));
    if (!core) {
        closure->call(300, "invalid argument", "");
        return;
    }
    bridge::guardedAsync(operation, [&] { call(*core, closure); },
                         [&](const WANError& error) { bridge::failWith(closure, error); });
}

}  // namespace

// ---- WANRecurrenceRule

qint64 WANRecurrenceRule::freqType() const {
    return calendarRead("RecurrenceRule.freqType", core_, qint64(0),
                        [](zorvel_gen::RecurrenceRule& r) { return static_cast<qint64>(r.freqType()); });
}
void WANRecurrenceRule::setFreqType(qint64 type) {
    calendarWrite("RecurrenceRule.setFreqType", core_, [&](zorvel_gen::RecurrenceRule& r) {
        r.setFreqType(static_cast<zorvel_gen::FreqType>(static_cast<int32_t>(type)));
    });
}
qint32 WANRecurrenceRule::repeatCount() const {
    return calendarRead("RecurrenceRule.repeatCount", core_, qint32(0),
                        [](zorvel_gen::RecurrenceRule& r) { return r.repeatCount(); });
}
void WANRecurrenceRule::setRepeatCount(qint32 count) {
    calendarWrite("RecurrenceRule.setRepeatCount", core_, [&](zorvel_gen::RecurrenceRule& r) { r.setRepeatCount(count); });
}
qint64 WANRecurrenceRule::repeatEndDate() const {
    return calendarRead("RecurrenceRule.repeatEndDate", core_, qint64(0),
                        [](zorvel_gen::RecurrenceRule& r) { return r.repeatEndDate(); });
}
void WANRecurrenceRule::setRepeatEndDate(qint64 date) {
    calendarWrite("RecurrenceRule.setRepeatEndDate", core_,
                  [&](zorvel_gen::RecurrenceRule& r) { r.setRepeatEndDate(date); });
}
qint64 WANRecurrenceRule::duration() const {
    return calendarRead("RecurrenceRule.duration", core_, qint64(0),
                        [](zorvel_gen::RecurrenceRule& r) { return r.duration(); });
}
void WANRecurrenceRule::setDuration(qint64 seconds) {
    calendarWrite("RecurrenceRule.setDuration", core_, [&](zorvel_gen::RecurrenceRule& r) { r.setDuration(seconds); });
}
qint32 WANRecurrenceRule::interval() const {
    return calendarRead("RecurrenceRule.interval", core_, qint32(0),
                        [](zorvel_gen::RecurrenceRule& r) { return r.interval(); });
}
void WANRecurrenceRule::setInterval(qint32 interval) {
    calendarWrite("RecurrenceRule.setInterval", core_, [&](zorvel_gen::RecurrenceRule& r) { r.setInterval(interval); });
}
qint32 WANRecurrenceRule::weekStart() const {
    return calendarRead("RecurrenceRule.weekStart", core_, qint32(0),
                        [](zorvel_gen::RecurrenceRule& r) { return r.weekStart(); });
}
void WANRecurrenceRule::setWeekStart(qint32 day) {
    calendarWrite("RecurrenceRule.setWeekStart", core_, [&](zorvel_gen::RecurrenceRule& r) { r.setWeekStart(day); });
}

#define QUENRAK_CALENDAR_RULE_LIST(getter, setter)                                                              \
    QList<qint32> WANRecurrenceRule::getter() const {                                                          \
        return calendarRead("RecurrenceRule." #getter, core_, QList<qint32>(),                                  \
                            [](zorvel_gen::RecurrenceRule& r) { return calendarNumbers(r.getter()); });         \
    }                                                                                                          \
    void WANRecurrenceRule::setter(const QList<qint32>& values) {                                              \
        calendarWrite("RecurrenceRule." #setter, core_,                                                         \
                      [&](zorvel_gen::RecurrenceRule& r) { r.setter(calendarNumbers(values)); });               \
    }
QUENRAK_CALENDAR_RULE_LIST(daysOfWeek, setDaysOfWeek)
QUENRAK_CALENDAR_RULE_LIST(daysOfTheMonth, setDaysOfTheMonth)
QUENRAK_CALENDAR_RULE_LIST(monthsOfTheYear, setMonthsOfTheYear)
QUENRAK_CALENDAR_RULE_LIST(weeksOfTheYear, setWeeksOfTheYear)
QUENRAK_CALENDAR_RULE_LIST(daysOfTheYear, setDaysOfTheYear)
QUENRAK_CALENDAR_RULE_LIST(setPositions, setSetPositions)
#undef QUENRAK_CALENDAR_RULE_LIST

// ---- WANCalendarEventItem

using EventCore = zorvel_gen::CalendarEventItem;

WANFolderItem WANCalendarEventItem::folder() const {
    return WANFolderItem(calendarRead("EventItem.folder", core_, std::shared_ptr<zorvel_gen::FolderItem>(),
                                      [](EventCore& e) { return e.folder(); }));
}
qint64 WANCalendarEventItem::startTime() const {
    return calendarRead("EventItem.startTime", core_, qint64(0), [](EventCore& e) { return e.startTime(); });
}
qint64 WANCalendarEventItem::endTime() const {
    return calendarRead("EventItem.endTime", core_, qint64(0), [](EventCore& e) { return e.endTime(); });
}
qint32 WANCalendarEventItem::type() const {
    return calendarRead("EventItem.type", core_, qint32(0), [](EventCore& e) { return e.type(); });
}
qint64 WANCalendarEventItem::alarm() const {
    return calendarRead("EventItem.alarm", core_, qint64(-1), [](EventCore& e) { return e.alarm(); });
}
void WANCalendarEventItem::setAlarm(qint64 alarm) {
    calendarWrite("EventItem.setAlarm", core_, [&](EventCore& e) { e.setAlarm(alarm); });
}
bool WANCalendarEventItem::isAllDay() const {
    return calendarRead("EventItem.isAllDay", core_, false, [](EventCore& e) { return e.isAllDay(); });
}
WANBody WANCalendarEventItem::body() const {
    return WANBody(calendarRead("EventItem.body", core_, std::shared_ptr<zorvel_gen::Body>(),
                                [](EventCore& e) { return e.body(); }));
}
QString WANCalendarEventItem::location() const {
    return calendarRead("EventItem.location", core_, QString(""),
                        [](EventCore& e) { return toQString(e.location()); });
}
QString WANCalendarEventItem::subject() const {
    return calendarRead("EventItem.subject", core_, QString(""), [](EventCore& e) { return toQString(e.subject()); });
}
WANAddressEntry WANCalendarEventItem::organizer() const {
    return WANAddressEntry(calendarRead("EventItem.organizer", core_, std::shared_ptr<zorvel_gen::AddressEntry>(),
                                        [](EventCore& e) { return e.organizer(); }));
}
WANRecipients WANCalendarEventItem::requiredAttendees() const {
    return WANRecipients(calendarRead("EventItem.requiredAttendees", core_, std::shared_ptr<zorvel_gen::Recipients>(),
                                      [](EventCore& e) { return e.requiredAttendees(); }));
}
WANRecipients WANCalendarEventItem::optionalAttendess() const {
    return WANRecipients(calendarRead("EventItem.optionalAttendess", core_, std::shared_ptr<zorvel_gen::Recipients>(),
                                      [](EventCore& e) { return e.optionalAttendess(); }));
}
WANAttachments WANCalendarEventItem::attachments() const {
    return WANAttachments(calendarRead("EventItem.attachments", core_, std::shared_ptr<zorvel_gen::Attachments>(),
                                       [](EventCore& e) { return e.attachments(); }));
}
WANAttachments WANCalendarEventItem::resources() const {
    return WANAttachments(calendarRead("EventItem.resources", core_, std::shared_ptr<zorvel_gen::Attachments>(),
                                       [](EventCore& e) { return e.resources(); }));
}
WANRecurrenceRule WANCalendarEventItem::recurrenceRule() const {
    return WANRecurrenceRule(calendarRead("EventItem.recurrenceRule", core_,
                                          std::shared_ptr<zorvel_gen::RecurrenceRule>(),
                                          [](EventCore& e) { return e.recurrenceRule(); }));
}
bool WANCalendarEventItem::canRespond() const {
    return calendarRead("EventItem.canRespond", core_, false, [](EventCore& e) { return e.canRespond(); });
}
bool WANCalendarEventItem::isExpired() const {
    return calendarRead("EventItem.isExpired", core_, false, [](EventCore& e) { return e.isExpired(); });
}
qint32 WANCalendarEventItem::currentResponse() const {
    return calendarRead("EventItem.currentResponse", core_, qint32(0),
                        [](EventCore& e) { return static_cast<qint32>(e.currentResponse()); });
}
qint32 WANCalendarEventItem::responseForEmail(const QString& email) const {
    return calendarRead("EventItem.responseForEmail", core_, qint32(0),
                        [&](EventCore& e) { return static_cast<qint32>(e.responseForEmail(toStd(email))); });
}
void WANCalendarEventItem::Respond(qint32 response, QObject* receiver, StatusBlock done) {
    calendarStatusCall("EventItem.Respond", core_, receiver, std::move(done), [&](EventCore& e, const auto& closure) {
        e.Respond(static_cast<zorvel_gen::CalendarResponseStatus>(response), closure);
    });
}

// ---- WANCalendarAccessCallbackImp

std::shared_ptr<WANCalendarAccessCallbackImp> WANCalendarAccessCallbackImp::create(Block block) {
    auto made = std::make_shared<WANCalendarAccessCallbackImp>();
    made->block_ = std::move(block);
    return made;
}

void WANCalendarAccessCallbackImp::call(qint32 level) {
    if (block_) block_(level);
}

// ---- WANCalendarInstanceItemCallbackImp, WANCalendarInstanceItemsCallbackImp

std::shared_ptr<WANCalendarInstanceItemCallbackImp> WANCalendarInstanceItemCallbackImp::create(Block block) {
    auto made = std::make_shared<WANCalendarInstanceItemCallbackImp>();
    made->block_ = std::move(block);
    return made;
}

void WANCalendarInstanceItemCallbackImp::call(const WANCalendarInstanceItem& item) {
    if (block_) block_(item);
}

std::shared_ptr<WANCalendarInstanceItemsCallbackImp> WANCalendarInstanceItemsCallbackImp::create(Block block) {
    auto made = std::make_shared<WANCalendarInstanceItemsCallbackImp>();
    made->block_ = std::move(block);
    return made;
}

void WANCalendarInstanceItemsCallbackImp::call(const QList<WANCalendarInstanceItem>& items) {
    if (block_) block_(items);
}

// ---- WANCalendarInstanceItem

using InstanceCore = zorvel_gen::CalendarInstanceItem;

WANCalendarInstanceItem::WANCalendarInstanceItem(const std::shared_ptr<wan::CalendarInstanceItem>& item)
    : core_(item) {}

void WANCalendarInstanceItem::registerListClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        ACDVariantUiConvertor::registerClass<WANCalendarInstanceItem, wan::CalendarInstanceItem>(
            "CalendarInstanceItem");
    });
}

QList<WANCalendarInstanceItem> WANCalendarInstanceItem::fromCore(
    const std::vector<std::shared_ptr<zorvel_gen::CalendarInstanceItem>>& items) {
    QList<WANCalendarInstanceItem> out;
    out.reserve(static_cast<qsizetype>(items.size()));
    for (const auto& item : items) {
        if (item) out.push_back(WANCalendarInstanceItem(item));
    }
    return out;
}

WANUser WANCalendarInstanceItem::user() const {
    return WANUser(calendarRead("InstanceItem.user", core_, std::shared_ptr<zorvel_gen::User>(),
                                [](InstanceCore& i) { return i.user(); }));
}
qint64 WANCalendarInstanceItem::startTime() const {
    return calendarRead("InstanceItem.startTime", core_, qint64(0), [](InstanceCore& i) { return i.start_time(); });
}
qint64 WANCalendarInstanceItem::endTime() const {
    return calendarRead("InstanceItem.endTime", core_, qint64(0), [](InstanceCore& i) { return i.end_time(); });
}
bool WANCalendarInstanceItem::isSystem() const {
    return calendarRead("InstanceItem.isSystem", core_, false, [](InstanceCore& i) { return i.is_system(); });
}
bool WANCalendarInstanceItem::isExpired() const {
    return calendarRead("InstanceItem.isExpired", core_, false, [](InstanceCore& i) { return i.is_expired(); });
}
QString WANCalendarInstanceItem::entryId() const {
    return calendarRead("InstanceItem.entryId", core_, QString(""),
                        [](InstanceCore& i) { return toQString(i.entry_id()); });
}
QString WANCalendarInstanceItem::reminderId() const {
    return calendarRead("InstanceItem.reminderId", core_, QString(""),
                        [](InstanceCore& i) { return toQString(i.reminder_id()); });
}
void WANCalendarInstanceItem::setReminderId(const QString& id) {
    calendarWrite("InstanceItem.setReminderId", core_, [&](InstanceCore& i) { i.set_reminder_id(toStd(id)); });
}
WANCalendarEventItem WANCalendarInstanceItem::event() const {
    return WANCalendarEventItem(calendarRead("InstanceItem.event", core_,
                                             std::shared_ptr<zorvel_gen::CalendarEventItem>(),
                                             [](InstanceCore& i) { return i.event(); }));
}
qint32 WANCalendarInstanceItem::recurrenceState() const {
    return calendarRead("InstanceItem.recurrenceState", core_, qint32(0),
                        [](InstanceCore& i) { return i.recurrence_state(); });
}
void WANCalendarInstanceItem::RefreshAccessAuthority(QObject* receiver,
                                                     std::shared_ptr<WANCalendarAccessCallback> callback) {
    if (!core_ || !callback) {
        calendarWrite("InstanceItem.RefreshAccessAuthority", core_,
                      [](InstanceCore& i) { i.RefreshAccessAuthority(nullptr); });
        return;
    }
    using AccessClosure = bridge::Closure<zorvel_gen::CalendarAccessCallback, bridge::Shots::Once, int32_t>;
    auto closure = AccessClosure::make(receiver, [callback](int32_t level) { callback->call(level); });
    calendarWrite("InstanceItem.RefreshAccessAuthority", core_,
                  [&](InstanceCore& i) { i.RefreshAccessAuthority(closure); });
}
void WANCalendarInstanceItem::Delete(bool wholeSeries, QObject* receiver, StatusBlock done) {
    calendarStatusCall("InstanceItem.Delete", core_, receiver, std::move(done),
                       [&](InstanceCore& i, const auto& closure) { i.Delete(wholeSeries, closure); });
}

WANCalendarEventDraft WANCalendarInstanceItem::Copy() const {
    // A system calendar's occurrence has neither: it is not the user's.
    const auto own = std::dynamic_pointer_cast<wan::CalendarInstanceItem>(core_);
    if (!own) return WANCalendarEventDraft();
    return WANCalendarEventDraft(guarded("InstanceItem.Copy", [&]() -> std::shared_ptr<zorvel_gen::CalendarEventDraft> {
        return own->Copy();
    }));
}
WANMailDraft WANCalendarInstanceItem::ForwardAsMail() const {
    const auto own = std::dynamic_pointer_cast<wan::CalendarInstanceItem>(core_);
    if (!own) return WANMailDraft();
    return WANMailDraft(guarded("InstanceItem.ForwardAsMail",
                                [&]() -> std::shared_ptr<zorvel_gen::MailDraft> { return own->ForwardAsMail(); }));
}

// ---- WANCalendarEventDraft

using DraftCore = zorvel_gen::CalendarEventDraft;

WANFolderItem WANCalendarEventDraft::folder() const {
    return WANFolderItem(calendarRead("Draft.folder", core_, std::shared_ptr<zorvel_gen::FolderItem>(),
                                      [](DraftCore& d) { return d.folder(); }));
}
void WANCalendarEventDraft::setFolder(const WANFolderItem& folder) {
    calendarWrite("Draft.setFolder", core_, [&](DraftCore& d) { d.set_folder(folder.toCore()); });
}
qint64 WANCalendarEventDraft::startTime() const {
    return calendarRead("Draft.startTime", core_, qint64(0), [](DraftCore& d) { return d.start_time(); });
}
void WANCalendarEventDraft::setStartTime(qint64 time) {
    calendarWrite("Draft.setStartTime", core_, [&](DraftCore& d) { d.set_start_time(time); });
}
qint64 WANCalendarEventDraft::endTime() const {
    return calendarRead("Draft.endTime", core_, qint64(0), [](DraftCore& d) { return d.end_time(); });
}
void WANCalendarEventDraft::setEndTime(qint64 time) {
    calendarWrite("Draft.setEndTime", core_, [&](DraftCore& d) { d.set_end_time(time); });
}
qint64 WANCalendarEventDraft::type() const {
    return calendarRead("Draft.type", core_, qint64(0), [](DraftCore& d) { return static_cast<qint64>(d.type()); });
}
void WANCalendarEventDraft::setType(qint64 type) {
    calendarWrite("Draft.setType", core_, [&](DraftCore& d) { d.set_type(static_cast<int32_t>(type)); });
}
qint64 WANCalendarEventDraft::alarm() const {
    return calendarRead("Draft.alarm", core_, qint64(-1), [](DraftCore& d) { return d.alarm(); });
}
void WANCalendarEventDraft::setAlarm(qint64 alarm) {
    calendarWrite("Draft.setAlarm", core_, [&](DraftCore& d) { d.set_alarm(alarm); });
}
bool WANCalendarEventDraft::isAllDay() const {
    return calendarRead("Draft.isAllDay", core_, false, [](DraftCore& d) { return d.is_all_day(); });
}
void WANCalendarEventDraft::setIsAllDay(bool allDay) {
    calendarWrite("Draft.setIsAllDay", core_, [&](DraftCore& d) { d.set_is_all_day(allDay); });
}
WANBody WANCalendarEventDraft::body() const {
    return WANBody(calendarRead("Draft.body", core_, std::shared_ptr<zorvel_gen::Body>(),
                                [](DraftCore& d) { return d.body(); }));
}
QString WANCalendarEventDraft::location() const {
    return calendarRead("Draft.location", core_, QString(""), [](DraftCore& d) { return toQString(d.location()); });
}
void WANCalendarEventDraft::setLocation(const QString& location) {
    calendarWrite("Draft.setLocation", core_, [&](DraftCore& d) { d.set_location(toStd(location)); });
}
QString WANCalendarEventDraft::subject() const {
    return calendarRead("Draft.subject", core_, QString(""), [](DraftCore& d) { return toQString(d.subject()); });
}
void WANCalendarEventDraft::setSubject(const QString& subject) {
    calendarWrite("Draft.setSubject", core_, [&](DraftCore& d) { d.set_subject(toStd(subject)); });
}
WANAddressEntry WANCalendarEventDraft::organizer() const {
    return WANAddressEntry(calendarRead("Draft.organizer", core_, std::shared_ptr<zorvel_gen::AddressEntry>(),
                                        [](DraftCore& d) { return d.organizer(); }));
}
void WANCalendarEventDraft::setOrganizer(const WANAddressEntry& organizer) {
    // The entry crosses by its address and name (null: no organizer).
    std::shared_ptr<zorvel_gen::AddressEntry> entry;
    if (!organizer.isNull()) {
        entry = std::make_shared<wan::AddressEntry>(toStd(organizer.email()), toStd(organizer.name()), nullptr);
    }
    calendarWrite("Draft.setOrganizer", core_, [&](DraftCore& d) { d.set_organizer(entry); });
}
WANRecipients WANCalendarEventDraft::requiredAttendees() const {
    return WANRecipients(calendarRead("Draft.requiredAttendees", core_, std::shared_ptr<zorvel_gen::Recipients>(),
                                      [](DraftCore& d) { return d.required_attendees(); }));
}
WANRecipients WANCalendarEventDraft::optionalAttendess() const {
    return WANRecipients(calendarRead("Draft.optionalAttendess", core_, std::shared_ptr<zorvel_gen::Recipients>(),
                                      [](DraftCore& d) { return d.optional_attendess(); }));
}
WANAttachments WANCalendarEventDraft::attachments() const {
    return WANAttachments(calendarRead("Draft.attachments", core_, std::shared_ptr<zorvel_gen::Attachments>(),
                                       [](DraftCore& d) { return d.attachments(); }));
}
WANAttachments WANCalendarEventDraft::resources() const {
    return WANAttachments(calendarRead("Draft.resources", core_, std::shared_ptr<zorvel_gen::Attachments>(),
                                       [](DraftCore& d) { return d.resources(); }));
}
WANRecurrenceRule WANCalendarEventDraft::recurrenceRule() const {
    return WANRecurrenceRule(calendarRead("Draft.recurrenceRule", core_, std::shared_ptr<zorvel_gen::RecurrenceRule>(),
                                          [](DraftCore& d) { return d.recurrence_rule(); }));
}
qint64 WANCalendarEventDraft::recurrenceState() const {
    return calendarRead("Draft.recurrenceState", core_, qint64(0),
                        [](DraftCore& d) { return static_cast<qint64>(d.recurrence_state()); });
}
bool WANCalendarEventDraft::isDirty() const {
    return calendarRead("Draft.isDirty", core_, false, [](DraftCore& d) { return d.is_dirty(); });
}
void WANCalendarEventDraft::Send(QObject* receiver, StatusBlock done) {
    calendarStatusCall("Draft.Send", core_, receiver, std::move(done),
                       [&](DraftCore& d, const auto& closure) { d.Send(closure); });
}
void WANCalendarEventDraft::Update(bool wholeSeries, QObject* receiver, StatusBlock done) {
    calendarStatusCall("Draft.Update", core_, receiver, std::move(done),
                       [&](DraftCore& d, const auto& closure) { d.Update(wholeSeries, closure); });
}

// ---- WANCalendarDataView

using ViewCore = zorvel_gen::CalendarDataView;

QList<WANCalendarInstanceItem> WANCalendarDataView::instances() const {
    return calendarRead("DataView.instances", core_, QList<WANCalendarInstanceItem>(),
                        [](ViewCore& v) { return WANCalendarInstanceItem::fromCore(v.instances()); });
}
QList<WANCalendarInstanceItem> WANCalendarDataView::instancesForDay(qint64 day) const {
    return calendarRead("DataView.instancesForDay", core_, QList<WANCalendarInstanceItem>(),
                        [&](ViewCore& v) { return WANCalendarInstanceItem::fromCore(v.instances_for_day(day)); });
}
QSet<QString> WANCalendarDataView::GetFilteredFolderId() const {
    return calendarRead("DataView.GetFilteredFolderId", core_, QSet<QString>(), [](ViewCore& v) {
        QSet<QString> out;
        for (const auto& id : v.GetFilteredFolderId()) out.insert(toQString(id));
        return out;
    });
}
void WANCalendarDataView::SetFilteredFolderId(const QSet<QString>& folderIds) {
    std::set<std::string> ids;
    for (const QString& id : folderIds) ids.insert(toStd(id));
    calendarWrite("DataView.SetFilteredFolderId", core_, [&](ViewCore& v) { v.SetFilteredFolderId(ids); });
}
void WANCalendarDataView::SetDataChangeListener(QObject* receiver, ChangedBlock changed) {
    std::shared_ptr<zorvel_gen::BaseCallback> listener;
    if (changed) {
        using ChangedClosure = bridge::Closure<zorvel_gen::BaseCallback, bridge::Shots::Many>;
        listener = ChangedClosure::make(receiver, std::move(changed));
    }
    calendarWrite("DataView.SetDataChangeListener", core_, [&](ViewCore& v) { v.SetDataChangeListener(listener); });
}
void WANCalendarDataView::ResetRange(qint64 startTime, qint64 endTime) {
    calendarWrite("DataView.ResetRange", core_, [&](ViewCore& v) { v.ResetRange(startTime, endTime); });
}
