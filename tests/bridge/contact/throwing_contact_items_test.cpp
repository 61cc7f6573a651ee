// Contact items over a core object that throws from every member: each
// getter answers its empty value and each setter does nothing, so nothing
// of the throw reaches the screen that asked; a status operation answers
// the throw once, as its failure.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

#include "bridge/contact/wan_contact_module.h"
#include "bridge/contact/wan_contact_service.h"
#include "bridge/contact/wan_contact_views.h"
#include "tests/bridge/bridge_test_support.h"
#include "tests/bridge/qt_test_app.h"

namespace bridge_throwing_contact_items {

using quenrak::test::drainQt;
using quenrak::test::qtApp;
using quenrak::test::runTable;

// Being [[noreturn]], this lets the overrides below that return a value end without a return
// statement. The text is compared in failsOnce, so the two strings have to change together.
[[noreturn]] void broke() { throw std::runtime_error("contact broke"); }

// No member ever returns, not even with a null pointer or an empty set, so a null folder() or an
// empty aliases() seen in the tests can only have been made by the WANContactItem around it.
class ThrowingItem final : public zorvel_gen::ContactItem {
public:
    std::shared_ptr<zorvel_gen::FolderItem> folder() override { broke(); }
    std::string itemId() override { broke(); }
    std::string entryId() override { broke(); }
    std::string avatarId() override { broke(); }
    std::string name() override { broke(); }
    void setName(const std::string&) override { broke(); }
    std::string email() override { broke(); }
    void setEmail(const std::string&) override { broke(); }
    std::string firstName() override { broke(); }
    void setFirstName(const std::string&) override { broke(); }
    std::string middleName() override { broke(); }
    void setMiddleName(const std::string&) override { broke(); }
    std::string lastName() override { broke(); }
    void setLastName(const std::string&) override { broke(); }
    std::string mobile() override { broke(); }
    void setMobile(const std::string&) override { broke(); }
    std::string phoneExt() override { broke(); }
    std::string groupName() override { broke(); }
    std::string remark() override { broke(); }
    int32_t type() override { broke(); }
    std::string pinyin() override { broke(); }
    std::string jianpin() override { broke(); }
    std::set<std::string> aliases() override { broke(); }
    std::shared_ptr<zorvel_gen::ContactExts> extension() override { broke(); }
    // Throws before touching either callback. The one failure the test hears therefore comes from
    // the throw itself, not from the core object reporting through its error callback.
    void LoadBusinessInfo(const std::shared_ptr<zorvel_gen::ContactBusinessInfoCallback>&,
                          const std::shared_ptr<zorvel_gen::BaseErrorCallback>&) override {
        broke();
    }
    void Save(const std::shared_ptr<zorvel_gen::BaseErrorCallback>&) override { broke(); }
    void Delete(const std::shared_ptr<zorvel_gen::BaseErrorCallback>&) override { broke(); }
};

class ThrowingHit final : public zorvel_gen::SearchContactItem {
public:
    std::string getAvatarId() override { broke(); }
    std::string getDepartmentId() override { broke(); }
    std::string getDisplayName() override { broke(); }
    std::string getName() override { broke(); }
    std::string getEmail() override { broke(); }
    void setDepartmentName(const std::string&) override { broke(); }
    std::string getDepartmentName() override { broke(); }
    int32_t getType() override { broke(); }
};

class ThrowingContactItems : public ::testing::Test {
protected:
    void SetUp() override { qtApp(); }
    // gtest runs TearDown before it destroys the fixture, so receiver is still alive while Qt is
    // drained, whereas items local to the test body are already gone.
    void TearDown() override { drainQt(); }
    QObject receiver;
};

// The throw's one failure.
void failsOnce(const char* operation, const std::function<void(bridge::StatusBlock)>& call) {
    // The expected message is the what() text of the exception broke() throws, so an answer with a
    // generic message would not pass.
    quenrak::test::expectOneFailure(operation, call, -1, QStringLiteral("contact broke"));
}

TEST_F(ThrowingContactItems, EveryContactItemOperationAnswersEmptyOrOneFailure) {
    WANContactItem item(std::make_shared<ThrowingItem>());
    QObject* r = &receiver;
    // A default-constructed QString is both empty and null. Asking for empty but not null means a
    // getter has to answer a string like QString(""), and returning QString() would fail the
    // second check.
    auto empty = [](const QString& text) {
        EXPECT_TRUE(text.isEmpty());
        EXPECT_FALSE(text.isNull());
    };
    using Text = const QString& (WANContactItem::*)() const;
    // The member pointer type fixes the getters' signature: const, and returning const QString&. A
    // getter changed to return by value would stop this table compiling.
    const std::map<QString, Text> texts{
        {"itemId", &WANContactItem::itemId},       {"entryId", &WANContactItem::entryId},
        {"avatarId", &WANContactItem::avatarId},   {"name", &WANContactItem::name},
        {"email", &WANContactItem::email},         {"firstName", &WANContactItem::firstName},
        {"middleName", &WANContactItem::middleName}, {"lastName", &WANContactItem::lastName},
        {"mobile", &WANContactItem::mobile},       {"phoneExt", &WANContactItem::phoneExt},
        {"groupName", &WANContactItem::groupName}, {"remark", &WANContactItem::remark},
        {"pinyin", &WANContactItem::pinyin},       {"jianpin", &WANContactItem::jianpin},
    };
    // The closures hold item, r and empty by reference, so they have to run before this body
    // returns.
    std::map<QString, std::function<void()>> cases;
    // Before C++20 a lambda cannot capture a structured binding by name, so the member pointer is
    // copied into the closure as text, and each case keeps its own getter.
    for (const auto& [name, read] : texts) cases[name] = [&, text = read] { empty((item.*text)()); };
    cases["folder"] = [&] { EXPECT_TRUE(item.folder().isNull()); };
    // The setter cases carry no expectation: they pass by returning, since an exception that got
    // out would leave the case.
    cases["setName"] = [&] { item.setName("Ann"); };
    cases["setEmail"] = [&] { item.setEmail("ann@corp.example"); };
    cases["setFirstName"] = [&] { item.setFirstName("Ann"); };
    cases["setMiddleName"] = [&] { item.setMiddleName("B"); };
    cases["setLastName"] = [&] { item.setLastName("Lee"); };
    cases["setMobile"] = [&] { item.setMobile("123"); };
    cases["type"] = [&] { EXPECT_EQ(item.type(), 0); };
    cases["aliases"] = [&] { EXPECT_TRUE(item.aliases().isEmpty()); };
    cases["extension"] = [&] { EXPECT_TRUE(item.extension().isNull()); };
    // This operation has a success callback besides the failure one. The count is read after
    // failsOnce returns, so a load that reported both a failure and a result would leave infos at
    // 1 and fail here.
    cases["LoadBusinessInfo"] = [&] {
        int infos = 0;
        failsOnce("LoadBusinessInfo", [&](auto failure) {
            item.LoadBusinessInfo(r, [&](const WANContactBusinessInfo&) { ++infos; }, failure);
        });
        EXPECT_EQ(infos, 0);
    };
    cases["Save"] = [&] { failsOnce("Save", [&](auto done) { item.Save(r, done); }); };
    cases["Delete"] = [&] { failsOnce("Delete", [&](auto done) { item.Delete(r, done); }); };
    runTable(WANContactItem::operationNames(), std::move(cases));
}

TEST_F(ThrowingContactItems, EverySearchHitGetterAnswersEmpty) {
    const WANSearchContactItem hit(std::make_shared<ThrowingHit>());
    // The braced list holds QString copies that live until the loop ends, whatever the getters
    // return. The pair of checks is the same as for the contact item: empty, yet not null.
    for (const QString& text :
         {hit.getAvatarId(), hit.getDepartmentId(), hit.getDisplayName(), hit.getName(), hit.getEmail()}) {
        EXPECT_TRUE(text.isEmpty());
        EXPECT_FALSE(text.isNull());
    }
    EXPECT_EQ(hit.getType(), 0);
}

}  // namespace bridge_throwing_contact_items
