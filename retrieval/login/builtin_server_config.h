// The built-in mail-server configuration of a domain, used when the service
// cannot answer for it, and the data its rules read.
//
// The data (the service's internal domains, its main internal domain, the
// enterprise mail domain with its hosts, three public providers) is a
// start-up setting ("loginRouting" in the settings file), installed once
// with `RoutingData::Install`; without it no domain is internal and the
// provider rules match nothing, so every domain gets the generic rule.
//
// The rules, first match wins, `authType` always 0:
//   1. an internal domain: the service's login (proto 0), the main
//      internal domain's "imap." and "smtp." hosts, 993 / 465, SSL;
//   2. the enterprise domain or a true sub-domain of it (a suffix after
//      "."): the service's login, the enterprise hosts, 993 / 465, SSL;
//   3. the first public provider: IMAP, "imap."/"smtp." + domain, 993 / 25
//      without SSL out;
//   4. the second public provider: IMAP, its own hosts, 993 / 587, SSL;
//   5. the third public provider: IMAP, "imap."/"smtp." + domain, 993 /
//      587, SSL;
//   6. anything else, the empty domain included: IMAP, "imap."/"smtp." +
//      domain, 993 / 465, SSL.
//
// Threads: `Install` before use (start-up); the rules may then run on any
// thread.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "retrieval/zorvel_gen/login_router.h"

namespace wan {

struct RoutingData {
    struct Provider {
        std::string domain;
        // Read for the hosted provider only (rule 4); the others use
        // "imap." and "smtp." before their domain.
        std::string imapHost;
        std::string smtpHost;
    };

    std::set<std::string> internalDomains;
    std::string mainInternalDomain;
    std::string enterpriseDomain;
    std::string enterpriseImapHost;
    std::string enterpriseSmtpHost;
    // Rules 3, 4 and 5, in that order.
    Provider plainSmtpProvider;
    Provider hostedProvider;
    Provider submissionProvider;
    // The public providers whose "imap." and "smtp." hosts a collected
    // mailbox added by name and address is given (compared exactly).
    std::set<std::string> knownProviderDomains;

    // The "loginRouting" member of the settings file; domains and hosts are
    // lower-cased. Nothing, with the reason in `error`, for a member that is
    // present but not an object.
    static std::optional<RoutingData> Parse(const json11::Json& member, std::string& error);
    // Replaces the process's data.
    static void Install(RoutingData data);
    static RoutingData Current();
};

// The lower-cased text after the first "@"; empty without an "@".
std::string DomainOfEmail(const std::string& address);
bool IsInternalDomain(const std::string& domain);
zorvel_gen::ServerConfig BuiltinServerConfig(const std::string& domain);
zorvel_gen::ServerConfig BuiltinServerConfigForEmail(const std::string& address);

}  // namespace wan
