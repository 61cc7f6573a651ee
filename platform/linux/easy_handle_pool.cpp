#include "platform/linux/easy_handle_pool.h"

namespace zorvel::platform {

namespace {

// More idle handles than this are a burst that is over: they go.
constexpr size_t kMostIdle = 16;

}  // namespace

EasyHandlePool::~EasyHandlePool() { clear(); }

CURL* EasyHandlePool::take() {
    if (idle_.empty()) return curl_easy_init();
    CURL* easy = idle_.back();
    idle_.pop_back();
    return easy;
}

void EasyHandlePool::give(CURL* easy) {
    if (!easy) return;
    if (idle_.size() >= kMostIdle) {
        curl_easy_cleanup(easy);
        return;
    }
    // Reset here rather than on `take`, so that the handle lets go of the
    // request's header list, form and buffers before its owner frees them.
    // libcurl 7.88's reset forgets the list of cookie files without freeing
    // it; emptying the list first frees it. The jar lives in the share, so
    // this drops no cookie.
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, nullptr);
    curl_easy_reset(easy);
    idle_.push_back(easy);
}

void EasyHandlePool::clear() {
    for (CURL* easy : idle_) curl_easy_cleanup(easy);
    idle_.clear();
}

}  // namespace zorvel::platform
