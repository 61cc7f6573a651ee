// Conversions of attendee rows that other records use (the mail and session
// list columns, their JSON forms, the mail summaries for the web pages), and
// the role mask of the address cache.
//
// Pure functions: any thread. Rows made here have rid 0 and no context.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "Attendee.pb.h"
#include "ZorvelSDK-Depends/json11/json11.h"
#include "attendee.h"

namespace wan {

// Roles in which an address appears in a mail; the index is also the type of
// the mail kit's attendee relation rows (0 and 1 the sender side, 2 to 5 the
// recipients).
enum AttendeeRole : int32_t {
    kAttendeeFrom = 0,
    kAttendeeSender = 1,
    kAttendeeReplyTo = 2,
    kAttendeeTo = 3,
    kAttendeeCc = 4,
    kAttendeeBcc = 5,
};

// The JSON object keyed by the column names (no rid); null for no row.
json11::Json AttendeeToJson(const std::shared_ptr<Attendee>& row);
// Null for JSON null; otherwise a row, missing members giving empty text or 0.
std::shared_ptr<Attendee> AttendeeFromJson(const json11::Json& json);
// Sets all six fields of `message` (nothing for no row).
void AttendeeToMessage(const std::shared_ptr<Attendee>& row, AttendeeMessage& message);
std::shared_ptr<Attendee> AttendeeFromMessage(const AttendeeMessage& message);
std::string AttendeeToData(const std::shared_ptr<Attendee>& row);
std::shared_ptr<Attendee> AttendeeFromData(const std::string& bytes);

// The bit of a role (1 << role for 0 to 5), 0 for any other value.
int32_t AttendeePositionBit(int32_t role);
// The roles whose bits are set in `mask`; other bits are ignored.
std::set<int32_t> AttendeePositionsFromMask(int32_t mask);
// Whether the row's mask holds from or sender.
bool AttendeeIsFromOrSender(const std::shared_ptr<Attendee>& row);
// Whether the row's mask holds reply-to or to.
bool AttendeeIsReplyToOrTo(const std::shared_ptr<Attendee>& row);

// An entry of a summary's "to" list.
json11::Json AttendeeToSummaryRecipientJson(const std::shared_ptr<Attendee>& row);
// A summary's "from" entry: the recipient form plus "avatarAddr" (the
// address's avatar colour in upper-case hexadecimal), "nickName" and "type".
json11::Json AttendeeToSummarySenderJson(const std::shared_ptr<Attendee>& row);

}  // namespace wan
