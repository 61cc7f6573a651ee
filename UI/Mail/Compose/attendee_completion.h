// `WANAttendeeCompletionFromContacts`: the suggestions of an address token
// field. While the user types it searches the people the user has
// exchanged mail with (the mail module's attendee search, when
// `searchFromMailAttendees` is on) and then the contacts, drops addresses
// that are empty, repeated or already in the field, and answers the token
// field's questions about the rows. Mail rows come first, contact rows
// after them. The owner decides through its delegate which object a chosen
// row becomes and which addresses count as present.
//
// The searches are reached through `AttendeeSearchSeams`; the default mail
// search is the mail module's `searchAttendees` and the default contact
// search the contact module's `searchContacts` (nothing while the contacts
// kit is not installed). Answers
// reach the rows on the GUI thread only, and an answer that arrives after
// the source is gone, or after a newer load began, changes nothing.
// GUI thread.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

#include "UI/Components/Common/MTTokenField/mt_token_completion_controller.h"
#include "bridge/records/wan_account.h"

class QWidget;

// One searched person: an address and a name.
struct AttendeeRecord {
    QString email;
    QString name;
    bool operator==(const AttendeeRecord&) const = default;
};

// The two searches. Each starts at once and answers through its closures
// (any thread; the source moves answers to the GUI thread itself), and
// returns its cancel action (may be empty). The mail search answers once,
// with a list or a failure; the contact search may deliver several lists.
class AttendeeSearchSeams {
public:
    using Cancel = std::function<void()>;
    using Records = QList<AttendeeRecord>;
    virtual ~AttendeeSearchSeams() = default;
    virtual Cancel searchMailAttendees(const QString& term, const WANAccount& account, int maxCount,
                                       std::function<void(const Records&)> found, std::function<void()> failed) = 0;
    virtual Cancel searchContacts(const QString& term, const WANAccount& account, int length,
                                  std::function<void(const Records&)> delivered) = 0;
};

// The mail module's attendee search and the contact module's search.
std::shared_ptr<AttendeeSearchSeams> defaultAttendeeSearchSeams();

class WANAttendeeCompletionFromContactsDelegate {
public:
    virtual ~WANAttendeeCompletionFromContactsDelegate() = default;
    // The object the token field inserts for a chosen row.
    virtual QVariant selectAnContactFromResults(const QString& email, const QString& name) = 0;
    // True when `email` is represented among the field's objects.
    virtual bool isRepresentedObjectsExistedEmail(const QVariantList& objects, const QString& email) = 0;
};

class WANAttendeeCompletionFromContacts final : public MTTokenFieldCompletionSource {
public:
    static constexpr int kMailAttendeeMaxCount = 20;
    static constexpr int kContactSearchLength = 50;

    explicit WANAttendeeCompletionFromContacts(std::shared_ptr<AttendeeSearchSeams> searches = nullptr);
    ~WANAttendeeCompletionFromContacts() override;

    void setAccount(const WANAccount& account) { account_ = account; }
    const WANAccount& account() const { return account_; }
    void setDelegate(WANAttendeeCompletionFromContactsDelegate* delegate) { delegate_ = delegate; }
    void setSearchFromMailAttendees(bool on) { searchFromMailAttendees_ = on; }
    bool searchFromMailAttendees() const { return searchFromMailAttendees_; }

    const QString& searchTerm() const { return searchTerm_; }
    const QList<AttendeeRecord>& resultsFromMails() const { return resultsFromMails_; }
    const QList<AttendeeRecord>& results() const { return results_; }
    // The row's record; nullopt beyond both lists.
    std::optional<AttendeeRecord> recordAtRow(int row) const;
    // The name a completion cell shows: the name, else the address before
    // its first "@", else the whole address.
    static QString displayNameOf(const AttendeeRecord& record);

    // ---- MTTokenFieldCompletionSource
    void loadWithSearchString(const QString& term, const QVariantList& exclude, std::function<void()> loaded) override;
    void cancelLoad() override;
    int searchResultsCount() override;
    QString titleForSearchResultAtRow(int row) override;
    QString addressForSearchResultAtRow(int row) override;
    QString matchedCompletionForTerm(const QString& term, int row, std::optional<MTRange>& effectiveRange) override;
    QVariant representedObjectFromSelectedResultAtRow(int row) override;
    // A `WANAttendeeCellView` of the row (avatar, display name, address,
    // the term's first match highlighted); unfilled beyond the rows.
    QWidget* cellViewForRow(int row, QWidget* parent) override;

    // Empties both row lists.
    void clear();

    // The picker of the user's contacts a token field may present: a new
    // view each time (the caller owns it), null until the contacts screens
    // install their maker. No field asks for it yet.
    QWidget* popoverViewController() const;
    static void setPopoverMaker(std::function<QWidget*()> maker);

private:
    void startContactSearch(const QString& term, quint64 generation, std::function<void()> loaded);
    QList<AttendeeRecord> filterMailRows(const QList<AttendeeRecord>& found) const;
    QList<AttendeeRecord> filterContactRows(const QList<AttendeeRecord>& found) const;
    bool excluded(const QString& email) const;
    void cancelRunning();

    std::shared_ptr<AttendeeSearchSeams> searches_;
    WANAccount account_;
    WANAttendeeCompletionFromContactsDelegate* delegate_ = nullptr;
    bool searchFromMailAttendees_ = false;
    QString searchTerm_;
    QVariantList excludeSources_;
    QList<AttendeeRecord> resultsFromMails_;
    QList<AttendeeRecord> results_;
    AttendeeSearchSeams::Cancel cancelable_;
    // Each load takes a new number; answers of an older one are dropped.
    quint64 generation_ = 0;
    // Lets late answers see whether the source is still there.
    std::shared_ptr<WANAttendeeCompletionFromContacts*> alive_;
};
