/*
 * Walks the registered steps one at a time, in the order they were added. Prepare and Upgrade
 * share one index and start from where it stands; a step that does not qualify is skipped in a
 * loop, while a qualifying step gets a completion that advances the index and enters the loop
 * again. Reset puts the index back to 0 and empties the applied record, which LoadVersions can
 * then fill from the file. Step work and run completions are called without the lock held.
 */
#include "src/skeleton/upgrade/sdk_upgrade_manager.h"

#include <utility>

#include "ZorvelSDK-Depends/common/util/file_utils.h"
#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "driver/cache/cache_center.h"
#include "driver/util/log_line.h"

namespace wan {

namespace {
constexpr const char* kSdkUpgradeManagerModule = "SDKUpgradeManager";
constexpr const char* kCacheName = "sdk_version";
}  // namespace

SDKUpgradeManager::SDKUpgradeManager(std::shared_ptr<SDKContext> context) : context_(std::move(context)) {}

void SDKUpgradeManager::AddStep(std::unique_ptr<SDKUpgradeStep> step) {
    if (!step) return;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    steps_.push_back(std::move(step));
}

std::string SDKUpgradeManager::VersionsPath() {
    auto cache = CacheCenter::sharedInstance()->GetCache(kCacheName, "", "");
    return cache ? cache->GetCachePath(kCacheName, kFileName) : std::string();
}

// A missing file or an unreadable one leaves the record in memory as it was. Otherwise the file's
// content replaces it: "a,b" gives the two names "a" and "b".
void SDKUpgradeManager::LoadVersions() {
    const std::string path = VersionsPath();
    const auto& files = zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager;
    if (path.empty() || !files || !files->IsFileExist(path)) return;
    char* buffer = nullptr;
    const int64_t length = zorvel::FileUtils::readFile(path, &buffer);
    if (!buffer) return;
    // The text is built from the length, so the buffer needs no terminating zero. The buffer
    // belongs to this method once readFile has filled it, hence the delete[] after the copy.
    const std::string text(buffer, static_cast<size_t>(length));
    delete[] buffer;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    applied_ = zorvel::StringUtils::string_split(text, ",");
}

// Moves the index past the last step as well as recording the names, so the next run goes straight
// to its end. With three steps the index becomes 3, and an Upgrade after that only saves the
// record and calls back.
void SDKUpgradeManager::MarkAllApplied(bool created) {
    if (!created) return;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (auto& step : steps_) applied_.push_back(step->Version());
    index_ = static_cast<int32_t>(steps_.size());
}

void SDKUpgradeManager::Prepare(std::function<void()> completion) {
    {
        // The lock covers just the assignment. Held across the call below, it would block other
        // threads while a step's own code runs.
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        prepareDone_ = std::move(completion);
    }
    NextPrepare();
}

void SDKUpgradeManager::Upgrade(std::function<void()> completion) {
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        upgradeDone_ = std::move(completion);
    }
    NextUpgrade();
}

// The registered steps and the stored completions stay; only progress and record are dropped.
void SDKUpgradeManager::Reset() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    index_ = 0;
    applied_.clear();
}

bool SDKUpgradeManager::IsPending(SDKUpgradeStep& step) {
    // The step is asked for its name before the lock is taken, so its code does not run under it
    // here.
    const std::string version = step.Version();
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (const auto& done : applied_) {
        if (done == version) return false;
    }
    return true;
}

std::vector<std::string> SDKUpgradeManager::applied() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return applied_;
}

void SDKUpgradeManager::NextUpgrade() {
    while (true) {
        SDKUpgradeStep* step = nullptr;
        std::function<void()> done;
        {
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            if (index_ >= static_cast<int32_t>(steps_.size())) {
                done = upgradeDone_;
            } else {
                step = steps_[static_cast<size_t>(index_)].get();
            }
        }
        // No step means the index has passed the end. The record is saved before the completion is
        // called, so the completion can rely on the attempt having been made; a failed write is
        // logged and does not stop the call.
        if (!step) {
            SaveVersions();
            if (done) done();
            return;
        }
        if (!IsPending(*step)) {
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            ++index_;
            continue;
        }
        // The manager must be owned by a shared_ptr, otherwise this pointer is empty and the run
        // stops at the first step's completion.
        std::weak_ptr<SDKUpgradeManager> weak = weak_from_this();
        step->Upgrade(context_, [weak, step] {
            // Locking the manager comes first because it owns the steps: the raw `step` pointer is
            // valid only while the manager lives.
            auto self = weak.lock();
            if (!self) return;
            {
                std::lock_guard<std::recursive_mutex> lock(self->mutex_);
                // A name is recorded only when its step reports completion, and the file is
                // written at the end of the run. If the process stops between two steps, the
                // finished ones are pending again at the next start. A step must call its
                // completion once, since each call moves the index on by one.
                self->applied_.push_back(step->Version());
                ++self->index_;
            }
            self->NextUpgrade();
        });
        return;
    }
}

void SDKUpgradeManager::NextPrepare() {
    while (true) {
        SDKUpgradeStep* step = nullptr;
        std::function<void()> done;
        {
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            if (index_ >= static_cast<int32_t>(steps_.size())) {
                done = prepareDone_;
            } else {
                step = steps_[static_cast<size_t>(index_)].get();
            }
        }
        if (!step) {
            if (done) done();
            return;
        }
        // Preparing leaves the applied record alone, so a prepared step is still pending for
        // Upgrade.
        if (!IsPending(*step) || !step->NeedsPrepare()) {
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            ++index_;
            continue;
        }
        std::weak_ptr<SDKUpgradeManager> weak = weak_from_this();
        step->Prepare(context_, [weak] {
            auto self = weak.lock();
            if (!self) return;
            {
                std::lock_guard<std::recursive_mutex> lock(self->mutex_);
                ++self->index_;
            }
            self->NextPrepare();
        });
        return;
    }
}

ErrorPtr SDKUpgradeManager::SaveVersions() {
    std::string text;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // With nothing applied an existing file is left untouched rather than emptied.
        if (applied_.empty()) return nullptr;
        text = zorvel::StringUtils::componentsJoinedByString(applied_, ",");
    }
    const std::string path = VersionsPath();
    const std::string folder = zorvel::FileUtils::fileDirFromFilePath(path);
    const auto& files = zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager;
    // The cache folder may not exist yet at the first save, so it is made before the write.
    if (files && !folder.empty() && !files->IsFileExist(folder)) files->MakeDir(folder);
    if (path.empty() || zorvel::FileUtils::writeFile(text.data(), static_cast<int64_t>(text.size()), path) != 0) {
        LogError(kSdkUpgradeManagerModule, "SaveVersions", "", "%s could not be written; the previous record is kept", kFileName);
        return std::make_shared<Error>(-1, "versions.data could not be written", false);
    }
    return nullptr;
}

}  // namespace wan
