#include "src/mail_common/root/avatar_download.h"

#include <utility>

#include "account.h"
#include "driver/error/error.h"
#include "driver/task/am_task_center.h"
#include "driver/util/clock.h"
#include "driver/util/log_line.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

namespace {

// The service's own code for a missing avatar is also the system's code for
// it; translating it would turn it into the generic 300, and the miss would
// never be remembered. Every other code is translated as usual, so that
// token expiry and network errors keep their retry rules.
ErrorPtr errorOf(const std::shared_ptr<ApiBaseResponse>& response) {
    const int64_t code = response ? response->resultCode : -999;
    const std::string message = response ? response->resultMsg : std::string();
    return std::make_shared<Error>(code, message, code != AvatarDownload::kNotFoundCode);
}

}  // namespace

DownloadAvatarTask::DownloadAvatarTask(std::string email, int32_t avatarSpec, int32_t quality,
                                       std::shared_ptr<zorvel_gen::DataCallback> dataCallback,
                                       std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account)
    : BizBaseTask(std::move(context), std::move(account)),
      email(std::move(email)),
      dataCallback(std::move(dataCallback)),
      quality(quality),
      avatarSpec(avatarSpec) {}

namespace {

// Stands between the RPC client and the caller's data callback. The service
// answers an address without an avatar with its JSON result envelope
// instead of an image; that body must reach neither the caller as a picture
// nor the task as a success. Called on "main", just before the request's
// success handler, which then asks `failure`.
class AvatarBody final : public zorvel_gen::DataCallback {
public:
    explicit AvatarBody(std::shared_ptr<zorvel_gen::DataCallback> target) : target_(std::move(target)) {}

    void call(const std::vector<uint8_t>& data, const std::string& mimeType) override {
        if (mimeType == "application/json") {
            std::string error;
            const auto answer = json11::Json::parse(std::string(data.begin(), data.end()), error);
            if (error.empty() && answer.is_object()) {
                auto response = std::make_shared<ApiBaseResponse>(answer);
                if (response->resultCode != 200) {
                    failure_ = errorOf(response);
                    return;
                }
            }
        }
        if (target_) target_->call(data, mimeType);
    }

    ErrorPtr failure() const { return failure_; }

private:
    const std::shared_ptr<zorvel_gen::DataCallback> target_;
    ErrorPtr failure_;
};

}  // namespace

void DownloadAvatarTask::process() {
    auto request = std::make_shared<ApiAvatarRequest>(email, avatarSpec, quality);
    auto body = std::make_shared<AvatarBody>(dataCallback);
    std::weak_ptr<DownloadAvatarTask> weak = weak_from_this();
    request->onSuccess = [weak, body](const std::shared_ptr<ApiBaseResponse>&) {
        const ErrorPtr failure = body->failure();
        postToMain([weak, failure] {
            if (auto self = weak.lock()) self->complete(failure);
        });
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto error = errorOf(response);
        postToMain([weak, error] {
            if (auto self = weak.lock()) self->complete(error);
        });
    };
    sendDataRequest(request, body);
}

bool AvatarMissCache::RecentMiss(const std::string& email, int64_t now, int64_t& since) {
    std::lock_guard<std::mutex> lock(mutex_);
    int64_t recorded = 0;
    if (!misses_.get(email, recorded)) return false;
    if (now - recorded >= kMissSeconds) return false;
    since = recorded;
    return true;
}

void AvatarMissCache::RecordMiss(const std::string& email, int64_t now) {
    std::lock_guard<std::mutex> lock(mutex_);
    misses_.put(email, now);
}

AvatarDownload::AvatarDownload(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account)
    : context_(std::move(context)), account_(std::move(account)) {}

std::shared_ptr<zorvel_gen::ICancel> AvatarDownload::DownloadAvatar(
    const std::string& email, int32_t avatarSpec, int32_t quality,
    const std::shared_ptr<zorvel_gen::DataCallback>& dataCallback,
    const std::shared_ptr<zorvel_gen::BaseErrorCallback>& failback) {
    int64_t since = 0;
    if (missCache_.RecentMiss(email, NowSeconds(), since)) {
        LogInfo("MailRoot", "DownloadAvatar", "", "email(%s) avatar not found since %lld", LogSafeText(email).c_str(),
                static_cast<long long>(since));
        if (failback) failback->call(kNotFoundCode, kNotFoundMessage, "");
        return nullptr;
    }
    auto task = std::make_shared<DownloadAvatarTask>(email, avatarSpec, quality, dataCallback, context_, account_);
    std::weak_ptr<AvatarDownload> weak = weak_from_this();
    task->failureCallback = [weak, failback, email](const ErrorPtr& error) {
        if (!error) return;
        if (auto self = weak.lock(); self && error->error_code() == kNotFoundCode) {
            self->missCache_.RecordMiss(email, NowSeconds());
        }
        if (failback) failback->call(error->error_code(), error->error_msg(), error->domain());
    };
    if (auto center = SDKRoot::GetTaskCenter()) {
        center->addTask(task, kQueueId);
    } else if (failback) {
        // After logout nothing runs tasks: answer rather than leave the
        // loader waiting.
        failback->call(kErrorCanceled, "", Error::kDomain);
    }
    return task;
}

namespace {

struct DefaultProvider {
    std::mutex mutex;
    std::shared_ptr<AvatarURLProvider> provider;
};

DefaultProvider& defaultProvider() {
    static auto* instance = new DefaultProvider();
    return *instance;
}

}  // namespace

void AvatarDownload::SetDefaultAvatarURLProvider(std::shared_ptr<AvatarURLProvider> provider) {
    auto& d = defaultProvider();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.provider = std::move(provider);
}

std::string AvatarDownload::GetAvatarURL(const std::string& email, int32_t avatarSpec, int32_t quality) {
    std::shared_ptr<AvatarURLProvider> provider;
    {
        std::lock_guard<std::mutex> lock(providerMutex_);
        provider = urlProvider_;
    }
    if (!provider) {
        auto& d = defaultProvider();
        std::lock_guard<std::mutex> lock(d.mutex);
        provider = d.provider;
    }
    if (!provider || !account_ || account_->email().empty()) return "";
    return provider->GetAvatarURL(account_->email(), email, avatarSpec, quality);
}

void AvatarDownload::SetAvatarURLProvider(std::shared_ptr<AvatarURLProvider> provider) {
    std::lock_guard<std::mutex> lock(providerMutex_);
    urlProvider_ = std::move(provider);
}

}  // namespace wan
