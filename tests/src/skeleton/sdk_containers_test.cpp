// The SDK's containers and small helpers: object pools, the user cache, the
// SDK context's slots, folder names and table dropping, and the text helpers.
#include <fstream>

#include <gtest/gtest.h>

#include "src/skeleton/biz/get_preview_url_task.h"
#include "src/skeleton/sdk/startup_settings.h"
#include "src/skeleton/pool/object_pool.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"
#include "src/skeleton/user/user_profile.h"
#include "tests/src/skeleton/skeleton_test_support.h"
#include "quenrak_test_paths.h"

namespace quenrak::test {
namespace {

// Checks the SDK's containers and text helpers one at a time, mostly through small tables of
// inputs and expected answers. Pooled is a minimal pool object whose id is the slot it is stored
// in. Most context tests use the process-wide SDKContext and take out the databases they register,
// while the folder name test builds its own contexts because each load has to start from the
// defaults. The answers of DropAllTables come through the main loop, so those tests wait for them.
// The settings tests at the end parse inline text as well as the file in the source tree.
class Pooled : public wan::BaseObject {
public:
    explicit Pooled(int32_t slot) : slot_(slot) {}
    int32_t GetObjectID() override { return slot_; }

private:
    const int32_t slot_;
};

TEST(ObjectPool, SlotsOutsideThePoolAreNeverStoredOrFound) {
    wan::ObjectPool root(wan::kRootPoolSize);
    wan::ObjectPool user(wan::kUserPoolSize);
    root.Set(std::make_shared<Pooled>(wan::kRootSlotMailboxDataSource));
    user.Set(std::make_shared<Pooled>(24));
    // Slot 24 lies inside the root pool but beyond the user pool, so the same id is kept by one
    // and ignored by the other. The loops probe the edges: -1 for both, 15 for the user pool and
    // 30 for the root pool.
    EXPECT_NE(root.Get(24), nullptr);
    for (int32_t slot : {-1, 15, 24, 30}) EXPECT_EQ(user.Get(slot), nullptr) << slot;
    for (int32_t slot : {-1, 30, 31}) EXPECT_EQ(root.Get(slot), nullptr) << slot;
}

TEST(ObjectPool, ReplacingASlotReleasesTheOldObjectAndClearKeepsTheSize) {
    wan::ObjectPool pool(wan::kUserPoolSize);
    auto first = std::make_shared<Pooled>(3);
    std::weak_ptr<Pooled> weakFirst = first;
    pool.Set(first);
    // Leaves the pool as the only owner, so the weak pointer expires exactly when Set lets the old
    // object go.
    first.reset();
    pool.Set(std::make_shared<Pooled>(3));
    EXPECT_TRUE(weakFirst.expired());
    pool.Clear();
    EXPECT_EQ(pool.Get(3), nullptr);
    EXPECT_EQ(pool.slotCount(), wan::kUserPoolSize);
}

TEST(SdkContext, SlotsAboveThirteenAreIgnored) {
    auto context = wan::SDKContext::sharedInstance();
    // An index out of range is ignored on writing and reads as an empty string, without an error.
    context->SetConfigValue(14, "x");
    EXPECT_EQ(context->GetConfigValue(14), "");
    context->SetConfigValue(wan::kConfigLanguage, "de");
    context->SetConfigValue(wan::kConfigLanguage, "fr");
    EXPECT_EQ(context->GetConfigValue(wan::kConfigLanguage), "fr");
}

TEST(SdkContext, AFolderNameFileReplacesTheBuiltInConfiguration) {
    TempDir folder;
    {
        wan::SDKContext fresh;
        // A missing file leaves the built-in names in place.
        fresh.LoadFolderNameConfig(folder.file("missing.json"));
        EXPECT_EQ(fresh.FolderNames("SENT").size(), 3u);
        EXPECT_EQ(fresh.FolderNames("SPAM").count("Bulk Mail"), 1u);
    }
    std::ofstream(folder.file("names.json")) << R"({"folderNameConfig":{"SENT":["Sent"]}})";
    wan::SDKContext fromFile;
    fromFile.LoadFolderNameConfig(folder.file("names.json"));
    EXPECT_EQ(fromFile.FolderNames("SENT"), (std::unordered_set<std::string>{"Sent"}));
    // The file replaces the whole table and is not merged into it: a folder it does not list has
    // no names, although the built-in table has one for INBOX.
    EXPECT_TRUE(fromFile.FolderNames("INBOX").empty());
    std::ofstream(folder.file("broken.json")) << "{not json";
    wan::SDKContext broken;
    broken.LoadFolderNameConfig(folder.file("broken.json"));
    // Text that does not parse counts like a missing file, so the built-in INBOX name is still
    // there.
    EXPECT_EQ(broken.FolderNames("INBOX").size(), 1u);
}

// With no database under the name there is nothing to drop, which is reported as success, and
// still through a callback on the main thread.
TEST(SdkContext, DroppingTablesOfAnUnknownNameStillAnswersOnMain) {
    std::atomic<bool> answered{false};
    wan::SDKContext::sharedInstance()->DropAllTables("nobody@example.com", [&](bool dropped) {
        EXPECT_TRUE(zorvel::GlobalNativeImpHolder::sharedInstance()->main_thread->IsCurrentThread());
        EXPECT_TRUE(dropped);
        answered = true;
    });
    EXPECT_TRUE(runMainUntil([&] { return answered.load(); }));
}

TEST(SdkContext, DroppingTheTablesOfADatabaseThatCannotBeWrittenSaysSo) {
    auto context = wan::SDKContext::sharedInstance();
    context->SetDataContext("closed@example.com", std::make_shared<gem::Context>());  // never opened
    // 0 means no answer yet, 1 dropped and 2 not dropped, so a missing callback cannot pass for a
    // refusal.
    std::atomic<int> answer{0};
    context->DropAllTables("closed@example.com", [&](bool dropped) { answer = dropped ? 1 : 2; });
    EXPECT_TRUE(runMainUntil([&] { return answer.load() != 0; }));
    EXPECT_EQ(answer.load(), 2);
    context->RemoveDataContext("closed@example.com");
}

// A second SetDataContext under a taken name has no effect; to replace a database, its name must
// be removed first.
TEST(SdkContext, ADuplicateRegistrationKeepsTheFirst) {
    auto context = wan::SDKContext::sharedInstance();
    auto first = std::make_shared<gem::Context>();
    context->SetDataContext("dup@example.com", first);
    context->SetDataContext("dup@example.com", std::make_shared<gem::Context>());
    EXPECT_EQ(context->GetContext("dup@example.com"), first);
    context->RemoveDataContext("dup@example.com");
    EXPECT_FALSE(context->HasDataContext("dup@example.com"));
}

TEST(SdkContext, TaskIdentifiersAreNewEachTime) {
    auto context = wan::SDKContext::sharedInstance();
    context->SetConfigValue(wan::kConfigAppName, "App");
    context->SetConfigValue(wan::kConfigAppVersion, "9");
    const std::string a = context->MakeTaskIdentifier();
    const std::string b = context->MakeTaskIdentifier();
    EXPECT_NE(a, b);
    // rfind with position 0 matches only at the start, so this checks the prefix made from the
    // name "App" and the version "9".
    EXPECT_EQ(a.rfind("App_9.dizu", 0), 0u);
}

TEST(UserCache, AUserWithAMasterAccountIsFoundUnderBothKeysAndUnloadsOnce) {
    wan::UserCache cache;
    auto account = makeAccount("ada@example.com", "master@example.com");
    auto user = cache.AddUserIfNotExist(account, nullptr);
    EXPECT_EQ(cache.AddUserIfNotExist(account, nullptr), user);
    EXPECT_EQ(cache.GetUser("master@example.com", false), user);
    int visits = 0;
    cache.ForEachUser([&](const std::shared_ptr<wan::User>&) { visits++; });
    // One user is stored under two keys, and ForEachUser goes by entries, so it is visited twice.
    EXPECT_EQ(visits, 2);
    // Removing by one key must take out the other as well, or the master address would still lead
    // to an unloaded user.
    cache.RemoveUser("ada@example.com");
    EXPECT_EQ(cache.GetUser("master@example.com", false), nullptr);
    EXPECT_EQ(cache.GetUser("ada@example.com", false), nullptr);
    EXPECT_TRUE(user->unloaded());
}

TEST(UserCache, AScanFindsAUserByAnAliasOfItsProfile) {
    wan::UserCache cache;
    auto user = cache.AddUserIfNotExist(makeAccount("ada@example.com"), nullptr);
    auto profile = std::make_shared<wan::MutableAccountProfile>();
    profile->setAliases({"alias@example.com"});
    user->SetProfile(profile);
    EXPECT_EQ(cache.GetUser("alias@example.com", true), user);
    // Aliases are not keys of the cache. Only a lookup that may scan compares them, so the same
    // address gives null without the scan.
    EXPECT_EQ(cache.GetUser("alias@example.com", false), nullptr);
    cache.Clear();
    EXPECT_EQ(cache.GetUser("ada@example.com", false), nullptr);
}

// The name is taken from the profile, then the nickname, then the part of the email before the @,
// and if that part is empty the whole email. The shown email falls back to the master account, but
// the name does not: the last case has an empty name.
TEST(User, NameAndEmailFallBackInOrder) {
    struct Case {
        std::string email, master, nickname, profileName, name, shownEmail;
    };
    const Case cases[] = {
        {"ada@example.com", "", "", "", "ada", "ada@example.com"},
        {"@example.com", "", "", "", "@example.com", "@example.com"},
        {"ada@example.com", "", "Ada L.", "", "Ada L.", "ada@example.com"},
        {"ada@example.com", "", "Ada L.", "Countess", "Countess", "ada@example.com"},
        {"", "master@example.com", "", "", "", "master@example.com"},
    };
    for (const auto& c : cases) {
        auto row = std::make_shared<wan::MutableAccount>();
        row->setEmail(c.email);
        row->setMasterAccount(c.master);
        row->setNickname(c.nickname);
        // The weak pointer to the root is empty, so name() and email() are checked without a
        // running SDK root.
        auto user = std::make_shared<wan::User>(row, wan::SDKContext::sharedInstance(), std::weak_ptr<wan::SDKRoot>());
        // No profile is set for an empty name, so these cases cover a user without any profile.
        if (!c.profileName.empty()) {
            auto profile = std::make_shared<wan::MutableAccountProfile>();
            profile->setMailDisplayName(c.profileName);
            user->SetProfile(profile);
        }
        EXPECT_EQ(user->name(), c.name) << c.email;
        EXPECT_EQ(user->email(), c.shownEmail);
    }
}

TEST(UserProfile, AliasesLeaveOutTheMasterAccountAndFriendDomainsFallBackToTheOwnDomain) {
    auto account = makeAccount("ada@example.com", "master@example.com");
    auto row = std::make_shared<wan::MutableAccountProfile>();
    row->setAliases({"master@example.com", "a1@example.com", "a2@example.com"});
    wan::UserProfile profile(account, row);
    EXPECT_EQ(profile.aliases(), (std::vector<std::string>{"a1@example.com", "a2@example.com"}));
    // The master address is missing from aliases() yet still counts as one of the user's own.
    EXPECT_TRUE(profile.IncludeEmail("master@example.com"));
    EXPECT_TRUE(profile.CheckEmailInFriendDomain("bob@example.com"));
    EXPECT_FALSE(profile.CheckEmailInFriendDomain("bob@other.org"));
    row->setFriendDomains({"other.org"});
    // The own domain is only a fallback: once the list holds other.org, example.com no longer
    // counts as a friend domain.
    wan::UserProfile listed(account, row);
    EXPECT_TRUE(listed.CheckEmailInFriendDomain("bob@other.org"));
    EXPECT_FALSE(listed.CheckEmailInFriendDomain("bob@example.com"));
}

// Parameter names are compared with their case, so "Sign" stays while "sign" goes. When the first
// parameter is dropped, the next one moves up behind the question mark.
TEST(TextHelpers, SanitizeUrlDropsOnlyTheSigningParameters) {
    auto sdk = SdkWorld::sdk();
    const std::pair<std::string, std::string> cases[] = {
        {"https://h/p?x=1&nonce=2&sign=3", "https://h/p?x=1"},
        {"https://h/p?nonce=2&x=1", "https://h/p?x=1"},
        {"https://h/p", "https://h/p"},
        {"https://h/p?Sign=1&timestamp=5&clientId=c", "https://h/p?Sign=1"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(sdk->SanitizeURL(in), out) << in;
}

TEST(TextHelpers, SignedQueriesAreSplitBeforeTheyAreDecoded) {
    // Decoding first would turn x%26y into x&y and cut app_id off at "x"; splitting first keeps
    // the escaped characters inside their values.
    auto parsed = wan::ParseSignedQuery("sign=a%3Db&app_id=x%26y&params=p&other=1");
    EXPECT_EQ(parsed.sign, "a=b");
    EXPECT_EQ(parsed.appId, "x&y");
    EXPECT_EQ(parsed.params, "p");
    // A name without an equals sign gives an empty value, the same as a name that is absent.
    EXPECT_EQ(wan::ParseSignedQuery("sign&app_id=1").sign, "");
    EXPECT_EQ(wan::ParseSignedQuery("").appId, "");
}

// Only the text after the last dot counts, and its case matters: "a.b.docx" is judged by docx,
// "x.tar.gz" by gz, and "docx" alone has no extension.
TEST(TextHelpers, PreviewIsOfferedByTheExactLastExtension) {
    auto previews = wan::DocPreviewManager::sharedInstance();
    const std::pair<std::string, bool> cases[] = {
        {"a.b.docx", true}, {"docx", false}, {"x.tar.gz", false}, {"photo.JPG", false}, {"photo.jpg", true},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(previews->CanPreview(path), expected) << path;
}

}  // namespace
}  // namespace quenrak::test

namespace quenrak::test {
namespace {

TEST(StartupSettings, ReadsTheApplicationAndTheCurrentEnvironmentsIdentity) {
    std::string error;
    auto settings = wan::StartupSettings::Parse(R"({
        "application": {"name": "Quenrak", "key": "k1", "version": "1.2.3", "displayName": "Q"},
        "language": "zh_CN",
        "rsaCertificate": "MIIB",
        "localBackupKey": "0123456789abcdef0123456789abcdef",
        "rpc": {"environment": "testing", "environments": {
            "production": {"clientId": "prod", "clientSecret": "p-secret", "urls": {}},
            "testing": {"localTest": true, "clientId": "test", "clientSecret": "t-secret",
                        "urls": {"auth": "http://127.0.0.1:1/auth"}}}}
    })", error);
    ASSERT_TRUE(settings) << error;
    EXPECT_EQ(settings->appName, "Quenrak");
    EXPECT_EQ(settings->appKey, "k1");
    EXPECT_EQ(settings->appVersion, "1.2.3");
    EXPECT_EQ(settings->appDisplayName, "Q");
    EXPECT_EQ(settings->language, "zh_CN");
    EXPECT_EQ(settings->rsaCertificate, "MIIB");
    EXPECT_EQ(settings->localBackupKey, "0123456789abcdef0123456789abcdef");
    // The identity comes from the environment that rpc.environment names, here "testing", and not
    // from the first one in the text.
    EXPECT_EQ(settings->clientId, "test");
    EXPECT_EQ(settings->clientSecret, "t-secret");
    // The name "testing" has become an index, which the next test uses to pick the entry from
    // environments.
    EXPECT_EQ(settings->rpc.environment, 1);
}

TEST(StartupSettings, TheShippedFileReadsAndBadTextIsRefused) {
    std::string error;
    auto shipped = wan::StartupSettings::Load(QUENRAK_SOURCE_DIR + "/config/quenrak-settings.json", error);
    ASSERT_TRUE(shipped) << error;
    EXPECT_FALSE(shipped->appName.empty());
    EXPECT_TRUE(shipped->localBackupKey.empty()) << "no key shared by every installation";
    EXPECT_TRUE(shipped->rpc.environments[shipped->rpc.environment]->localTest);

    // In turn: no text, valid JSON that is not an object, JSON that breaks off, and an environment
    // name that is not known.
    for (const char* bad : {"", "[1, 2]", "{\"rpc\": ", "{\"rpc\": {\"environment\": \"nowhere\"}}"}) {
        // Cleared for each text, so a message left from the one before cannot satisfy the check
        // below.
        error.clear();
        EXPECT_FALSE(wan::StartupSettings::Parse(bad, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    EXPECT_FALSE(wan::StartupSettings::Load("/nonexistent/settings.json", error));
}

}  // namespace
}  // namespace quenrak::test
