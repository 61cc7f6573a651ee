// What the sign-in, binding and user requests put on the wire (parameters
// of their own, the "data" object, the upload's name) and how their answers
// are read. Requests are serialised the way the RPC client does it, without
// a network.
#include <map>
#include <optional>

#include <gtest/gtest.h>

#include "account.h"
#include "driver/rpc/api_definition.h"
#include "driver/rpc/http_serializer.h"
#include "driver/rpc/rpc_http_request.h"
#include "src/skeleton/account/alias_name_cache.h"
#include "src/skeleton/account/requests/auth_requests.h"
#include "src/skeleton/account/requests/user_requests.h"
#include "src/skeleton/account/token/fake_request.h"

namespace {

struct Wire {
    std::unordered_map<std::string, std::string> params;
    json11::Json data;
    std::string uploadName;

    std::optional<std::string> param(const std::string& name) const {
        auto it = params.find(name);
        return it == params.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
};

Wire serialize(const std::shared_ptr<wan::ApiBaseRequest>& request) {
    const wan::ApiDefinition* definition = wan::ApiDefinition::Find(request->name());
    EXPECT_NE(definition, nullptr) << request->name();
    Wire wire;
    if (!definition) return wire;
    auto http = std::make_shared<wan::RPCHttpRequest>(request, definition);
    auto serializer = std::make_shared<wan::HttpSerializer>(http.get(), definition);
    request->serialize(serializer);
    serializer->finish();
    wire.params = http->getParams();
    std::string error;
    wire.data = json11::Json::parse(wire.params[definition->dataKey], error);
    wire.uploadName = http->getUploadFileName();
    return wire;
}

json11::Json parse(const std::string& text) {
    std::string error;
    json11::Json value = json11::Json::parse(text, error);
    EXPECT_TRUE(error.empty()) << text;
    return value;
}

TEST(LoginRequest, TheCredentialGivenDecidesAuthtypeAndWhatTravels) {
    struct Case {
        const char* name;
        std::function<void(wan::ApiLoginRequest&)> fill;
        std::optional<std::string> authtype;
        // Members of "data" that must be there (with these values) or absent.
        std::map<std::string, json11::Json> present;
        std::vector<std::string> absent;
    };
    const std::vector<Case> cases = {
        {"password with a dynamic code",
         [](auto& r) {
             r.account = "ada@quenrak.test";
             r.password = "cipher-QSECRET";
             r.ev = 1;
             r.dynamicCode = "123456";
         },
         "9",
         {{"password", "cipher-QSECRET"},
          {"ev", 1},
          {"face", 1},
          {"supportDoubleAuth", true},
          {"dynamicCode", "123456"},
          {"canChat", true},
          {"account", "ada@quenrak.test"}},
         {}},
        {"dynamic code and answers",
         [](auto& r) {
             r.password = "cipher-QSECRET";
             r.dynamicCode = "1";
             r.questionAndAnswers = R"([{"id":"q1","answer":"blue"}])";
         },
         "10",
         {{"questionAndAnswers", parse(R"([{"id":"q1","answer":"blue"}])")}},
         {"ev", "account"}},
        {"no credential",
         [](auto&) {},
         std::nullopt,
         {{"supportDoubleAuth", true}, {"canChat", true}},
         {"password", "account"}},
        {"master access token",
         [](auto& r) {
             r.account = "bob@quenrak.test";
             r.masterAccessToken = "mat-QSECRET";
         },
         "4",
         {{"masterAccessToken", "mat-QSECRET"}},
         {"canChat"}},
        {"face certificate that is not JSON",
         [](auto& r) { r.faceCertJson = "not json"; },
         "5",
         {{"faceCertifyParam", ""}, {"faceCertifySign", ""}},
         {}},
        {"single-sign-on code without an account",
         [](auto& r) { r.ssoAuthCode = "code-QSECRET"; },
         "8",
         {{"authCode", "code-QSECRET"}, {"account", ""}},
         {}},
        {"single-sign-on token",
         [](auto& r) {
             r.account = "ada@quenrak.test";
             r.ssoToken = "sso-QSECRET";
         },
         "7",
         {{"password", "sso-QSECRET"}},
         {}},
        {"ua without its time stamp",
         [](auto& r) {
             r.loginToken = "lt-QSECRET";
             r.ua = "ua";
             r.deviceId = "dev-1";
         },
         "2",
         {{"loginToken", "lt-QSECRET"}, {"deviceId", "dev-1"}},
         {"ua", "uaTimestamp", "os"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto request = std::make_shared<wan::ApiLoginRequest>();
        request->appname = "Quenrak";
        c.fill(*request);
        const Wire wire = serialize(request);
        EXPECT_EQ(wire.param("authtype"), c.authtype);
        EXPECT_EQ(wire.param("fp"), request->requestId);
        EXPECT_EQ(wire.param("appname"), "Quenrak");
        for (const auto& [key, value] : c.present) EXPECT_EQ(wire.data[key], value) << key;
        for (const auto& key : c.absent) EXPECT_TRUE(wire.data[key].is_null()) << key;
    }
}

TEST(AuthRequests, EachWritesItsFieldsWhereTheirDefinitionSays) {
    auto locate = std::make_shared<wan::ApiLocateURLRequest>("ada@quenrak.test", "Quenrak", "key", "1.0", nullptr,
                                                             nullptr);
    Wire wire = serialize(locate);
    EXPECT_EQ(wire.param("fp"), std::nullopt);
    EXPECT_EQ(wire.param("appkey"), "key");
    EXPECT_EQ(wire.data["email"].string_value(), "ada@quenrak.test");
    EXPECT_TRUE(wire.data["checkInside"].bool_value());

    auto logout = std::make_shared<wan::ApiLogoutRequest>();
    wire = serialize(logout);
    EXPECT_EQ(wire.param("fp"), std::nullopt);
    EXPECT_TRUE(wire.data["accessToken"].is_string());
    EXPECT_TRUE(wire.data["refreshToken"].is_string());
    EXPECT_TRUE(wire.data["deviceCode"].is_null());

    auto refresh = std::make_shared<wan::ApiRefreshTokenRequest>();
    refresh->refreshToken = "rt-QSECRET";
    wire = serialize(refresh);
    EXPECT_EQ(wire.param("fp"), refresh->requestId);
    EXPECT_EQ(wire.data["refreshToken"].string_value(), "rt-QSECRET");

    auto captcha = std::make_shared<wan::ApiCaptchaRequest>("s-1", 100, 60);
    wire = serialize(captcha);
    EXPECT_EQ(wire.data["width"].number_value(), 100);
    EXPECT_EQ(wire.data["sessionid"].string_value(), "s-1");

    auto bind = std::make_shared<wan::ApiBindRequest>();
    bind->SetOriginEmail("origin");
    bind->SetEmail("bob@quenrak.test");
    bind->SetName("Bob");
    wire = serialize(bind);
    EXPECT_EQ(wire.param("fp"), bind->requestId);
    EXPECT_EQ(wire.data["name"].string_value(), "Bob");

    wire = serialize(std::make_shared<wan::ApiAttachedAccountsRequest>());
    EXPECT_EQ(wire.params["data"], "{}");
}

TEST(UserRequests, PreviewDisplayNameAndAvatarTravelAsTheServiceReadsThem) {
    struct Case {
        const char* biztype;
        bool sendsMt;
    };
    for (const Case& c : {Case{"netdisk", true}, Case{"NetDisk", false}}) {
        SCOPED_TRACE(c.biztype);
        const Wire wire =
            serialize(std::make_shared<wan::ApiGetPreviewURLRequest>(c.biztype, "biz-1", "", "obj-1", "owner@q"));
        EXPECT_EQ(wire.param("mt").has_value(), c.sendsMt);
        EXPECT_EQ(wire.param("objectid"), "obj-1");
        EXPECT_EQ(wire.param("attachid"), std::nullopt);
        EXPECT_EQ(wire.param(""), "{}");
    }
    Wire names = serialize(std::make_shared<wan::ApiDisplayNameRequest>(std::vector<std::string>{"a@q"}, ""));
    EXPECT_EQ(names.param("lang"), "");
    EXPECT_EQ(names.data["emails"][0].string_value(), "a@q");

    Wire avatar = serialize(std::make_shared<wan::ApiUploadAvatarRequest>("/tmp/face.png", "face.png", 96));
    EXPECT_EQ(avatar.uploadName, "face.png");
    EXPECT_EQ(avatar.param("avatar"), std::nullopt);
    EXPECT_TRUE(avatar.data["avatar"].is_null());
    EXPECT_EQ(avatar.data["sideLen"].number_value(), 96);
}

TEST(AuthAnswers, AreReadAsTheServiceWritesThem) {
    // A challenge is read only from a text code.
    wan::ApiLoginResponse phone(parse(
        R"({"resultCode":"3002","errorData":{"sessionId":"s","securityPhone":"1**9","questions":[{"id":"q"}]}})"));
    EXPECT_EQ(phone.resultCode, 3002);
    EXPECT_EQ(phone.resultCodeText, "3002");
    EXPECT_EQ(phone.securityPhone, "1**9");
    EXPECT_EQ(parse(phone.questions)[0]["id"].string_value(), "q");
    EXPECT_EQ(phone.sessionId, "s");
    wan::ApiLoginResponse questions(parse(R"({"resultCode":"3003"})"));
    EXPECT_EQ(questions.questions, "null");
    EXPECT_EQ(questions.securityPhone, "");
    wan::ApiLoginResponse numeric(parse(R"({"resultCode":3002,"errorData":{"questions":[]}})"));
    EXPECT_EQ(numeric.resultCode, 3002);
    EXPECT_EQ(numeric.resultCodeText, "");
    EXPECT_EQ(numeric.questions, "");
    wan::ApiLoginResponse bare(parse(R"({"resultCode":200})"));
    EXPECT_EQ(bare.expiredTime, 0);
    EXPECT_EQ(bare.accountType, 0);
    EXPECT_EQ(bare.email, "");

    wan::ApiLocateURLResponse located(parse(
        R"({"data":{"inside":"true","stream":{"originUrl":"https://c"},"core":{"originUrl":"https://a","vembUrl":"https://g"}}})"));
    EXPECT_FALSE(located.inside);
    EXPECT_EQ(located.contentUrl, "https://c");
    EXPECT_EQ(located.streamUrl, "");
    EXPECT_EQ(located.apiVembUrl, "https://g");

    for (const auto& [given, kept] : std::vector<std::pair<int64_t, int64_t>>{{1999, 1}, {-1999, -1}}) {
        wan::ApiRefreshTokenResponse refresh(json11::Json::object{
            {"data", json11::Json::object{{"expiredTime", json11::Json(static_cast<long long>(given))}}}});
        EXPECT_EQ(refresh.expiredTime, kept) << given;
    }

    // A "success" that is present and not null is a bind, but for false:
    // the service refuses with "success": false.
    struct BindCase {
        const char* answer;
        bool success;
        const char* code;
    };
    for (const BindCase& c : {BindCase{R"({"data":{"success":true}})", true, ""},
                              BindCase{R"({"data":{"success":false}})", false, ""},
                              BindCase{R"({"data":{"success":["b@q"]}})", true, ""},
                              BindCase{R"({"data":{"success":null}})", false, ""},
                              BindCase{R"({"data":{"fail":[{"errorCode":"1","errorMsg":"a"},
                                                    {"errorCode":"1101","errorMsg":"b"}]}})",
                                       false, "1101"}}) {
        SCOPED_TRACE(c.answer);
        wan::ApiBindResponse bind(parse(c.answer));
        EXPECT_EQ(bind.IsSuccess(), c.success);
        EXPECT_EQ(bind.GetErrorCode(), c.code);
    }

    wan::ApiAttachedAccountsResponse attached(
        parse(R"({"data":{"acls":["x",{"originEmail":"m","email":"b@q","name":"Bob"}]}})"));
    ASSERT_EQ(attached.GetAccounts().size(), 1u);
    EXPECT_EQ(attached.GetAccounts()[0]->masterAccount(), "m");
    EXPECT_EQ(attached.GetAccounts()[0]->username(), "Bob");
    EXPECT_EQ(attached.GetAccounts()[0]->rid(), 0u);

    wan::ApiCaptchaResponse captcha(parse(R"({"data":[{"sessionid":"s"}]})"));
    EXPECT_EQ(captcha.sessionid, "");

    wan::ApiGetPreviewURLResponse refused(parse(R"({"status":"200001"})"));
    EXPECT_EQ(refused.resultCode, 200);
    EXPECT_EQ(refused.url, "");
    wan::ApiGetPreviewURLResponse preview(parse(R"({"status":"000000","resultCode":5,"content":{"src":"https://p"}})"));
    EXPECT_EQ(preview.resultCode, 200);
    EXPECT_EQ(preview.url, "https://p");

    wan::ApiDisplayNameResponse names(parse(R"({"data":{"a@q":"Ann","b@q":7}})"));
    EXPECT_EQ(names.displayNames.at("a@q"), "Ann");
    EXPECT_EQ(names.displayNames.at("b@q"), "");

    wan::FakeRequest fake("oauthGetToken");
    auto kept = std::dynamic_pointer_cast<wan::FakeResponse>(fake.parseResponse(parse(R"({"access_token":"t"})")));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->resultCode, 200);
    EXPECT_EQ((*kept->json)["access_token"].string_value(), "t");
    EXPECT_TRUE(kept->data->is_null());
}

TEST(AuthRequests, ATransportFailureGivesTheLoginAndLocateAnswersTheirOwnClass) {
    wan::ApiLoginRequest login;
    EXPECT_TRUE(std::dynamic_pointer_cast<wan::ApiLoginResponse>(login.makeErrorResponse(-1, "down")));
    auto locate = std::make_shared<wan::ApiLocateURLRequest>("a@q", "", "", "", nullptr, nullptr);
    EXPECT_TRUE(std::dynamic_pointer_cast<wan::ApiLocateURLResponse>(locate->makeErrorResponse(-1, "down")));
    wan::ApiBindRequest bind;
    auto plain = bind.makeErrorResponse(-1, "down");
    EXPECT_FALSE(std::dynamic_pointer_cast<wan::ApiBindResponse>(plain));
    EXPECT_EQ(plain->resultCode, -1);
}

TEST(AliasNameCache, KeepsTheFirstNameOfEachAddress) {
    wan::AliasNameMemCache cache;
    const std::string& unknown = cache.GetAlias("a@quenrak.test");
    EXPECT_EQ(unknown, "");
    cache.AddAlias("a@quenrak.test", "");
    cache.AddAlias("a@quenrak.test", "Ann");
    cache.AddAlias("A@quenrak.test", "Upper");
    const std::string& held = cache.GetAlias("A@quenrak.test");
    for (int i = 0; i < 1000; ++i) cache.AddAlias("x" + std::to_string(i) + "@q", "X");
    EXPECT_EQ(cache.GetAlias("a@quenrak.test"), "");
    EXPECT_EQ(held, "Upper");
}

}  // namespace
