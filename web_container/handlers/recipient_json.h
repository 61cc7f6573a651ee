// The recipient object by which the pages that propose and resolve
// recipients describe a contact: its address, names, department, the
// spellings a page searches it by and its avatar colour.
//
// `ContactToRecipientJson` and `ContactsToRecipientJson` are templates over
// the contact row, of which they read `itemID`, `name`, `email`,
// `pinYinName`, `jianPinName`, `departmentId` (texts) and `type` (32-bit).
// Pure functions: any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/json11/json11.h"

namespace wan {

// The name, else the address's part before its first "@", else the whole
// address.
std::string RecipientDisplayName(const std::string& name, const std::string& email);

// What a page searches a contact by, in order: the pinyin name without its
// "()" pairs when that leaves anything; otherwise, for a name with "(", the
// lower-cased pinyin of the part before it and, when a ")" follows, of the
// part between them; last, always, the initials.
std::vector<std::string> RecipientSearchSpellings(const std::string& name, const std::string& pinYinName,
                                                  const std::string& jianPinName);

// A colour as upper-case hexadecimal without leading zeros ("7A9EA" for
// 0x07A9EA), as the pages read it.
std::string RecipientColorText(int32_t color);
// The avatar colour of an address, written so.
std::string RecipientAvatarText(const std::string& email);

template <class ContactRow>
json11::Json ContactToRecipientJson(const ContactRow& contact) {
    const std::string displayName = RecipientDisplayName(contact.name(), contact.email());
    json11::Json::array spellings;
    for (auto& spelling : RecipientSearchSpellings(contact.name(), contact.pinYinName(), contact.jianPinName())) {
        spellings.emplace_back(std::move(spelling));
    }
    return json11::Json::object{
        {"email", contact.email()},
        {"name", contact.name()},
        {"departmentId", contact.departmentId()},
        {"displayName", displayName},
        {"displayEmail", contact.email()},
        {"encDisplayEmail", contact.email()},
        {"encDisplayName", displayName},
        {"id", contact.itemID()},
        {"namePinYin", std::move(spellings)},
        {"avatarAddr", RecipientAvatarText(contact.email())},
        {"type", static_cast<int>(static_cast<int32_t>(contact.type()))},
    };
}

// Appends one object per row, in the order of `contacts`; null rows are
// skipped.
template <class ContactRow>
void ContactsToRecipientJson(const std::vector<std::shared_ptr<ContactRow>>& contacts,
                             std::vector<json11::Json>& out) {
    out.reserve(out.size() + contacts.size());
    for (const auto& contact : contacts) {
        if (contact) out.push_back(ContactToRecipientJson(*contact));
    }
}

}  // namespace wan
