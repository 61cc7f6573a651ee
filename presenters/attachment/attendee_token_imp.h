// A recipient token of the compose window: a name and an address, kept as
// given, with the address check's verdict fixed at creation.
//
// Threads: used on "main"; only `isAppend` changes after creation.
#pragma once

#include <string>

#include "presenters/zorvel_gen/attendee_token.h"

namespace wan {

class AttendeeTokenImp final : public zorvel_gen::AttendeeToken {
public:
    // With `checkAddress` false the token counts as valid whatever the
    // address.
    AttendeeTokenImp(std::string address, std::string name, bool checkAddress);

    std::string displayString() override { return name_; }
    std::string name() override { return name_; }
    std::string email() override { return email_; }
    bool isValid() override { return isValid_; }
    bool isAppend() override { return isAppend_; }
    void setIsAppend(bool append) override { isAppend_ = append; }

private:
    const std::string name_;
    const std::string email_;
    const bool isValid_;
    bool isAppend_ = false;
};

}  // namespace wan
