// The row base of table "PayloadDAO": one stored JSON payload of a
// collection, kept in a user database. A subclass names its collection.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "acd/values/acd_variant.h"

namespace gem {

class Context;

template <class Row>
class PayloadDAO {
public:
    virtual ~PayloadDAO() = default;

    virtual std::string collection() const = 0;
    // "collection" answers the collection name; other keys give no value.
    acd::ACDVariant payloadValueForKey(const std::string& key) const {
        return key == "collection" ? acd::ACDVariant(collection()) : acd::ACDVariant();
    }

    uint64_t rid() const { return rid_.load(); }
    void setRid(uint64_t rid) { rid_.store(rid); }
    std::shared_ptr<Context> payloadContext() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return context_.lock();
    }
    void setPayloadContext(const std::shared_ptr<Context>& context) {
        std::lock_guard<std::mutex> lock(mutex_);
        context_ = context;
    }

protected:
    explicit PayloadDAO(uint64_t rid) : rid_(rid) {}

private:
    std::atomic<uint64_t> rid_{0};
    mutable std::mutex mutex_;
    std::weak_ptr<Context> context_;
};

}  // namespace gem
