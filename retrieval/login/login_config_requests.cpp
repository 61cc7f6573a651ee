#include "retrieval/login/login_config_requests.h"

#include <array>
#include <unordered_map>
#include <utility>

#include "retrieval/login/builtin_server_config.h"

namespace wan {

namespace {

using zorvel_gen::DomainOperatorType;
using zorvel_gen::DomainType;

[[maybe_unused]] const ApiDefinition& kLoginConfigRegistered = ApiLoginConfigRequest::Definition();
[[maybe_unused]] const ApiDefinition& kSubmitLoginConfigRegistered = ApiSubmitLoginConfigRequest::Definition();

// The order in which a configuration's receiving and sending servers pair up.
constexpr std::array<const char*, 4> kReceivingKinds{kImapServerSSL, kImapServer, kPopServerSSL, kPopServer};
constexpr std::array<const char*, 2> kSendingKinds{kSmtpServerSSL, kSmtpServer};
// The kinds in byte order, the order a reply is read in.
constexpr std::array<const char*, 6> kKindsSorted{kImapServer, kImapServerSSL, kPopServer,
                                                  kPopServerSSL, kSmtpServer, kSmtpServerSSL};

// Operator and provider kind, pair by pair.
constexpr std::array<std::pair<DomainOperatorType, int32_t>, 10> kOperatorProviders{{
    {DomainOperatorType::QQ_SINGLE, 0},
    {DomainOperatorType::NETEASE_FREE_163, 1},
    {DomainOperatorType::NETEASE_FREE_126, 2},
    {DomainOperatorType::ER_LIU_SAN, 3},
    {DomainOperatorType::NETEASE_SINGLE, 4},
    {DomainOperatorType::NETEASE, 5},
    {DomainOperatorType::QQ, 6},
    {DomainOperatorType::GMAIL, 7},
    {DomainOperatorType::NIMBRA, 8},
    {DomainOperatorType::OTHER, 9},
}};

const std::unordered_map<std::string, DomainType>& domainTypes() {
    static const auto* table = new std::unordered_map<std::string, DomainType>{
        {"UN_RESOLVE", DomainType::UN_RESOLVE}, {"MAROVEX", DomainType::MAROVEX},
        {"BRISKO", DomainType::BRISKO},         {"NIMBRA_DOMAIN", DomainType::NIMBRA_DOMAIN},
        {"PROXY", DomainType::PROXY},
    };
    return *table;
}

const std::unordered_map<std::string, DomainOperatorType>& operatorTypes() {
    static const auto* table = new std::unordered_map<std::string, DomainOperatorType>{
        {"UNKNOWN", DomainOperatorType::UNKNOWN},
        {"NIMBRA", DomainOperatorType::NIMBRA},
        {"NETEASE", DomainOperatorType::NETEASE},
        {"QQ", DomainOperatorType::QQ},
        {"NETEASE_FREE_163", DomainOperatorType::NETEASE_FREE_163},
        {"NETEASE_FREE_126", DomainOperatorType::NETEASE_FREE_126},
        {"ER_LIU_SAN", DomainOperatorType::ER_LIU_SAN},
        {"QQ_SINGLE", DomainOperatorType::QQ_SINGLE},
        {"NETEASE_SINGLE", DomainOperatorType::NETEASE_SINGLE},
        {"GMAIL", DomainOperatorType::GMAIL},
        {"OTHER", DomainOperatorType::OTHER},
    };
    return *table;
}

bool endsWithSsl(const std::string& kind) { return kind.size() >= 3 && kind.compare(kind.size() - 3, 3, "SSL") == 0; }

}  // namespace

int32_t ProviderOfOperator(DomainOperatorType type) {
    for (const auto& [op, provider] : kOperatorProviders) {
        if (op == type) return provider;
    }
    return 9;
}

DomainOperatorType OperatorOfProvider(int32_t provider) {
    for (const auto& [op, kind] : kOperatorProviders) {
        if (kind == provider) return op;
    }
    return DomainOperatorType::UNKNOWN;
}

DomainOperatorType OperatorTypeOfEmail(const std::string& address) {
    const std::string domain = DomainOfEmail(address);
    if (IsInternalDomain(domain)) return DomainOperatorType::NIMBRA;
    if (domain == "163") return DomainOperatorType::NETEASE;
    if (domain == "qq") return DomainOperatorType::QQ;
    if (domain == "gmail") return DomainOperatorType::GMAIL;
    if (domain == "nimbra") return DomainOperatorType::NIMBRA;
    return DomainOperatorType::OTHER;
}

DomainType RPCLoginConfig::DomainTypeOfName(const std::string& name) {
    const auto found = domainTypes().find(name);
    return found == domainTypes().end() ? DomainType::UN_RESOLVE : found->second;
}

DomainOperatorType RPCLoginConfig::OperatorTypeOfName(const std::string& name) {
    const auto found = operatorTypes().find(name);
    return found == operatorTypes().end() ? DomainOperatorType::UNKNOWN : found->second;
}

void RPCLoginConfig::ReadJson(const json11::Json& data) {
    if (!data.is_object()) return;
    const auto& base = data["baseDomainInfo"];
    if (base["domainName"].is_string()) domainName = base["domainName"].string_value();
    if (base["domainOperator"].is_string()) domainOperator = base["domainOperator"].string_value();
    if (base["domainType"].is_string()) domainType = DomainTypeOfName(base["domainType"].string_value());
    if (base["domainOperatorType"].is_string()) {
        domainOperatorType = OperatorTypeOfName(base["domainOperatorType"].string_value());
    }
    const auto& infos = data["domainInfos"];
    for (const char* kind : kKindsSorted) {
        const auto& entry = infos[kind];
        if (entry.is_null()) continue;
        auto addr = std::make_shared<RPCServerAddr>();
        addr->ip = entry["ip"].string_value();
        addr->port = entry["port"].int_value();
        domainInfos[kind] = std::move(addr);
    }
}

std::shared_ptr<RPCLoginConfig> RPCLoginConfig::FromJsonText(const std::string& text) {
    auto config = std::make_shared<RPCLoginConfig>();
    std::string error;
    const auto parsed = json11::Json::parse(text, error);
    if (error.empty()) config->ReadJson(parsed);
    return config;
}

json11::Json RPCLoginConfig::DomainInfosJson() const {
    if (domainInfos.empty()) return nullptr;
    json11::Json::object infos;
    for (const auto& [kind, addr] : domainInfos) {
        if (!addr) continue;
        infos[kind] = json11::Json::object{{"ip", addr->ip}, {"port", addr->port}};
    }
    return infos;
}

std::string RPCLoginConfig::DomainInfosText() const {
    const auto infos = DomainInfosJson();
    return infos.is_null() ? std::string() : infos.dump();
}

std::vector<zorvel_gen::ServerConfig> RPCLoginConfig::ToServerConfigs() const {
    const int32_t provider = ProviderOfOperator(domainOperatorType);
    if (domainOperatorType == DomainOperatorType::NIMBRA) {
        zorvel_gen::ServerConfig own;
        own.proto = 0;
        own.authType = 0;
        own.mailProvider = provider;
        return {own};
    }
    std::vector<zorvel_gen::ServerConfig> configs;
    for (const char* receiving : kReceivingKinds) {
        const auto in = domainInfos.find(receiving);
        if (in == domainInfos.end() || !in->second) continue;
        for (const char* sending : kSendingKinds) {
            const auto out = domainInfos.find(sending);
            if (out == domainInfos.end() || !out->second) continue;
            zorvel_gen::ServerConfig c;
            const std::string kind = receiving;
            c.proto = kind.rfind("Imap", 0) == 0 ? 1 : 2;
            c.authType = 0;
            c.mailProvider = provider;
            c.incomingServer = in->second->ip;
            c.incomingServerPort = in->second->port;
            c.outgoingServer = out->second->ip;
            c.outgoingServerPort = out->second->port;
            c.incomingServerSsl = endsWithSsl(kind);
            c.outgoingServerSsl = endsWithSsl(sending);
            configs.push_back(std::move(c));
        }
    }
    if (configs.empty()) configs.push_back(BuiltinServerConfig(domainName));
    return configs;
}

std::shared_ptr<RPCLoginConfig> RPCLoginConfig::FromServerConfigs(const std::vector<zorvel_gen::ServerConfig>& configs,
                                                                  const std::string& domain) {
    auto result = std::make_shared<RPCLoginConfig>();
    for (const auto& c : configs) {
        result->domainOperatorType = OperatorOfProvider(c.mailProvider);
        if (!c.incomingServer.empty()) {
            const char* kind = nullptr;
            if (c.proto == 2) kind = c.incomingServerSsl ? kPopServerSSL : kPopServer;
            if (c.proto == 1) kind = c.incomingServerSsl ? kImapServerSSL : kImapServer;
            if (kind && !result->domainInfos.count(kind)) {
                result->domainInfos[kind] = std::make_shared<RPCServerAddr>(RPCServerAddr{c.incomingServer, c.incomingServerPort});
            }
        }
        if (!c.outgoingServer.empty()) {
            const char* kind = c.outgoingServerSsl ? kSmtpServerSSL : kSmtpServer;
            if (!result->domainInfos.count(kind)) {
                result->domainInfos[kind] = std::make_shared<RPCServerAddr>(RPCServerAddr{c.outgoingServer, c.outgoingServerPort});
            }
        }
    }
    result->domainName = domain;
    return result;
}

ApiLoginConfigResponse::ApiLoginConfigResponse(const json11::Json& answer)
    : ApiBaseResponse(answer), data_(answer["data"]) {
    if (data_.is_null()) return;
    config_ = std::make_shared<RPCLoginConfig>();
    config_->ReadJson(data_);
}

const ApiDefinition& ApiLoginConfigRequest::Definition() {
    static const ApiDefinition* definition = new ApiDefinition(
        kName, "v1/retrieval/getsmtpdomaininfo", "GET", "api", {}, {"data"}, "data", "", false, false, "");
    return *definition;
}

ApiLoginConfigRequest::ApiLoginConfigRequest(std::string domain) : domain_(std::move(domain)) { Definition(); }

void ApiLoginConfigRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setString("domain", domain_);
}

std::shared_ptr<ApiBaseResponse> ApiLoginConfigRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiLoginConfigResponse>(answer);
}

ApiSubmitLoginConfigResponse::ApiSubmitLoginConfigResponse(const json11::Json& answer)
    : ApiBaseResponse(answer), data_(answer["data"]) {}

const ApiDefinition& ApiSubmitLoginConfigRequest::Definition() {
    static const ApiDefinition* definition = new ApiDefinition(
        kName, "v1/retrieval/savesmtpdomaininfo", "POST", "api", {}, {"data"}, "data", "", false, false, "");
    return *definition;
}

ApiSubmitLoginConfigRequest::ApiSubmitLoginConfigRequest(std::shared_ptr<RPCLoginConfig> config)
    : config_(std::move(config)) {
    Definition();
}

void ApiSubmitLoginConfigRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    if (!config_) return;
    if (!config_->domainInfos.empty()) serializer->setJson("domainInfos", config_->DomainInfosJson());
    serializer->setString("domain", config_->domainName);
}

std::shared_ptr<ApiBaseResponse> ApiSubmitLoginConfigRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiSubmitLoginConfigResponse>(answer);
}

}  // namespace wan
