#include "src/mail_common/tables/attendee_entity.h"

#include <utility>

#include "driver/util/pinyin.h"
#include "gem/sql_query.h"
#include "src/mail_common/tables/attendee_conversions.h"

namespace wan {

AttendeeEntity::AttendeeEntity(std::shared_ptr<Attendee> row) : row_(std::move(row)) {}

void AttendeeEntity::Serialize(const std::shared_ptr<ISerializer>& serializer) {
    if (!serializer || !row_) return;
    serializer->setString("address", row_->email());
    serializer->setString("alias", row_->name());
}

void AttendeeEntity::Unserialize(const json11::Json& json) {
    address_ = json["address"].string_value();
    alias_ = json["alias"].string_value();
}

std::shared_ptr<MutableAttendee> AttendeeEntity::toMutableAttendee(
    const std::shared_ptr<gem::Connection>& connection) const {
    auto row = std::make_shared<MutableAttendee>();
    row->setEmail(address_);
    row->setName(alias_);
    if (alias_.empty()) {
        if (auto cached = QueryAttendeeByEmail(connection, address_)) row->setName(cached->name());
    }
    const std::string name = row->name();
    if (!name.empty()) {
        row->setJianPinName(JianpinOfString(name));
        row->setPinYinName(PinyinOfString(name));
    }
    return row;
}

std::shared_ptr<Attendee> AttendeeEntity::QueryAttendeeByEmail(const std::shared_ptr<gem::Connection>& connection,
                                                               const std::string& address) {
    auto query = Attendee::queryWithCondition("email = ? limit 1", connection, true);
    if (!query) return nullptr;
    query->bind(address);
    if (!query->next()) return nullptr;
    auto row = Attendee::objectFromQuery(query, 0, true);
    // The statement is reused by the next look-up of the job.
    query->reset();
    return row;
}

bool AttendeeEntity::StoreInCache(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                  const std::shared_ptr<MutableAttendee>& attendee, int32_t role, int64_t sendDate) {
    return StoreInCacheRow(connection, attendee, role, sendDate) != nullptr;
}

std::shared_ptr<Attendee> AttendeeEntity::StoreInCacheRow(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                                          const std::shared_ptr<MutableAttendee>& attendee,
                                                          int32_t role, int64_t sendDate) {
    if (!connection || !attendee) return nullptr;
    const int32_t bit = AttendeePositionBit(role);
    if (auto stored = QueryAttendeeByEmail(connection, attendee->email())) {
        auto copy = stored->mutableCopy();
        const std::string& name = attendee->name();
        const std::string& jianpin = attendee->jianPinName();
        const std::string& pinyin = attendee->pinYinName();
        const bool complete = !name.empty() && !jianpin.empty() && !pinyin.empty();
        const bool differs = name != stored->name() || jianpin != stored->jianPinName() ||
                             pinyin != stored->pinYinName();
        // A name the address begins with (its local part, most often) is
        // what a client shows when it knows no name: it never replaces one.
        const bool startOfAddress = attendee->email().compare(0, name.size(), name) == 0;
        if (complete && differs && !startOfAddress) {
            copy->setName(name);
            copy->setJianPinName(jianpin);
            copy->setPinYinName(pinyin);
        }
        copy->setUpdateTime(sendDate);
        copy->setPositionMask(copy->positionMask() | bit);
        // Nothing changed (the same mail seen again) is no failure.
        if (copy->changeBits() != 0 && !copy->updateObject(connection)) return nullptr;
        return copy;
    }
    attendee->setUpdateTime(sendDate);
    attendee->setPositionMask(attendee->positionMask() | bit);
    if (attendee->rid() == 0) attendee->addToContext(connection->getContext());
    if (!attendee->insertObject(connection)) return nullptr;
    return attendee;
}

}  // namespace wan
