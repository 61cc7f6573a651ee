/*
 * Fills in big-attachment rows from the mail sync and turns a cloud-drive item into a mail
 * download link by asking the service for an attachment id. Generating queues a task that sends a
 * request, reads the reply, and then either completes or sets a timer to ask again; its callbacks
 * carry the id and link, or the error, back to the caller. The retry delay is one process-wide
 * value shared by the tasks. Installing registers a factory, which later puts one service object
 * into the root's pool and hands the same object to the mail module.
 */
#include "assistant/bigattachment/big_attachment_service.h"

#include <atomic>
#include <unordered_map>
#include <utility>

#include "ZorvelSDK-Depends/common/util/file_utils.h"
#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "account.h"
#include "driver/rpc/api_base_request.h"
#include "driver/rpc/api_definition.h"
#include "driver/rpc/rpc_client_factory.h"
#include "driver/rpc/rpc_config.h"
#include "driver/task/am_task_center.h"
#include "netdisk/service/cfile_service_factory.h"
#include "src/mail/module/mail_module.h"
#include "src/mail/service/mail_service_factory.h"
#include "src/mail_common/attachment/preview_service.h"
#include "src/mail_common/root/common_biz_factory.h"
#include "src/skeleton/registry/service_manager.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

namespace {

// A function-local static, so the value exists before its first use whatever the order of static
// initialisation. It is atomic because it may be set on another thread than the one that reads it
// for a retry.
std::atomic<double>& bigAttachRetryDelay() {
    static std::atomic<double> seconds{1.0};
    return seconds;
}

// Built on first use and never deleted, so it outlives the requests, even ones still running at
// exit.
const ApiDefinition* bigAttachDefinition() {
    static const auto* record = new ApiDefinition("NetDiskGenerateBigAttach", "v2/cj/MMS2/NetDiskGenerateBigAttach",
                                                  "GET", "api", {}, {"data", "accesstoken"}, "data", "", false, false,
                                                  "");
    return record;
}

// Initialising this constant builds the definition at program start instead of with the first
// request. Nothing reads the value, hence the attribute.
[[maybe_unused]] const bool kBigAttachDefinitionRegistered = bigAttachDefinition() != nullptr;

class BigAttachUser final : public ISerializable {
public:
    void serialize(const std::shared_ptr<ISerializer>& serializer) override {
        serializer->setString("mimeType", "quenrak_mt_tempfilespace");
    }
};

class GenerateBigAttachFileResponse final : public ApiBaseResponse {
public:
    // json11 yields a null value for a missing key, so a reply without "data" does no harm here
    // and leaves attachId empty. A code other than 200 or an id sent as a number leaves it empty
    // too, and the task's success handler takes an empty id as the sign to ask again.
    explicit GenerateBigAttachFileResponse(const json11::Json& answer) : ApiBaseResponse(answer) {
        const auto& id = answer["data"]["attachId"];
        if (resultCode == 200 && id.is_string()) attachId = id.string_value();
    }
    std::string attachId;
};

class GenerateBigAttachFileRequest final : public ApiBaseRequest {
public:
    explicit GenerateBigAttachFileRequest(std::string itemId) : itemId_(std::move(itemId)) { bigAttachDefinition(); }
    std::string name() override { return "NetDiskGenerateBigAttach"; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override {
        ApiBaseRequest::serialize(serializer);
        serializer->setObject("user", std::make_shared<BigAttachUser>());
        serializer->setString("itemId", itemId_);
    }
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override {
        return std::make_shared<GenerateBigAttachFileResponse>(answer);
    }

private:
    const std::string itemId_;
};

// Without an account, or without a configuration for it, the environment's configuration is used;
// with neither, the result is just the path from "/quenrak" on. Encoding keeps an id from breaking
// the query: "a&b" goes out as "a%26b".
std::string bigAttachLink(const std::shared_ptr<Account>& account, const std::string& attachId) {
    auto config = account ? RPCClientFactory::sharedInstance()->GetConfig(account->email()) : nullptr;
    if (!config) config = RPCConfig::EnvironmentConfig();
    std::string base = config ? config->getUrl("webmail") : "";
    // A base kept with its closing "/" would give "//quenrak/...", a path
    // the web mail does not serve.
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/quenrak/openLinks/downloadMimeMetaDiskBigAttach?id=" + zorvel::StringUtils::url_encode(attachId);
}

}  // namespace

// Counts from the next wait that is worked out; a timer already set keeps its delay.
void BigAttachmentService::SetRetryDelay(double seconds) { bigAttachRetryDelay() = seconds; }

// A row with a link takes its id from the link's "id" parameter: "id=a%2Fb" sets "a/b", and a link
// without that parameter leaves the row as it was. A row without a link only gets an icon, and
// only if it has an attachment id and no icon yet.
void BigAttachmentService::CompleteBigAttachInfo(const std::shared_ptr<MutableBigAttachment>& row) {
    if (!row) return;
    if (!row->downloadUrl().empty()) {
        std::unordered_map<std::string, std::string> params;
        zorvel::StringUtils::getUrlParams(row->downloadUrl(), params);
        auto id = params.find("id");
        if (id != params.end()) row->setBigAttachmentID(zorvel::StringUtils::url_decode(id->second));
        return;
    }
    if (row->bigAttachmentID().empty() || !row->iconUrl().empty()) return;
    auto preview = PreviewService::Create();
    const std::string extension = row->name().empty() ? "" : zorvel::FileUtils::fileExtensionFromFilePath(row->name());
    row->setIconUrl(preview ? preview->GetPreviewUrlFromWebmailByFileExtension(extension) : "");
}

void BigAttachmentService::GenerateBigAttachWithNetDiskId(
    const std::shared_ptr<SDKContext>& context, const std::shared_ptr<Account>& account,
    const std::string& bigAttachmentId, const std::shared_ptr<GenerateBigAttachInfoCallback>& info,
    const std::shared_ptr<zorvel_gen::BaseErrorCallback>& error) {
    if (bigAttachmentId.empty()) {
        if (error) error->call(1, "netDiskId is empty", "ZorvelSDKCommon");
        return;
    }
    auto task = std::make_shared<GenerateBigAttachFileTask>(context, account, bigAttachmentId);
    std::weak_ptr<GenerateBigAttachFileTask> weak = task;
    // The task owns this callback, so a strong reference to the task in it would be a cycle that
    // is never freed.
    task->successCallback = [weak, info] {
        auto self = weak.lock();
        if (self && info) info->call(self->attachId, self->downloadLink);
    };
    // A failure without an error object is passed on as code 0 with empty texts, so the caller
    // still gets an answer.
    task->failureCallback = [error](const ErrorPtr& failure) {
        if (error) error->call(failure ? failure->error_code() : 0, failure ? failure->error_msg() : "",
                               failure ? failure->domain() : "");
    };
    if (auto center = SDKRoot::GetTaskCenter()) {
        center->addTask(task, "openfile_biz");
    } else if (error) {
        // No task centre (the SDK is gone): the send waiting on this hears so.
        error->call(kNotGenerated, "big attachment not generated", "ZorvelSDKCommon");
    }
}

GenerateBigAttachFileTask::GenerateBigAttachFileTask(std::shared_ptr<SDKContext> context,
                                                     std::shared_ptr<Account> account, std::string id)
    : BizBaseTask(std::move(context), std::move(account)), netDiskId(std::move(id)) {}

// Resetting the count gives a task that is processed again its full number of tries.
void GenerateBigAttachFileTask::process() {
    tries_ = 0;
    doGenerateAttachId();
}

void GenerateBigAttachFileTask::doGenerateAttachId() {
    auto request = std::make_shared<GenerateBigAttachFileRequest>(netDiskId);
    std::weak_ptr<GenerateBigAttachFileTask> weak = weak_from_this();
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        auto answer = std::dynamic_pointer_cast<GenerateBigAttachFileResponse>(response);
        self->attachId = answer ? answer->attachId : "";
        // Set before complete, because the success callback reads both fields from the task.
        self->downloadLink = bigAttachLink(self->account, self->attachId);
        if (!self->attachId.empty()) return self->complete(nullptr);
        // Asked again a few times, waiting longer each time, never without
        // end: the send then fails instead of hanging.
        if (self->tries_ >= kMoreTries) {
            return self->complete(std::make_shared<Error>(BigAttachmentService::kNotGenerated,
                                                          "big attachment not generated", false));
        }
        // With the default delay, tries_ values of 0, 1 and 2 give waits of 1, 2 and 4 s. The next
        // reply without an id finds tries_ at 3 and ends the task, so at most four requests are
        // sent.
        const double wait = bigAttachRetryDelay() * static_cast<double>(1 << self->tries_);
        self->tries_++;
        auto timer = zorvel::GlobalNativeImpHolder::sharedInstance()->timer.load();
        // With no timer available the next request goes out at once. tries_ has already been
        // raised, so this path ends after kMoreTries as well.
        if (!timer) return self->doGenerateAttachId();
        timer->CreateTimer(wait, false, [weak] {
            if (auto me = weak.lock()) me->doGenerateAttachId();
        });
    };
    // A failed request ends the task at once; only a reply without an id is asked again. Without a
    // response object the code is -999.
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        self->complete(std::make_shared<Error>(response ? response->resultCode : -999,
                                               response ? response->resultMsg : "", true));
    };
    sendRequest(request);
}

void BigAttachmentFactory::LoadAccountIndependentService(SDKRoot* root) {
    if (!root) return;
    auto service = std::make_shared<BigAttachmentService>();
    root->Set(service);
    if (auto mail = MailModule::GetInstance()) mail->SetBigAttachmentPlugin(service);
}

}  // namespace wan

namespace zorvel_gen {

// The static's initialiser runs once per process, even if several threads call together, so later
// calls register nothing more.
void BigAttachmentService::Install() {
    // The registry keeps the first factory of a name and never owns them;
    // one of each is made for the process.
    static const bool installed = [] {
        // The mail kit's tables stand on the mail-common kit's (its trigger
        // is on their folders): that kit comes first, as the other kits
        // that need it install it.
        wan::InstallMailCommonKit();
        wan::ServiceManager::RegistServiceFactory(new wan::MailServiceFactory());
        wan::CFileServiceFactory::Install();
        wan::ServiceManager::RegistServiceFactory(new wan::BigAttachmentFactory());
        return true;
    }();
    (void)installed;
}

// Null without a root, and also when the slot is empty or holds an object of another type.
std::shared_ptr<BigAttachmentService> BigAttachmentService::GetInstance() {
    auto root = wan::SDKRoot::Process();
    return root ? std::dynamic_pointer_cast<BigAttachmentService>(root->Get(wan::kRootSlotBigAttachmentService))
                : nullptr;
}

}  // namespace zorvel_gen
