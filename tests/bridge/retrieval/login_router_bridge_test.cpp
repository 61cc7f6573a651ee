// The login router through the bridge, from Qt types, over a core router
// that records what reaches it and answers as a test tells it: every
// operation converts its arguments, answers its receiver once on the GUI
// thread, and a throw of the core comes back as an "exception" failure.
// A server configuration keeps its nine values both ways.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>

#include "bridge/retrieval/wan_login_router.h"
#include "driver/error/error.h"
#include "tests/bridge/bridge_test_support.h"

namespace bridge_login_router {

using quenrak::test::drainQt;
using quenrak::test::Heard;
using quenrak::test::runTable;
using AccountFunction = zorvel_gen::LoginRouter::AccountFunction;

class RecordingRouter final : public zorvel_gen::LoginRouter {
public:
    bool autoBinding = true;
    std::vector<std::string> texts;
    bool checkCertificate = false;
    zorvel_gen::ServerConfig config;
    bool callbackGiven = false;
    bool throwNext = false;
    std::shared_ptr<wan::Account> loggedOut;
    // What the operation does with its continuations, set by each case.
    std::function<void(AccountFunction, const std::shared_ptr<zorvel_gen::LoginFailureCallBack>&)> loginAnswer;

    void throwIfAsked() {
        if (throwNext) {
            throwNext = false;
            throw std::runtime_error("router broke");
        }
    }
    void SetAccountAutoBinding(bool enabled) override { autoBinding = enabled; }
    void Login(const std::string& address, const std::string& password, const std::string& mailboxName,
               bool check, AccountFunction success,
               const std::shared_ptr<zorvel_gen::LoginFailureCallBack>& failure) override {
        throwIfAsked();
        texts = {address, password, mailboxName};
        checkCertificate = check;
        loginAnswer(std::move(success), failure);
    }
    void LoginWithConfig(const std::string& address, const std::string& password, const std::string& mailboxName,
                         const std::string& sessionId, const std::string& dynamicCode, const std::string& answers,
                         bool check, const zorvel_gen::ServerConfig& given, AccountFunction success,
                         const std::shared_ptr<zorvel_gen::LoginFailureCallBack>& failure) override {
        throwIfAsked();
        texts = {address, password, mailboxName, sessionId, dynamicCode, answers};
        checkCertificate = check;
        config = given;
        loginAnswer(std::move(success), failure);
    }
    void Logout(const std::shared_ptr<wan::Account>& account, std::function<void()> completion) override {
        loggedOut = account;
        completion();
        completion();
    }
    void QueryServerConfig(const std::string& address,
                           const std::shared_ptr<zorvel_gen::ServerConfigCallback>& callback) override {
        texts = {address};
        callbackGiven = callback != nullptr;
        if (callback) callback->call(config);
    }
    void GetLoginConfigs(const std::string& domain, const std::shared_ptr<zorvel_gen::ServerConfigsCallback>& callback,
                         ErrorFunction failure) override {
        throwIfAsked();
        texts = {domain};
        callbackGiven = callback != nullptr;
        zorvel_gen::ServerConfig second = config;
        second.proto = 1;
        if (callback) callback->call({config, second});
        failure(std::make_shared<wan::Error>(300, "late", false));
    }
    void SubmitLoginConfig(const std::string& domain, const zorvel_gen::ServerConfig& given,
                           std::function<void()> success, ErrorFunction failure) override {
        throwIfAsked();
        texts = {domain};
        config = given;
        failure(std::make_shared<wan::Error>(300, "refused", false));
        success();
    }
};

const WANServerConfig kImapConfig(1, 0, 9, QString::fromUtf8("imap.例え.example"), "smtp.other.example", 993, 465,
                                  true, false);

class BridgeLoginRouter : public quenrak::test::BridgeTest {
protected:
    std::shared_ptr<RecordingRouter> core = std::make_shared<RecordingRouter>();
};

TEST_F(BridgeLoginRouter, EveryOperationReachesTheCoreFromQtTypesAndAnswersOnceOnTheGuiThread) {
    auto router = WANLoginRouter::fromCore(core);
    std::map<QString, std::function<void()>> cases;
    cases["SetAccountAutoBinding"] = [&] {
        router->SetAccountAutoBinding(false);
        EXPECT_FALSE(core->autoBinding);
        router->SetAccountAutoBinding(true);
        EXPECT_TRUE(core->autoBinding);
    };
    cases["Login"] = [&] {
        // The account arrives, and a failure after it is dropped; a null
        // mailbox name reaches the core as "".
        core->loginAnswer = [](AccountFunction success, const auto& failure) {
            success(nullptr);
            failure->call("", "", std::make_shared<wan::Error>(300, "late", false), "", "", "");
        };
        Heard heard;
        bool nullAccount = false;
        router->Login("me@corp.example", "pw-login-1", QString(), true, &receiver,
                      [&](const WANAccount& account) {
                          nullAccount = account.isNull();
                          heard.note();
                      },
                      [&](const WANLoginFailure&) { heard.note(); });
        heard.expectOnce("Login");
        EXPECT_TRUE(nullAccount);
        EXPECT_EQ(core->texts, (std::vector<std::string>{"me@corp.example", "pw-login-1", ""}));
        EXPECT_TRUE(core->checkCertificate);

        // A throw of the core is answered once through the failure.
        core->throwNext = true;
        Heard thrown;
        WANLoginFailure failure;
        router->Login("me@corp.example", "pw", "", false, &receiver, [&](const WANAccount&) { thrown.note(); },
                      [&](const WANLoginFailure& f) {
                          failure = f;
                          thrown.note();
                      });
        thrown.expectOnce("Login throwing");
        EXPECT_EQ(failure.error, WANError(-1, "router broke", "exception"));
    };
    cases["LoginWithConfig"] = [&] {
        core->loginAnswer = [](AccountFunction, const auto& failure) {
            auto error = std::make_shared<wan::Error>(300, "IMAP and POP mailboxes cannot be signed in", false);
            failure->call("", "", error, "", "", "");
        };
        Heard heard;
        WANLoginFailure failure;
        router->LoginWithConfig("me@mail.example", "pw-login-2", "box", "session", "123456", "[]", false, kImapConfig,
                                &receiver, [&](const WANAccount&) { heard.note(); },
                                [&](const WANLoginFailure& f) {
                                    failure = f;
                                    heard.note();
                                });
        heard.expectOnce("LoginWithConfig");
        EXPECT_EQ(failure.error.code(), 300);
        EXPECT_EQ(failure.error.message(), "IMAP and POP mailboxes cannot be signed in");
        EXPECT_EQ(core->texts, (std::vector<std::string>{"me@mail.example", "pw-login-2", "box", "session", "123456",
                                                         "[]"}));
        EXPECT_EQ(core->config, kImapConfig.toCore());
    };
    cases["Logout"] = [&] {
        // The core completes twice; the screen hears it once.
        Heard heard;
        router->Logout(WANAccount(), &receiver, [&] { heard.note(); });
        heard.expectOnce("Logout");
        EXPECT_EQ(core->loggedOut, nullptr);
        // No block: the account is still signed out, nothing is called.
        router->Logout(WANAccount(), &receiver, nullptr);
        drainQt();
    };
    cases["QueryServerConfig"] = [&] {
        core->config = kImapConfig.toCore();
        Heard heard;
        WANServerConfig got;
        router->QueryServerConfig("me@other.example", &receiver, [&](const WANServerConfig& config) {
            got = config;
            heard.note();
        });
        heard.expectOnce("QueryServerConfig");
        EXPECT_EQ(got, kImapConfig);
        EXPECT_EQ(core->texts, std::vector<std::string>{"me@other.example"});
        // A null block still asks; the core hears no callback.
        router->QueryServerConfig("x@other.example", &receiver, nullptr);
        EXPECT_FALSE(core->callbackGiven);
    };
    cases["GetLoginConfigs"] = [&] {
        core->config = kImapConfig.toCore();
        Heard heard;
        QList<WANServerConfig> got;
        router->GetLoginConfigs("other.example", &receiver,
                                [&](const QList<WANServerConfig>& configs) {
                                    got = configs;
                                    heard.note();
                                },
                                [&](const WANError&) { heard.note(); });
        heard.expectOnce("GetLoginConfigs");
        ASSERT_EQ(got.size(), 2);
        EXPECT_EQ(got[0], kImapConfig);
        EXPECT_EQ(got[1].proto(), 1);
        // A null callback sends the request; the failure still answers.
        Heard failed;
        router->GetLoginConfigs("other.example", &receiver, nullptr, [&](const WANError&) { failed.note(); });
        failed.expectOnce("GetLoginConfigs without a callback");
        EXPECT_FALSE(core->callbackGiven);
        EXPECT_EQ(core->texts, std::vector<std::string>{"other.example"});
    };
    cases["SubmitLoginConfig"] = [&] {
        Heard heard;
        WANError error;
        router->SubmitLoginConfig("other.example", kImapConfig, &receiver, [&] { heard.note(); },
                                  [&](const WANError& e) {
                                      error = e;
                                      heard.note();
                                  });
        heard.expectOnce("SubmitLoginConfig");
        EXPECT_EQ(error.code(), 300);
        EXPECT_EQ(core->config, kImapConfig.toCore());
        // A throw answers the failure once.
        core->throwNext = true;
        Heard thrown;
        router->SubmitLoginConfig("other.example", kImapConfig, &receiver, nullptr, [&](const WANError& e) {
            error = e;
            thrown.note();
        });
        thrown.expectOnce("SubmitLoginConfig throwing");
        EXPECT_EQ(error.domain(), "exception");
    };
    runTable(WANLoginRouter::operationNames(), std::move(cases));
}

TEST_F(BridgeLoginRouter, AnswersGoNowhereOnceTheReceiverIsGone) {
    auto router = WANLoginRouter::fromCore(core);
    core->config = kImapConfig.toCore();
    int heard = 0;
    auto gone = std::make_unique<QObject>();
    router->QueryServerConfig("me@other.example", gone.get(), [&](const WANServerConfig&) { ++heard; });
    gone.reset();
    drainQt();
    EXPECT_EQ(heard, 0);
}

TEST_F(BridgeLoginRouter, OneProxyPerRouterAndNoneBeforeTheSdkIsSetUp) {
    auto first = WANLoginRouter::fromCore(core);
    EXPECT_EQ(WANLoginRouter::fromCore(core), first);
    EXPECT_EQ(first->toCore(), core);
    EXPECT_EQ(WANLoginRouter::fromCore(nullptr), nullptr);
    EXPECT_EQ(WANLoginRouter::GetInstance(), nullptr);
}

TEST(BridgeServerConfig, KeepsItsNineValuesBothWays) {
    zorvel_gen::ServerConfig edge;
    edge.proto = INT32_MIN;
    edge.authType = INT32_MAX;
    edge.mailProvider = 9;
    edge.incomingServer = "imap.例え.example";
    edge.outgoingServer = "";
    edge.incomingServerPort = 65535;
    edge.outgoingServerPort = -1;
    edge.incomingServerSsl = false;
    edge.outgoingServerSsl = true;
    for (const zorvel_gen::ServerConfig& core : {zorvel_gen::ServerConfig{}, edge, kImapConfig.toCore()}) {
        EXPECT_EQ(WANServerConfig::fromCore(core).toCore(), core);
    }
    const WANServerConfig made = WANServerConfig::ServerConfigWithProto(
        2, 1, 8, "pop.other.example", "smtp.other.example", 995, 587, false, true);
    EXPECT_EQ(WANServerConfig::fromCore(made.toCore()), made);
    EXPECT_EQ(made.proto(), 2);
    EXPECT_EQ(made.authType(), 1);
    EXPECT_EQ(made.mailProvider(), 8);
    EXPECT_EQ(made.incomingServer(), "pop.other.example");
    EXPECT_EQ(made.outgoingServer(), "smtp.other.example");
    EXPECT_EQ(made.incomingServerPort(), 995);
    EXPECT_EQ(made.outgoingServerPort(), 587);
    EXPECT_FALSE(made.incomingServerSsl());
    EXPECT_TRUE(made.outgoingServerSsl());
    EXPECT_TRUE(made.description().startsWith("<WANServerConfig 0x"));
    EXPECT_TRUE(made.description().endsWith(
        " proto:2 authType:1 mailProvider:8 incomingServer:pop.other.example outgoingServer:smtp.other.example "
        "incomingServerPort:995 outgoingServerPort:587 incomingServerSsl:0 outgoingServerSsl:1>"))
        << made.description().toStdString();
    // A server name that looks like a placeholder is shown as it stands.
    const WANServerConfig marked = WANServerConfig::ServerConfigWithProto(
        2, 1, 8, "pop%1.example", "smtp%2.example", 995, 587, false, true);
    EXPECT_TRUE(marked.description().endsWith(
        " incomingServer:pop%1.example outgoingServer:smtp%2.example "
        "incomingServerPort:995 outgoingServerPort:587 incomingServerSsl:0 outgoingServerSsl:1>"))
        << marked.description().toStdString();
}

TEST(BridgeRouterConstants, EachHolderMakesItselfAndDescribesItselfByAddress) {
    EXPECT_TRUE(WANDomainType::DomainType().description().startsWith("<WANDomainType 0x"));
    EXPECT_TRUE(WANDomainOperatorType::DomainOperatorType().description().startsWith("<WANDomainOperatorType 0x"));
    EXPECT_TRUE(WANStdProtocolErrorCode::StdProtocolErrorCode().description().startsWith("<WANStdProtocolErrorCode 0x"));
}

}  // namespace bridge_login_router
