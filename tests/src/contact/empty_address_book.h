// An address book that finds nobody: every search answers no entries, every
// asynchronous query its callback at once with none. A test's book derives
// from it and answers what it is about.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/contact/zorvel_gen/address_book.h"

namespace quenrak::test {

class EmptyAddressBook : public zorvel_gen::AddressBook {
public:
    using Entries = std::vector<std::shared_ptr<zorvel_gen::AddressBookEntry>>;
    using Callback = std::shared_ptr<zorvel_gen::AddressBookEntryCallback>;

    Entries searchContacts(const std::string&, int32_t, int32_t, bool) override { return {}; }
    Entries searchContactsWithSearchKey(const std::string&, int32_t, int32_t, int32_t, bool) override { return {}; }
    Entries allContacts(int32_t, bool) override { return {}; }
    void asyncSearchContacts(const std::string&, int32_t, int32_t, bool, const Callback& callback) override {
        if (callback) callback->call({});
    }
    void asyncSearchContactsWithSearchKey(const std::string&, int32_t, int32_t, int32_t, bool,
                                          const Callback& callback) override {
        if (callback) callback->call({});
    }
    void asyncAllContacts(int32_t, bool, const Callback& callback) override {
        if (callback) callback->call({});
    }
};

}  // namespace quenrak::test
