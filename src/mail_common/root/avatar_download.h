// The avatar of an e-mail address, as the mail root of a signed-in user
// offers it.
//
// `wan::AvatarDownload` is owned by the mail root: `DownloadAvatar` queues a
// `wan::DownloadAvatarTask` on "download_queue", which fetches the image
// ("avatar_download") and hands its bytes and MIME type to the data
// callback. Addresses the service reported without an avatar (code 13) are
// remembered for 300 seconds in a miss cache of 50 addresses and answered at
// once, without a request.
//
// The user interface's avatar loader uses `DownloadAvatar`: there the RPC
// client places the access token, and no address that carries it leaves the
// core. `GetAvatarURL` answers such an address (it holds the token in its
// query); it is handed on, never logged, and its maker is a seam
// (`wan::AvatarURLProvider`) filled by the attachments kit.
//
// Threads: `DownloadAvatar` and `GetAvatarURL` may be called on any thread;
// the task, its answer, the failback and the miss cache's writes happen on
// "main". The miss cache is locked, since the loader reads it from its own
// queue.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "driver/rpc/api_base_request.h"
#include "driver/rpc/api_definition.h"
#include "driver/zorvel_gen/callbacks.h"
#include "driver/zorvel_gen/i_cancel.h"
#include "src/mail_common/requests/api_content_requests.h"
#include "gem/lru_cache.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class Account;
class SDKContext;

class DownloadAvatarTask final : public BizBaseTask, public std::enable_shared_from_this<DownloadAvatarTask> {
public:
    DownloadAvatarTask(std::string email, int32_t avatarSpec, int32_t quality,
                       std::shared_ptr<zorvel_gen::DataCallback> dataCallback, std::shared_ptr<SDKContext> context,
                       std::shared_ptr<Account> account);

    const char* className() override { return "DownloadAvatarTask"; }
    void process() override;

    const std::string email;
    const std::shared_ptr<zorvel_gen::DataCallback> dataCallback;
    const int32_t quality;
    // The picture size the service is asked for, sent as its "avatarSpec".
    const int32_t avatarSpec;
};

// E-mail -> time (seconds since 1970) of the last not-found answer. Any
// thread.
class AvatarMissCache final {
public:
    static constexpr uint64_t kCapacity = 50;
    // A miss answers for this many seconds after it was recorded.
    static constexpr int64_t kMissSeconds = 300;

    // True, with the recorded time, when the address had a miss less than
    // kMissSeconds before `now` (or one recorded in the future); a hit
    // makes the address the most recent entry.
    bool RecentMiss(const std::string& email, int64_t now, int64_t& since);
    void RecordMiss(const std::string& email, int64_t now);

private:
    std::mutex mutex_;
    gem::LRUCache<std::string, int64_t> misses_{kCapacity};
};

// Makes the address from which the interface may load an avatar itself. The
// attachments kit supplies the real one.
class AvatarURLProvider {
public:
    virtual ~AvatarURLProvider() = default;
    virtual std::string GetAvatarURL(const std::string& accountEmail, const std::string& email,
                                     int32_t avatarSpec, int32_t quality) = 0;
};

class AvatarDownload final : public std::enable_shared_from_this<AvatarDownload> {
public:
    static constexpr int64_t kNotFoundCode = 13;
    static constexpr const char* kNotFoundMessage = "avatar not found";
    static constexpr const char* kQueueId = "download_queue";

    // Always owned by a shared pointer (its tasks' answers hold it weakly).
    AvatarDownload(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account);

    // The queued task, or null when answered from the miss cache (the
    // failback, when given, hears 13 "avatar not found" before this
    // returns). A failure reaches the failback on "main"; a not-found one
    // is remembered first, as long as this object lives.
    std::shared_ptr<zorvel_gen::ICancel> DownloadAvatar(const std::string& email, int32_t avatarSpec,
                                                        int32_t quality,
                                                        const std::shared_ptr<zorvel_gen::DataCallback>& dataCallback,
                                                        const std::shared_ptr<zorvel_gen::BaseErrorCallback>& failback);

    // "" without a provider or for an account without an address.
    std::string GetAvatarURL(const std::string& email, int32_t avatarSpec, int32_t quality);
    void SetAvatarURLProvider(std::shared_ptr<AvatarURLProvider> provider);
    // The provider of every instance that was given none (locked).
    static void SetDefaultAvatarURLProvider(std::shared_ptr<AvatarURLProvider> provider);

    AvatarMissCache& missCache() { return missCache_; }

private:
    const std::shared_ptr<SDKContext> context_;
    const std::shared_ptr<Account> account_;
    AvatarMissCache missCache_;
    std::mutex providerMutex_;
    std::shared_ptr<AvatarURLProvider> urlProvider_;
};

}  // namespace wan
