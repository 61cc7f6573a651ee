// The generated interface of a recipient token: one recipient shown in an
// address field of the compose window. Slot order is the order below.
//
// Threads: a token never changes after creation except `isAppend`; it is
// used on "main".
#pragma once

#include <memory>
#include <string>

namespace zorvel_gen {

class AttendeeToken {
public:
    virtual ~AttendeeToken() = default;

    // A new token whose validity is the address check's verdict.
    static std::shared_ptr<AttendeeToken> GenerateAttendeeToken(const std::string& address, const std::string& name);

    virtual std::string displayString() = 0;
    virtual std::string name() = 0;
    virtual std::string email() = 0;
    virtual bool isValid() = 0;
    virtual bool isAppend() = 0;
    virtual void setIsAppend(bool append) = 0;
};

}  // namespace zorvel_gen
