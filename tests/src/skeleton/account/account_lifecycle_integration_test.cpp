// An account's life after its login, against the local test service: the
// start-up road over stored accounts, a broken user database, switching,
// bound accounts from the service, login states, logout and the clearing of
// local data.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "driver/task/am_task_center.h"
#include "gem/sql_query.h"
#include "src/skeleton/sdk/database_key.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"
#include "tests/src/skeleton/account/account_world.h"
#include "tests/support/forwarding_file_manager.h"

namespace quenrak::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAda = "ada@quenrak.test";
constexpr const char* kBob = "bob@quenrak.test";

class Answer final : public zorvel_gen::BaseErrorCallback {
public:
    void call(int64_t c, const std::string&, const std::string&) override {
        code = c;
        ++calls;
    }
    int64_t code = -1;
    int calls = 0;
};

class AccountLifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        world.seed(kAda);
        world.seed(kBob, SeedOptions::named("Bob"));
        world.Start();
    }

    std::shared_ptr<Answer> setUpUsers() {
        auto answer = std::make_shared<Answer>();
        world.module()->SetupUserData(answer);
        EXPECT_TRUE(runMainUntil([&] { return answer->calls > 0; }));
        drainMain();
        return answer;
    }

    bool done(const std::function<void(std::function<void()>)>& start) {
        std::atomic<bool> finished{false};
        start([&] { finished = true; });
        return runMainUntil([&] { return finished.load(); });
    }

    AccountWorld world;
};

TEST_F(AccountLifecycle, AtStartUpOnlyLoggedInAccountsAreSetUpAndTheEndIsAnnouncedOnce) {
    ASSERT_TRUE(world.signIn(kAda));
    ASSERT_TRUE(world.signIn(kBob));
    world.module()->UpdateAccountStatus(kBob, -2);
    flushWrites(world.accountDatabase());
    drainMain();

    world.Restart();
    NotificationCounter all("ALL_ACCOUNT_INIT_NOTIFICATION");
    NotificationCounter each("ACCOUNT_INIT_NOTIFICATION");
    auto observer = std::make_shared<RecordingObserver>();
    world.module()->AddLoginObserver(observer);
    world.module()->AddAccountDBObserver(observer);
    EXPECT_TRUE(world.module()->getAllAccounts().empty());

    auto answer = setUpUsers();
    EXPECT_EQ(answer->code, 0);
    EXPECT_EQ(answer->calls, 1);
    EXPECT_EQ(all.count.load(), 1);
    EXPECT_EQ(each.count.load(), 1);
    EXPECT_EQ(each.last["account"].string_value(), kAda);
    EXPECT_TRUE(wan::SDKContext::sharedInstance()->GetContext(kAda));
    EXPECT_FALSE(wan::SDKContext::sharedInstance()->GetContext(kBob));
    // Not a login: the login observers hear nothing.
    EXPECT_EQ(observer->events, (std::vector<std::string>{std::string("ready:") + kAda, std::string("load:") + kAda}));

    const auto accounts = world.module()->getAllAccounts();
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[0]->email(), kAda);
    EXPECT_TRUE(world.module()->HasLogin(accounts[0]));
    EXPECT_FALSE(world.module()->HasLogin(accounts[1]));
    EXPECT_FALSE(world.module()->HasLogin(nullptr));

    // Asked again, it answers at once and does nothing more.
    auto again = std::make_shared<Answer>();
    world.module()->SetupUserData(again);
    EXPECT_EQ(again->calls, 1);
    drainMain();
    EXPECT_EQ(all.count.load(), 1);
}

TEST_F(AccountLifecycle, ABrokenUserDatabaseIsMovedAsideAndTheAccountsSyncKeysAreReset) {
    ASSERT_TRUE(world.signIn(kAda));
    const std::string path = world.module()->UserDatabasePath(kAda);
    auto accounts = world.accountDatabase();
    auto row = storedAccount(accounts, kAda);
    ASSERT_TRUE(row);
    accounts->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto changed = row->mutableCopy();
        changed->setFolderSyncKey("fsk-1");
        changed->setTagSyncKey("tsk-1");
        EXPECT_TRUE(changed->updateObject(c));
    });
    world.Stop();
    {
        std::ofstream garbage(path, std::ios::binary | std::ios::trunc);
        for (int i = 0; i < 8192; ++i) garbage.put(static_cast<char>((i * 131) & 0xff));
    }
    world.sdk()->Load();
    world.Start();
    auto observer = std::make_shared<RecordingObserver>();
    world.module()->AddLoginObserver(observer);
    world.module()->AddAccountDBObserver(observer);
    setUpUsers();

    size_t asides = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.size() > fs::path(path).filename().string().size() && name.rfind(fs::path(path).filename().string(), 0) == 0 &&
            std::isdigit(static_cast<unsigned char>(name.back()))) {
            ++asides;
        }
    }
    EXPECT_GE(asides, 1u);
    EXPECT_TRUE(fs::exists(path));
    auto stored = storedAccount(world.accountDatabase(), kAda);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->folderSyncKey(), "");
    EXPECT_EQ(stored->tagSyncKey(), "");
    // The new user database's own copy of the row, which the folder and tag
    // syncs read, starts from nothing too: an old key there would make the
    // first sync ask only for changes, and the empty database would never
    // get the folders and tags the service had already sent.
    auto copy = storedAccount(wan::SDKContext::sharedInstance()->GetContext(kAda), kAda);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->folderSyncKey(), "");
    EXPECT_EQ(copy->tagSyncKey(), "");
    // Local data was dropped: the observers hear of it as of a login.
    EXPECT_EQ(observer->events, (std::vector<std::string>{std::string("ready:") + kAda, std::string("login:") + kAda,
                                                          std::string("load:") + kAda}));
}

// The real file manager, except that a database's journal cannot be moved.
// The integrity check's own connection removes the journal as it closes, so
// one is put beside the database as it is moved aside: the journal of a
// check that could not close cleanly. A second name for it keeps its file
// alive, so that a new journal is told from it by identity.
class JournalStaysPut final : public ForwardingFileManager {
public:
    JournalStaysPut(std::shared_ptr<zorvel_gen::PlatformFileManager> real, std::string database, fs::path stale)
        : ForwardingFileManager(std::move(real)), database_(std::move(database)), stale_(std::move(stale)) {}
    bool MoveTheFile(const std::string& from, const std::string& to) override {
        if (from == database_ + "-wal") return false;
        const bool moved = ForwardingFileManager::MoveTheFile(from, to);
        if (from == database_ && moved) {
            std::ofstream(database_ + "-wal", std::ios::binary) << std::string(4096, 'j');
            std::error_code ignored;
            fs::create_hard_link(database_ + "-wal", stale_, ignored);
        }
        return moved;
    }

private:
    const std::string database_;
    const fs::path stale_;
};

TEST_F(AccountLifecycle, AJournalThatCannotBeMovedAsideIsNotLeftBesideTheNewDatabase) {
    ASSERT_TRUE(world.signIn(kAda));
    const std::string path = world.module()->UserDatabasePath(kAda);
    world.Stop();
    {
        std::ofstream garbage(path, std::ios::binary | std::ios::trunc);
        for (int i = 0; i < 8192; ++i) garbage.put(static_cast<char>((i * 131) & 0xff));
    }
    const fs::path stale = fs::path(path).parent_path() / "stale-journal";
    fs::remove(stale);

    auto holder = zorvel::GlobalNativeImpHolder::sharedInstance();
    auto real = holder->file_manager.load();
    holder->file_manager = std::make_shared<JournalStaysPut>(real, path, stale);
    world.sdk()->Load();
    world.Start();
    setUpUsers();
    holder->file_manager = real;

    ASSERT_TRUE(fs::exists(stale));
    std::error_code error;
    EXPECT_FALSE(fs::exists(path + "-wal") && fs::equivalent(path + "-wal", stale, error));
    EXPECT_TRUE(wan::SDKContext::sharedInstance()->GetContext(kAda));
    fs::remove(stale);
}

TEST_F(AccountLifecycle, SwitchingMovesTheCurrentFlagAndEachAccountKeepsItsOwnDatabase) {
    auto ada = world.signIn(kAda);
    auto bob = world.signIn(kBob);
    ASSERT_TRUE(ada && bob);
    EXPECT_TRUE(done([&](std::function<void()> finish) { world.module()->ChangeCurrentAccount(ada, finish); }));
    for (const auto& row : storedAccounts(world.accountDatabase())) {
        EXPECT_EQ(row->isCurAccount(), row->email() == kAda) << row->email();
    }
    auto adaDatabase = wan::SDKContext::sharedInstance()->GetContext(kAda);
    auto bobDatabase = wan::SDKContext::sharedInstance()->GetContext(kBob);
    ASSERT_TRUE(adaDatabase && bobDatabase);
    EXPECT_NE(adaDatabase, bobDatabase);
    EXPECT_NE(world.module()->UserDatabasePath(kAda), world.module()->UserDatabasePath(kBob));
    for (const auto& [database, email] : {std::pair{adaDatabase, kAda}, std::pair{bobDatabase, kBob}}) {
        const auto rows = storedAccounts(database);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]->email(), email);
    }
    EXPECT_EQ(world.module()->GetAccountSQLModel(), world.module()->GetAccountSQLModel());
}

TEST_F(AccountLifecycle, ASwitchThatWritesNothingFailsAndKeepsTheCurrentAccount) {
    auto ada = world.signIn(kAda);
    auto bob = world.signIn(kBob);
    ASSERT_TRUE(ada && bob);
    ASSERT_TRUE(done([&](std::function<void()> finish) { world.module()->ChangeCurrentAccount(ada, finish); }));
    auto accounts = world.accountDatabase();
    const auto switchTo = [&](const std::shared_ptr<wan::Account>& account) {
        std::atomic<int> successes{0};
        std::atomic<int> failures{0};
        world.module()->ChangeCurrentAccount(
            account, [&] { ++successes; }, [&](const wan::ErrorPtr& error) { failures += error ? 1 : 100; });
        EXPECT_TRUE(runMainUntil([&] { return successes + failures > 0; }));
        drainMain();
        EXPECT_EQ(successes.load(), 0);
        EXPECT_EQ(failures.load(), 1);
        for (const auto& row : storedAccounts(accounts)) {
            EXPECT_EQ(row->isCurAccount(), row->email() == kAda) << row->email();
        }
    };
    {
        SCOPED_TRACE("no account");
        switchTo(nullptr);
    }
    {
        SCOPED_TRACE("a write the database refuses");
        accounts->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            ASSERT_TRUE(gem::SQLQuery::prepare(c,
                                               "CREATE TRIGGER refuse_switch BEFORE UPDATE OF isCurAccount ON Account "
                                               "WHEN NEW.email = 'bob@quenrak.test' BEGIN SELECT RAISE(ABORT, 'no'); END",
                                               false)
                            ->execute());
        });
        switchTo(bob);
    }
}

TEST_F(AccountLifecycle, BoundAccountsFromTheServiceAreStoredAndOnlyRowsBoundUnderTheMasterGo) {
    auto ada = world.signIn(kAda);
    ASSERT_TRUE(ada);
    auto accounts = world.accountDatabase();
    accounts->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto imap = std::make_shared<wan::MutableAccount>(accounts);
        imap->setEmail("imap@elsewhere.test");
        imap->setEmailProtocolType(1);
        imap->setParentEmail(kAda);
        ASSERT_TRUE(imap->insertObject(c));
        auto gone = std::make_shared<wan::MutableAccount>(accounts);
        gone->setEmail("gone@quenrak.test");
        gone->setParentEmail(kAda);
        gone->setRetrievalStatus(-1);
        ASSERT_TRUE(gone->insertObject(c));
    });
    world.service.auth().addBinding(kAda, {"carl-identity", "carl@quenrak.test", "Carl"});
    std::vector<std::shared_ptr<wan::Account>> bound;
    std::atomic<bool> answered{false};
    world.module()->GetAttachedAccounts(
        ada,
        [&](const std::vector<std::shared_ptr<wan::Account>>& list) {
            bound = list;
            answered = true;
        },
        [&](const wan::ErrorPtr& e) {
            ADD_FAILURE() << e->error_code() << " " << e->error_msg();
            answered = true;
        });
    ASSERT_TRUE(runMainUntil([&] { return answered.load(); }));
    // The master's bound accounts as stored: the new one and the other
    // provider's mailbox under it, never the master itself.
    std::set<std::string> emails;
    for (const auto& account : bound) emails.insert(account->email());
    EXPECT_EQ(emails, (std::set<std::string>{"carl@quenrak.test", "imap@elsewhere.test"}));
    auto carl = storedAccount(accounts, "carl@quenrak.test");
    ASSERT_TRUE(carl);
    EXPECT_EQ(carl->retrievalStatus(), -1);
    EXPECT_EQ(carl->parentEmail(), kAda);
    EXPECT_EQ(carl->masterAccount(), "carl-identity");
    EXPECT_FALSE(storedAccount(accounts, "gone@quenrak.test"));
    EXPECT_TRUE(storedAccount(accounts, "imap@elsewhere.test"));
    EXPECT_TRUE(storedAccount(accounts, kAda));
}

TEST_F(AccountLifecycle, ALoginStateIsAnnouncedWhenItChangesToNotLoggedIn) {
    ASSERT_TRUE(world.signIn(kAda));
    NotificationCounter expired("WANUserSessionExpired");
    struct Step {
        int32_t status;
        int notices;
    };
    for (const Step& step : {Step{0, 0}, Step{-2, 1}, Step{-2, 1}, Step{0, 1}}) {
        world.module()->UpdateAccountStatus(kAda, step.status);
        flushWrites(world.accountDatabase());
        drainMain();
        EXPECT_EQ(expired.count.load(), step.notices) << step.status;
        EXPECT_EQ(storedAccount(world.accountDatabase(), kAda)->retrievalStatus(), step.status);
    }
    EXPECT_EQ(expired.last["session"].string_value(), kAda);

    // The service ended the session: that is announced even when the
    // account database refuses to store the state.
    auto accounts = world.accountDatabase();
    std::string table;
    accounts->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto query = c->query("SELECT name FROM sqlite_master WHERE type = 'table' AND sql LIKE '%retrievalStatus%'");
        if (query && query->next()) table = query->stringValueAtIndex(0);
    });
    ASSERT_FALSE(table.empty());
    const auto blocked = accounts->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        c->query("CREATE TRIGGER keep_state BEFORE UPDATE ON " + table + " BEGIN SELECT RAISE(ABORT, 'kept'); END")
            ->execute();
    });
    ASSERT_TRUE(blocked.committed()) << blocked.message;
    world.module()->UpdateAccountStatus(kAda, -2);
    flushWrites(accounts);
    drainMain();
    EXPECT_EQ(storedAccount(accounts, kAda)->retrievalStatus(), 0);
    EXPECT_EQ(expired.count.load(), 2);
}

TEST_F(AccountLifecycle, AMasterLogoutStopsTheQueuesTellsTheObserversAndRemovesTheRow) {
    auto ada = world.signIn(kAda);
    ASSERT_TRUE(ada);
    class StopWatcher final : public wan::ILoginObserver {
    public:
        explicit StopWatcher(std::weak_ptr<wan::AMTaskCenter> c) : center(std::move(c)) {}
        void OnLoginSuccess(const std::shared_ptr<wan::Account>&) override {}
        void OnLogout(const std::shared_ptr<wan::Account>& a) override {
            email = a->email();
            auto live = center.lock();
            stoppedThen = live && live->stopped;
        }
        // Weakly: the module (which holds its observers) is held by the
        // centre's queue factory.
        std::weak_ptr<wan::AMTaskCenter> center;
        std::string email;
        bool stoppedThen = false;
    };
    auto watcher = std::make_shared<StopWatcher>(world.root()->taskCenter());
    world.module()->AddLoginObserver(watcher);
    const std::string refreshToken = storedAccount(world.accountDatabase(), kAda)->refreshToken();
    std::atomic<int> outcome{0};
    world.module()->logout(
        ada, false, [&] { outcome = 1; }, [&](const wan::ErrorPtr&) { outcome = 2; });
    ASSERT_TRUE(runMainUntil([&] { return outcome.load() != 0; }));
    EXPECT_EQ(outcome.load(), 1);
    EXPECT_EQ(watcher->email, kAda);
    EXPECT_TRUE(watcher->stoppedThen);
    EXPECT_FALSE(storedAccount(world.accountDatabase(), kAda));
    EXPECT_TRUE(world.module()->getAllAccounts().empty());
    EXPECT_EQ(wan::RPCClientFactory::sharedInstance()->get_client(kAda)->getToken(), "");
    EXPECT_FALSE(world.module()->serviceLocated(kAda));
    const auto revoked = world.service.auth().account(kAda)->revokedByLogout;
    EXPECT_NE(std::find(revoked.begin(), revoked.end(), refreshToken), revoked.end());

    // The stopped queues take no task until the next login, and a caller
    // asking meanwhile still hears back; after a new login it is answered.
    auto attached = [&](const std::shared_ptr<wan::Account>& account) {
        auto outcome = std::make_shared<std::atomic<int>>(0);
        world.module()->GetAttachedAccounts(
            account, [outcome](const std::vector<std::shared_ptr<wan::Account>>&) { *outcome = 1; },
            [outcome](const wan::ErrorPtr&) { *outcome = 2; });
        EXPECT_TRUE(runMainUntil([&] { return outcome->load() != 0; })) << "GetAttachedAccounts did not answer";
        return outcome->load();
    };
    EXPECT_EQ(attached(ada), 2);
    auto again = world.signIn(kAda);
    ASSERT_TRUE(again);
    EXPECT_EQ(attached(again), 1);
}

TEST_F(AccountLifecycle, AFailedLogoutChangesNothingUnlessTheCallerForcesIt) {
    auto ada = world.signIn(kAda);
    ASSERT_TRUE(ada);
    for (const bool force : {false, true}) {
        SCOPED_TRACE(force ? "forced" : "not forced");
        world.service.script("auth", "v1/system/logout", testservice::faults::resultCode(1001, "refused"));
        std::atomic<int64_t> code{0};
        std::atomic<int> successes{0};
        world.module()->logout(
            ada, force, [&] { ++successes; }, [&](const wan::ErrorPtr& e) { code = e->error_code(); });
        ASSERT_TRUE(runMainUntil([&] { return code.load() != 0; }));
        drainMain();
        EXPECT_EQ(successes.load(), 0);
        EXPECT_EQ(code.load(), 15);  // 1001
        EXPECT_EQ(static_cast<bool>(storedAccount(world.accountDatabase(), kAda)), !force);
    }
    std::atomic<int64_t> none{0};
    world.module()->logout(nullptr, true, nullptr, [&](const wan::ErrorPtr& e) { none = e->error_code(); });
    ASSERT_TRUE(runMainUntil([&] { return none.load() != 0; }));
}

TEST_F(AccountLifecycle, ABoundAccountLeavesThisDeviceWhateverTheUnbindAnswers) {
    ASSERT_TRUE(world.signIn(kAda));
    ASSERT_TRUE(world.signIn(kBob));
    auto observer = std::make_shared<RecordingObserver>();
    world.module()->AddLoginObserver(observer);
    world.service.script("api", "v1/system/unbindaccount", testservice::faults::resultCode(1001, "no"));
    world.service.clearRequests();
    EXPECT_TRUE(done([&](std::function<void()> finish) { world.module()->logoutOnLocal(kBob, finish); }));
    const auto unbinds = world.service.requestsTo("api", "v1/system/unbindaccount");
    ASSERT_EQ(unbinds.size(), 1u);
    std::string error;
    EXPECT_EQ(json11::Json::parse(*unbinds[0].param("data"), error)["originEmail"].string_value(),
              world.service.auth().account(kBob)->masterAccount());
    EXPECT_FALSE(storedAccount(world.accountDatabase(), kBob));
    EXPECT_TRUE(storedAccount(world.accountDatabase(), kAda));
    EXPECT_TRUE(observer->events.empty());
    EXPECT_FALSE(world.root()->taskCenter()->stopped);
}

TEST_F(AccountLifecycle, ABoundAccountSignedInAgainAfterItsMasterLeftIsListedFromThenOn) {
    auto ada = world.signIn(kAda);
    ASSERT_TRUE(ada);
    ASSERT_TRUE(world.signIn(kBob));
    ASSERT_FALSE(storedAccount(world.accountDatabase(), kBob)->isMasterAccount());
    EXPECT_TRUE(done([&](std::function<void()> finish) { world.module()->logout(ada, true, finish, nullptr); }));
    world.root()->taskCenter()->reset();

    ASSERT_TRUE(world.signIn(kBob));
    world.Restart();
    setUpUsers();
    const auto accounts = world.module()->getAllAccounts();
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(accounts[0]->email(), kBob);
    EXPECT_TRUE(accounts[0]->isMasterAccount());
}

TEST_F(AccountLifecycle, ClearingLocalDataRemovesTheUserDatabaseAndALaterLoginStartsAFreshOne) {
    auto ada = world.signIn(kAda);
    ASSERT_TRUE(ada);
    const std::string path = world.module()->UserDatabasePath(kAda);
    const fs::path folder = fs::path(path).parent_path();
    ASSERT_TRUE(fs::exists(folder));
    EXPECT_TRUE(fs::exists(world.folder.file("doc") + "/rpcConfig"));
    EXPECT_TRUE(done([&](std::function<void()> finish) { world.module()->logout(ada, true, finish, nullptr); }));
    world.module()->clearData(ada, nullptr);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(fs::exists(world.folder.file("doc") + "/rpcConfig"));
    EXPECT_FALSE(wan::SDKContext::sharedInstance()->HasDataContext(kAda));

    world.root()->taskCenter()->reset();
    auto again = world.signIn(kAda);
    ASSERT_TRUE(again);
    EXPECT_TRUE(fs::exists(world.module()->UserDatabasePath(kAda)));
    EXPECT_EQ(storedAccounts(wan::SDKContext::sharedInstance()->GetContext(kAda)).size(), 1u);
}

TEST_F(AccountLifecycle, ClearingLocalDataUnloadsTheUserSoThatALaterLoginMakesItsServicesAfresh) {
    auto ada = world.signIn(kAda);
    ASSERT_TRUE(ada);
    std::weak_ptr<wan::User> before = world.root()->userCache()->GetUser(kAda, false);
    ASSERT_FALSE(before.expired());
    EXPECT_TRUE(done([&](std::function<void()> finish) { world.module()->logout(ada, true, finish, nullptr); }));
    world.module()->clearData(ada, nullptr);
    drainMain();
    // Its services held the database that went: nothing of them is left to
    // run on, or to answer the next login over the new one.
    EXPECT_FALSE(world.root()->userCache()->GetUser(kAda, false));
    EXPECT_TRUE(before.expired());

    world.root()->taskCenter()->reset();
    ASSERT_TRUE(world.signIn(kAda));
    drainMain();
    auto after = world.root()->userCache()->GetUser(kAda, false);
    ASSERT_TRUE(after);
    EXPECT_FALSE(after->unloaded());
}

TEST_F(AccountLifecycle, SavingALoginNeverOverwritesARowThatHasNoMasterAccount) {
    auto accounts = world.accountDatabase();
    accounts->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto other = std::make_shared<wan::MutableAccount>(accounts);
        other->setEmail("imap@elsewhere.test");
        other->setEmailProtocolType(1);
        ASSERT_TRUE(other->insertObject(c));
    });
    auto row = std::make_shared<wan::MutableAccount>();
    row->setEmail("new@quenrak.test");
    row->setAccessToken("at-QSECRET-n");
    std::shared_ptr<wan::Account> saved;
    world.module()->SaveLoggedInAccount(row, "new@quenrak.test", [&](const std::shared_ptr<wan::Account>& a) { saved = a; });
    ASSERT_TRUE(runMainUntil([&] { return saved != nullptr; }));
    const auto rows = storedAccounts(accounts);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->email(), "imap@elsewhere.test");
    EXPECT_EQ(rows[0]->accessToken(), "");
    EXPECT_EQ(rows[1]->email(), "new@quenrak.test");
    EXPECT_NE(saved->rid(), 0u);
    EXPECT_EQ(saved->rid(), rows[1]->rid());
}

TEST_F(AccountLifecycle, TwoLoginsWithoutAMasterAccountAreBothListed) {
    for (const char* email : {"first@quenrak.test", "second@quenrak.test"}) {
        auto row = std::make_shared<wan::MutableAccount>();
        row->setEmail(email);
        std::shared_ptr<wan::Account> saved;
        world.module()->SaveLoggedInAccount(row, email, [&](const std::shared_ptr<wan::Account>& a) { saved = a; });
        ASSERT_TRUE(runMainUntil([&] { return saved != nullptr; })) << email;
    }
    std::set<std::string> listed;
    for (const auto& account : world.module()->getAllAccounts()) listed.insert(account->email());
    EXPECT_EQ(listed, (std::set<std::string>{"first@quenrak.test", "second@quenrak.test"}));
    EXPECT_EQ(storedAccounts(world.accountDatabase()).size(), 2u);
}

// A key chain that does not answer the first reads of the database key, as
// a locked collection or a silent Secret Service does.
class SilentKeyChain final : public zorvel_gen::KeyChain {
public:
    explicit SilentKeyChain(std::shared_ptr<zorvel_gen::KeyChain> inner) : inner_(std::move(inner)) {}
    void put(const std::string& key, const std::string& value) override {
        if (key == wan::InstallationKeyCallback::kKeyChainKey) ++keyPuts;
        inner_->put(key, value);
    }
    std::string get(const std::string& key) override { return read(key).value; }
    zorvel_gen::KeyChainRead read(const std::string& key) override {
        if (key == wan::InstallationKeyCallback::kKeyChainKey && silentReads > 0) {
            --silentReads;
            return {zorvel_gen::KeyChainReadStatus::kUnreadable, ""};
        }
        return inner_->read(key);
    }

    std::atomic<int> silentReads{0};
    std::atomic<int> keyPuts{0};

private:
    const std::shared_ptr<zorvel_gen::KeyChain> inner_;
};

// Files left beside a database by a move aside (the name and a time stamp).
size_t filesMovedAside(const std::string& path) {
    const std::string stem = fs::path(path).filename().string();
    size_t count = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.size() > stem.size() && name.rfind(stem, 0) == 0 &&
            std::isdigit(static_cast<unsigned char>(name.back()))) {
            ++count;
        }
    }
    return count;
}

TEST_F(AccountLifecycle, AKeyChainThatCannotBeReadOnceEndsStartUpAndTheNextStartOpensBothDatabases) {
    ASSERT_TRUE(world.signIn(kAda));
    const std::string userPath = world.module()->UserDatabasePath(kAda);
    const std::string key = world.keyChain->get(wan::InstallationKeyCallback::kKeyChainKey);
    ASSERT_EQ(key.size(), 32u);
    auto silent = std::make_shared<SilentKeyChain>(world.keyChain);
    zorvel_gen::SDKEntrance::InjectImp(world.rpcClient, nullptr, world.security, nullptr, silent);
    world.Stop();

    silent->silentReads = 1;
    world.sdk()->Load();
    world.Start();
    const auto error = world.entrance()->SetupError();
    ASSERT_TRUE(error) << "the start-up went on without its key";
    EXPECT_EQ(error->error_code(), 300);
    EXPECT_NE(error->error_msg().find("key chain could not be read"), std::string::npos) << error->error_msg();
    EXPECT_FALSE(world.accountDatabase());
    EXPECT_FALSE(world.entrance()->IsMigrated());
    EXPECT_EQ(silent->keyPuts.load(), 0) << "a new key was written over the stored one";
    EXPECT_EQ(world.keyChain->get(wan::InstallationKeyCallback::kKeyChainKey), key);

    world.Restart();
    EXPECT_FALSE(world.entrance()->SetupError());
    ASSERT_TRUE(world.accountDatabase());
    EXPECT_TRUE(world.entrance()->IsMigrated());
    EXPECT_TRUE(storedAccount(world.accountDatabase(), kAda));
    EXPECT_EQ(setUpUsers()->code, 0);
    auto user = wan::SDKContext::sharedInstance()->GetContext(kAda);
    ASSERT_TRUE(user);
    EXPECT_EQ(world.module()->UserDatabasePath(kAda), userPath);
    EXPECT_EQ(storedAccounts(user).size(), 1u);
    EXPECT_EQ(filesMovedAside(userPath), 0u) << "the user database was taken for broken";
}

TEST_F(AccountLifecycle, ANewKeyIsMadeOnlyWhenTheKeyChainHasNoneAndNoDatabaseIsStored) {
    const std::string folder = world.folder.file("db");
    const std::string stored = world.keyChain->get(wan::InstallationKeyCallback::kKeyChainKey);
    ASSERT_FALSE(stored.empty()) << "the start-up made no key";
    struct Case {
        const char* name;
        bool keyEntry;
        bool databasesStored;
        bool keyGiven;
    };
    const Case cases[] = {
        {"stored key", true, true, true},
        {"no key, no database yet", false, false, true},
        {"no key, but databases stored", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir keys;
        auto chain = std::make_shared<zorvel::platform::FileKeyChain>(keys.path());
        if (c.keyEntry) chain->put(wan::InstallationKeyCallback::kKeyChainKey, stored);
        TempDir empty;
        wan::InstallationKeyCallback callback(chain, c.databasesStored ? folder : empty.path());
        const std::string answer = callback.call(0);
        EXPECT_EQ(answer.size(), c.keyGiven ? 16u : 0u);
        EXPECT_EQ(callback.failure().empty(), c.keyGiven) << callback.failure();
        EXPECT_EQ(chain->get(wan::InstallationKeyCallback::kKeyChainKey).empty(), !c.keyGiven);
    }
}

// What a logout answers: its code and how often it answered.
struct LogoutAnswer final : zorvel_gen::UserCallback {
    void call(const std::shared_ptr<zorvel_gen::User>&, const std::string&, const zorvel_gen::FaceCertParams&,
              int64_t c, const std::string&) override {
        code = c;
        ++calls;
    }
    std::atomic<int64_t> code{-1};
    std::atomic<int> calls{0};
};

TEST_F(AccountLifecycle, LogoutAndClearDataThenANewLoginGetsAUserDatabaseWithEveryTable) {
    ASSERT_TRUE(world.signIn(kAda));
    const auto tables = tableNames(wan::SDKContext::sharedInstance()->GetContext(kAda));
    for (const char* table : {"Account", "AccountProfile", "PayloadDAO"}) EXPECT_TRUE(tables.count(table)) << table;
    ASSERT_EQ(world.sdk()->GetActiveUsers().size(), 1u);

    auto answer = std::make_shared<LogoutAnswer>();
    world.sdk()->LogoutAndClearData(kAda, answer);
    ASSERT_TRUE(runMainUntil([&] { return answer->calls.load() > 0; }));
    drainMain();
    EXPECT_EQ(answer->code.load(), 0);
    EXPECT_EQ(answer->calls.load(), 1);
    EXPECT_FALSE(wan::SDKContext::sharedInstance()->HasDataContext(kAda));

    ASSERT_TRUE(world.signIn(kAda));
    auto user = wan::SDKContext::sharedInstance()->GetContext(kAda);
    EXPECT_EQ(tableNames(user), tables);
    EXPECT_EQ(storedAccounts(user).size(), 1u);
}

TEST_F(AccountLifecycle, ALogoutWhoseDataCouldNotBeClearedIsNotAnsweredAsDone) {
    ASSERT_TRUE(world.signIn(kAda));
    // The address's database stands for one whose tables cannot be dropped.
    auto sdkContext = wan::SDKContext::sharedInstance();
    auto real = sdkContext->GetContext(kAda);
    sdkContext->RemoveDataContext(kAda);
    sdkContext->SetDataContext(kAda, std::make_shared<gem::Context>());

    auto answer = std::make_shared<LogoutAnswer>();
    world.sdk()->LogoutAndClearData(kAda, answer);
    ASSERT_TRUE(runMainUntil([&] { return answer->calls.load() > 0; }));
    drainMain();
    EXPECT_EQ(answer->calls.load(), 1);
    EXPECT_NE(answer->code.load(), 0);
    flushWrites(real);
}

TEST_F(AccountLifecycle, AUserDatabaseThatCannotBeSetUpFailsTheStartUpSetUpWithItsCode) {
    ASSERT_TRUE(world.signIn(kAda));
    const std::string path = world.module()->UserDatabasePath(kAda);
    world.Stop();
    wan::InstallationKeyCallback key(world.keyChain, world.folder.file("db"));
    writeUserDatabaseThatCannotBeSetUp(path, key.call(0));
    world.sdk()->Load();
    world.Start();
    auto observer = std::make_shared<RecordingObserver>();
    world.module()->AddAccountDBObserver(observer);

    auto answer = setUpUsers();
    EXPECT_EQ(answer->calls, 1);
    EXPECT_EQ(answer->code, 300);
    EXPECT_FALSE(wan::SDKContext::sharedInstance()->HasDataContext(kAda));
    EXPECT_EQ(world.module()->UserDatabasePath(kAda), "");
    EXPECT_TRUE(observer->events.empty()) << "the kits were told of an unusable database";
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(filesMovedAside(path), 0u);
}

TEST_F(AccountLifecycle, AModuleMadeBeforeStartUpLoadsTheStoredAccountsOnceTheDatabaseOpens) {
    ASSERT_TRUE(world.signIn(kAda));
    world.Stop();
    // As in a new process: no account database is open before start-up.
    bool created = false;
    wan::SDKContext::sharedInstance()->InitializeRootContext(world.folder.file("none"), nullptr, created);
    ASSERT_FALSE(world.accountDatabase());

    world.sdk()->Load();
    auto early = world.entrance()->GetAccountModule();
    ASSERT_TRUE(early);
    world.Start();
    EXPECT_EQ(world.module(), early);
    EXPECT_EQ(setUpUsers()->code, 0);
    const auto accounts = world.module()->getAllAccounts();
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(accounts[0]->email(), kAda);
    EXPECT_TRUE(wan::SDKContext::sharedInstance()->HasDataContext(kAda));
}

TEST_F(AccountLifecycle, TheIntegrityCheckRunsOffMainAndTheSetUpEndsAsBefore) {
    ASSERT_TRUE(world.signIn(kAda));
    world.Restart();
    auto observer = std::make_shared<RecordingObserver>();
    world.module()->AddLoginObserver(observer);
    world.module()->AddAccountDBObserver(observer);
    auto answer = std::make_shared<Answer>();
    world.module()->SetupUserData(answer);
    // The call came back with the check still to report: main was not held
    // while the file was read, and nothing is opened before it reports.
    EXPECT_FALSE(wan::SDKContext::sharedInstance()->HasDataContext(kAda));
    EXPECT_EQ(answer->calls, 0);
    ASSERT_TRUE(runMainUntil([&] { return answer->calls > 0; }));
    drainMain();
    EXPECT_EQ(answer->code, 0);
    EXPECT_TRUE(wan::SDKContext::sharedInstance()->HasDataContext(kAda));
    EXPECT_EQ(observer->events, (std::vector<std::string>{std::string("ready:") + kAda, std::string("load:") + kAda}));
}

TEST_F(AccountLifecycle, UnloadingTheSdkWaitsForTheJobsStillQueuedOnTheDatabases) {
    ASSERT_TRUE(world.signIn(kAda));
    auto ran = std::make_shared<std::atomic<int>>(0);
    for (const auto& database : {wan::SDKContext::sharedInstance()->GetContext(kAda), world.accountDatabase()}) {
        ASSERT_TRUE(database);
        // Long enough that an unload which does not wait returns first; the
        // later jobs still wait on their way to the write queue meanwhile.
        for (int job = 0; job < 3; ++job) {
            database->executeReadWrite([ran](const std::shared_ptr<gem::ReadWriteConnection>&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                ++*ran;
            });
        }
    }
    world.sdk()->Unload();
    EXPECT_EQ(ran->load(), 6);
    world.sdk()->Load();
}

class InMemory : public ::testing::Test {
protected:
    void SetUp() override {
        world.databaseFolder = ":memory:";
        world.seed(kAda);
        world.Start();
    }
    AccountWorld world;
};

TEST_F(InMemory, AccountsAndUserDatabasesLiveInMemoryWithoutTouchingTheFileSystem) {
    ASSERT_TRUE(world.signIn(kAda));
    EXPECT_TRUE(wan::SDKContext::sharedInstance()->GetContext(kAda));
    EXPECT_EQ(world.module()->UserDatabasePath(kAda), "");
    EXPECT_FALSE(fs::exists(world.folder.file("db")));
    EXPECT_FALSE(fs::exists(":memory:"));
}

}  // namespace
}  // namespace quenrak::test
