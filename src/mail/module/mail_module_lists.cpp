// The module's live lists: each chooses its filter, sort terms, window,
// bind function and statement maker, sets up one SQL-backed list and hands
// it to the caller, who owns it from then on. The module keeps none.
//
// Only row ids (numbers) are ever written into a condition's text; every
// value that comes from text is bound.
#include <set>
#include <utility>

#include "ZorvelSDK-Depends/common/util/singleton.h"
#include "account.h"
#include "gem/context.h"
#include "src/mail/module/mail_module.h"
#include "src/mail/service/list_sql_makers.h"
#include "src/mail/service/sdk_config_data.h"
#include "src/mail/tag/tags_globle_cache.h"
#include "src/mail_common/folder/folder_queries.h"
#include "src/skeleton/sdk/sdk_context.h"

namespace wan {

namespace {

// Builds the SQL-backed lists of conversations, mails and receivers that the views show, each from
// an account's database plus a folder, conversation, tag or set of rows. A public method picks the
// condition, sort and window, and makeList turns them into a list; where a plain condition is not
// enough, a statement maker goes along with it. Bound values travel as a Bind closure whose order
// must match the question marks in the condition. A missing database gives a null list throughout,
// so callers must test the result. The tag proxy model is the exception: it comes from a cache and
// not from makeList.
constexpr int32_t kRecentFolderType = 1;
constexpr int32_t kFlaggedFolderType = 2;
constexpr int32_t kUnreadFolderType = 11;
constexpr int64_t kPageWindow = 50;
constexpr int64_t kWholeList = -1;
constexpr const char* kByDate = "sendDate:0";
constexpr const char* kByDateThenIndex = "sendDate:0,sortIndex:0";
// The outer brackets matter: this text is appended after "... AND ", and AND binds tighter than
// OR. Without them, a folder's list would also take in mails with big attachments from every other
// folder.
constexpr const char* kWithAttachment = "(hasAttachment = 1 OR hasBigAttachment = 1)";

// A folder's conversations with the calendar helper on: normal and
// important ones, and the calendar ones without a parent but with a key.
constexpr const char* kHelperSessionCondition =
    "(bizType == 0 or bizType == 3 or (bizType == 1 and (parentSessionID = \"\" or parentSessionID is null) and "
    "(bizKey is not null and bizKey != \"\")))";
// With it off: every child conversation, and the normal and important ones.
constexpr const char* kPlainSessionCondition =
    "((parentSessionId is not null  and  parentSessionId != \"\") or bizType == 0 or bizType == 3)";

using Bind = acd::FilterSortSQLModelImp::BindFunction;

// The null test on the database lives here, which lets many callers pass database(account)
// straight in. The condition is handed to the list even when a maker is given, so a caller with
// both must keep the two in step.
template <class Row>
std::shared_ptr<acd::FilterSortSQLModel<Row, Row>> makeList(const std::shared_ptr<gem::Context>& db,
                                                            const std::string& condition, const std::string& sort,
                                                            int64_t window, Bind bind = nullptr,
                                                            std::shared_ptr<acd::SQLMaker> maker = nullptr) {
    if (!db) return nullptr;
    auto list = std::make_shared<acd::FilterSortSQLModel<Row, Row>>();
    list->setup(db, condition, sort, "", window, std::move(bind), nullptr, false, std::move(maker), acd::ACDVariant(),
                true);
    return list;
}

// The values are captured by copy because the closure outlives the method that made it. The fold
// binds from left to right, so the first value fills the first question mark.
template <class... Values>
Bind binding(Values... values) {
    return [values...](const std::shared_ptr<gem::SQLQuery>& query) { (query->bind(values), ...); };
}

// Writes the row ids as a comma-separated set and skips null rows: rows 4, null and 9 give "rid IN
// (4,9)". Plain numbers need no binding.
template <class Rows>
std::string rowsRidCondition(const Rows& rows) {
    std::string list;
    for (const auto& row : rows) {
        if (!row) continue;
        if (!list.empty()) list += ",";
        list += std::to_string(row->rid());
    }
    return "rid IN (" + list + ")";
}

// The folder type numbers above have their special meaning just for local folders. Both tests are
// needed, or a server folder that shares the number would be taken for the flagged or unread one.
bool isLocal(const std::shared_ptr<Folder>& folder, int32_t type) {
    return folder && folder->isLocalFolder() && folder->type() == type;
}

// A null folder gives 0, so folder lists can be set up without a separate null test.
int64_t ridOf(const std::shared_ptr<Folder>& folder) { return folder ? static_cast<int64_t>(folder->rid()) : 0; }

// Callers pass two scopes: condition with the isRead test, and kept, the wider one without it. For
// folder 7 these are "folderRID = 7 AND isRead = 0" and "folderRID = 7". No bind function is
// passed on, so all these texts must be complete, with no question marks.
std::shared_ptr<MailModule::MailList> unreadList(const std::shared_ptr<gem::Context>& db,
                                                 const std::string& condition, const std::string& kept,
                                                 int64_t window, const std::string& filter) {
    auto maker = std::make_shared<UnreadMailSQLMaker>(condition, kByDate);
    maker->keepCondition = kept;
    return makeList<Mail>(db, filter, kByDate, window, nullptr, maker);
}

}  // namespace

std::shared_ptr<MailModule::SessionList> MailModule::sessionSQLModel(const std::shared_ptr<Account>& account,
                                                                     const std::shared_ptr<Folder>& folder) {
    auto db = database(account);
    if (!db || !folder) return nullptr;
    // The setting is read once, when the list is made; a list already handed out keeps the
    // condition it was given.
    const bool helper = zorvel::Singleton<SDKConfigData>::sharedInstance()->calendarHelper();
    if (folder->isLocalFolder()) {
        switch (folder->type()) {
            case kFlaggedFolderType:
                if (helper) {
                    // The brackets make the flag test apply to both parent cases. A null parent
                    // needs its own test, since an equals comparison does not match null in SQL.
                    return makeList<Session>(db, "hasRedFlag = ? and (parentSessionID = ? or parentSessionID is null)",
                                             kByDateThenIndex, kPageWindow, binding(int64_t{1}, std::string()));
                }
                return makeList<Session>(db, "hasRedFlag = ?", kByDateThenIndex, kPageWindow, binding(int64_t{1}));
            case kRecentFolderType:
                return makeList<Session>(db, "lastVisitDate > ? and parentSessionID = ?", kByDateThenIndex,
                                         kPageWindow, binding(int64_t{0}, std::string()));
            default:
                // Local folders of any other type get the unfiltered list, sorted by date alone.
                return makeList<Session>(db, "", kByDate, kPageWindow);
        }
    }
    const std::string condition = helper ? kHelperSessionCondition : kPlainSessionCondition;
    // Membership of the folder is not part of the condition text: the row id goes to the maker,
    // while the same condition is given to both maker and list. Neither condition has a question
    // mark, hence the null bind function below.
    auto maker = std::make_shared<SessionInFolderSQLMaker>(Session::tableName(), condition, kByDateThenIndex,
                                                           ridOf(folder));
    return makeList<Session>(db, condition, kByDateThenIndex, kPageWindow, nullptr, maker);
}

std::shared_ptr<MailModule::SessionList> MailModule::bizSessionSQLModel(const std::shared_ptr<Account>& account,
                                                                        const std::shared_ptr<Session>& bizSession) {
    if (!bizSession) return nullptr;
    // Lists the child conversations, those that name this one as their parent, without the page
    // window.
    return makeList<Session>(database(account), "parentSessionID = ?", kByDate, kWholeList,
                             binding(bizSession->sessionID()));
}

std::shared_ptr<MailModule::MailList> MailModule::mailSQLModel(const std::shared_ptr<Account>& account,
                                                               const std::shared_ptr<Session>& session) {
    auto db = database(account);
    if (!db || !session) return nullptr;
    // Drafts, trash and outbox hold copies the conversation view leaves out.
    std::set<int64_t> excluded;
    // The call waits for the read to finish. That is why the closure may fill a local set by
    // reference, and why the set is complete when the condition text is built below.
    db->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        for (int32_t type : {3, 5, 7}) {
            // A folder the account does not have is skipped. The set also drops a row id found
            // twice.
            if (auto folder = GetFolderWithType(c, type)) excluded.insert(static_cast<int64_t>(folder->rid()));
        }
    });
    std::string list;
    // Row ids 12, 15 and 20 become "12,15,20"; the first one gets no comma in front.
    for (int64_t rid : excluded) list += (list.empty() ? "" : ",") + std::to_string(rid);
    return makeList<Mail>(db, "sessionID = ? and folderRid not in (" + list + ")", kByDate, kWholeList,
                          binding(session->sessionID()));
}

std::shared_ptr<MailModule::MailList> MailModule::mailSQLModelWithMail(const std::shared_ptr<Account>& account,
                                                                       const std::shared_ptr<Mail>& mail) {
    if (!mail) return nullptr;
    // A list of a single row, found by its row id, so no sort terms are needed.
    return makeList<Mail>(database(account), "rid = ?", "", kWholeList, binding(static_cast<int64_t>(mail->rid())));
}

std::shared_ptr<MailModule::MailList> MailModule::mailSQLModelWithFolder(const std::shared_ptr<Account>& account,
                                                                         const std::shared_ptr<Folder>& folder) {
    // The flagged folder holds no mails under its own row id; its content is chosen by the mails'
    // flag, whatever folder they lie in.
    if (isLocal(folder, kFlaggedFolderType)) {
        return makeList<Mail>(database(account), "flagType = ?", kByDate, kPageWindow, binding(int32_t{1}));
    }
    return makeList<Mail>(database(account), "folderRID = ?", kByDate, kPageWindow, binding(ridOf(folder)));
}

std::shared_ptr<MailModule::MailList> MailModule::unreadMailSQLModelWithFolder(
    const std::shared_ptr<Account>& account, const std::shared_ptr<Folder>& folder) {
    auto db = database(account);
    if (isLocal(folder, kFlaggedFolderType)) {
        return unreadList(db, "flagType = 1 AND isRead = 0", "flagType = 1", kPageWindow,
                          "flagType = 1 AND isRead = 0");
    }
    // The unread folder spans all folders, so the wider scope is "1=1", which is true for every
    // row. It is also the one case here that uses the whole list and not a page of 50.
    if (isLocal(folder, kUnreadFolderType)) return unreadList(db, "isRead = 0", "1=1", kWholeList, "isRead = 0");
    // The row id is written into the text and not bound, because the same piece goes into several
    // conditions and unreadList has no bind function.
    const std::string inFolder = "folderRID = " + std::to_string(ridOf(folder));
    const std::string condition = inFolder + " AND isRead = 0";
    return unreadList(db, condition, inFolder, kPageWindow, condition);
}

std::shared_ptr<MailModule::MailList> MailModule::attachmentMailSQLModelWithFolder(
    const std::shared_ptr<Account>& account, const std::shared_ptr<Folder>& folder) {
    auto db = database(account);
    const std::string with = kWithAttachment;
    if (isLocal(folder, kFlaggedFolderType)) {
        return makeList<Mail>(db, "flagType = ? AND " + with, kByDate, kPageWindow, binding(int32_t{1}));
    }
    // This folder needs both tests, unread and with attachment, and goes through unreadList; the
    // flagged and ordinary folders are plain bound lists.
    if (isLocal(folder, kUnreadFolderType)) {
        return unreadList(db, "isRead = 0 AND " + with, "1=1", kWholeList, "isRead = 0  AND " + with);
    }
    return makeList<Mail>(db, "folderRID = ? AND " + with, kByDate, kPageWindow, binding(ridOf(folder)));
}

std::shared_ptr<MailModule::ReceiverList> MailModule::mailReceiverSQLModel(const std::shared_ptr<Account>& account,
                                                                           const std::shared_ptr<Mail>& mail,
                                                                           int32_t status) {
    if (!mail) return nullptr;
    // The binding order follows the text: the mail's item id first, then the status, widened to 64
    // bits.
    return makeList<MailReceiver>(database(account), "mailId = ? and deliverStatus = ?", "", kWholeList,
                                  binding(mail->itemID(), int64_t{status}));
}

std::shared_ptr<MailModule::MailList> MailModule::mailSQLModelWithMails(const MailRows& mails,
                                                                        const std::shared_ptr<Account>& account) {
    // An empty selection gives no list at all, so the caller gets null and not an empty list. The
    // order of the given rows is not kept either: IN tests membership and no sort terms are
    // passed.
    if (mails.empty()) return nullptr;
    return makeList<Mail>(database(account), rowsRidCondition(mails), "", kWholeList);
}

std::shared_ptr<MailModule::SessionList> MailModule::sessionSQLModelWithSessions(
    const SessionRows& sessions, const std::shared_ptr<Account>& account) {
    if (sessions.empty()) return nullptr;
    return makeList<Session>(database(account), rowsRidCondition(sessions), "", kWholeList);
}

std::shared_ptr<MailModule::MailList> MailModule::unreadMailSQLModelForTag(const std::shared_ptr<Account>& account,
                                                                           const std::shared_ptr<Tag>& tag) {
    if (!tag) return nullptr;
    // The unread test and the tag value go to the maker alone; the list's own condition stays
    // empty.
    auto maker = std::make_shared<UnreadTagMailSQLMaker>("isRead = 0", kByDate, tag->tagValue());
    return makeList<Mail>(database(account), "", kByDate, kPageWindow, nullptr, maker);
}

std::shared_ptr<MailModule::MailList> MailModule::attachmentMailSQLModelForTag(const std::shared_ptr<Account>& account,
                                                                               const std::shared_ptr<Tag>& tag) {
    if (!tag) return nullptr;
    const std::string condition = "hasAttachment = 1 OR hasBigAttachment = 1";
    // The tag value is handed over as an argument and does not appear in the condition text, in
    // line with the rule that text is not written into conditions.
    auto maker = std::make_shared<MailTagSQLMaker>(Mail::tableName(), condition, kByDate, tag->tagValue());
    return makeList<Mail>(database(account), condition, kByDate, kPageWindow, nullptr, maker);
}

std::shared_ptr<MailModule::SessionList> MailModule::sessionSQLModelForTag(const std::shared_ptr<Account>& account,
                                                                           const std::shared_ptr<Tag>& tag) {
    if (!tag) return nullptr;
    // IFNULL turns a null parent into an empty one, so both forms count as top-level.
    // Conversations without mails are left out.
    const std::string condition = "IFNULL(parentSessionID, '') = '' AND mailCount > 0";
    auto maker = std::make_shared<MailTagSQLMaker>(Session::tableName(), condition, kByDate, tag->tagValue());
    return makeList<Session>(database(account), condition, kByDate, kPageWindow, nullptr, maker);
}

std::shared_ptr<MailModule::MailList> MailModule::mailSQLModelForTag(const std::shared_ptr<Account>& account,
                                                                     const std::shared_ptr<Tag>& tag) {
    if (!tag) return nullptr;
    // With no condition, the tag is the sole filter, so read and unread mails both appear.
    auto maker = std::make_shared<MailTagSQLMaker>(Mail::tableName(), "", kByDate, tag->tagValue());
    return makeList<Mail>(database(account), "", kByDate, kPageWindow, nullptr, maker);
}

std::shared_ptr<acd::ProxyModel> MailModule::getTagProxyModel(const std::shared_ptr<Account>& account) {
    // The account's one tag cache; none without its database.
    if (!database(account)) return nullptr;
    // The model belongs to the cache and is shared with its other users, unlike the lists above,
    // which are made anew for each call.
    auto cache = TagsGlobleCache::GetInstance(context_, account);
    return cache ? cache->proxyModel() : nullptr;
}

}  // namespace wan
