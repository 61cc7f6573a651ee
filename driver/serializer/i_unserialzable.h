// The reading half of a record that travels as JSON: it fills itself from
// the JSON value the service sent. Records that also write themselves derive
// from ISerializable as well.
#pragma once

#include "ZorvelSDK-Depends/json11/json11.h"

namespace wan {

class IUnserialzable {
public:
    // Virtual: records are held and let go of through this interface.
    virtual ~IUnserialzable() = default;
    // Members missing from `json`, or of another kind, leave the record's
    // fields as they were or read as empty, as each record says.
    virtual void Unserialize(const json11::Json& json) = 0;
};

}  // namespace wan
