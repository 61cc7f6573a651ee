// The login configuration of mail domains: "getsmtpdomaininfo" answers a
// domain's operator and servers from the service's table, which
// "savesmtpdomaininfo" writes. The collected external mailboxes of a user:
// added (the receiving settings checked against the scripted external
// mailbox), listed, changed (the new password checked again) and deleted.
#include <algorithm>
#include <string>

#include "tests/service/mailbox_seed.h"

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

// Domains are keyed by their AuthState::lower form, for the lookup and the save alike, so the two
// meet whatever case a client sends. contains() comes first because operator[] on a const json
// must not be given an absent key.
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
        // operator[] makes the entry on the first save, so the domain is known from then on even
        // when no "domainInfos" came with it. Its type and operator type are not touched here.
        DomainInfo& info = d.retrieval.domains[domain];
        if (data->contains("domainInfos") && (*data)["domainInfos"].is_object()) {
            // Merged by kind: with servers for kinds a and b stored, an upload of b alone replaces
            // b and keeps a.
            for (const auto& [kind, server] : (*data)["domainInfos"].items()) info.servers[kind] = server;
        }
        // Kept for every accepted save, with "domainInfos" as it was sent, even a value of another
        // type that the merge above passed over.
        d.retrieval.submissions.push_back({{"domain", domain},
                                           {"domainInfos", data->value("domainInfos", json::object())},
                                           {"account", request.request.token.account}});
        return Reply::success();
    });
}

// The object test lets callers hand in a value straight from the request; a missing key or another
// type reads as an empty string.
std::string textOf(const json& object, const char* key) {
    return object.is_object() && object.contains(key) && object[key].is_string() ? object[key].get<std::string>()
                                                                                  : std::string();
}

// A port sent as text is not converted: "993" reads as 0, as an absent one does, and then fails
// checkReceiver's comparison unless the mailbox's port is 0.
int intOf(const json& object, const char* key) {
    return object.is_object() && object.contains(key) && object[key].is_number_integer() ? object[key].get<int>() : 0;
}

// The receiving settings must name the mailbox's server, port, user and
// password; 0 when they do, else the status to answer.
int checkReceiver(const StateData& d, const json& receiver) {
    // The first mismatch decides the status: mailbox, then server and port, then user and
    // password. The table's keys must be in lower case to be found.
    auto it = d.retrieval.external.find(AuthState::lower(textOf(receiver, "ReceiverAccount")));
    if (it == d.retrieval.external.end()) return retrieval_status::kUnknownMailbox;
    const ExternalMailbox& box = it->second;
    // Just the request's host is lowered, so box.host has to be held in lower case. User and
    // password below are compared exactly, and a wrong user name gets the wrong-password status
    // too.
    if (AuthState::lower(textOf(receiver, "ReceiverServer")) != box.host ||
        intOf(receiver, "ReceiverServerPort") != box.port) {
        return retrieval_status::kServerRefused;
    }
    if (textOf(receiver, "ReceiverUserName") != box.user || textOf(receiver, "ReceiverPassword") != box.password) {
        return retrieval_status::kWrongPassword;
    }
    return 0;
}

Reply collectRefused(int status) { return Reply::result(status, "collect refused"); }

// Both sides are lowered, so callers may pass the name as sent. Returns end() when there is none.
// The iterator lets deleteCollected erase the element and modifyCollected change it in place; it
// must not be used after the list has grown or shrunk.
std::vector<CollectedMailbox>::iterator findCollected(std::vector<CollectedMailbox>& list, const std::string& outer) {
    return std::find_if(list.begin(), list.end(), [&](const CollectedMailbox& c) {
        return AuthState::lower(c.outerAccount) == AuthState::lower(outer);
    });
}

Reply addCollected(const RouteRequest& request, ServiceState& state) {
    const auto data = dataObject(request.request);
    if (!data) return Reply::result(auth_code::kInvalidRequest, "data is not a JSON object");
    const json receiver = data->value("ReceiverAccountDetail", json::object());
    const json sender = data->value("SenderAccountDetail", json::object());
    const std::string owner = AuthState::lower(request.request.token.account);
    return state.with([&](StateData& d) {
        // The refusals come before any mailbox or account is stored: settings, then duplicate,
        // then owner. A refused request uses up no slave number.
        if (const int status = checkReceiver(d, receiver)) return collectRefused(status);
        const std::string outer = AuthState::lower(textOf(receiver, "ReceiverAccount"));
        auto& list = d.retrieval.collected[owner];
        if (findCollected(list, outer) != list.end()) return collectRefused(retrieval_status::kAlreadyCollected);
        AuthAccount* master = d.auth.find(owner);
        if (!master) return Reply::result(auth_code::kInvalidRequest, "no owner");

        CollectedMailbox box;
        // With nextSlave at 3 the name is "slave3." and the owner, and the next one gets 4. The
        // counter is shared by all owners and not lowered by a deletion, so a number is not handed
        // out again.
        box.slaveAccount = "slave" + std::to_string(d.retrieval.nextSlave++) + "." + owner;
        box.outerAccount = outer;
        box.receiver = receiver;
        box.sender = sender;
        list.push_back(box);

        // The sub-account: signs in only with the owner's token, under the
        // slave name, and receives the external mailbox's mails.
        AccountSeed seed;
        seed.email = outer;
        // The same slave name goes into the list entry, the sub-account, the owner's binding and
        // the reply; it is what ties the four together, so they must stay equal.
        seed.masterAccount = box.slaveAccount;
        seed.nickname = outer;
        d.auth.seed(seed);
        master->bound.push_back(Binding{box.slaveAccount, outer, outer});
        MailboxSeed mailbox;
        mailbox.profile = MailboxSeed::profileItem(outer);
        seedMailbox(d, outer, mailbox);
        // outer is the lowered name checkReceiver has just found, so operator[] hits an existing
        // entry. The mails are filed once, as they stand at this moment.
        for (const json& mail : d.retrieval.external[outer].mails) {
            d.mailbox.file(d.items, outer, MailboxSeed::kInboxId, mail);
        }
        return Reply::success({{"SlaveAccount", box.slaveAccount}});
    });
}

Reply listCollected(const RouteRequest& request, ServiceState& state) {
    const std::string owner = AuthState::lower(request.request.token.account);
    return state.with([&](const StateData& d) {
        json list = json::array();
        // An owner who has collected nothing gets an empty array, not an error; find is needed
        // since the state is const here.
        if (auto it = d.retrieval.collected.find(owner); it != d.retrieval.collected.end()) {
            for (const CollectedMailbox& c : it->second) {
                // The settings as handed in, passwords and all: the client
                // decides what it keeps.
                list.push_back({{"SlaveAccount", c.slaveAccount},
                                {"OuterAccount", c.outerAccount},
                                {"ReceiverStatus", c.receiverStatus},
                                {"AccountStatus", c.accountStatus},
                                {"ReceiverAccountInfo", c.receiver},
                                {"SenderAccountInfo", c.sender},
                                {"SlaveType", c.slaveType}});
            }
        }
        return Reply::success({{"RespMultiAccountInfoList", list}});
    });
}

Reply deleteCollected(const RouteRequest& request, ServiceState& state) {
    const auto data = dataObject(request.request);
    if (!data) return Reply::result(auth_code::kInvalidRequest, "data is not a JSON object");
    const std::string owner = AuthState::lower(request.request.token.account);
    const std::string outer = textOf(*data, "OuterAccount");
    return state.with([&](StateData& d) {
        auto& list = d.retrieval.collected[owner];
        auto it = findCollected(list, outer);
        if (it == list.end()) return collectRefused(retrieval_status::kNotCollected);
        // Entry first, then binding: if the owner's account is not found, the entry is gone all
        // the same and the answer is success.
        list.erase(it);
        if (AuthAccount* master = d.auth.find(owner)) {
            auto& bound = master->bound;
            bound.erase(std::remove_if(bound.begin(), bound.end(),
                                       [&](const Binding& b) { return AuthState::lower(b.email) == AuthState::lower(outer); }),
                        bound.end());
        }
        return Reply::success();
    });
}

Reply modifyCollected(const RouteRequest& request, ServiceState& state) {
    const auto data = dataObject(request.request);
    if (!data) return Reply::result(auth_code::kInvalidRequest, "data is not a JSON object");
    const std::string owner = AuthState::lower(request.request.token.account);
    // The keys differ from the "Detail" names addCollected reads: these are the ones listCollected
    // answers with, so a client can send back the settings of a listed entry.
    const json receiver = data->value("ReceiverAccountInfo", json::object());
    const json sender = data->value("SenderAccountInfo", json::object());
    return state.with([&](StateData& d) {
        auto& list = d.retrieval.collected[owner];
        auto it = findCollected(list, textOf(*data, "OuterAccount"));
        if (it == list.end()) return collectRefused(retrieval_status::kNotCollected);
        // Checked before anything is written, so refused settings leave the old ones in use. The
        // sending settings are stored unchecked, and leaving them out replaces the old ones with
        // an empty object.
        if (const int status = checkReceiver(d, receiver)) return collectRefused(status);
        it->receiver = receiver;
        it->sender = sender;
        return Reply::success();
    });
}

}  // namespace

void addRetrievalRoutes(Router& router) {
    router.add(signedApiRoute("add_account", "POST", "v1/cj/MMS/AddMultiAccount", addCollected));
    router.add(signedApiRoute("list_account", "GET", "v1/cj/MMS/ListMultiAccount", listCollected));
    router.add(signedApiRoute("delete_account", "POST", "v1/cj/MMS/DeleteMultiAccount", deleteCollected));
    router.add(signedApiRoute("modify_account", "POST", "v1/cj/MMS/ModifyMultiAccount", modifyCollected));
    // signedApiRoute is not used for these two, as they need the policy above. The values are
    // positional: name, service, method, pattern, policy, handler.
    router.add({"getsmtpdomaininfo", "api", "GET", "v1/retrieval/getsmtpdomaininfo", kRetrievalSignedAnyToken,
                domainInfo});
    router.add({"savesmtpdomaininfo", "api", "POST", "v1/retrieval/savesmtpdomaininfo", kRetrievalSignedAnyToken,
                saveDomainInfo});
}

}  // namespace quenrak::testservice
