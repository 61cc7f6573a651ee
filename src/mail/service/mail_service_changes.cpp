// The mail service's batched changes of mails and conversations, and the
// operations that start server work or reset the sync state: marking a
// folder read, unread mails of a folder or tag, the recall states, import
// of an EML attachment, repair.
#include <utility>

#include "driver/task/am_task_center.h"
#include "driver/util/log_line.h"
#include "gem/context.h"
#include "src/mail/agent/mail_agent.h"
#include "src/mail/service/batch_action.h"
#include "src/mail/service/mail_service.h"
#include "src/mail/task/batch_set_mail_read_task.h"
#include "src/mail_common/folder/folder_item.h"
#include "src/skeleton/biz/biz_base_task.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"

namespace wan {

namespace {

ErrorPtr missing(const char* what) { return std::make_shared<Error>(kMissingLayerCode, what, false); }

std::shared_ptr<Folder> folderRowOf(const std::shared_ptr<zorvel_gen::FolderItem>& item) {
    auto folder = std::dynamic_pointer_cast<FolderItem>(item);
    return folder ? folder->folder() : nullptr;
}

// Queues the task with the callback's adapters; without a task or a task
// centre the callback hears the failure at once.
void queueTask(const std::shared_ptr<BizBaseTask>& task, const char* queueId, MailSuccess success, MailFailure failure,
               const char* what) {
    auto center = SDKRoot::GetTaskCenter();
    if (!task || !center) {
        if (failure) failure(missing(what));
        return;
    }
    task->successCallback = std::move(success);
    task->failureCallback = std::move(failure);
    center->addTask(task, queueId);
}

template <class View>
auto rowOf(const std::shared_ptr<View>& view) {
    return view ? view->row() : nullptr;
}

}  // namespace

// One batch over the items: each item joins it through `join`, then the
// batch ends and its action runs once. The caller hears once (success when
// every module call and upload succeeded, else the first error), not once
// per module call or upload batch, and an empty list succeeds at once:
// every asynchronous operation here ends exactly once, so a caller can tell
// when the whole list is done.
template <class Rows, class Items, class Join>
void MailService::runBatch(const Items& items, const Callback& callback, Join&& join) {
    using Row = typename Rows::value_type::element_type;
    auto [success, failure] = CallbackAdapters(callback);
    if (items.empty()) {
        success();
        return;
    }
    auto batch = BatchAction<Row>::Begin();
    batch->SetSuccess(success);
    batch->SetFailure(failure);
    for (const auto& item : items) join(item);
    const bool joined = !batch->items().empty();
    batch->End();
    // Items without rows join nothing; the caller still hears once.
    if (!joined) success();
}

void MailService::ChangeMailsFlag(const MailItems& mails, zorvel_gen::FlagType flag, const Callback& callback) {
    runBatch<MailRows>(mails, callback, [flag](const std::shared_ptr<zorvel_gen::MailItem>& item) {
        if (item) item->set_flag(flag);
    });
}

void MailService::ChangeConversationsFlag(const Conversations& conversations, zorvel_gen::FlagType flag,
                                          const Callback& callback) {
    runBatch<SessionRows>(conversations, callback, [flag](const std::shared_ptr<zorvel_gen::Conversation>& item) {
        if (item) item->set_flag(flag);
    });
}

void MailService::MarkMailsReadStatus(const MailItems& mails, bool read, const Callback& callback) {
    runBatch<MailRows>(mails, callback, [read](const std::shared_ptr<zorvel_gen::MailItem>& item) {
        if (item) item->set_unread(!read);
    });
}

void MailService::MarkConversationReadStatus(const Conversations& conversations, bool read,
                                             const Callback& callback) {
    runBatch<SessionRows>(conversations, callback, [read](const std::shared_ptr<zorvel_gen::Conversation>& item) {
        if (!item) return;
        if (read) {
            item->MarkAsRead(nullptr);
        } else {
            item->MarkAsUnRead(nullptr);
        }
    });
}

void MailService::MoveMailsTo(const MailItems& mails, const std::shared_ptr<zorvel_gen::FolderItem>& folder,
                              const Callback& callback) {
    runBatch<MailRows>(mails, callback, [folder](const std::shared_ptr<zorvel_gen::MailItem>& item) {
        if (item) item->MoveTo(folder, nullptr);
    });
}

void MailService::MoveConversationsTo(const Conversations& conversations,
                                      const std::shared_ptr<zorvel_gen::FolderItem>& folder, const Callback& callback) {
    runBatch<SessionRows>(conversations, callback, [folder](const std::shared_ptr<zorvel_gen::Conversation>& item) {
        if (item) item->MoveTo(folder, nullptr);
    });
}

void MailService::DeleteMails(const MailItems& mails, const Callback& callback) {
    runBatch<MailRows>(mails, callback, [](const std::shared_ptr<zorvel_gen::MailItem>& item) {
        if (item) item->Delete(nullptr);
    });
}

void MailService::DeleteConversations(const Conversations& conversations, const Callback& callback) {
    runBatch<SessionRows>(conversations, callback, [](const std::shared_ptr<zorvel_gen::Conversation>& item) {
        if (item) item->Delete(nullptr);
    });
}

void MailService::MarkAllRead(const std::shared_ptr<zorvel_gen::FolderItem>& folder, const Callback& callback) {
    auto [success, failure] = CallbackAdapters(callback);
    auto row = folderRowOf(folder);
    auto task = row ? std::make_shared<BatchSetMailReadTask>(context_, GetName(), row, true) : nullptr;
    queueTask(task, kMarkReadQueueId, std::move(success), std::move(failure), "folder is not exist");
}

void MailService::RefreshAllRevokeStatus(const Callback& callback) {
    auto [success, failure] = CallbackAdapters(callback);
    auto make = MailKitSeams::Get().revokeListTask;
    auto task = make ? make(context_, user_ ? user_->email() : std::string(), MailRevokeTaskCache::GetInstance(user_))
                     : nullptr;
    queueTask(task, kWorkerQueueId, std::move(success), std::move(failure), "recall refresh not available");
}

std::shared_ptr<zorvel_gen::ICancel> MailService::LoadMoreUnreadMailsInFolder(
    const std::shared_ptr<zorvel_gen::FolderItem>& folder, int32_t length,
    const std::shared_ptr<zorvel_gen::MailItemsCallback>& items, const Callback& callback) {
    auto handle = std::make_shared<CancelItems>();
    auto [success, failure] = CallbackAdapters(callback);
    auto row = folderRowOf(folder);
    std::weak_ptr<MailService> weak = weak_from_this();
    QueryEarliestMailInFolder(row, [weak, row, length, items, handle, failure = failure](
                                       const std::shared_ptr<Mail>& last) {
        auto self = weak.lock();
        auto module = MailModuleApi::GetInstance();
        if (!self || !module || !row) {
            failure(missing("unread mails cannot be loaded"));
            return;
        }
        auto started = module->loadMoreUnreadMails(
            row, last, length, self->account(),
            [weak, items](const MailRows& mails) {
                if (!items) return;
                auto service = weak.lock();
                items->call(service ? service->makeItems(mails) : std::vector<std::shared_ptr<zorvel_gen::MailItem>>{});
            },
            failure);
        if (started) handle->Add(started);
    });
    return handle;
}

std::shared_ptr<zorvel_gen::ICancel> MailService::LoadMoreUnreadMailsInTag(
    const std::shared_ptr<zorvel_gen::TagItem>& tag, int32_t, const std::shared_ptr<zorvel_gen::MailItemsCallback>& items,
    const Callback& callback) {
    auto [success, failure] = CallbackAdapters(callback);
    auto make = MailKitSeams::Get().tagMailsTask;
    MailKitSeams::TagMailsTask made;
    if (make) made = make(context_, account(), tag ? tag->tagId() : std::string(), true, true);
    if (!made.task) {
        failure(missing("unread mails of a tag cannot be loaded"));
        return std::make_shared<CancelItems>();
    }
    std::weak_ptr<BizBaseTask> weakTask = made.task;
    std::weak_ptr<MailService> weak = weak_from_this();
    auto result = made.result;
    queueTask(
        made.task, kWorkerQueueId,
        [weakTask, weak, items, result] {
            if (!items) return;
            auto task = weakTask.lock();
            auto self = weak.lock();
            items->call(task && self && result ? self->makeItems(result())
                                               : std::vector<std::shared_ptr<zorvel_gen::MailItem>>{});
        },
        failure, "no task centre");
    return made.task;
}

std::shared_ptr<zorvel_gen::ICancel> MailService::ImportFromAttachment(
    const std::shared_ptr<zorvel_gen::AttachmentItem>& attachment,
    const std::shared_ptr<zorvel_gen::MailItemCallback>& callback) {
    auto answer = [callback](const std::shared_ptr<zorvel_gen::MailItem>& item) {
        if (callback) callback->call(item);
    };
    auto module = MailModuleApi::GetInstance();
    if (!module || !attachment) {
        postToMain([answer] { answer(nullptr); });
        return std::make_shared<CancelItems>();
    }
    std::weak_ptr<MailService> weak = weak_from_this();
    auto handle = module->importAttachmentEML(
        account(), attachment->fileName(), attachment->attachmentId(), attachment->itemId(),
        [weak, answer](const std::shared_ptr<Mail>& mail) {
            // An import that ends without a mail answers null, like a failure,
            // where the desktop's form answers nothing: every asynchronous
            // operation here ends exactly once, or its caller would wait for ever.
            auto self = weak.lock();
            answer(self && mail ? self->makeItem(mail) : nullptr);
        },
        [answer](const ErrorPtr&) { answer(nullptr); });
    return handle ? handle : std::make_shared<CancelItems>();
}

void MailService::Repair(int32_t options, const Callback& callback) {
    auto [success, failure] = CallbackAdapters(callback);
    // Options without the mail-sync bit change nothing, yet still answer
    // success once: every asynchronous operation here ends exactly once, and
    // a caller waiting on its callback would otherwise wait for ever.
    if ((options & kRepairMailSync) == 0) {
        postToMain(success);
        return;
    }
    auto db = database();
    if (!db) {
        failure(missing("no database for the account"));
        return;
    }
    // One row that cannot be cleared undoes the whole repair: a mailbox
    // half reset would report success and sync from stale keys.
    db->executeWrite(
        [](const std::shared_ptr<gem::ReadWriteConnection>& c, bool& rollback, gem::TransactionCompletion&) {
            auto folders = Folder::objectsFromQuery(
                Folder::queryWithCondition("type <= 8 and type >= 0 and spaceRID = 0 and isLocalFolder = 0", c));
            for (const auto& folder : folders) {
                auto copy = folder->mutableCopy();
                copy->setSyncKey("");
                copy->setOldestItemID("");
                if (!copy->updateObject(c)) {
                    rollback = true;
                    return;
                }
            }
            auto tags = Tag::objectsFromQuery(Tag::queryWithCondition("1 = 1", c));
            for (const auto& tag : tags) {
                auto copy = tag->mutableCopy();
                copy->setStartTime(0);
                copy->setEndTime(0);
                copy->setHasMore(true);
                if (!copy->updateObject(c)) {
                    rollback = true;
                    return;
                }
            }
        },
        [success = success, failure = failure](const gem::TransactionResult& result) {
            if (result.committed()) {
                postToMain(success);
            } else {
                const std::string message =
                    result.message.empty() ? std::string("the mailbox could not be repaired") : result.message;
                postToMain([failure, message] { failure(std::make_shared<Error>(kMissingLayerCode, message, false)); });
            }
        });
}

}  // namespace wan
