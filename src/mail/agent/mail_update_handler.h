// The mail kit's handler of "v1/items/update": moves, deletes, read states
// and tag changes of mail rows the user already changed locally. The rows
// hold the new state; the handler only writes it as the request's "mails"
// and, for moves, gives the rows the ids the service answered.
//
// Threads: the handler runs on the update task's threads; its database jobs
// hold it weakly and run on the user database's queues.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "driver/error/error.h"
#include "mail.h"
#include "folder.h"
#include "src/mail_common/sync/update_items_task.h"

namespace wan {

enum UpdateActionType : int32_t {
    kUpdateActionDelete = 3,
    kUpdateActionMove = 4,
    kUpdateActionRead = 5,
    kUpdateActionFlagSet = 11,
    kUpdateActionFlagCleared = 12,
};

// One mail of a batch as the request writes it.
class MailUpdateEntity final : public ISerializable {
public:
    MailUpdateEntity(std::shared_ptr<Mail> mail, int32_t action);
    MailUpdateEntity(std::shared_ptr<Mail> mail, int32_t action, std::unordered_set<std::string> tags);

    void serialize(const std::shared_ptr<ISerializer>& serializer) override;

    std::shared_ptr<Mail> mail;
    int32_t action = 0;
    std::unordered_set<std::string> tags;
    std::shared_ptr<Folder> folder;
    bool useTags = false;
};

class MailUpdateHandler final : public IUpdatable, public std::enable_shared_from_this<MailUpdateHandler> {
public:
    static constexpr const char* kItemName = "mails";
    static constexpr const char* kCountMismatch = "Update response item count mismatch items to be update!";
    static constexpr int32_t kAnswerNotAppliedCode = 300;

    MailUpdateHandler() = default;
    MailUpdateHandler(std::vector<std::shared_ptr<Mail>> mails, int32_t action);
    MailUpdateHandler(std::vector<std::shared_ptr<Mail>> mails, int32_t action,
                      std::unordered_set<std::string> tags);

    const std::string& getItemName() override;
    std::vector<std::shared_ptr<ISerializable>> getUpdateItems() override;
    void onUpdateWillBegin(const std::shared_ptr<gem::Context>& context,
                           const std::shared_ptr<Account>& account) override;
    void onUpdateComplete(const std::shared_ptr<gem::Context>& context,
                          const std::shared_ptr<ItemsUpdateResponseV1>& response) override;
    void fromJson(const json11::Json& json) override;
    json11::Json toJson() override;
    // An answer that could not be applied (too few ids, or rows that could
    // not be written) fails the task rather than report it done: the moved
    // mails would keep ids the service no longer knows them by.
    std::shared_ptr<zorvel_gen::Error> completionError() override { return completionError_; }

    // Registers the handler's factory under "mails" (once per process).
    static void Install();

    std::vector<std::shared_ptr<Mail>> mails;
    int32_t action = 0;
    std::unordered_set<std::string> tagsToChange;
    std::shared_ptr<Folder> targetFolder;
    bool useTagsToChange = false;

private:
    bool reconciles() const { return action == 1 || action == 2 || action == kUpdateActionMove; }

    std::shared_ptr<zorvel_gen::Error> completionError_;
};

}  // namespace wan
