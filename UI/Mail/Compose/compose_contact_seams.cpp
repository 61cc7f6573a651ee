/*
 * Connects the compose window to the contact module, which is looked up anew by whatever needs it
 * because it may not exist yet. A search turns the module's contacts into records of address and
 * name and gives back a function that cancels it. A save looks for the contact first and adds it
 * when it is missing.
 */
#include "UI/Mail/Compose/compose_contact_seams.h"

#include <QVariantMap>
#include <utility>

#include "bridge/contact/wan_contact_module.h"

namespace compose {

bool contactsKitInstalled() { return WANContactModule::GetInstance() != nullptr; }

const QList<qint32>& ContactModuleSearch::folderTypes() {
    static const QList<qint32> types{100, 104};
    return types;
}

AttendeeSearchSeams::Cancel ContactModuleSearch::search(
    const QString& term, const WANAccount& account, int length,
    std::function<void(const AttendeeSearchSeams::Records&)> delivered) {
    auto module = WANContactModule::GetInstance();
    if (!module) return {};
    auto cancel = module->searchContacts(
        term, kSearchScope, folderTypes(), QVariantMap(), 0, length, true, account, &receiver_,
        [delivered](const QList<WANContact>& contacts) {
            AttendeeSearchSeams::Records records;
            records.reserve(contacts.size());
            // The address goes first in a record, then the name.
            for (const auto& contact : contacts) records.append({contact.email(), contact.name()});
            if (delivered) delivered(records);
        },
        // A finished or failed search leaves the rows as they are.
        {}, {});
    if (!cancel) return {};
    return [cancel] { cancel->cancel(); };
}

bool saveContactToDefaultFolder(const QString& name, const QString& email, const WANAccount& account) {
    auto module = WANContactModule::GetInstance();
    if (!module) return false;
    WANMutableContact contact;
    contact.setName(name);
    contact.setEmail(email);
    if (module->isContactExistedInDefaultFolder(contact, account)) return true;
    // No outcome is listened for: true tells the caller that the kit is there, not that the
    // contact was stored.
    module->addContact2DefaultFolder(contact, {}, account, nullptr, {}, {});
    return true;
}

}  // namespace compose
