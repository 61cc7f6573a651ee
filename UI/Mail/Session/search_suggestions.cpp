/*
 * Turns the presenter's suggestions into the flat list of rows the drop-down shows, and turns a
 * chosen row back into a keyword and a scope. Suggestions are first grouped by scope; `update`
 * stores the groups and builds the rows, and `changeContactScope` rebuilds them from the stored
 * groups without a new delivery. The search term and folder type take effect in `update`, so they
 * have to be set before it. The check box states live in the user's defaults and reach `choice` as
 * arguments.
 */
#include "UI/Mail/Session/search_suggestions.h"

#include <QSettings>

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/nsobject_kvm_view_date.h"
#include "UI/Mail/Session/session_mail_rules.h"
#include "attendee.h"
#include "src/mail/zorvel_gen/session_suggest_view_model.h"

namespace kvm {

namespace {

// A localized text with %@ gets the term in place of it; a text without it is taken to use Qt's
// numbered places, which `arg` fills.
QString searchAllTitle(const QString& term) {
    QString format = localized(QStringLiteral("mail.session.search.format"));
    return format.contains(QLatin1String("%@")) ? format.replace(QLatin1String("%@"), term) : format.arg(term);
}

}  // namespace

// ---- suggestions

QString WANSessionSuggestViewModel::attendeeKeyword() const {
    if (attendee.size() == 1) return attendee.first().email();
    QString keyword;
    if (attendee.size() > 1) {
        // The separator follows the last address too: addresses A and B give "A;B;".
        for (const WANAttendee& one : attendee) keyword += QStringLiteral("%1;").arg(one.email());
    }
    return keyword;
}

QMap<qint64, QList<WANSessionSuggestViewModel>> groupSuggestions(
    const std::vector<std::shared_ptr<zorvel_gen::SessionSuggestViewModel>>& suggestions) {
    QMap<qint64, QList<WANSessionSuggestViewModel>> grouped;
    for (const auto& suggestion : suggestions) {
        if (!suggestion) continue;
        WANSessionSuggestViewModel item;
        item.searchTerm = QString::fromStdString(suggestion->searchTerm());
        item.scope = suggestion->scope();
        for (const auto& person : suggestion->attendee()) {
            if (person) item.attendee.push_back(WANAttendee(person));
        }
        // The group is created by its first suggestion, so no group made here is empty. A
        // suggestion without attendees is still kept.
        grouped[item.scope].push_back(item);
    }
    return grouped;
}

// ---- the rows

const KVMMailSearchRowObj* MailSearchSuggestionRows::row(int index) const {
    // Takes any index, so callers can probe one step past either end. The pointer goes into
    // `rows_` and is good until the next rebuild.
    return index >= 0 && index < rows_.size() ? &rows_[index] : nullptr;
}

bool MailSearchSuggestionRows::isHeader(int index) const {
    const KVMMailSearchRowObj* r = row(index);
    return r && r->isGroup;
}

KVMMailSearchRowObj MailSearchSuggestionRows::searchAllRow(const QString& term) const {
    KVMMailSearchRowObj row;
    row.keyword = term;
    row.scope = kSearchScopeAll;
    row.style = KVMMailSearchRowObj::SearchAll;
    row.title = searchAllTitle(term);
    return row;
}

void MailSearchSuggestionRows::appendContacts(QList<KVMMailSearchRowObj>& rows) const {
    KVMMailSearchRowObj header;
    header.isGroup = true;
    rows.push_back(header);
    if (!currentContactScope_) return;
    // A scope without a group reads as an empty list, which leaves the header with nobody under
    // it.
    for (const WANSessionSuggestViewModel& suggestion : suggests_.value(*currentContactScope_)) {
        KVMMailSearchRowObj row;
        // The first attendee alone gives the title and address shown, while the keyword below
        // covers all of them.
        const WANAttendee first = suggestion.attendee.isEmpty() ? WANAttendee() : suggestion.attendee.first();
        if (!first.isNull()) {
            row.title = first.name();
            row.subTitle = first.email();
            row.email = first.email();
        }
        row.keyword = suggestion.attendeeKeyword();
        row.scope = suggestion.scope;
        row.style = KVMMailSearchRowObj::Contact;
        rows.push_back(row);
    }
}

void MailSearchSuggestionRows::update(const QMap<qint64, QList<WANSessionSuggestViewModel>>& suggestions) {
    suggests_ = suggestions;
    QList<KVMMailSearchRowObj> rows;
    QList<qint64> scopes;
    // QMap walks its keys in ascending order.
    for (auto it = suggestions.cbegin(); it != suggestions.cend(); ++it) {
        // Scope 0 sorts before the contact scopes 3 to 5, so this row lands at index 0, where
        // `choice` expects it. However many suggestions the group holds, it makes one row. Groups
        // for body and subject add nothing.
        if (it.key() == kSearchScopeAll) {
            rows.push_back(searchAllRow(searchTerm_));
        } else if (it.key() >= kSearchScopeFrom && it.key() <= kSearchScopeContains) {
            scopes.push_back(it.key());
        }
    }
    // An empty delivery keeps the scopes offered before.
    if (!suggestions.isEmpty()) {
        // Keys 0, 4 and 5 give the scopes 4 and 5, with 4 current. A delivery with only key 0
        // clears the scopes, and then no header is added.
        contactScopes_ = scopes;
        currentContactScope_ = scopes.isEmpty() ? std::nullopt : std::optional<qint64>(scopes.first());
    }
    // Comes after the general case to override it: all three scopes are offered here even when the
    // delivery has no people for them.
    if (folderType_ == kFolderTypeSent) {
        contactScopes_ = {kSearchScopeTo, kSearchScopeFrom, kSearchScopeContains};
        currentContactScope_ = kSearchScopeTo;
    }
    if (!contactScopes_.isEmpty()) appendContacts(rows);
    rows_ = std::move(rows);
}

void MailSearchSuggestionRows::changeContactScope(qint64 scope) {
    currentContactScope_ = scope;
    QList<KVMMailSearchRowObj> rows;
    const QList<WANSessionSuggestViewModel> all = suggests_.value(kSearchScopeAll);
    // The term comes from the stored suggestions, not from `searchTerm_`. Without a group for
    // scope 0 the row is still added with an empty term, so the header stays at index 1.
    rows.push_back(searchAllRow(all.isEmpty() ? QString() : all.first().searchTerm));
    appendContacts(rows);
    rows_ = std::move(rows);
}

int MailSearchSuggestionRows::rowAbove(int selected) const {
    if (selected <= 0) return selected;
    if (!isHeader(selected - 1)) return selected - 1;
    // With search-all at 0, the header at 1 and a person at 2, Up from 2 gives 0. With the header
    // at 0, Up from 1 stays at 1.
    return selected >= 2 ? selected - 2 : selected;
}

int MailSearchSuggestionRows::rowBelow(int selected) const {
    const int last = static_cast<int>(rows_.size()) - 1;
    // No selection (-1) moves to row 0, or to row 1 when row 0 is the header. In an empty list
    // `last` is -1 too, so -1 stays.
    if (selected >= last) return selected;
    if (!isHeader(selected + 1)) return selected + 1;
    return selected + 2 <= last ? selected + 2 : selected;
}

std::optional<std::pair<QString, qint64>> MailSearchSuggestionRows::choice(int index, const QString& fieldText,
                                                                           bool subject, bool body) const {
    const KVMMailSearchRowObj* chosen = row(index);
    if (!chosen || chosen->isGroup) return std::nullopt;
    if (index > 0) return std::make_pair(chosen->keyword, chosen->scope);
    // Both boxes or neither search everything (0); body alone gives 1, subject alone 2.
    const qint64 scope = body == subject ? kSearchScopeAll : body ? kSearchScopeBody : kSearchScopeSubject;
    return std::make_pair(fieldText, scope);
}

// ---- the check boxes

bool searchSubjectSetting() {
    // A key with no stored value reads as false.
    return defaults::standardUserDefaults().value(QLatin1String(kSearchSettingSearchSubject)).toBool();
}

bool searchBodySetting() {
    return defaults::standardUserDefaults().value(QLatin1String(kSearchSettingSearchBody)).toBool();
}

void setSearchScopeSettings(bool subject, bool body) {
    QSettings& settings = defaults::standardUserDefaults();
    settings.setValue(QLatin1String(kSearchSettingSearchSubject), subject);
    settings.setValue(QLatin1String(kSearchSettingSearchBody), body);
    // Writes the values out now instead of leaving it to a later pass of the event loop.
    settings.sync();
}

}  // namespace kvm
