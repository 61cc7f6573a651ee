/*
 * Answers lookups on one recorded request and keeps the log of them under a mutex. Ids are handed
 * out consecutively, so a request is found by its distance from firstId_, and readers get copies
 * that later updates do not touch.
 */
#include "tests/service/request_log.h"

#include <strings.h>

namespace quenrak::testservice {

namespace {

// Sizes are compared first because strncasecmp alone would accept a longer name that begins with
// the shorter one.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

// A form value wins over a query value of the same name, whereas allParams() lists the query
// first.
std::optional<std::string> RecordedRequest::param(std::string_view name) const {
    for (const ParamList* list : {&form, &query}) {
        for (const auto& [key, value] : *list) {
            if (key == name) return value;
        }
    }
    return std::nullopt;
}

std::vector<std::string> RecordedRequest::paramValues(std::string_view name) const {
    std::vector<std::string> values;
    for (const ParamList* list : {&form, &query}) {
        for (const auto& [key, value] : *list) {
            if (key == name) values.push_back(value);
        }
    }
    return values;
}

ParamList RecordedRequest::allParams() const {
    ParamList params = query;
    params.insert(params.end(), form.begin(), form.end());
    return params;
}

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (sameName(key, name)) return value;
    }
    return std::nullopt;
}

std::vector<std::string> RecordedRequest::headerValues(std::string_view name) const {
    std::vector<std::string> values;
    for (const auto& [key, value] : headers) {
        if (sameName(key, name)) values.push_back(value);
    }
    return values;
}

// The pointer leads into this request's parts, so it must not outlive the request, such as a
// temporary copy from byId().
const RecordedPart* RecordedRequest::part(std::string_view name) const {
    for (const RecordedPart& p : parts) {
        if (p.name == name) return &p;
    }
    return nullptr;
}

uint64_t RequestLog::add(RecordedRequest request) {
    uint64_t id = 0;
    {
        // The id is assigned under the same lock as the append, which keeps ids in storage order.
        std::lock_guard lock(mutex_);
        id = nextId_++;
        request.id = id;
        requests_.push_back(std::move(request));
    }
    changed_.notify_all();
    return id;
}

void RequestLog::update(uint64_t id, const std::function<void(RecordedRequest&)>& change) {
    std::lock_guard lock(mutex_);
    // With firstId_ 5 and three entries, id 7 is index 2 and id 8 is ignored. Testing the lower
    // bound first keeps the unsigned subtraction from wrapping. The change runs with the lock
    // held.
    if (id >= firstId_ && id - firstId_ < requests_.size()) change(requests_[id - firstId_]);
}

std::vector<RecordedRequest> RequestLog::all() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::optional<RecordedRequest> RequestLog::byId(uint64_t id) const {
    std::lock_guard lock(mutex_);
    if (id >= firstId_ && id - firstId_ < requests_.size()) return requests_[id - firstId_];
    return std::nullopt;
}

size_t RequestLog::size() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

bool RequestLog::waitForSize(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // Returns at once when enough requests are already there, and false if the timeout passes
    // first. Requests removed by clear() no longer count.
    return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

void RequestLog::clear() {
    std::lock_guard lock(mutex_);
    requests_.clear();
    // Ids go on rather than restart, so a late update() for a cleared request cannot hit a newer
    // one.
    firstId_ = nextId_;
}

}  // namespace quenrak::testservice
