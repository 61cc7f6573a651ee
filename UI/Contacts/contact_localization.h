// The labels of contact fields and of the built-in contact folders: the core
// names them with plain English words ("workEmail", "ungrouped"); each word
// has one key of the "KVMLocalized" table, so that every contact screen
// shows the same label for the same field. A word without an entry (a
// user's group name, a key already) passes through unchanged, and the table
// lookup then shows it as it stands. GUI thread.
#pragma once

#include <QHash>
#include <QString>

#include "bridge/records/wan_contact.h"

namespace kvm {

class KVMContactLocalization {
public:
    // Word -> localisation key; matched exactly, case included.
    static const QHash<QString, QString>& localizationDictionary();
    static QString localizationForKey(const QString& word);
    // The shown text of a word: its key looked up in "KVMLocalized".
    static QString label(const QString& word);
};

// The section letter of a contact: the upper-cased first character of its
// pinyin name when that lies between "A" and "Z", else "#" (also for an
// empty pinyin name).
QString contactSectionLetter(const QString& pinyinName);

// The forms every contact a screen writes carries, all from its name: the
// pinyin name and initials (`WANPinyinConverter`), the section letter of
// that pinyin name and the display name = the name.
void setContactNameForms(WANMutableContact& contact);

}  // namespace kvm
