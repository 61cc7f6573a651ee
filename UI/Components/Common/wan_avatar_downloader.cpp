/*
 * Joins avatar requests by address and spreads one core answer over all the callers waiting for
 * it. A request passes the quiet-period check, joins or creates the address's entry in `fetches_`,
 * and only the caller that created the entry starts the core. The answer comes back through
 * `deliver`, which notes or clears the not-found time and then empties the waiter list; a cancel
 * takes one waiter out of that list instead. All of this state sits under `lock_`, which is
 * released before any completion, core fetch or core cancel runs, because those may call straight
 * back in.
 */
#include "UI/Components/Common/wan_avatar_downloader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <mutex>

namespace {

WANBridgeAvatarCore::RootProvider& sharedAvatarRootProvider() {
    static WANBridgeAvatarCore::RootProvider provider = [] { return WANMailRoot(); };
    return provider;
}

std::mutex& sharedAvatarRootLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

// asked of the signed-in user's mail root, which answers the preview service's address for its own account; that one account is the account module's first.
QString WANBridgeAvatarCore::avatarURL(const AvatarDownloadParam& param) {
    const WANMailRoot root = root_ ? root_() : WANMailRoot();
    if (root.isNull()) return QString();
    return WANMailRoot(root).GetAvatarURL(param.email.isNull() ? QStringLiteral("") : param.email, param.pixelSize,
                                          qint32(param.quality));
}

// Three results are possible: nullopt when there is no mail root, an empty function when the
// download gave no handle to cancel, and otherwise a function that shares ownership of the handle,
// so the handle lives at least as long as that function.
std::optional<std::function<void()>> WANBridgeAvatarCore::fetch(const AvatarDownloadParam& param, DataBlock data,
                                                                FailureBlock failure) {
    WANMailRoot root = root_ ? root_() : WANMailRoot();
    if (root.isNull()) return std::nullopt;
    const std::shared_ptr<WANICancel> handle = root.DownloadAvatar(
        param.email, param.pixelSize, qint32(param.quality), QCoreApplication::instance(),
        [data](const QByteArray& bytes, const QString&) { data(bytes); },
        [failure](qint64 code, const QString& message, const QString& domain) {
            failure(WANError(code, message, domain));
        });
    if (!handle) return std::function<void()>();
    return std::function<void()>([handle] { handle->cancel(); });
}

// Holds the downloader weakly, so an operation kept after the downloader is gone cancels nothing.
// It holds the fetch itself strongly, so its flags can still be read after the entry has left
// `fetches_`.
class WANAvatarDownloader::CallerOperation final : public WANImageLoadOperation {
public:
    CallerOperation(std::weak_ptr<WANAvatarDownloader> owner, QString email, std::shared_ptr<Fetch> fetch, uint64_t id)
        : owner_(std::move(owner)), email_(std::move(email)), fetch_(std::move(fetch)), id_(id) {}
    void cancel() override {
        if (auto owner = owner_.lock()) owner->cancelCaller(email_, fetch_, id_);
    }

private:
    std::weak_ptr<WANAvatarDownloader> owner_;
    QString email_;
    std::shared_ptr<Fetch> fetch_;
    uint64_t id_;
};

std::shared_ptr<WANAvatarDownloader> WANAvatarDownloader::shared() {
    static const std::shared_ptr<WANAvatarDownloader> downloader = std::make_shared<WANAvatarDownloader>(
        std::make_shared<WANBridgeAvatarCore>([] {
            // The provider runs with this lock held, and the mutex is not recursive: a provider
            // must not call setSharedMailRootProvider.
            std::lock_guard lock(sharedAvatarRootLock());
            return sharedAvatarRootProvider() ? sharedAvatarRootProvider()() : WANMailRoot();
        }));
    return downloader;
}

void WANAvatarDownloader::setSharedMailRootProvider(WANBridgeAvatarCore::RootProvider provider) {
    std::lock_guard lock(sharedAvatarRootLock());
    sharedAvatarRootProvider() = std::move(provider);
}

WANAvatarDownloader::WANAvatarDownloader(std::shared_ptr<WANAvatarCore> core, std::function<double()> nowSeconds)
    : core_(std::move(core)),
      now_(nowSeconds ? std::move(nowSeconds)
                      : std::function<double()>([] { return QDateTime::currentMSecsSinceEpoch() / 1000.0; })) {}

double WANAvatarDownloader::retryTimeInterval() const {
    std::shared_lock lock(lock_);
    return retryTimeInterval_;
}

void WANAvatarDownloader::setRetryTimeInterval(double seconds) {
    std::unique_lock lock(lock_);
    retryTimeInterval_ = seconds;
}

QString WANAvatarDownloader::cacheKeyForParam(const AvatarDownloadParam& param) { return core_->avatarURL(param); }

int WANAvatarDownloader::waitingCallers(const QString& email) const {
    std::shared_lock lock(lock_);
    const auto it = fetches_.find(email);
    return it == fetches_.end() ? 0 : int(it->second->waiters.size());
}

std::shared_ptr<WANImageLoadOperation> WANAvatarDownloader::downloadImageWithParam(const AvatarDownloadParam& param,
                                                                                   Completed completed) {
    if (!param.email.isEmpty()) {
        bool quiet = false;
        {
            std::shared_lock lock(lock_);
            const auto it = notFoundAt_.find(param.email);
            // With an interval of 300, an address noted at 1000 is answered empty at 1299 and
            // asked for again at 1300.
            quiet = it != notFoundAt_.end() && now_() - it->second < retryTimeInterval_;
        }
        if (quiet) {
            if (completed) completed(QImage(), QByteArray(), std::nullopt, true);
            return nullptr;
        }
    }
    // A null address is answered here with finished false. One that is empty but not null skips
    // the quiet check above and goes on to the core.
    if (param.email.isNull()) {
        if (completed) completed(QImage(), QByteArray(), std::nullopt, false);
        return nullptr;
    }
    std::shared_ptr<Fetch> fetch;
    bool isNew = false;
    uint64_t id = 0;
    {
        std::unique_lock lock(lock_);
        // A new address gets a null slot here, so exactly one caller sees isNew. The key is the
        // address alone: a caller that joins shares the fetch made with the first caller's size
        // and quality.
        auto& slot = fetches_[param.email];
        isNew = !slot;
        if (isNew) slot = std::make_shared<Fetch>();
        fetch = slot;
        id = nextWaiter_++;
        fetch->waiters.push_back({id, std::move(completed)});
    }
    auto operation = std::make_shared<CallerOperation>(weak_from_this(), param.email, fetch, id);
    // Outside the lock: the core may answer before its call returns.
    if (isNew) start(fetch, param);
    return operation;
}

void WANAvatarDownloader::start(const std::shared_ptr<Fetch>& fetch, const AvatarDownloadParam& param) {
    const std::weak_ptr<WANAvatarDownloader> weak = weak_from_this();
    const QString email = param.email;
    // The core's callbacks hold the fetch weakly and the fetch drops its
    // cancel once answered: the core's handle and the fetch never keep each
    // other alive.
    const std::weak_ptr<Fetch> weakFetch = fetch;
    // The not-found time is written before any waiter is called, so a completion that asks again
    // at once already meets the quiet period. Success clears the time; other failures leave it as
    // it was.
    auto deliver = [weak, email, weakFetch](bool succeeded, const QImage& image, const QByteArray& bytes,
                                            const std::optional<WANError>& error) {
        auto self = weak.lock();
        if (!self) return;
        const std::shared_ptr<Fetch> fetch = weakFetch.lock();
        {
            std::unique_lock lock(self->lock_);
            if (error && error->code() == kAvatarNotFound)
                self->notFoundAt_[email] = self->now_();
            else if (succeeded)
                self->notFoundAt_.erase(email);
        }
        if (!fetch) return;
        for (const Waiter& waiter : self->takeWaiters(email, fetch))
            if (waiter.completed) waiter.completed(image, bytes, error, true);
    };
    const std::optional<std::function<void()>> cancel = core_->fetch(
        param,
        [deliver](const QByteArray& bytes) { deliver(true, QImage::fromData(bytes), bytes, std::nullopt); },
        // A failure without an error reaches the callers as it came: no
        // picture, no error, no quiet period.
        [deliver](const std::optional<WANError>& error) { deliver(false, QImage(), QByteArray(), error); });
    // nullopt means that no request was started, unlike an empty function, which stands for a
    // running request that cannot be cancelled.
    if (!cancel) {
        // Nobody to ask: every waiter hears so now rather than never.
        const WANError noUser(-1, QStringLiteral("no signed-in user to fetch avatars for"), QStringLiteral("avatar"));
        for (const Waiter& waiter : takeWaiters(email, fetch))
            if (waiter.completed) waiter.completed(QImage(), QByteArray(), noUser, true);
        return;
    }
    bool cancelNow = false;
    {
        std::unique_lock lock(lock_);
        // While the core's fetch was returning, the fetch may have been answered, which makes the
        // cancel useless, or abandoned. In the second case cancelCaller found no cancel stored
        // yet, so it has to be run here.
        cancelNow = fetch->abandoned && !fetch->answered;
        if (!fetch->answered && !fetch->abandoned) fetch->cancel = *cancel;
    }
    if (cancelNow && *cancel) (*cancel)();
}

std::vector<WANAvatarDownloader::Waiter> WANAvatarDownloader::takeWaiters(const QString& email,
                                                                          const std::shared_ptr<Fetch>& fetch) {
    std::unique_lock lock(lock_);
    fetch->answered = true;
    fetch->cancel = nullptr;
    std::vector<Waiter> waiters = std::move(fetch->waiters);
    fetch->waiters.clear();
    // An abandoned fetch may be answered late, when a newer fetch already holds the address.
    // Comparing the pointers keeps that newer entry in place.
    if (const auto it = fetches_.find(email); it != fetches_.end() && it->second == fetch) fetches_.erase(it);
    return waiters;
}

void WANAvatarDownloader::cancelCaller(const QString& email, const std::shared_ptr<Fetch>& fetch, uint64_t id) {
    std::function<void()> cancel;
    {
        std::unique_lock lock(lock_);
        // Once answered, the waiters have been moved out for delivery and there is nothing left to
        // withdraw.
        if (fetch->answered) return;
        std::erase_if(fetch->waiters, [id](const Waiter& w) { return w.id == id; });
        // With callers 1 and 2 waiting, cancelling 1 leaves the request running for 2; cancelling
        // 2 then abandons it. A repeated cancel stops here.
        if (!fetch->waiters.empty() || fetch->abandoned) return;
        fetch->abandoned = true;
        // Freeing the address now makes the next request start a fetch of its own instead of
        // joining one that is being cancelled.
        if (const auto it = fetches_.find(email); it != fetches_.end() && it->second == fetch) fetches_.erase(it);
        cancel = std::move(fetch->cancel);
        fetch->cancel = nullptr;
    }
    // Run after the lock is released: if the core answers from within its cancel, `deliver` takes
    // the same lock and would otherwise deadlock.
    if (cancel) cancel();
}
