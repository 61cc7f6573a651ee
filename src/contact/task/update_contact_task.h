// The upload of one local contact change (1 create, 2 update, 3 delete): the
// contact module writes the change to the tables first and then queues an
// `UpdateContactTask` on the queue named by the account's `userID`, as an
// offline task, so that its payload row keeps the change until the service
// has answered it, across restarts, which replay the account's changes in
// the order they were made.
//
// The task sends the contact as one contact item ("contacts": [item]) by
// GET to "v1/items/update". For a create or update the service answers the
// stored contact's "itemId", "nameInPinyin" and "nameInJianpin"; the task
// writes them into the contact's row in one write job (a job that cannot
// write them fails the run, which is retried). If the item sync has
// brought the service's copy of a created contact first (another row of its
// folder already holds the answered item id), the local row gives way to it
// in that job instead, so that the contact is not listed twice. A row of
// another folder with that id (a recent contact, say) is another entry and
// is left alone.
//
// A create or update carries a "clientId" drawn once when the task is made
// and stored with it: a change the service made before its answer was lost,
// and that runs again, is recognised by the service and made once.
//
// A contact's later changes may be queued before its create is answered:
// they share the item id the answer brings. The answer's job writes it into
// the stored payloads of the contact's other queued changes (for a restart)
// and into a process-wide table that a queued change reads when it runs.
//
// Whether a create or update goes up as a create is decided when the task
// runs, by the row as stored then: the changes of a row run one after the
// other, so every earlier upload of it has been answered. A create whose
// row has been named since it was queued (an earlier create's answer, seen
// by the shared table or by an item id the row did not have) goes up as the
// contact's update; an update of a row still waiting as a create and without
// an item id goes up as its create. So a contact is created once, whichever
// order a refresh's resend, a resend the user asked for and an edit queue
// their uploads in. A resend sends the row as it stands when it runs, or
// nothing when the row no longer waits.
//
// While an update or delete is queued its contact is held from the item
// sync (contact_pending_changes.h), so that the change is not undone on
// the screen before it reaches the service.
//
// A create or update the service refuses stays here: before its callers
// hear, the task marks the contact's row with the change that waits
// ("unsentChange": 1 a create, 2 an update; a row without an item id always
// a create) and the service's reason ("unsentReason"). The item sync leaves
// a marked row alone, and the contact module sends it again
// (contact_module.h). The answer of a later create or update of the row
// clears the mark in the job that writes the answer.
//
// Payload members: "account_email", "contact" (the row's JSON), "extendList"
// (its extension rows' JSON), "type" (the folder's local type), "action",
// "folderId" (the folder's service id), "contactRID" (the row's rid, which
// the row's JSON does not carry), "clientId" and, for a resend, "resend".
//
// Threads: `process` runs on the queue's thread ("main"); the answer
// arrives on "main"; the answer's rows are written on the account's write
// queue and the task ends on "main" after the commit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "bad_key_value.h"
#include "contact.h"
#include "driver/rpc/api_base_request.h"
#include "driver/rpc/api_base_response.h"
#include "driver/rpc/api_definition.h"
#include "src/skeleton/biz/biz_base_task.h"
#include "src/skeleton/offline/abs_task_creator.h"

namespace wan {

class Account;
class SDKContext;

class ContactUpdateResponseV1 final : public ApiBaseResponse {
public:
    explicit ContactUpdateResponseV1(const json11::Json& answer) : ApiBaseResponse(answer), data(answer["data"]) {}
    json11::Json data;
};

class ContactUpdateRequestV1 final : public ApiBaseRequest {
public:
    // The generic item update holds "itemUpdateV1" (a POST); the contact
    // update is a GET of the same path, registered under a name of its own.
    static constexpr const char* kName = "contactItemUpdateV1";
    static const ApiDefinition& Definition();

    explicit ContactUpdateRequestV1(std::vector<std::shared_ptr<ISerializable>> contacts);
    std::string name() override { return kName; }
    // "fp", then "contacts" (inside "data").
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override {
        return std::make_shared<ContactUpdateResponseV1>(answer);
    }

private:
    std::vector<std::shared_ptr<ISerializable>> contacts_;
};

class UpdateContactTask final : public BizBaseTask, public std::enable_shared_from_this<UpdateContactTask> {
public:
    static constexpr const char* kClassName = "UpdateContactTask";
    static constexpr int32_t kCreate = 1;
    static constexpr int32_t kUpdate = 2;
    static constexpr int32_t kDelete = 3;
    // The service took the change but its answer could not be written here;
    // retried like a lost network.
    static constexpr int32_t kAnswerNotStoredCode = -20;

    // Made with the account row rather than its key alone: the task queues
    // on the account's `userID`, which the key does not carry.
    UpdateContactTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account);

    // Queues the task as an offline task on the account's `userID` queue.
    static void Queue(const std::shared_ptr<UpdateContactTask>& task);
    // Queues the task unless an upload of its row is counted already (then
    // false, and nothing is queued); the check and the count are one step.
    static bool QueueIfIdle(const std::shared_ptr<UpdateContactTask>& task);
    // A contact's changes run one after the other, in the order they were
    // made: a later one may need the item id an earlier create brings. Called
    // on the task centre's thread ("main"), before the queue's first task.
    static void MakeQueueSerial(const std::string& queueId);
    // The item id a create's answer gave the contact of `rid`, or "".
    static std::string SharedItemID(const std::string& account, uint64_t rid);

    const char* className() override { return kClassName; }
    int queueType() override { return 3; }
    void process() override;
    KVTaskRetryType retryType(const ErrorPtr& error) override;
    void payload_to_json(json11::Json::object& out) override;
    void payload_init_with_json(const json11::Json& in) override;
    bool rebuiltFromPayload() override { return contact != nullptr && contactRID != 0; }

    std::shared_ptr<Contact> contact;
    std::vector<std::shared_ptr<BadKeyValue>> extendList;
    std::string folderId;
    int32_t type = -1;
    int32_t action = 0;
    // The contact's row; taken from `contact` when not set.
    uint64_t contactRID = 0;
    // Sent with a create or update; the same for every run of the task.
    std::string clientId;
    // Sends the row's waiting change as the row stands when the task runs
    // (contact, fields, folder and the change it is marked with); a row no
    // longer marked, or gone, is not sent and the task succeeds.
    bool resend = false;

private:
    struct Guards {
        std::shared_ptr<void> held;
        std::shared_ptr<void> upload;
    };
    void createOrUpdate(const std::shared_ptr<ContactUpdateResponseV1>& response);
    // Before a create or update goes up: takes the row's state as stored
    // now (for a resend, the whole row) and decides create or update by it.
    // False when a resend finds nothing waiting.
    bool takeStoredState();
    // Holds the contact of an update or delete from the sync, and counts a
    // create or update as an upload of its row, until the task ends (or is
    // gone).
    void guardUntilEnd();
    // Marks the row with the refused change, then runs `then` on "main".
    void keepUnsent(const ErrorPtr& error, std::function<void()> then);

    // The upload count QueueIfIdle took, handed to the guards.
    std::shared_ptr<void> upload_;
    bool hasUpload_ = false;
    bool guarded_ = false;
    std::shared_ptr<Guards> guards_;
};

// Registered under "UpdateContactTask" by the kit's install (once per process).
class UpdateContactTaskCreator final : public AbsTaskCreator {
public:
    static void Install();
    std::shared_ptr<BizBaseTask> CreateTask(const std::shared_ptr<SDKContext>& context,
                                            const std::shared_ptr<Account>& account) override;
};

}  // namespace wan
