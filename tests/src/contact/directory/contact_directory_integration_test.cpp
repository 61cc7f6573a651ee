// The company directory against the local test service: department pages
// walked with `LoadMore`, a person's business card fetched and cached, and
// the read-only directory contact items.
#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "company_contact.h"
#include "department.h"
#include "member.h"
#include "src/contact/directory/contact_department.h"
#include "src/contact/directory/enterprise_contact_item.h"
#include "src/contact/module/contact_module.h"
#include "tests/src/contact/contact_world.h"

namespace {

using contacttest::ContactWorld;
using contacttest::Heard;
using quenrak::test::drainMain;
using quenrak::test::runMainUntil;
using synctest::kEmail;
namespace testservice = quenrak::testservice;

class Cards final : public zorvel_gen::ContactBusinessInfoCallback {
public:
    void call(const std::shared_ptr<zorvel_gen::ContactBusinessInfo>& info) override {
        titles.push_back(info ? info->jobTitle() : "<none>");
    }
    std::vector<std::string> titles;
};

// Both tables of people and departments are filled through directory(), pages are asked for
// through load(), and pageRequests() shows what reached the service. GoogleTest builds a new
// fixture for each test, so departments and requests do not carry over.
class ContactDirectoryTest : public ::testing::Test {
protected:
    ContactWorld world{false};

    // Runs f on the service's directory store inside state().with, so a test changes the store
    // through the same access as the rest of the service state. The returned 0 is not used.
    template <class F>
    void directory(F&& f) {
        world.service().state().with([&](testservice::StateData& d) {
            f(d.directory);
            return 0;
        });
    }
    // Answers the parsed "data" parameter of each page request in the order the service lists
    // them. A request without that parameter still counts, as an empty object, so the size of the
    // result is the number of requests.
    std::vector<nlohmann::json> pageRequests() {
        std::vector<nlohmann::json> out;
        for (const auto& r : world.service().requestsTo("api", "v1/department/children")) {
            out.push_back(nlohmann::json::parse(r.param("data").value_or("{}")));
        }
        return out;
    }
    // Starts one page and runs the main loop until its callback is heard. One Heard can serve
    // several loads, because the wait is for a count above the earlier one and not for a fixed
    // number. A failed ASSERT here ends this helper, not the test that called it.
    void load(const std::shared_ptr<wan::ContactDepartment>& node, const std::shared_ptr<Heard>& heard) {
        // Read before LoadMore, so an answer is noticed however early it comes.
        const int before = heard->calls;
        node->LoadMore(heard);
        ASSERT_TRUE(runMainUntil([&] { return heard->calls > before; }, std::chrono::seconds(30)));
    }
};

// Department d holds 3 departments and 117 members, 120 entries in all. Pages of 50 therefore move
// the offset 0, 50, 100, 120, and the third page brings the last 20.
TEST_F(ContactDirectoryTest, PagesOfFiftyWalkADepartmentWithItsAncestors) {
    directory([](testservice::OrgDirectoryStore& d) {
        d.addDepartment(kEmail, "a", "", "A");
        d.addDepartment(kEmail, "b", "a", "B");
        d.addDepartment(kEmail, "c", "b", "C");
        d.addDepartment(kEmail, "d", "c", "D");
        for (const char* id : {"d1", "d2", "d3"}) d.addDepartment(kEmail, id, "d", id);
        for (int n = 0; n < 117; ++n) d.addMember(kEmail, "d", "m" + std::to_string(n) + "@x", "M" + std::to_string(n));
    });
    auto node = std::make_shared<wan::ContactDepartment>(world.account, "d", "D", kEmail);
    auto heard = std::make_shared<Heard>();
    load(node, heard);
    EXPECT_EQ(heard->code, 0);
    EXPECT_EQ(heard->message, "");
    EXPECT_EQ(node->offset(), 50);
    EXPECT_TRUE(node->shouldLoadMore());
    EXPECT_EQ(node->subDepartments().size(), 3u);
    // Departments and members share one page of 50. The 3 departments come first, which leaves 47
    // places for members.
    EXPECT_EQ(node->members().size(), 47u);
    std::vector<std::string> ancestors;
    for (const auto& parent : node->parentDepartments()) ancestors.push_back(parent->departmentName());
    // Ancestors are listed from the outermost inwards, and the department itself is not among
    // them.
    EXPECT_EQ(ancestors, (std::vector<std::string>{"A", "B", "C"}));
    // A child department arrives unloaded: it has no members yet and says that there is more to
    // load.
    EXPECT_TRUE(node->subDepartments()[0]->shouldLoadMore() && node->subDepartments()[0]->members().empty());

    load(node, heard);
    load(node, heard);
    EXPECT_EQ(node->offset(), 120);
    EXPECT_FALSE(node->shouldLoadMore());
    EXPECT_EQ(node->parentDepartments().size(), 3u) << "later pages keep the first ancestors";
    const auto sent = pageRequests();
    ASSERT_EQ(sent.size(), 3u);
    // The whole text is compared, so a missing, extra or renamed key fails here. The later
    // requests differ in the offset, which continues where the page before ended.
    EXPECT_EQ(sent[0].dump(), R"({"departmentId":"d","email":"ada@example.com","length":50,"offset":0})");
    EXPECT_EQ(sent[1]["offset"], 50);
    EXPECT_EQ(sent[2]["offset"], 100);

    // A failed page reports its error and changes nothing.
    world.service().script("api", "v1/department/children", testservice::faults::resultCode(1001, "no"));
    // shouldLoadMore is false by now, yet LoadMore still sends a request; otherwise the scripted
    // refusal could not be heard. Callers that want to stop at the end must ask shouldLoadMore
    // themselves.
    load(node, heard);
    EXPECT_NE(heard->code, 0);
    EXPECT_EQ(node->offset(), 120);
    EXPECT_EQ(node->members().size(), 117u);
}

TEST_F(ContactDirectoryTest, ADepartmentReleasedWhileItsPageIsOnItsWayStillAnswersOnce) {
    directory([](testservice::OrgDirectoryStore& d) { d.addMember(kEmail, "", "m@x", "M"); });
    // The expected code is the one the callback hears, not the one the service sends: a refusal
    // with 500 is heard as 300, and a good page that finds its department gone is heard as 213.
    struct Case {
        const char* what;
        bool refused;
        int64_t code;
    };
    for (const Case& c : {Case{"a refused page reports its error", true, 300}, Case{"a page dropped", false, 213}}) {
        SCOPED_TRACE(c.what);
        auto stalled = c.refused ? testservice::faults::resultCode(500, "busy") : testservice::faults::stall();
        // Holds the refusal back as well, so in both cases the department can be released before
        // the answer leaves the service.
        stalled.stall = true;
        world.service().script("api", "v1/department/children", stalled);
        auto node = std::make_shared<wan::ContactDepartment>(world.account, "", "Top", kEmail);
        auto heard = std::make_shared<Heard>();
        node->LoadMore(heard);
        // The request must have reached the service before the department is released. The zero
        // timeout makes this a poll, which lets the main loop keep running between looks.
        ASSERT_TRUE(runMainUntil(
            [&] { return world.service().waitForInFlight("api", "v1/department/children", 1, std::chrono::milliseconds(0)); },
            std::chrono::seconds(30)));
        // Gives up the test's own reference while the page is held, so the answer comes after the
        // caller has let go of the department.
        node.reset();
        world.service().releaseStalled();
        ASSERT_TRUE(runMainUntil([&] { return heard->calls > 0; }, std::chrono::seconds(30)));
        // Runs what is still queued on the main loop, so a second call would be counted before the
        // check for exactly one.
        drainMain();
        EXPECT_EQ(heard->calls, 1);
        EXPECT_EQ(heard->code, c.code);
    }
}

// The second LoadMore joins the request of the first. With 60 members at the top, a page applied
// twice or a second request would show as more than 50 members or more than one request.
TEST_F(ContactDirectoryTest, TwoLoadsInFlightAskOnceAndBothHearTheOutcome) {
    directory([](testservice::OrgDirectoryStore& d) {
        for (int n = 0; n < 60; ++n) d.addMember(kEmail, "", "m" + std::to_string(n) + "@x", "M");
    });
    auto node = std::make_shared<wan::ContactDepartment>(world.account, "", "Top", kEmail);
    // Keeps the first request open, so the second load surely starts while it is still in flight.
    world.service().script("api", "v1/department/children", testservice::faults::stall());
    auto first = std::make_shared<Heard>();
    auto second = std::make_shared<Heard>();
    node->LoadMore(first);
    node->LoadMore(second);
    ASSERT_TRUE(runMainUntil(
        [&] { return world.service().waitForInFlight("api", "v1/department/children", 1, std::chrono::milliseconds(0)); },
        std::chrono::seconds(30)));
    world.service().releaseStalled();
    ASSERT_TRUE(runMainUntil([&] { return first->calls == 1 && second->calls == 1; }, std::chrono::seconds(30)));
    drainMain();
    ASSERT_EQ(pageRequests().size(), 1u);
    EXPECT_EQ(pageRequests()[0].dump(), R"({"departmentId":"","email":"ada@example.com","length":50,"offset":0})")
        << "the top of the directory";
    EXPECT_EQ(node->members().size(), 50u);
    EXPECT_EQ(first->code, 0);
    EXPECT_EQ(second->code, 0);
}

TEST_F(ContactDirectoryTest, ABusinessCardIsAskedForEachTimeAndRewritesItsRow) {
    auto member = std::make_shared<wan::MutableMember>();
    member->setEmail("bo@x");
    member->setName("Bo");
    auto item = std::make_shared<wan::EnterpriseContactItem>(world.account, member);
    auto cards = std::make_shared<Cards>();
    auto failed = std::make_shared<Heard>();
    // The card changes on the service between the two loads. Hearing "Lead" the second time shows
    // that the stored "Engineer" was not answered in its place.
    for (const char* title : {"Engineer", "Lead"}) {
        directory([&](testservice::OrgDirectoryStore& d) {
            d.setCard(kEmail, "bo@x", {{"email", "bo@x"}, {"jobTitle", title}, {"departmentId", ""}});
        });
        const size_t before = cards->titles.size();
        item->LoadBusinessInfo(cards, failed);
        ASSERT_TRUE(runMainUntil([&] { return cards->titles.size() > before; }, std::chrono::seconds(30)));
    }
    // The answers can be heard before their rows are written, so pending writes are finished
    // before the table is read.
    quenrak::test::flushWrites(world.database);
    EXPECT_EQ(cards->titles, (std::vector<std::string>{"Engineer", "Lead"}));
    EXPECT_EQ(failed->calls, 0);
    // Joins the number of rows and the title in one text: "1/Lead" means the second card replaced
    // the first, while a second row would begin with 2.
    EXPECT_EQ(world.value("SELECT count(*) || '/' || jobTitle FROM CompanyContact"), "1/Lead");
    EXPECT_EQ(world.service().requestsTo("api", "v1/contact/companyContact").size(), 2u);
    EXPECT_EQ(wan::ContactModule::GetInstance()->getLocalCompanyContactInfo("bo@x", world.account)->jobTitle(), "Lead");

    // No card: a failure of code 0, nothing written.
    auto unknown = std::make_shared<wan::MutableMember>();
    unknown->setEmail("nobody@x");
    // The item is a temporary that the test does not keep, and the failure must still reach the
    // callback.
    std::make_shared<wan::EnterpriseContactItem>(world.account, unknown)->LoadBusinessInfo(cards, failed);
    ASSERT_TRUE(runMainUntil([&] { return failed->calls > 0; }, std::chrono::seconds(30)));
    // A code of 0 does not mean success here. Which of the two callbacks is called tells the
    // outcome.
    EXPECT_EQ(failed->code, 0);
    EXPECT_EQ(failed->message, "");
    EXPECT_EQ(world.value("SELECT count(*) FROM CompanyContact"), "1");

    // A directory person cannot be saved or deleted, and says so.
    auto refused = std::make_shared<Heard>();
    item->Save(refused);
    item->Delete(refused);
    // Checked without running the main loop: Save and Delete answer before they return.
    EXPECT_EQ(refused->calls, 2);
    EXPECT_EQ(refused->code, 1);
    EXPECT_EQ(refused->message, "read-only contact");
}

// The parent comes from the direct link and the top from following the links to their end: for C
// under B under A, parentId is B and topParentId is A. encName repeats the name.
TEST(DepartmentToNavJson, NamesTheParentAndTheTopOfTheChain) {
    auto top = std::make_shared<wan::MutableDepartment>();
    top->setId("A");
    auto middle = std::make_shared<wan::MutableDepartment>();
    middle->setId("B");
    middle->setParent(top);
    auto leaf = std::make_shared<wan::MutableDepartment>();
    leaf->setId("C");
    leaf->setName("Cc");
    leaf->setParent(middle);
    EXPECT_EQ(wan::DepartmentToNavJson(leaf).dump(),
              R"({"encName": "Cc", "id": "C", "name": "Cc", "parentId": "B", "topParentId": "A", "visible": true})");
    // A department without a parent is its own top, and the parentId key is left out instead of
    // being sent empty.
    EXPECT_EQ(wan::DepartmentToNavJson(top).dump(),
              R"({"encName": "", "id": "A", "name": "", "topParentId": "A", "visible": true})");
    EXPECT_EQ(wan::DepartmentToNavJson(nullptr).dump(), "{}");
}

}  // namespace
