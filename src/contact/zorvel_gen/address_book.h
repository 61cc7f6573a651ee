// The system address book as the platform implements it and installs it
// through the contact service's `setAddressBook`: its entries, a search
// answered on the calling thread, and the whole book answered through a
// callback. With none installed, the contact kit answers every query with
// an empty list at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zorvel_gen {

class AddressBookEntry {
public:
    virtual ~AddressBookEntry() = default;
    virtual std::string email() = 0;
    virtual std::string name() = 0;
    virtual std::string displayName() = 0;
    virtual std::string groupName() = 0;
    virtual std::string pinYin() = 0;
    virtual std::string jianPin() = 0;
    virtual std::vector<std::string> phones() = 0;
};

class AddressBookEntryCallback {
public:
    virtual ~AddressBookEntryCallback() = default;
    virtual void call(const std::vector<std::shared_ptr<AddressBookEntry>>& entries) = 0;
};

// The searches answer at once; the asynchronous forms answer through their
// callback, once. The kit itself asks only `searchContacts` and
// `asyncAllContacts`.
class AddressBook {
public:
    virtual ~AddressBook() = default;
    virtual std::vector<std::shared_ptr<AddressBookEntry>> searchContacts(const std::string& keyword, int32_t scope,
                                                                          int32_t prerequisite,
                                                                          bool shouldFlatForEmail) = 0;
    virtual std::vector<std::shared_ptr<AddressBookEntry>> searchContactsWithSearchKey(const std::string& keyword,
                                                                                       int32_t compareOption,
                                                                                       int32_t scope,
                                                                                       int32_t prerequisite,
                                                                                       bool shouldFlatForEmail) = 0;
    virtual std::vector<std::shared_ptr<AddressBookEntry>> allContacts(int32_t prerequisite,
                                                                       bool shouldFlatForEmail) = 0;
    virtual void asyncSearchContacts(const std::string& keyword, int32_t scope, int32_t prerequisite,
                                     bool shouldFlatForEmail,
                                     const std::shared_ptr<AddressBookEntryCallback>& callback) = 0;
    virtual void asyncSearchContactsWithSearchKey(const std::string& keyword, int32_t compareOption, int32_t scope,
                                                  int32_t prerequisite, bool shouldFlatForEmail,
                                                  const std::shared_ptr<AddressBookEntryCallback>& callback) = 0;
    virtual void asyncAllContacts(int32_t prerequisite, bool shouldFlatForEmail,
                                  const std::shared_ptr<AddressBookEntryCallback>& callback) = 0;
};

}  // namespace zorvel_gen
