#include "src/mail/service/mail_service.h"

#include <utility>

#include "driver/task/am_task_center.h"
#include "driver/util/log_line.h"
#include "src/mail/agent/mail_agent.h"
#include "src/mail/service/mail_service_factory.h"
#include "src/mail/service/mail_util.h"
#include "src/mail/task/load_more_mails_task.h"
#include "src/mail_common/file/attachments_kit.h"
#include "src/mail_common/folder/folder_item.h"
#include "src/mail_common/root/common_biz_factory.h"
#include "src/skeleton/registry/service_manager.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"

namespace zorvel_gen {

void MailService::Install() {
    // "common" and "profile" first: the manager visits factories in this
    // order, and the mail kit's tables and services build on theirs. The
    // attachments kit fills the common kit's file module, signatures and
    // avatar addresses, then installs the common kit.
    wan::InstallAttachmentsKit();
    wan::ServiceManager::RegistServiceFactory(new wan::MailServiceFactory());
}

std::shared_ptr<MailService> MailService::GetInstance(const std::shared_ptr<wan::User>& user) {
    if (!user || !user->pool()) return nullptr;
    return std::dynamic_pointer_cast<wan::MailService>(user->pool()->Get(wan::kUserSlotMailService));
}

std::shared_ptr<MailGlobalService> MailService::GetGlobalService() {
    auto root = wan::SDKRoot::Process();
    if (!root) return nullptr;
    return std::dynamic_pointer_cast<wan::MailGlobalServiceApi>(root->Get(wan::kRootSlotMailGlobalServiceImpl));
}

}  // namespace zorvel_gen

namespace wan {

MailService::MailService(std::shared_ptr<SDKContext> context, std::shared_ptr<User> user)
    : context_(std::move(context)), user_(std::move(user)) {}

MailService::~MailService() {
    if (lastVisitRegistration_) NotificationCenter::defaultCenter()->removeObserver(lastVisitRegistration_);
}

void MailService::Init() {
    std::weak_ptr<MailService> weak = weak_from_this();
    lastVisitRegistration_ = NotificationCenter::defaultCenter()->addObserver(
        kLastVisitNotification, [weak](const std::shared_ptr<Notification>& notice) {
            const json11::Json info(notice->userInfo);
            const int64_t rid = info["rid"].longLong_value();
            const int64_t lastVisited = info["lastVisited"].longLong_value();
            const std::string email = info["email"].string_value();
            auto self = weak.lock();
            if (!self) return;
            // Every signed-in account's service hears the notice, and row ids
            // repeat across their databases: only the named account's folder
            // is the one visited.
            if (!email.empty() && (!self->user_ || email != self->user_->email())) return;
            if (auto database = self->database()) MailUtil::updateFolderUnreadSinceLastVisited(database, rid, lastVisited);
        });
}

std::shared_ptr<gem::Context> MailService::database() const {
    return context_ && user_ ? context_->GetContext(user_->email()) : nullptr;
}

std::shared_ptr<Account> MailService::account() const { return user_ ? user_->account() : nullptr; }

std::shared_ptr<MailItem> MailService::makeItem(const std::shared_ptr<Mail>& row) const {
    auto item = std::make_shared<MailItem>(user_, row);
    item->InitWithMail(row);
    return item;
}

std::vector<std::shared_ptr<zorvel_gen::MailItem>> MailService::makeItems(const MailRows& rows) const {
    std::vector<std::shared_ptr<zorvel_gen::MailItem>> items;
    items.reserve(rows.size());
    for (const auto& row : rows) {
        if (row) items.push_back(makeItem(row));
    }
    return items;
}

// ---- sync worker

std::string MailService::GetName() { return user_ ? user_->email() : std::string(); }

namespace {

void queueWorkerTask(const std::shared_ptr<BizBaseTask>& task,
                     const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    if (!task) {
        if (callback) callback->call(kMissingLayerCode, "mail refresh task not available", "");
        return;
    }
    auto [success, failure] = CallbackAdapters(callback);
    task->successCallback = std::move(success);
    task->failureCallback = std::move(failure);
    if (auto center = SDKRoot::GetTaskCenter()) {
        center->addTask(task, MailService::kWorkerQueueId);
    } else {
        task->failureCallback(std::make_shared<Error>(kMissingLayerCode, "no task centre", false));
    }
}

}  // namespace

void MailService::DoSync(const std::vector<std::shared_ptr<Folder>>& folders,
                         const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    auto& make = QuenRakAgentSeams::shared().refreshTask;
    queueWorkerTask(make ? make(account(), folders, true) : nullptr, callback);
}

void MailService::LoadMore(const std::vector<std::shared_ptr<Folder>>& folders,
                           const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    queueWorkerTask(std::make_shared<LoadMoreMailsTask>(context_, account(), folders), callback);
}

// ---- the folder list's sub-folders

// Every reset and every change rebuilds the tree. A list's reset comes
// without a change of its own, so skipping the change after a reset would
// drop a real one: folders stored while the list loads kept no sub-folders.
void MailService::acdModelReset(acd::Model*) { rebuildSubFolders(); }

void MailService::acdModelDidChangeContent(acd::Model*) { rebuildSubFolders(); }

void MailService::rebuildSubFolders() {
    auto model = GetMailFolderModel();
    using Group = std::vector<std::shared_ptr<FolderItem>>;
    std::vector<Group> stack;
    // The popped group becomes the sub-folders of the last item of the group
    // below it; the bottom group belongs to nobody.
    auto pop = [&stack] {
        Group popped = std::move(stack.back());
        stack.pop_back();
        if (!stack.empty()) {
            std::vector<std::shared_ptr<zorvel_gen::FolderItem>> children(popped.begin(), popped.end());
            stack.back().back()->set_subfolders(std::move(children));
        }
    };
    const uint32_t sections = model->numberOfSections();
    for (uint32_t s = 0; s < sections; ++s) {
        const uint32_t rows = model->numberOfRowsInSection(s);
        for (uint32_t r = 0; r < rows; ++r) {
            auto item = std::dynamic_pointer_cast<FolderItem>(model->objectAtACDIP(makeACDIP(s, r)).objectValue());
            if (!item || item->is_system()) continue;
            const int32_t level = item->level();
            while (!stack.empty() && stack.back().front()->level() > level) pop();
            if (stack.empty() || stack.back().front()->level() < level) {
                stack.push_back(Group{item});
            } else {
                stack.back().push_back(item);
            }
        }
    }
    while (!stack.empty()) pop();
}

}  // namespace wan
