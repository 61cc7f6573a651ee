// Every operation of the open SDK facade and of the user and user profile
// interfaces, from Qt types and lambdas against the local test service:
// user answers arrive once on the GUI thread; the tables of cases must name
// every operation of each interface.
#include <gtest/gtest.h>

#include <QThread>
#include <functional>
#include <map>

#include "bridge/records/wan_account_profile.h"
#include "bridge/sdk/wan_open_sdk.h"
#include "bridge/sdk/wan_sdk_entrance.h"
#include "bridge/start.h"
#include "tests/bridge/bridge_test_support.h"
#include "tests/bridge/qt_test_app.h"
#include "account_profile.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_profile.h"
#include "tests/src/skeleton/account/account_world.h"

namespace bridge_open_sdk {

using quenrak::test::drainQt;
using quenrak::test::runTable;
using quenrak::test::qtApp;
using quenrak::test::runQtUntil;

// Runs the open SDK facade, a signed-in user and its profile against a local service seeded with
// two accounts. Each test fills a map from operation name to a small check and hands it to the
// table runner with the interface's own list of names, so the checks run in that order and share
// state: a login in one case is what later cases look up, until the logouts remove it. Answers
// come back through Qt, so a case starts the operation, runs the event loop until its counter
// moves, then drains the loop to catch a second answer.
constexpr char kAda[] = "ada@quenrak.test";
constexpr char kBob[] = "bob@quenrak.test";

// Collects what one user operation answers. The block it hands out holds a pointer to this object,
// so the object must stay where it is until the answer has come; callers keep it on the stack and
// wait in the same scope.
struct UserAnswer {
    int count = 0;
    bool offGui = false;
    WANUser user;
    QString captchaId;
    WANError error;
    WANOpenSDK::UserBlock block() {
        return [this](const WANUser& u, const QString& id, const WANFaceCertParams&, const WANError& e) {
            ++count;
            // Once set, the flag stays set, so one answer on a wrong thread is not hidden by a
            // later one on the right thread.
            offGui = offGui || QThread::currentThread() != qtApp().thread();
            user = u;
            captchaId = id;
            error = e;
        };
    }
    void expectOnce(const char* operation) {
        // A failed ASSERT leaves only this method; the caller goes on with the empty user and
        // error.
        ASSERT_TRUE(runQtUntil([&] { return count > 0; })) << operation << " did not answer";
        // The wait ends at the first answer. Draining delivers whatever is still queued, so a
        // doubled answer shows as a count of 2.
        drainQt();
        EXPECT_EQ(count, 1) << operation;
        EXPECT_FALSE(offGui) << operation;
    }
};

class BridgeOpenSDK : public ::testing::Test {
protected:
    // Runs once, before the first fixture and its world are constructed, so the world is made on
    // top of the bootstrapped services.
    static void SetUpTestSuite() {
        qtApp();
        WANSDKEntrance::Bootstrap();
    }
    void SetUp() override {
        world.seed(kAda);
        world.seed(kBob);
        world.Start();
        bridge::Start();
        sdk = WANOpenSDK::GetSDK();
        ASSERT_TRUE(sdk);
    }
    void TearDown() override {
        // Queued answers are delivered while the bridge still runs and the receiver still exists.
        drainQt();
        bridge::Stop();
    }

    // Gives a null user when the login fails, so callers assert on the result before they use it.
    WANUser logIn(const char* email) {
        UserAnswer answer;
        sdk->LoginWithUser(email, QString::fromStdString(world.passwordOf(email)), &receiver, answer.block());
        answer.expectOnce("LoginWithUser");
        return answer.user;
    }

    quenrak::test::AccountWorld world;
    std::shared_ptr<WANOpenSDK> sdk;
    // Declared last and so destroyed first, before the facade and the world that answers may come
    // from.
    QObject receiver;
};

TEST_F(BridgeOpenSDK, EveryOperationOfTheFacadeAnswersFromQtTypes) {
    EXPECT_EQ(WANOpenSDK::GetSDK(), sdk);
    std::map<QString, std::function<void()>> cases;
    cases["Load"] = [&] { sdk->Load(); };
    cases["SetupSDK"] = [&] { sdk->SetupSDK("Quenrak", "test-app-key"); };
    cases["SetAuthProxy"] = [&] { sdk->SetAuthProxy(nullptr); };
    cases["SetupUserData"] = [&] {
        int calls = 0;
        // Starts at -1 so that the 0 expected below can only have come from the callback.
        qint64 code = -1;
        sdk->SetupUserData(&receiver, [&](qint64 c, const QString&, const QString&) { code = c; ++calls; });
        ASSERT_TRUE(runQtUntil([&] { return calls > 0; }));
        EXPECT_EQ(code, 0);
    };
    cases["SetRPCHostConfig"] = [&] {
        QVariantMap hosts;
        // Copies the local service's address for each host key, so that requests go there.
        for (const auto& [key, url] : world.service.baseUrls()) hosts[QString::fromStdString(key)] = QString::fromStdString(url);
        sdk->SetRPCHostConfig(hosts, kAda);
    };
    cases["LoginWithUser"] = [&] {
        const WANUser ada = logIn(kAda);
        ASSERT_FALSE(ada.isNull());
        EXPECT_EQ(ada.email(), kAda);
        UserAnswer wrong;
        // This account is seeded, so the password is the only thing wrong. The attempt must leave
        // no trace: the active list is later expected to hold one user.
        sdk->LoginWithUser(kBob, "wrong-QSECRET", &receiver, wrong.block());
        wrong.expectOnce("LoginWithUser");
        EXPECT_TRUE(wrong.user.isNull());
        EXPECT_TRUE(wrong.error.isValid());
    };
    cases["GetUserFromEmail"] = [&] {
        EXPECT_EQ(sdk->GetUserFromEmail(kAda).email(), kAda);
        EXPECT_TRUE(sdk->GetUserFromEmail("nobody@quenrak.test").isNull());
    };
    cases["GetActiveUsers"] = [&] {
        const auto users = sdk->GetActiveUsers();
        // Just the one good login counts. The size is asserted because the next line reads the
        // first element.
        ASSERT_EQ(users.size(), 1);
        EXPECT_EQ(users[0], sdk->GetUserFromEmail(kAda));  // the cached user
        EXPECT_FALSE(sdk->getActiveUsersByEmail(kAda).isNull());
        EXPECT_TRUE(sdk->getActiveUsersByEmail("ADA@quenrak.test").isNull());  // case counts
    };
    cases["GetUserSQLModel"] = [&] {
        auto model = sdk->GetUserSQLModel();
        ASSERT_TRUE(model);
        // The rows are waited for, since the model need not be filled when it is handed out.
        ASSERT_TRUE(runQtUntil([&] { return model->rowCount() == 1; }));
        const WANUser row = model->data(model->index(0, 0), bridge::ACDItemModel::ObjectRole).value<WANUser>();
        EXPECT_EQ(row.email(), kAda);
        // The one live list, as the same model while it is held.
        EXPECT_EQ(sdk->GetUserSQLModel(), model);
    };
    // Only the single answer is required here; whether the import succeeds is left open.
    cases["ImportUser"] = [&] {
        UserAnswer answer;
        WANAuthResponse response;
        response.email = "nobody@quenrak.test";
        response.accessToken = "unknown-QSECRET";
        sdk->ImportUser(response, &receiver, answer.block());
        answer.expectOnce("ImportUser");
    };
    // Shared check for logins that must fail: one answer, no user, a valid error. The caller
    // passes a function that starts the operation with the block it is given, so the answer object
    // stays alive here during the wait.
    auto refused = [&](const char* operation, const std::function<void(WANOpenSDK::UserBlock)>& start) {
        UserAnswer answer;
        start(answer.block());
        answer.expectOnce(operation);
        EXPECT_TRUE(answer.user.isNull()) << operation;
        EXPECT_TRUE(answer.error.isValid()) << operation;
    };
    cases["Login"] = [&] {
        refused("Login", [&](auto block) { sdk->Login("unknown-code-QSECRET", &receiver, block); });
        // This second login by token has no entry of its own in the map, so it is exercised here.
        refused("loginWithOpenToken", [&](auto block) { sdk->loginWithOpenToken("unknown-QSECRET", &receiver, block); });
    };
    cases["LoginWithFaceCert"] = [&] {
        refused("LoginWithFaceCert", [&](auto block) { sdk->LoginWithFaceCert(R"({"params":"p"})", &receiver, block); });
    };
    cases["LoginWithInternalToken"] = [&] {
        refused("LoginWithInternalToken",
                [&](auto block) { sdk->LoginWithInternalToken("unknown-QSECRET", &receiver, block); });
    };
    cases["GetCaptcha"] = [&] {
        int calls = 0;
        WANError error;
        sdk->GetCaptcha("no-such-session", 100, 60, &receiver, [&](const QString&, const WANError& e) {
            error = e;
            ++calls;
        });
        ASSERT_TRUE(runQtUntil([&] { return calls > 0; }));
        drainQt();
        // The session does not exist; what is checked is that the caller still hears back, and
        // once.
        EXPECT_EQ(calls, 1);
    };
    cases["VerifyCaptcha"] = [&] {
        int calls = 0;
        sdk->VerifyCaptcha("no-such-session", "0000", &receiver, [&](const WANError&, const QString&) { ++calls; });
        ASSERT_TRUE(runQtUntil([&] { return calls > 0; }));
        drainQt();
        EXPECT_EQ(calls, 1);
    };
    cases["setLanguage"] = [&] {
        sdk->setLanguage("zh-Hant");
        EXPECT_EQ(WANSDKEntrance::CreateEntrance()->currentLanguage(), "zh-Hant");
    };
    cases["SanitizeURL"] = [&] {
        // Drops sign and nonce wherever they stand and keeps the rest in order: a=1, sign, nonce,
        // b=3 becomes a=1&b=3.
        EXPECT_EQ(sdk->SanitizeURL("https://h/p?a=1&sign=x&nonce=2&b=3"), "https://h/p?a=1&b=3");
        EXPECT_EQ(sdk->SanitizeURL("https://h/p"), "https://h/p");
        // When every parameter is dropped the question mark stays, while an address that had no
        // query gets none.
        EXPECT_EQ(sdk->SanitizeURL("https://h/p?sign=1&timestamp=2"), "https://h/p?");
    };
    cases["GetHostForType"] = [&] { EXPECT_FALSE(sdk->GetHostForType("api").isEmpty()); };
    cases["GetLoginMethodWithEmail"] = [&] { EXPECT_GE(sdk->GetLoginMethodWithEmail(kAda), 0); };
    // The cast comes before the shift because 1 << 34 does not fit a 32-bit int.
    cases["setSystemParam"] = [&] { sdk->setSystemParam({qint64(1) << 34, qint64(1) << 33, 8}); };
    cases["SavePreferences"] = [&] { sdk->SavePreferences(); };
    cases["Logout"] = [&] {
        UserAnswer answer;
        sdk->Logout(kAda, &receiver, answer.block());
        answer.expectOnce("Logout");
        EXPECT_FALSE(answer.error.isValid()) << answer.error.message().toStdString();
        // Holds because Ada was the only user signed in at this point.
        EXPECT_TRUE(sdk->GetActiveUsers().isEmpty());
    };
    cases["LogoutAndClearData"] = [&] {
        // Logs in a fresh user, since the case before has signed Ada out.
        ASSERT_FALSE(logIn(kBob).isNull());
        UserAnswer answer;
        sdk->LogoutAndClearData(kBob, &receiver, answer.block());
        answer.expectOnce("LogoutAndClearData");
        EXPECT_FALSE(answer.error.isValid()) << answer.error.message().toStdString();
    };
    cases["Unload"] = [&] {
        sdk->Unload();
        // Loads again so that the tear-down meets a loaded facade.
        sdk->Load();
    };
    QStringList order = WANOpenSDK::operationNames();
    // A user to work with first; logouts and the unload last.
    order.removeAll("LoginWithUser");
    // The index is looked up after the removal, because taking out an earlier entry shifts those
    // behind it. The login lands directly before the first case that needs a signed-in user.
    order.insert(order.indexOf("GetUserFromEmail"), "LoginWithUser");
    for (const char* last : {"Logout", "LogoutAndClearData", "Unload"}) {
        // Moving the names to the end one by one leaves them in the order of this list, so Unload
        // runs last of all.
        order.removeAll(last);
        order.push_back(last);
    }
    runTable(order, std::move(cases));
}

TEST(BridgeUserCallback, ASuccessHandsOverTheUserAloneAndAFailureItsChallengeOnce) {
    qtApp();
    // One code from the core and what the screen should then see. Both rounds are given the same
    // captcha id and app id; with code 0 they must arrive empty, with code 7 they must arrive as
    // given.
    struct Case {
        int64_t code;
        QString captchaId;
        QString appId;
        bool error;
    };
    // Whatever the core hands beside a success is not the screen's.
    for (const Case& c : {Case{0, "", "", false}, Case{7, "captcha-1", "app-1", true}}) {
        QObject receiver;
        int calls = 0;
        // A value that neither round expects, so an empty id proves that the callback ran and set
        // it.
        QString captchaId = "unset";
        WANFaceCertParams params;
        WANError error;
        WANUserCallbackImp callback(&receiver, [&](const WANUser&, const QString& id, const WANFaceCertParams& p,
                                                   const WANError& e) {
            ++calls;
            captchaId = id;
            params = p;
            error = e;
        });
        callback.call(nullptr, "captcha-1", {"app-1", "sign-1", "p=1"}, c.code, "refused");
        // The second call is a success with another id. It must be ignored: the count stays 1 and
        // captcha-2 does not show up.
        callback.call(nullptr, "captcha-2", {}, 0, "");
        drainQt();
        EXPECT_EQ(calls, 1) << c.code;
        EXPECT_EQ(captchaId, c.captchaId) << c.code;
        EXPECT_EQ(params.appId, c.appId) << c.code;
        EXPECT_EQ(error.isValid(), c.error) << c.code;
        if (c.error) {
            EXPECT_EQ(error.code(), c.code);
            EXPECT_EQ(error.domain(), "ZorvelSDK");
        }
    }
}

TEST(BridgeSystemParam, IsMadeFieldByFieldAndDescribesEveryField) {
    const WANSystemParam param{qint64(1) << 34, qint64(1) << 33, 8};
    EXPECT_EQ(WANSystemParam::SystemParamWithFreeDiskSize(qint64(1) << 34, qint64(1) << 33, 8), param);
    EXPECT_TRUE(param.description().startsWith("<WANSystemParam 0x")) << param.description().toStdString();
    // The sizes are printed as plain byte counts: 1 << 34 is 17179869184 and 1 << 33 is
    // 8589934592.
    EXPECT_TRUE(param.description().endsWith(" freeDiskSize:17179869184 memorySize:8589934592 cpuCores:8>"))
        << param.description().toStdString();
}

TEST_F(BridgeOpenSDK, EveryOperationOfAUserAndItsProfileReadsTheAccount) {
    const WANUser ada = logIn(kAda);
    ASSERT_FALSE(ada.isNull());
    std::map<QString, std::function<void()>> cases;
    cases["userId"] = [&] { EXPECT_FALSE(ada.userId().isEmpty()); };
    cases["email"] = [&] { EXPECT_EQ(ada.email(), kAda); };
    cases["name"] = [&] { EXPECT_FALSE(ada.name().isEmpty()); };
    cases["isRetrieval"] = [&] { EXPECT_FALSE(ada.isRetrieval()); };
    cases["isMirror"] = [&] { EXPECT_FALSE(ada.isMirror()); };
    cases["type"] = [&] { (void)ada.type(); };
    cases["protocolType"] = [&] { (void)ada.protocolType(); };
    cases["status"] = [&] { EXPECT_EQ(ada.status(), 0); };
    cases["observer"] = [&] {
        // Keeps the proxy alive, since the same one is promised only while somebody holds it.
        auto observer = ada.observer();
        ASSERT_TRUE(observer);
        EXPECT_EQ(ada.observer(), observer) << "one proxy of the user's observer while held";
        observer->OnRrefresh("renewed-access-QSECRET", "renewed-refresh-QSECRET");
    };
    cases["localCache"] = [&] {
        auto cache = ada.localCache("previews");
        ASSERT_TRUE(cache);
        EXPECT_EQ(ada.localCache("previews"), cache);
        EXPECT_EQ(cache->name(), QStringLiteral("previews"));
    };
    cases["allLocalCaches"] = [&] { EXPECT_FALSE(ada.allLocalCaches().isEmpty()); };
    // The profile arrives with the profile kit's sync, not run here.
    cases["profile"] = [&] { (void)ada.profile(); };
    runTable(WANUser::operationNames(), std::move(cases));

    // A profile over the signed-in account's row and a stored profile row,
    // through the bridge's own record wrapper.
    auto core = std::dynamic_pointer_cast<wan::User>(ada.toCore());
    // The profile below is built on this core account, so the test cannot go on without it.
    ASSERT_TRUE(core && core->account());
    WANMutableAccountProfile row;
    row.setEmail(kAda);
    // The account's own address is put among the aliases on purpose: aliases() must leave it out,
    // while IncludeEmail must accept both.
    row.setAliases({"ada.alias@quenrak.test", kAda});
    row.setMailDisplayName("Ada");
    row.setLimitAttachMaxSize(50 << 20);
    row.setLimitRecipientCount(100);
    auto profile = WANUserProfile::fromCoreOpt(std::make_shared<wan::UserProfile>(core->account(), row.toMutableCore()));
    ASSERT_TRUE(profile);
    std::map<QString, std::function<void()>> profileCases;
    profileCases["aliases"] = [&] { EXPECT_EQ(profile->aliases(), QStringList{"ada.alias@quenrak.test"}); };
    profileCases["avatarId"] = [&] { (void)profile->avatarId(); };
    profileCases["defaultName"] = [&] { (void)profile->defaultName(); };
    profileCases["nickName"] = [&] { (void)profile->nickName(); };
    profileCases["setNickName"] = [&] {
        // Characters outside ASCII show that the name survives the conversion to the core's
        // strings and back.
        profile->setNickName(QString::fromUtf8("艾达"));
        EXPECT_EQ(profile->nickName(), QString::fromUtf8("艾达"));
    };
    profileCases["faceCertifyEnabled"] = [&] { (void)profile->faceCertifyEnabled(); };
    profileCases["popAccounts"] = [&] { (void)profile->popAccounts(); };
    profileCases["smtpAccounts"] = [&] { (void)profile->smtpAccounts(); };
    profileCases["attachmentLimitSize"] = [&] { EXPECT_EQ(profile->attachmentLimitSize(), 50 << 20); };
    profileCases["recipientLimitCount"] = [&] { EXPECT_EQ(profile->recipientLimitCount(), 100); };
    profileCases["loadFaceCertify"] = [&] { (void)profile->loadFaceCertify(); };
    profileCases["friendDomains"] = [&] { (void)profile->friendDomains(); };
    profileCases["CheckEmailInFriendDomain"] = [&] {
        // With no friend domains listed, an address in the account's own domain still counts as a
        // friend. If the profile does list some, only the refusal below is checked.
        if (profile->friendDomains().isEmpty()) EXPECT_TRUE(profile->CheckEmailInFriendDomain("eve@quenrak.test"));
        EXPECT_FALSE(profile->CheckEmailInFriendDomain("eve@elsewhere.example"));
    };
    profileCases["IncludeEmail"] = [&] {
        EXPECT_TRUE(profile->IncludeEmail(kAda));
        EXPECT_TRUE(profile->IncludeEmail("ada.alias@quenrak.test"));
        EXPECT_FALSE(profile->IncludeEmail("eve@quenrak.test"));
    };
    profileCases["UploadAvatar"] = [&] {
        int calls = 0;
        bool onGui = false;
        // The length is given explicitly: one byte 0x89 and the eight characters after it. The
        // code that comes back is ignored, as only the number of answers and their thread matter.
        profile->UploadAvatar(QByteArray("\x89PNG fake", 9), 64, &receiver, [&](qint64, const QString&, const QString&) {
            ++calls;
            onGui = QThread::currentThread() == qtApp().thread();
        });
        ASSERT_TRUE(runQtUntil([&] { return calls > 0; }));
        drainQt();
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(onGui);
    };
    profileCases["departmentID"] = [&] { (void)profile->departmentID(); };
    runTable(WANUserProfile::operationNames(), std::move(profileCases));
}

}  // namespace bridge_open_sdk
