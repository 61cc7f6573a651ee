// The folder module: the order of what a successful refresh tells, the
// folder-by-type cache, the failures without an agent, the reads and live
// lists over the account's database, the reorder and the space folder sync
// against the local test service.
#include <gtest/gtest.h>

#include "space.h"
#include "src/mail_common/folder/folder_agent_provider.h"
#include "src/mail_common/folder/folder_module.h"
#include "src/mail_common/folder/folder_tasks.h"
#include "src/mail_common/push/auto_syncer.h"
#include "tests/src/mail_common/folder/folder_module_world.h"
#include "tests/support/capture_logger.h"

namespace {

using foldertest::runMainUntil;
using Error = std::shared_ptr<zorvel_gen::Error>;
using namespace std::chrono_literals;

// Cancelling here just sets a flag. Nothing the agent was asked to do stops because of it, so a
// test can still end a cancelled call with either callback.
class CancelHandle final : public zorvel_gen::ICancel {
public:
    void cancel() override { canceled = true; }
    bool isCancel() override { return canceled; }
    bool canceled = false;
};

// An agent whose operations wait for the test to end them.
class ScriptedAgent final : public wan::FolderSyncAgent {
public:
    // Keeps the operation as text next to both callbacks, so a test first checks what the module
    // asked for and later picks the outcome by calling success() or failure(error). Until then the
    // operation stays open.
    struct Call {
        std::string operation;
        wan::FolderAgentSuccess success;
        wan::FolderAgentFailure failure;
    };
    std::shared_ptr<zorvel_gen::ICancel> RefreshFolders(wan::FolderAgentSuccess ok, wan::FolderAgentFailure fail) override {
        return record("refresh", std::move(ok), std::move(fail));
    }
    // The parent folder is left unnamed and does not enter the text: "create X 2" reads the same
    // with or without a parent. A test that cares about the parent has to record it separately.
    std::shared_ptr<zorvel_gen::ICancel> CreateFolder(const std::string& name, int32_t kind,
                                                      const std::shared_ptr<wan::Folder>&, wan::FolderAgentSuccess ok,
                                                      wan::FolderAgentFailure fail) override {
        return record("create " + name + " " + std::to_string(kind), std::move(ok), std::move(fail));
    }
    // The folder is dereferenced for its id, here and in DeleteFolder, so a test must pass a real
    // one when the scripted agent is registered.
    std::shared_ptr<zorvel_gen::ICancel> RenameFolder(const std::shared_ptr<wan::Folder>& folder,
                                                      const std::string& name, wan::FolderAgentSuccess ok,
                                                      wan::FolderAgentFailure fail) override {
        return record("rename " + folder->folderID() + " " + name, std::move(ok), std::move(fail));
    }
    std::shared_ptr<zorvel_gen::ICancel> DeleteFolder(const std::shared_ptr<wan::Folder>& folder,
                                                      wan::FolderAgentSuccess ok, wan::FolderAgentFailure fail) override {
        return record("delete " + folder->folderID(), std::move(ok), std::move(fail));
    }
    std::vector<Call> calls;
    // Every call returns this one handle. Pointer equality therefore shows that the module passes
    // the agent's handle through unchanged, but it cannot tell which call a handle belongs to.
    std::shared_ptr<CancelHandle> handle = std::make_shared<CancelHandle>();

private:
    // Stores the call and returns without running either callback, so anything the module reports
    // before the test ends the call comes from the module itself.
    std::shared_ptr<zorvel_gen::ICancel> record(std::string operation, wan::FolderAgentSuccess ok,
                                                wan::FolderAgentFailure fail) {
        calls.push_back({std::move(operation), std::move(ok), std::move(fail)});
        return handle;
    }
};

// Gives out the same agent for whatever account is asked about, which is how the fixture's `agent`
// sees the calls the module makes.
class ScriptedFactory final : public wan::FolderSyncAgentFactory {
public:
    explicit ScriptedFactory(std::shared_ptr<ScriptedAgent> agent) : agent_(std::move(agent)) {}
    std::shared_ptr<wan::FolderSyncAgent> CreateAgent(const std::shared_ptr<wan::Account>&) override { return agent_; }

private:
    std::shared_ptr<ScriptedAgent> agent_;
};

// Writes what it hears into a log owned by the test. The pointer is raw, so the log must outlive
// the listener. The loaded event leaves no entry, while a sync begin would show up as "begin" and
// break the exact log comparisons.
class FolderModuleListener final : public wan::IFolderListener {
public:
    explicit FolderModuleListener(std::vector<std::string>* log) : log_(log) {}
    void OnFoldersSyncBegin(const std::shared_ptr<wan::Account>&) override { log_->push_back("begin"); }
    void OnFoldersSyncComplete(const std::shared_ptr<wan::Account>& account) override {
        log_->push_back("listener " + account->email());
    }
    void OnFoldersLoaded(const std::shared_ptr<wan::Account>&, const std::vector<std::shared_ptr<wan::Folder>>&) override {}

private:
    std::vector<std::string>* log_;
};

class FolderModuleTest : public ::testing::Test {
protected:
    // `world` is already built when this runs, so the SDK has started and the root holds a
    // provider. A failed ASSERT here keeps the test body from running with null pointers.
    void SetUp() override {
        module = wan::FolderModule::GetInstance();
        ASSERT_TRUE(module) << "the common factory did not make the module";
        provider = std::dynamic_pointer_cast<wan::FolderSyncAgentProvider>(
            world.world.root()->Get(wan::kRootSlotFolderSyncAgentProvider));
        ASSERT_TRUE(provider);
    }
    // The key 0 is the protocol of the test account; the log text checked in the test without an
    // agent names the same number.
    void useScriptedAgent() { provider->Register(0, std::make_shared<ScriptedFactory>(agent)); }
    // Puts an empty provider into the root in place of the one SetUp fetched. The member
    // `provider` still points at the old one, so calling useScriptedAgent() after this would
    // register the factory where the module no longer looks.
    void withoutAgents() {
        world.world.root()->Set(std::make_shared<wan::FolderSyncAgentProvider>());
    }
    // Keeps the order of the input and writes a null entry as "<null>", so a read that found
    // nothing appears as a readable mismatch instead of a crash.
    std::vector<std::string> ids(const std::vector<std::shared_ptr<wan::Folder>>& folders) {
        std::vector<std::string> out;
        for (const auto& f : folders) out.push_back(f ? f->folderID() : "<null>");
        return out;
    }

    // Declared first so that it is built before the other members and destroyed after them: the
    // fixture lets go of the module, provider and agent while the world still stands.
    foldertest::FolderWorld world;
    std::shared_ptr<wan::FolderModule> module;
    std::shared_ptr<wan::FolderSyncAgentProvider> provider;
    std::shared_ptr<ScriptedAgent> agent = std::make_shared<ScriptedAgent>();
};

TEST_F(FolderModuleTest, ARefreshTellsListenersThenTheNoticeThenTheCaller) {
    useScriptedAgent();
    std::vector<std::string> log;
    auto listener = std::make_shared<FolderModuleListener>(&log);
    // This listener is added and then released before the refresh. If the module kept its
    // listeners alive, the log below would hold two "listener" entries instead of one.
    auto gone = std::make_shared<FolderModuleListener>(&log);
    module->AddFolderListener(gone);
    module->AddFolderListener(listener);
    gone.reset();
    auto registration = wan::NotificationCenter::defaultCenter()->addObserver(
        wan::FolderModule::kFolderUnreadCountChanged, [&](const std::shared_ptr<wan::Notification>& n) {
            log.push_back("notice" + std::string(n->userInfo.empty() ? " {}" : " with data"));
        });

    world.stored("12", 8);
    auto cached = module->getFolderWithType(world.account, 8);
    ASSERT_TRUE(cached);
    // The same pointer twice means the second call was answered from the cache and did not build a
    // new folder from the row.
    EXPECT_EQ(module->getFolderWithType(world.account, 8), cached);

    auto handle = module->refreshAllFolders(world.account, [&] { log.push_back("success"); },
                                            [&](const Error&) { log.push_back("failure"); });
    EXPECT_EQ(handle, agent->handle);
    ASSERT_EQ(agent->calls.size(), 1u);
    // Starting a refresh tells nobody anything, not even OnFoldersSyncBegin. The log fills once
    // the agent reports its result.
    EXPECT_TRUE(log.empty());
    agent->calls[0].success();
    // The order matters to callers: by the time their success callback runs, listeners and notice
    // observers have already been told. The notice carries no data, so an observer has to read the
    // counts itself.
    EXPECT_EQ(log, (std::vector<std::string>{"listener ada@example.com", "notice {}", "success"}));
    // The observer writes to this test's `log` by reference, and the centre is reached through
    // defaultCenter(), so the registration must be gone before `log` is.
    wan::NotificationCenter::defaultCenter()->removeObserver(registration);

    // The account's cached folders are read again after the refresh.
    auto again = module->getFolderWithType(world.account, 8);
    ASSERT_TRUE(again);
    // `cached` is still held here, so a new folder cannot land at its address. Different pointers
    // thus prove that the success emptied the cached entry and the row was read a second time.
    EXPECT_NE(again, cached);
    EXPECT_EQ(again->folderID(), "12");

    // A failed refresh passes the agent's error on and tells nobody else.
    log.clear();
    Error seen;
    module->refreshAllFolders(world.account, [&] { log.push_back("success"); }, [&](const Error& e) { seen = e; });
    agent->calls[1].failure(std::make_shared<wan::Error>(6, "offline", false));
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->error_code(), 6);
    EXPECT_TRUE(log.empty());
    // A failure leaves the cache alone: the very object read after the successful refresh is still
    // the answer.
    EXPECT_EQ(module->getFolderWithType(world.account, 8), again);
}

TEST_F(FolderModuleTest, FolderByTypeCachesOnlyFoundFolders) {
    // Asked before the row exists, so the miss comes first. Were the null remembered, the lookup
    // after the insert would still find nothing.
    EXPECT_EQ(module->getFolderWithType(world.account, 5), nullptr);
    world.stored("trash", 5);
    auto trash = module->getFolderWithType(world.account, 5);  // read again: nothing was cached
    ASSERT_TRUE(trash);
    // Changes the row by plain SQL, with no refresh to tell the module. A fresh read would now
    // give "Bin", so the name "trash" below can only come from the cached object.
    world.exec("UPDATE Folder SET name = 'Bin' WHERE folderID = 'trash'");
    EXPECT_EQ(module->getFolderWithType(world.account, 5), trash);
    EXPECT_EQ(module->getFolderWithType(world.account, 5)->name(), "trash");
    // An account with no user behind it and a null account both give null, although type 5 is
    // cached for the signed-in account. The cache does not leak from one account to another.
    EXPECT_EQ(module->getFolderWithType(quenrak::test::makeAccount("nobody@example.com"), 5), nullptr);
    EXPECT_EQ(module->getFolderWithType(nullptr, 5), nullptr);
}

// A sign-out releases the user; the rows of the next login (here a trash
// folder stored again, under a new row id) are the ones answered.
TEST_F(FolderModuleTest, AReleasedUserLeavesNoFolderCachedByType) {
    world.stored("trash", 5);
    auto before = module->getFolderWithType(world.account, 5);
    ASSERT_TRUE(before);
    // Removing the user is what has to drop the cached trash folder; no refresh happens in this
    // test. The main loop is drained before the row is replaced.
    world.world.root()->userCache()->RemoveUser(world.account->email());
    foldertest::drainMain();
    world.exec("DELETE FROM Folder WHERE folderID = 'trash'");
    auto again = world.stored("trash", 5);
    // A precondition of the last check: with equal row ids it could not tell the stale cached
    // folder from the newly stored one.
    ASSERT_NE(again->rid(), before->rid());
    auto after = module->getFolderWithType(world.account, 5);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->rid(), again->rid());
}

TEST_F(FolderModuleTest, WithoutAnAgentEveryOperationFailsOnce) {
    withoutAgents();
    quenrak::test::ScopedCaptureLogger logs;
    std::vector<int64_t> codes;
    int successes = 0;
    // A null error is recorded as 0, so it would appear as a wrong code in the comparison instead
    // of crashing the callback.
    auto fail = [&](const Error& e) { codes.push_back(e ? e->error_code() : 0); };
    auto ok = [&] { successes++; };
    auto folder = world.stored("12", 8);
    EXPECT_EQ(module->refreshAllFolders(world.account, ok, fail), nullptr);
    module->createFolder(world.account, "X", 0, nullptr, ok, fail);
    module->renameFolder(world.account, folder, "Y", ok, fail);
    module->deleteFolder(world.account, folder, ok, fail);
    // Runs queued main loop work before counting, so a failure delivered late, or delivered a
    // second time, is included.
    foldertest::drainMain();
    EXPECT_EQ(successes, 0);
    // Four operations, four equal codes. The exact vector also catches doubled failures, since a
    // second call from one operation would make five entries.
    EXPECT_EQ(codes, (std::vector<int64_t>(4, wan::FolderModule::kNoAgentErrorCode)));
    // Captured log lines are flushed before they are searched; otherwise the message might not
    // have arrived yet.
    quenrak::test::CaptureLogger::flush();
    EXPECT_TRUE(logs->contains("sync agent not found for protocol(0)"));
    // Without callbacks nothing breaks.
    EXPECT_EQ(module->refreshAllFolders(world.account, nullptr, nullptr), nullptr);
}

TEST_F(FolderModuleTest, OperationsGoToTheAgentWithTheCallersCallbacks) {
    useScriptedAgent();
    auto folder = world.stored("12", 8);
    int successes = 0;
    std::vector<int64_t> codes;
    // Each operation gets just the callback its outcome will use and null for the other. The three
    // calls stay open together and are ended one by one further down.
    module->createFolder(world.account, "X", 2, folder, [&] { successes++; }, nullptr);
    module->renameFolder(world.account, folder, "Y", nullptr, [&](const Error& e) { codes.push_back(e->error_code()); });
    module->deleteFolder(world.account, folder, [&] { successes++; }, nullptr);
    ASSERT_EQ(agent->calls.size(), 3u);
    EXPECT_EQ(agent->calls[0].operation, "create X 2");
    EXPECT_EQ(agent->calls[1].operation, "rename 12 Y");
    EXPECT_EQ(agent->calls[2].operation, "delete 12");
    // Ending the calls in turn shows that callbacks are not mixed up: create and delete each add
    // one success, and the 409 given to the rename arrives in the rename's failure callback.
    agent->calls[0].success();
    agent->calls[1].failure(std::make_shared<wan::Error>(409, "exists", false));
    agent->calls[2].success();
    EXPECT_EQ(successes, 2);
    EXPECT_EQ(codes, (std::vector<int64_t>{409}));
}

TEST_F(FolderModuleTest, ReadsAnswerFromTheAccountsDatabase) {
    // One row for each type the reads must tell apart. "shared-cal" (203) goes in before "cal"
    // (200), so the calendar check below, which expects "cal" first, cannot pass by insertion
    // order.
    for (const auto& [id, type] : std::vector<std::pair<std::string, int32_t>>{
             {"inbox", 0}, {"user", 8}, {"unread", 11}, {"contacts", 100}, {"mine", 104}, {"profile", 103},
             {"shared-cal", 203}, {"cal", 200}, {"notes", 600}}) {
        world.stored(id, type);
    }
    const auto a = world.account;
    std::set<std::string> mail;
    for (const auto& f : module->mailFolders(a)) mail.insert(f->folderID());
    EXPECT_EQ(mail, (std::set<std::string>{"inbox", "user"}));  // not the unread folder
    // Compared as a set, as are the mail, type-list and id-list reads, because this test does not
    // pin their order. The calendar read is compared as a vector, so its order does count.
    auto contacts = ids(module->contactFolders(a));
    EXPECT_EQ(std::set<std::string>(contacts.begin(), contacts.end()),
              (std::set<std::string>{"contacts", "mine", "profile"}));
    EXPECT_EQ(ids(module->calendarFolders(a)), (std::vector<std::string>{"cal", "shared-cal"}));
    EXPECT_EQ(ids({module->readFolder(a, "mine")}), (std::vector<std::string>{"mine"}));
    EXPECT_EQ(module->readFolder(a, "missing"), nullptr);
    EXPECT_EQ(ids(module->foldersWithType(a, 8)), (std::vector<std::string>{"user"}));
    auto typed = ids(module->foldersWithTypes(a, {0, 600}));
    EXPECT_EQ(std::set<std::string>(typed.begin(), typed.end()), (std::set<std::string>{"inbox", "notes"}));
    // An id without a row is left out of the result. Three ids are asked for and two folders come
    // back, with no null in the gap.
    auto byId = ids(module->foldersWithFolderIds(a, {"cal", "user", "missing"}));
    EXPECT_EQ(std::set<std::string>(byId.begin(), byId.end()), (std::set<std::string>{"cal", "user"}));
    EXPECT_EQ(ids({module->folderWithFolderIdAndType(a, "cal", 200)}), (std::vector<std::string>{"cal"}));
    // Id and type must both match: "cal" exists, but with type 200, so asking for it as 203 gives
    // null.
    EXPECT_EQ(module->folderWithFolderIdAndType(a, "cal", 203), nullptr);
    auto inbox = module->readFolder(a, "inbox");
    ASSERT_TRUE(inbox);
    EXPECT_EQ(ids({module->folderWithFolderRid(a, static_cast<int64_t>(inbox->rid()))}),
              (std::vector<std::string>{"inbox"}));
    EXPECT_EQ(module->folderWithFolderRid(a, 999999), nullptr);

    // An account without a database reads nothing.
    auto stranger = quenrak::test::makeAccount("nobody@example.com");
    EXPECT_TRUE(module->mailFolders(stranger).empty());
    EXPECT_TRUE(module->calendarFolders(stranger).empty());
    EXPECT_EQ(module->readFolder(stranger, "inbox"), nullptr);
}

TEST_F(FolderModuleTest, LiveListsShowTheirFoldersInTheirOrder) {
    // Stored as user, inbox, unread with orders 2, 1, 3. The list must show inbox, user, unread,
    // which is the calculated order and not the order of storing.
    world.stored("user", 8, [](wan::MutableFolder& r) { r.setCalculatedOrder(2); });
    world.stored("inbox", 0, [](wan::MutableFolder& r) { r.setCalculatedOrder(1); });
    world.stored("unread", 11, [](wan::MutableFolder& r) { r.setCalculatedOrder(3); });
    world.stored("cal", 200);
    world.stored("shared-cal", 203);
    world.stored("shared-cal-2", 203);
    world.stored("contacts", 100);
    world.stored("mine", 104);
    world.stored("profile", 103);

    auto mail = module->mailFolderModel(world.account);
    auto calendar = module->calendarFolderModel(world.account);
    auto contacts = module->contactFolderModel(world.account);
    // The lists fill while the main loop runs, so the test waits for their final sizes before
    // indexing rows. Mail counts three because the live list includes the unread folder, which
    // mailFolders() leaves out. Contacts counts two of the three stored, whereas contactFolders()
    // returns all three types.
    ASSERT_TRUE(runMainUntil([&] {
        return mail->numberOfObjects() == 3 && calendar->numberOfObjects() == 3 && contacts->numberOfObjects() == 2;
    }));
    auto idAt = [](const std::shared_ptr<zorvel_gen::FolderModule::FolderModel>& m, uint32_t section, uint32_t row) {
        auto folder = std::dynamic_pointer_cast<wan::Folder>(m->objectAtACDIP(makeACDIP(section, row)).objectValue());
        return folder ? folder->folderID() : "<none>";
    };
    EXPECT_EQ(idAt(mail, 0, 0), "inbox");
    EXPECT_EQ(idAt(mail, 0, 1), "user");
    EXPECT_EQ(idAt(mail, 0, 2), "unread");
    ASSERT_EQ(calendar->numberOfSections(), 2u);  // one per type
    EXPECT_EQ(calendar->numberOfRowsInSection(0), 1u);
    EXPECT_EQ(idAt(calendar, 0, 0), "cal");
    // Two of the three calendar folders share type 203 and so share the second section, while the
    // single folder of type 200 has the first.
    EXPECT_EQ(calendar->numberOfRowsInSection(1), 2u);
}

TEST_F(FolderModuleTest, LastVisitDatesArePostedForMailFoldersOnly) {
    foldertest::NoticeLog notices({wan::FolderModule::kFolderLastVisitUpdated});
    // These rows are built but not stored; the call works from the folder object it is given.
    // Among the refused types are 3, the drafts folder, and 11, the unread folder, so appearing in
    // the mail list is not enough to earn a notice.
    for (int32_t type : {3, 11, 2, 100}) module->updateLastVisitDate(world.account, world.row("x", type), 5);
    module->updateLastVisitDate(world.account, nullptr, 5);
    EXPECT_EQ(notices.count(wan::FolderModule::kFolderLastVisitUpdated), 0u);
    auto inbox = world.row("inbox", 0);
    module->updateLastVisitDate(world.account, inbox, 1700000000);
    ASSERT_EQ(notices.count(wan::FolderModule::kFolderLastVisitUpdated), 1u);
    // Taken as a copy because all() returns a temporary vector; a reference into it would dangle
    // after this line.
    const auto info = notices.all()[0].userInfo;
    EXPECT_EQ(info.at("rid").longLong_value(), static_cast<int64_t>(inbox->rid()));
    EXPECT_EQ(info.at("lastVisited").longLong_value(), 1700000000);
}

TEST_F(FolderModuleTest, AReorderThatSucceedsRefreshesTheFolderList) {
    useScriptedAgent();
    // The service needs both folders to carry out the reorder. Its type numbers are not the local
    // ones: the folder sent as 12 here is stored locally as 8 below.
    world.service().state().with([](quenrak::testservice::StateData& d) {
        d.folders.put(synctest::kEmail, {{"folderId", "20"}, {"type", 12}, {"name", "A"}});
        return d.folders.put(synctest::kEmail, {{"folderId", "30"}, {"type", 12}, {"name", "B"}});
    });
    auto moved = world.stored("30", 8);
    module->changeFolderOrder(world.account, moved, "20", "");
    // The refresh follows the service's answer and not the call itself, so the main loop has to
    // run until the agent hears of it.
    ASSERT_TRUE(runMainUntil([&] { return !agent->calls.empty(); }));
    EXPECT_EQ(agent->calls[0].operation, "refresh");

    // An unknown folder fails on the service: no refresh follows.
    module->changeFolderOrder(world.account, world.stored("404", 8), "", "");
    // The condition is never true, so this runs for the whole 500 ms and gives an unwanted refresh
    // time to appear. The result is ignored because running out of time is expected.
    runMainUntil([] { return false; }, 500ms);
    EXPECT_EQ(agent->calls.size(), 1u);
}

TEST_F(FolderModuleTest, AMoveIntoTheFolderItselfOrAFolderInsideItIsRefusedBeforeAnythingIsSent) {
    useScriptedAgent();
    // "20" holds "30", which holds "40"; "50" stands apart.
    world.service().state().with([](quenrak::testservice::StateData& d) {
        d.folders.put(synctest::kEmail, {{"folderId", "20"}, {"type", 12}, {"name", "A"}});
        return d.folders.put(synctest::kEmail, {{"folderId", "50"}, {"type", 12}, {"name", "E"}});
    });
    auto top = world.stored("20", 8);
    world.stored("30", 8, [](wan::MutableFolder& f) { f.setParentID("20"); });
    world.stored("40", 8, [](wan::MutableFolder& f) { f.setParentID("30"); });
    world.stored("50", 8);
    const std::string path = "quenrak/openapi/navigate/changeFolderOrder.txt";
    // Three depths: the folder itself, its direct child, and "40", which is found to be inside
    // "20" only by going up through "30". A check of the direct parent alone would let the last
    // one pass.
    for (const char* under : {"20", "30", "40"}) {
        SCOPED_TRACE(under);
        module->changeFolderOrder(world.account, top, "", under);
    }
    runMainUntil([] { return false; }, 300ms);
    EXPECT_TRUE(world.service().requestsTo("webmail", path).empty());
    EXPECT_TRUE(agent->calls.empty());

    // A move elsewhere goes on as before.
    module->changeFolderOrder(world.account, top, "", "50");
    ASSERT_TRUE(runMainUntil([&] { return !agent->calls.empty(); }));
    // The count covers the whole test, so exactly one request also shows that none of the three
    // refused moves was sent late.
    EXPECT_EQ(world.service().requestsTo("webmail", path).size(), 1u);
}

TEST_F(FolderModuleTest, ASpaceOfTheBusinessTypeSyncsItsFolders) {
    std::shared_ptr<wan::MutableSpace> space;
    // The write is waited for, so the row exists and `space` is set before the sync looks for it.
    // The row id is used later to check which space the folder was tied to.
    world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        space = std::make_shared<wan::MutableSpace>(world.database);
        space->setSpaceID("7");
        space->setBizType("A/NOTE");
        EXPECT_TRUE(space->insertObject(c));
    });
    world.items([](quenrak::testservice::ItemStore& s) {
        return s.putSpaceFolder(synctest::kEmail, "7", "n1", {{"name", "Notes"}, {"type", 12}, {"itemsTotal", 4}});
    });
    int successes = 0;
    std::vector<int64_t> codes;
    // The short name "NOTE" has to lead to the row stored under "A/NOTE", the key MakeSpaceBizType
    // gives for an empty owner.
    module->refreshFoldersForBizType(world.account, "NOTE", [&] { successes++; },
                                     [&](const Error& e) { codes.push_back(e->error_code()); });
    // Waits for either callback, so a failing sync ends the wait at once and its code is printed
    // by the next check.
    ASSERT_TRUE(runMainUntil([&] { return successes + codes.size() > 0; }));
    EXPECT_EQ(successes, 1) << (codes.empty() ? 0 : codes[0]);
    // The service gives the folder type 12, yet it is stored as 600: a folder that comes from this
    // space takes a local type of its own instead of the mail type that 12 leads to elsewhere.
    auto notes = module->foldersWithType(world.account, 600);
    ASSERT_EQ(ids(notes), (std::vector<std::string>{"n1"}));
    EXPECT_EQ(notes[0]->spaceRID(), space->rid());

    // The space's stored key names it as well.
    module->refreshFoldersForBizType(world.account, "A/NOTE", [&] { successes++; },
                                     [&](const Error& e) { codes.push_back(e->error_code()); });
    // One success is already counted, so the sum has to pass 1. Comparing with 0 would return
    // before the second sync had finished.
    ASSERT_TRUE(runMainUntil([&] { return successes + codes.size() > 1; }));
    EXPECT_EQ(successes, 2);

    // A business type without a Space row fails as the space sync does.
    module->refreshFoldersForBizType(world.account, "X", [&] { successes++; },
                                     [&](const Error& e) { codes.push_back(e->error_code()); });
    // Waits on `codes` alone, because `successes` is already 2 and a sum over both would have to
    // be compared with 2.
    ASSERT_TRUE(runMainUntil([&] { return !codes.empty(); }));
    EXPECT_EQ(codes, (std::vector<int64_t>{wan::FolderModule::kNoSpaceErrorCode}));
    EXPECT_EQ(successes, 2);
}

TEST_F(FolderModuleTest, AFolderListPushRefreshesThroughTheModule) {
    useScriptedAgent();
    std::vector<std::string> log;
    auto listener = std::make_shared<FolderModuleListener>(&log);
    module->AddFolderListener(listener);
    auto syncer = std::make_shared<wan::AutoSyncer>(synctest::kEmail, nullptr, nullptr);
    // A push names the account by its master address, which a signed-in
    // account has.
    auto named = world.account->mutableCopy();
    named->setMasterAccount(synctest::kEmail);
    world.world.module->signedIn[synctest::kEmail] = named;
    const json11::Json push = json11::Json::object{{"type", "802"}, {"email", synctest::kEmail}};

    syncer->OnReceiveNotification(push);
    // Checked without running the main loop: the push reaches the agent before
    // OnReceiveNotification() returns.
    ASSERT_EQ(agent->calls.size(), 1u);
    EXPECT_EQ(agent->calls[0].operation, "refresh");
    agent->calls[0].success();
    EXPECT_EQ(log, (std::vector<std::string>{"listener ada@example.com"}));

    // A failed refresh tells no listener; without an agent the push is
    // answered at once and nothing waits.
    syncer->OnReceiveNotification(push);
    ASSERT_EQ(agent->calls.size(), 2u);
    agent->calls[1].failure(std::make_shared<wan::Error>(6, "offline", false));
    // Replaces the provider while the syncer lives on. The third push therefore finds no agent,
    // and the scripted one stays at two calls.
    withoutAgents();
    syncer->OnReceiveNotification(push);
    EXPECT_EQ(agent->calls.size(), 2u);
    EXPECT_EQ(log.size(), 1u);
    // The syncer is released first and the main loop drained after it, while the world still
    // stands, so no queued work is left for the fixture's teardown.
    syncer.reset();
    foldertest::drainMain();
}

}  // namespace
