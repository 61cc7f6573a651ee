#include "src/mail_common/push/push_config.h"

#include <utility>

#include "driver/task/am_task_center.h"
#include "gem/context.h"
#include "src/mail_common/push/config_tasks.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

namespace {

void answer(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback, const ErrorPtr& error) {
    if (!callback) return;
    if (error) {
        callback->call(error->error_code(), error->error_msg(), error->domain());
    } else {
        callback->call(0, "", "");
    }
}

}  // namespace

PushConfig::PushConfig(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account)
    : context_(std::move(context)), account_(std::move(account)) {}

void PushConfig::LazyLoad() {
    if (row_) return;
    auto row = std::make_shared<MutableAccountConfig>();
    auto database = context_ && account_ ? context_->GetContext(account_->email()) : nullptr;
    if (database) {
        database->executeReadAndWait([&row](const std::shared_ptr<gem::ReadConnection>& c) {
            const auto rows = AccountConfig::allObjects(c);
            if (!rows.empty()) row = rows.front()->mutableCopy();
        });
    }
    row_ = std::move(row);
}

void PushConfig::dropRow() {
    row_.reset();
    changed_ = false;
}

bool PushConfig::enablePush() {
    LazyLoad();
    return row_->enablePush();
}

bool PushConfig::enablePushDnd() {
    LazyLoad();
    return row_->enablePushDnd();
}

int64_t PushConfig::dndStart() {
    LazyLoad();
    return row_->dndStartTime();
}

int64_t PushConfig::dndDuration() {
    LazyLoad();
    return row_->dndDuration();
}

int32_t PushConfig::timeZone() {
    LazyLoad();
    return row_->timeZone();
}

bool PushConfig::showBadge() {
    LazyLoad();
    return row_->showBadge();
}

void PushConfig::setEnablePush(bool value) {
    LazyLoad();
    changed_ = true;
    row_->setEnablePush(value);
}

void PushConfig::setEnablePushDnd(bool value) {
    LazyLoad();
    changed_ = true;
    row_->setEnablePushDnd(value);
}

void PushConfig::setDndStart(int64_t value) {
    LazyLoad();
    changed_ = true;
    row_->setDndStartTime(value);
}

void PushConfig::setDndDuration(int64_t value) {
    LazyLoad();
    changed_ = true;
    row_->setDndDuration(value);
}

void PushConfig::setTimeZone(int32_t value) {
    LazyLoad();
    changed_ = true;
    row_->setTimeZone(value);
}

void PushConfig::setShowBadge(bool value) {
    LazyLoad();
    changed_ = true;
    row_->setShowBadge(value);
}

void PushConfig::setPushFoldersChanged(bool changed) {
    if (!changed) return;
    LazyLoad();
    changed_ = true;
}

void PushConfig::Sync(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    const std::string key = account_ ? account_->email() : std::string();
    std::shared_ptr<AMBaseTask> task;
    if (changed_) {
        auto upload = std::make_shared<UploadConfigTask>(context_, key, row_);
        upload->successCallback = [callback] { answer(callback, nullptr); };
        upload->failureCallback = [callback](const ErrorPtr& error) { answer(callback, error); };
        task = upload;
    } else {
        std::weak_ptr<PushConfig> weak = weak_from_this();
        auto download = std::make_shared<DownloadConfigTask>(context_, key);
        download->successCallback = [weak, callback] {
            if (auto self = weak.lock()) self->dropRow();
            answer(callback, nullptr);
        };
        download->failureCallback = [callback](const ErrorPtr& error) { answer(callback, error); };
        task = download;
    }
    auto center = SDKRoot::GetTaskCenter();
    if (!center) {
        answer(callback, std::make_shared<Error>(300, "no task centre", false));
        return;
    }
    center->addTask(task, kNormalQueueID);
}

}  // namespace wan
