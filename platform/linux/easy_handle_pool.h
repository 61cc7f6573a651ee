// Idle libcurl easy handles of the RPC client's network thread, kept for the
// next transfers: making a handle and dropping it for every request costs
// more than the request itself on a fast connection. A handle comes back
// reset to libcurl's defaults (curl_easy_reset), so that nothing one request
// set (its body, fields, range, cookies, callbacks, redirect rules,
// timeouts) can reach the next; what it keeps are libcurl's caches, which
// belong to no request. Every handle given back must have been attached to
// the share that holds the cookie jar. Network thread only.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <vector>

namespace zorvel::platform {

class EasyHandlePool {
public:
    EasyHandlePool() = default;
    ~EasyHandlePool();
    EasyHandlePool(const EasyHandlePool&) = delete;
    EasyHandlePool& operator=(const EasyHandlePool&) = delete;

    // An idle handle with every option at its default, or a new one; null
    // when libcurl cannot make one.
    CURL* take();
    // Takes back a handle that is in no multi handle: reset, and kept for
    // the next `take` unless enough are idle already.
    void give(CURL* easy);
    // Drops every idle handle (before the share they use goes away).
    void clear();

    size_t idle() const { return idle_.size(); }

private:
    std::vector<CURL*> idle_;
};

}  // namespace zorvel::platform
