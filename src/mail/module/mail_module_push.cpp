// The module's roles towards the push channel and the folder list: which
// mail folders the subscription names, which folders a push makes the sync
// engine refresh, the push of type 700 (refresh Sent), and the tag and
// shortcut refreshes around a folder sync.
#include "src/mail/module/mail_module_push.h"

#include <cstdlib>
#include <utility>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/common/util/singleton.h"
#include "account.h"
#include "driver/task/am_task_center.h"
#include "driver/util/log_line.h"
#include "gem/context.h"
#include "src/mail/folder/mail_folder_sync_entity.h"
#include "src/mail/module/mail_module.h"
#include "src/mail/module/mail_module_task_seams.h"
#include "src/mail/service/sdk_config_data.h"
#include "src/mail_common/folder/folder_queries.h"
#include "src/mail_common/push/push_payload.h"
#include "src/mail_common/push/subscribe_folder.h"
#include "src/mail_common/tables/folder_lookup.h"
#include "src/skeleton/biz/biz_base_task.h"
#include "src/skeleton/pool/object_pool.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"

namespace wan {

namespace {

// Type 800 is only announced to the push channel here. HandleOtherPushType acts on 700 alone and
// ignores 800.
constexpr int32_t kFoldersChangedPush = 800;
constexpr int32_t kSentChangedPush = 700;
constexpr int32_t kSentType = 4;
// The placeholders are filled in this order by foldersWhere: upper bound, lower bound, then three
// excluded types. The exclusions 2, 7 and 1 are folders that login creates on this computer; the
// other two, 9 and 11, already fall outside the upper bound of 8.
constexpr const char* kEveryServerFolder = "type <= ? AND type >= ? AND type <> ? AND type <> ? AND type <> ?";
// AND binds tighter than OR, so this reads as (type <= ? AND shouldPush = ?) OR type = ?. The
// inbox therefore matches even when its own push flag is off.
constexpr const char* kPushedFolders = "type <= ? AND shouldPush = ? OR type = ?";

// Reads the folders a subscription or sync covers. Both conditions compare local types, not server
// types. A query that can't be prepared gives an empty list, which callers can't tell from no
// matching folder.
std::vector<std::shared_ptr<Folder>> foldersWhere(const std::shared_ptr<gem::Connection>& connection, bool every) {
    auto query = Folder::queryWithCondition(every ? kEveryServerFolder : kPushedFolders, connection);
    if (!query) return {};
    if (every) {
        // Values go to the placeholders by position, so this order must follow the condition text.
        // Here it means 0 <= type <= 8 without 2, 7 and 1, which leaves 0, 3, 4, 5, 6 and 8.
        for (int64_t value : {8, 0, 2, 7, 1}) query->bind(value);
    } else {
        // Gives type <= 8 with shouldPush = 1, or type = 0. A marked folder of type 9 is left out,
        // an unmarked one of type 0 is kept.
        for (int64_t value : {8, 1, 0}) query->bind(value);
    }
    return Folder::objectsFromQuery(query);
}

std::shared_ptr<IAsSyncV1Parent> parentOf(const std::shared_ptr<Folder>& folder) {
    auto entity = std::make_shared<MailFolderSyncEntity>();
    entity->InitWithFolder(folder);
    return entity;
}

// The numbers are server types, so the test must come before the conversion to a local type. Type
// 0, which is also what unreadable text turns into, is refused.
bool isRoutedServerType(int32_t type) {
    switch (type) {
        case 2: case 3: case 4: case 5: case 6: case 12: return true;
        default: return false;
    }
}

// A decimal number at the start of the text; 0 for anything else (a JSON
// number in the member reads as empty text).
int32_t leadingNumber(const std::string& text) { return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10)); }

}  // namespace

MailPushRouter::MailPushRouter(std::weak_ptr<MailModule> module, std::shared_ptr<SDKContext> context)
    : module_(std::move(module)), context_(std::move(context)) {}

// The name is a function static because callers get a reference, which has to stay valid after the
// call.
const std::string& MailPushRouter::BizName() {
    static const std::string name = "mail";
    return name;
}

std::shared_ptr<gem::Context> MailPushRouter::database(const std::string& email) const {
    return context_ ? context_->GetContext(email) : nullptr;
}

// Needs both the database and a living module, since the module holds the push policy; without
// either the subscription is empty. The policy is read before the database work starts.
std::vector<std::shared_ptr<ISerializable>> MailPushRouter::GetShouldPushFolders(const std::string& email) {
    std::vector<std::shared_ptr<ISerializable>> subscribed;
    auto db = database(email);
    auto module = module_.lock();
    if (!db || !module) return subscribed;
    const bool every = module->pushPolicy() == 1;
    std::vector<std::shared_ptr<Folder>> folders;
    // Capturing by reference is sound only because this call waits; a read that returned early
    // would leave the loop below with an unfilled list.
    db->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) { folders = foldersWhere(c, every); });
    // Rows store local types while the subscription speaks in server types, so each type is
    // converted on the way out.
    for (const auto& folder : folders) {
        subscribed.push_back(
            std::make_shared<SubscribeFolder>(folder->folderID(), ServerFolderTypeFromLocalType(folder->type())));
    }
    return subscribed;
}

// Turns each pushed change into a sync parent, in the order of the changes. Changes with an
// unrouted type or an unknown folder are left out, and two changes naming one folder give two
// parents.
SyncParentList MailPushRouter::GetSyncParentsOnReceivedChanges(const std::vector<json11::Json>& changes,
                                                               const std::string& email) {
    SyncParentList parents;
    auto db = database(email);
    if (!db) return parents;
    // On the write queue so that the folders are read behind the writes
    // already queued (a folder sync that just stored them).
    db->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        for (const auto& change : changes) {
            const std::string folderId = change["folderId"].string_value();
            // The type is expected as text: "4" gives 4, while a missing member gives 0 and is
            // dropped by the next check.
            const int32_t serverType = leadingNumber(change["folderType"].string_value());
            if (!isRoutedServerType(serverType)) continue;
            const int32_t localType = LocalFolderTypeFromServerType(serverType);
            auto folder = folderId != "0" ? GetFolderWithFolderIdAndType(c, folderId, localType)
                                          : GetFolderWithType(c, localType);
            if (!folder) {
                // An unknown folder costs only its own change; the remaining ones are still
                // handled. The logged type is the server's number, not the local one used for the
                // lookup.
                zorvel::Logger::warning(FormatText("<Push> Can't find folder (folderID = %s, type = %d)",
                                                   folderId.c_str(), serverType));
                continue;
            }
            // The sync entity starts from a copy that carries the change's
            // kind; the stored row is left as it is.
            auto copy = folder->mutableCopy();
            // Unlike folderType, this member is read as a JSON number; when it is missing or is
            // text, the status becomes 0.
            copy->setModificationStatus(change["dataType"].int_value());
            parents.push_back(parentOf(copy));
        }
    });
    return parents;
}

// Uses the marked folders and the inbox even under push policy 1, which widens only the
// subscription.
SyncParentList MailPushRouter::GetPushableParents(const std::string& email) {
    SyncParentList parents;
    auto db = database(email);
    if (!db) return parents;
    db->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        for (const auto& folder : foldersWhere(c, false)) parents.push_back(parentOf(folder));
    });
    return parents;
}

void MailPushRouter::OnPushSyncComplete(const SyncEntityList&, const std::string&, bool) {}

// The cast gives null when the slot holds an object that isn't a push payload handler, so callers
// must expect null even with a process pool present.
std::shared_ptr<PushPayloadHandler> MailPushRouter::GetPushPayloadHandler() {
    auto process = SDKRoot::Process();
    return process ? std::dynamic_pointer_cast<PushPayloadHandler>(process->Get(kRootSlotMailGlobalServiceImpl))
                   : nullptr;
}

std::vector<int32_t> MailPushRouter::GetPushTypes() { return {kFoldersChangedPush, kSentChangedPush}; }

// Finds Sent on a read connection, then hops to the main thread for the refresh. Without a
// database or a Sent folder the push is dropped silently.
void MailPushRouter::HandleOtherPushType(int32_t type, const std::shared_ptr<User>& user) {
    if (type != kSentChangedPush || !user) return;
    auto db = database(user->email());
    if (!db) return;
    std::weak_ptr<MailModule> weak = module_;
    // The closure copies the user and the weak pointer instead of capturing this, so it doesn't
    // depend on the router staying alive.
    db->executeRead([weak, user](const std::shared_ptr<gem::ReadConnection>& c) {
        auto sent = GetFolderWithType(c, kSentType);
        if (!sent) return;
        postToMain([weak, user, sent] {
            // Locked only here, at the last step, so a waiting push doesn't prolong the module's
            // life.
            auto module = weak.lock();
            if (!module) return;
            module->refreshMails({sent}, true, user->account(), nullptr, nullptr);
        });
    });
}

void MailPushRouter::OnFoldersSyncBegin(const std::shared_ptr<Account>& account) {
    if (!account || account->emailProtocolType() != 0) return;
    zorvel::Logger::info(zorvel::GenerateLogPrefix(MailModule::kModule, "OnFoldersSyncBegin", "refresh tag", ""));
    if (auto module = module_.lock()) module->refreshTags(account, nullptr, nullptr);
}

void MailPushRouter::OnFoldersSyncComplete(const std::shared_ptr<Account>& account) {
    if (!account || account->emailProtocolType() != 0) return;
    zorvel::Logger::info(
        zorvel::GenerateLogPrefix(MailModule::kModule, "OnFoldersSyncComplete", "refresh ShortcutList", ""));
    queueSeamTask(MailModuleTaskSeams::Get().shortcutListTask, account, kNormalQueueId);
}

// The folder list itself is not used; the configuration flag alone decides. There is no protocol
// check here, unlike in the two sync callbacks above.
void MailPushRouter::OnFoldersLoaded(const std::shared_ptr<Account>& account, const std::vector<std::shared_ptr<Folder>>&) {
    if (!zorvel::Singleton<SDKConfigData>::sharedInstance()->crawlOnFolderSync()) return;
    if (auto crawl = MailModuleTaskSeams::Get().crawlMails) crawl(account);
}

// The centre is checked before the maker runs, so no task is built that couldn't be queued. A
// maker that is unset or answers null simply queues nothing.
void MailPushRouter::queueSeamTask(const MailModuleTaskSeams::AccountTaskMaker& make,
                                   const std::shared_ptr<Account>& account, const char* queue) {
    auto center = SDKRoot::GetTaskCenter();
    if (!make || !center) return;
    if (auto task = make(context_, account)) center->addTask(task, queue);
}

// Made on first use under the lock, so concurrent callers share one router. The module must
// already be owned by a shared_ptr, or the router's weak pointer stays empty for good. Don't call
// this while holding mutex_, which this function locks itself.
std::shared_ptr<MailPushRouter> MailModule::pushRouter() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!pushRouter_) pushRouter_ = std::make_shared<MailPushRouter>(weak_from_this(), context_);
    return pushRouter_;
}

std::shared_ptr<IAutoSyncBiz> MailModule::autoSyncBiz() { return pushRouter(); }

std::shared_ptr<IFolderListener> MailModule::folderListener() { return pushRouter(); }

}  // namespace wan
