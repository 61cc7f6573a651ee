// A kit's release of a user's services is handed the user for the length of
// the call only: whether the user is unloaded through the user cache or
// goes away on its own, no kit can come away holding a pointer that
// outlives it.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/skeleton/registry/service_manager.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"
#include "tests/src/skeleton/skeleton_test_support.h"

namespace quenrak::test {
namespace {

// What a kit's release saw, and what it tried to keep.
struct Release {
    std::string email;
    std::weak_ptr<wan::User> kept;
    bool ownedDuringTheCall = false;
};

std::vector<Release>& releases() {
    static auto* all = new std::vector<Release>();
    return *all;
}

class KeepingFactory final : public wan::ServiceFactory {
public:
    std::string GetName() override { return "keeper"; }
    wan::PersistentService* GetPersistentService() override { return nullptr; }
    void LoadAccountIndependentService(wan::SDKRoot*) override {}
    void CreateService(const std::shared_ptr<wan::User>&) override {}
    void ReleaseService(wan::User& user) override {
        Release release;
        release.email = user.email();
        // The only owner a kit could reach from the reference.
        release.kept = user.weak_from_this();
        release.ownedDuringTheCall = !release.kept.expired();
        releases().push_back(release);
    }
    void ResetService(const std::shared_ptr<wan::User>&) override {}
};

TEST(UserRelease, AKitIsHandedTheUserForTheCallOnlyAndKeepsNoPointerThatOutlivesIt) {
    static const bool registered = [] {
        wan::ServiceManager::RegistServiceFactory(new KeepingFactory());
        return true;
    }();
    ASSERT_TRUE(registered);
    SdkWorld world;
    world.Start();
    releases().clear();

    // Unloaded through the cache while somebody still owns the user.
    auto cache = world.root()->userCache();
    auto ada = cache->AddUserIfNotExist(makeAccount("ada@example.com"), world.root());
    cache->RemoveUser("ada@example.com");
    ASSERT_EQ(releases().size(), 1u);
    EXPECT_EQ(releases()[0].email, "ada@example.com");
    EXPECT_TRUE(releases()[0].ownedDuringTheCall);
    EXPECT_EQ(releases()[0].kept.lock(), ada);
    ada.reset();
    EXPECT_TRUE(releases()[0].kept.expired());

    // Gone without an unload: released from its destructor, where nothing
    // owns it any more and no owner may be made up.
    {
        auto bob =
            std::make_shared<wan::User>(makeAccount("bob@example.com"), wan::SDKContext::sharedInstance(), world.root());
    }
    ASSERT_EQ(releases().size(), 2u);
    EXPECT_EQ(releases()[1].email, "bob@example.com");
    EXPECT_FALSE(releases()[1].ownedDuringTheCall);
    EXPECT_TRUE(releases()[1].kept.expired()) << "a kit holds a pointer to a user that is gone";
}

}  // namespace
}  // namespace quenrak::test
