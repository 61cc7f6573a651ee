#include "src/contact/tables/bad_key_value_serializer.h"

namespace wan {

void BadKeyValueSerializer::serialize(const std::shared_ptr<ISerializer>& serializer) {
    if (!serializer || !row_) return;
    serializer->setInt("flag", row_->flag());
    serializer->setString("name", row_->key());
    serializer->setString("value", row_->value());
}

}  // namespace wan
