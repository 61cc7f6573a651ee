// The login configuration of mail domains: "getsmtpdomaininfo" answers a
// domain's operator and servers from the service's table, which
// "savesmtpdomaininfo" writes.
#include <string>

#include "tests/service/auth_state.h"
#include "tests/service/auth_support.h"
#include "tests/service/router.h"

namespace quenrak::testservice {

namespace {

using auth_support::dataObject;
using nlohmann::json;

// The root client sends these before any account is signed in: signed,
// with whatever token it holds.
constexpr RoutePolicy kRetrievalSignedAnyToken{.signature = SignaturePolicy::Required,
                                               .checkTimestamp = true,
                                               .tokenRequired = false,
                                               .tokenPlace = std::nullopt};

// The code the service answers for a domain it has no entry of.
constexpr int kUnknownDomain = 1404;

std::string domainOf(const json& data) {
    return data.contains("domain") && data["domain"].is_string() ? AuthState::lower(data["domain"].get<std::string>())
                                                                  : std::string();
}

Reply domainInfo(const RouteRequest& request, ServiceState& state) {
    const auto data = dataObject(request.request);
    if (!data) return Reply::result(auth_code::kInvalidRequest, "data is not a JSON object");
    const std::string domain = domainOf(*data);
    return state.with([&](const StateData& d) {
        auto it = d.retrieval.domains.find(domain);
        if (it == d.retrieval.domains.end()) return Reply::result(kUnknownDomain, "unknown domain");
        return Reply::success({{"baseDomainInfo",
                                {{"domainName", domain},
                                 {"domainType", it->second.domainType},
                                 {"domainOperator", ""},
                                 {"domainOperatorType", it->second.operatorType}}},
                               {"domainInfos", it->second.servers}});
    });
}

Reply saveDomainInfo(const RouteRequest& request, ServiceState& state) {
    const auto data = dataObject(request.request);
    if (!data) return Reply::result(auth_code::kInvalidRequest, "data is not a JSON object");
    const std::string domain = domainOf(*data);
    if (domain.empty()) return Reply::result(auth_code::kInvalidRequest, "no domain");
    return state.with([&](StateData& d) {
        DomainInfo& info = d.retrieval.domains[domain];
        if (data->contains("domainInfos") && (*data)["domainInfos"].is_object()) {
            for (const auto& [kind, server] : (*data)["domainInfos"].items()) info.servers[kind] = server;
        }
        d.retrieval.submissions.push_back({{"domain", domain},
                                           {"domainInfos", data->value("domainInfos", json::object())},
                                           {"account", request.request.token.account}});
        return Reply::success();
    });
}

}  // namespace

void addRetrievalRoutes(Router& router) {
    router.add({"getsmtpdomaininfo", "api", "GET", "v1/retrieval/getsmtpdomaininfo", kRetrievalSignedAnyToken,
                domainInfo});
    router.add({"savesmtpdomaininfo", "api", "POST", "v1/retrieval/savesmtpdomaininfo", kRetrievalSignedAnyToken,
                saveDomainInfo});
}

}  // namespace quenrak::testservice
