// `wan::RetrievalService`: one signed-in user's collected mailboxes. Each
// request becomes one task on the queue "retrieval_common" and answers its
// callback once; an add that the service answers with 504, 515 or 517 (the
// mailbox may exist all the same) runs a refresh and answers with the
// refresh's outcome, as a successful add does. The reads take the settings
// and the status from the mailbox's Account row, never a password.
//
// The factory "retrieval" gives every loaded user one, in user slot 8, and
// forwards the kit's two notices to the platform. Nothing in the
// application installs it.
//
// Threads: operations on any thread; tasks and callbacks on "main".
#pragma once

#include <memory>
#include <string>

#include "retrieval/zorvel_gen/retrieval_service.h"
#include "src/skeleton/pool/object_pool.h"
#include "src/skeleton/registry/service_factory.h"

namespace wan {

class SDKContext;

inline constexpr const char* kRetrievalQueue = "retrieval_common";

// The address's domain when it is a known public provider, else empty.
std::string GetKnownProviderDomain(const std::string& address);

class RetrievalService final : public zorvel_gen::RetrievalService,
                               public BaseObject,
                               public std::enable_shared_from_this<RetrievalService> {
public:
    RetrievalService(std::string userEmail, std::shared_ptr<SDKContext> sdkContext);

    int32_t GetObjectID() override { return kUserSlotRetrievalService; }

    std::shared_ptr<zorvel_gen::ICancel> AddUserWithName(
        const std::string& name, const std::string& email, const std::string& password,
        const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    std::shared_ptr<zorvel_gen::ICancel> AddUserWithReceiveInfo(
        const zorvel_gen::ReceiverAccountInfo& receiver, const zorvel_gen::SenderAccountInfo& sender,
        const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    std::shared_ptr<zorvel_gen::ICancel> UpdateUser(const std::string& email,
                                                    const zorvel_gen::ReceiverAccountInfo& receiver,
                                                    const zorvel_gen::SenderAccountInfo& sender,
                                                    const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    std::shared_ptr<zorvel_gen::ICancel> UpdateUserPassword(
        const std::shared_ptr<zorvel_gen::User>& user, const std::string& password,
        const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    std::shared_ptr<zorvel_gen::ICancel> UpdateUserPasswordByEmail(
        const std::string& email, const std::string& password,
        const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    std::shared_ptr<zorvel_gen::ICancel> RemoveUser(const std::string& email,
                                                    const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    std::shared_ptr<zorvel_gen::ICancel> RefreshUsers(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    zorvel_gen::ReceiverAccountInfo GetImapDetailForUser(const std::shared_ptr<zorvel_gen::User>& user) override;
    zorvel_gen::SenderAccountInfo GetSmtpDetailForUser(const std::shared_ptr<zorvel_gen::User>& user) override;
    int32_t GetRetrievalStatus(const std::shared_ptr<zorvel_gen::User>& user) override;

    const std::string userEmail;
    const std::shared_ptr<SDKContext> sdkContext;
};

class RetrievalServiceFactory final : public ServiceFactory {
public:
    static constexpr const char* kName = "retrieval";

    std::string GetName() override { return kName; }
    PersistentService* GetPersistentService() override { return nullptr; }
    void LoadAccountIndependentService(SDKRoot* root) override;
    void CreateService(const std::shared_ptr<User>& user) override;
    void ReleaseService(User&) override {}
    void ResetService(const std::shared_ptr<User>&) override {}
};

}  // namespace wan
