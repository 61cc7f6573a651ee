// People by a typed key. `KVMAddressBook` searches the system address book
// (an injected source of people: Linux desktops share none, so the program
// installs none) and turns each person into one contact per e-mail address.
// `KVMContactSearchEngine` runs a search over up to four domains, in the
// order address book (1), local contacts (2), mail attendees (4), server
// directory (8), one domain at a time on one serial worker shared by every
// search; each domain's hits, capped, are merged into one growing list
// (optionally one per address) and reported as that domain ends. Domains 2
// and 8 wait on the worker for the bridge's answer, which arrives on the
// GUI thread, never on the worker; destroying the engine (on the GUI
// thread) ends those waits instead of waiting for answers it would have to
// deliver itself. No screen calls the engine today.
#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

#include "bridge/records/wan_account.h"
#include "bridge/records/wan_contact.h"

namespace kvm {

struct AddressBookPerson {
    QString firstName;
    QString middleName;
    QString lastName;
    QStringList emails;
    QStringList phones;
};

class KVMAddressBook {
public:
    enum Scope { FirstName = 1, MiddleName = 2, LastName = 4, Email = 8 };
    using Source = std::function<QList<AddressBookPerson>()>;
    // The people of the system's book (none when unset).
    static void setSource(Source source);
    static QList<WANContact> searchContacts(const QString& key, int scope, int prerequisite, bool flat);
    static QList<WANContact> searchContacts(const QString& key, int scope, int prerequisite, bool flat,
                                            const QList<AddressBookPerson>& book);
    // One contact per address (one with an empty address for a person
    // without any, unless prerequisite bit 1 asks for valid addresses).
    static QList<WANContact> contactsWithPerson(const AddressBookPerson& person, int prerequisite, bool flat);
};

class KVMContactSearchEngine : public QObject {
    Q_OBJECT

public:
    enum Domain { AddressBook = 1, Local = 2, Attendees = 4, Service = 8, All = 0xffff };
    using ResultBlock =
        std::function<void(const QList<WANContact>& hits, int domain, const QList<WANContact>& merged)>;
    // The lookups of each domain (the bridge in the program). The waiting
    // ones answer once, `done` or `failed`, never on the worker.
    struct Sources {
        std::function<QList<WANContact>(const QString& key)> addressBook;
        std::function<void(const QString& key, const WANAccount& account, QObject* receiver,
                           std::function<void(const QList<WANContact>&)> done, std::function<void()> failed)>
            local;
        std::function<QList<WANContact>(const QString& key, const WANAccount& account)> attendees;
        std::function<void(const QString& key, int limit, const WANAccount& account, QObject* receiver,
                           std::function<void(const QList<WANContact>&)> done, std::function<void()> failed)>
            service;
    };
    // A search's handle: cancelling stops the domains that have not
    // started.
    struct Search {
        std::shared_ptr<std::atomic<bool>> cancelled;
        void cancel() const {
            if (cancelled) cancelled->store(true);
        }
    };

    static KVMContactSearchEngine& shared();
    explicit KVMContactSearchEngine(Sources sources, QObject* parent = nullptr);
    ~KVMContactSearchEngine() override;

    // Called once, on the worker, after the search's last domain has run or
    // been skipped by a cancel, with the merged list as it then stands.
    using FinalBlock = std::function<void(const QList<WANContact>& merged)>;

    Search search(const QString& key, bool mergeSameEmail, const WANAccount& account, ResultBlock result,
                  FinalBlock final = {});
    Search search(const QString& key, int domain, int limitForEachDomain, bool mergeSameEmail,
                  const WANAccount& account, ResultBlock result, FinalBlock final = {});
    // Waits until every queued domain has run (tests, shutdown).
    void waitForDone();

    static void appendResults(const QList<WANContact>& hits, QList<WANContact>& merged, QSet<QString>& emails,
                              bool mergeSameEmail);
    static Sources bridgeSources();

private:
    struct Worker;
    Sources sources_;
    std::unique_ptr<Worker> worker_;
};

}  // namespace kvm
