#include "retrieval/login/builtin_server_config.h"

#include <memory>
#include <mutex>
#include <utility>

#include "ZorvelSDK-Depends/common/util/string_utils.h"

namespace wan {

namespace {

constexpr int32_t kImapSslPort = 993;
constexpr int32_t kSmtpSslPort = 465;
constexpr int32_t kSmtpPlainPort = 25;
constexpr int32_t kSmtpSubmissionPort = 587;
constexpr int32_t kProviderService = 8;
constexpr int32_t kProviderOther = 9;

struct RoutingHolder {
    std::mutex mutex;
    // Replaced whole, so a reader keeps a consistent copy while it routes.
    std::shared_ptr<const RoutingData> data = std::make_shared<RoutingData>();
};

RoutingHolder& holder() {
    static auto* h = new RoutingHolder();
    return *h;
}

std::shared_ptr<const RoutingData> current() {
    auto& h = holder();
    std::lock_guard<std::mutex> lock(h.mutex);
    return h.data;
}

std::string lowered(std::string text) {
    zorvel::StringUtils::to_lowercase(text);
    return text;
}

std::string loweredMember(const json11::Json& object, const char* name) { return lowered(object[name].string_value()); }

RoutingData::Provider provider(const json11::Json& object) {
    return {loweredMember(object, "domain"), loweredMember(object, "imapHost"), loweredMember(object, "smtpHost")};
}

// The enterprise domain itself, or a domain ending in "." followed by it.
// Another provider's domain that merely contains the text is not one: its
// user's password would go to the service's own login.
bool isEnterpriseDomain(const std::string& domain, const std::string& enterprise) {
    if (enterprise.empty() || domain.size() < enterprise.size()) return false;
    if (domain.compare(domain.size() - enterprise.size(), enterprise.size(), enterprise) != 0) return false;
    return domain.size() == enterprise.size() || domain[domain.size() - enterprise.size() - 1] == '.';
}

zorvel_gen::ServerConfig config(int32_t proto, int32_t provider, std::string incoming, std::string outgoing,
                                int32_t outgoingPort, bool outgoingSsl) {
    zorvel_gen::ServerConfig c;
    c.proto = proto;
    c.authType = 0;
    c.mailProvider = provider;
    c.incomingServer = std::move(incoming);
    c.outgoingServer = std::move(outgoing);
    c.incomingServerPort = kImapSslPort;
    c.outgoingServerPort = outgoingPort;
    c.incomingServerSsl = true;
    c.outgoingServerSsl = outgoingSsl;
    return c;
}

}  // namespace

std::optional<RoutingData> RoutingData::Parse(const json11::Json& member, std::string& error) {
    RoutingData data;
    if (member.is_null()) return data;
    if (!member.is_object()) {
        error = "loginRouting is not an object";
        return std::nullopt;
    }
    for (const auto& domain : member["internalDomains"].array_items()) {
        if (!domain.string_value().empty()) data.internalDomains.insert(lowered(domain.string_value()));
    }
    data.mainInternalDomain = loweredMember(member, "mainInternalDomain");
    const auto& enterprise = member["enterprise"];
    data.enterpriseDomain = loweredMember(enterprise, "domain");
    data.enterpriseImapHost = loweredMember(enterprise, "imapHost");
    data.enterpriseSmtpHost = loweredMember(enterprise, "smtpHost");
    const auto& providers = member["publicProviders"];
    data.plainSmtpProvider = provider(providers["plainSmtp"]);
    data.hostedProvider = provider(providers["hosted"]);
    data.submissionProvider = provider(providers["submission"]);
    for (const auto& domain : member["knownProviderDomains"].array_items()) {
        if (!domain.string_value().empty()) data.knownProviderDomains.insert(domain.string_value());
    }
    return data;
}

void RoutingData::Install(RoutingData data) {
    auto next = std::make_shared<const RoutingData>(std::move(data));
    auto& h = holder();
    std::lock_guard<std::mutex> lock(h.mutex);
    h.data = std::move(next);
}

RoutingData RoutingData::Current() { return *current(); }

std::string DomainOfEmail(const std::string& address) {
    const auto at = address.find('@');
    if (at == std::string::npos) return "";
    return lowered(address.substr(at + 1));
}

bool IsInternalDomain(const std::string& domain) { return current()->internalDomains.count(domain) > 0; }

zorvel_gen::ServerConfig BuiltinServerConfig(const std::string& domain) {
    const auto data = current();
    if (data->internalDomains.count(domain)) {
        return config(0, kProviderService, "imap." + data->mainInternalDomain, "smtp." + data->mainInternalDomain,
                      kSmtpSslPort, true);
    }
    if (isEnterpriseDomain(domain, data->enterpriseDomain)) {
        return config(0, kProviderService, data->enterpriseImapHost, data->enterpriseSmtpHost, kSmtpSslPort, true);
    }
    if (!domain.empty() && domain == data->plainSmtpProvider.domain) {
        return config(1, kProviderOther, "imap." + domain, "smtp." + domain, kSmtpPlainPort, false);
    }
    if (!domain.empty() && domain == data->hostedProvider.domain) {
        return config(1, kProviderOther, data->hostedProvider.imapHost, data->hostedProvider.smtpHost,
                      kSmtpSubmissionPort, true);
    }
    if (!domain.empty() && domain == data->submissionProvider.domain) {
        return config(1, kProviderOther, "imap." + domain, "smtp." + domain, kSmtpSubmissionPort, true);
    }
    return config(1, kProviderOther, "imap." + domain, "smtp." + domain, kSmtpSslPort, true);
}

zorvel_gen::ServerConfig BuiltinServerConfigForEmail(const std::string& address) {
    return BuiltinServerConfig(DomainOfEmail(address));
}

}  // namespace wan
