#include "retrieval/collect/retrieval_records.h"

#include <array>
#include <utility>

#include "driver/rpc/json_serializer.h"

namespace wan {

namespace {

[[maybe_unused]] const ApiDefinition& kAddRegistered = ApiAddMultiAccountRequest::Definition();
[[maybe_unused]] const ApiDefinition& kDeleteRegistered = ApiDeleteMultiAccountRequest::Definition();
[[maybe_unused]] const ApiDefinition& kListRegistered = ApiListMultiAccountRequest::Definition();
[[maybe_unused]] const ApiDefinition& kModifyRegistered = ApiModifyMultiAccountRequest::Definition();

const ApiDefinition* collectDefinition(const char* name, const char* path, const char* method) {
    // One empty header key: no parameter is taken as a header.
    return new ApiDefinition(name, path, method, "api", {""}, {"data"}, "data", "", false, false, "");
}

void putText(const std::shared_ptr<ISerializer>& s, const char* key, const std::string& value) {
    if (!value.empty()) s->setString(key, value);
}

void putPort(const std::shared_ptr<ISerializer>& s, const char* key, int32_t port) {
    if (port > 0) s->setInt(key, port);
}

template <class Detail>
std::string storedText(const Detail& detail) {
    auto copy = std::make_shared<Detail>(detail);
    copy->password.clear();
    auto serializer = std::make_shared<JSONSerializer>();
    copy->serialize(serializer);
    return serializer->serialize();
}

struct StatusRange {
    int64_t first;
    int64_t last;
    int32_t firstCode;
};

constexpr std::array<StatusRange, 5> kStatusRanges{{
    {1, 10, 501},
    {0x20100, 0x20103, 511},
    {0x20200, 0x20206, 515},
    {0x20209, 0x20209, 522},
    {0xF000064, 0xF000064, 523},
}};

}  // namespace

ImapDetail::ImapDetail(const zorvel_gen::ReceiverAccountInfo& info)
    : account(info.accountEmail),
      userName(info.userName),
      password(info.password),
      server(info.server),
      serverPort(info.serverPort),
      transMethod(info.transMethod) {}

ImapDetail::ImapDetail(const json11::Json& json)
    : account(json["ReceiverAccount"].string_value()),
      userName(json["ReceiverUserName"].string_value()),
      password(json["ReceiverPassword"].string_value()),
      server(json["ReceiverServer"].string_value()),
      serverPort(json["ReceiverServerPort"].int_value()),
      transMethod(json["TransMethod"].int_value()) {}

void ImapDetail::serialize(const std::shared_ptr<ISerializer>& s) {
    putText(s, "ReceiverAccount", account);
    putText(s, "ReceiverUserName", userName);
    putText(s, "ReceiverPassword", password);
    putText(s, "ReceiverServer", server);
    putPort(s, "ReceiverServerPort", serverPort);
    s->setInt("TransMethod", transMethod);
}

std::string ImapDetail::StoredText() const { return storedText(*this); }

zorvel_gen::ReceiverAccountInfo ImapDetail::ToInfo() const {
    return {account, "", server, userName, serverPort, transMethod};
}

SmtpDetail::SmtpDetail(const zorvel_gen::SenderAccountInfo& info)
    : account(info.accountEmail),
      userName(info.userName),
      password(info.password),
      server(info.server),
      serverPort(info.serverPort),
      transMethod(info.transMethod),
      sendType(info.sendType) {}

SmtpDetail::SmtpDetail(const json11::Json& json)
    : account(json["SenderAccount"].string_value()),
      userName(json["SenderUserName"].string_value()),
      password(json["SenderPassword"].string_value()),
      server(json["SenderServer"].string_value()),
      serverPort(json["SenderServerPort"].int_value()),
      transMethod(json["TransMethod"].int_value()),
      sendType(json["SendType"].int_value()) {}

void SmtpDetail::serialize(const std::shared_ptr<ISerializer>& s) {
    putText(s, "SenderAccount", account);
    putText(s, "SenderUserName", userName);
    putText(s, "SenderPassword", password);
    putText(s, "SenderServer", server);
    putPort(s, "SenderServerPort", serverPort);
    s->setInt("TransMethod", transMethod);
    s->setInt("SendType", sendType);
}

std::string SmtpDetail::StoredText() const { return storedText(*this); }

zorvel_gen::SenderAccountInfo SmtpDetail::ToInfo() const {
    return {account, "", server, userName, serverPort, transMethod, sendType};
}

RetrievalAccountInfo::RetrievalAccountInfo(const json11::Json& json)
    : slaveAccount(json["SlaveAccount"].string_value()),
      outerAccount(json["OuterAccount"].string_value()),
      receiverStatus(json["ReceiverStatus"].string_value()),
      accountStatus(json["AccountStatus"].string_value()),
      receiver(std::make_shared<ImapDetail>(json["ReceiverAccountInfo"])),
      sender(std::make_shared<SmtpDetail>(json["SenderAccountInfo"])),
      slaveType(json["SlaveType"].int_value()) {}

RetrievalError::RetrievalError(int32_t code) : code_(code) {}

RetrievalError::RetrievalError(int64_t status, const std::string& message)
    : code_(CodeForStatus(status)), message_(message) {}

int32_t RetrievalError::CodeForStatus(int64_t status) {
    for (const auto& range : kStatusRanges) {
        if (status >= range.first && status <= range.last) {
            return range.firstCode + static_cast<int32_t>(status - range.first);
        }
    }
    return 0;
}

bool RetrievalError::IsRetrievalStatus(int64_t status) {
    return CodeForStatus(status) != 0 || status == 0x20207 || status == 0x20208;
}

ErrorPtr RetrievalError::FromReply(const std::shared_ptr<ApiBaseResponse>& reply) {
    const int32_t code = reply ? reply->resultCode : -1;
    const std::string message = reply ? reply->resultMsg : std::string();
    if (IsRetrievalStatus(code)) return std::make_shared<RetrievalError>(static_cast<int64_t>(code), message);
    return std::make_shared<wan::Error>(code, message, true);
}

ApiAddMultiAccountResponse::ApiAddMultiAccountResponse(const json11::Json& answer)
    : ApiBaseResponse(answer), slaveAccount(answer["data"]["SlaveAccount"].string_value()) {}

ApiListMultiAccountResponse::ApiListMultiAccountResponse(const json11::Json& answer) : ApiBaseResponse(answer) {
    const auto& list = answer["data"]["RespMultiAccountInfoList"];
    hasList = list.is_array();
    for (const auto& item : list.array_items()) accounts.push_back(std::make_shared<RetrievalAccountInfo>(item));
}

const ApiDefinition& ApiAddMultiAccountRequest::Definition() {
    static const ApiDefinition* d = collectDefinition(kName, "v1/cj/MMS/AddMultiAccount", "POST");
    return *d;
}

ApiAddMultiAccountRequest::ApiAddMultiAccountRequest(std::shared_ptr<ImapDetail> receiver,
                                                     std::shared_ptr<SmtpDetail> sender)
    : receiver_(std::move(receiver)), sender_(std::move(sender)) {
    Definition();
}

void ApiAddMultiAccountRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setObject("ReceiverAccountDetail", receiver_);
    serializer->setObject("SenderAccountDetail", sender_);
}

std::shared_ptr<ApiBaseResponse> ApiAddMultiAccountRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiAddMultiAccountResponse>(answer);
}

const ApiDefinition& ApiDeleteMultiAccountRequest::Definition() {
    static const ApiDefinition* d = collectDefinition(kName, "v1/cj/MMS/DeleteMultiAccount", "POST");
    return *d;
}

ApiDeleteMultiAccountRequest::ApiDeleteMultiAccountRequest(std::string outerAccount)
    : outerAccount_(std::move(outerAccount)) {
    Definition();
}

void ApiDeleteMultiAccountRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    putText(serializer, "OuterAccount", outerAccount_);
}

const ApiDefinition& ApiListMultiAccountRequest::Definition() {
    static const ApiDefinition* d = collectDefinition(kName, "v1/cj/MMS/ListMultiAccount", "GET");
    return *d;
}

ApiListMultiAccountRequest::ApiListMultiAccountRequest() { Definition(); }

std::shared_ptr<ApiBaseResponse> ApiListMultiAccountRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiListMultiAccountResponse>(answer);
}

const ApiDefinition& ApiModifyMultiAccountRequest::Definition() {
    static const ApiDefinition* d = collectDefinition(kName, "v1/cj/MMS/ModifyMultiAccount", "POST");
    return *d;
}

ApiModifyMultiAccountRequest::ApiModifyMultiAccountRequest(std::string outerAccount,
                                                           std::shared_ptr<ImapDetail> receiver,
                                                           std::shared_ptr<SmtpDetail> sender)
    : outerAccount_(std::move(outerAccount)), receiver_(std::move(receiver)), sender_(std::move(sender)) {
    Definition();
}

void ApiModifyMultiAccountRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    putText(serializer, "OuterAccount", outerAccount_);
    serializer->setObject("ReceiverAccountInfo", receiver_);
    serializer->setObject("SenderAccountInfo", sender_);
}

}  // namespace wan
