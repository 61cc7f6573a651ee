#include "platform/linux/curl_transfer.h"

#include <algorithm>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "platform/linux/http_fields.h"
#include "platform/linux/rpc_url.h"

namespace zorvel::platform {

namespace {

// Progress is reported at most this often per direction, counted from the
// transfer's start (and once more when the last byte moved), so that a fast
// transfer does not flood "main": one that moves all its bytes within the
// interval reports only the last. Until the interval has passed the reports
// are held back, so that a transfer that ends within it brings them with its
// answer and wakes "main" once rather than twice.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);
constexpr long kMaxRedirects = 5;
// A JSON error answer is far smaller than this; a longer body is the file.
constexpr size_t kDownloadHeadBytes = 64 * 1024;
// libcurl's receive buffer for a body written to a file.
constexpr long kFileBufferBytes = 512 * 1024;

template <class T>
void set(CURL* easy, CURLoption option, T value) {
    // Every option set here exists in the libcurl this is built against;
    // a refusal would be a programming error caught by the tests.
    (void)curl_easy_setopt(easy, option, value);
}

}  // namespace

CurlTransfer::CurlTransfer(std::unique_ptr<TransferPlan> plan, EasyHandlePool& pool)
    : plan_(std::move(plan)), pool_(pool) {
    startedAt_ = up_.at = down_.at = std::chrono::steady_clock::now();
}

CurlTransfer::~CurlTransfer() {
    if (easy_) {
        forgetRequest(easy_);
        pool_.give(easy_);
    }
    // The handle no longer points at the form or the header list, which
    // goes (if no other transfer holds it) after this body.
    if (mime_) curl_mime_free(mime_);
}

void CurlTransfer::setShared(CURL* easy, CURLSH* share) {
    set(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    set(easy, CURLOPT_FOLLOWLOCATION, 1L);
    set(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    set(easy, CURLOPT_NOSIGNAL, 1L);
    set(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    set(easy, CURLOPT_SHARE, share);
    // An empty cookie file switches the cookie engine on without reading
    // any file; the jar itself lives in the share.
    set(easy, CURLOPT_COOKIEFILE, "");
    // The peer's certificate chain and name are checked against the
    // system's CA store (libcurl's defaults, stated here so they stay).
    set(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    set(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    set(easy, CURLOPT_WRITEFUNCTION, &CurlTransfer::onBody);
    set(easy, CURLOPT_HEADERFUNCTION, &CurlTransfer::onHeader);
    set(easy, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::onProgress);
    set(easy, CURLOPT_NOPROGRESS, 0L);
}

void CurlTransfer::forgetRequest(CURL* easy) {
    // What `prepare` sets only for some requests goes back to its default,
    // and what points into this transfer (its header list, form, buffers,
    // callbacks' data) lets go, before the transfer does; what `prepare`
    // sets for every request (the address, redirect rules, timeouts) it sets
    // again. The method's options come last and in this order: a body
    // option makes the request a POST and only HTTPGET clears the "no body"
    // of a HEAD, so a GET without a body is what is left.
    set(easy, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));
    set(easy, CURLOPT_COOKIE, static_cast<const char*>(nullptr));
    set(easy, CURLOPT_PROXY, static_cast<const char*>(nullptr));
    set(easy, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
    set(easy, CURLOPT_BUFFERSIZE, static_cast<long>(CURL_MAX_WRITE_SIZE));
    set(easy, CURLOPT_WRITEDATA, static_cast<void*>(nullptr));
    set(easy, CURLOPT_HEADERDATA, static_cast<void*>(nullptr));
    set(easy, CURLOPT_XFERINFODATA, static_cast<void*>(nullptr));
    set(easy, CURLOPT_PRIVATE, static_cast<void*>(nullptr));
    set(easy, CURLOPT_MIMEPOST, static_cast<curl_mime*>(nullptr));
    set(easy, CURLOPT_POSTFIELDS, static_cast<const char*>(nullptr));
    set(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(-1));
    set(easy, CURLOPT_CUSTOMREQUEST, static_cast<const char*>(nullptr));
    set(easy, CURLOPT_NOBODY, 0L);
    set(easy, CURLOPT_HTTPGET, 1L);
}

bool CurlTransfer::prepare(CURLSH* share, HeaderListCache& headerLists, std::string& error) {
    TransferPlan& plan = *plan_;
    if (plan.upload) {
        std::optional<UploadSource::Range> range;
        if (plan.upload->range) range = UploadSource::Range{plan.upload->range->first, plan.upload->range->second};
        int code = 0;
        upload_ = UploadSource::open(plan.upload->path, range, error, &code);
        if (!upload_) {
            if (range) {
                zorvel::Logger::info("<ZorvelHTTPClient> Construct upload body read range (" +
                                     std::to_string(range->start) + ", " + std::to_string(range->end) + ") error");
            } else {
                zorvel::Logger::info("<ZorvelHTTPClient> Construct upload body encount error " + error + " (" +
                                     std::to_string(code) + ")");
            }
            return false;
        }
    }
    if (!plan.outputPath.empty()) {
        download_ = DownloadFile::create(plan.outputPath, plan.appendOutput, plan.appendStart, error);
        if (!download_) return false;
    }

    // A pooled handle has the shared options and its request's own at
    // their defaults (`forgetRequest`): every option this request needs is
    // set below, and whatever it leaves unset stays at the default.
    bool fresh = false;
    easy_ = pool_.take(fresh);
    if (!easy_) {
        error = "cannot make a transfer";
        return false;
    }
    if (fresh) setShared(easy_, share);
    set(easy_, CURLOPT_URL, plan.url.c_str());
    set(easy_, CURLOPT_REDIR_PROTOCOLS_STR, plan.plainHttpAllowed ? "http,https" : "https");
    set(easy_, CURLOPT_ERRORBUFFER, error_buffer_);
    if (!plan.cookies.empty()) set(easy_, CURLOPT_COOKIE, plan.cookies.c_str());
    if (!plan.proxy.empty()) set(easy_, CURLOPT_PROXY, plan.proxy.c_str());

    // The timeout is an idle timeout: connecting may take it, and after that
    // the transfer fails only when no byte moved for that long (measured in
    // the progress callback). A whole-transfer limit would cut long uploads.
    // libcurl's own low-speed check only re-measures the speed when the
    // clock's second changes, so it can fail a transfer whose first bytes
    // came a moment after the second turned; it stays, a second later than
    // ours, as a backstop that also keeps the progress callback called
    // while nothing arrives.
    set(easy_, CURLOPT_CONNECTTIMEOUT, plan.idleTimeoutSeconds);
    set(easy_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(easy_, CURLOPT_LOW_SPEED_TIME, plan.idleTimeoutSeconds + 2);

    headers_ = headerLists.listFor(plan.headerLines);
    set(easy_, CURLOPT_HTTPHEADER, headers_.get());

    if (plan.body == TransferPlan::Body::kMultipart) {
        mime_ = curl_mime_init(easy_);
        for (const auto& [name, value] : plan.multipartFields) {
            curl_mimepart* field = curl_mime_addpart(mime_);
            curl_mime_name(field, name.c_str());
            curl_mime_data(field, value.data(), value.size());
        }
        if (upload_) {
            curl_mimepart* file = curl_mime_addpart(mime_);
            curl_mime_name(file, plan.upload->fieldName.c_str());
            curl_mime_filename(file, plan.upload->fileName.c_str());
            curl_mime_type(file, plan.upload->contentType.c_str());
            curl_mime_data_cb(file, upload_->size(), &UploadSource::read, &UploadSource::seek, nullptr,
                              upload_.get());
        }
        set(easy_, CURLOPT_MIMEPOST, mime_);
    } else if (plan.method == "GET") {
        set(easy_, CURLOPT_HTTPGET, 1L);
    } else if (plan.method == "HEAD") {
        set(easy_, CURLOPT_NOBODY, 1L);
    } else if (plan.body == TransferPlan::Body::kForm) {
        set(easy_, CURLOPT_POSTFIELDS, plan.formBody.data());
        set(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(plan.formBody.size()));
        if (plan.method != "POST") set(easy_, CURLOPT_CUSTOMREQUEST, plan.method.c_str());
    } else {
        set(easy_, CURLOPT_CUSTOMREQUEST, plan.method.c_str());
    }

    // A body received into a file arrives in pieces of libcurl's buffer,
    // each a socket read, a callback and a write of the file on the network
    // thread: with the default 16 KiB, a large file costs that thread more
    // than the data itself. Other requests keep the default, and its memory.
    if (download_) set(easy_, CURLOPT_BUFFERSIZE, kFileBufferBytes);

    set(easy_, CURLOPT_WRITEDATA, this);
    set(easy_, CURLOPT_HEADERDATA, this);
    set(easy_, CURLOPT_XFERINFODATA, this);
    set(easy_, CURLOPT_PRIVATE, this);
    return true;
}

size_t CurlTransfer::onBody(char* data, size_t size, size_t items, void* self) {
    auto* transfer = static_cast<CurlTransfer*>(self);
    const size_t bytes = size * items;
    if (transfer->download_) {
        if (!transfer->bodyStarted_) {
            transfer->bodyStarted_ = true;
            // Partial content from where the resumed download asked (or
            // saying nothing of where it starts, which the commit accepts
            // as well) continues the output.
            const TransferPlan& plan = *transfer->plan_;
            transfer->download_->startBody(plan.appendOutput && transfer->headerStatus_ == 206 &&
                                           (transfer->contentRangeStart_ < 0 ||
                                            transfer->contentRangeStart_ == plan.appendStart));
        }
        const size_t kept = transfer->downloadHead_.size();
        if (kept < kDownloadHeadBytes) {
            transfer->downloadHead_.append(data, std::min(bytes, kDownloadHeadBytes - kept));
        }
        // Returning less than was handed over stops the transfer.
        return transfer->download_->write(data, bytes) ? bytes : 0;
    }
    transfer->body_.append(data, bytes);
    return bytes;
}

size_t CurlTransfer::onHeader(char* data, size_t size, size_t items, void* self) {
    auto* transfer = static_cast<CurlTransfer*>(self);
    const size_t bytes = size * items;
    std::string_view line(data, bytes);
    if (line.rfind("HTTP/", 0) == 0) {
        // A new response (after a redirect or an interim reply): keep the
        // reason phrase of the last one.
        transfer->reason_.clear();
        const size_t first = line.find(' ');
        const size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
        transfer->headerStatus_ = 0;
        transfer->contentRangeStart_ = -1;
        transfer->contentRangeLast_ = -1;
        transfer->contentRangeTotal_ = -1;
        if (first != std::string_view::npos) {
            for (size_t i = first + 1; i < line.size() && i < first + 4 && line[i] >= '0' && line[i] <= '9'; ++i) {
                transfer->headerStatus_ = transfer->headerStatus_ * 10 + (line[i] - '0');
            }
        }
        if (second != std::string_view::npos) {
            std::string_view reason = line.substr(second + 1);
            while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n')) reason.remove_suffix(1);
            transfer->reason_ = std::string(reason);
        }
        // The body of a redirect is not the reply.
        transfer->body_.clear();
    } else if (line.size() > 14 && http::equalsNoCase(std::string(line.substr(0, 14)), "Content-Range:")) {
        // "bytes first-last/total"
        std::string_view value = line.substr(14);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        if (value.rfind("bytes ", 0) == 0) {
            value.remove_prefix(6);
            int64_t start = 0;
            size_t digits = 0;
            while (digits < value.size() && digits < 19 && value[digits] >= '0' && value[digits] <= '9') {
                start = start * 10 + (value[digits] - '0');
                ++digits;
            }
            if (digits > 0 && digits < value.size() && value[digits] == '-') {
                transfer->contentRangeStart_ = start;
                // "last/total", either of which may be missing ("*").
                const auto number = [](std::string_view text, size_t& at) -> int64_t {
                    int64_t n = 0;
                    size_t read = 0;
                    while (at < text.size() && read < 19 && text[at] >= '0' && text[at] <= '9') {
                        n = n * 10 + (text[at] - '0');
                        ++at;
                        ++read;
                    }
                    return read > 0 ? n : -1;
                };
                size_t at = digits + 1;
                transfer->contentRangeLast_ = number(value, at);
                if (at < value.size() && value[at] == '/') {
                    ++at;
                    transfer->contentRangeTotal_ = number(value, at);
                }
            }
        }
    } else if (transfer->leavesOrigin(line)) {
        // Stopped before libcurl follows it: a 307 or 308 would send the
        // form, token included, to the other server.
        transfer->redirectRefused_ = true;
        return 0;
    }
    return bytes;
}

bool CurlTransfer::leavesOrigin(std::string_view line) const {
    // Every redirect libcurl follows (all but 304 Not Modified).
    if (!plan_->carriesCredentials || headerStatus_ < 300 || headerStatus_ > 399 || headerStatus_ == 304) {
        return false;
    }
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || !http::equalsNoCase(std::string(line.substr(0, colon)), "Location")) {
        return false;
    }
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ' ||
                              value.back() == '\t')) {
        value.remove_suffix(1);
    }
    if (value.empty()) return false;
    char* current = nullptr;
    if (curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &current) != CURLE_OK || !current) return true;
    return !redirectKeepsOrigin(current, std::string(value));
}

int CurlTransfer::onProgress(void* self, curl_off_t downTotal, curl_off_t downNow, curl_off_t upTotal,
                             curl_off_t upNow) {
    auto* transfer = static_cast<CurlTransfer*>(self);
    if (transfer->plan_->control->cancelled.load()) return 1;  // stops the transfer at once
    // libcurl calls this many times a transfer: one clock read serves all.
    const auto now = std::chrono::steady_clock::now();
    if (transfer->idleTooLong(downNow, upNow, now)) return 1;
    transfer->noteProgress(true, transfer->up_, upNow, upTotal, now);
    transfer->noteProgress(false, transfer->down_, downNow, downTotal, now);
    return 0;
}

bool CurlTransfer::idleTooLong(curl_off_t downNow, curl_off_t upNow, std::chrono::steady_clock::time_point now) {
    if (downNow != movedDown_ || upNow != movedUp_) {
        movedDown_ = downNow;
        movedUp_ = upNow;
        lastMoved_ = now;
        return false;
    }
    idleTimedOut_ = now - lastMoved_ >= std::chrono::seconds(plan_->idleTimeoutSeconds);
    return idleTimedOut_;
}

std::chrono::steady_clock::time_point CurlTransfer::progressHeldUntil() const { return startedAt_ + kProgressInterval; }

void CurlTransfer::noteProgress(bool upload, ProgressState& state, curl_off_t now, curl_off_t total,
                                std::chrono::steady_clock::time_point at) {
    if (now <= state.posted) return;
    const bool last = total > 0 && now >= total;
    if (!last && at - state.at < kProgressInterval) return;
    state.posted = now;
    state.at = at;
    // Room for a report each way, the usual count of a short request.
    if (progress_.capacity() == 0) progress_.reserve(2);
    progress_.push_back(ProgressReport{upload, static_cast<int64_t>(now), static_cast<int64_t>(total)});
}

ReplyFacts CurlTransfer::facts(CURLcode result) {
    ReplyFacts facts;
    facts.cancelled = plan_->control->cancelled.load();
    facts.redirectRefused = redirectRefused_;
    facts.binary = plan_->binary;
    facts.transparent = plan_->transparent;
    facts.ranged = plan_->ranged;
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    facts.status = status;
    facts.reason = reason_;
    char* contentType = nullptr;
    if (curl_easy_getinfo(easy_, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType) {
        facts.contentType = contentType;
    }
    facts.body = std::move(body_);
    if (download_) {
        facts.toFile = true;
        // Only a body that fits whole is looked at as a possible error.
        if (download_->size() <= kDownloadHeadBytes) facts.downloadHead = std::move(downloadHead_);
    }
    if (result == CURLE_ABORTED_BY_CALLBACK && idleTimedOut_) result = CURLE_OPERATION_TIMEDOUT;
    switch (result) {
        case CURLE_OK:
            facts.transport = TransportResult::kOk;
            break;
        case CURLE_OPERATION_TIMEDOUT:
            facts.transport = TransportResult::kTimedOut;
            break;
        case CURLE_SSL_CLIENTCERT:
        case CURLE_SSL_CERTPROBLEM:
            facts.transport = TransportResult::kClientCertificate;
            break;
        default:
            facts.transport = TransportResult::kError;
            if (upload_ && upload_->failed()) {
                facts.transportMessage = "the upload file could not be read";
            } else if (error_buffer_[0]) {
                facts.transportMessage = error_buffer_;
            } else {
                facts.transportMessage = curl_easy_strerror(result);
            }
            break;
    }
    return facts;
}

bool CurlTransfer::downloadFailed(std::string& error) const {
    if (!download_ || !download_->failed()) return false;
    error = download_->error();
    return true;
}

void CurlTransfer::noteContentRange(long status, ReplyOutcome& outcome) const {
    if (!download_ || status != 206 || contentRangeStart_ < 0) return;
    outcome.rangeFirst = contentRangeStart_;
    outcome.rangeLast = contentRangeLast_;
    outcome.rangeTotal = contentRangeTotal_;
}

bool CurlTransfer::commitDownload(long status, std::string& error) {
    if (!download_) return true;
    // Partial content that says it starts elsewhere than the continued
    // download asked would be appended at the wrong place. (A whole body,
    // 200, replaces the file instead; see DownloadFile::commit.)
    if (plan_->appendOutput && status == 206 && contentRangeStart_ >= 0 && contentRangeStart_ != plan_->appendStart) {
        error = "the reply does not continue the download at byte " + std::to_string(plan_->appendStart);
        return false;
    }
    return download_->commit(status == 206, error);
}

}  // namespace zorvel::platform
