// The two login-configuration requests of the service API: the servers and
// operator of a mail domain ("getsmtpdomaininfo") and the submission of a
// domain's servers ("savesmtpdomaininfo"), with the parsed configuration and
// its conversions to and from `zorvel_gen::ServerConfig`.
//
// Replies are read leniently: a member of the wrong type reads as empty, 0
// or is skipped, and an unknown enumeration name reads as 0.
//
// Threads: requests are built and sent on one thread; a configuration is a
// plain value, not shared between threads while it changes.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver/rpc/api_base_request.h"
#include "driver/rpc/api_definition.h"
#include "retrieval/zorvel_gen/login_router.h"

namespace wan {

struct RPCServerAddr {
    std::string ip;
    int32_t port = 0;
};

// The server kinds, as member names of "domainInfos".
inline constexpr const char* kImapServerSSL = "ImapServerSSL";
inline constexpr const char* kImapServer = "ImapServer";
inline constexpr const char* kPopServerSSL = "PopServerSSL";
inline constexpr const char* kPopServer = "PopServer";
inline constexpr const char* kSmtpServerSSL = "SmtpServerSSL";
inline constexpr const char* kSmtpServer = "SmtpServer";

// The provider kind of an operator, and back (a kind outside 0 to 9 gives
// UNKNOWN, 9 gives OTHER).
int32_t ProviderOfOperator(zorvel_gen::DomainOperatorType type);
zorvel_gen::DomainOperatorType OperatorOfProvider(int32_t provider);
// The operator kind of an address's domain; nothing in the client asks it.
zorvel_gen::DomainOperatorType OperatorTypeOfEmail(const std::string& address);

class RPCLoginConfig final {
public:
    static zorvel_gen::DomainType DomainTypeOfName(const std::string& name);
    static zorvel_gen::DomainOperatorType OperatorTypeOfName(const std::string& name);

    // Reads the reply's "data" object; anything else leaves the fields as
    // they are.
    void ReadJson(const json11::Json& data);
    // A JSON text in the form of "data"; text that does not parse leaves
    // every field at its initial value.
    static std::shared_ptr<RPCLoginConfig> FromJsonText(const std::string& text);
    // The "domainInfos" object; null when there are no servers.
    json11::Json DomainInfosJson() const;
    std::string DomainInfosText() const;

    // Never empty: the operator NIMBRA gives the service's own login;
    // otherwise one configuration per receiving and sending pair held, in
    // kind order, else the built-in configuration of `domainName`.
    std::vector<zorvel_gen::ServerConfig> ToServerConfigs() const;
    // The first configuration of a kind wins; the last one's provider
    // decides the operator.
    static std::shared_ptr<RPCLoginConfig> FromServerConfigs(const std::vector<zorvel_gen::ServerConfig>& configs,
                                                             const std::string& domain);

    std::string domainName;
    zorvel_gen::DomainType domainType = zorvel_gen::DomainType::UN_RESOLVE;
    std::string domainOperator;
    zorvel_gen::DomainOperatorType domainOperatorType = zorvel_gen::DomainOperatorType::UNKNOWN;
    std::map<std::string, std::shared_ptr<RPCServerAddr>> domainInfos;
};

class ApiLoginConfigResponse final : public ApiBaseResponse {
public:
    explicit ApiLoginConfigResponse(const json11::Json& answer);

    const json11::Json& data() const { return data_; }
    // Null when "data" was missing or null.
    const std::shared_ptr<RPCLoginConfig>& config() const { return config_; }

private:
    json11::Json data_;
    std::shared_ptr<RPCLoginConfig> config_;
};

class ApiLoginConfigRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "getsmtpdomaininfo";
    static const ApiDefinition& Definition();

    explicit ApiLoginConfigRequest(std::string domain);

    void setDomain(const std::string& domain) { domain_ = domain; }
    const std::string& domain() const { return domain_; }

    std::string name() override { return kName; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

private:
    std::string domain_;
};

class ApiSubmitLoginConfigResponse final : public ApiBaseResponse {
public:
    explicit ApiSubmitLoginConfigResponse(const json11::Json& answer);

    const json11::Json& data() const { return data_; }

private:
    json11::Json data_;
};

class ApiSubmitLoginConfigRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "savesmtpdomaininfo";
    static const ApiDefinition& Definition();

    explicit ApiSubmitLoginConfigRequest(std::shared_ptr<RPCLoginConfig> config);

    void setConfig(std::shared_ptr<RPCLoginConfig> config) { config_ = std::move(config); }
    const std::shared_ptr<RPCLoginConfig>& config() const { return config_; }

    std::string name() override { return kName; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

private:
    std::shared_ptr<RPCLoginConfig> config_;
};

}  // namespace wan
