#include "src/mail_common/tables/attendee_conversions.h"

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "driver/util/avatar_color.h"

namespace wan {

namespace {

constexpr int32_t kRoleCount = 6;

json11::Json::object recipientMembers(const Attendee& row) {
    return json11::Json::object{
        {"clientExtraInfo", json11::Json::object{}},
        {"displayEmail", row.email()},
        {"displayName", row.name()},
        {"email", row.email()},
        {"encDisplayEmail", row.email()},
        {"encDisplayName", row.name()},
        {"name", row.name()},
    };
}

}  // namespace

json11::Json AttendeeToJson(const std::shared_ptr<Attendee>& row) { return row ? row->toJson() : json11::Json(); }

std::shared_ptr<Attendee> AttendeeFromJson(const json11::Json& json) { return Attendee::fromJson(json); }

void AttendeeToMessage(const std::shared_ptr<Attendee>& row, AttendeeMessage& message) {
    if (row) message = row->toMessage();
}

std::shared_ptr<Attendee> AttendeeFromMessage(const AttendeeMessage& message) {
    return Attendee::fromMessage(message);
}

std::string AttendeeToData(const std::shared_ptr<Attendee>& row) { return row ? row->toData() : std::string(); }

std::shared_ptr<Attendee> AttendeeFromData(const std::string& bytes) { return Attendee::fromData(bytes); }

int32_t AttendeePositionBit(int32_t role) { return role >= 0 && role < kRoleCount ? (1 << role) : 0; }

std::set<int32_t> AttendeePositionsFromMask(int32_t mask) {
    std::set<int32_t> roles;
    for (int32_t role = 0; role < kRoleCount; ++role) {
        if ((mask & AttendeePositionBit(role)) != 0) roles.insert(role);
    }
    return roles;
}

bool AttendeeIsFromOrSender(const std::shared_ptr<Attendee>& row) {
    return row && (row->positionMask() & (AttendeePositionBit(kAttendeeFrom) | AttendeePositionBit(kAttendeeSender))) != 0;
}

bool AttendeeIsReplyToOrTo(const std::shared_ptr<Attendee>& row) {
    return row && (row->positionMask() & (AttendeePositionBit(kAttendeeReplyTo) | AttendeePositionBit(kAttendeeTo))) != 0;
}

json11::Json AttendeeToSummaryRecipientJson(const std::shared_ptr<Attendee>& row) {
    if (!row) return json11::Json();
    return recipientMembers(*row);
}

json11::Json AttendeeToSummarySenderJson(const std::shared_ptr<Attendee>& row) {
    if (!row) return json11::Json();
    auto members = recipientMembers(*row);
    members["avatarAddr"] = zorvel::StringUtils::string_format("%X", static_cast<unsigned>(AvatarColorForName(row->email())));
    members["nickName"] = row->name();
    members["type"] = 1;
    return members;
}

}  // namespace wan
