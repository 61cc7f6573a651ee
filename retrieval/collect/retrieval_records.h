// What crosses the wire for the collected mailboxes: the receiving and
// sending settings (`ImapDetail`, `SmtpDetail`), one collected mailbox of a
// list (`RetrievalAccountInfo`), the four requests of the service ("add",
// "delete", "list" and "modify" a collected mailbox), and the error of
// their failures (`RetrievalError`, domain "Retrieval").
//
// Settings serialise each text only when it is not empty and a port only
// when it is above 0; the transfer method (and the send type) always. The
// text kept in an Account row (`StoredText`) is the same object without
// the password: nothing ever reads a stored password back, so none is kept.
//
// Replies are read leniently: a member of the wrong type reads as empty or
// 0, and a list of the wrong shape is no list (`hasList` false).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/error/error.h"
#include "driver/rpc/api_base_request.h"
#include "driver/rpc/api_definition.h"
#include "retrieval/zorvel_gen/retrieval_service.h"

namespace wan {

class ImapDetail final : public ISerializable {
public:
    ImapDetail() = default;
    explicit ImapDetail(const zorvel_gen::ReceiverAccountInfo& info);
    explicit ImapDetail(const json11::Json& json);

    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    // The JSON text of the settings without the password.
    std::string StoredText() const;
    zorvel_gen::ReceiverAccountInfo ToInfo() const;

    std::string account;
    std::string userName;
    std::string password;
    std::string server;
    int32_t serverPort = 0;
    int32_t transMethod = 0;
};

class SmtpDetail final : public ISerializable {
public:
    SmtpDetail() = default;
    explicit SmtpDetail(const zorvel_gen::SenderAccountInfo& info);
    explicit SmtpDetail(const json11::Json& json);

    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::string StoredText() const;
    zorvel_gen::SenderAccountInfo ToInfo() const;

    std::string account;
    std::string userName;
    std::string password;
    std::string server;
    int32_t serverPort = 0;
    int32_t transMethod = 0;
    int32_t sendType = 0;
};

struct RetrievalAccountInfo {
    explicit RetrievalAccountInfo(const json11::Json& json);

    std::string slaveAccount;
    std::string outerAccount;
    std::string receiverStatus;
    std::string accountStatus;
    std::shared_ptr<ImapDetail> receiver;
    std::shared_ptr<SmtpDetail> sender;
    int32_t slaveType = 0;
};

class RetrievalError final : public zorvel_gen::Error {
public:
    static constexpr const char* kDomain = "Retrieval";

    explicit RetrievalError(int32_t code);
    RetrievalError(int64_t status, const std::string& message);

    // The error code of a server status; 0 for a status without one.
    static int32_t CodeForStatus(int64_t status);
    static bool IsRetrievalStatus(int64_t status);
    // The error of a failure reply: a retrieval error for a retrieval
    // status, else the core error with its built-in texts.
    static ErrorPtr FromReply(const std::shared_ptr<ApiBaseResponse>& reply);

    int64_t error_code() override { return code_; }
    std::string error_msg() override { return message_; }
    std::string domain() override { return kDomain; }

private:
    const int32_t code_;
    const std::string message_;
};

class ApiAddMultiAccountResponse final : public ApiBaseResponse {
public:
    explicit ApiAddMultiAccountResponse(const json11::Json& answer);
    std::string slaveAccount;
};

class ApiListMultiAccountResponse final : public ApiBaseResponse {
public:
    explicit ApiListMultiAccountResponse(const json11::Json& answer);
    // False when "data"."RespMultiAccountInfoList" is no array.
    bool hasList = false;
    std::vector<std::shared_ptr<RetrievalAccountInfo>> accounts;
};

class ApiAddMultiAccountRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "add_account";
    static const ApiDefinition& Definition();
    ApiAddMultiAccountRequest(std::shared_ptr<ImapDetail> receiver, std::shared_ptr<SmtpDetail> sender);
    std::string name() override { return kName; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

private:
    const std::shared_ptr<ImapDetail> receiver_;
    const std::shared_ptr<SmtpDetail> sender_;
};

class ApiDeleteMultiAccountRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "delete_account";
    static const ApiDefinition& Definition();
    explicit ApiDeleteMultiAccountRequest(std::string outerAccount);
    std::string name() override { return kName; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;

private:
    const std::string outerAccount_;
};

class ApiListMultiAccountRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "list_account";
    static const ApiDefinition& Definition();
    ApiListMultiAccountRequest();
    std::string name() override { return kName; }
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;
};

class ApiModifyMultiAccountRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "modify_account";
    static const ApiDefinition& Definition();
    ApiModifyMultiAccountRequest(std::string outerAccount, std::shared_ptr<ImapDetail> receiver,
                                 std::shared_ptr<SmtpDetail> sender);
    std::string name() override { return kName; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;

private:
    const std::string outerAccount_;
    const std::shared_ptr<ImapDetail> receiver_;
    const std::shared_ptr<SmtpDetail> sender_;
};

}  // namespace wan
