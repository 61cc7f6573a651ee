#include "src/mail_common/root/address_entry.h"

#include <utility>

namespace wan {

AddressEntry::AddressEntry(std::string email, std::string name, std::shared_ptr<zorvel_gen::User> fromUser)
    : email_(std::move(email)), name_(std::move(name)), fromUser_(std::move(fromUser)) {}

AddressEntry::AddressEntry(const std::shared_ptr<Attendee>& attendee)
    : email_(attendee ? attendee->email() : std::string()), name_(attendee ? attendee->name() : std::string()) {}

std::string AddressEntry::email() { return email_; }

std::string AddressEntry::name() { return name_; }

std::shared_ptr<zorvel_gen::User> AddressEntry::fromUser() { return fromUser_; }

}  // namespace wan
