// `wan::AddressEntry`: an e-mail address with its display name, and the
// signed-in user it stands for when it is one of theirs. It is the value in
// which the kits hand addresses to the user interface (suggestions, senders,
// organizers). Immutable after construction, so any thread may read it.
//
// `wan::AddressEntrySearchSource` is what a kit registers with the mail root
// to take part in address suggestions (the contact service, the mail
// service).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "attendee.h"
#include "driver/zorvel_gen/i_cancel.h"
#include "src/mail_common/zorvel_gen/address_entry.h"

namespace wan {

class AddressEntry : public zorvel_gen::AddressEntry {
public:
    AddressEntry(std::string email, std::string name, std::shared_ptr<zorvel_gen::User> fromUser);
    // The row's e-mail and name, no user; a null row gives empty texts.
    explicit AddressEntry(const std::shared_ptr<Attendee>& attendee);

    std::string email() override;
    std::string name() override;
    std::shared_ptr<zorvel_gen::User> fromUser() override;

private:
    const std::string email_;
    const std::string name_;
    const std::shared_ptr<zorvel_gen::User> fromUser_;
};

using AddressEntryList = std::vector<std::shared_ptr<zorvel_gen::AddressEntry>>;
using AddressExcludeSet = std::unordered_set<std::string>;

// A source of address suggestions. The mail root asks its sources in
// ascending order of `GetPriority`, each only after the previous one
// answered, so a source must call the callback exactly once per search
// (on any thread) for the search to go on; a cancelled source may stay
// silent. The answered handle lets the search be cancelled.
class AddressEntrySearchSource {
public:
    virtual ~AddressEntrySearchSource() = default;

    virtual int32_t GetPriority() = 0;
    virtual std::shared_ptr<zorvel_gen::ICancel> SearchAddressEntries(
        const std::string& key, const AddressExcludeSet& exclude,
        const std::shared_ptr<zorvel_gen::AddressEntryCallback>& callback) = 0;
};

}  // namespace wan
