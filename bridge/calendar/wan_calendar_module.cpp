#include "bridge/calendar/wan_calendar_module.h"

#include <set>
#include <string>
#include <vector>

#include "attachment.h"
#include "bridge/calendar/wan_calendar_module_support.h"
#include "bridge/foundation/border.h"
#include "bridge/foundation/guard.h"
#include "bridge/foundation/proxy_cache.h"
#include "bridge/mail/mail_answers.h"
#include "calendar.h"
#include "acd/model_builder_ex.h"
#include "calendar/item/calendar_instance_item.h"
#include "calendar/module/calendar_module.h"
#include "calendar_instance.h"
#include "calendar_event.h"

namespace {

bridge::ProxyCache<WANCalendarModule, zorvel_gen::CalendarModule>& calendarModuleProxies() {
    static auto* const instance = new bridge::ProxyCache<WANCalendarModule, zorvel_gen::CalendarModule>;
    return *instance;
}

}  // namespace

using bridge::toQString;
using bridge::toStd;
using namespace bridge::calendar::module_proxy;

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
    return calendarModuleProxies().get(
        core, [](const std::shared_ptr<zorvel_gen::CalendarModule>& c) { return std::make_shared<WANCalendarModule>(c); });
}

WANCalendarModule::WANCalendarModule(std::shared_ptr<zorvel_gen::CalendarModule> core) : core_(std::move(core)) {}

QMap<qint64, WANCalendarEvent> WANCalendarModule::eventCacheForInstances(const QList<WANCalendarInstance>& instances,
                                                                         const WANAccount& account) {
    QMap<qint64, WANCalendarEvent> out;
    if (account.isNull()) return out;
    const auto rows = calendarRowSequence<wan::CalendarInstance>(instances);
    const auto events = bridge::guarded("eventCacheForInstances",
                                        [&] { return core_->eventCacheForInstances(rows, account.toCore()); });
    for (const auto& [rid, event] : events) {
        if (event) out.insert(rid, WANCalendarEvent(event));
    }
    return out;
}

void WANCalendarModule::expandInstancesForMonths(const QSet<qint64>& months, const WANAccount& account) {
    if (account.isNull()) return;
    const std::set<int64_t> starts(months.begin(), months.end());
    bridge::guardedVoid("expandInstancesForMonths",
                        [&] { core_->expandInstancesForMonths(starts, account.toCore()); });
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

namespace {

// Each occurrence row becomes the core's instance item for the user, read
// on the list's connection.
class CalendarInstanceItemBuilder final : public acd::ModelBuilderEx {
public:
    explicit CalendarInstanceItemBuilder(std::shared_ptr<wan::User> user) : user_(std::move(user)) {}
    std::shared_ptr<acd::IACDKV> build(const std::shared_ptr<acd::IACDKV>& row,
                                       const std::shared_ptr<gem::ReadConnection>& connection) override {
        const auto instance = std::dynamic_pointer_cast<wan::CalendarInstance>(row);
        if (!instance) return nullptr;
        wan::CalendarInstanceItem::EventCache events;
        wan::CalendarInstanceItem::CalendarCache calendars;
        wan::CalendarInstanceItem::AttachmentCache attachments;
        return wan::CalendarInstanceItem::MakeFromInstance(user_, instance, connection, events, calendars, attachments);
    }

private:
    const std::shared_ptr<wan::User> user_;
};

}  // namespace

WANCalendarInstanceItemSQLModel::WANCalendarInstanceItemSQLModel(const std::shared_ptr<wan::User>& user,
                                                                 const std::shared_ptr<gem::Context>& context)
    : SQLListModel(std::make_shared<Core>(context, user ? std::make_shared<CalendarInstanceItemBuilder>(user)
                                                        : std::shared_ptr<CalendarInstanceItemBuilder>())) {}

