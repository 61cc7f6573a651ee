// The mail kit's own requests: sending or saving a mail ("sendMail", POST
// "v1/items/update", 60 s), the virus scan of a mail's attachments
// ("mail_scan"), the account's mail count ("QueryMailCount") and the
// delivery state of a sent mail's recipients ("refreshReceiverList"). Each
// writes "fp" (the receiver list does not) and its values into "data".
//
// Answers never fail to parse: missing or mistyped values give empty texts,
// 0, false, null values or empty lists; 64-bit codes keep their full value.
//
// Threads: a request is built on one thread and then only read; the RPC
// client may serialise it on its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "driver/rpc/api_base_request.h"
#include "driver/rpc/api_base_response.h"
#include "driver/rpc/api_definition.h"
#include "mail.h"

namespace wan {

class MailSyncEntity;

// The service's verdict on one sent or saved mail.
class MailUpdateResponseEntity {
public:
    explicit MailUpdateResponseEntity(const json11::Json& json);

    int64_t resultCode = 0;
    int64_t errorCode = 0;
    std::string itemId;
    std::string messageId;
    std::string nameInPinyin;
    std::string nameInJianpin;
    std::vector<std::string> attachList;
    std::vector<std::string> resourceList;
};

class ApiSendMailResponse final : public ApiBaseResponse {
public:
    explicit ApiSendMailResponse(const json11::Json& answer);

    // From the first element of "data"."mails"; null without one.
    std::shared_ptr<MailUpdateResponseEntity> result;
};

class ApiSendMailRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "sendMail";
    static const ApiDefinition& Definition();

    explicit ApiSendMailRequest(std::shared_ptr<MailSyncEntity> mail);

    std::string name() override { return kName; }
    // "fp" and "mails" = [the mail object].
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;
    int64_t timeout() override { return 60; }

    const std::shared_ptr<MailSyncEntity> mail;
};

struct AttachmentScanResult {
    std::string id;
    int32_t result = 0;
};

class ApiMailScanVirusResponse final : public ApiBaseResponse {
public:
    explicit ApiMailScanVirusResponse(const json11::Json& answer);

    std::vector<std::shared_ptr<AttachmentScanResult>> results;
};

class ApiMailScanVirusRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "mail_scan";
    static const ApiDefinition& Definition();

    explicit ApiMailScanVirusRequest(std::string mailId);

    std::string name() override { return kName; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

    const std::string mailId;
};

class ApiQueryMailCountResponse final : public ApiBaseResponse {
public:
    explicit ApiQueryMailCountResponse(const json11::Json& answer);

    int32_t totalCount = 0;
};

class ApiQueryMailCountRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "QueryMailCount";
    static const ApiDefinition& Definition();

    ApiQueryMailCountRequest();

    std::string name() override { return kName; }
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;
};

class ApiRefreshReceiverListResponse final : public ApiBaseResponse {
public:
    explicit ApiRefreshReceiverListResponse(const json11::Json& answer);

    bool shouldDetail = false;
    int32_t unreadCount = 0;
    int32_t recipientCount = 0;
    json11::Json outdomain;
    json11::Json maillist;
    json11::Json email;
};

class ApiRefreshReceiverListRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "refreshReceiverList";
    static const ApiDefinition& Definition();

    ApiRefreshReceiverListRequest(std::shared_ptr<Mail> mail, std::string mailList);

    std::string name() override { return kName; }
    // No "fp": "mailId", and "maillist" when given.
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

    const std::shared_ptr<Mail> mail;
    const std::string mailList;
};

}  // namespace wan
