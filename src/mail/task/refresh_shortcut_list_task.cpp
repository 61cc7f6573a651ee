/*
 * Turns the web mail's shortcut list into favourite marks on local folder and tag rows. The answer
 * body goes from the response hook to a parser, which queues one job on the account database; that
 * job marks what is listed, clears what is not, and then fills in the defaults. The order matters:
 * the defaults step looks at the marks as the first two steps left them. The job's outcome returns
 * to "main" through a callback that holds the task weakly, and there the task completes. An
 * installer at the end puts the task behind the mail module's seam.
 */
#include "src/mail/task/refresh_shortcut_list_task.h"

#include <set>
#include <utility>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/json11/json11.h"
#include "account.h"
#include "driver/event/notification_center.h"
#include "driver/rpc/rpc_web_proxy_request.h"
#include "driver/util/log_line.h"
#include "gem/context.h"
#include "src/mail/module/mail_module_task_seams.h"
#include "src/mail/tag/tag_util.h"
#include "src/mail/task/task_answers.h"
#include "src/mail_common/folder/folder_queries.h"
#include "tag.h"

namespace wan {

namespace {

// The failure of a write job that did not commit: the list is not stored,
// and the refresh does not end as if it were.
ErrorPtr notStored(const gem::TransactionResult& result) {
    if (result.committed()) return nullptr;
    // The database's own message is passed on when there is one; the fixed text only keeps the
    // error from being blank.
    return std::make_shared<Error>(kRowsNotStoredCode,
                                   result.message.empty() ? "the shortcut list could not be stored" : result.message,
                                   false);
}

}  // namespace

namespace {

constexpr const char* kRefreshShortcutListTaskModule = "RefreshShortcutListTask";
constexpr const char* kGlobalUnreadFolderId = "localIDForGlobalUnread";
constexpr const char* kFlagFolderId = "localIDForFlagFolder";
// A listed tag with this value also marks the flag folder, which has no folder entry of its own in
// the list.
constexpr const char* kFlagTagValue = "1";
constexpr const char* kImportantTagValue = "11";
constexpr int32_t kInboxType = 0;
constexpr int32_t kFlagFolderType = 2;
constexpr int32_t kRefreshShortcutListTaskUnreadFolderType = 11;

// A default folder of `type` that is not a favourite becomes one at `p`.
bool markDefaultFolder(const std::shared_ptr<gem::ReadWriteConnection>& c, int32_t type, int64_t p) {
    // False means that position `p` was not used, so the caller can give it to the next default.
    auto folder = GetFolderWithType(c, type);
    if (!folder || folder->isFavorited()) return false;
    SetFolderFavorite(c, folder, true, p);
    return true;
}

}  // namespace

RefreshShortcutListTask::RefreshShortcutListTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account)
    : LiteBizTask(std::move(context), std::move(account), std::make_shared<RPCWebProxyRequest>("Mail", kPath, "")) {}

void RefreshShortcutListTask::process() {
    zorvel::Logger::info(zorvel::GenerateLogPrefix(kRefreshShortcutListTaskModule, "process", "begin get folder & tag fovarite data", ""));
    LiteBizTask::process();
}

void RefreshShortcutListTask::cancel() {
    if (webRequest) webRequest->cancel();
    LiteBizTask::cancel();
}

bool RefreshShortcutListTask::OnHandleWebResponse(const std::string& body) {
    // The answer's size, not its body, which holds the user's folder and
    // tag names: no answer body is ever logged.
    LogDebug(kRefreshShortcutListTaskModule, "OnHandleWebResponse", "", "fetchFolderExtensionData %zu bytes",
             body.size());
    // The write's outcome arrives off "main", so the callback takes a weak reference and its own
    // copy of the address, then hops to "main" before it touches the task.
    std::weak_ptr<LiteBizTask> weak = weak_from_this();
    const std::string email = accountKey;
    processFolderExtensionResponse(body, [weak, email](const ErrorPtr& failed, bool tagInserted) {
        postToMain([weak, email, failed, tagInserted] {
            auto self = weak.lock();
            if (!self) return;
            // `self` keeps the task alive through the notification, which is posted only after a
            // stored list.
            self->complete(failed);
            if (failed) return;
            if (!tagInserted) return;
            if (auto center = NotificationCenter::defaultCenter()) {
                center->postNotification("TagNeedsSyncNotification", {{"email", email}});
            }
        });
    });
    return true;
}

// `done` runs at once for an answer that is not an object, and otherwise from the write's
// completion. Without an open database the task is completed directly and `done` is not called.
void RefreshShortcutListTask::processFolderExtensionResponse(const std::string& body,
                                                             std::function<void(const ErrorPtr&, bool)> done) {
    std::string error;
    const json11::Json answer = json11::Json::parse(body, error);
    // No mark changes here: an unreadable answer parses to a null value, which is not an object
    // either, and it must not wipe the favourites.
    if (!answer.is_object()) return done(nullptr, false);
    auto database = GetContext();
    if (!database) {
        return CompleteOnMain(std::static_pointer_cast<LiteBizTask>(shared_from_this()),
                              std::make_shared<Error>(kRowsNotStoredCode, "the account's user database is not open",
                                                      false));
    }
    const json11::Json list = answer["dataMap"]["go_mail"];
    std::weak_ptr<LiteBizTask> weak = weak_from_this();
    // The marks are written one row after the other, not as one
    // transaction: a row that fails leaves the others written.
    database->executeReadWrite2([weak, list, done](const std::shared_ptr<gem::ReadWriteConnection>& c,
                                                   gem::TransactionCompletion& completion) {
        if (weak.expired()) return;
        // An object without a list still gets the defaults, from position 0, but nothing is
        // cleared, because a missing list does not say that the entries were removed.
        if (!list.is_array()) {
            SetDefaultFavorites(c, 0);
            completion = [done](const gem::TransactionResult& result) { done(notStored(result), false); };
            return;
        }
        // Both snapshots are the candidates for losing the mark in the sweep below. A folder of a
        // kind not named here is never cleared by it.
        const auto folders = GetFoldersWithTypes(c, {0, 3, 4, 5, 6, 8, 2, 11});
        const auto tags = Tag::allObjects(c);
        std::set<std::string> keptFolders;
        std::set<std::string> keptTags;
        bool tagInserted = false;
        int64_t position = 0;
        for (const auto& entry : list.array_items()) {
            const std::string type = entry["type"].string_value();
            const std::string id = entry["objectId"].string_value();
            if (type == "folder") {
                SetFolderFavoriteWithFolderId(c, id, true, position);
                keptFolders.insert(id);
            } else if (type == "tag") {
                // The flag tag stands for two rows: the flag folder is marked here, and the tag
                // itself just below at the same position.
                if (id == kFlagTagValue) {
                    SetFolderFavoriteWithType(c, kFlagFolderType, true, position);
                    keptFolders.insert(kFlagFolderId);
                }
                // The call stands left of `||` on purpose: the other way round, short-circuiting
                // would skip the marking of each tag after the first insert.
                tagInserted = TagUtil::setFavorite(c, id, true, position) || tagInserted;
                keptTags.insert(id);
            } else if (type == "unread") {
                SetFolderFavoriteWithType(c, kRefreshShortcutListTaskUnreadFolderType, true, position);
                keptFolders.insert(kGlobalUnreadFolderId);
            }
            // Counts entries of unknown type too, so positions follow the list and may have gaps.
            // With folder A, an unknown entry and tag "5", A gets 0, the tag gets 2 and the
            // defaults start at 3.
            ++position;
        }
        // These two are kept even when unlisted, so one that is already a favourite holds its old
        // position. The inbox and the important tag have no such exemption: unlisted, they are
        // cleared below and marked again after the list.
        keptFolders.insert(kGlobalUnreadFolderId);
        keptFolders.insert(kFlagFolderId);
        for (const auto& folder : folders) {
            if (!keptFolders.count(folder->folderID())) SetFolderFavorite(c, folder, false, -1);
        }
        for (const auto& tag : tags) {
            if (!keptTags.count(tag->tagValue())) TagUtil::setFavoriteOnRow(c, tag, false, -1);
        }
        SetDefaultFavorites(c, position);
        completion = [done, tagInserted](const gem::TransactionResult& result) {
            done(notStored(result), tagInserted);
        };
    });
}

// The order is inbox, flag folder, important tag, unread folder, and one that is already a
// favourite uses no position. From 3, with only the flag folder marked, the inbox gets 3, the
// important tag 4 and the unread folder 5, and 6 is returned.
int64_t RefreshShortcutListTask::SetDefaultFavorites(const std::shared_ptr<gem::ReadWriteConnection>& c, int64_t p) {
    if (markDefaultFolder(c, kInboxType, p)) ++p;
    if (markDefaultFolder(c, kFlagFolderType, p)) ++p;
    if (auto important = TagUtil::tagWithValue(c, kImportantTagValue)) {
        if (!important->isFavorited()) {
            TagUtil::setFavoriteOnRow(c, important, true, p);
            ++p;
        }
    } else {
        // The important tag may have no row yet, so one is created already marked; a failed insert
        // leaves its position free for the unread folder.
        auto row = std::make_shared<MutableTag>(c->getContext());
        row->setTagValue(kImportantTagValue);
        row->setTagName("IMPORTANT_FLAG");
        row->setTagType(0);
        row->setIsFavorited(true);
        row->setOrderAtFavorite(p);
        row->setIsTop(false);
        row->setStartTime(0);
        row->setEndTime(0);
        if (row->insertObject(c)) ++p;
    }
    if (markDefaultFolder(c, kRefreshShortcutListTaskUnreadFolderType, p)) ++p;
    return p;
}

void InstallRefreshShortcutListTask() {
    // Works on a copy of the seams and writes the whole set back, so the other seams keep their
    // values.
    auto seams = MailModuleTaskSeams::Get();
    seams.shortcutListTask = [](const std::shared_ptr<SDKContext>& context,
                                const std::shared_ptr<Account>& account) -> std::shared_ptr<BizBaseTask> {
        return std::make_shared<RefreshShortcutListTask>(context, account);
    };
    MailModuleTaskSeams::Set(seams);
}

}  // namespace wan
