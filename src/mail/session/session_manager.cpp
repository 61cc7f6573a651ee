/*
 * Sorts changed mails by conversation id into sets and runs the builder of the matching kind over
 * each set that isn't empty. RebuildSessions is the entry and hands over to an installed
 * replacement or to RebuildWithBuilders. Routing depends on the mail's folder type and business
 * type and, while the calendar helper is on, on whether the conversation holds a live calendar
 * mail. One mutex guards both the replacement and the folder type cache, so no method may call
 * FolderTypeOfMail while holding it.
 */
#include "src/mail/session/session_manager.h"

#include <set>
#include <utility>

#include "ZorvelSDK-Depends/common/util/singleton.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "mail.h"
#include "session.h"
#include "src/mail/service/sdk_config_data.h"
#include "src/mail/session/biz_session_builder.h"
#include "src/mail/session/session_builder.h"

namespace wan {

namespace {

constexpr int32_t kNormalKind = 0;
constexpr int32_t kSessionManagerCalendarKind = 1;
constexpr int32_t kSessionManagerImportantKind = 3;
constexpr int32_t kSessionManagerSentFolderType = 4;

}  // namespace

void SessionManager::RebuildSessions(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                     const std::vector<std::shared_ptr<Mail>>& mails, int32_t mask) {
    std::shared_ptr<const Rebuilder> rebuilder;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Only the pointer is copied under the lock. The rebuild runs after release because it
        // takes this non-recursive mutex again in FolderTypeOfMail, and the copy keeps the
        // function alive if SetRebuilder swaps it meanwhile.
        rebuilder = rebuilder_;
    }
    if (rebuilder && *rebuilder) return (*rebuilder)(connection, mails, mask);
    RebuildWithBuilders(connection, mails, mask);
}

void SessionManager::RebuildWithBuilders(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                         const std::vector<std::shared_ptr<Mail>>& mails, int32_t mask) {
    if (!connection) return;
    // Sets: a conversation touched by many mails is built once per kind.
    std::set<std::string> normal;
    std::set<std::string> calendar;
    std::set<std::string> important;  // nothing routes here: no rule says which mails are important
    const bool helper = zorvel::Singleton<SDKConfigData>::sharedInstance()->calendarHelper();
    std::shared_ptr<Session> calendarParent;
    for (const auto& mail : mails) {
        if (!mail || mail->sessionID().empty()) continue;
        const std::string& id = mail->sessionID();
        const int32_t type = FolderTypeOfMail(connection, *mail);
        // This route ignores the helper setting; with the helper off, Create still answers the
        // calendar kind with a normal builder. A calendar mail in the sent folder doesn't count as
        // an invitation here and is routed by the tests below.
        if (type != kSessionManagerSentFolderType && mail->bizType() == kSessionManagerCalendarKind) {
            calendar.insert(id);
        } else if (helper) {
            // The aggregate is made on first need, so a helper that is on
            // always has its entry in the list.
            if (!calendarParent) calendarParent = BizSessionBuilder::GetParentSession(connection, kSessionManagerCalendarKind);
            // An id can end up in both sets. If its calendar mail lies in a folder of type 3, the
            // branch above adds it to calendar, while an ordinary mail of the same conversation
            // finds no live calendar mail and adds it to normal. It is then built twice, normal
            // first.
            if (calendarParent && HasLiveBizMail(connection, id, *calendarParent)) {
                calendar.insert(id);
            } else {
                normal.insert(id);
            }
        } else {
            normal.insert(id);
        }
    }
    if (!normal.empty()) {
        // One builder serves the whole set, so a folder type read for one conversation is reused
        // for the next.
        auto builder = SessionBuilder::Create(kNormalKind);
        for (const auto& id : normal) builder->BuildSession(connection, id, mask);
    }
    if (!calendar.empty()) SessionBuilder::Create(kSessionManagerCalendarKind)->BuildSessions(connection, calendar, mask);
    if (!important.empty()) SessionBuilder::Create(kSessionManagerImportantKind)->BuildSessions(connection, important, mask);
}

void SessionManager::SetRebuilder(Rebuilder rebuilder) {
    // An empty function becomes a null pointer, which RebuildSessions takes as the sign to use the
    // builders.
    auto next = rebuilder ? std::make_shared<const Rebuilder>(std::move(rebuilder)) : nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    rebuilder_ = std::move(next);
}

int32_t SessionManager::FolderTypeOfMail(const std::shared_ptr<gem::Connection>& connection, const Mail& mail) {
    // The lock is held over the folder read: it is one indexed row, and a
    // second database's queue waiting that long costs less than two reads.
    auto database = connection ? connection->getContext() : nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    auto& entry = folderTypes_[database ? database->name() : std::string()];
    // Compares ownership, not addresses: this works even after the old database has been
    // destroyed, and a new one at a reused address still counts as different. A fresh entry owns
    // nothing, so the first real database also takes the branch below.
    const bool same = !entry.database.owner_before(database) && !database.owner_before(entry.database);
    if (!same) {
        entry.database = database;
        entry.types.clear();
    }
    return LookUpFolderType(connection, mail, entry.types);
}

bool SessionManager::HasLiveBizMail(const std::shared_ptr<gem::Connection>& connection, const std::string& sessionID,
                                    const Session& parent) {
    auto query = Mail::queryWithCondition("bizType = ? and sessionId = ?", connection);
    if (!query) return false;
    query->bind(parent.bizType());
    query->bind(sessionID);
    for (const auto& mail : Mail::objectsFromQuery(query)) {
        const int32_t type = FolderTypeOfMail(connection, *mail);
        // Stricter than IsLiveFolderType by the sent folder, in line with the routing test: a
        // calendar mail found only in sent doesn't make the conversation a calendar one.
        if (type != -1 && type != 3 && type != kSessionManagerSentFolderType && type != 5 && type != 7) return true;
    }
    return false;
}

}  // namespace wan
