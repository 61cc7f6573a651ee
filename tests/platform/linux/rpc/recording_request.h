// A request object for tests of the platform RPC client: every field is
// settable, and everything the client tells it is recorded with the thread
// it arrived on.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "driver/platform/file_range_imp.h"
#include "driver/zorvel_gen/rpc_client.h"
#include "platform/linux/main_loop.h"

namespace quenrak::test {

// The defaults describe a plain GET that expects JSON, so a test names just the fields it cares
// about. Tests fill this with designated initializers, and C++ wants those in declaration order:
// moving a field here breaks callers that write, say, .range before .uploadFileUrl.
struct RequestShape {
    std::string path{};
    std::string method = "GET";
    std::unordered_map<std::string, std::string> params{};
    std::unordered_map<std::string, std::string> headers{};
    // First and last byte, both inclusive: {0, 99} is 100 bytes. A last byte below the first, as
    // in {0, -1}, stands for an open range in the download tests.
    std::optional<std::pair<int64_t, int64_t>> range{};
    std::string uploadFileUrl{};
    std::string uploadFileName{};
    std::string uploadKey{};
    std::string outputPath{};
    bool binary = false;
    bool forcePayloadInUrl = false;
    bool transparent = false;
    int64_t timeout = 30;
};

struct Outcome {
    bool success = false;
    int32_t code = 0;
    std::string text;  // OnSuccess body or OnFailure message
    bool onMain = false;
};

class RecordingRequest final : public zorvel_gen::RpcRequest {
public:
    explicit RecordingRequest(RequestShape shape) : shape_(std::move(shape)) {}

    static std::shared_ptr<RecordingRequest> make(RequestShape shape) {
        return std::make_shared<RecordingRequest>(std::move(shape));
    }

    // The concurrency test calls Cancel() through cancelable() straight after send returns,
    // without a null check, so it relies on the client having handed the object over by then.
    void setCancelable(const std::shared_ptr<zorvel_gen::RpcCancelable>& cancelable) override {
        std::lock_guard lock(mutex_);
        cancelable_ = cancelable;
    }
    std::string getPath() override { return shape_.path; }
    std::unordered_map<std::string, std::string> getParam() override { return shape_.params; }
    std::string getServiceHost() override { return "api"; }
    std::string getHttpMethod() override { return shape_.method; }
    std::unordered_map<std::string, std::string> getHttpHeader() override { return shape_.headers; }
    std::shared_ptr<zorvel_gen::FileRange> getFileRange() override {
        // Null tells the client that no range was asked for, which differs from a range of {0, 0}.
        if (!shape_.range) return nullptr;
        return std::make_shared<wan::FileRangeImp>(shape_.range->first, shape_.range->second);
    }
    std::string getUploadFileUrl() override { return shape_.uploadFileUrl; }
    std::string getUploadFileName() override { return shape_.uploadFileName; }
    std::string getUploadKey() override { return shape_.uploadKey; }
    std::string getOutputPath() override { return shape_.outputPath; }
    bool isBinaryResponse() override { return shape_.binary; }
    bool isForcePayloadInUrlParam() override { return shape_.forcePayloadInUrl; }
    bool isTransparentRequest() override { return shape_.transparent; }
    int64_t timeout() override { return shape_.timeout; }

    // onMain() is evaluated on the calling thread while the Outcome is built, so it describes the
    // thread the client called on. A success is stored with code 0.
    void OnSuccess(const std::string& body) override { record(Outcome{true, 0, body, onMain()}); }
    void OnFailure(int32_t code, const std::string& msg) override { record(Outcome{false, code, msg, onMain()}); }
    void OnUpprogress(int64_t bytes, int64_t total) override { progress(true, bytes, total); }
    void OnDownprogress(int64_t bytes, int64_t total) override { progress(false, bytes, total); }

    // Everything below may be read from any thread.
    std::vector<Outcome> outcomes() {
        // The copy is made under the lock, so a caller can walk it while callbacks go on appending
        // to the original.
        std::lock_guard lock(mutex_);
        return outcomes_;
    }
    size_t outcomeCount() {
        std::lock_guard lock(mutex_);
        return outcomes_.size();
    }
    bool done() { return outcomeCount() > 0; }
    Outcome outcome() {
        std::lock_guard lock(mutex_);
        // Before an outcome arrives this gives a failure with INT32_MIN, which a comparison with
        // an expected code will not match by accident. Afterwards it gives the first outcome; a
        // duplicate shows up just in outcomeCount().
        return outcomes_.empty() ? Outcome{false, INT32_MIN, "no outcome", false} : outcomes_.front();
    }
    std::shared_ptr<zorvel_gen::RpcCancelable> cancelable() {
        std::lock_guard lock(mutex_);
        return cancelable_;
    }
    struct Progress {
        bool upload;
        int64_t bytes;
        int64_t total;
        // True when an outcome was already stored as this report came in. Outcomes and reports are
        // stored under the same mutex, so the order between them is well defined.
        bool afterOutcome;
        bool onMain;
    };
    std::vector<Progress> progress() {
        std::lock_guard lock(mutex_);
        return progress_;
    }

private:
    static bool onMain() { return zorvel::GlobalNativeImpHolder::sharedInstance()->main_thread->IsCurrentThread(); }
    void record(Outcome outcome) {
        std::lock_guard lock(mutex_);
        outcomes_.push_back(std::move(outcome));
    }
    void progress(bool upload, int64_t bytes, int64_t total) {
        std::lock_guard lock(mutex_);
        progress_.push_back(Progress{upload, bytes, total, !outcomes_.empty(), onMain()});
    }

    // Const after construction, which is why the getters read it without taking the mutex.
    const RequestShape shape_;
    std::mutex mutex_;
    std::shared_ptr<zorvel_gen::RpcCancelable> cancelable_;
    std::vector<Outcome> outcomes_;
    std::vector<Progress> progress_;
};

// Keeps the bytes of each call as a string built from the iterator range, so zero bytes inside a
// body survive and the length stays exact.
class RecordingData final : public zorvel_gen::DataCallback {
public:
    void call(const std::vector<uint8_t>& data, const std::string& mimeType) override {
        std::lock_guard lock(mutex_);
        calls_.emplace_back(std::string(data.begin(), data.end()), mimeType);
    }
    std::vector<std::pair<std::string, std::string>> calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<std::string, std::string>> calls_;
};

// Runs "main" until every request has an outcome, at most `timeout`.
inline bool runUntilDone(const std::vector<std::shared_ptr<RecordingRequest>>& requests,
                         std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    // The condition asks the requests in turn and stops at the first unfinished one. An empty list
    // counts as done at once. The result tells whether the requests finished before the timeout,
    // so callers must check it before reading outcomes.
    return zorvel::platform::MainLoop::instance()->runUntil(
        [&] {
            for (const auto& request : requests) {
                if (!request->done()) return false;
            }
            return true;
        },
        timeout);
}

inline bool runUntilDone(const std::shared_ptr<RecordingRequest>& request,
                         std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    return runUntilDone(std::vector<std::shared_ptr<RecordingRequest>>{request}, timeout);
}

}  // namespace quenrak::test
