/*
 * Joins a Qt-side address book to the core, in both directions. A query from the core enters
 * `AddressBookProxy`, which turns its strings into Qt ones and calls the book; the entries that
 * come back are wrapped one by one in `AddressBookEntryProxy`, which turns a field into a core
 * string when it is read. The asynchronous queries take the same path, but their answer passes
 * through a closure that lets one call through. `setAddressBook` puts the proxy in the core's
 * slot. The stock book's asynchronous queries, which answer empty, are here as well.
 */
#include "bridge/contact/wan_address_book.h"

#include <atomic>

#include "bridge/foundation/border.h"
#include "bridge/foundation/guard.h"
#include "src/contact/service/contact_service.h"
#include "src/contact/zorvel_gen/address_book.h"

void WANAddressBookImp::asyncSearchContacts(const QString&, qint32, qint32, bool, EntriesBlock callback) {
    // The test is needed because calling an empty `std::function` throws `std::bad_function_call`;
    // `{}` becomes an empty list.
    if (callback) callback({});
}

void WANAddressBookImp::asyncSearchContactsWithSearchKey(const QString&, qint32, qint32, qint32, bool,
                                                         EntriesBlock callback) {
    if (callback) callback({});
}

void WANAddressBookImp::asyncAllContacts(qint32, bool, EntriesBlock callback) {
    if (callback) callback({});
}

namespace bridge::contact {
namespace {

// Holds a whole entry by value, so it stays valid after the list it came from is gone, for as long
// as the core keeps its pointer. The getters convert afresh on each call and change nothing.
class AddressBookEntryProxy final : public zorvel_gen::AddressBookEntry {
public:
    explicit AddressBookEntryProxy(WANABEntry entry) : entry_(std::move(entry)) {}
    std::string email() override { return bridge::toStd(entry_.email); }
    std::string name() override { return bridge::toStd(entry_.name); }
    std::string displayName() override { return bridge::toStd(entry_.displayName); }
    std::string groupName() override { return bridge::toStd(entry_.groupName); }
    std::string pinYin() override { return bridge::toStd(entry_.pinYin); }
    std::string jianPin() override { return bridge::toStd(entry_.jianPin); }
    // Keeps the order of the entry's phones; an entry without phones gives an empty vector.
    std::vector<std::string> phones() override {
        std::vector<std::string> out;
        for (const QString& phone : entry_.phones) out.push_back(bridge::toStd(phone));
        return out;
    }

private:
    const WANABEntry entry_;
};

// One proxy per entry, in the list's order, with duplicates kept; an empty list gives an empty
// vector. Copying an entry into its proxy is cheap, as Qt's strings and lists share their data
// until one is changed.
std::vector<std::shared_ptr<zorvel_gen::AddressBookEntry>> addressBookEntries(const QList<WANABEntry>& entries) {
    std::vector<std::shared_ptr<zorvel_gen::AddressBookEntry>> out;
    out.reserve(static_cast<size_t>(entries.size()));
    for (const WANABEntry& entry : entries) out.push_back(std::make_shared<AddressBookEntryProxy>(entry));
    return out;
}

// The core's face of a Qt-side book. A throw of the book is logged and
// answered as no entries (once, for the asynchronous queries).
class AddressBookProxy final : public zorvel_gen::AddressBook {
public:
    using Entries = std::vector<std::shared_ptr<zorvel_gen::AddressBookEntry>>;
    using Callback = std::shared_ptr<zorvel_gen::AddressBookEntryCallback>;

    // `book` must not be null: the queries below call through it unchecked. `setAddressBook` sees
    // to that before it makes a proxy.
    explicit AddressBookProxy(std::shared_ptr<WANAddressBook> book) : book_(std::move(book)) {}
    Entries searchContacts(const std::string& keyword, int32_t scope, int32_t prerequisite, bool flat) override {
        // The guard covers the book's own call and yields a `QList`; the conversion to core
        // entries then works on whatever list came out, the empty one included.
        return addressBookEntries(bridge::guarded("WANAddressBook::searchContacts", [&] {
            return book_->searchContacts(bridge::toQString(keyword), scope, prerequisite, flat);
        }));
    }
    Entries searchContactsWithSearchKey(const std::string& keyword, int32_t compareOption, int32_t scope,
                                        int32_t prerequisite, bool flat) override {
        return addressBookEntries(bridge::guarded("WANAddressBook::searchContactsWithSearchKey", [&] {
            return book_->searchContactsWithSearchKey(bridge::toQString(keyword), compareOption, scope, prerequisite,
                                                      flat);
        }));
    }
    Entries allContacts(int32_t prerequisite, bool flat) override {
        return addressBookEntries(
            bridge::guarded("WANAddressBook::allContacts", [&] { return book_->allContacts(prerequisite, flat); }));
    }
    void asyncSearchContacts(const std::string& keyword, int32_t scope, int32_t prerequisite, bool flat,
                             const Callback& callback) override {
        bridge::guardedVoid("WANAddressBook::asyncSearchContacts", [&] {
            // The book gets the wrapped closure, not the core's callback, so a book that answers
            // twice reaches the core once.
            book_->asyncSearchContacts(bridge::toQString(keyword), scope, prerequisite, flat, answerOnce(callback));
        });
    }
    void asyncSearchContactsWithSearchKey(const std::string& keyword, int32_t compareOption, int32_t scope,
                                          int32_t prerequisite, bool flat, const Callback& callback) override {
        bridge::guardedVoid("WANAddressBook::asyncSearchContactsWithSearchKey", [&] {
            book_->asyncSearchContactsWithSearchKey(bridge::toQString(keyword), compareOption, scope, prerequisite,
                                                    flat, answerOnce(callback));
        });
    }
    void asyncAllContacts(int32_t prerequisite, bool flat, const Callback& callback) override {
        bridge::guardedVoid("WANAddressBook::asyncAllContacts",
                            [&] { book_->asyncAllContacts(prerequisite, flat, answerOnce(callback)); });
    }

private:
    // The core's continuation runs once, whichever thread the book answers
    // on.
    static WANAddressBook::EntriesBlock answerOnce(const Callback& callback) {
        // On the heap and shared because `std::function` may be copied: every copy of the closure
        // must see the same flag, where a plain captured bool would give each copy its own.
        auto answered = std::make_shared<std::atomic<bool>>(false);
        return [callback, answered](const QList<WANABEntry>& entries) {
            // `exchange` sets the flag and returns its former value in one step. The first call
            // reads false and goes on; a second, even at the same moment on another thread, reads
            // true and returns. A separate load and store could let both through.
            if (answered->exchange(true)) return;
            if (callback) callback->call(addressBookEntries(entries));
        };
    }

    const std::shared_ptr<WANAddressBook> book_;
};

}  // namespace

// Wraps a single entry the way the list queries do, from a copy, so the caller's entry may go away
// afterwards.
std::shared_ptr<zorvel_gen::AddressBookEntry> addressBookEntry(const WANABEntry& entry) {
    return std::make_shared<AddressBookEntryProxy>(entry);
}

void setAddressBook(std::shared_ptr<WANAddressBook> book) {
    // A null book is passed on as a null pointer rather than as a proxy around nothing, which
    // would fail at its first query.
    wan::ContactService::setAddressBook(book ? std::make_shared<AddressBookProxy>(std::move(book)) : nullptr);
}

}  // namespace bridge::contact
