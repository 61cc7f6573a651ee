// The generated interface of the collected-mailbox service: a signed-in
// user's external mailboxes that the service collects (fetching over IMAP,
// sending over SMTP) and the client mirrors as sub-accounts.
//
// Operations that start work return a cancel handle at once and answer
// once, on "main", through the `BaseErrorCallback` (code 0 with empty texts
// for success); a null callback hears nothing. The reads answer at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "driver/zorvel_gen/callbacks.h"
#include "driver/zorvel_gen/i_cancel.h"

namespace zorvel_gen {

class User;

// The receiving side of a collected mailbox as the user interface hands it
// in; a read never gives the password back.
struct ReceiverAccountInfo {
    std::string accountEmail;
    std::string password;
    std::string server;
    std::string userName;
    int32_t serverPort = 0;
    int32_t transMethod = 0;
};

// The sending side; `sendType` is the service's code.
struct SenderAccountInfo {
    std::string accountEmail;
    std::string password;
    std::string server;
    std::string userName;
    int32_t serverPort = 0;
    int32_t transMethod = 0;
    int32_t sendType = 0;
};

// The codes of the collected-mailbox errors (domain "Retrieval"), one per
// server status: 1 to 10, 0x20100 to 0x20103, 0x20200 to 0x20206, 0x20209
// and 0xF000064 in that order. The 23 codes are the range kFirst to kLast,
// each step one status (RetrievalError's table); a code has a name of its
// own only where the kit itself tests for it.
struct RetrievalErrorCode {
    static constexpr int32_t kFirst = 501;
    static constexpr int32_t kLast = 523;
    // The server refused the password of the external mailbox.
    static constexpr int32_t kPasswordRefused = 504;
    static constexpr int32_t kAccountExists = 515;
    static constexpr int32_t kAlreadyCollected = 517;
    // A password change by address found no collected mailbox.
    static constexpr int32_t kNoSuchMailbox = 518;
};

class RetrievalService {
public:
    virtual ~RetrievalService() = default;

    // Registers the collected-mailbox factory; nothing in the application
    // calls it.
    static void Install();
    // The service of the signed-in user with that address, or null.
    static std::shared_ptr<RetrievalService> GetService(const std::string& email);

    virtual std::shared_ptr<ICancel> AddUserWithName(const std::string& name, const std::string& email,
                                                     const std::string& password,
                                                     const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual std::shared_ptr<ICancel> AddUserWithReceiveInfo(const ReceiverAccountInfo& receiver,
                                                            const SenderAccountInfo& sender,
                                                            const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual std::shared_ptr<ICancel> UpdateUser(const std::string& email, const ReceiverAccountInfo& receiver,
                                                const SenderAccountInfo& sender,
                                                const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual std::shared_ptr<ICancel> UpdateUserPassword(const std::shared_ptr<User>& user, const std::string& password,
                                                        const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual std::shared_ptr<ICancel> UpdateUserPasswordByEmail(const std::string& email, const std::string& password,
                                                               const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual std::shared_ptr<ICancel> RemoveUser(const std::string& email,
                                                const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual std::shared_ptr<ICancel> RefreshUsers(const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual ReceiverAccountInfo GetImapDetailForUser(const std::shared_ptr<User>& user) = 0;
    virtual SenderAccountInfo GetSmtpDetailForUser(const std::shared_ptr<User>& user) = 0;
    virtual int32_t GetRetrievalStatus(const std::shared_ptr<User>& user) = 0;
};

}  // namespace zorvel_gen
