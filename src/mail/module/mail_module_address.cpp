// The two local address searches behind recipient completion. Both read the
// user's database only, on one of its read queues, and deliver on "main".
// A cancel before the job or before the delivery turns the answer into the
// failure with code 0; without a database the search fails with 300.
#include <utility>

#include "account.h"
#include "attendee.h"
#include "driver/util/log_line.h"
#include "gem/context.h"
#include "src/mail/module/mail_module.h"
#include "src/mail/module/module_answer.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

namespace {

constexpr const char* kCompanyNameTable = "CompanyName";

ErrorPtr cancelled() { return std::make_shared<Error>(0, "", true); }

// Runs `search` on a read connection unless the handle is cancelled first,
// then hands its result to `deliver` on "main", unless cancelled meanwhile.
template <class Result, class Search, class Deliver>
std::shared_ptr<zorvel_gen::ICancel> runSearch(const std::shared_ptr<gem::Context>& db, const std::string& keyword,
                                               Search search, Deliver deliver, MailFailure failure) {
    // Each path returns this handle, even the early failure, so the caller can hold it without
    // checking for null.
    auto handle = std::make_shared<Cancelable>();
    // No success function goes in: this object carries the failure and the answered state, while
    // the rows travel through `deliver`.
    auto answer = ModuleAnswer::Make(nullptr, std::move(failure));
    if (!db) {
        answer->Fail(ModuleAnswer::kFailedCode, "");
        return handle;
    }
    // The job runs after this call may have returned, so it captures copies of the search, the
    // keyword and the shared pointers instead of references.
    const bool queued = db->executeRead([=](const std::shared_ptr<gem::ReadConnection>& connection) {
        if (handle->isCancel()) {
            LogDebug(MailModule::kModule, "search", "", "attendee seach %s is canceled", keyword.c_str());
            answer->Fail(cancelled());
            return;
        }
        // The job lambda is not mutable, so `search` is called as a const object; a search that
        // changes its own captures would not compile.
        Result result = search(connection);
        postToMain([handle, answer, deliver, result = std::move(result)] {
            if (handle->isCancel()) {
                answer->Fail(cancelled());
                return;
            }
            // A failure reported earlier wins: the rows are then dropped, so the caller never gets
            // both outcomes.
            if (answer->answered()) return;
            answer->Succeed();
            deliver(result);
        });
    });
    if (!queued) answer->Fail(ModuleAnswer::kFailedCode, "");
    return handle;
}

// True only when a row comes back. A check that cannot be prepared counts as a missing table,
// which leaves the search with the attendees alone.
bool hasTable(const std::shared_ptr<gem::ReadConnection>& connection, const char* name) {
    auto query = gem::SQLQuery::prepare(connection, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?",
                                        false);
    if (!query) return false;
    query->bind(name);
    return query->next();
}

// One table's candidates, ranked by the length of the first of its columns
// (initials, full pinyin, address, name) that matches.
std::string rankedFrom(const std::string& table, bool limited) {
    // A lower priority is better, and the CASE stops at its first match. For "li", initials "zl"
    // miss and pinyin "zhangli" hits, so the row ranks 7 whatever its address length. The outer
    // SELECT is needed because SQLite takes no ORDER BY or LIMIT directly inside one arm of a
    // UNION.
    return "SELECT email, priority, updateTime FROM (SELECT email, CASE WHEN jianPinName LIKE ? THEN "
           "LENGTH(jianPinName) WHEN pinYinName LIKE ? THEN LENGTH(pinYinName) WHEN email LIKE ? THEN LENGTH(email) "
           "WHEN name LIKE ? THEN LENGTH(name) ELSE 9999 END AS priority, updateTime FROM " +
           table + " WHERE priority < 9999 ORDER BY priority ASC" + (limited ? " LIMIT ?" : "") + ")";
}

}  // namespace

std::shared_ptr<zorvel_gen::ICancel> MailModule::searchAttendees(
    const std::string& keyword, const std::shared_ptr<Account>& account, int32_t maxCount,
    std::function<void(const std::vector<std::shared_ptr<Attendee>>&)> success, MailFailure failure) {
    const std::string pattern = "%" + keyword + "%";
    // Captures by value only, since it runs later on the read queue. A `maxCount` of zero or less
    // means no limit.
    auto search = [pattern, maxCount](const std::shared_ptr<gem::ReadConnection>& connection) {
        std::string sql = "SELECT * FROM " + Attendee::tableName() +
                          " WHERE name LIKE ? OR email LIKE ? OR pinYinName LIKE ? OR jianPinName LIKE ? order by "
                          "updateTime desc";
        if (maxCount > 0) sql += " LIMIT ?";
        auto query = gem::SQLQuery::prepare(connection, sql, false);
        if (!query) return std::vector<std::shared_ptr<Attendee>>();
        for (int i = 0; i < 4; ++i) query->bind(pattern);
        // Bound under the same condition that added the placeholder, and after the four patterns,
        // because binding follows the order of the question marks.
        if (maxCount > 0) query->bind(int64_t{maxCount});
        return Attendee::objectsFromQuery(query);
    };
    auto deliver = [success](const std::vector<std::shared_ptr<Attendee>>& found) {
        if (success) success(found);
    };
    return runSearch<std::vector<std::shared_ptr<Attendee>>>(database(account), keyword, search, deliver,
                                                              std::move(failure));
}

// The unnamed string parameter has no effect on the search.
std::shared_ptr<zorvel_gen::ICancel> MailModule::searchEmails(
    const std::string& keyword, const std::shared_ptr<Account>& account, const std::string&, int32_t maxCount,
    const std::shared_ptr<zorvel_gen::StringListCallback>& done, MailFailure failure) {
    const std::string pattern = "%" + keyword + "%";
    auto search = [pattern, maxCount](const std::shared_ptr<gem::ReadConnection>& connection) {
        std::vector<std::string> emails;
        const bool limited = maxCount > 0;
        // The company directory's name cache joins the ranking once its
        // table is in the database.
        std::vector<std::string> tables = {Attendee::tableName()};
        // SQLite cannot prepare a statement that names a missing table, so without this test the
        // attendees would be lost as well.
        if (hasTable(connection, kCompanyNameTable)) tables.emplace_back(kCompanyNameTable);
        std::string from;
        for (const auto& table : tables) from += (from.empty() ? "" : " UNION ") + rankedFrom(table, limited);
        // UNION merges only rows equal in all three columns. An address held by both tables with
        // different ranks or times still arrives twice, and DISTINCT is there for that.
        const std::string sql = "SELECT DISTINCT u.email FROM (" + from +
                                ") AS u ORDER BY u.priority ASC, u.updateTime DESC" + (limited ? " LIMIT ?" : "");
        LogInfo(kModule, "searchEmails", "", "sql---->%s", sql.c_str());
        auto query = gem::SQLQuery::prepare(connection, sql, false);
        if (!query) return emails;
        // Binds in text order: four patterns and the inner limit for each table, then the outer
        // limit. Two tables with a limit take 5 + 5 + 1 = 11 values, without one 8.
        for (size_t t = 0; t < tables.size(); ++t) {
            for (int i = 0; i < 4; ++i) query->bind(pattern);
            if (limited) query->bind(int64_t{maxCount});
        }
        if (limited) query->bind(int64_t{maxCount});
        while (query->next()) emails.push_back(query->stringValueAtIndex(0));
        return emails;
    };
    auto deliver = [done](const std::vector<std::string>& emails) {
        if (done) done->call(emails);
    };
    return runSearch<std::vector<std::string>>(database(account), keyword, search, deliver, std::move(failure));
}

}  // namespace wan
