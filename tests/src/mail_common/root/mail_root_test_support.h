// The world of the mail root tests: the SDK over the local test service with
// the mail-common kit installed (so that every account that loads gets its
// mail root, folder cache and profile service), one signed-in account of the
// service's own protocol whose first mailbox the service holds (the system
// folders, profile folder "90" with the profile item), a recorder standing
// in for the user interface's notification observer, and a recording folder
// listener. Tests sign further accounts in, of other protocols too, and
// shape the mailbox the service holds before set-up runs.
#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "account.h"
#include "account_profile.h"
#include "driver/platform/platform_imp_holder.h"
#include "driver/zorvel_gen/platform_notification_observer.h"
#include "folder.h"
#include "src/mail_common/folder/folder_listener.h"
#include "src/mail_common/profile/account_profile_service.h"
#include "src/mail_common/root/avatar_download.h"
#include "src/mail_common/root/common_biz_factory.h"
#include "src/mail_common/root/mail_root.h"
#include "src/mail_common/root/platform.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"
#include "tests/service/mailbox_seed.h"
#include "tests/src/mail_common/folder/folder_module_world.h"
#include "tests/src/mail_common/sync/sync_test_support.h"

namespace roottest {

using foldertest::Answers;
using foldertest::Heard;
using foldertest::NoticeLog;
using nlohmann::json;
using quenrak::test::drainMain;
using quenrak::test::flushWrites;
using quenrak::test::runMainUntil;
using quenrak::testservice::MailboxSeed;
using synctest::kEmail;

inline constexpr int32_t kProfileFolderType = wan::kLocalFolderProfile;

// What the user interface's notification observer heard.
class PlatformNotices final : public zorvel_gen::PlatformNotificationObserver {
public:
    struct Notice {
        std::string name;
        std::string payload;
    };
    void onNotification(const std::string& name, const std::string& payload) override {
        std::lock_guard<std::mutex> lock(mutex_);
        heard_.push_back({name, payload});
    }
    std::vector<Notice> named(const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<Notice> out;
        for (const auto& n : heard_) {
            if (n.name == name) out.push_back(n);
        }
        return out;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        heard_.clear();
    }

private:
    std::mutex mutex_;
    std::vector<Notice> heard_;
};

// Records the listener calls, and the types of the folders it was handed.
class RecordingListener final : public wan::IFolderListener {
public:
    void OnFoldersSyncBegin(const std::shared_ptr<wan::Account>&) override { add("begin"); }
    void OnFoldersSyncComplete(const std::shared_ptr<wan::Account>&) override { add("complete"); }
    void OnFoldersLoaded(const std::shared_ptr<wan::Account>&,
                         const std::vector<std::shared_ptr<wan::Folder>>& folders) override {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back("loaded");
        loadedTypes.clear();
        for (const auto& f : folders) loadedTypes.push_back(f->type());
        std::sort(loadedTypes.begin(), loadedTypes.end());
    }
    std::vector<std::string> calls() {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    size_t count(const std::string& call) {
        const auto all = calls();
        return static_cast<size_t>(std::count(all.begin(), all.end(), call));
    }
    std::vector<int32_t> loadedTypes;

private:
    void add(const std::string& call) {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(call);
    }
    std::mutex mutex_;
    std::vector<std::string> calls_;
};

inline std::shared_ptr<PlatformNotices> platformNotices() {
    static auto* notices = new std::shared_ptr<PlatformNotices>(std::make_shared<PlatformNotices>());
    return *notices;
}

class RootWorld : public synctest::SyncWorld {
public:
    explicit RootWorld(const MailboxSeed& seed = defaultSeed())
        : SyncWorld([](quenrak::test::SdkWorld&) {
              wan::InstallMailCommonKit();
              wan::PlatformImpHolder::sharedInstance()->notification_observer = platformNotices();
              // Set-up's own looks come quickly here.
              wan::MailRoot::SetLookAgainDelays(0.05, 0.2);
          }) {
        platformNotices()->clear();
        user = world.root()->userCache()->GetUser(kEmail, false);
        serveMailbox(kEmail, seed);
        // (Through the pool: the platform is made on first use, which tests
        // of it watch.)
        if (auto root = std::dynamic_pointer_cast<wan::MailRoot>(user->pool()->Get(wan::kUserSlotMailRoot))) {
            root->AddFolderListener(listener);
        }
        flushWrites(database);
        drainMain();
    }
    ~RootWorld() { wan::MailRoot::SetLookAgainDelays(wan::MailRoot::kLookAgainSeconds, wan::MailRoot::kLookAgainCapSeconds); }

    static MailboxSeed defaultSeed() {
        MailboxSeed seed;
        seed.profile = MailboxSeed::profileItem(kEmail);
        return seed;
    }

    void serveMailbox(const std::string& email, const MailboxSeed& seed) {
        service().state().with([&](quenrak::testservice::StateData& d) {
            quenrak::testservice::seedMailbox(d, email, seed);
            return 0;
        });
    }

    // The mail root of the user cached under the address, through the
    // platform as the user interface reaches it.
    std::shared_ptr<wan::MailRoot> mailRoot(const std::string& email = kEmail) {
        auto platform = wan::Platform::GetInstance();
        return platform ? std::dynamic_pointer_cast<wan::MailRoot>(platform->GetRootByEmail(email)) : nullptr;
    }

    // Runs `Setup` with `n` callers at once and waits until each heard.
    std::vector<Heard> setup(size_t n = 1, const std::string& email = kEmail) {
        Answers answers;
        auto root = mailRoot(email);
        EXPECT_TRUE(root);
        if (!root) return {};
        for (size_t i = 0; i < n; ++i) root->Setup(answers.make());
        EXPECT_TRUE(runMainUntil([&] { return answers.count() >= n; }));
        drainMain();
        return answers.heard();
    }

    // Signs an account in whose row has the given protocol; its user
    // database is opened and the account loads as at a login.
    std::shared_ptr<wan::Account> signIn(const std::string& email, int32_t protocol) {
        auto accounts = wan::SDKContext::sharedInstance()->rootContext();
        std::shared_ptr<wan::Account> stored;
        accounts->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto row = std::make_shared<wan::MutableAccount>(accounts);
            row->setEmail(email);
            row->setUserID("uid-" + email);
            row->setAccessToken("token-" + email);
            row->setEmailProtocolType(protocol);
            ASSERT_TRUE(row->insertObject(c));
            stored = row;
        });
        service().addAccount(email, "token-" + email);
        world.module->LoadUserDatabase(stored);
        wan::RPCClientFactory::sharedInstance()->get_client(email)->setToken("token-" + email);
        return stored;
    }

    // Unloads the user (as a logout does) and loads the account again over
    // the same user database (as the next login does).
    void relogin() {
        world.root()->userCache()->RemoveUser(kEmail);
        drainMain();
        for (auto& observer : world.module->dbObservers) observer->OnAccountLoad(account);
        user = world.root()->userCache()->GetUser(kEmail, false);
        drainMain();
    }

    // One value of the first row a query gives, as text; "<none>" without
    // a row.
    std::string value(const std::string& sql, const std::shared_ptr<gem::Context>& db = nullptr) {
        std::string out = "<none>";
        (db ? db : database)->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            auto q = gem::SQLQuery::prepare(c, sql, false);
            if (q && q->next()) out = q->stringValueAtIndex(0);
        });
        return out;
    }
    int64_t count(const std::string& table) { return std::stoll(value("SELECT COUNT(*) FROM " + table)); }

    // A Folder row written straight into the user database.
    void storeFolder(const std::string& folderId, int32_t type, int64_t spaceRid = 0) {
        database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto row = std::make_shared<wan::MutableFolder>(database);
            row->setFolderID(folderId);
            row->setType(type);
            row->setName(folderId);
            if (spaceRid) row->setSpaceRID(spaceRid);
            ASSERT_TRUE(row->insertObject(c));
        });
    }

    // The "syncKey" of every folder-list request so far ("" when left out).
    std::vector<std::string> folderListKeys() {
        std::vector<std::string> keys;
        for (const auto& r : service().requestsTo("api", "v1/folders/sync")) {
            auto data = json::parse(r.param("data").value_or("{}"), nullptr, false);
            keys.push_back(data.is_object() ? data.value("syncKey", std::string()) : "<not json>");
        }
        return keys;
    }
    std::vector<json> itemSyncRequests() {
        std::vector<json> out;
        for (const auto& r : service().requestsTo("api", "v1/items/sync")) {
            out.push_back(json::parse(r.param("data").value_or("{}"), nullptr, false));
        }
        return out;
    }

    std::shared_ptr<wan::User> user;
    std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
};

// Avatar addresses shaped like the attachments kit's, without a token and
// on a host nobody serves: only the image cache keys by them, the pictures
// come through the mail root.
class TokenlessAvatarURLs final : public wan::AvatarURLProvider {
public:
    std::string GetAvatarURL(const std::string& account, const std::string& email, int32_t avatarSpec, int32_t) override {
        return "https://content.test/v1/avatar4other?account=" + account + "&email=" + email +
               "&size=" + std::to_string(avatarSpec) + "&accesstoken=";
    }
};

}  // namespace roottest
