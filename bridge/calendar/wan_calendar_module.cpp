#include "bridge/calendar/wan_calendar_module.h"

#include <set>
#include <string>
#include <vector>

#include "attachment.h"
#include "bridge/foundation/border.h"
#include "bridge/foundation/guard.h"
#include "bridge/foundation/proxy_cache.h"
#include "bridge/mail/mail_answers.h"
#include "calendar.h"
#include "calendar/module/calendar_module.h"
#include "calendar_instance.h"
#include "calendar_event.h"

namespace bridge::calendar {
namespace {

using bridge::mail::ReplyPtr;

bridge::ProxyCache<WANCalendarModule, zorvel_gen::CalendarModule>& calendarModuleProxies() {
    static auto* const instance = new bridge::ProxyCache<WANCalendarModule, zorvel_gen::CalendarModule>;
    return *instance;
}

template <class... Wrappers>
bool calendarRowsPresent(const Wrappers&... wrappers) {
    return (!wrappers.isNull() && ...);
}

// The rows of a list in order; null rows are left out.
template <class Row, class Wrapper>
std::vector<std::shared_ptr<Row>> calendarRowSequence(const QList<Wrapper>& wrappers) {
    std::vector<std::shared_ptr<Row>> out;
    out.reserve(static_cast<size_t>(wrappers.size()));
    for (const Wrapper& wrapper : wrappers) {
        if (wrapper.toCore()) out.push_back(wrapper.toCore());
    }
    return out;
}

std::vector<std::shared_ptr<wan::MutableAttachment>> mutableAttachments(const QList<WANAttachment>& attachments) {
    std::vector<std::shared_ptr<wan::MutableAttachment>> out;
    for (const auto& attachment : attachments) {
        if (!attachment.toCore()) continue;
        auto writable = std::dynamic_pointer_cast<wan::MutableAttachment>(attachment.toCore());
        out.push_back(writable ? writable : attachment.toCore()->mutableCopy());
    }
    return out;
}

template <class Wrapper, class Row>
QList<Wrapper> calendarWrappers(const std::vector<std::shared_ptr<Row>>& rows) {
    QList<Wrapper> out;
    out.reserve(static_cast<qsizetype>(rows.size()));
    for (const auto& row : rows) {
        if (row) out.push_back(Wrapper(row));
    }
    return out;
}

// Runs an asynchronous operation: a missing row argument is answered at
// once without calling the core; a throw is answered as the failure.
template <class Call>
void runCalendarOp(const char* operation, QObject* receiver, const WANCalendarModule::ErrorBlock& failBlock,
                   bool valid, Call&& call) {
    auto reply = bridge::mail::Reply::to(receiver);
    if (!valid) {
        bridge::mail::fail(reply, failBlock, bridge::mail::invalidArgument());
        return;
    }
    bridge::guardedAsync(
        operation, [&] { call(reply); }, [&](const WANError& error) { bridge::mail::fail(reply, failBlock, error); });
}

template <class Call>
std::shared_ptr<WANICancel> runCalendarOpCancel(const char* operation, QObject* receiver,
                                                const WANCalendarModule::ErrorBlock& failBlock, bool valid,
                                                Call&& call) {
    std::shared_ptr<WANICancel> handle;
    runCalendarOp(operation, receiver, failBlock, valid, [&](const ReplyPtr& reply) {
        std::shared_ptr<zorvel_gen::ICancel> core = call(reply);
        handle = WANICancel::fromCore(core);
    });
    return handle;
}

std::function<void()> calendarDone(const ReplyPtr& reply, WANCalendarModule::DoneBlock done) {
    return bridge::mail::noParam(reply, std::move(done));
}
std::function<void(const wan::ErrorPtr&)> calendarFailed(const ReplyPtr& reply, WANCalendarModule::ErrorBlock fail) {
    return bridge::mail::errorParam(reply, std::move(fail));
}

}  // namespace
}  // namespace bridge::calendar

using bridge::toQString;
using bridge::toStd;
using bridge::calendar::calendarDone;
using bridge::calendar::calendarFailed;
using bridge::calendar::calendarRowsPresent;
using bridge::calendar::calendarWrappers;
using bridge::calendar::runCalendarOp;
using bridge::calendar::runCalendarOpCancel;
using bridge::mail::ReplyPtr;

std::shared_ptr<WANSearchCalendarSuccessCallbackImp> WANSearchCalendarSuccessCallbackImp::create(Block block) {
    auto made = std::make_shared<WANSearchCalendarSuccessCallbackImp>();
    made->block_ = std::move(block);
    return made;
}

void WANSearchCalendarSuccessCallbackImp::call(const QString& keyword, const QList<WANCalendarEvent>& events) {
    if (block_) block_(keyword, events);
}

std::shared_ptr<WANFolderCanModifySuccessCallbackImp> WANFolderCanModifySuccessCallbackImp::create(Block block) {
    auto made = std::make_shared<WANFolderCanModifySuccessCallbackImp>();
    made->block_ = std::move(block);
    return made;
}

void WANFolderCanModifySuccessCallbackImp::call(bool canModify) {
    if (block_) block_(canModify);
}

std::shared_ptr<WANCalendarModule> WANCalendarModule::GetInstance() {
    return fromCore(bridge::guarded("GetInstance", []() -> std::shared_ptr<zorvel_gen::CalendarModule> {
        return wan::CalendarModule::GetInstance();
    }));
}

std::shared_ptr<WANCalendarModule> WANCalendarModule::fromCore(
    const std::shared_ptr<zorvel_gen::CalendarModule>& core) {
    if (!core) return nullptr;
    return bridge::calendar::calendarModuleProxies().get(
        core, [](const std::shared_ptr<zorvel_gen::CalendarModule>& c) { return std::make_shared<WANCalendarModule>(c); });
}

WANCalendarModule::WANCalendarModule(std::shared_ptr<zorvel_gen::CalendarModule> core) : core_(std::move(core)) {}

void WANCalendarModule::refreshCalendarsWithFolder(const WANFolder& folder, const WANAccount& account,
                                                   QObject* receiver, DoneBlock done, ErrorBlock fail) {
    runCalendarOp("refreshCalendarsWithFolder", receiver, fail, calendarRowsPresent(folder, account),
                  [&](const ReplyPtr& reply) {
                      core_->refreshCalendarsWithFolder(folder.toCore(), account.toCore(), calendarDone(reply, done),
                                                        calendarFailed(reply, fail));
                  });
}

std::unique_ptr<WANCalendarSQLModel> WANCalendarModule::allCalendarModel(const WANAccount& account) {
    if (account.isNull()) return nullptr;
    return WANCalendarSQLModel::fromCore(
        bridge::guarded("allCalendarModel", [&] { return core_->allCalendarModel(account.toCore()); }));
}

std::unique_ptr<WANCalendarEventSQLModel> WANCalendarModule::allCalendarEventModel(const WANAccount& account) {
    if (account.isNull()) return nullptr;
    return WANCalendarEventSQLModel::fromCore(
        bridge::guarded("allCalendarEventModel", [&] { return core_->allCalendarEventModel(account.toCore()); }));
}

std::unique_ptr<WANCalendarInstanceSQLModel> WANCalendarModule::allCalendarInstanceModel(const WANAccount& account) {
    if (account.isNull()) return nullptr;
    return WANCalendarInstanceSQLModel::fromCore(bridge::guarded(
        "allCalendarInstanceModel", [&] { return core_->allCalendarInstanceModel(account.toCore()); }));
}

QList<WANCalendarInstance> WANCalendarModule::calendarInstancesInRange(qint64 startTime, qint64 endTime,
                                                                       bool filtered, const WANAccount& account) {
    if (account.isNull()) return {};
    return calendarWrappers<WANCalendarInstance>(bridge::guarded("calendarInstancesInRange", [&] {
        return core_->calendarInstancesInRange(startTime, endTime, filtered, account.toCore());
    }));
}

QList<WANCalendarInstance> WANCalendarModule::allDayCalendarInstancesInRange(qint64 startTime, qint64 endTime,
                                                                             bool filtered,
                                                                             const WANAccount& account) {
    if (account.isNull()) return {};
    return calendarWrappers<WANCalendarInstance>(bridge::guarded("allDayCalendarInstancesInRange", [&] {
        return core_->allDayCalendarInstancesInRange(startTime, endTime, filtered, account.toCore());
    }));
}

QMap<qint64, WANCalendarEvent> WANCalendarModule::eventCacheForInstances(const QList<WANCalendarInstance>& instances,
                                                                         const WANAccount& account) {
    QMap<qint64, WANCalendarEvent> out;
    if (account.isNull()) return out;
    const auto rows = bridge::calendar::calendarRowSequence<wan::CalendarInstance>(instances);
    const auto events = bridge::guarded("eventCacheForInstances",
                                        [&] { return core_->eventCacheForInstances(rows, account.toCore()); });
    for (const auto& [rid, event] : events) {
        if (event) out.insert(rid, WANCalendarEvent(event));
    }
    return out;
}

void WANCalendarModule::sendCalendar(const WANMutableCalendar& calendar, const WANMutableCalendarEvent& event,
                                     const QList<WANAttachment>& attachments, const WANFolder& folder,
                                     const WANAccount& account, bool online, QObject* receiver, DoneBlock done,
                                     ErrorBlock fail) {
    runCalendarOp("sendCalendar", receiver, fail, calendarRowsPresent(calendar, event, folder, account),
                  [&](const ReplyPtr& reply) {
                      core_->sendCalendar(calendar.toMutableCore(), event.toMutableCore(),
                                          bridge::calendar::mutableAttachments(attachments), folder.toCore(),
                                          account.toCore(), online, calendarDone(reply, done),
                                          calendarFailed(reply, fail));
                  });
}

void WANCalendarModule::updateCalendar(const WANMutableCalendar& calendar, const WANMutableCalendarEvent& event,
                                       const QList<WANAttachment>& attachments, const WANFolder& folder,
                                       const WANAccount& account, bool online, qint32 mode, QObject* receiver,
                                       DoneBlock done, ErrorBlock fail) {
    runCalendarOp("updateCalendar", receiver, fail, calendarRowsPresent(calendar, event, folder, account),
                  [&](const ReplyPtr& reply) {
                      core_->updateCalendar(calendar.toMutableCore(), event.toMutableCore(),
                                            bridge::calendar::mutableAttachments(attachments), folder.toCore(),
                                            account.toCore(), online, mode, calendarDone(reply, done),
                                            calendarFailed(reply, fail));
                  });
}

void WANCalendarModule::deleteCalendar(const WANCalendar& calendar, const WANFolder& folder, const WANAccount& account,
                                       bool online, QObject* receiver, DoneBlock done, ErrorBlock fail) {
    runCalendarOp("deleteCalendar", receiver, fail, calendarRowsPresent(calendar, folder, account),
                  [&](const ReplyPtr& reply) {
                      core_->deleteCalendar(calendar.toCore(), folder.toCore(), account.toCore(), online,
                                            calendarDone(reply, done), calendarFailed(reply, fail));
                  });
}

void WANCalendarModule::deleteEvent(const WANCalendar& calendar, const WANCalendarEvent& event,
                                    const WANFolder& folder, const WANAccount& account, bool online,
                                    QObject* receiver, DoneBlock done, ErrorBlock fail) {
    runCalendarOp("deleteEvent", receiver, fail, calendarRowsPresent(calendar, event, folder, account),
                  [&](const ReplyPtr& reply) {
                      core_->deleteEvent(calendar.toCore(), event.toCore(), folder.toCore(), account.toCore(), online,
                                         calendarDone(reply, done), calendarFailed(reply, fail));
                  });
}

void WANCalendarModule::deleteInstance(const WANCalendar& calendar, const WANCalendarEvent& event,
                                       const WANCalendarInstance& instance, const WANFolder& folder,
                                       const WANAccount& account, bool online, QObject* receiver, DoneBlock done,
                                       ErrorBlock fail) {
    runCalendarOp("deleteInstance", receiver, fail, calendarRowsPresent(calendar, event, instance, folder, account),
                  [&](const ReplyPtr& reply) {
                      core_->deleteInstance(calendar.toCore(), event.toCore(), instance.toCore(), folder.toCore(),
                                            account.toCore(), online, calendarDone(reply, done),
                                            calendarFailed(reply, fail));
                  });
}

void WANCalendarModule::expandInstancesForMonths(const QSet<qint64>& months, const WANAccount& account) {
    if (account.isNull()) return;
    const std::set<int64_t> starts(months.begin(), months.end());
    bridge::guardedVoid("expandInstancesForMonths",
                        [&] { core_->expandInstancesForMonths(starts, account.toCore()); });
}

void WANCalendarModule::responseCalendar(const WANMutableCalendar& calendar, const WANMutableCalendarEvent& event,
                                         qint32 attendeeStatus, const WANFolder& folder, const WANAccount& account,
                                         bool online, QObject* receiver, DoneBlock done, ErrorBlock fail) {
    runCalendarOp("responseCalendar", receiver, fail, calendarRowsPresent(calendar, event, folder, account),
                  [&](const ReplyPtr& reply) {
                      core_->responseCalendar(calendar.toMutableCore(), event.toMutableCore(), attendeeStatus,
                                              folder.toCore(), account.toCore(), online, calendarDone(reply, done),
                                              calendarFailed(reply, fail));
                  });
}

qint32 WANCalendarModule::attendeeStatusForCalendarEvent(const WANCalendarEvent& event, const WANAccount& account) {
    if (!calendarRowsPresent(event, account)) return 0;
    return bridge::guarded("attendeeStatusForCalendarEvent",
                           [&] { return core_->attendeeStatusForCalendarEvent(event.toCore(), account.toCore()); });
}

bool WANCalendarModule::isEqual(const WANCalendar& /*calendar*/, const WANCalendarEvent& event,
                                const WANFolder& /*folder*/, const WANCalendar& /*originalCalendar*/,
                                const WANCalendarEvent& originalEvent, const WANFolder& /*originalFolder*/) {
    if (!calendarRowsPresent(event, originalEvent)) return event.isNull() && originalEvent.isNull();
    return bridge::guarded("isEqual", [&] { return core_->isEqual(event.toCore(), originalEvent.toCore()); });
}

qint32 WANCalendarModule::calculateChanges(const WANCalendarEvent& event, const WANFolder& /*folder*/,
                                           const WANCalendarInstance& originalInstance,
                                           const WANCalendarEvent& originalEvent, const WANFolder& /*originalFolder*/) {
    if (!calendarRowsPresent(event, originalInstance, originalEvent)) return 0;
    return bridge::guarded("calculateChanges", [&] {
        return core_->calculateChanges(event.toCore(), originalInstance.toCore(), originalEvent.toCore());
    });
}

std::shared_ptr<WANICancel> WANCalendarModule::search(const QString& keyword, const WANAccount& account,
                                                      qint32 limit, QObject* receiver,
                                                      std::shared_ptr<WANSearchCalendarSuccessCallback> success,
                                                      ErrorBlock fail) {
    return runCalendarOpCancel("search", receiver, fail, calendarRowsPresent(account), [&](const ReplyPtr& reply) {
        auto found = [reply, success](const std::string& searched, const zorvel_gen::CalendarModule::EventRows& rows) {
            reply->answer([success, searched = toQString(searched),
                           events = calendarWrappers<WANCalendarEvent>(rows)] {
                if (success) success->call(searched, events);
            });
        };
        return core_->search(toStd(keyword), account.toCore(), limit, found, calendarFailed(reply, fail));
    });
}

WANCalendarInstance WANCalendarModule::getInstanceFromEvent(const WANCalendarEvent& event,
                                                            const WANAccount& account) {
    if (!calendarRowsPresent(event, account)) return {};
    return WANCalendarInstance(bridge::guarded(
        "getInstanceFromEvent", [&] { return core_->getInstanceFromEvent(event.toCore(), account.toCore()); }));
}

QList<WANCalendarEvent> WANCalendarModule::eventsForCalendarRID(qint64 calendarRID, const WANAccount& account) {
    if (account.isNull()) return {};
    return calendarWrappers<WANCalendarEvent>(bridge::guarded(
        "eventsForCalendarRID", [&] { return core_->eventsForCalendarRID(calendarRID, account.toCore()); }));
}

QList<WANCalendarEvent> WANCalendarModule::eventsForCalendarItemID(const QString& itemID, const WANAccount& account) {
    if (account.isNull()) return {};
    return calendarWrappers<WANCalendarEvent>(bridge::guarded(
        "eventsForCalendarItemID", [&] { return core_->eventsForCalendarItemID(toStd(itemID), account.toCore()); }));
}

void WANCalendarModule::queryFolderCanModify(const WANFolder& folder, const WANAccount& account, QObject* receiver,
                                             std::shared_ptr<WANFolderCanModifySuccessCallback> success,
                                             ErrorBlock fail) {
    runCalendarOp("queryFolderCanModify", receiver, fail, calendarRowsPresent(folder, account),
                  [&](const ReplyPtr& reply) {
                      auto answered = [reply, success](bool canModify) {
                          reply->answer([success, canModify] {
                              if (success) success->call(canModify);
                          });
                      };
                      core_->queryFolderCanModify(folder.toCore(), account.toCore(), answered,
                                                  calendarFailed(reply, fail));
                  });
}

WANCalendar WANCalendarModule::calendarForItemID(const QString& itemID, const WANAccount& account) {
    if (account.isNull()) return {};
    return WANCalendar(bridge::guarded(
        "calendarForItemID", [&] { return core_->calendarForItemID(toStd(itemID), account.toCore()); }));
}

std::shared_ptr<WANICancel> WANCalendarModule::downloadICSForItemID(const QString& itemID, const QString& icsLocalPath,
                                                                    const WANFolder& folder, const WANAccount& account,
                                                                    QObject* receiver, DoneBlock done,
                                                                    ErrorBlock fail) {
    return runCalendarOpCancel("downloadICSForItemID", receiver, fail, calendarRowsPresent(folder, account),
                               [&](const ReplyPtr& reply) {
                                   return core_->downloadICSForItemID(toStd(itemID), toStd(icsLocalPath),
                                                                      folder.toCore(), account.toCore(),
                                                                      calendarDone(reply, done),
                                                                      calendarFailed(reply, fail));
                               });
}

namespace {
std::function<void(const std::string&)> calendarTextAnswer(const ReplyPtr& reply, WANCalendarModule::TextBlock block) {
    return [reply, block = std::move(block)](const std::string& text) {
        reply->answer([block, text = toQString(text)] {
            if (block) block(text);
        });
    };
}
}  // namespace

std::shared_ptr<WANICancel> WANCalendarModule::uploadICSForLocalPath(const QString& localPath,
                                                                     const WANFolder& folder,
                                                                     const WANAccount& account, QObject* receiver,
                                                                     TextBlock complete, ErrorBlock fail) {
    return runCalendarOpCancel("uploadICSForLocalPath", receiver, fail, calendarRowsPresent(folder, account),
                               [&](const ReplyPtr& reply) {
                                   return core_->uploadICSForLocalPath(toStd(localPath), folder.toCore(),
                                                                       account.toCore(),
                                                                       calendarTextAnswer(reply, complete),
                                                                       calendarFailed(reply, fail));
                               });
}

std::shared_ptr<WANICancel> WANCalendarModule::uploadICS(const QString& ics, const WANFolder& folder,
                                                         const WANAccount& account, QObject* receiver,
                                                         TextBlock complete, ErrorBlock fail) {
    return runCalendarOpCancel("uploadICS", receiver, fail, calendarRowsPresent(folder, account),
                               [&](const ReplyPtr& reply) {
                                   return core_->uploadICS(toStd(ics), folder.toCore(), account.toCore(),
                                                           calendarTextAnswer(reply, complete),
                                                           calendarFailed(reply, fail));
                               });
}
