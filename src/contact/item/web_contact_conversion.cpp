/*
 * Turns contacts into the JSON item of the web pages and into address entries, turns address-book
 * entries into contact rows, and finds the stored contact that matches a given one. The
 * conversions build new values from their arguments and touch no database. The two look-ups share
 * findInFolderTypes and differ only in the folder types they pass to it.
 */
#include "src/contact/item/web_contact_conversion.h"

#include "driver/util/pinyin.h"
#include "src/contact/item/contact_name_forms.h"
#include "src/contact/service/contact_module_seam.h"
#include "src/mail_common/folder/folder_module.h"

namespace wan {

namespace {

// The flag counts from 1 and the table from 0, so flag 4 reads kCategories[3], "date". Flags
// outside 1 to 8, such as 0 or 9, give an empty category instead of reading past the table.
const char* categoryOf(int32_t flag) {
    static const char* const kCategories[] = {"otherEmail", "phone", "address",   "date",
                                              "workInfo",   "chat",  "community", "homepage"};
    return flag >= 1 && flag <= 8 ? kCategories[flag - 1] : "";
}

json11::Json::object personOf(const std::string& email, const std::string& name) {
    return json11::Json::object{{"clientExtraInfo", json11::Json::object{}},
                                {"displayEmail", email},
                                {"displayName", name},
                                {"email", email},
                                {"encDisplayEmail", email},
                                {"encDisplayName", name}};
}

// Null when the contact or the folder module is missing, when both the item id and the address are
// empty, or when neither search finds a row.
std::shared_ptr<Contact> findInFolderTypes(const std::shared_ptr<Contact>& contact,
                                           const std::shared_ptr<FolderModule>& module,
                                           const std::shared_ptr<Account>& account, const std::vector<int32_t>& types) {
    if (!contact || !module) return nullptr;
    const auto folders = module->foldersWithTypes(account, types);
    std::shared_ptr<Contact> found;
    if (!contact->itemID().empty()) {
        found = ContactModuleSeams::FindContactWithItemIDInFolders(contact->itemID(), folders, account);
    }
    // The address is tried when there is no item id, and also when the id matched nothing. A match
    // by id ends the search, even if another row has the same address.
    if (!found && !contact->email().empty()) {
        found = ContactModuleSeams::FindContactWithEmailInFolders(contact->email(), folders, false, account);
    }
    return found;
}

}  // namespace

json11::Json::object ContactToWebMimeItem(const Contact& contact, const std::vector<std::shared_ptr<BadKeyValue>>& fields,
                                          const Account& account) {
    // Starts from the common person block and adds the contact's own keys. The account's block
    // below stays without them because each call builds a new object.
    auto base = personOf(contact.email(), contact.name());
    base["id"] = contact.itemID();
    base["name"] = contact.name();
    base["type"] = "0";
    json11::Json::array fieldList;
    for (const auto& field : fields) {
        // Null rows are skipped, so the list can be shorter than the input; the others keep their
        // order.
        if (!field) continue;
        fieldList.push_back(
            json11::Json::object{{"categoryName", categoryOf(field->flag())}, {"name", field->key()}, {"value", field->value()}});
    }
    return json11::Json::object{
        {"baseInfo", base},
        {"belonger", personOf(account.email(), "")},
        {"cjType", "quenrak_mt_personalcontact"},
        {"fieldList", fieldList},
        {"encSubject", contact.name()},
        {"firstName", contact.name()},
        {"id", contact.itemID()},
        {"lastName", contact.name()},
        {"middleName", contact.name()},
        {"owner", account.email()},
        {"subject", contact.name()},
        {"tagIdList", json11::Json::array{"100000000"}},
    };
}

json11::Json::object ContactToWebMimeItem(const Contact& contact, const Account& account) {
    // The empty braces stand for no extension fields: the item still has its fieldList key, with
    // an empty array.
    return ContactToWebMimeItem(contact, {}, account);
}

// The entry is taken by non-const reference because its getters are not const; nothing here
// changes it.
std::shared_ptr<MutableContact> ContactFromAddressBookEntry(zorvel_gen::AddressBookEntry& entry) {
    auto row = std::make_shared<MutableContact>();
    const std::string name = entry.name();
    row->setName(name);
    row->setEmail(entry.email());
    row->setDisplayName(entry.displayName());
    const auto phones = entry.phones();
    // Only the first number is kept, and front() needs the check because it is undefined on an
    // empty vector. Phones "111" and "222" give the mobile "111"; no phones give an empty text.
    row->setMobile(phones.empty() ? std::string() : phones.front());
    row->setGroupName(entry.groupName());
    // Made from the entry's name and not from its display name, with the same helpers the contact
    // item uses on save, so a later save of the same name finds equal forms.
    row->setPinYinName(ContactPinyinOf(name));
    row->setJianPinName(ContactJianpinOf(name));
    return row;
}

std::shared_ptr<AddressEntry> AddressEntryFromContact(const Contact& contact) {
    return std::make_shared<AddressEntry>(contact.email(), contact.name(), nullptr);
}

std::shared_ptr<Contact> FindPersonalContact(const std::shared_ptr<Contact>& contact,
                                             const std::shared_ptr<FolderModule>& folders,
                                             const std::shared_ptr<Account>& account) {
    return findInFolderTypes(contact, folders, account, {100, 104});
}

std::shared_ptr<Contact> FindBlockedContact(const std::shared_ptr<Contact>& contact,
                                            const std::shared_ptr<FolderModule>& folders,
                                            const std::shared_ptr<Account>& account) {
    return findInFolderTypes(contact, folders, account, {102});
}

}  // namespace wan
