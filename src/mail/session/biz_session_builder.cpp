/*
 * Builds calendar and important conversations and keeps the aggregate row of each kind up to date.
 * A calendar batch writes its conversations first; `RebuildParent` then finds or makes the
 * aggregate, reads its children and merges the first of them into it. The two levels communicate
 * through `bizUpdated`: a calendar build sets it on a new conversation or a changed business key,
 * and `Refresh` clears it once the aggregate has taken the change in.
 */
#include "src/mail/session/biz_session_builder.h"

#include "ZorvelSDK-Depends/common/util/date_clock.h"
#include "ZorvelSDK-Depends/common/util/uuid.h"
#include "attendee.h"
#include "driver/util/log_line.h"
#include "session_folder_relation.h"
#include "src/mail/draft/localized_text.h"
#include "src/mail/session/session_util.h"
#include "src/mail_common/folder/folder_queries.h"

namespace wan {

namespace {

constexpr int32_t kInboxFolderType = 0;
constexpr int32_t kSentFolderType = 4;
constexpr int32_t kCalendarKind = 1;
constexpr int32_t kImportantKind = 3;
constexpr const char* kImportantParentID = "FAKE_PARENT_SESSION_ID";

}  // namespace

// ---- calendar conversations

std::vector<std::shared_ptr<Mail>> CalendarSessionBuilder::MailsForBizFields(
    const std::shared_ptr<gem::Connection>& connection, const std::string& sessionID) {
    std::vector<std::shared_ptr<Mail>> mails;
    for (auto& mail : MailsOfSession(connection, sessionID)) {
        // Without this test the user's own reply could supply the business fields in place of the
        // invitation. Mails of other kinds stay in the list, so `BuildSession` must still check
        // the kind.
        if (mail->bizType() == kCalendarKind && FolderTypeOfMail(connection, *mail) == kSentFolderType) continue;
        mails.push_back(std::move(mail));
    }
    return mails;
}

// Works in two passes: the business fields come from the newest calendar mail outside the sent
// folder, then read state, date and folders from all live mails. The aggregate is fetched first
// because the row stores its session id.
void CalendarSessionBuilder::BuildSession(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                          const std::string& sessionID, int32_t) {
    LogSessionBuild("try to rebuild calendar session %s", LogSafeText(sessionID).c_str());
    auto parent = BizSessionBuilder::GetParentSession(connection, kCalendarKind);
    auto existing = SessionUtil::sessionWithSessionID(connection, sessionID);
    std::shared_ptr<MutableSession> row;
    if (existing) {
        row = existing->mutableCopy();
    } else {
        row = std::make_shared<MutableSession>(connection->getContext());
        row->setSessionID(sessionID);
        // A new calendar conversation is news to its aggregate.
        row->setBizUpdated(true);
        LogSessionBuild("%s", "session not found, create a new session");
    }
    row->setBizType(kCalendarKind);
    row->setParentSessionID(parent ? parent->sessionID() : std::string());

    std::shared_ptr<Mail> bizMail;
    for (const auto& mail : MailsForBizFields(connection, sessionID)) {
        if (mail->bizType() == kCalendarKind) {
            bizMail = mail;
            break;
        }
    }
    if (bizMail) {
        // A new conversation compares against an empty key. With "A" stored and "B" in the mail
        // the conversation is marked as changed; with "A" in both, the mark keeps the value it
        // had.
        const std::string storedKey = existing ? existing->bizKey() : std::string();
        if (bizMail->bizKey() != storedKey) row->setBizUpdated(true);
        LogInfo("CalendarSessionBuilder", "rebuild", "", "update conversation(%s) with mail(%s) bizKey:%s",
                LogSafeText(row->sessionID()).c_str(), LogSafeText(bizMail->itemID()).c_str(),
                LogSafeText(bizMail->bizKey()).c_str());
        SessionUtil::copyLastMailFields(*row, *bizMail);
    }

    // The full list is needed here: the sent calendar mails left out above still count for read
    // state, date and folders.
    const auto mails = MailsOfSession(connection, sessionID);
    // Starting from "not empty" makes a conversation without mails unread; otherwise a single
    // unread mail is enough to make the whole conversation unread.
    bool isRead = !mails.empty();
    std::set<int64_t> folders;
    for (const auto& mail : mails) {
        isRead = isRead && mail->isRead();
        folders.insert(static_cast<int64_t>(mail->folderRID()));
    }
    row->setIsRead(isRead);
    // Set after `copyLastMailFields` so that this date stands. It is the newest mail's date, even
    // when that mail is the user's own reply.
    if (!mails.empty()) row->setSendDate(mails.front()->sendDate());
    if (existing) {
        row->updateObject(connection);
    } else {
        row->insertObject(connection);
    }
    const auto rid = static_cast<int64_t>(row->rid());
    RebuildFolderRelations(connection, rid, folders);
    // A conversation without live mails goes; its relations went just now.
    if (mails.empty()) row->deleteObject(connection);
}

void CalendarSessionBuilder::BuildSessions(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                           const std::set<std::string>& sessionIDs, int32_t actions) {
    // The conversations must be written first, since the aggregate refresh reads their stored
    // marks and dates.
    SessionBuilder::BuildSessions(connection, sessionIDs, actions);
    BizSessionBuilder::RebuildParent(kCalendarKind, connection);
}

// ---- important conversations

void ImportantSessionBuilder::BuildSession(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                           const std::string& sessionID, int32_t actions) {
    // The normal build has to run first: it sets the business type to 0, which would undo the kind
    // written below.
    NormalSessionBuilder::BuildSession(connection, sessionID, actions);
    auto row = SessionUtil::sessionWithSessionID(connection, sessionID);
    // The normal build leaves no row when the conversation has no mails, so there is nothing to
    // mark.
    if (!row) return;
    // The result is not used; the call makes sure the aggregate row exists.
    BizSessionBuilder::GetParentSession(connection, kImportantKind);
    auto copy = row->mutableCopy();
    copy->setBizType(kImportantKind);
    copy->setSortIndex(1);
    copy->updateObject(connection);
}

// ---- aggregate rows

std::shared_ptr<Session> BizSessionBuilder::GetParentSession(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                                             int32_t kind) {
    // Looking up a row may insert one, hence the read-write connection. The answer can be null for
    // a kind that has no aggregate.
    if (auto found = SessionUtil::parentSessionWithBizType(connection, kind)) return found;
    return CreateParentSession(connection, kind);
}

std::shared_ptr<Session> BizSessionBuilder::CreateParentSession(
    const std::shared_ptr<gem::ReadWriteConnection>& connection, int32_t kind) {
    if (kind != kCalendarKind && kind != kImportantKind) return nullptr;
    auto context = connection->getContext();
    auto row = std::make_shared<MutableSession>(context);
    row->setBizType(kind);
    // The id is random, so the aggregate is found again by its kind, while children refer to it by
    // this stored id.
    row->setSessionID(zorvel::random_uuid());
    row->setParentSessionID(kind == kCalendarKind ? std::string() : std::string(kImportantParentID));
    row->setSortIndex(1);
    auto sender = std::make_shared<MutableAttendee>();
    sender->setEmail(std::string());
    sender->setName(LocalizedText(kind == kCalendarKind ? "calendar helper" : "important mails"));
    row->setSenders({sender});
    // The insert comes before the relation, which stores the row's rid. Without an inbox folder
    // the aggregate is still made, just without a relation.
    row->insertObject(connection);
    if (auto inbox = GetFolderWithType(connection, kInboxFolderType)) {
        auto relation = std::make_shared<MutableSessionFolderRelation>(context);
        relation->setFolderRid(static_cast<int64_t>(inbox->rid()));
        relation->setSessionRid(static_cast<int64_t>(row->rid()));
        relation->insertObject(connection);
    }
    return row;
}

std::shared_ptr<BizSessionBuilder> BizSessionBuilder::Create(int32_t kind) {
    if (kind == kImportantKind) return std::make_shared<ImportantBizSessionBuilder>();
    return std::make_shared<CalendarBizSessionBuilder>();
}

void BizSessionBuilder::RebuildParent(int32_t kind, const std::shared_ptr<gem::ReadWriteConnection>& connection) {
    auto parent = GetParentSession(connection, kind);
    if (!parent) return;
    Create(kind)->BuildSession(connection, parent->sessionID());
}

// Compares the children with the aggregate as stored and collects the changes in the copy `p`,
// which is written once at the end. The children's cleared marks are written along the way.
void BizSessionBuilder::Refresh(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                const std::string& parentSessionID, void (*markTaken)(MutableSession& parent)) {
    auto parent = SessionUtil::sessionWithSessionID(connection, parentSessionID);
    if (!parent) return;
    const auto children = SessionUtil::sessionsWithParentSessionID(connection, parent->sessionID());
    // An aggregate without children is left as it is, neither emptied nor deleted.
    if (children.empty()) return;
    auto p = parent->mutableCopy();
    bool taken = false;
    // With the aggregate dated 100, a marked child dated 120 is taken and loses its mark, while a
    // marked child dated 90 is skipped. `parent` does not change during the loop, so several
    // children can be taken in one refresh.
    for (const auto& child : children) {
        // Only a change newer than the aggregate's own date is news; an
        // older one keeps its mark for a later build.
        if (!child->bizUpdated() || child->sendDate() <= parent->sendDate()) continue;
        auto copy = child->mutableCopy();
        copy->setBizUpdated(false);
        copy->updateObject(connection);
        taken = true;
    }
    // The first child is merged even when no change was taken. `markTaken` runs afterwards so that
    // the values it sets are not overwritten by the merge.
    SessionUtil::mergeChildSession(*p, *children.front());
    if (taken) markTaken(*p);
    // Kept in the builder for further calls on the same object; `RebuildParent` creates a new
    // builder each time and so looks the folder up again.
    if (!inbox_) inbox_ = GetFolderWithType(connection, kInboxFolderType);
    if (inbox_) {
        const auto inboxRid = static_cast<int64_t>(inbox_->rid());
        // Pulls the aggregate's existing relations back to the inbox, whatever folders its
        // children are in.
        for (const auto& relation : SessionUtil::folderRelationsOfSession(connection, static_cast<int64_t>(p->rid()))) {
            auto copy = relation->mutableCopy();
            if (copy->folderRid() != inboxRid) copy->setFolderRid(inboxRid);
            copy->updateObject(connection);
        }
    }
    p->updateObject(connection);
}

void CalendarBizSessionBuilder::BuildSession(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                             const std::string& parentSessionID) {
    // The lambda must not capture anything, because `markTaken` is a plain function pointer. The
    // aggregate gets the current time, not the child's date, and later refreshes compare the
    // children with that stored date.
    Refresh(connection, parentSessionID,
            [](MutableSession& parent) { parent.setSendDate(zorvel::date::now_time_interval()); });
}

void ImportantBizSessionBuilder::BuildSession(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                              const std::string& parentSessionID) {
    Refresh(connection, parentSessionID, [](MutableSession& parent) { parent.setSortIndex(1); });
}

}  // namespace wan
