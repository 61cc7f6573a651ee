// One address the compose window offers as sender, with the signed-in user
// whose account owns it. Immutable once made; any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "presenters/zorvel_gen/mail_composer.h"
#include "src/skeleton/zorvel_gen/user.h"

namespace wan {

class MailProposeSenderImpl final : public zorvel_gen::MailProposeSender {
public:
    // Type 0: the main address or an alias; 1: an SMTP account.
    MailProposeSenderImpl(std::string email, std::shared_ptr<zorvel_gen::User> user, int32_t type)
        : email_(std::move(email)), belongTo_(std::move(user)), type_(type) {}

    std::string email() override { return email_; }
    std::shared_ptr<zorvel_gen::User> belongTo() override { return belongTo_; }
    int32_t type() override { return type_; }

private:
    const std::string email_;
    const std::shared_ptr<zorvel_gen::User> belongTo_;
    const int32_t type_;
};

}  // namespace wan
