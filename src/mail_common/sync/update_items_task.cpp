#include "src/mail_common/sync/update_items_task.h"

#include <utility>

#include "driver/error/error.h"
#include "driver/rpc/json_serializer.h"
#include "driver/util/log_line.h"

namespace wan {

namespace {

constexpr const char* kUpdateItemsTaskModule = "UpdateItemsTask";

}  // namespace

// ---- handler factories

UpdateHandlerFactoryContainerData& UpdateHandlerFactoryContainerData::sharedInstance() {
    static auto* instance = new UpdateHandlerFactoryContainerData();  // outlives every static user
    return *instance;
}

bool UpdateHandlerFactoryContainerData::Register(const std::string& itemName,
                                                 const std::shared_ptr<IUpdateHandlerFactory>& factory) {
    if (!factory) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    return factories_.emplace(itemName, factory).second;
}

std::shared_ptr<IUpdateHandlerFactory> UpdateHandlerFactoryContainerData::Find(const std::string& itemName) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = factories_.find(itemName);
    return it == factories_.end() ? nullptr : it->second;
}

void UpdateHandlerFactoryContainerData::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    factories_.clear();
}

// ---- request and answer

const ApiDefinition& ItemsUpdateRequestV1::Definition() {
    static const ApiDefinition* definition =
        new ApiDefinition(kName, "v1/items/update", "POST", "api", {}, {"data"}, "data", "", false, false, "");
    return *definition;
}

ItemsUpdateRequestV1::ItemsUpdateRequestV1(std::shared_ptr<IUpdatable> handler_) : handler(std::move(handler_)) {
    Definition();
}

void ItemsUpdateRequestV1::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    if (!handler) return;
    serializer->setObjectList(handler->getItemName(), handler->getUpdateItems());
}

std::shared_ptr<ApiBaseResponse> ItemsUpdateRequestV1::parseResponse(const json11::Json& answer) {
    return std::make_shared<ItemsUpdateResponseV1>(answer);
}

ItemsUpdateResponseV1::ItemsUpdateResponseV1(const json11::Json& answer) : ApiBaseResponse(answer) {
    data = answer["data"];
}

// ---- the task

UpdateItemsTask::UpdateItemsTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account)
    : BizBaseTask(std::move(context), std::move(account)) {}

UpdateItemsTask::UpdateItemsTask(std::shared_ptr<IUpdatable> handler, std::shared_ptr<SDKContext> context,
                                 std::shared_ptr<Account> account)
    : BizBaseTask(std::move(context), std::move(account)), handler_(std::move(handler)) {}

void UpdateItemsTask::process() {
    if (!handler_) {
        // A task the creator made and nothing filled: there is nothing to
        // send, and no handler to call.
        complete(std::make_shared<Error>(-999, "no update handler", true));
        return;
    }
    handler_->onUpdateWillBegin(GetContext(), account);

    const std::string& itemName = handler_->getItemName();
    LogDebug(kUpdateItemsTaskModule, "process", identifier(), "begin update %s with %s", itemName.c_str(),
             JSONSerializer::ToJson(handler_->getUpdateItems()).dump().c_str());

    auto request = std::make_shared<ItemsUpdateRequestV1>(handler_);
    std::weak_ptr<UpdateItemsTask> weak = weak_from_this();
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        auto answer = std::dynamic_pointer_cast<ItemsUpdateResponseV1>(response);
        if (!answer) answer = std::make_shared<ItemsUpdateResponseV1>(json11::Json());
        self->handler_->onUpdateComplete(self->GetContext(), answer);
        self->complete(self->handler_->completionError());
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        const int32_t code = response ? response->resultCode : -1;
        const std::string message = response ? response->resultMsg : std::string();
        self->complete(std::make_shared<Error>(code, message, true));
    };
    sendRequest(request);
}

KVTaskRetryType UpdateItemsTask::retryType(const ErrorPtr& error) {
    if (Error::IsNetworkError(error) && retryCount < RPCBaseTask::kRetryLimit) return KVTaskRetryTypeRetry;
    return BizBaseTask::retryType(error);
}

void UpdateItemsTask::payload_to_json(json11::Json::object& out) {
    if (!handler_) return;
    out[kItemNameKey] = handler_->getItemName();
    out[kHandlerKey] = handler_->toJson();
}

void UpdateItemsTask::payload_init_with_json(const json11::Json& in) {
    const std::string itemName = in[kItemNameKey].string_value();
    auto factory = UpdateHandlerFactoryContainerData::sharedInstance().Find(itemName);
    auto handler = factory ? factory->createHandler() : nullptr;
    if (!handler) {
        LogError(kUpdateItemsTaskModule, "payload_init_with_json", identifier(), "no update handler for item name \"%s\"",
                 LogSafeText(itemName).c_str());
        return;
    }
    handler->fromJson(in[kHandlerKey]);
    handler_ = std::move(handler);
}

// ---- the creator

void UpdateItemsTaskCreator::Install() {
    static UpdateItemsTaskCreator* creator = new UpdateItemsTaskCreator();  // lives as long as the process
    AbsTaskCreator::Register(UpdateItemsTask::kClassName, creator);
}

std::shared_ptr<BizBaseTask> UpdateItemsTaskCreator::CreateTask(const std::shared_ptr<SDKContext>& context,
                                                                const std::shared_ptr<Account>& account) {
    return std::make_shared<UpdateItemsTask>(context, account);
}

}  // namespace wan
