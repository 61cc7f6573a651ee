// The service's attendee object ({"address", "alias"}) and the address cache
// of the Attendee table.
//
// An entity made to read takes one object of a mail from the service
// (Unserialize) and turns it into a new, unsaved row with its pinyin filled
// (toMutableAttendee); one made to write holds a row and writes the service's
// object for it (Serialize). StoreInCache is how storing a mail keeps the
// cache: one row per exact address, its name, its roles and the send date of
// the mail that touched it last.
//
// Threads: an entity belongs to the thread that uses it; the operations that
// take a connection run inside a job on that connection's queue.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "attendee.h"
#include "driver/serializer/i_serializer.h"
#include "driver/serializer/i_unserialzable.h"
#include "gem/connection.h"

namespace wan {

class AttendeeEntity : public ISerializable, public IUnserialzable {
public:
    // `row` is the row to write; null for an entity made to read.
    explicit AttendeeEntity(std::shared_ptr<Attendee> row = nullptr);

    // "address" with the row's email and "alias" with its name (nothing
    // without a row).
    void Serialize(const std::shared_ptr<ISerializer>& serializer);
    void serialize(const std::shared_ptr<ISerializer>& serializer) override { Serialize(serializer); }
    // address := "address", alias := "alias"; a missing member or one that
    // is not text gives empty text.
    void Unserialize(const json11::Json& json) override;

    // A new row (rid 0, no context) with the address and the alias. An empty
    // alias takes the name cached for the address, if any; pinyin and
    // initials are computed from the resulting name when it is not empty.
    // Nothing is written.
    std::shared_ptr<MutableAttendee> toMutableAttendee(const std::shared_ptr<gem::Connection>& connection) const;

    // The first row whose email is exactly `address`, or null.
    static std::shared_ptr<Attendee> QueryAttendeeByEmail(const std::shared_ptr<gem::Connection>& connection,
                                                          const std::string& address);

    // Records `attendee` (made by toMutableAttendee), met in role `role` of a
    // mail sent at `sendDate`, in the cache of the connection's database.
    // A cached address keeps its name unless the new one has name, pinyin
    // and initials, differs in one of them, and is not the beginning of the
    // address; it gains the role's bit and takes `sendDate` as its update
    // time. A new address is inserted with the role's bit. False when the
    // write failed.
    static bool StoreInCache(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                             const std::shared_ptr<MutableAttendee>& attendee, int32_t role, int64_t sendDate);
    // The same, answering the cache row now stored for the address (the
    // updated copy of the cached row, or `attendee` itself once inserted);
    // null when the write failed.
    static std::shared_ptr<Attendee> StoreInCacheRow(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                                     const std::shared_ptr<MutableAttendee>& attendee, int32_t role,
                                                     int64_t sendDate);

    const std::string& address() const { return address_; }
    const std::string& alias() const { return alias_; }
    const std::shared_ptr<Attendee>& row() const { return row_; }

private:
    std::shared_ptr<Attendee> row_;
    std::string address_;
    std::string alias_;
};

}  // namespace wan
