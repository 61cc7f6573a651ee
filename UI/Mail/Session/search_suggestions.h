// The rows the mail search field's drop-down offers while the user types:
// a first row that searches the whole mail for the typed text (two check
// boxes narrow it to the subject or the body), then, when the suggestions
// name people, a header row choosing what they are matched against (from,
// to, contains) and the people of the chosen scope. `MailSearchSuggestionRows`
// builds the rows from the search presenter's suggestions grouped by scope,
// moves a selection past the header and says what a chosen row searches.
// Headless; the drop-down list (search_suggestion_list.h) shows the rows.
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "bridge/records/wan_attendee.h"

namespace zorvel_gen {
class SessionSuggestViewModel;
}

namespace kvm {

// Search scopes.
enum MailSearchScope : qint64 {
    kSearchScopeAll = 0,
    kSearchScopeBody = 1,
    kSearchScopeSubject = 2,
    kSearchScopeFrom = 3,
    kSearchScopeTo = 4,
    kSearchScopeContains = 5,
};

inline constexpr char kSearchSettingSearchSubject[] = "kSearchSettingSearchSubject";
inline constexpr char kSearchSettingSearchBody[] = "kSearchSettingSearchBody";

// One suggestion of the search presenter, as the drop-down reads it.
struct WANSessionSuggestViewModel {
    QString searchTerm;
    qint64 scope = 0;
    QList<WANAttendee> attendee;
    // One attendee: its address; more: each address followed by ";"; none:
    // empty.
    QString attendeeKeyword() const;
};

// The presenter's suggestions grouped by scope, each group in order.
QMap<qint64, QList<WANSessionSuggestViewModel>> groupSuggestions(
    const std::vector<std::shared_ptr<zorvel_gen::SessionSuggestViewModel>>& suggestions);

// One row of the drop-down.
struct KVMMailSearchRowObj {
    enum Style { SearchAll = 0, Contact = 1 };
    bool isGroup = false;  // the header row
    QString title, subTitle, email, keyword;
    int style = SearchAll;
    qint64 scope = 0;
};

// What the rows are built from and what they are.
class MailSearchSuggestionRows {
public:
    void setSearchTerm(const QString& term) { searchTerm_ = term; }
    const QString& searchTerm() const { return searchTerm_; }
    // The type of the folder the list shows (-1: none); the sent folder
    // offers recipients first.
    void setFolderType(qint32 type) { folderType_ = type; }

    // Rebuilds the rows from suggestions by scope; a new delivery offers
    // its first contact scope (recipients in the sent folder).
    void update(const QMap<qint64, QList<WANSessionSuggestViewModel>>& suggestions);
    // The people of another contact scope.
    void changeContactScope(qint64 scope);

    const QList<KVMMailSearchRowObj>& rows() const { return rows_; }
    const KVMMailSearchRowObj* row(int index) const;
    const QList<qint64>& contactScopes() const { return contactScopes_; }
    std::optional<qint64> currentContactScope() const { return currentContactScope_; }

    // Where Up and Down move the selection: past the header, staying put
    // at either end or when only the header lies beyond.
    int rowAbove(int selected) const;
    int rowBelow(int selected) const;
    // The keyword and scope a chosen row searches; none for the header or
    // a row that is not there. Row 0 searches the field's text in the scope
    // the check boxes give.
    std::optional<std::pair<QString, qint64>> choice(int row, const QString& fieldText, bool subject, bool body) const;

private:
    KVMMailSearchRowObj searchAllRow(const QString& term) const;
    void appendContacts(QList<KVMMailSearchRowObj>& rows) const;
    bool isHeader(int row) const;

    QString searchTerm_;
    qint32 folderType_ = -1;
    QMap<qint64, QList<WANSessionSuggestViewModel>> suggests_;
    QList<KVMMailSearchRowObj> rows_;
    QList<qint64> contactScopes_;
    std::optional<qint64> currentContactScope_;
};

// The search-all row's check boxes, kept in the user's defaults.
bool searchSubjectSetting();
bool searchBodySetting();
void setSearchScopeSettings(bool subject, bool body);

}  // namespace kvm
