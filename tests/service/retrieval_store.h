// What the service knows of mail domains and of the external mailboxes it
// collects for its users.
//
// Domains: per lower-cased domain the operator and servers that
// "getsmtpdomaininfo" answers and "savesmtpdomaininfo" writes. A domain
// without an entry is unknown and answered with an error.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quenrak::testservice {

struct DomainInfo {
    // "baseDomainInfo"."domainType" and "domainOperatorType", as names.
    std::string domainType = "UN_RESOLVE";
    std::string operatorType = "OTHER";
    // Server kind ("ImapServerSSL", ...) to {"ip", "port"}.
    nlohmann::json servers = nlohmann::json::object();
};

struct ExternalMailbox {
    std::string host;
    int port = 993;
    std::string user;
    std::string password;
    // Whole mail objects, filed in the sub-account's inbox when it is made.
    std::vector<nlohmann::json> mails;
};

struct CollectedMailbox {
    std::string slaveAccount;
    std::string outerAccount;
    // Listed as they are; tests set a collection problem here.
    std::string receiverStatus = "0";
    std::string accountStatus = "0";
    int slaveType = 0;
    // The settings as the owner last handed them in, passwords included.
    nlohmann::json receiver = nlohmann::json::object();
    nlohmann::json sender = nlohmann::json::object();
};

// The statuses the collect routes answer.
namespace retrieval_status {
inline constexpr int kUnknownMailbox = 1;
inline constexpr int kServerRefused = 2;
inline constexpr int kWrongPassword = 3;
inline constexpr int kNotCollected = 0x20100;
inline constexpr int kAlreadyCollected = 0x20202;
}  // namespace retrieval_status

struct RetrievalStore {
    std::map<std::string, DomainInfo> domains;
    // By lower-cased address.
    std::map<std::string, ExternalMailbox> external;
    // By lower-cased owner, in the order they were added.
    std::map<std::string, std::vector<CollectedMailbox>> collected;
    int nextSlave = 1;
    // The domains' submissions in arrival order, as {"domain", "domainInfos", "account"}.
    std::vector<nlohmann::json> submissions;
};

}  // namespace quenrak::testservice
