// The login router's data: the built-in rules over the shipped settings'
// placeholder domains, and the service's login configuration as read from
// its reply, converted to server configurations and written back.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/rpc/json_serializer.h"
#include "quenrak_test_paths.h"
#include "retrieval/login/builtin_server_config.h"
#include "retrieval/login/login_config_requests.h"
#include "src/skeleton/sdk/startup_settings.h"

namespace {

using zorvel_gen::DomainOperatorType;
using zorvel_gen::ServerConfig;

ServerConfig make(int32_t proto, int32_t provider, std::string in, std::string out, int32_t inPort, int32_t outPort,
                  bool inSsl, bool outSsl) {
    ServerConfig c;
    c.proto = proto;
    c.authType = 0;
    c.mailProvider = provider;
    c.incomingServer = std::move(in);
    c.outgoingServer = std::move(out);
    c.incomingServerPort = inPort;
    c.outgoingServerPort = outPort;
    c.incomingServerSsl = inSsl;
    c.outgoingServerSsl = outSsl;
    return c;
}

std::string describe(const ServerConfig& c) {
    return std::to_string(c.proto) + "/" + std::to_string(c.mailProvider) + " " + c.incomingServer + ":" +
           std::to_string(c.incomingServerPort) + (c.incomingServerSsl ? "s" : "") + " " + c.outgoingServer + ":" +
           std::to_string(c.outgoingServerPort) + (c.outgoingServerSsl ? "s" : "");
}

class ShippedRoutingData : public ::testing::Test {
protected:
    ShippedRoutingData() {
        std::string error;
        auto settings = wan::StartupSettings::Load(QUENRAK_SOURCE_DIR + "/config/quenrak-settings.json", error);
        EXPECT_TRUE(settings) << error;
        auto data = wan::RoutingData::Parse(settings ? settings->loginRouting : json11::Json(), error);
        EXPECT_TRUE(data) << error;
        if (data) wan::RoutingData::Install(*data);
    }
    ~ShippedRoutingData() override { wan::RoutingData::Install({}); }
};

TEST_F(ShippedRoutingData, EachAddressGetsTheConfigurationOfTheFirstMatchingRule) {
    const ServerConfig service = make(0, 8, "imap.quenrak.example", "smtp.quenrak.example", 993, 465, true, true);
    const ServerConfig enterprise =
        make(0, 8, "imap.quenrak-corp.example", "smtp.quenrak-corp.example", 993, 465, true, true);
    const struct {
        const char* address;
        ServerConfig expected;
    } cases[] = {
        {"alice@quenrak.example", service},
        // Every internal domain is served by the main one's hosts.
        {"alice@mail.quenrak.example", service},
        {"bob@QUENRAK.Example", service},
        {"carol@quenrak-corp.example", enterprise},
        {"carol@eu.quenrak-corp.example", enterprise},
        // Containing the enterprise domain is not being it.
        {"dave@xquenrak-corp.example",
         make(1, 9, "imap.xquenrak-corp.example", "smtp.xquenrak-corp.example", 993, 465, true, true)},
        {"dave@quenrak-corp.example.other.example",
         make(1, 9, "imap.quenrak-corp.example.other.example", "smtp.quenrak-corp.example.other.example", 993, 465,
              true, true)},
        {"erin@plainmail.example", make(1, 9, "imap.plainmail.example", "smtp.plainmail.example", 993, 25, true, false)},
        {"erin@hostedmail.example",
         make(1, 9, "imap.submitmail.example", "smtp.submitmail.example", 993, 587, true, true)},
        {"erin@submitmail.example",
         make(1, 9, "imap.submitmail.example", "smtp.submitmail.example", 993, 587, true, true)},
        {"frank@unknown.example", make(1, 9, "imap.unknown.example", "smtp.unknown.example", 993, 465, true, true)},
        {"no-at-sign", make(1, 9, "imap.", "smtp.", 993, 465, true, true)},
        {"ends-with-at@", make(1, 9, "imap.", "smtp.", 993, 465, true, true)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describe(wan::BuiltinServerConfigForEmail(c.address)), describe(c.expected)) << c.address;
        EXPECT_EQ(wan::BuiltinServerConfigForEmail(c.address), c.expected) << c.address;
    }
    EXPECT_EQ(wan::DomainOfEmail("A@B@C.Example"), "b@c.example");
    EXPECT_TRUE(wan::IsInternalDomain("mail.quenrak.example"));
    EXPECT_FALSE(wan::IsInternalDomain("MAIL.quenrak.example")) << "the whole, lower-cased domain";
}

TEST(RoutingData, WithoutSettingsEveryDomainGetsTheGenericRuleAndAMalformedMemberIsRefused) {
    wan::RoutingData::Install({});
    EXPECT_EQ(wan::BuiltinServerConfig("quenrak.example").proto, 1);
    EXPECT_EQ(wan::BuiltinServerConfig("quenrak.example").incomingServer, "imap.quenrak.example");
    std::string error;
    EXPECT_FALSE(wan::RoutingData::Parse(json11::Json("text"), error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(wan::RoutingData::Parse(json11::Json(), error)) << "a missing member is no data";
}

std::shared_ptr<wan::RPCLoginConfig> parsed(const std::string& dataText) {
    return wan::RPCLoginConfig::FromJsonText(dataText);
}

TEST(LoginConfig, ServersPairReceivingFirstThenSendingInKindOrder) {
    auto config = parsed(R"({"baseDomainInfo": {"domainName": "x.example", "domainOperatorType": "OTHER"},
        "domainInfos": {"SmtpServer": {"ip": "s", "port": 25}, "PopServer": {"ip": "p", "port": 110},
                        "SmtpServerSSL": {"ip": "ss", "port": 465}, "ImapServerSSL": {"ip": "is", "port": 993},
                        "Unknown": {"ip": "u", "port": 1}}})");
    const auto configs = config->ToServerConfigs();
    ASSERT_EQ(configs.size(), 4u);
    EXPECT_EQ(describe(configs[0]), describe(make(1, 9, "is", "ss", 993, 465, true, true)));
    EXPECT_EQ(describe(configs[1]), describe(make(1, 9, "is", "s", 993, 25, true, false)));
    EXPECT_EQ(describe(configs[2]), describe(make(2, 9, "p", "ss", 110, 465, false, true)));
    EXPECT_EQ(describe(configs[3]), describe(make(2, 9, "p", "s", 110, 25, false, false)));
}

TEST(LoginConfig, TheServicesOwnOperatorGivesOneOwnLoginWhateverServersItLists) {
    auto config = parsed(R"({"baseDomainInfo": {"domainName": "own.example", "domainType": "NIMBRA_DOMAIN",
        "domainOperatorType": "NIMBRA"}, "domainInfos": {"ImapServerSSL": {"ip": "i", "port": 993},
        "SmtpServerSSL": {"ip": "s", "port": 465}}})");
    EXPECT_EQ(config->domainType, zorvel_gen::DomainType::NIMBRA_DOMAIN);
    const auto configs = config->ToServerConfigs();
    ASSERT_EQ(configs.size(), 1u);
    EXPECT_EQ(describe(configs[0]), describe(make(0, 8, "", "", 0, 0, false, false)));
}

TEST(LoginConfig, HalfAPairFallsBackToTheDomainsBuiltInRuleAndMistypedMembersReadEmpty) {
    wan::RoutingData::Install({});
    for (const char* infos : {R"({"ImapServerSSL": {"ip": "i", "port": 993}})", R"({"SmtpServer": {"ip": "s"}})",
                              R"("not an object")"}) {
        auto config = parsed(std::string(R"({"baseDomainInfo": {"domainName": "half.example"}, "domainInfos": )") +
                             infos + "}");
        const auto configs = config->ToServerConfigs();
        ASSERT_EQ(configs.size(), 1u) << infos;
        EXPECT_EQ(configs[0], wan::BuiltinServerConfig("half.example")) << infos;
    }
    auto config = parsed(R"({"baseDomainInfo": {"domainName": 7, "domainOperatorType": "NO_SUCH"},
        "domainInfos": {"ImapServer": {"ip": 12, "port": "143"}, "SmtpServer": {"ip": "s", "port": 25}}})");
    EXPECT_EQ(config->domainName, "");
    EXPECT_EQ(config->domainOperatorType, DomainOperatorType::UNKNOWN);
    const auto configs = config->ToServerConfigs();
    ASSERT_EQ(configs.size(), 1u);
    EXPECT_EQ(configs[0].incomingServer, "");
    EXPECT_EQ(configs[0].incomingServerPort, 0) << "a port sent as text";
    EXPECT_EQ(parsed("not json")->domainInfos.size(), 0u);
}

TEST(LoginConfig, OperatorsAndProviderKindsPairBothWays) {
    const struct {
        DomainOperatorType op;
        int32_t provider;
    } pairs[] = {{DomainOperatorType::NETEASE_SINGLE, 4}, {DomainOperatorType::NETEASE, 5},
                 {DomainOperatorType::NIMBRA, 8}, {DomainOperatorType::OTHER, 9}};
    for (const auto& p : pairs) {
        EXPECT_EQ(wan::ProviderOfOperator(p.op), p.provider);
        EXPECT_EQ(wan::OperatorOfProvider(p.provider), p.op);
    }
    EXPECT_EQ(wan::ProviderOfOperator(DomainOperatorType::UNKNOWN), 9);
    EXPECT_EQ(wan::OperatorOfProvider(10), DomainOperatorType::UNKNOWN);
    EXPECT_EQ(wan::OperatorOfProvider(-1), DomainOperatorType::UNKNOWN);
}

std::string submitted(const std::vector<ServerConfig>& configs) {
    auto request = std::make_shared<wan::ApiSubmitLoginConfigRequest>(
        wan::RPCLoginConfig::FromServerConfigs(configs, "sub.example"));
    request->requestId = "fp-1";
    auto serializer = std::make_shared<wan::JSONSerializer>();
    request->serialize(serializer);
    return serializer->serialize();
}

TEST(LoginConfig, ASubmissionWritesOneEntryPerKindTheFirstConfigurationWinning) {
    EXPECT_EQ(submitted({make(1, 4, "i", "s", 993, 465, true, true), make(1, 5, "i2", "s2", 143, 25, true, false),
                         make(2, 5, "p", "", 110, 0, false, false)}),
              R"({"domain": "sub.example", "domainInfos": {"ImapServerSSL": {"ip": "i", "port": 993}, )"
              R"("PopServer": {"ip": "p", "port": 110}, "SmtpServer": {"ip": "s2", "port": 25}, )"
              R"("SmtpServerSSL": {"ip": "s", "port": 465}}, "fp": "fp-1"})");
    auto config = wan::RPCLoginConfig::FromServerConfigs({make(1, 4, "i", "s", 993, 465, true, true),
                                                         make(2, 5, "p", "", 110, 0, false, false)},
                                                        "d");
    EXPECT_EQ(config->domainOperatorType, DomainOperatorType::NETEASE) << "the last configuration decides";
    // The service's own login has no receiving entry, and no hosts no entry.
    EXPECT_EQ(submitted({make(0, 8, "imap.x", "", 993, 0, true, false)}), R"({"domain": "sub.example", "fp": "fp-1"})");
}

TEST(LoginConfig, AReplyWithoutDataHoldsNoConfiguration) {
    std::string error;
    wan::ApiLoginConfigResponse none(json11::Json::parse(R"({"resultCode": 200})", error));
    EXPECT_FALSE(none.config());
    wan::ApiLoginConfigResponse null(json11::Json::parse(R"({"resultCode": 200, "data": null})", error));
    EXPECT_FALSE(null.config());
    wan::ApiLoginConfigResponse text(json11::Json::parse(R"({"resultCode": 200, "data": "x"})", error));
    ASSERT_TRUE(text.config()) << "data that is no object gives an empty configuration";
    EXPECT_TRUE(text.config()->domainInfos.empty());

    auto request = std::make_shared<wan::ApiLoginConfigRequest>("Upper.Example");
    request->requestId = "fp-2";
    auto serializer = std::make_shared<wan::JSONSerializer>();
    request->serialize(serializer);
    EXPECT_EQ(serializer->serialize(), R"({"domain": "Upper.Example", "fp": "fp-2"})");
}

}  // namespace
