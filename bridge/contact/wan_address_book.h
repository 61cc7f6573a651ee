// The system address book as the contact kit sees it. Linux desktops share
// no address book, so the client reads none: `WANAddressBookImp`, installed
// at start-up, answers every query with an empty list. `WANAddressBook` is
// the seam another book would implement; `setAddressBook` installs one for
// the core (the last one installed is used; the core's slot is locked, so
// this may run while a search reads it).
//
// The core calls a book on its own threads, never the GUI thread: a book's
// operations must be safe to call from any thread, and the asynchronous ones
// answer through the callback given, on whatever thread suits them.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace zorvel_gen {
class AddressBookEntry;
}  // namespace zorvel_gen

// One entry of an address book; a null text reads as "" in the core. A
// value, not an interface each entry implements: the core copies the seven
// texts of an entry once, and an object of seven getters over them would
// give it nothing a value does not.
struct WANABEntry {
    QString email;
    QString name;
    QString displayName;
    QString groupName;
    QString pinYin;
    QString jianPin;
    QStringList phones;
};

class WANAddressBook {
public:
    // The entries callback in closure form (bridge/foundation/closure.h).
    using EntriesBlock = std::function<void(const QList<WANABEntry>& entries)>;
    virtual ~WANAddressBook() = default;

    virtual QList<WANABEntry> searchContacts(const QString& key, qint32 scope, qint32 prerequisite,
                                             bool shouldFlatForEmail) = 0;
    virtual QList<WANABEntry> searchContactsWithSearchKey(const QString& key, qint32 compareOption, qint32 scope,
                                                          qint32 prerequisite, bool shouldFlatForEmail) = 0;
    virtual QList<WANABEntry> allContacts(qint32 prerequisite, bool shouldFlatForEmail) = 0;
    virtual void asyncSearchContacts(const QString& key, qint32 scope, qint32 prerequisite, bool shouldFlatForEmail,
                                     EntriesBlock callback) = 0;
    virtual void asyncSearchContactsWithSearchKey(const QString& key, qint32 compareOption, qint32 scope,
                                                  qint32 prerequisite, bool shouldFlatForEmail,
                                                  EntriesBlock callback) = 0;
    virtual void asyncAllContacts(qint32 prerequisite, bool shouldFlatForEmail, EntriesBlock callback) = 0;
};

// The book the client installs: reads nothing. Searches answer an empty
// list; the asynchronous ones call their callback once, with an empty list,
// on the calling thread before they return (no lock is held meanwhile).
class WANAddressBookImp final : public WANAddressBook {
public:
    QList<WANABEntry> searchContacts(const QString&, qint32, qint32, bool) override { return {}; }
    QList<WANABEntry> searchContactsWithSearchKey(const QString&, qint32, qint32, qint32, bool) override { return {}; }
    QList<WANABEntry> allContacts(qint32, bool) override { return {}; }
    void asyncSearchContacts(const QString&, qint32, qint32, bool, EntriesBlock callback) override;
    void asyncSearchContactsWithSearchKey(const QString&, qint32, qint32, qint32, bool,
                                          EntriesBlock callback) override;
    void asyncAllContacts(qint32, bool, EntriesBlock callback) override;
};

namespace bridge::contact {

// Installs `book` for the core (null: no book; the kit then answers empty).
void setAddressBook(std::shared_ptr<WANAddressBook> book);
// The core's face of one entry (a null text reads "").
std::shared_ptr<zorvel_gen::AddressBookEntry> addressBookEntry(const WANABEntry& entry);

}  // namespace bridge::contact
