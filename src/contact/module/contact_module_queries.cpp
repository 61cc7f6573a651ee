// The module's read-only queries: contacts by address, item id, row id and
// folder, a contact's extension fields, contacts made from the mail
// attendees' address cache, and the local keyword query with its condition
// builder. Every outside value is bound; only code constants and "?" go
// into the statements.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstring>
#include <iterator>
#include <mutex>
#include <set>
#include <unordered_set>
#include <utility>

#include "account.h"
#include "attendee.h"
#include "folder.h"
#include "gem/context.h"
#include "gem/database.h"
#include "gem/sql_query.h"
#include "src/contact/module/contact_keyword_index.h"
#include "src/contact/module/contact_module.h"
#include "src/contact/module/contact_search_engine.h"
#include "src/mail_common/folder/folder_queries.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

namespace {

constexpr const char* kFurtherAddressFlag = "1";

// With `scan` each comparison reads "+folderRID", which keeps the folder
// index out of the plan (see the local keyword query).
std::string folderFilter(size_t count, bool scan = false) {
    if (count == 0) return "";
    const std::string term = scan ? "+folderRID = ?" : "folderRID = ?";
    std::string filter = " (" + term;
    for (size_t i = 1; i < count; ++i) filter += " OR " + term;
    return filter + ")";
}

const char* compareOperator(int32_t option) { return option == 3 || option == 4 ? "=" : "LIKE"; }
bool comparesLowered(int32_t option) { return option == 1 || option == 3; }

std::string contactQueryLower(std::string text) {
    for (char& ch : text) {
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    return text;
}

// ---- keyword match

// "contact_keyword_in(keyword, value, ...)": 1 when the text of one of the
// values holds the keyword, ASCII letters compared without case, else 0.
// For a keyword of ASCII characters other than "%" and "_", already
// lower-cased, that is what "CAST(value AS TEXT) LIKE '%keyword%'" tests
// (LIKE reads the text up to its first NUL and folds ASCII letters only; an
// ASCII character of the text is never part of a multi-byte one), for one
// call per row in place of one LIKE per column, each of which reads its
// pattern again.
constexpr const char* kKeywordMatch = "contact_keyword_in";
unsigned char foldAscii(unsigned char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<unsigned char>(ch + 32) : ch; }

bool holdsKeyword(const unsigned char* text, size_t size, const unsigned char* keyword, size_t length) {
    if (!text) return length == 0;
    size = strnlen(reinterpret_cast<const char*>(text), size);
    if (length == 0) return true;
    for (size_t at = 0; at + length <= size; ++at) {
        if (foldAscii(text[at]) != keyword[0]) continue;
        size_t same = 1;
        while (same < length && foldAscii(text[at + same]) == keyword[same]) ++same;
        if (same == length) return true;
    }
    return false;
}

void keywordMatch(sqlite3_context* context, int count, sqlite3_value** values) {
    const auto* keyword = sqlite3_value_text(values[0]);
    const auto length = static_cast<size_t>(sqlite3_value_bytes(values[0]));
    for (int i = 1; i < count; ++i) {
        const int type = sqlite3_value_type(values[i]);
        if (type == SQLITE_NULL) continue;
        // Text and blob bytes are read where they lie; a number as the text
        // CAST would give.
        const auto* text = type == SQLITE_TEXT || type == SQLITE_BLOB
                               ? static_cast<const unsigned char*>(sqlite3_value_blob(values[i]))
                               : sqlite3_value_text(values[i]);
        if (holdsKeyword(text, static_cast<size_t>(sqlite3_value_bytes(values[i])), keyword, length)) {
            sqlite3_result_int(context, 1);
            return;
        }
    }
    sqlite3_result_int(context, 0);
}

// The connections that have the function; SQLite drops a connection's
// functions when it closes, and tells us.
std::mutex& matchingLock() {
    static auto* const lock = new std::mutex();
    return *lock;
}

std::unordered_set<void*>& matchingConnections() {
    static auto* const connections = new std::unordered_set<void*>();
    return *connections;
}

void forgetMatchingConnection(void* handle) {
    std::lock_guard<std::mutex> hold(matchingLock());
    matchingConnections().erase(handle);
}

// Gives the connection the function once; false when it cannot have it.
bool haveKeywordMatch(sqlite3* handle) {
    if (!handle) return false;
    {
        std::lock_guard<std::mutex> hold(matchingLock());
        if (matchingConnections().count(handle)) return true;
    }
    if (sqlite3_create_function_v2(handle, kKeywordMatch, -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY,
                                   handle, keywordMatch, nullptr, nullptr, forgetMatchingConnection) != SQLITE_OK) {
        return false;
    }
    std::lock_guard<std::mutex> hold(matchingLock());
    matchingConnections().insert(handle);
    return true;
}

// The local query's conditions through the function: one over the scope's
// columns, in the builder's order, and one in the further addresses.
std::vector<std::string> keywordMatchConditions(int32_t scope) {
    static constexpr std::pair<int32_t, const char*> kColumns[] = {
        {2, "pinYinName"}, {1, "name"}, {4, "jianPinName"}, {8, "email"}};
    std::string columns;
    for (const auto& [bit, name] : kColumns) {
        if (scope & bit) columns += std::string(", ") + name;
    }
    std::vector<std::string> conditions;
    if (!columns.empty()) conditions.push_back(std::string(kKeywordMatch) + "(?" + columns + ")");
    if (scope & 16) {
        conditions.push_back("rid IN (SELECT DISTINCT belongToRID FROM " + BadKeyValue::tableName() +
                             " WHERE flag = " + kFurtherAddressFlag + " AND " + kKeywordMatch + "(?, value))");
    }
    return conditions;
}

std::vector<std::shared_ptr<Contact>> contactsOf(const std::shared_ptr<gem::SQLQuery>& query) {
    return Contact::objectsFromQuery(query);
}

// The rows of `rids`, in that order, read in one statement: the list of
// row ids goes in as one bound JSON array, which the join walks in order,
// seeking each row with a cursor that stays open. The rows bypass the
// connection's row cache: a search may hand back thousands of rows, which
// would push out every row the cache keeps for other readers, and a cached
// row holds the same values as the one read here.
std::vector<std::shared_ptr<Contact>> contactsWithRIDs(const std::shared_ptr<gem::ReadConnection>& connection,
                                                       const std::vector<int64_t>& rids) {
    std::vector<std::shared_ptr<Contact>> rows;
    if (rids.empty()) return rows;
    rows.reserve(rids.size());
    std::string list = "[";
    for (int64_t rid : rids) {
        if (list.size() > 1) list += ',';
        list += std::to_string(rid);
    }
    list += ']';
    static const std::string* const sql = new std::string("SELECT Contact.* FROM json_each(?) AS wanted CROSS JOIN " +
                                                          Contact::tableName() + " ON Contact.rid = wanted.value");
    auto query = gem::SQLQuery::prepare(connection, *sql, true);
    if (!query) {
        for (int64_t rid : rids) {
            if (auto row = Contact::objectWithRID(static_cast<uint64_t>(rid), connection)) rows.push_back(std::move(row));
        }
        return rows;
    }
    query->bind(list);
    Contact::appendObjectsFromQuery(query, false, rows);
    return rows;
}

// Below this many rows a second connection's start costs about what it saves.
constexpr size_t kSharedReadRows = 512;

// The later rows of a long answer, read on a second connection.
struct LaterRows {
    std::mutex lock;
    bool abandoned = false;
    bool read = false;
    std::vector<std::shared_ptr<Contact>> rows;
};

// The rows of `rids` as `contactsWithRIDs` reads them, for a search whose
// copy is at `stamp`. A long answer is read by two connections at once:
// an idle connection of the pool reads the later half in a read
// transaction of its own, kept only when that transaction sees the same
// stamp, and so the same rows with the same searched fields, as this one;
// otherwise, or when no connection is idle, or the wait for it is refused,
// this connection reads them too. A contact's other fields may then be
// those of a commit made between the two transactions' starts, as if that
// row had been read a moment later.
std::vector<std::shared_ptr<Contact>> contactsWithRIDsShared(const std::shared_ptr<gem::ReadConnection>& connection,
                                                             const std::vector<int64_t>& rids, int64_t stamp) {
    auto context = rids.size() >= kSharedReadRows ? connection->getContext() : nullptr;
    auto database = context ? context->database() : nullptr;
    // Until its pool is full the database opens a connection for every
    // read, whose open this one would wait for.
    const bool poolFull =
        database && database->readConnections().size() >= static_cast<size_t>(std::max(database->poolLimit(), 2));
    auto helper = poolFull ? context->readConn() : nullptr;
    if (!helper || helper == connection || helper->isBusy()) return contactsWithRIDs(connection, rids);
    const auto middle = rids.begin() + static_cast<std::ptrdiff_t>(rids.size() / 2);
    auto later = std::make_shared<LaterRows>();
    std::weak_ptr<gem::ReadConnection> weakHelper = helper;
    helper->executeRead([later, weakHelper, wanted = std::vector<int64_t>(middle, rids.end()), stamp] {
        {
            std::lock_guard<std::mutex> hold(later->lock);
            if (later->abandoned) return;
        }
        auto self = weakHelper.lock();
        if (!self) return;
        std::vector<std::shared_ptr<Contact>> rows;
        bool read = false;
        {
            const contact_keyword_index::ReadTransaction transaction(self->handle());
            const uint64_t failures = self->statementFailures();
            if (contact_keyword_index::Stamp(self) == stamp) {
                rows = contactsWithRIDs(self, wanted);
                read = self->statementFailures() == failures && rows.size() == wanted.size();
            }
        }
        std::lock_guard<std::mutex> hold(later->lock);
        if (later->abandoned) return;
        later->rows = std::move(rows);
        later->read = read;
    });
    auto rows = contactsWithRIDs(connection, std::vector<int64_t>(rids.begin(), middle));
    // Jobs of a connection run in order: once this one has run, so has the
    // half handed over.
    const bool waited = helper->executeReadAndWait([] {});
    std::vector<std::shared_ptr<Contact>> laterRows;
    bool read = false;
    {
        std::lock_guard<std::mutex> hold(later->lock);
        later->abandoned = true;
        read = waited && later->read;
        laterRows = std::move(later->rows);
    }
    if (!read) laterRows = contactsWithRIDs(connection, std::vector<int64_t>(middle, rids.end()));
    rows.reserve(rows.size() + laterRows.size());
    std::move(laterRows.begin(), laterRows.end(), std::back_inserter(rows));
    return rows;
}


}  // namespace

namespace {

// The conditions for the scope bits. With `forQuery` a lowered LIKE reads
// its column as CAST(column AS TEXT) instead of LOWER(column): SQLite's LIKE
// folds the case of ASCII letters itself, exactly as its LOWER does (both
// leave every other character alone), and the bound value is lower-cased
// already, so both forms match the same rows. The cast keeps a value stored
// as a blob comparable, as LOWER's text result is (LIKE matches no blob), and
// leaves a text value as it is, where LOWER copies every value of every row
// the query looks at. "=" compares case and keeps LOWER.
std::vector<std::string> searchConditions(int32_t scope, int32_t compareOption, bool forQuery) {
    const std::string op = compareOperator(compareOption);
    const bool lower = comparesLowered(compareOption);
    const bool cast = forQuery && lower && op == "LIKE";
    auto wrapped = [&](const char* name) {
        if (cast) return "CAST(" + std::string(name) + " AS TEXT)";
        return lower ? "LOWER(" + std::string(name) + ")" : std::string(name);
    };
    auto column = [&](const char* name) { return wrapped(name) + " " + op + " ?"; };
    std::vector<std::string> conditions;
    if (scope & 2) conditions.push_back(column("pinYinName"));
    if (scope & 1) conditions.push_back(column("name"));
    if (scope & 4) conditions.push_back(column("jianPinName"));
    if (scope & 8) conditions.push_back(column("email"));
    if (scope & 16) {
        conditions.push_back("rid IN (SELECT DISTINCT belongToRID FROM " + BadKeyValue::tableName() +
                             " WHERE flag = " + kFurtherAddressFlag + " AND " + column("value") + ")");
    }
    return conditions;
}

}  // namespace

std::vector<std::string> ContactSearchConditions(int32_t scope, int32_t compareOption) {
    return searchConditions(scope, compareOption, false);
}

std::string ContactSearchValue(const std::string& keyword, int32_t compareOption) {
    switch (compareOption) {
        case 1: return "%" + contactQueryLower(keyword) + "%";
        case 3: return contactQueryLower(keyword);
        case 4: return keyword;
        default: return "%" + keyword + "%";
    }
}

ContactModule::Contacts ContactModule::findContactsWithEmailInFolders(const std::string& email,
                                                                      const Folders& folders,
                                                                      bool includeExtendEmail, int32_t limit,
                                                                      const std::shared_ptr<Account>& account) {
    Contacts found;
    auto database = databaseOf(account);
    if (!database || folders.empty()) return found;
    std::string sql = "SELECT * FROM " + Contact::tableName() + " WHERE" + folderFilter(folders.size()) + " AND ";
    sql += includeExtendEmail ? "(email = ? OR (rid IN (SELECT DISTINCT belongToRID FROM " + BadKeyValue::tableName() +
                                    " WHERE flag = " + kFurtherAddressFlag + " AND value = ?)))"
                              : std::string("email = ?");
    if (limit > 0) sql += " LIMIT " + std::to_string(limit);
    database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto query = gem::SQLQuery::prepare(c, sql, false);
        if (!query) return;
        for (const auto& folder : folders) query->bind(folder ? folder->rid() : uint64_t{0});
        query->bind(email);
        if (includeExtendEmail) query->bind(email);
        found = contactsOf(query);
    });
    return found;
}

std::shared_ptr<Contact> ContactModule::findContactWithEmailInFolders(const std::string& email,
                                                                      const Folders& folders, bool includeExtendEmail,
                                                                      const std::shared_ptr<Account>& account) {
    auto found = findContactsWithEmailInFolders(email, folders, includeExtendEmail, 1, account);
    return found.empty() ? nullptr : found.front();
}

std::shared_ptr<Contact> ContactModule::findContactWithEmailInFolder(const std::string& email,
                                                                     const std::shared_ptr<Folder>& folder,
                                                                     bool includeExtendEmail,
                                                                     const std::shared_ptr<Account>& account) {
    return folder ? findContactWithEmailInFolders(email, {folder}, includeExtendEmail, account) : nullptr;
}

std::shared_ptr<Contact> ContactModule::findContactWithItemIDInFolders(const std::string& itemID,
                                                                       const Folders& folders,
                                                                       const std::shared_ptr<Account>& account) {
    std::shared_ptr<Contact> found;
    auto database = databaseOf(account);
    if (!database || folders.empty()) return found;
    const std::string sql = "SELECT * FROM " + Contact::tableName() + " WHERE itemID = ? AND" +
                            folderFilter(folders.size());
    database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto query = gem::SQLQuery::prepare(c, sql, false);
        if (!query) return;
        query->bind(itemID);
        for (const auto& folder : folders) query->bind(folder ? folder->rid() : uint64_t{0});
        if (query->next()) found = Contact::objectFromQuery(query, 0, true);
    });
    return found;
}

std::shared_ptr<Contact> ContactModule::findContactWithItemIDInFolder(const std::string& itemID,
                                                                      const std::shared_ptr<Folder>& folder,
                                                                      const std::shared_ptr<Account>& account) {
    return folder ? findContactWithItemIDInFolders(itemID, {folder}, account) : nullptr;
}

std::shared_ptr<Contact> ContactModule::findContactWithItemID(const std::string& itemID,
                                                              const std::shared_ptr<Account>& account) {
    std::shared_ptr<Contact> found;
    auto database = databaseOf(account);
    if (!database) return found;
    database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto query = Contact::queryWithCondition("ItemID = ?", c);
        if (!query) return;
        query->bind(itemID);
        if (query->next()) found = Contact::objectFromQuery(query, 0, true);
    });
    return found;
}

std::shared_ptr<Contact> ContactModule::findContactWithRid(int64_t rid, const std::shared_ptr<Account>& account) {
    std::shared_ptr<Contact> found;
    auto database = databaseOf(account);
    if (!database) return found;
    database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        found = Contact::objectWithRID(static_cast<uint64_t>(rid), c);
    });
    return found;
}

ContactModule::Contacts ContactModule::findContactsInFolder(const std::shared_ptr<Folder>& folder,
                                                            const std::shared_ptr<Account>& account) {
    return findContactsWithFlatInFolder(folder, false, account);
}

ContactModule::Contacts ContactModule::findContactsWithFlatInFolder(const std::shared_ptr<Folder>& folder, bool flat,
                                                                    const std::shared_ptr<Account>& account) {
    return folder ? findContactsWithFlatInFolders({folder}, flat, account) : Contacts{};
}

ContactModule::Contacts ContactModule::findContactsInFolders(const Folders& folders,
                                                             const std::shared_ptr<Account>& account) {
    return findContactsWithFlatInFolders(folders, false, account);
}

ContactModule::Contacts ContactModule::findContactsWithFlatInFolders(const Folders& folders, bool flat,
                                                                     const std::shared_ptr<Account>& account) {
    Contacts found;
    auto database = databaseOf(account);
    if (!database || folders.empty()) return found;
    const std::string sql = "SELECT * FROM " + Contact::tableName() + " WHERE" + folderFilter(folders.size());
    const std::string fieldsSql = "SELECT * FROM " + BadKeyValue::tableName() + " WHERE belongToRID = ?";
    database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto query = gem::SQLQuery::prepare(c, sql, false);
        if (!query) return;
        for (const auto& folder : folders) query->bind(folder ? folder->rid() : uint64_t{0});
        const auto rows = contactsOf(query);
        if (!flat) {
            found = rows;
            return;
        }
        for (const auto& row : rows) {
            auto fields = gem::SQLQuery::prepare(c, fieldsSql, true);
            if (fields) {
                fields->bind(row->rid());
                for (const auto& field : BadKeyValue::objectsFromQuery(fields)) {
                    if (field->flag() != 1) continue;
                    auto copy = row->mutableCopy();
                    copy->setEmail(field->value());
                    found.push_back(copy);
                }
            }
            found.push_back(row);
        }
    });
    return found;
}

std::vector<std::shared_ptr<BadKeyValue>> ContactModule::findExtendList(const std::shared_ptr<Contact>& contact,
                                                                        const std::shared_ptr<Account>& account) {
    std::vector<std::shared_ptr<BadKeyValue>> found;
    auto database = databaseOf(account);
    if (!database || !contact) return found;
    database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto query = BadKeyValue::queryWithCondition("belongToRID = ?", c);
        if (!query) return;
        query->bind(contact->rid());
        found = BadKeyValue::objectsFromQuery(query);
    });
    return found;
}

ContactModule::Contacts ContactModule::findContactsInAttendees(const std::string& keyword,
                                                               const std::shared_ptr<Account>& account) {
    return findContactsInAttendeesWithCompareOption(keyword, 1, 0, account);
}

ContactModule::Contacts ContactModule::findContactsInAttendeesWithLimit(const std::string& keyword, int32_t limit,
                                                                        const std::shared_ptr<Account>& account) {
    return findContactsInAttendeesWithCompareOption(keyword, 1, limit, account);
}

ContactModule::Contacts ContactModule::findContactsInAttendeesWithCompareOption(
    const std::string& keyword, int32_t compareOption, int32_t limit, const std::shared_ptr<Account>& account) {
    Contacts found;
    auto database = databaseOf(account);
    if (!database) return found;
    const std::string op = compareOperator(compareOption);
    const bool lower = comparesLowered(compareOption);
    std::string sql = "SELECT * FROM " + Attendee::tableName() + " WHERE ";
    bool firstColumn = true;
    for (const char* column : {"name", "email", "pinYinName", "jianPinName"}) {
        if (!firstColumn) sql += " OR ";
        firstColumn = false;
        sql += (lower ? "LOWER(" + std::string(column) + ")" : std::string(column)) + " " + op + " ?";
    }
    if (limit > 0) sql += " LIMIT " + std::to_string(limit);
    const std::string value = ContactSearchValue(keyword, compareOption);
    database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto query = gem::SQLQuery::prepare(c, sql, false);
        if (!query) return;
        for (int i = 0; i < 4; ++i) query->bind(value);
        std::set<std::string> seen;
        for (const auto& attendee : Attendee::objectsFromQuery(query)) {
            if (!seen.insert(attendee->email()).second) continue;
            auto contact = std::make_shared<MutableContact>();
            contact->setEmail(attendee->email());
            contact->setName(attendee->name());
            contact->setPinYinName(attendee->pinYinName());
            contact->setJianPinName(attendee->jianPinName());
            contact->setDisplayName(attendee->name().empty() ? attendee->email() : attendee->name());
            found.push_back(contact);
        }
    });
    return found;
}

ContactModule::CancelPtr ContactModule::searchLocalContacts(const std::string& keyword, int32_t scope,
                                                           const std::vector<int32_t>& folderTypes, int32_t offset,
                                                           int32_t length, bool flat,
                                                           const std::shared_ptr<Account>& account,
                                                           std::function<void(const Contacts&)> success,
                                                           Failure failure) {
    return searchLocalContactsWithCompareOption(keyword, 1, scope, folderTypes, offset, length, flat, account,
                                                std::move(success), std::move(failure));
}

ContactModule::CancelPtr ContactModule::searchLocalContactsWithCompareOption(
    const std::string& keyword, int32_t compareOption, int32_t scope, const std::vector<int32_t>& folderTypes,
    int32_t, int32_t, bool, const std::shared_ptr<Account>& account, std::function<void(const Contacts&)> success,
    Failure failure) {
    const auto start = std::chrono::steady_clock::now();
    return queryLocalContacts(
        keyword, compareOption, scope, folderTypes, account,
        [start, success = std::move(success)](const Contacts& rows) {
            ContactSearchEngine::ReportCost("SearchLocalMail", start);
            if (success) success(rows);
        },
        std::move(failure));
}

ContactModule::CancelPtr ContactModule::queryLocalContacts(const std::string& keyword, int32_t compareOption,
                                                          int32_t scope, const std::vector<int32_t>& folderTypes,
                                                          const std::shared_ptr<Account>& account,
                                                          std::function<void(const Contacts&)> success,
                                                          Failure failure) {
    auto handle = std::make_shared<Cancelable>();
    auto database = databaseOf(account);
    auto answer = [handle, success = std::move(success)](Contacts rows) {
        postToMain([handle, success, rows = std::move(rows)] {
            if (!handle->isCancel() && success) success(rows);
        });
    };
    if (!database) {
        postToMain([handle, failure] {
            if (!handle->isCancel() && failure) failure(std::make_shared<Error>(1, "", false));
        });
        return handle;
    }
    const bool matchable = compareOption == 1 && contact_keyword_index::Matchable(contactQueryLower(keyword));
    const bool read = database->executeRead([keyword, compareOption, scope, matchable, folderTypes, answer](
                                                const std::shared_ptr<gem::ReadConnection>& c) {
        // One state of the tables for the folders, the keyword copy's stamp
        // and the rows read.
        const contact_keyword_index::ReadTransaction transaction(c->handle());
        const auto folders = GetFoldersWithTypes(c, folderTypes);
        if (folders.empty()) return answer({});
        const bool copyable = matchable && (scope & contact_keyword_index::kIndexedScope);
        if (copyable) {
            std::vector<uint64_t> folderRIDs;
            for (const auto& folder : folders) folderRIDs.push_back(folder->rid());
            int64_t stamp = 0;
            if (auto rids = contact_keyword_index::Find(c, folderRIDs, contactQueryLower(keyword), scope, &stamp)) {
                return answer(contactsWithRIDsShared(c, *rids, stamp));
            }
        }
        const bool matching = matchable && haveKeywordMatch(c->handle());
        const auto conditions =
            matching ? keywordMatchConditions(scope) : searchConditions(scope, compareOption, true);
        const std::string value = matching ? contactQueryLower(keyword) : ContactSearchValue(keyword, compareOption);
        // The keyword conditions are tried on every row of the searched
        // folders, which usually hold most of the table; through the folder
        // index each of those rows would cost a look-up of its own in the
        // table, and SQLite takes that index whenever it has no statistics
        // of the table yet. Reading the table in order costs less, and at
        // most one pass over it when the folders are small.
        std::string sql = "SELECT * FROM " + Contact::tableName() + " WHERE" +
                          folderFilter(folders.size(), !conditions.empty());
        if (!conditions.empty()) {
            sql += " AND (";
            for (size_t i = 0; i < conditions.size(); ++i) sql += (i ? " OR " : "") + conditions[i];
            sql += ")";
        }
        auto query = gem::SQLQuery::prepare(c, sql, true);
        if (!query) return answer({});
        for (const auto& folder : folders) query->bind(folder->rid());
        for (size_t i = 0; i < conditions.size(); ++i) query->bind(value);
        answer(contactsOf(query));
        // Once answered: the next search of this state finds the copy.
        if (copyable) contact_keyword_index::Refresh(c);
    });
    if (!read) answer({});
    return handle;
}

}  // namespace wan
