// One request on a libcurl easy handle: the handle's set-up from a plan, the
// streamed upload and download, the progress to report, and the facts the
// outcome rules read once libcurl is done. Lives on the network thread.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/download_file.h"
#include "platform/linux/easy_handle_pool.h"
#include "platform/linux/header_list_cache.h"
#include "platform/linux/rpc_reply.h"
#include "platform/linux/rpc_transfer_plan.h"
#include "platform/linux/upload_source.h"

namespace zorvel::platform {

class CurlTransfer {
public:
    // The handle comes from `pool` and goes back there; the pool outlives
    // the transfer.
    CurlTransfer(std::unique_ptr<TransferPlan> plan, EasyHandlePool& pool);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // Opens the upload and download files and sets up the handle. False,
    // with `error` set, when the request must not go out (the upload cannot
    // be read, the output cannot be written).
    bool prepare(CURLSH* share, HeaderListCache& headerLists, std::string& error);

    CURL* handle() const { return easy_; }
    // The progress calls due since the last take, oldest first. The engine
    // sends them to "main" once per pass over the multi handle, together
    // with the outcome when the transfer ended in that pass, so that a
    // short request costs "main" one wake-up rather than two.
    std::vector<ProgressReport> takeProgress() { return std::move(progress_); }
    bool hasProgress() const { return !progress_.empty(); }
    // Until when the progress of the running transfer is held back: one
    // that ends by then brings its progress with its outcome, in one task.
    std::chrono::steady_clock::time_point progressHeldUntil() const;
    TransferPlan& plan() { return *plan_; }
    std::unique_ptr<TransferPlan> releasePlan() { return std::move(plan_); }

    // What libcurl saw, once it finished with `result`; the body held in
    // memory moves into the facts.
    ReplyFacts facts(CURLcode result);
    // A local failure of the download file, which outranks the reply.
    bool downloadFailed(std::string& error) const;
    // Makes the downloaded bytes the output file (no-op without one);
    // `status` is the reply's, which tells the rest of a file (206) from a
    // whole one.
    bool commitDownload(long status, std::string& error);
    // The "Content-Range" of a partial-content download's reply into the
    // outcome (nothing for any other reply).
    void noteContentRange(long status, ReplyOutcome& outcome) const;

private:
    // The options every transfer shares, set once on a new handle.
    static void setShared(CURL* easy, CURLSH* share);
    // Puts every option a request sets for itself back to its default.
    static void forgetRequest(CURL* easy);
    static size_t onBody(char* data, size_t size, size_t items, void* self);
    static size_t onHeader(char* data, size_t size, size_t items, void* self);
    static int onProgress(void* self, curl_off_t downTotal, curl_off_t downNow, curl_off_t upTotal,
                          curl_off_t upNow);

    struct ProgressState {
        curl_off_t posted = 0;
        std::chrono::steady_clock::time_point at{};
    };
    void noteProgress(bool upload, ProgressState& state, curl_off_t now, curl_off_t total,
                      std::chrono::steady_clock::time_point at);
    // Whether no byte has moved either way for the plan's idle timeout.
    bool idleTooLong(curl_off_t downNow, curl_off_t upNow, std::chrono::steady_clock::time_point now);

    std::unique_ptr<TransferPlan> plan_;
    EasyHandlePool& pool_;
    CURL* easy_ = nullptr;
    std::shared_ptr<curl_slist> headers_;
    curl_mime* mime_ = nullptr;
    std::unique_ptr<UploadSource> upload_;
    std::unique_ptr<DownloadFile> download_;
    // Whether the header line (of a redirect) leads where the request's
    // credentials must not go.
    bool leavesOrigin(std::string_view headerLine) const;

    std::string body_;
    // The first bytes of a download to a file, kept so that a reply that is
    // the service's JSON error rather than the file can be told apart.
    std::string downloadHead_;
    std::string reason_;
    // The status of the response whose header is being read.
    long headerStatus_ = 0;
    // The first byte of its "Content-Range", -1 without one; its last byte
    // and the whole size, -1 when not given.
    int64_t contentRangeStart_ = -1;
    int64_t contentRangeLast_ = -1;
    int64_t contentRangeTotal_ = -1;
    bool redirectRefused_ = false;
    // Whether the body of the reply has begun to arrive.
    bool bodyStarted_ = false;
    std::chrono::steady_clock::time_point startedAt_{};
    ProgressState up_;
    ProgressState down_;
    std::vector<ProgressReport> progress_;
    // When a byte last moved, and the counts then.
    std::chrono::steady_clock::time_point lastMoved_{};
    curl_off_t movedDown_ = -1;
    curl_off_t movedUp_ = -1;
    bool idleTimedOut_ = false;
    char error_buffer_[CURL_ERROR_SIZE] = {};
};

}  // namespace zorvel::platform
