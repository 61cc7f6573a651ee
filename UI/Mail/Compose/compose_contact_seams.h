// The compose window's reach into the contacts kit: the contact part of the
// recipient completion and the token menu's saving of a recipient. Both
// need the kit's contact module, which exists once the program has
// installed the kit and the SDK has set it up; without it the search
// delivers nothing and saving reports that it cannot save. GUI thread.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

#include "UI/Mail/Compose/attendee_completion.h"
#include "bridge/records/wan_account.h"

namespace compose {

// True when the contacts kit's module is there to be asked.
bool contactsKitInstalled();

// The completion's contact search over the contact module: every scope,
// the folder types 100 (personal contacts) and 104, no extension, from the
// first row, one row per address. Each delivered list reaches
// `delivered` on the GUI thread; nothing once this object is gone.
class ContactModuleSearch {
public:
    static constexpr int kSearchScope = 255;
    static const QList<qint32>& folderTypes();

    // Empty cancel and no answer when the kit is not installed.
    AttendeeSearchSeams::Cancel search(const QString& term, const WANAccount& account, int length,
                                       std::function<void(const AttendeeSearchSeams::Records&)> delivered);

private:
    QObject receiver_;
};

// Saves a recipient as a contact of the account's default folder unless a
// contact with that address is there already; the user hears nothing
// either way. False only when the kit is not installed.
bool saveContactToDefaultFolder(const QString& name, const QString& email, const WANAccount& account);

}  // namespace compose
