// A person's company information: each getter reads its column of the
// company-contact row, and the department load ends once whatever the
// directory answers, dropping an answer that reaches a released info.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "src/contact/item/contact_business_info.h"
#include "src/contact/service/directory_seam.h"

namespace {

// Each list and text is empty and LoadMore does not touch its callback, so a test can tell one
// department from another only by its pointer.
struct TestDepartment final : zorvel_gen::ContactDepartment {
    std::string departmentName() override { return ""; }
    std::vector<std::shared_ptr<zorvel_gen::ContactDepartment>> subDepartments() override { return {}; }
    std::vector<std::shared_ptr<zorvel_gen::ContactDepartment>> parentDepartments() override { return {}; }
    std::vector<std::shared_ptr<zorvel_gen::ContactItem>> members() override { return {}; }
    bool shouldLoadMore() override { return false; }
    void LoadMore(const std::shared_ptr<zorvel_gen::BaseErrorCallback>&) override {}
};

// Each column gets a different value, so a getter that reads the wrong one fails on its text. A
// new row is built per call, which lets a test change its own copy.
std::shared_ptr<wan::MutableCompanyContact> companyRow() {
    auto row = std::make_shared<wan::MutableCompanyContact>();
    row->setWorkNo("W7");
    row->setJobTitle("engineer");
    row->setEmail("ann@example.com");
    row->setDepartmentId("d1");
    row->setDepartmentName("Mail");
    row->setName("Ann");
    row->setNickName("annie");
    row->setMobile("138");
    row->setIndirectPhone("010-1");
    row->setCompanyName("Example");
    return row;
}

TEST(ContactBusinessInfo, GettersReadTheirColumns) {
    wan::ContactBusinessInfo info(nullptr, companyRow());
    // phone() is expected to give "010-1", the value put in with setIndirectPhone, while "138"
    // from setMobile belongs to mobile().
    const std::pair<std::function<std::string()>, std::string> cases[] = {
        {[&] { return info.workNo(); }, "W7"},          {[&] { return info.jobTitle(); }, "engineer"},
        {[&] { return info.email(); }, "ann@example.com"}, {[&] { return info.departmentName(); }, "Mail"},
        {[&] { return info.name(); }, "Ann"},           {[&] { return info.nickName(); }, "annie"},
        {[&] { return info.mobile(); }, "138"},         {[&] { return info.phone(); }, "010-1"},
        {[&] { return info.companyName(); }, "Example"},
    };
    for (const auto& [getter, expected] : cases) EXPECT_EQ(getter(), expected);
    // The row's department id and name do not make a department by themselves; it stays null until
    // a load delivers one.
    EXPECT_EQ(info.department(), nullptr);
    // Without a row the getter answers an empty text.
    wan::ContactBusinessInfo empty(nullptr, nullptr);
    EXPECT_EQ(empty.phone(), "");
}

// Puts a loader in the directory seam that only records each request, so the test decides when and
// how the answer arrives, after LoadDepartmentDetail has returned.
class DepartmentLoad : public ::testing::Test {
protected:
    struct Asked {
        std::string email, departmentId, departmentName;
        std::function<void(const std::shared_ptr<zorvel_gen::ContactDepartment>&)> success;
        wan::DirectorySeams::Failure failure;
    };
    std::vector<Asked> asked;

    void SetUp() override {
        wan::DirectorySeams::SetLoadDepartment(
            [this](const std::string& email, const std::string& id, const std::string& name,
                   const std::shared_ptr<wan::Account>&, auto success, auto failure) {
                asked.push_back({email, id, name, std::move(success), std::move(failure)});
            });
    }
    // The seam outlives the fixture and its lambda holds this, so a loader left in place would
    // write into a destroyed fixture. Tests that expect no directory also rely on this reset.
    void TearDown() override { wan::DirectorySeams::SetLoadDepartment(nullptr); }
};

TEST_F(DepartmentLoad, EndsOnceWhateverTheDirectoryAnswers) {
    struct Case {
        const char* what;
        bool succeeds;
    };
    for (const Case c : {Case{"answered", true}, Case{"failed", false}}) {
        SCOPED_TRACE(c.what);
        // Drops the previous round's request, so that asked[0] is the one made in this round.
        asked.clear();
        auto info = std::make_shared<wan::ContactBusinessInfo>(nullptr, companyRow());
        int completions = 0;
        info->LoadDepartmentDetail("me@example.com", [&] { ++completions; });
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].email, "me@example.com");
        EXPECT_EQ(asked[0].departmentId, "d1");
        EXPECT_EQ(asked[0].departmentName, "Mail");
        auto department = std::make_shared<TestDepartment>();
        if (c.succeeds) {
            asked[0].success(department);
        } else {
            asked[0].failure(std::make_shared<wan::Error>(500, "down", false));
        }
        EXPECT_EQ(completions, 1);
        // A success stores the very object the directory gave; a failure still completes the load
        // but leaves the department null.
        EXPECT_EQ(info->department(), c.succeeds ? department : nullptr);
    }
}

TEST_F(DepartmentLoad, ARowWithoutDepartmentStillAsksAndAReleasedInfoDropsTheAnswer) {
    auto row = companyRow();
    // Only the id is cleared, and the request is still made, carrying the empty id.
    row->setDepartmentId("");
    auto info = std::make_shared<wan::ContactBusinessInfo>(nullptr, row);
    int completions = 0;
    info->LoadDepartmentDetail("me@example.com", [&] { ++completions; });
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].departmentId, "");
    // Gives up the test's only reference while the success callback is still held in asked. If
    // that callback kept the info alive, the completion would run and the count would be 1.
    info.reset();
    asked[0].success(std::make_shared<TestDepartment>());
    EXPECT_EQ(completions, 0);
}

// Uses no fixture, so no loader is installed here. The completion has to run before
// LoadDepartmentDetail returns, as nothing waits for it.
TEST(ContactBusinessInfoWithoutDirectory, CompletesAtOnce) {
    auto info = std::make_shared<wan::ContactBusinessInfo>(nullptr, companyRow());
    int completions = 0;
    info->LoadDepartmentDetail("me@example.com", [&] { ++completions; });
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(info->department(), nullptr);
}

}  // namespace
