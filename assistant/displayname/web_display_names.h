// The web container's display names: one resolver per account (kept for
// the process, so that its caches and refresh durations hold across the
// pages' requests), asked with every source (65535). The display-name
// factory installs it into the web container's lookup.
//
// Threads: any thread; the resolver map is locked.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace wan {

class Account;
class DisplayNameHandler;
class SDKContext;

class WebDisplayNames final : public std::enable_shared_from_this<WebDisplayNames> {
public:
    static constexpr int32_t kEverySource = 65535;

    explicit WebDisplayNames(std::shared_ptr<SDKContext> sdkContext) : sdkContext_(std::move(sdkContext)) {}

    // Makes this object the web container's lookup (held weakly there).
    void Install();
    std::shared_ptr<DisplayNameHandler> resolverFor(const std::shared_ptr<Account>& account);
    size_t resolverCount();
    std::vector<std::shared_ptr<DisplayNameHandler>> resolvers();
    // The resolver of the user id, if one was made.
    std::shared_ptr<DisplayNameHandler> existingResolver(const std::string& userID);

private:
    const std::shared_ptr<SDKContext> sdkContext_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<DisplayNameHandler>> resolvers_;
};

}  // namespace wan
