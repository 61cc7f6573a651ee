// The folders and tags the user pins in the sidebar: kept on the service as
// the web mail's shortcut list, which the save task rebuilds whole from the
// account's favourites cache. After a save the folder-sync-complete hook
// refreshes the shortcut list, which brings the rows' favourite columns up
// to date; the cache follows the rows.
#include <utility>

#include "driver/task/am_task_center.h"
#include "src/mail/module/mail_module.h"
#include "src/mail/module/mail_module_push.h"
#include "src/mail/module/module_answer.h"
#include "src/mail/task/save_shortcut_list_task.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

namespace {

std::string typeText(zorvel_gen::FavoriteObjectType type) {
    switch (type) {
        case zorvel_gen::FavoriteObjectType::Folder:
            return "folder";
        case zorvel_gen::FavoriteObjectType::Tag:
            return "tag";
    }
    return "";
}

}  // namespace

void MailModule::setFavoriteObject(const std::shared_ptr<Account>& account, const std::string& objectId,
                                   zorvel_gen::FavoriteObjectType type, std::function<void()> success,
                                   MailFailure failure) {
    saveShortcutList(account, objectId, type, true, std::move(success), std::move(failure));
}

void MailModule::removeFavoriteObject(const std::shared_ptr<Account>& account, const std::string& objectId,
                                      zorvel_gen::FavoriteObjectType type, std::function<void()> success,
                                      MailFailure failure) {
    saveShortcutList(account, objectId, type, false, std::move(success), std::move(failure));
}

void MailModule::saveShortcutList(const std::shared_ptr<Account>& account, const std::string& objectId,
                                  zorvel_gen::FavoriteObjectType type, bool add, std::function<void()> success,
                                  MailFailure failure) {
    auto answer = ModuleAnswer::Make(std::move(success), std::move(failure));
    auto center = SDKRoot::GetTaskCenter();
    if (!account || !center) return answer->Fail(kUnsupportedCode, "");
    auto task = std::make_shared<SaveShortCutListTask>(context_, account, objectId, typeText(type), add);
    std::weak_ptr<MailModule> weak = weak_from_this();
    task->successCallback = [answer, weak, account] {
        answer->Succeed();
        postToMain([weak, account] {
            if (auto module = weak.lock()) module->pushRouter()->OnFoldersSyncComplete(account);
        });
    };
    task->failureCallback = answer->failureFunction();
    center->addTask(task, MailPushRouter::kNormalQueueId);
}

}  // namespace wan
