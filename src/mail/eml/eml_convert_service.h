// The per-account entry point for the mail kit's EML work: forwarding a mail
// as an EML attachment, opening an EML attachment or file as a temporary
// mail, and exporting a mail as an EML file. Each operation creates one task,
// hands it the caller's callbacks, queues it and returns it as the cancel
// handle; callbacks arrive on "main".
//
// The mail module keeps one factory per account protocol; the native
// factory keeps one service per e-mail address for its whole life. Its cache
// is locked, so that accounts may be served from any thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "ZorvelSDK-Depends/zorvel_gen/error.h"
#include "driver/zorvel_gen/callbacks.h"
#include "driver/zorvel_gen/i_cancel.h"

namespace wan {

class Account;
class Mail;

using EmlMailSuccess = std::function<void(const std::shared_ptr<Mail>&)>;
using EmlSuccess = std::function<void()>;
using EmlFailure = std::function<void(const std::shared_ptr<zorvel_gen::Error>&)>;

class EmlConvertService {
public:
    // Keeps the mail as a temporary EML file and answers a mail built
    // around it, for forwarding as an attachment.
    virtual std::shared_ptr<zorvel_gen::ICancel> ForwardAsEml(const std::string& mailId, EmlMailSuccess success,
                                                              EmlFailure failure) = 0;
    // Opens attachment `attachmentId` of mail `mailId` as a temporary mail.
    virtual std::shared_ptr<zorvel_gen::ICancel> ImportEmlFromAttachment(const std::string& mailId,
                                                                         const std::string& attachmentId,
                                                                         const std::string& attachmentName,
                                                                         EmlMailSuccess success,
                                                                         EmlFailure failure) = 0;
    // Opens an EML file from disk as a temporary mail.
    virtual std::shared_ptr<zorvel_gen::ICancel> ImportEmlFromFile(const std::string& filePath,
                                                                   EmlMailSuccess success, EmlFailure failure) = 0;
    // Writes the mail `itemId` as `fileName` into `directoryPath`.
    virtual std::shared_ptr<zorvel_gen::ICancel> ExportMailAsEml(
        const std::string& directoryPath, const std::string& fileName, const std::string& itemId,
        EmlSuccess success, EmlFailure failure, const std::shared_ptr<zorvel_gen::ProgressCallback>& progress) = 0;

protected:
    ~EmlConvertService() = default;
};

class EmlConvertServiceFactory {
public:
    virtual std::shared_ptr<EmlConvertService> CreateService(const std::shared_ptr<Account>& account) = 0;

protected:
    ~EmlConvertServiceFactory() = default;
};

class QuenrakEmlConvertService final : public EmlConvertService {
public:
    static constexpr const char* kShortQueueId = "normal_queue_id";
    static constexpr const char* kStreamQueueId = "stream_queue_id";

    explicit QuenrakEmlConvertService(std::shared_ptr<Account> account);

    std::shared_ptr<zorvel_gen::ICancel> ForwardAsEml(const std::string& mailId, EmlMailSuccess success,
                                                      EmlFailure failure) override;
    std::shared_ptr<zorvel_gen::ICancel> ImportEmlFromAttachment(const std::string& mailId,
                                                                 const std::string& attachmentId,
                                                                 const std::string& attachmentName,
                                                                 EmlMailSuccess success, EmlFailure failure) override;
    std::shared_ptr<zorvel_gen::ICancel> ImportEmlFromFile(const std::string& filePath, EmlMailSuccess success,
                                                           EmlFailure failure) override;
    std::shared_ptr<zorvel_gen::ICancel> ExportMailAsEml(
        const std::string& directoryPath, const std::string& fileName, const std::string& itemId,
        EmlSuccess success, EmlFailure failure,
        const std::shared_ptr<zorvel_gen::ProgressCallback>& progress) override;

    const std::shared_ptr<Account>& account() const { return account_; }

private:
    const std::shared_ptr<Account> account_;
};

class QuenrakEmlConvertServiceFactory final : public EmlConvertServiceFactory {
public:
    std::shared_ptr<EmlConvertService> CreateService(const std::shared_ptr<Account>& account) override;

private:
    std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<QuenrakEmlConvertService>> services_;
};

}  // namespace wan
