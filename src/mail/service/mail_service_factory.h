// The mail kit's service factory ("mail"). It owns the mail tables' set-up
// (`MailPersistentService`) and is the one place that makes the kit's
// long-lived objects and puts them into the pools:
//
// - once per process: the agent provider with the native agents (slot 19),
//   the mail module (slot 8, with the protocol-0 EML factory; login
//   observer, folder listener, push module), the global mail service
//   (slot 17, the process's "mail" increment consumer and an invitation
//   listener), the folder trigger handler, the "mail" and "tag" sync
//   entities and the "mails" update handler;
// - per signed-in user: the mail service (slot 2; address source of the
//   user's mail root, mail sync worker), the recall-task cache (3), the
//   sending states (4) and the recall refresher (11).
//
// Releasing a user removes only that user's sync worker: the global
// service stays the "mail" consumer, because it serves every account of
// the process.
//
// Threads: as every service factory (service_factory.h).
#pragma once

#include <string>

#include "src/mail/service/mail_persistent_service.h"
#include "src/skeleton/registry/service_factory.h"

namespace wan {

class MailServiceFactory final : public ServiceFactory {
public:
    static constexpr const char* kName = "mail";
    static constexpr const char* kModule = "MailServiceFactory";
    static constexpr const char* kIncrementType = "mail";

    std::string GetName() override { return kName; }
    PersistentService* GetPersistentService() override { return &persistentService_; }
    void LoadAccountIndependentService(SDKRoot* root) override;
    void CreateService(const std::shared_ptr<User>& user) override;
    void ReleaseService(User& user) override;
    void ResetService(const std::shared_ptr<User>&) override {}

    // True when the device model names a phone.
    static bool IsPhoneModel(const std::string& deviceModel);

private:
    MailPersistentService persistentService_;
};

}  // namespace wan
