// Runs one-time upgrade steps of the SDK's stored data after a new version
// is installed, and remembers the applied steps in "versions.data" (their
// names joined by ","). Steps are registered objects; this system registers
// none, so a run finds nothing pending, writes the record back and calls
// back at once.
//
// Threads: runs start on the caller's thread and continue on the thread a
// step calls its completion on; the record is guarded by a lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "driver/error/error.h"

namespace wan {

class SDKContext;

class SDKUpgradeStep {
public:
    virtual ~SDKUpgradeStep() = default;
    virtual bool NeedsPrepare() = 0;
    // The step's unique name, recorded in "versions.data".
    virtual std::string Version() = 0;
    virtual void Prepare(const std::shared_ptr<SDKContext>& context, std::function<void()> completion) = 0;
    virtual void Upgrade(const std::shared_ptr<SDKContext>& context, std::function<void()> completion) = 0;
};

class SDKUpgradeManager final : public std::enable_shared_from_this<SDKUpgradeManager> {
public:
    static constexpr const char* kFileName = "versions.data";

    explicit SDKUpgradeManager(std::shared_ptr<SDKContext> context);

    void AddStep(std::unique_ptr<SDKUpgradeStep> step);
    void LoadVersions();
    // With `created`, every registered step counts as applied.
    void MarkAllApplied(bool created);
    void Prepare(std::function<void()> completion);
    void Upgrade(std::function<void()> completion);
    void Reset();
    bool IsPending(SDKUpgradeStep& step);
    // Replaces "versions.data" atomically; null on success or when there is
    // nothing to write, else the error (also logged).
    ErrorPtr SaveVersions();

    std::vector<std::string> applied();
    // The record's path under the cache root.
    static std::string VersionsPath();

private:
    void NextUpgrade();
    void NextPrepare();

    const std::shared_ptr<SDKContext> context_;
    std::recursive_mutex mutex_;
    int32_t index_ = 0;
    std::vector<std::string> applied_;
    std::vector<std::unique_ptr<SDKUpgradeStep>> steps_;
    std::function<void()> prepareDone_;
    std::function<void()> upgradeDone_;
};

}  // namespace wan
