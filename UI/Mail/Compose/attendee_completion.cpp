/*
 * Completes a typed text in two stages: mail attendees are searched first, then contacts, and the
 * rows of both are numbered as one list with the mail rows in front. Every load takes a new
 * generation number, and an answer is used only while its generation is the newest and the object
 * still exists. Answers pass to the GUI thread before they touch the results, so `loaded` may run
 * more than once for a load, first for the mail rows and again for the contacts. The row methods
 * read the two lists as they stand at that moment, and a delegate decides which addresses are
 * already taken.
 */
#include "UI/Mail/Compose/attendee_completion.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <utility>

#include "UI/Mail/Compose/attendee_completion_cell.h"
#include "UI/Mail/Compose/compose_contact_seams.h"
#include "bridge/mail/wan_mail_module.h"
#include "bridge/records/wan_attendee.h"

namespace {

// Runs `work` on the GUI thread: at once when already there.
void completionOnGuiThread(std::function<void()> work) {
    QCoreApplication* app = QCoreApplication::instance();
    // With no application object there is no event loop to post to, so the work runs on the
    // calling thread.
    if (!app || QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

// The mail module's attendee search and the contact module's search.
class ModuleAttendeeSearches final : public AttendeeSearchSeams {
public:
    Cancel searchMailAttendees(const QString& term, const WANAccount& account, int maxCount,
                               std::function<void(const Records&)> found, std::function<void()> failed) override {
        auto module = WANMailModule::GetInstance();
        if (!module || account.isNull()) {
            if (failed) failed();
            return {};
        }
        auto cancel = module->searchAttendees(
            term, account, maxCount, &receiver_,
            [found](const QVariantList& rows) {
                Records records;
                for (const QVariant& row : rows) {
                    // Rows of another type and null attendees are skipped; repeated addresses pass
                    // through here and are dropped later by filterMailRows.
                    if (!row.canConvert<WANAttendee>()) continue;
                    const auto attendee = row.value<WANAttendee>();
                    if (!attendee.isNull()) records.append({attendee.email(), attendee.name()});
                }
                if (found) found(records);
            },
            [failed](const WANError&) {
                if (failed) failed();
            });
        // An empty Cancel tells cancelRunning that there is nothing to stop.
        if (!cancel) return {};
        return [cancel] { cancel->cancel(); };
    }

    Cancel searchContacts(const QString& term, const WANAccount& account, int length,
                          std::function<void(const Records&)> delivered) override {
        return contacts_.search(term, account, length, std::move(delivered));
    }

private:
    QObject receiver_;
    compose::ContactModuleSearch contacts_;
};

}  // namespace

std::shared_ptr<AttendeeSearchSeams> defaultAttendeeSearchSeams() { return std::make_shared<ModuleAttendeeSearches>(); }

// A null `searches` selects the module-backed ones. `alive_` holds a pointer back to this object;
// callbacks keep only a weak reference to it, so a pending search never prolongs the object's
// life.
WANAttendeeCompletionFromContacts::WANAttendeeCompletionFromContacts(std::shared_ptr<AttendeeSearchSeams> searches)
    : searches_(searches ? std::move(searches) : defaultAttendeeSearchSeams()),
      alive_(std::make_shared<WANAttendeeCompletionFromContacts*>(this)) {}

// The pointer is nulled before the cancel, so an answer delivered while the search is being
// stopped finds no object to write to.
WANAttendeeCompletionFromContacts::~WANAttendeeCompletionFromContacts() {
    *alive_ = nullptr;
    cancelRunning();
}

void WANAttendeeCompletionFromContacts::cancelRunning() {
    // The member is emptied before the call, so a nested cancelRunning finds nothing and one
    // cancel is not run twice.
    if (auto cancel = std::exchange(cancelable_, {})) cancel();
}

void WANAttendeeCompletionFromContacts::loadWithSearchString(const QString& term, const QVariantList& exclude,
                                                             std::function<void()> loaded) {
    // A newer load first, so that whatever the cancelled search still
    // answers is taken for an old one.
    const quint64 generation = ++generation_;
    cancelRunning();
    searchTerm_ = term;
    resultsFromMails_.clear();
    results_.clear();
    excludeSources_ = exclude;
    // With the mail search turned off, the contact rows are the whole result.
    if (!searchFromMailAttendees_) {
        startContactSearch(term, generation, std::move(loaded));
        return;
    }
    std::weak_ptr<WANAttendeeCompletionFromContacts*> alive = alive_;
    // Gives the object only if it still exists and no newer load or cancelLoad has come since. If
    // load 5 is followed by load 6, a late answer to load 5 compares 5 with 6 and gets null. It is
    // called on the GUI thread, inside the posted work.
    auto current = [alive, generation]() -> WANAttendeeCompletionFromContacts* {
        auto held = alive.lock();
        if (!held || !*held || (*held)->generation_ != generation) return nullptr;
        return *held;
    };
    cancelable_ = searches_->searchMailAttendees(
        term, account_, kMailAttendeeMaxCount,
        [current, term, generation, loaded](const AttendeeSearchSeams::Records& found) {
            completionOnGuiThread([current, term, generation, loaded, found] {
                auto* self = current();
                if (!self) return;
                // The mail rows must be stored before the contact search starts, because
                // filterContactRows drops contacts that are already among them.
                self->resultsFromMails_ = self->filterMailRows(found);
                // This search may answer before it returns and so run `loaded`, which can start
                // another load; `current()` is therefore asked again below.
                self->startContactSearch(term, generation, loaded);
                // The mail rows show at once, before any contact delivery.
                if (current() && loaded) loaded();
            });
        },
        [current, term, generation, loaded] {
            completionOnGuiThread([current, term, generation, loaded] {
                // A failed mail search does not end the load: contacts are still searched, with no
                // mail rows in front of them.
                if (auto* self = current()) self->startContactSearch(term, generation, loaded);
            });
        });
}

// Takes the generation of the load it belongs to, so both stages go stale together. A delivery
// replaces the contact rows instead of adding to them, and `loaded` runs even when no row is left.
void WANAttendeeCompletionFromContacts::startContactSearch(const QString& term, quint64 generation,
                                                           std::function<void()> loaded) {
    std::weak_ptr<WANAttendeeCompletionFromContacts*> alive = alive_;
    cancelable_ = searches_->searchContacts(term, account_, kContactSearchLength,
                                            [alive, generation, loaded](const AttendeeSearchSeams::Records& found) {
                                                completionOnGuiThread([alive, generation, loaded, found] {
                                                    auto held = alive.lock();
                                                    if (!held || !*held || (*held)->generation_ != generation) return;
                                                    (*held)->results_ = (*held)->filterContactRows(found);
                                                    if (loaded) loaded();
                                                });
                                            });
}

bool WANAttendeeCompletionFromContacts::excluded(const QString& email) const {
    // Without a delegate nothing counts as excluded.
    return delegate_ && delegate_->isRepresentedObjectsExistedEmail(excludeSources_, email);
}

// Keeps the order found and the first row of a repeated address: x, y, x becomes x, y. The
// comparison is exact, so addresses differing only in case both stay.
QList<AttendeeRecord> WANAttendeeCompletionFromContacts::filterMailRows(const QList<AttendeeRecord>& found) const {
    QList<AttendeeRecord> kept;
    for (const auto& record : found) {
        if (record.email.isEmpty()) continue;
        const bool repeated =
            std::any_of(kept.begin(), kept.end(), [&](const AttendeeRecord& k) { return k.email == record.email; });
        if (repeated || excluded(record.email)) continue;
        kept.append(record);
    }
    return kept;
}

QList<AttendeeRecord> WANAttendeeCompletionFromContacts::filterContactRows(const QList<AttendeeRecord>& found) const {
    QList<AttendeeRecord> kept;
    for (const auto& record : found) {
        if (record.email.isEmpty()) continue;
        const bool inMails = std::any_of(resultsFromMails_.begin(), resultsFromMails_.end(),
                                         [&](const AttendeeRecord& m) { return m.email == record.email; });
        // A person found in both searches is shown once, as the mail row.
        if (inMails || excluded(record.email)) continue;
        kept.append(record);
    }
    return kept;
}

void WANAttendeeCompletionFromContacts::cancelLoad() {
    resultsFromMails_.clear();
    results_.clear();
    searchTerm_.clear();
    // An answer already queued to the GUI thread can't be called back by the cancel; the new
    // generation makes it stale.
    ++generation_;
    cancelRunning();
}

namespace {

std::function<QWidget*()>& popoverMaker() {
    // One maker serves all instances, and it is created at first use.
    static std::function<QWidget*()> maker;
    return maker;
}

}  // namespace

QWidget* WANAttendeeCompletionFromContacts::popoverViewController() const {
    return popoverMaker() ? popoverMaker()() : nullptr;
}

void WANAttendeeCompletionFromContacts::setPopoverMaker(std::function<QWidget*()> maker) {
    popoverMaker() = std::move(maker);
}

// Unlike cancelLoad, this leaves the search term and a running search alone, so a later answer can
// fill the lists again.
void WANAttendeeCompletionFromContacts::clear() {
    resultsFromMails_.clear();
    results_.clear();
}

int WANAttendeeCompletionFromContacts::searchResultsCount() {
    return static_cast<int>(resultsFromMails_.size() + results_.size());
}

// With 3 mail rows and 2 contacts, rows 0 to 2 are mail rows, row 3 is contact 0, row 4 is contact
// 1, and row 5 or a negative row gives nothing.
std::optional<AttendeeRecord> WANAttendeeCompletionFromContacts::recordAtRow(int row) const {
    if (row < 0) return std::nullopt;
    if (row < resultsFromMails_.size()) return resultsFromMails_.at(row);
    const qsizetype contactRow = row - resultsFromMails_.size();
    if (contactRow < results_.size()) return results_.at(contactRow);
    return std::nullopt;
}

QString WANAttendeeCompletionFromContacts::displayNameOf(const AttendeeRecord& record) {
    if (!record.name.isEmpty()) return record.name;
    const qsizetype at = record.email.indexOf(QLatin1Char('@'));
    // The part before the first "@" stands in for a missing name; an address without one is used
    // whole.
    return at >= 0 ? record.email.left(at) : record.email;
}

QString WANAttendeeCompletionFromContacts::titleForSearchResultAtRow(int row) {
    const auto record = recordAtRow(row);
    return record ? record->email : QString();
}

QString WANAttendeeCompletionFromContacts::addressForSearchResultAtRow(int row) {
    const auto record = recordAtRow(row);
    return record ? record->email : QString();
}

// Looks for the term in the address first, then in the name, minding case. An empty term gives an
// empty string and leaves `effectiveRange` as it was.
QString WANAttendeeCompletionFromContacts::matchedCompletionForTerm(const QString& term, int row,
                                                                    std::optional<MTRange>& effectiveRange) {
    if (term.isEmpty()) return QString();
    const auto record = recordAtRow(row);
    const QString email = record ? record->email : QString();
    const QString blank = QStringLiteral(" ");
    // A prefix match completes after what was typed; any other match
    // replaces the whole text, marked by the leading blank.
    auto answer = [&](const QString& text, qsizetype found) {
        if (found == 0) {
            // For "an" and "ann@x" the range is {2, 3}: the three characters after the typed two.
            effectiveRange = MTRange{term.size(), text.size() - term.size()};
            return text;
        }
        // For "nn" and "ann@x" the answer is " ann@x" with the range {0, 6}; the extra 1 counts
        // the blank.
        effectiveRange = MTRange{0, text.size() + 1};
        return blank + text;
    };
    const qsizetype inEmail = email.indexOf(term, 0, Qt::CaseSensitive);
    if (inEmail >= 0) return answer(email, inEmail);
    const QString name = record ? record->name : QString();
    const qsizetype inName = name.isEmpty() ? -1 : name.indexOf(term, 0, Qt::CaseSensitive);
    // The position is taken in the name but holds for the joined text too, since the name comes
    // first.
    if (inName >= 0) return answer(name + QStringLiteral("——") + email, inName);
    return answer(email, -1);
}

QVariant WANAttendeeCompletionFromContacts::representedObjectFromSelectedResultAtRow(int row) {
    const auto record = recordAtRow(row);
    if (!record || !delegate_) return {};
    return delegate_->selectAnContactFromResults(record->email, record->name);
}

QWidget* WANAttendeeCompletionFromContacts::cellViewForRow(int row, QWidget* parent) {
    auto* cell = new WANAttendeeCellView(parent);
    // A row that doesn't exist still yields a cell, left unfilled.
    if (const auto record = recordAtRow(row)) cell->fill(record->email, displayNameOf(*record), searchTerm_);
    return cell;
}
