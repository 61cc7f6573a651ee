// The process-wide entry to the push channel: one auto syncer per account
// address, started and stopped by the mail root and by the release of a
// user's data; the service's instructions the application carries out;
// payloads the platform delivered, handed to the business modules; and the
// binding of the platform's device token to an account.
//
// The platform object (`wan::Platform`, slot 0 of the SDK root) makes the
// facade once and keeps it; the mail-common kit stops a released user's
// push channel through it.
//
// Threads: the facade runs on its caller's thread, which is "main" for
// every caller in the core; its maps are plain maps. The bind task runs on
// "normal_queue_id"; the unbind request answers on the RPC client's
// completion thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "src/mail_common/push/auto_syncer.h"
#include "src/mail_common/push/push_interfaces.h"

namespace wan {

class SDKRoot;

class PushService final : public zorvel_gen::PushService, public std::enable_shared_from_this<PushService> {
public:
    // Makes the facade over the SDK root (held weakly); the process's one
    // is the platform's (`Platform::push`).
    static std::shared_ptr<PushService> Create(std::weak_ptr<SDKRoot> root);

    explicit PushService(std::weak_ptr<SDKRoot> root);

    int32_t ReceivePayload(const std::string& payload, int32_t action) override;
    // Makes the address's auto syncer when it has none and starts it once;
    // nothing for an address none can be made for.
    void StartPushService(const std::string& address) override;
    void StopPushService(const std::string& address) override;
    // Adds the instruction to the auto syncer of the first master account
    // (made, not started, when it has none); dropped without one.
    void AddSystemInstruction(const std::shared_ptr<zorvel_gen::SystemInstruction>& instruction) override;
    void BindAPNSDeviceToken(const std::shared_ptr<zorvel_gen::User>& user, const std::string& token,
                             const std::string& pelgrid, const std::string& rqDeviceId,
                             const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    void UnBindAPNSDeviceToken(const std::shared_ptr<zorvel_gen::User>& user, const std::string& token,
                               const std::string& pelgrid, const std::string& rqDeviceId,
                               const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;

    // Makes and registers the address's auto syncer (not started); null
    // when the root is gone or the address is empty.
    std::shared_ptr<AutoSyncer> CreateAutoSyncer(const std::string& address);

    std::shared_ptr<AutoSyncer> syncer(const std::string& address) const;
    bool started(const std::string& address) const;

private:
    std::unordered_map<std::string, std::shared_ptr<AutoSyncer>> syncers_;
    std::unordered_map<std::string, bool> startedByAddress_;
    const std::weak_ptr<SDKRoot> rootPool_;
};

}  // namespace wan
