// The generated interfaces of one address list of a mail or a meeting (To,
// Cc, Bcc; required or optional attendees) and of one address in it. Slot
// order is the order below. Used on the thread of the list's owner.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace zorvel_gen {

class Recipient {
public:
    virtual ~Recipient() = default;
    virtual std::string name() = 0;
    virtual std::string email() = 0;
    // The position of the list the recipient belongs to, chosen by the list's
    // owner (0 To, 1 Cc, 2 Bcc for mails).
    virtual int32_t position() = 0;
    // 2: outside the user's domains; 3: every other case.
    virtual int32_t type() = 0;
    virtual int32_t status() = 0;
    virtual bool isValid() = 0;
    // Takes the recipient out of its list; does nothing once it left it.
    virtual void Delete() = 0;
};

class Recipients {
public:
    virtual ~Recipients() = default;
    virtual int32_t count() = 0;
    // Null for an index outside 0 to count - 1.
    virtual std::shared_ptr<Recipient> item(int32_t index) = 0;
    // Null when the list is read-only or already holds the address.
    virtual std::shared_ptr<Recipient> Add(const std::string& email, const std::string& name) = 0;
    virtual void Clear() = 0;
};

}  // namespace zorvel_gen
