/*
 * Turns MailReceiver rows into the recipients a list shows; a row of another type gives null, and
 * a Recipient without a row answers empty values.
 */
#include "src/mail/service/recipient.h"

#include <utility>

namespace wan {

std::shared_ptr<acd::IACDKV> Recipient::RecipientBuilder::build(const std::shared_ptr<acd::IACDKV>& row,
                                                                const std::shared_ptr<gem::ReadConnection>&) {
    auto receiver = std::dynamic_pointer_cast<MailReceiver>(row);
    return receiver ? std::make_shared<Recipient>(std::move(receiver)) : nullptr;
}

// The initialisers read `receiver_`, not the moved-from parameter, so `receiver_` must stay
// declared before the fields copied from it.
Recipient::Recipient(std::shared_ptr<MailReceiver> receiver)
    : receiver_(std::move(receiver)),
      email_(receiver_ ? receiver_->email() : std::string()),
      name_(receiver_ ? receiver_->alias() : std::string()),
      position_(receiver_ ? static_cast<int32_t>(receiver_->position()) : 0) {}

acd::ACDVariant Recipient::valueForKey(const std::string& key) const {
    return receiver_ ? receiver_->valueForKey(key) : acd::ACDVariant();
}

}  // namespace wan
