// The tag endpoints: tags made by "v1/tag/add" are renamed and recoloured by
// "v1/tag/update" and taken away by "v1/tag/remove"; an unknown id is
// refused and changes nothing.
#include <gtest/gtest.h>

#include "tests/service/selftest/service_fixture.h"

namespace quenrak::testservice::selftest {
namespace {

using nlohmann::json;

constexpr const char* kTagRoutesAnn = "ann@quenrak.test";

class TagRoutes : public ServiceTest {
protected:
    void SetUp() override {
        // The base class has to start the service before the account is added to it.
        ServiceTest::SetUp();
        service.addAccount(kTagRoutesAnn, "tok-ann");
    }
    // Signs each call afresh with the service's current time. The JSON is turned into text once,
    // before signing, so that the signed bytes are the ones sent. Only the parsed body comes back;
    // the HTTP status is dropped.
    json post(const std::string& path, const json& data) {
        Params params = signedNow({{"fp", "fp-test"}, {"data", data.dump()}, {"accessToken", "tok-ann"}, {"lang", "en"}});
        return http.postForm(url("api", path), params).json();
    }
    // Returns a copy taken inside with(), so a later request does not alter a list already
    // fetched. An account without tags gives an empty list.
    std::vector<json> tags() {
        return service.state().with([](StateData& d) { return d.tags[kTagRoutesAnn]; });
    }

    CurlSession http;
};

TEST_F(TagRoutes, TagsAreRenamedRecolouredAndRemovedByTheirIds) {
    // The ids are given in order of creation, and the steps below rely on "t1" being Work and "t2"
    // being Home.
    ASSERT_EQ(post("v1/tag/add", {{"name", "Work"}})["data"]["id"], "t1");
    ASSERT_EQ(post("v1/tag/add", {{"name", "Home"}})["data"]["id"], "t2");

    EXPECT_EQ(post("v1/tag/update", {{"id", "t1"}, {"name", "Office"}, {"color", "#000000"}, {"moxbin", false}})
                  ["resultCode"],
              "success");
    EXPECT_EQ(post("v1/tag/update", {{"id", "t2"}, {"name", "House"}})["resultCode"], "success");
    // Success is the string "success" while a refusal is the number 404, so the two compare with
    // different JSON types.
    EXPECT_EQ(post("v1/tag/update", {{"id", "t9"}, {"name", "Nope"}})["resultCode"], 404);
    auto now = tags();
    ASSERT_EQ(now.size(), 2u);
    // Compares the whole object, which also shows that the "moxbin" field sent with the update is
    // not stored.
    EXPECT_EQ(now[0], json({{"id", "t1"}, {"name", "Office"}, {"color", "#000000"}}));
    EXPECT_EQ(now[1]["name"], "House");
    EXPECT_EQ(now[1]["color"], "#30a46c") << "an absent colour stays";

    EXPECT_EQ(post("v1/tag/remove", {{"id", "t1"}, {"moxbin", false}})["resultCode"], "success");
    // The same id a second time is now unknown, so removal is not silently repeatable.
    EXPECT_EQ(post("v1/tag/remove", {{"id", "t1"}})["resultCode"], 404);
    now = tags();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0]["id"], "t2");
}

}  // namespace
}  // namespace quenrak::testservice::selftest
