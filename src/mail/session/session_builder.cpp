/*
 * Picks a builder for a kind and carries out the steps that builders have in common.
 * MailsOfSession loads a conversation's mails and keeps the live ones by asking FolderTypeOfMail,
 * which goes through LookUpFolderType and remembers folder types in the builder.
 * RebuildFolderRelations takes a set of folder rids and writes the difference from the stored
 * rows. What happens to one conversation is left to the subclass's BuildSession. LookUpFolderType
 * is a free function with the cache passed in, so the session manager can use it with a cache of
 * its own.
 */
#include "src/mail/session/session_builder.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/common/util/singleton.h"
#include "driver/util/log_line.h"
#include "folder.h"
#include "gem/context.h"
#include "session_folder_relation.h"
#include "src/mail/service/mail_util.h"
#include "src/mail/service/sdk_config_data.h"
#include "src/mail/session/biz_session_builder.h"
#include "src/mail/session/normal_session_builder.h"
#include "src/mail/session/session_util.h"

namespace wan {

void LogSessionBuild(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // Text beyond 1023 characters is cut off and the result still ends in a zero byte, so a long
    // line can't overrun the buffer.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    zorvel::Logger::info(std::string("<ZorvelSDK> <MailModule> ") + buffer);
}

int32_t LookUpFolderType(const std::shared_ptr<gem::Connection>& connection, const Mail& mail,
                         std::unordered_map<std::string, int32_t>& cache) {
    auto context = connection ? connection->getContext() : nullptr;
    // Keyed by database too: folder rids of different users' databases
    // are unrelated.
    const std::string key = FormatText("%s-%lld", context ? context->name().c_str() : "",
                                       static_cast<long long>(mail.folderRID()));
    if (auto found = cache.find(key); found != cache.end()) return found->second;
    auto folder = mail.folder(connection);
    if (!folder) {
        zorvel::Logger::error(FormatText("<Mail> Dirty Data Detect, itemID: %s, folderRid: %d",
                                         LogSafeText(mail.itemID()).c_str(), static_cast<int>(mail.folderRID())));
        // Returns before the emplace, so a missing folder is looked up again next time and is
        // found once its row exists.
        return -1;
    }
    cache.emplace(key, folder->type());
    return folder->type();
}

void SessionBuilder::BuildSessions(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                   const std::set<std::string>& sessionIDs, int32_t actions) {
    for (const auto& id : sessionIDs) BuildSession(connection, id, actions);
}

std::shared_ptr<SessionBuilder> SessionBuilder::Create(int32_t kind) {
    if (kind == 3) return std::make_shared<ImportantSessionBuilder>();
    // With the helper off, kind 1 falls through to the normal builder, as an unlisted kind such as
    // 2 does.
    if (kind == 1 && zorvel::Singleton<SDKConfigData>::sharedInstance()->calendarHelper()) {
        return std::make_shared<CalendarSessionBuilder>();
    }
    return std::make_shared<NormalSessionBuilder>();
}

std::vector<std::shared_ptr<Mail>> SessionBuilder::MailsOfSession(const std::shared_ptr<gem::Connection>& connection,
                                                                  const std::string& sessionID) {
    std::vector<std::shared_ptr<Mail>> live;
    for (auto& mail : MailUtil::mailsInSession(connection, sessionID)) {
        if (mail && IsLiveFolderType(FolderTypeOfMail(connection, *mail))) live.push_back(std::move(mail));
    }
    return live;
}

int32_t SessionBuilder::FolderTypeOfMail(const std::shared_ptr<gem::Connection>& connection, const Mail& mail) {
    return LookUpFolderType(connection, mail, folderTypes_);
}

void SessionBuilder::RebuildFolderRelations(const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                            int64_t sessionRid, const std::set<int64_t>& folders) {
    // Works as a two-way difference: with stored {1, 2} and folders {2, 3}, the first loop deletes
    // 1, the second inserts 3, and 2 is not written.
    std::set<int64_t> stored;
    for (const auto& relation : SessionUtil::folderRelationsOfSession(connection, sessionRid)) {
        stored.insert(relation->folderRid());
    }
    for (const auto rid : stored) {
        if (folders.count(rid)) continue;
        if (auto relation = SessionUtil::folderRelation(connection, sessionRid, rid)) relation->deleteObject(connection);
    }
    for (const auto rid : folders) {
        // The second look-up matters when the list above came back empty because its query could
        // not be prepared: a relation that does exist is still found here and not inserted twice.
        if (stored.count(rid) || SessionUtil::folderRelation(connection, sessionRid, rid)) continue;
        auto relation = std::make_shared<MutableSessionFolderRelation>(connection->getContext());
        relation->setFolderRid(rid);
        relation->setSessionRid(sessionRid);
        relation->insertObject(connection);
    }
}

}  // namespace wan
