// The generated interfaces of an address suggestion and of the callback that
// receives a list of them. Slot order is the order below.
//
// An address entry is an immutable value: any thread may read it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "src/skeleton/zorvel_gen/user.h"

namespace zorvel_gen {

class AddressEntry {
public:
    virtual ~AddressEntry() = default;
    virtual std::string email() = 0;
    virtual std::string name() = 0;
    // The signed-in user the address belongs to; null for any other address.
    virtual std::shared_ptr<User> fromUser() = 0;
};

// Called once per search with the key that was searched and the entries
// found, on the core thread that finished the search.
class AddressEntryCallback {
public:
    virtual ~AddressEntryCallback() = default;
    virtual void call(const std::string& key, const std::vector<std::shared_ptr<AddressEntry>>& entries) = 0;
};

}  // namespace zorvel_gen
