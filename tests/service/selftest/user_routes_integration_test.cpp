// The user requests: display names, the mail display name, preview
// addresses with the page they lead to, the avatar upload and the signing
// rule of attachment downloads; each changes what later requests see.
#include <gtest/gtest.h>

#include "tests/service/selftest/auth_fixture.h"

namespace quenrak::testservice::selftest {
namespace {

using UserRoutes = AuthTest;

// Ann asks for the names throughout while Bob changes his own, so the test also shows that one
// account's change reaches another account's requests.
TEST_F(UserRoutes, DisplayNamesFollowTheAccountsAndWhatTheUserSets) {
    const std::string token = signIn(kAnn, kAnnPassword)["accessToken"];
    // Set in mixed case but asked for and answered in lower case, so the expectation below holds
    // only if addresses are matched without regard to case.
    service.auth().setDisplayName("Team@Elsewhere.test", "The Team");
    auto names = [&] {
        // The list mixes an account, an address with a set name, an unknown address and a number.
        // The answer holds just the first two: entries without a name are left out and do not fail
        // the request.
        return api("GET", "v1/user/displaynamebyemail", token,
                   {{"emails", {kBob, "team@elsewhere.test", "nobody@elsewhere.test", 7}}})
            .json();
    };
    nlohmann::json answer = names();
    ASSERT_EQ(answer["resultCode"], 200) << answer.dump();
    EXPECT_EQ(answer["data"], nlohmann::json({{kBob, "Bob"}, {"team@elsewhere.test", "The Team"}}));

    const std::string bobToken = signIn(kBob, kBobPassword)["accessToken"];
    EXPECT_EQ(api("POST", "v1/user/personalinfo", bobToken, {{"mailDisplayName", "Robert"}}).json()["resultCode"],
              200);
    // The same question as before, asked again: the name Bob saved replaces "Bob" in the answer
    // Ann gets.
    EXPECT_EQ(names()["data"][kBob], "Robert");
    // Without "mailDisplayName" there is nothing to save, and the request is refused.
    EXPECT_EQ(api("POST", "v1/user/personalinfo", bobToken).json()["resultCode"], auth_code::kInvalidRequest);
    EXPECT_EQ(api("GET", "v1/user/displaynamebyemail", token, {{"emails", "not a list"}}).json()["resultCode"],
              auth_code::kInvalidRequest);
}

TEST_F(UserRoutes, APreviewAddressLeadsToThePageOfItsItem) {
    const std::string token = signIn(kAnn, kAnnPassword)["accessToken"];
    // The common parameters go last into the query, including one with an empty name. The token is
    // an argument so that a bad one can be tried with the same request.
    auto preview = [&](Params params, const std::string& with) {
        params.emplace_back("token", with);
        params.emplace_back("fp", "fp-p");
        params.emplace_back("", "{}");
        return http.get(url("preview", "preview/auth"), params).json();
    };
    // The object id carries angle brackets on purpose: they show below whether the page escapes
    // what it prints.
    nlohmann::json answer =
        preview({{"biztype", "netdisk"}, {"bizid", "b-1"}, {"objectid", "o-<1>"}, {"mt", "1"}}, token);
    ASSERT_EQ(answer["status"], "000000") << answer.dump();
    EXPECT_FALSE(answer.contains("resultCode"));
    const std::string address = answer["content"]["src"];
    // rfind from position 0 can match at the start alone, so this is a prefix test on the address.
    ASSERT_EQ(address.rfind(service.baseUrl("preview") + "/", 0), 0u) << address;
    const HttpResponse page = http.get(address);
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("o-&lt;1&gt;"), std::string::npos) << page.body;

    // Without "bizid" and "objectid" the failure comes in the preview's own form, a "status" with
    // null content. A bad token is refused with a "resultCode" instead.
    answer = preview({{"biztype", "netdisk"}}, token);
    EXPECT_EQ(answer["status"], "200001");
    EXPECT_TRUE(answer["content"].is_null());
    EXPECT_EQ(preview({{"biztype", "netdisk"}, {"bizid", "b-1"}}, "not-a-token")["resultCode"],
              auth_code::kTokenInvalid);
    EXPECT_EQ(http.get(service.baseUrl("preview") + "/preview/view/0000").status, 404);
}

// The client does not sign content requests: an unsigned attachment
// download reaches its route, a signed one with a wrong "sign" does not.
TEST_F(UserRoutes, AttachmentDownloadsGoUnsignedButNotBadlySigned) {
    const std::string token = signIn(kAnn, kAnnPassword)["accessToken"];
    const Params query = {{"accesstoken", token}, {"fp", "fp-a"}, {"data", R"({"fileId":"none"})"}};
    // This code comes from the route itself, which knows no mail for the request, so getting it
    // proves that the missing signature did not stop the request earlier.
    EXPECT_EQ(http.get(url("content", "v1/attachment"), query).json()["resultCode"], MailboxStore::kUnknownMailCode);
    Params tampered = signedNow(query);
    for (auto& [name, value] : tampered) {
        // Four more characters make the value longer than any signature the service computes for
        // this request, so it cannot match by chance.
        if (name == "sign") value = "AAAA" + value;
    }
    EXPECT_EQ(http.get(url("content", "v1/attachment"), tampered).json()["resultCode"], "RequestSignCheckFail");
}

TEST_F(UserRoutes, AnUploadedAvatarBecomesTheAccountsAvatar) {
    const std::string token = signIn(kAnn, kAnnPassword)["accessToken"];
    // The bytes include line breaks, which also delimit multipart bodies, so the comparison below
    // shows that the upload arrives unaltered.
    const std::string picture = "\x89PNG\r\n\x1a\n picture";
    const auto upload = [&](std::vector<MimePart> parts) {
        // Parts without a file name are read as form fields, which is how the token reaches the
        // token check of a multipart request.
        parts.push_back({"accesstoken", token, "", ""});
        parts.push_back({"fp", "fp-a", "", ""});
        return http.postMultipart(url("content", "v1/avatar"), parts).json();
    };
    nlohmann::json answer = upload({{"data", R"({"x":0,"y":0,"sideLen":120})", "", ""},
                                    {"avatar", picture, "my_avatar.png", "image/png"}});
    ASSERT_EQ(answer["resultCode"], 200) << answer.dump();
    const std::string fileId = answer["data"]["fileId"];
    ASSERT_FALSE(fileId.empty());

    const auto ann = service.auth().account(kAnn);
    // Stops the test here when the account or its avatar is absent, because the lines below
    // dereference both.
    ASSERT_TRUE(ann && ann->avatar);
    EXPECT_EQ(ann->avatar->filename, "my_avatar.png");
    EXPECT_EQ(ann->avatar->bytes, picture);
    EXPECT_EQ(ann->avatar->data["sideLen"], 120);
    EXPECT_EQ(signIn(kAnn, kAnnPassword)["avatarAddr"], fileId) << "the next sign-in answers the new avatar";

    EXPECT_EQ(upload({{"data", "{}", "", ""}})["resultCode"], auth_code::kInvalidRequest) << "no file part";
    EXPECT_EQ(upload({{"data", "{}", "", ""}, {"avatar", "", "empty.png", "image/png"}})["resultCode"],
              auth_code::kInvalidRequest)
        << "an empty file";
}

}  // namespace
}  // namespace quenrak::testservice::selftest
