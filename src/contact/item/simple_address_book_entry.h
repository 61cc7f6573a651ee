// An address-book entry the core makes for an address it only has as text,
// so that a lookup by address-book entry can run on it: it answers its
// e-mail (and a name and phones when given), and empty texts otherwise.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "src/contact/zorvel_gen/address_book.h"

namespace wan {

class SimpleAddressBookEntry final : public zorvel_gen::AddressBookEntry {
public:
    explicit SimpleAddressBookEntry(std::string email, std::string name = "", std::vector<std::string> phones = {})
        : email_(std::move(email)), name_(std::move(name)), phones_(std::move(phones)) {}

    std::string email() override { return email_; }
    std::string name() override { return name_; }
    std::string displayName() override { return ""; }
    std::string groupName() override { return ""; }
    std::string pinYin() override { return ""; }
    std::string jianPin() override { return ""; }
    std::vector<std::string> phones() override { return phones_; }

private:
    const std::string email_;
    const std::string name_;
    const std::vector<std::string> phones_;
};

}  // namespace wan
