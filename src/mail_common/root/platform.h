// `wan::Platform`: the process-wide entry of the mail-common kit, in slot 0
// of the SDK root's pool, made there on first use. It hands the user
// interface (and the kits) the mail root of a user or of an address, the
// addresses a user may send from across all signed-in accounts, and the
// process's push channel, which it makes once and keeps.
//
// Threads: any thread. The first `GetInstance` and the first `pushService`
// are locked, so concurrent first calls make one object each.
// `AddressEntriesForSend` takes the users out of the user cache under its
// lock and reads their profiles after letting it go.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "src/mail_common/zorvel_gen/platform.h"
#include "src/skeleton/pool/object_pool.h"

namespace wan {

class MailRoot;
class PushService;
class SDKRoot;
class User;

class Platform final : public zorvel_gen::Platform, public BaseObject {
public:
    // The platform of the process's SDK root, made and stored when its
    // slot is empty; null while there is no SDK root.
    static std::shared_ptr<Platform> GetInstance();

    explicit Platform(std::weak_ptr<SDKRoot> root);

    // The root in slot 1 of the user's pool; for a user already unloaded,
    // the root of whichever user is now cached under its address. Null for
    // a null user or an empty slot.
    std::shared_ptr<zorvel_gen::MailRoot> GetRoot(const std::shared_ptr<zorvel_gen::User>& user) override;
    std::shared_ptr<zorvel_gen::MailRoot> GetRootByEmail(const std::string& email) override;
    // Per user (in the order of their addresses): its aliases, or its own
    // address with its name when it has none, then its POP and SMTP
    // addresses; each address once (exact bytes), first come first kept.
    std::vector<std::shared_ptr<zorvel_gen::AddressEntry>> AddressEntriesForSend() override;
    std::shared_ptr<zorvel_gen::PushService> pushService() override;
    // The same, as the facade's own type.
    std::shared_ptr<PushService> push();

    int32_t GetObjectID() override { return kRootSlotPlatform; }

private:
    // The root of a cached user, without looking the address up again.
    static std::shared_ptr<MailRoot> RootOf(const std::shared_ptr<User>& user);

    const std::weak_ptr<SDKRoot> root_;
    std::mutex mutex_;
    std::shared_ptr<PushService> pushService_;
};

}  // namespace wan
