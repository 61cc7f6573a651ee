// What lets big attachments travel as links: the mail sync's rows get the
// attachment id of their link (or an icon for their name), and a cloud-drive
// item of the temporary space becomes an attachment id on the service, from
// which the mail's download link is made. The kit "bigattachment" makes the
// one service into the process's pool and hands it to the mail module.
//
// A reply without an attachment id is asked again, at most three times
// (after 1, 2 and 4 s); then the caller hears once that the attachment was
// not generated (300).
//
// Threads: the generation runs on "main" (its task queue "openfile_biz");
// the completion of a row on whatever thread the caller is on.
#pragma once

#include <memory>
#include <string>

#include "assistant/bigattachment/zorvel_gen/big_attachment_service.h"
#include "src/mail/codec/big_attachment_plugin.h"
#include "src/skeleton/biz/biz_base_task.h"
#include "src/skeleton/pool/object_pool.h"
#include "src/skeleton/registry/service_factory.h"

namespace wan {

class BigAttachmentService final : public zorvel_gen::BigAttachmentService,
                                   public BigAttachmentPlugin,
                                   public BaseObject,
                                   public std::enable_shared_from_this<BigAttachmentService> {
public:
    static constexpr int32_t kNotGenerated = 300;

    int32_t GetObjectID() override { return kRootSlotBigAttachmentService; }
    void CompleteBigAttachInfo(const std::shared_ptr<MutableBigAttachment>& bigAttachment) override;
    // Answers only through `info` or `error`, once, and hands out no task:
    // the send that asks waits for that answer, and a task it could cancel
    // or drop would leave the send without one.
    void GenerateBigAttachWithNetDiskId(const std::shared_ptr<SDKContext>& context,
                                        const std::shared_ptr<Account>& account, const std::string& bigAttachmentId,
                                        const std::shared_ptr<GenerateBigAttachInfoCallback>& info,
                                        const std::shared_ptr<zorvel_gen::BaseErrorCallback>& error) override;
    // The first wait before asking again (then doubled); for tests.
    static void SetRetryDelay(double seconds);
};

class GenerateBigAttachFileTask final : public BizBaseTask,
                                        public std::enable_shared_from_this<GenerateBigAttachFileTask> {
public:
    static constexpr int kMoreTries = 3;

    GenerateBigAttachFileTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                              std::string netDiskId);
    const char* className() override { return "GenerateBigAttachFileTask"; }
    void process() override;

    const std::string netDiskId;
    std::string attachId;
    std::string downloadLink;

private:
    // One request for the attachment id; the retry timer asks again.
    void doGenerateAttachId();
    int tries_ = 0;
};

class BigAttachmentPersistentService final : public PersistentService {
public:
    void RegisterTables(const std::shared_ptr<gem::Context>&) override {}
    void SetupTables(const std::shared_ptr<gem::Context>&, const std::shared_ptr<gem::ReadWriteConnection>&) override {}
    void Upgrade(int32_t, const std::shared_ptr<gem::ReadWriteConnection>&) override {}
    void PrepareLocalData(const std::shared_ptr<gem::Context>&, const std::shared_ptr<gem::ReadWriteConnection>&,
                          const std::shared_ptr<Account>&) override {}
    void ClearTables(const std::shared_ptr<gem::ReadWriteConnection>&) override {}
};

class BigAttachmentFactory final : public ServiceFactory {
public:
    static constexpr const char* kName = "bigattachment";

    std::string GetName() override { return kName; }
    PersistentService* GetPersistentService() override { return &persistent_; }
    // Makes the service into the root's pool and gives it to the mail module.
    void LoadAccountIndependentService(SDKRoot* root) override;
    void CreateService(const std::shared_ptr<User>&) override {}
    void ReleaseService(User&) override {}
    void ResetService(const std::shared_ptr<User>&) override {}

private:
    BigAttachmentPersistentService persistent_;
};

}  // namespace wan
