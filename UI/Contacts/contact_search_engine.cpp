/*
 * Turns a typed key into contacts from the address book, the bridge's local and attendee lookups
 * and the server directory. A search queues one job per chosen domain on a one-thread pool and
 * returns its handle at once. The jobs of a search share one state object, the merged list and the
 * addresses seen, which needs no lock because they run one after another. A lookup that answers
 * through callbacks is asked on the engine's thread while its job sleeps on a condition variable,
 * so the order holds there too. Closing wakes that sleeper and waits for it, because jobs point
 * back at the engine.
 */
#include "UI/Contacts/contact_search_engine.h"

#include <QMetaObject>
#include <condition_variable>
#include <mutex>
#include <QThreadPool>

#include "Infrastructure/Category/nsstring_wanex.h"
#include "UI/Contacts/contact_localization.h"
#include "bridge/contact/wan_contact_module.h"

namespace kvm {

namespace {

// A function-local static exists from its first use on, whatever order the program's other statics
// are built in.
KVMAddressBook::Source& bookSource() {
    static KVMAddressBook::Source source;
    return source;
}

// Keeps the ASCII digits, so "+1 (20) 30" becomes "12030"; digits of other scripts are dropped,
// which QChar::isDigit would let through.
QString digitsOnly(const QString& text) {
    QString out;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) out.append(c);
    }
    return out;
}

}  // namespace

// Install the source before the first search: the worker thread reads it with no lock.
void KVMAddressBook::setSource(Source source) { bookSource() = std::move(source); }

QList<WANContact> KVMAddressBook::searchContacts(const QString& key, int scope, int prerequisite, bool flat) {
    // Calling an empty std::function throws, so an unset source is tested for and stands for an
    // empty book.
    return searchContacts(key, scope, prerequisite, flat, bookSource() ? bookSource()() : QList<AddressBookPerson>());
}

QList<WANContact> KVMAddressBook::searchContacts(const QString& key, int scope, int prerequisite, bool flat,
                                                 const QList<AddressBookPerson>& book) {
    QList<WANContact> out;
    for (const AddressBookPerson& person : book) {
        // An empty key is contained in any string, so it matches each person who has a field in
        // scope to test.
        const auto has = [&](const QString& value) { return value.contains(key, Qt::CaseInsensitive); };
        bool match = false;
        // Scope is a set of bits: 5 looks in first and last names, 0 matches nobody, and 0xffff
        // covers all four fields.
        if (scope & FirstName) match = match || has(person.firstName);
        if (scope & MiddleName) match = match || has(person.middleName);
        if (scope & LastName) match = match || has(person.lastName);
        if (scope & Email) {
            for (const QString& email : person.emails) match = match || has(email);
        }
        // A match takes the whole person: one found by a single address still yields a contact for
        // each of the others.
        if (match) out.append(contactsWithPerson(person, prerequisite, flat));
    }
    return out;
}

QList<WANContact> KVMAddressBook::contactsWithPerson(const AddressBookPerson& person, int prerequisite, bool) {
    // A person without addresses gets a list of one empty string, so the loop below still runs
    // once for them.
    const QStringList emails = person.emails.isEmpty() ? QStringList{QString()} : person.emails;
    const QString name = person.firstName + person.middleName + person.lastName;
    QString mobile;
    // The first number with a digit in it wins. One such as "n/a" leaves `mobile` empty and the
    // loop goes on.
    for (const QString& phone : person.phones) {
        mobile = digitsOnly(phone);
        if (!mobile.isEmpty()) break;
    }
    QList<WANContact> out;
    for (const QString& email : emails) {
        if ((prerequisite & 1) && !string::isValidEmailAddress(email)) continue;
        WANMutableContact contact;
        contact.setEmail(email);
        contact.setName(name);
        setContactNameForms(contact);
        contact.setDisplayName(name.isEmpty() ? email : name);
        if (!mobile.isEmpty()) contact.setMobile(mobile);
        out.append(contact);
    }
    return out;
}

// `lock` guards the answered flag of each waiting lookup and the setting of `closing`; `closing`
// is atomic as well because jobs read it without the lock when they start.
struct KVMContactSearchEngine::Worker {
    QThreadPool pool;
    // A domain waiting for an answer from the GUI thread waits on `wake`
    // until the answer has come or the engine closes: the engine is
    // destroyed on the GUI thread, which then delivers nothing more.
    std::mutex lock;
    std::condition_variable wake;
    std::atomic<bool> closing{false};
    Worker() {
        // One domain at a time, in the order queued.
        pool.setMaxThreadCount(1);
    }
};

KVMContactSearchEngine& KVMContactSearchEngine::shared() {
    // Held by pointer and not deleted, so no destructor waits on the pool at exit. The engine
    // belongs to the thread of the first call, and the waiting lookups are asked there: make that
    // call on the GUI thread.
    static KVMContactSearchEngine* const engine = new KVMContactSearchEngine(bridgeSources());
    return *engine;
}

KVMContactSearchEngine::KVMContactSearchEngine(Sources sources, QObject* parent)
    : QObject(parent), sources_(std::move(sources)), worker_(std::make_unique<Worker>()) {}

KVMContactSearchEngine::~KVMContactSearchEngine() {
    {
        // Set under the lock because a waiter tests the flag and falls asleep while holding it.
        // Without the lock the change could fall between test and sleep, the wake-up would be lost
        // and the wait below would not end.
        std::lock_guard<std::mutex> held(worker_->lock);
        worker_->closing = true;
    }
    worker_->wake.notify_all();
    // The domains still queued see the engine closing and return; a waiting
    // one wakes. Their answers, queued for this object, are dropped with it.
    worker_->pool.clear();
    // The running job uses `sources_` and the worker through raw pointers, so it must leave before
    // they are destroyed. A job cleared from the queue does not run, so its search gets no final
    // block.
    worker_->pool.waitForDone();
}

// Don't call this on the engine's thread while a local or directory lookup is pending: that thread
// has to run the lookup the worker is waiting for.
void KVMContactSearchEngine::waitForDone() { worker_->pool.waitForDone(); }

// The first hit of an address wins, across domains too, since the caller keeps `emails` between
// calls. Addresses are compared exactly, case included, and hits without one are all kept.
void KVMContactSearchEngine::appendResults(const QList<WANContact>& hits, QList<WANContact>& merged,
                                           QSet<QString>& emails, bool mergeSameEmail) {
    for (const WANContact& hit : hits) {
        if (mergeSameEmail && !hit.email().isEmpty()) {
            if (emails.contains(hit.email())) continue;
            emails.insert(hit.email());
        }
        merged.append(hit);
    }
}

KVMContactSearchEngine::Search KVMContactSearchEngine::search(const QString& key, bool mergeSameEmail,
                                                              const WANAccount& account, ResultBlock result,
                                                              FinalBlock final) {
    return search(key, All, 10, mergeSameEmail, account, std::move(result), std::move(final));
}

// The result block runs on the worker for the address book and attendees, but inside the source's
// callback for the two waiting domains, so it must cope with either thread.
KVMContactSearchEngine::Search KVMContactSearchEngine::search(const QString& key, int domain, int limit,
                                                              bool mergeSameEmail, const WANAccount& account,
                                                              ResultBlock result, FinalBlock final) {
    struct State {
        QList<WANContact> merged;
        QSet<QString> emails;
    };
    // Shared by the jobs, which outlive this call; each search has its own, so the lists of two
    // searches don't mix.
    auto state = std::make_shared<State>();
    Search handle{std::make_shared<std::atomic<bool>>(false)};
    const auto report = [state, result, limit, mergeSameEmail](int bit, const QList<WANContact>& hits) {
        // Merging happens on the way to a result block: without one, the final block gets an empty
        // list.
        if (!result) return;
        // Capped before merging, so duplicates use up the limit: of 12 hits with limit 10, ten are
        // looked at and fewer may be added. A negative limit becomes 0, because mid() takes -1 as
        // "to the end".
        const QList<WANContact> capped = hits.mid(0, qMax(0, limit));
        appendResults(capped, state->merged, state->emails, mergeSameEmail);
        result(capped, bit, state->merged);
    };
    // A lookup whose answer comes on the GUI thread: asked from there, the
    // worker waiting until it has come.
    Worker* worker = worker_.get();
    const auto waitFor = [this, worker](
                             std::function<void(std::function<void(const QList<WANContact>&)>, std::function<void()>)> ask,
                             std::function<void(const QList<WANContact>&)> deliver) {
        // Shared rather than on the stack: when closing ends the wait, this call returns while the
        // callbacks may still hold the flag.
        auto answered = std::make_shared<bool>(false);
        const auto finish = [worker, answered] {
            {
                std::lock_guard<std::mutex> held(worker->lock);
                *answered = true;
            }
            worker->wake.notify_all();
        };
        QMetaObject::invokeMethod(this, [ask, deliver, finish] {
            ask(
                [deliver, finish](const QList<WANContact>& hits) {
                    // Delivered before the worker is released, so the next job finds the merged
                    // list already updated.
                    deliver(hits);
                    finish();
                },
                finish);
        });
        std::unique_lock<std::mutex> held(worker->lock);
        // The condition also covers an answer that came before the wait began, and wake-ups
        // without a cause.
        worker->wake.wait(held, [&] { return *answered || worker->closing.load(); });
    };
    // The order of this list is the order of the queue, not that of the bits' values being asked
    // for: domain 10 runs Local, then Service.
    for (const int bit : {AddressBook, Local, Attendees, Service}) {
        if (!(domain & bit)) continue;
        auto cancelled = handle.cancelled;
        worker_->pool.start([this, bit, key, account, limit, report, waitFor, cancelled] {
            // Tested once, as the job starts: a lookup already running when the search is
            // cancelled still reports its hits.
            if (cancelled->load() || worker_->closing.load()) return;
            switch (bit) {
            case AddressBook:
                // A domain without a source is passed over with no report, so the result block
                // isn't called for it.
                if (sources_.addressBook) report(bit, sources_.addressBook(key));
                break;
            case Attendees:
                if (sources_.attendees) report(bit, sources_.attendees(key, account));
                break;
            case Local:
                if (sources_.local) {
                    waitFor(
                        [this, key, account](auto done, auto failed) { sources_.local(key, account, this, done, failed); },
                        [report, bit](const QList<WANContact>& hits) { report(bit, hits); });
                }
                break;
            case Service:
                if (sources_.service) {
                    waitFor(
                        [this, key, limit, account](auto done, auto failed) {
                            sources_.service(key, limit, account, this, done, failed);
                        },
                        [report, bit](const QList<WANContact>& hits) { report(bit, hits); });
                }
                break;
            default: break;
            }
        });
    }
    // Queued after the domains on the one worker: it runs once they all have.
    if (final) {
        worker_->pool.start([this, state, final] {
            if (!worker_->closing.load()) final(state->merged);
        });
    }
    return handle;
}

KVMContactSearchEngine::Sources KVMContactSearchEngine::bridgeSources() {
    Sources sources;
    sources.addressBook = [](const QString& key) { return KVMAddressBook::searchContacts(key, 0xffff, 0, true); };
    sources.local = [](const QString& key, const WANAccount& account, QObject* receiver, auto done, auto failed) {
        auto contacts = WANContactModule::GetInstance();
        // Each path has to answer: returning without `failed` would keep the worker, and the
        // searches queued behind, waiting until the engine closes.
        if (!contacts) return failed();
        contacts->searchLocalContacts(key, 255, {100, 104, 103}, 0, 0, true, account, receiver, done,
                                      [failed](const WANError&) { failed(); });
    };
    // Answers by return value, so it runs on the worker itself with no wait.
    sources.attendees = [](const QString& key, const WANAccount& account) {
        auto contacts = WANContactModule::GetInstance();
        return contacts ? contacts->findContactsInAttendees(key, account) : QList<WANContact>();
    };
    sources.service = [](const QString& key, int limit, const WANAccount& account, QObject* receiver, auto done,
                         auto failed) {
        auto contacts = WANContactModule::GetInstance();
        if (!contacts) return failed();
        contacts->searchServiceContacts(key, {}, 0, limit, account, receiver, done,
                                        [failed](const WANError&) { failed(); });
    };
    return sources;
}

}  // namespace kvm
