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

