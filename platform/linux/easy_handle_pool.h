// Idle libcurl easy handles of the RPC client's network thread, kept for the
// next transfers: making a handle and dropping it for every request costs
// more than the request itself on a fast connection. A handle is given back
// with the options every transfer shares still set (made once, when the
// handle was) and those of its request at their defaults again (the
// transfer clears them before it gives the handle back), so that nothing one
// request set (its address, body, method, fields, cookies, proxy, timeouts,
// callbacks' data) can reach the next; what it also keeps are libcurl's
// caches, which belong to no request. Every handle given back must have been
// attached to the share that holds the cookie jar. Network thread only.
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

    // An idle handle as it was given back, or a new one at libcurl's
    // defaults (`fresh` then set); null when libcurl cannot make one.
    CURL* take(bool& fresh);
    // Takes back a handle that is in no multi handle and whose request's own
    // options are cleared: kept for the next `take` unless enough are idle
    // already.
    void give(CURL* easy);
    // Drops every idle handle (before the share they use goes away).
    void clear();

    size_t idle() const { return idle_.size(); }

private:
    std::vector<CURL*> idle_;
};

}  // namespace zorvel::platform
