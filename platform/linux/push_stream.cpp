#include "platform/linux/push_stream.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"

namespace zorvel::platform {

namespace {

template <class T>
void pushStreamSet(CURL* easy, CURLoption option, T value) {
    // Every option set here exists in the libcurl this is built against; a
    // refusal would be a programming error caught by the tests.
    (void)curl_easy_setopt(easy, option, value);
}

std::string pushStreamPointerText(const void* pointer) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", pointer);
    return text;
}

// A proxy address without the user name and password it may carry.
std::string withoutCredentials(std::string_view proxy) {
    const size_t scheme = proxy.find("://");
    const size_t hostStart = scheme == std::string_view::npos ? 0 : scheme + 3;
    const size_t hostEnd = proxy.find_first_of("/?#", hostStart);
    const std::string_view authority =
        proxy.substr(hostStart, hostEnd == std::string_view::npos ? std::string_view::npos : hostEnd - hostStart);
    const size_t at = authority.rfind('@');
    if (at == std::string_view::npos) return std::string(proxy);
    return std::string(proxy.substr(0, hostStart)) + std::string(proxy.substr(hostStart + at + 1));
}

// The proxy settings libcurl takes from the environment for this stream, as
// the log names them.
std::string describeProxySettings() {
    std::string text = "{";
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy",
                             "NO_PROXY"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        if (text.size() > 1) text += "; ";
        text += std::string(name) + " = " + withoutCredentials(value);
    }
    return text + "}";
}

}  // namespace

std::string PushEnd::description() const {
    return "push stream ended (" + domain + " error " + std::to_string(code) + ")";
}

void PushPlatformLog::set(std::shared_ptr<zorvel_gen::Logger> logger) {
    std::lock_guard lock(mutex_);
    logger_ = std::move(logger);
}

void PushPlatformLog::info(const std::string& line) { post(line, false); }

void PushPlatformLog::error(const std::string& line) { post(line, true); }

void PushPlatformLog::post(const std::string& line, bool isError) {
    std::shared_ptr<zorvel_gen::Logger> logger;
    {
        std::lock_guard lock(mutex_);
        logger = logger_;
    }
    if (!logger) {
        if (isError) zorvel::Logger::error(line);
        else zorvel::Logger::info(line);
        return;
    }
    zorvel::Logger::getLogThread()->DispatchAsync([logger, line, isError] {
        if (isError) logger->error(line);
        else logger->info(line);
    });
}

// Hands each data line to "main" on its own, in stream order, and logs the
// reader's progress through a frame.
class PushStream::LineSink final : public PushFrameParser::Sink {
public:
    LineSink(std::weak_ptr<zorvel_gen::RpcRequest> request, std::shared_ptr<PushControl> control)
        : request_(std::move(request)), control_(std::move(control)) {}

    void onLine(std::string_view line) override {
        auto main = zorvel::GlobalNativeImpHolder::sharedInstance()->main_thread.load();
        if (!main) return;
        main->DispatchAsync([request = request_, control = control_, text = std::string(line)] {
            // A request the core cancelled hears nothing but its end.
            if (control->cancelled.load()) return;
            if (auto target = request.lock()) target->OnSuccess(text);
        });
    }

    void onFrameHeader(uint8_t kind, uint8_t returnCode, uint32_t length) override {
        zorvel::Logger::debug("<Push> begin handling of package " + std::to_string(kind) + ": " +
                              std::to_string(returnCode) + " length " + std::to_string(length));
    }

    void onPayloadPart(uint32_t bytes, bool first) override {
        if (first) zorvel::Logger::debug("<Push> receiving partial data , read bytes " + std::to_string(bytes));
        else zorvel::Logger::debug("<Push> append " + std::to_string(bytes) + " length data to buffer");
    }

private:
    std::weak_ptr<zorvel_gen::RpcRequest> request_;
    std::shared_ptr<PushControl> control_;
};

PushStream::PushStream(std::unique_ptr<PushPlan> plan, PushPlatformLog& platformLog)
    : plan_(std::move(plan)),
      platform_log_(platformLog),
      sink_(std::make_unique<LineSink>(plan_->request, plan_->control)) {}

PushStream::~PushStream() {
    if (easy_) curl_easy_cleanup(easy_);
    if (headers_) curl_slist_free_all(headers_);
}

bool PushStream::prepare() {
    const PushPlan& plan = *plan_;
    easy_ = curl_easy_init();
    if (!easy_) return false;
    pushStreamSet(easy_, CURLOPT_URL, plan.url.c_str());
    pushStreamSet(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect is a reply other than 200: it ends the stream rather than
    // carrying the token somewhere else.
    pushStreamSet(easy_, CURLOPT_FOLLOWLOCATION, 0L);
    pushStreamSet(easy_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    pushStreamSet(easy_, CURLOPT_NOSIGNAL, 1L);
    // Keeps the long-lived connection alive through idle middleboxes.
    pushStreamSet(easy_, CURLOPT_TCP_KEEPALIVE, 1L);
    pushStreamSet(easy_, CURLOPT_ERRORBUFFER, error_buffer_);
    // The peer's certificate chain and name are checked against the system's
    // CA store (libcurl's defaults, stated here so they stay).
    pushStreamSet(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
    pushStreamSet(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
    // The stream's whole life is capped, however busy it is; the cap counts
    // from the moment the stream starts, not while it waits in its queue.
    pushStreamSet(easy_, CURLOPT_TIMEOUT_MS, static_cast<long>(plan.cap.count()));

    for (const std::string& line : plan.headerLines) headers_ = curl_slist_append(headers_, line.c_str());
    pushStreamSet(easy_, CURLOPT_HTTPHEADER, headers_);
    if (plan.method == "GET") {
        pushStreamSet(easy_, CURLOPT_HTTPGET, 1L);
    } else if (plan.method == "HEAD") {
        pushStreamSet(easy_, CURLOPT_NOBODY, 1L);
    } else {
        // Content-Length follows from the size; an empty body is sent as none.
        pushStreamSet(easy_, CURLOPT_POSTFIELDS, plan.sendsBody ? plan.formBody.data() : "");
        pushStreamSet(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(plan.sendsBody ? plan.formBody.size() : 0));
        if (plan.method != "POST") pushStreamSet(easy_, CURLOPT_CUSTOMREQUEST, plan.method.c_str());
    }

    pushStreamSet(easy_, CURLOPT_WRITEFUNCTION, &PushStream::onBody);
    pushStreamSet(easy_, CURLOPT_WRITEDATA, this);
    pushStreamSet(easy_, CURLOPT_HEADERFUNCTION, &PushStream::onHeader);
    pushStreamSet(easy_, CURLOPT_HEADERDATA, this);
    pushStreamSet(easy_, CURLOPT_PRIVATE, this);

    platform_log_.info("<ZorvelChunkOperation> set read stream with proxy setting " + describeProxySettings());
    zorvel::Logger::debug("<Push> Read Stream Ref created: " + pushStreamPointerText(this));
    return true;
}

bool PushStream::checkStatus() {
    status_checked_ = true;
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    if (status == 200) return true;
    // Whatever an error reply carries, it is not frames.
    zorvel::Logger::debug("<Push> " + pushStreamPointerText(this) + " subscription answered with status " +
                          std::to_string(status));
    decided_ = PushEnd{push_end::kChunkedPushError, push_end::kClosed};
    return false;
}

size_t PushStream::onHeader(char* data, size_t size, size_t items, void* self) {
    auto* stream = static_cast<PushStream*>(self);
    const size_t bytes = size * items;
    const std::string_view line(data, bytes);
    if (line == "\r\n" || line == "\n") {
        // The end of a reply's header: interim replies are followed by the
        // real one.
        long status = 0;
        curl_easy_getinfo(stream->easy_, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 100 && status < 200) return bytes;
        // Returning less than was handed over stops the transfer.
        if (!stream->checkStatus()) return 0;
    }
    return bytes;
}

size_t PushStream::onBody(char* data, size_t size, size_t items, void* self) {
    auto* stream = static_cast<PushStream*>(self);
    const size_t bytes = size * items;
    zorvel::Logger::debug("<Push> ReadStreamCallback: " + pushStreamPointerText(stream));
    if (stream->decided_) return 0;
    if (!stream->status_checked_ && !stream->checkStatus()) return 0;
    stream->parser_.feed(std::string_view(data, bytes), *stream->sink_);
    if (stream->parser_.finished()) {
        stream->decided_ = PushEnd{push_end::kChunkedPushError, stream->parser_.endCode()};
        return 0;
    }
    return bytes;
}

PushEnd PushStream::end(CURLcode result) {
    if (decided_) return *decided_;
    if (result == CURLE_OPERATION_TIMEDOUT) {
        zorvel::Logger::debug("<Push> " + pushStreamPointerText(this) + " chunk opetarion timeout");
        return PushEnd{push_end::kTimeoutDomain, push_end::kTimedOut};
    }
    if (result != CURLE_OK) {
        platform_log_.error("<Push> Stream Error Domain (libcurl) code (" + std::to_string(static_cast<int>(result)) +
                            ")");
    }
    // The reply body ended, or the connection failed: both end the stream.
    return PushEnd{push_end::kStreamErrorDomain, push_end::kStreamError};
}

}  // namespace zorvel::platform
