// A small world for the push tests: the SDK started in a private folder over
// the local test service (with the mail-common kit registered, so that user
// databases carry its tables), the push client and a hand-driven network
// status injected, and accounts signed in with tokens the service accepts.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/platform/platform_imp_holder.h"
#include "driver/rpc/rpc_client_factory.h"
#include "folder.h"
#include "platform/linux/linux_push_client.h"
#include "platform/linux/manual_network_reachability.h"
#include "src/mail_common/root/common_biz_factory.h"
#include "src/mail_common/sync/sync_registry.h"
#include "src/skeleton/registry/service_manager.h"
#include "tests/src/skeleton/skeleton_test_support.h"

namespace pushtest {

using quenrak::test::drainMain;
using quenrak::test::flushWrites;
using quenrak::test::runMainUntil;

class Answer : public zorvel_gen::BaseErrorCallback {
public:
    void call(int64_t c, const std::string& m, const std::string& d) override {
        code = c;
        message = m;
        domain = d;
        calls++;
    }
    std::atomic<int64_t> code{-12345};
    std::string message;
    std::string domain;
    std::atomic<int> calls{0};
};

class PushWorld {
public:
    PushWorld() {
        // Process-wide and never removed; the first registration stays.
        static const bool registered = [] {
            wan::ServiceManager::RegistServiceFactory(new wan::CommonBizFactory());
            return true;
        }();
        (void)registered;
        auto holder = wan::PlatformImpHolder::sharedInstance();
        holder->push_client = pushClient;
        holder->network_reachability = network;
        world.Start();
    }
    ~PushWorld() {
        // The registry outlives the world; a later world's database would
        // otherwise be served by a sync service over this one's.
        for (const auto& email : signedIn) wan::RemoveSyncService<wan::SyncServiceV1>(email);
        auto holder = wan::PlatformImpHolder::sharedInstance();
        holder->push_client = nullptr;
        holder->network_reachability = nullptr;
    }

    // Signs the address in with itself as its master account and a token
    // the service accepts, given to the account's RPC client.
    std::shared_ptr<wan::Account> signIn(const std::string& email) {
        const std::string token = "token-" + email;
        world.service.addAccount(email, token);
        auto account = world.module->SignIn(email, email);
        signedIn.push_back(email);
        wan::RPCClientFactory::sharedInstance()->get_client(email)->setToken(token);
        return account;
    }

    std::shared_ptr<gem::Context> database(const std::string& email) {
        return wan::SDKContext::sharedInstance()->GetContext(email);
    }

    // A mail-common folder row in the user's database.
    std::shared_ptr<wan::Folder> addFolder(const std::string& email, const std::string& folderId, int32_t type,
                                           bool shouldPush = false, bool local = false) {
        auto db = database(email);
        std::shared_ptr<wan::Folder> stored;
        db->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto row = std::make_shared<wan::MutableFolder>(db);
            row->setFolderID(folderId);
            row->setType(type);
            row->setName("folder " + folderId);
            row->setShouldPush(shouldPush);
            row->setIsLocalFolder(local);
            EXPECT_TRUE(row->insertObject(c));
            stored = row;
        });
        return stored;
    }

    quenrak::test::SdkWorld world;
    std::vector<std::string> signedIn;
    std::shared_ptr<zorvel::platform::LinuxPushClient> pushClient = std::make_shared<zorvel::platform::LinuxPushClient>();
    std::shared_ptr<zorvel::platform::ManualNetworkReachability> network =
        zorvel::platform::ManualNetworkReachability::create();
};

}  // namespace pushtest
