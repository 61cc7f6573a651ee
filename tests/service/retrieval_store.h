// What the service knows of mail domains and of the external mailboxes it
// collects for its users.
//
// Domains: per lower-cased domain the operator and servers that
// "getsmtpdomaininfo" answers and "savesmtpdomaininfo" writes. A domain
// without an entry is unknown and answered with an error.
#pragma once

#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace quenrak::testservice {

struct DomainInfo {
    // "baseDomainInfo"."domainType" and "domainOperatorType", as names.
    std::string domainType = "UN_RESOLVE";
    std::string operatorType = "OTHER";
    // Server kind ("ImapServerSSL", ...) to {"ip", "port"}.
    nlohmann::json servers = nlohmann::json::object();
};

struct RetrievalStore {
    std::map<std::string, DomainInfo> domains;
    // The domains' submissions in arrival order, as {"domain", "domainInfos", "account"}.
    std::vector<nlohmann::json> submissions;
};

}  // namespace quenrak::testservice
