// One extension field of a contact as the service's contact item carries
// it: an object of "flag", "name" (the row's `key`) and "value". The row's
// rid and owner never reach the service.
//
// Threads: holds its row shared and only reads it; used where the request
// that carries it is serialised.
#pragma once

#include <memory>

#include "bad_key_value.h"
#include "driver/serializer/i_serializer.h"

namespace wan {

class BadKeyValueSerializer final : public ISerializable {
public:
    explicit BadKeyValueSerializer(std::shared_ptr<BadKeyValue> row) : row_(std::move(row)) {}

    void serialize(const std::shared_ptr<ISerializer>& serializer) override;

private:
    std::shared_ptr<BadKeyValue> row_;
};

}  // namespace wan
