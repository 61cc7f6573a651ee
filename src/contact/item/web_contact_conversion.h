// Contacts in the forms other parts of the system exchange them in: the web
// pages' personal-contact item (with its extension fields by category), a
// contact made from a system address-book entry, an address entry of the
// mail root, and the stored contact matching a given one in the personal
// folders (types 100 and 104) or among the blocked addresses (type 102),
// found by item id, else by address.
//
// Threads: the conversions keep no state; the look-ups wait for the user's
// database on the caller's thread.
#pragma once

#include <memory>
#include <vector>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "account.h"
#include "bad_key_value.h"
#include "contact.h"
#include "src/contact/zorvel_gen/address_book.h"
#include "src/mail_common/root/address_entry.h"

namespace wan {

class FolderModule;

json11::Json::object ContactToWebMimeItem(const Contact& contact, const std::vector<std::shared_ptr<BadKeyValue>>& fields,
                                          const Account& account);
json11::Json::object ContactToWebMimeItem(const Contact& contact, const Account& account);
// A row bound to no database: names, address, first phone, group letter,
// and the pinyin of the entry's name (the entry's own pinyin is not used).
std::shared_ptr<MutableContact> ContactFromAddressBookEntry(zorvel_gen::AddressBookEntry& entry);
std::shared_ptr<AddressEntry> AddressEntryFromContact(const Contact& contact);
// The contact module is reached through its seam (contact_module_seam.h),
// not passed in: this layer sits below the module.
std::shared_ptr<Contact> FindPersonalContact(const std::shared_ptr<Contact>& contact,
                                             const std::shared_ptr<FolderModule>& folders,
                                             const std::shared_ptr<Account>& account);
std::shared_ptr<Contact> FindBlockedContact(const std::shared_ptr<Contact>& contact,
                                            const std::shared_ptr<FolderModule>& folders,
                                            const std::shared_ptr<Account>& account);

}  // namespace wan
