// Fetches the avatar picture of an address from the core and hands it to
// every caller that asked for that address while the fetch ran: one core
// request per address at a time. Each caller gets an operation of its own;
// cancelling it silences that caller, and the core request ends with its
// last waiter. An address the core reported without an avatar (code 13) is
// answered at once, empty, for `retryTimeInterval` seconds. Any thread;
// completions come on the thread the core answers on (or the caller's, for
// immediate answers).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <unordered_map>

#include "UI/Components/Common/wan_web_image_manager.h"
#include "bridge/foundation/wan_error.h"
#include "bridge/mail_common/wan_mail_root.h"

// What the downloader asks of the core.
class WANAvatarCore {
public:
    using DataBlock = std::function<void(const QByteArray& bytes)>;
    using FailureBlock = std::function<void(const std::optional<WANError>& error)>;
    virtual ~WANAvatarCore() = default;
    // The cache key of a request: the avatar address the core builds. It
    // carries the account's access token: never log it.
    virtual QString avatarURL(const AvatarDownloadParam& param) = 0;
    // Starts a fetch and answers its cancel (may be empty); nullopt when
    // nothing can be asked (no signed-in user or mail root). The blocks
    // may run before this returns.
    virtual std::optional<std::function<void()>> fetch(const AvatarDownloadParam& param, DataBlock data,
                                                       FailureBlock failure) = 0;
};

// The core through the bridge: the mail root of the signed-in user, which
// the application shell provides.
class WANBridgeAvatarCore final : public WANAvatarCore {
public:
    using RootProvider = std::function<WANMailRoot()>;
    explicit WANBridgeAvatarCore(RootProvider root) : root_(std::move(root)) {}
    QString avatarURL(const AvatarDownloadParam& param) override;
    std::optional<std::function<void()>> fetch(const AvatarDownloadParam& param, DataBlock data,
                                               FailureBlock failure) override;

private:
    RootProvider root_;
};

class WANAvatarDownloader : public std::enable_shared_from_this<WANAvatarDownloader> {
public:
    static constexpr qint64 kAvatarNotFound = 13;
    using Completed =
        std::function<void(const QImage& image, const QByteArray& data, const std::optional<WANError>& error, bool finished)>;

    // The process's downloader, over the bridge core; the shell installs
    // how the signed-in user's mail root is found. Named shared() as every
    // other process-wide instance of the screens is.
    static std::shared_ptr<WANAvatarDownloader> shared();
    static void setSharedMailRootProvider(WANBridgeAvatarCore::RootProvider provider);

    // `nowSeconds`: the clock of the quiet period (seconds since 1970).
    explicit WANAvatarDownloader(std::shared_ptr<WANAvatarCore> core, std::function<double()> nowSeconds = {});

    double retryTimeInterval() const;
    void setRetryTimeInterval(double seconds);
    QString cacheKeyForParam(const AvatarDownloadParam& param);
    // Null for an immediate answer (quiet period, no address); otherwise
    // this caller's operation. Registering the caller is part of it, and it
    // takes no progress block: the core reports no progress, so a stored
    // block would never be called.
    std::shared_ptr<WANImageLoadOperation> downloadImageWithParam(const AvatarDownloadParam& param, Completed completed);
    // Callers waiting on the address's running fetch (for tests).
    int waitingCallers(const QString& email) const;

private:
    struct Waiter {
        uint64_t id;
        Completed completed;
    };
    struct Fetch {
        std::vector<Waiter> waiters;
        std::function<void()> cancel;
        bool abandoned = false;  // every waiter cancelled
        bool answered = false;
    };
    class CallerOperation;

    void start(const std::shared_ptr<Fetch>& fetch, const AvatarDownloadParam& param);
    // Takes the waiters when the fetch is still the address's current one.
    std::vector<Waiter> takeWaiters(const QString& email, const std::shared_ptr<Fetch>& fetch);
    void cancelCaller(const QString& email, const std::shared_ptr<Fetch>& fetch, uint64_t id);

    const std::shared_ptr<WANAvatarCore> core_;
    const std::function<double()> now_;
    mutable std::shared_mutex lock_;
    double retryTimeInterval_ = 300.0;
    uint64_t nextWaiter_ = 1;
    std::unordered_map<QString, std::shared_ptr<Fetch>> fetches_;
    std::unordered_map<QString, double> notFoundAt_;
};
