#include "platform/linux/easy_handle_pool.h"

namespace zorvel::platform {

namespace {

// More idle handles than this are a burst that is over: they go.
constexpr size_t kMostIdle = 16;

}  // namespace

EasyHandlePool::~EasyHandlePool() { clear(); }

CURL* EasyHandlePool::take(bool& fresh) {
    fresh = idle_.empty();
    if (fresh) return curl_easy_init();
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
    idle_.push_back(easy);
}

void EasyHandlePool::clear() {
    for (CURL* easy : idle_) curl_easy_cleanup(easy);
    idle_.clear();
}

}  // namespace zorvel::platform
