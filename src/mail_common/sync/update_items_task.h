// The generic send of local item changes: "v1/items/update".
//
// A kit describes what changed by an update handler (`IUpdatable`): its
// item name (the member of the request's "data" the items travel under,
// and of the answer's "data" their per-item results come back under), the
// items, a step before sending and the application of the answer. An
// `UpdateItemsTask` sends the handler's items and reports to its queue; the
// task knows nothing about mails or signatures.
//
// Because the task may be stored as an offline task and rebuilt after a
// restart, it writes itself as {"itemName", "updateHandler"} and is rebuilt
// through the creator registered under "UpdateItemsTask", which asks the
// handler factory registered under the stored item name for a handler. A
// stored task whose item name has no factory cannot be rebuilt: it is never
// run (the offline store keeps its row and logs it).
//
// Threads: `process` runs on the task queue's thread; `onUpdateComplete`
// runs on the thread the answer arrives on ("main"); the task's callbacks
// are posted to "main". The factory container is locked.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "driver/error/error.h"
#include "driver/rpc/api_base_request.h"
#include "driver/rpc/api_base_response.h"
#include "driver/rpc/api_definition.h"
#include "driver/serializer/i_serializer.h"
#include "src/skeleton/biz/biz_base_task.h"
#include "src/skeleton/offline/abs_task_creator.h"

namespace gem {
class Context;
}

namespace wan {

class Account;
class ItemsUpdateResponseV1;
class SDKContext;

class IUpdatable {
public:
    // Virtual: held and let go of through this interface (shared pointers).
    virtual ~IUpdatable() = default;

    virtual const std::string& getItemName() = 0;
    // One object per item, in sending order.
    virtual std::vector<std::shared_ptr<ISerializable>> getUpdateItems() = 0;
    // First thing the task does, before anything is sent.
    virtual void onUpdateWillBegin(const std::shared_ptr<gem::Context>& context,
                                   const std::shared_ptr<Account>& account) = 0;
    // After a successful answer, before the task reports success; never on
    // failure.
    virtual void onUpdateComplete(const std::shared_ptr<gem::Context>& context,
                                  const std::shared_ptr<ItemsUpdateResponseV1>& response) = 0;
    virtual void fromJson(const json11::Json& json) = 0;
    virtual json11::Json toJson() = 0;
    // Asked right after `onUpdateComplete`: an answer the handler could not
    // apply fails the task with this error, since success would report
    // changes the service never confirmed.
    virtual std::shared_ptr<zorvel_gen::Error> completionError() { return nullptr; }
};

class IUpdateHandlerFactory {
public:
    virtual ~IUpdateHandlerFactory() = default;
    // A new handler with empty state.
    virtual std::shared_ptr<IUpdatable> createHandler() = 0;
};

template <class Handler>
class UpdateHandlerFactory final : public IUpdateHandlerFactory {
public:
    std::shared_ptr<IUpdatable> createHandler() override { return std::make_shared<Handler>(); }
};

// Item name -> handler factory, process-wide. The first registration of a
// name stays.
class UpdateHandlerFactoryContainerData final {
public:
    static UpdateHandlerFactoryContainerData& sharedInstance();

    // False (and nothing changes) when the name is registered already.
    bool Register(const std::string& itemName, const std::shared_ptr<IUpdateHandlerFactory>& factory);
    std::shared_ptr<IUpdateHandlerFactory> Find(const std::string& itemName);
    // Forgets every factory (tests).
    void Clear();

private:
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<IUpdateHandlerFactory>> factories_;
};

class ItemsUpdateResponseV1 final : public ApiBaseResponse {
public:
    explicit ItemsUpdateResponseV1(const json11::Json& answer);

    // The answer's "data".
    json11::Json data;
};

class ItemsUpdateRequestV1 final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "itemUpdateV1";
    static const ApiDefinition& Definition();

    explicit ItemsUpdateRequestV1(std::shared_ptr<IUpdatable> handler);

    std::string name() override { return kName; }
    // Not stopped once sent: the service may have applied the change
    // already, and its answer (a new item's id) must still reach the handler.
    void cancel() override {}
    // "fp", then the handler's items under its item name (inside "data").
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

    const std::shared_ptr<IUpdatable> handler;
};

class UpdateItemsTask final : public BizBaseTask, public std::enable_shared_from_this<UpdateItemsTask> {
public:
    static constexpr const char* kClassName = "UpdateItemsTask";
    static constexpr const char* kItemNameKey = "itemName";
    static constexpr const char* kHandlerKey = "updateHandler";

    // Without a handler: for the creator, filled by the persistence read.
    UpdateItemsTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account);
    UpdateItemsTask(std::shared_ptr<IUpdatable> handler, std::shared_ptr<SDKContext> context,
                    std::shared_ptr<Account> account);

    const char* className() override { return kClassName; }
    int queueType() override { return 3; }
    void process() override;
    KVTaskRetryType retryType(const ErrorPtr& error) override;
    void payload_to_json(json11::Json::object& out) override;
    void payload_init_with_json(const json11::Json& in) override;
    // False for a task whose stored item name had no handler factory.
    bool rebuiltFromPayload() override { return handler_ != nullptr; }

    const std::shared_ptr<IUpdatable>& handler() const { return handler_; }

private:
    std::shared_ptr<IUpdatable> handler_;
};

// Registered under "UpdateItemsTask" by `Install` (once per process).
class UpdateItemsTaskCreator final : public AbsTaskCreator {
public:
    static void Install();

    std::shared_ptr<BizBaseTask> CreateTask(const std::shared_ptr<SDKContext>& context,
                                            const std::shared_ptr<Account>& account) override;
};

}  // namespace wan
