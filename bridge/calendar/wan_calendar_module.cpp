#include "bridge/calendar/wan_calendar_module.h"

#include <string>
#include <vector>

#include "attachment.h"
#include "bridge/calendar/wan_calendar_module_support.h"
#include "bridge/foundation/border.h"
#include "bridge/foundation/guard.h"
#include "bridge/mail/mail_answers.h"
#include "calendar.h"
#include "acd/model_builder_ex.h"
#include "calendar/item/calendar_instance_item.h"
#include "calendar/module/calendar_module.h"
#include "calendar_instance.h"
#include "calendar_event.h"

// The forwarders that follow the rules are generated (wan_calendar_module_ops.cpp,
// from wan_calendar_module.proxy.json); here are those with something of
// their own.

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

