// The exact statements of the tag and unread list makers: the window and
// changed-rows texts, with and without listed rows and an anchor. A tag
// value is written as a literal with its quote doubled; the anchor's values
// are bound.
#include "src/mail/service/list_sql_makers.h"

#include <functional>

#include <gtest/gtest.h>

#include "tests/acd/list_model_fixtures.h"

namespace {

using acd::ACDVariant;

// Joins the described values in order, each followed by a space, so one string comparison covers
// count, order and content, and a mismatch prints both lists readably.
std::string printed(const std::vector<ACDVariant>& values) {
    std::string out;
    for (const auto& v : values) out += acd::test::describe(v) + " ";
    return out;
}

// Each case builds one statement through a maker and compares its text and its bound values
// separately. The comparison is exact, down to spaces and the order of ids.
TEST(ListSQLMakers, GoldenTexts) {
    const ACDVariant anchor = acd::test::row({{"sendDate", int64_t{1000}}, {"rid", int64_t{9}}});
    // One value per placeholder, in the order they stand in the SQL: sendDate for the strict
    // comparison, sendDate again for the tie, then rid to break the tie. Window and refresh
    // statements differ only in their operators, so both use this list.
    const std::vector<ACDVariant> anchorValues = {int64_t{1000}, int64_t{1000}, int64_t{9}};
    // Rids 5 and 9 of the changed 3, 5 and 9 are listed.
    const acd::LoadedRidMap listed = {{5, 1}, {9, 2}, {11, 3}};
    // Not empty, yet it shares no rid with the changed set, so the branch that keeps listed rows
    // has to disappear from the statement altogether.
    const acd::LoadedRidMap none = {{11, 3}};
    // The set sorts its ids, which is why the expected texts say 3,5,9 although they are written
    // here in another order.
    const std::set<int64_t> changed = {9, 3, 5};

    auto tagMails = std::make_shared<wan::MailTagSQLMaker>("Mail", "", "sendDate:0", "it's");
    auto tagSessions = std::make_shared<wan::MailTagSQLMaker>(
        "Session", "IFNULL(parentSessionID, '') = '' AND mailCount > 0", "sendDate:0", "it's");
    auto unread = std::make_shared<UnreadMailSQLMaker>("folderRID = 7 AND isRead = 0", "sendDate:0");
    // Stands in for the full condition on changed rows that are already listed: rows 5 and 9 need
    // only folderRID = 7, while row 3 must also be unread.
    unread->keepCondition = "folderRID = 7";
    // Has no keepCondition: for listed rows the expected text tests the tag alone and leaves out
    // isRead = 0.
    auto unreadTag = std::make_shared<UnreadTagMailSQLMaker>("isRead = 0", "sendDate:0", "it's");

    using Build = std::function<std::string(std::vector<ACDVariant>&)>;
    struct Case {
        const char* what;
        // Must be the same object that `build` captured, because the loop sets the listed rows on
        // this one before calling `build`.
        std::shared_ptr<acd::SQLMaker> maker;
        const acd::LoadedRidMap* listed;
        Build build;
        std::string sql;
        std::vector<ACDVariant> parameters;
    };
    // A limit of -1 yields a statement with no LIMIT clause. The anchor is held by pointer, so it
    // has to outlive the returned function.
    auto window = [](const std::shared_ptr<acd::SQLMaker>& m, int64_t limit, const ACDVariant* a) -> Build {
        return [m, limit, a](auto& p) { return m->windowSQL(nullptr, limit, a, p); };
    };
    // Holds `changed` by reference, which works because the set belongs to the test body and not
    // to this helper.
    auto refresh = [&](const std::shared_ptr<acd::SQLMaker>& m, const ACDVariant* a) -> Build {
        return [m, a, &changed](auto& p) { return m->refreshSQL(changed, nullptr, a, p); };
    };
    // At the anchor's sendDate of 1000, a window takes rids above 9 and a refresh takes rids up to
    // 9, so the two never claim the same row; a NULL sendDate falls to the window. In the unread
    // refreshes with listed rows, the anchor bound sits only in the second OR branch, so rows 5
    // and 9 are matched wherever they now sort.
    const std::vector<Case> cases = {
        {"mails of a tag, first window", tagMails, nullptr, window(tagMails, 50, nullptr),
         "SELECT T.rowid, * FROM [Mail] T JOIN [MailTagRelation] R ON R.mailRid = T.rid WHERE R.tagValue = 'it''s' "
         "GROUP BY T.rid ORDER BY T.sendDate DESC, T.rid LIMIT 50",
         {}},
        {"mails of a tag, no limit", tagMails, nullptr, window(tagMails, -1, nullptr),
         "SELECT T.rowid, * FROM [Mail] T JOIN [MailTagRelation] R ON R.mailRid = T.rid WHERE R.tagValue = 'it''s' "
         "GROUP BY T.rid ORDER BY T.sendDate DESC, T.rid",
         {}},
        {"conversations of a tag, after the anchor", tagSessions, nullptr, window(tagSessions, 50, &anchor),
         "SELECT T.rowid, * FROM [Session] T JOIN [SessionTagRelation] R ON R.sessionRid = T.rid WHERE R.tagValue = "
         "'it''s' AND (IFNULL(parentSessionID, '') = '' AND mailCount > 0) AND (((T.sendDate<? OR T.sendDate IS "
         "NULL)) OR (T.sendDate=? AND T.rid>?)) GROUP BY T.rid ORDER BY T.sendDate DESC, T.rid LIMIT 50",
         anchorValues},
        {"conversations of a tag, changed rows up to the anchor", tagSessions, &listed, refresh(tagSessions, &anchor),
         "SELECT T.rowid, * FROM [Session] T JOIN [SessionTagRelation] R ON T.rowid IN (3,5,9) AND R.sessionRid = "
         "T.rid WHERE R.tagValue = 'it''s' AND (IFNULL(parentSessionID, '') = '' AND mailCount > 0) AND "
         "((T.sendDate>?) OR (T.sendDate=? AND T.rid<=?)) GROUP BY T.rid ORDER BY T.sendDate DESC, T.rid",
         anchorValues},
        {"unread mails of folder 7, window after the anchor", unread, &listed, window(unread, 50, &anchor),
         "SELECT rowid, * FROM Mail WHERE (folderRID = 7 AND isRead = 0) AND (((Mail.sendDate<? OR Mail.sendDate IS "
         "NULL)) OR (Mail.sendDate=? AND Mail.rid>?)) ORDER BY sendDate DESC, rid LIMIT 50",
         anchorValues},
        {"unread mails of folder 7, two of three changed rows listed", unread, &listed, refresh(unread, &anchor),
         "SELECT rowid, * FROM Mail WHERE (rowid IN (5,9) AND folderRID = 7)  OR (rowid IN (3,5,9) AND (folderRID = 7 "
         "AND isRead = 0)) AND ((Mail.sendDate>?) OR (Mail.sendDate=? AND Mail.rid<=?)) ORDER BY sendDate DESC, rid",
         anchorValues},
        {"unread mails of folder 7, no changed row listed", unread, &none, refresh(unread, nullptr),
         "SELECT rowid, * FROM Mail WHERE rowid IN (3,5,9) AND (folderRID = 7 AND isRead = 0) ORDER BY sendDate DESC, "
         "rid",
         {}},
        {"unread mails of a tag, window after the anchor", unreadTag, &listed, window(unreadTag, 50, &anchor),
         "SELECT T.rowid, * FROM [Mail] T JOIN [MailTagRelation] R ON R.mailRid = T.rid WHERE R.tagValue = 'it''s' AND "
         "(isRead = 0) AND (((T.sendDate<? OR T.sendDate IS NULL)) OR (T.sendDate=? AND T.rid>?)) GROUP BY T.rid "
         "ORDER BY T.sendDate DESC, T.rid LIMIT 50",
         anchorValues},
        {"unread mails of a tag, two of three changed rows listed", unreadTag, &listed, refresh(unreadTag, &anchor),
         "SELECT T.rowid, * FROM [Mail] T JOIN [MailTagRelation] R ON (T.rowid IN (5,9) AND R.mailRid = T.rid AND "
         "R.tagValue='it''s') OR ( T.rowid IN (3,5,9) AND R.mailRid = T.rid AND R.tagValue = 'it''s' AND (isRead = 0) "
         "AND ((T.sendDate>?) OR (T.sendDate=? AND T.rid<=?))) GROUP BY T.rid ORDER BY T.sendDate DESC, T.rid",
         anchorValues},
        {"unread mails of a tag, no changed row listed", unreadTag, &none, refresh(unreadTag, nullptr),
         "SELECT T.rowid, * FROM [Mail] T JOIN [MailTagRelation] R ON  T.rowid IN (3,5,9) AND R.mailRid = T.rid AND "
         "R.tagValue = 'it''s' AND (isRead = 0) GROUP BY T.rid ORDER BY T.sendDate DESC, T.rid",
         {}},
    };
    for (const auto& c : cases) {
        // Makers are shared between cases, so the map is set each time, even to null; otherwise a
        // case would run with the listed rows of the one before it.
        c.maker->setLoadedRidMap(c.listed);
        std::vector<ACDVariant> parameters;
        // Building the statement also fills `parameters`, so this check has to come before the one
        // on the values.
        EXPECT_EQ(c.build(parameters), c.sql) << c.what;
        EXPECT_EQ(printed(parameters), printed(c.parameters)) << c.what;
    }
}

}  // namespace
