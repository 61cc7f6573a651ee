/*
 * Recomputes one conversation row from its live mails, newest first. `BuildSession` picks the mail
 * that represents the conversation, gathers flags, tags, folders and senders in one pass, and then
 * writes the row and its relations. The `actions` bits choose which groups of columns are
 * replaced, so the others keep their stored values; last mail, newest sent mail, business type and
 * priority are handled on every build. Sent mails the user also addressed to themselves are left
 * out of the count and passed over as last mail where possible.
 */
#include "src/mail/session/normal_session_builder.h"

#include <algorithm>
#include <set>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/common/util/singleton.h"
#include "attendee.h"
#include "driver/util/log_line.h"
#include "folder.h"
#include "gem/sql_query.h"
#include "session.h"
#include "session_tag_relation.h"
#include "src/mail/service/sdk_config_data.h"
#include "src/mail/session/session_manager.h"
#include "src/mail/session/session_util.h"
#include "src/mail/tag/tag_util.h"
#include "src/mail_common/folder/folder_queries.h"

namespace wan {

namespace {

using Action = SessionRebuildAction;
constexpr int32_t kNormalSessionBuilderSentFolderType = 4;
constexpr int32_t kBuilderCalendarBizType = 1;
bool addressedToAccount(const std::vector<std::shared_ptr<Attendee>>& attendees,
                        const std::shared_ptr<AccountProfile>& profile) {
    return std::any_of(attendees.begin(), attendees.end(), [&](const std::shared_ptr<Attendee>& attendee) {
        return attendee && NormalSessionBuilder::IsAccountAddress(attendee->email(), profile);
    });
}

}  // namespace

// Matches the main address or an alias by exact comparison. Without a profile no address matches,
// so no mail is treated as a self copy.
bool NormalSessionBuilder::IsAccountAddress(const std::string& email, const std::shared_ptr<AccountProfile>& profile) {
    if (!profile) return false;
    if (email == profile->email()) return true;
    const auto& aliases = profile->aliases();
    return std::find(aliases.begin(), aliases.end(), email) != aliases.end();
}

bool NormalSessionBuilder::IsSelfCopyInSent(const Mail& mail, const std::shared_ptr<AccountProfile>& profile,
                                            uint64_t sentFolderRid) {
    // A rid of 0 stands for "no sent folder" and must not be compared with the mail's folder.
    if (sentFolderRid == 0 || mail.folderRID() != sentFolderRid) return false;
    return addressedToAccount(mail.toRecipients(), profile) || addressedToAccount(mail.ccRecipients(), profile) ||
           addressedToAccount(mail.bccRecipients(), profile);
}

// The list must not hold null mails, as each one is dereferenced. The result cannot exceed the
// list's size, which keeps the subtraction in `BuildSession` from wrapping.
size_t NormalSessionBuilder::CountSelfCopies(const std::vector<std::shared_ptr<Mail>>& mails,
                                             const std::shared_ptr<AccountProfile>& profile, uint64_t sentFolderRid) {
    return static_cast<size_t>(std::count_if(mails.begin(), mails.end(), [&](const std::shared_ptr<Mail>& mail) {
        return IsSelfCopyInSent(*mail, profile, sentFolderRid);
    }));
}

void NormalSessionBuilder::BuildSession(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                        const std::string& sessionID, int32_t actions) {
    LogSessionBuild("try to rebuild session %s actions %d", LogSafeText(sessionID).c_str(), actions);
    auto existing = SessionUtil::sessionWithSessionID(connection, sessionID);
    const auto sentFolder = GetFolderWithType(connection, kNormalSessionBuilderSentFolderType);
    const uint64_t sentRid = sentFolder ? sentFolder->rid() : 0;
    std::shared_ptr<MutableSession> row;
    if (existing) {
        row = existing->mutableCopy();
    } else {
        row = std::make_shared<MutableSession>(connection->getContext());
        row->setSessionID(sessionID);
        LogSessionBuild("%s", "session not found, create a new session");
    }
    const auto profiles = AccountProfile::allObjects(connection);
    const std::shared_ptr<AccountProfile> profile = profiles.empty() ? nullptr : profiles.front();
    const auto mails = MailsOfSession(connection, sessionID);
    const size_t selfCopies = CountSelfCopies(mails, profile, sentRid);

    std::shared_ptr<Mail> last;
    // Takes the newest mail that is not a self copy. If all of them are self copies, the newest
    // one is used after all, so `last` is null only for a conversation without mails.
    for (const auto& mail : mails) {
        if (!IsSelfCopyInSent(*mail, profile, sentRid)) {
            last = mail;
            break;
        }
    }
    if (!last && !mails.empty()) last = mails.front();
    if (last) {
        LogSessionBuild("session set last mail(%s, %lld)", LogSafeText(last->itemID()).c_str(),
                        static_cast<long long>(last->rid()));
        row->setLastMailRID(static_cast<int64_t>(last->rid()));
    }
    // Three mails, one of them a sent mail addressed to the account itself, give a count of 2.
    if (actions & Action::MailCount) {
        const auto count = static_cast<int64_t>(mails.size() - selfCopies);
        row->setMailCount(count);
        LogSessionBuild("rebuild session with mail count %d", static_cast<int>(count));
    }
    if ((actions & Action::LastMail) && last) {
        row->setBrief(last->brief());
        row->setSendDate(last->sendDate());
        row->setSubject(last->subject());
        row->setSender(last->sender());
        row->setFrom(last->from());
        row->setMailfrom(last->mailfrom());
        // While the calendar helper is on, `CalendarSessionBuilder` fills the business fields, so
        // they are copied here only when it is off.
        if (!zorvel::Singleton<SDKConfigData>::sharedInstance()->calendarHelper() &&
            last->bizType() == kBuilderCalendarBizType) {
            row->setBizKey(last->bizKey());
            row->setBizExtension(last->bizExtension());
        }
    }
    // Written whatever the actions are; `ImportantSessionBuilder` depends on running this build
    // first and setting its own kind afterwards.
    row->setBizType(0);

    // The flags start from the last mail and are widened in the loop, each only when its action is
    // requested. Read state is joined with "and", the others with "or": one unread mail makes the
    // conversation unread, one attachment gives it the attachment mark.
    bool isRead = last ? last->isRead() : false;
    bool hasAttach = last ? last->hasAttachment() : false;
    bool hasReply = last ? last->isReplied() : false;
    bool hasForward = last ? last->isForwarded() : false;
    bool hasBigAttachment = last ? last->hasBigAttachment() : false;
    // Priority comes from the last mail alone and is not combined over the conversation; 3 is the
    // value without mails.
    const int32_t priority = last ? last->priority() : 3;
    std::set<std::string> tags;
    std::set<std::string> moxbins;
    std::set<int64_t> folders;
    std::vector<std::shared_ptr<Attendee>> senders;
    std::shared_ptr<Mail> lastSent;
    for (const auto& mail : mails) {
        // The list is newest first, so the first hit is the newest sent mail. Self copies count
        // here, unlike in the choice of `last`.
        if (!lastSent && sentRid != 0 && mail->folderRID() == sentRid) lastSent = mail;
        if (actions & Action::Tags) tags.insert(mail->tags().begin(), mail->tags().end());
        if (actions & Action::MoxbinTags) moxbins.insert(mail->moxbines().begin(), mail->moxbines().end());
        if (actions & Action::Folders) folders.insert(static_cast<int64_t>(mail->folderRID()));
        if (actions & Action::ReadState) isRead = isRead && mail->isRead();
        if (actions & Action::Attachments) {
            hasAttach = hasAttach || mail->hasAttachment();
            hasBigAttachment = hasBigAttachment || mail->hasBigAttachment();
        }
        if (actions & Action::Replied) hasReply = hasReply || mail->isReplied();
        if (actions & Action::Forwarded) hasForward = hasForward || mail->isForwarded();
        // Senders are kept once per address, in order of their newest mail: mails from A, B and A
        // give A, B, with the attendee object of A's newer mail.
        if ((actions & Action::Senders) && mail->sender()) {
            const auto& email = mail->sender()->email();
            const bool known = std::any_of(senders.begin(), senders.end(), [&](const std::shared_ptr<Attendee>& s) {
                return s && s->email() == email;
            });
            if (!known) senders.push_back(mail->sender());
        }
    }
    const auto rid = static_cast<int64_t>(row->rid());
    // The stored tag relations are deleted and added afresh, so a tag that no mail carries any
    // more also disappears from the relations.
    if (actions & Action::Tags) {
        row->setTags(tags);
        std::string text;
        for (const auto& tag : tags) text += tag + " ";
        zorvel::Logger::debug("--------- Rebuild Session Tag with " + LogSafeText(text));
        // The row's own rid, an integer of ours, goes into the text.
        SessionTagRelation::deleteWithCondition("sessionRid = " + std::to_string(rid), connection);
        for (const auto& tag : tags) {
            TagUtil::addTagToSession(connection, rid, tag);
            // The server's important tag also gets a relation under the local important tag. This
            // concerns the relations only: `setTags` has already stored the set without the extra
            // tag.
            if (tag == TagUtil::kServerImportantTagValue) {
                TagUtil::addTagToSession(connection, rid, TagUtil::kImportantTagValue);
            }
        }
        row->setHasRedFlag(tags.count(TagUtil::kRedFlagTagValue) != 0);
    }
    if (actions & Action::MoxbinTags) row->setMoxbinTags(std::vector<std::string>(moxbins.begin(), moxbins.end()));
    if (actions & Action::ReadState) row->setIsRead(isRead);
    if (actions & Action::Attachments) {
        row->setHasAttach(hasAttach);
        row->setHasBigAttachment(hasBigAttachment);
    }
    if (actions & Action::Replied) row->setHasReply(hasReply);
    if (actions & Action::Forwarded) row->setHasForward(hasForward);
    if (actions & Action::Senders) row->setSenders(std::move(senders));
    // Set on every build; null when none of the mails is in the sent folder, which replaces an
    // earlier value.
    row->setLastestSentMail(lastSent);
    if (row->priority() != priority) row->setPriority(priority);

    // A row lives only as long as it has mails: an existing one without any is deleted, and a new
    // one is not inserted at all.
    if (existing) {
        if (mails.empty()) {
            row->deleteObject(connection);
            folders.clear();
        } else {
            row->updateObject(connection);
        }
    } else if (mails.empty()) {
        folders.clear();
    } else {
        row->insertObject(connection);
    }
    // Mails in folders 5, 5 and 7 pass the set 5, 7. Without the folder action the set was never
    // filled, so the call must be skipped rather than made with an empty set.
    if (actions & Action::Folders) RebuildFolderRelations(connection, rid, folders);
}

}  // namespace wan
