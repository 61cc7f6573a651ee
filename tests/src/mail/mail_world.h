// A world for the mail kit's tests: the SDK started over the local test
// service with the mail-common kit and the mail kit's factory, whose later
// layers are stand-ins (a mail module that records its calls and answers
// them, a global service that records the increments it gets) beside the
// real "tag" sync entity, one signed-in account whose user database holds
// the mail tables, its local folders and flag tags, and mail folders both here and on the service
// (inbox "1", drafts "2", sent "3", trash "4", user folder "5").
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util/singleton.h"
#include "driver/event/notification_center.h"
#include "driver/platform/platform_imp_holder.h"
#include "gem/sql_query.h"
#include "src/mail/codec/mail_sync_entity.h"
#include "src/mail/folder/mail_folder_sync_entity.h"
#include "src/mail/service/mail_kit_seams.h"
#include "src/mail/service/mail_persistent_service.h"
#include "src/mail/service/mail_service_factory.h"
#include "src/mail/session/session_manager.h"
#include "src/mail/tag/tag_sync_entity.h"
#include "src/mail_common/folder/folder_data_trigger.h"
#include "src/mail_common/root/common_biz_factory.h"
#include "src/mail_common/sync/sync_registry.h"
#include "src/mail_common/sync/sync_service_v1.h"
#include "driver/queue/cancel_items.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/mail_common/tables/folder_lookup.h"
#include "src/skeleton/registry/service_manager.h"
#include "tests/src/skeleton/skeleton_test_support.h"

namespace mailworld {

namespace testservice = quenrak::testservice;
using nlohmann::json;
using quenrak::test::runMainUntil;

// The one account of a world. The same address keys the SDK context, the service's account, the
// RPC client and the sync service, and serverMail repeats it as the recipient, so a change here
// has to be made there too.
inline constexpr const char* kEmail = "mia@example.com";
// Handed both to the service and to the RPC client, so the requests of this account carry the
// token that the service was told of.
inline constexpr const char* kToken = "token-mia@example.com";

// One folder of the mailbox. The id goes to both the service and the local row; the type and the
// name go into the local row alone.
struct FolderSpec {
    const char* folderId;
    int32_t localType;
    const char* name;
};
// The ids "3" and "2" are written again in the constructor's setSendFolders call, so the sent and
// drafts entries cannot be renumbered here by themselves.
inline constexpr FolderSpec kFolders[] = {
    {"1", 0, "Inbox"}, {"2", 3, "Drafts"}, {"3", 4, "Sent"}, {"4", 5, "Trash"}, {"5", 8, "Projects"}};

// The mail module's stand-in: records each call (operation, row count,
// account) and answers it at once on "main" with the scripted outcome.
class StandInMailModule final : public wan::MailModuleApi {
public:
    // One recorded call. `rows` is taken from the size of `rids`, so both count null rows as well.
    struct Call {
        std::string op;
        size_t rows = 0;
        // A read state is kept as 1 or 0 and a missing target folder as 0. The searches and
        // loadMoreUnreadMails put their limit here, and calls with nothing to note leave 0.
        int64_t value = 0;  // flag, read state or target folder rid
        std::vector<int64_t> rids;
    };

    void RegisterEmlConvertServiceFactory(int32_t protocol,
                                          const std::shared_ptr<wan::EmlConvertServiceFactory>& factory) override {
        std::lock_guard<std::mutex> lock(mutex);
        emlFactories[protocol] = factory;
    }
    void setPushPolicy(int32_t policy) override { pushPolicy = policy; }
    void addSendStatusListener(const std::shared_ptr<zorvel_gen::MailSendStatusListener>& l) override {
        listeners.push_back(l);
    }
    void removeAllSendStatusListeners() override { listeners.clear(); }

    void changeFlagStatus(const wan::MailRows& m, zorvel_gen::FlagType f, const std::shared_ptr<wan::Account>&,
                          wan::MailSuccess s, wan::MailFailure e) override {
        record("changeFlagStatus", rids(m), static_cast<int64_t>(f), s, e);
    }
    void changeReadStatus(const wan::MailRows& m, bool read, const std::shared_ptr<wan::Account>&, wan::MailSuccess s,
                          wan::MailFailure e) override {
        record("changeReadStatus", rids(m), read, s, e);
    }
    // A null folder is recorded as rid 0 and still answered like any other call, so a test can see
    // that no target was passed.
    void moveMails(const wan::MailRows& m, const std::shared_ptr<wan::Folder>& folder,
                   const std::shared_ptr<wan::Account>&, wan::MailSuccess s, wan::MailFailure e) override {
        record("moveMails", rids(m), folder ? static_cast<int64_t>(folder->rid()) : 0, s, e);
    }
    void deleteMails(const wan::MailRows& m, const std::shared_ptr<wan::Account>&, wan::MailSuccess s,
                     wan::MailFailure e) override {
        record("deleteMails", rids(m), 0, s, e);
    }
    // The result is returned directly, so the call is logged with null callbacks and the job that
    // record posts does nothing. failCode has no effect here; localDeleteFails alone decides the
    // answer.
    bool localDeleteMails(const wan::MailRows& m, const std::shared_ptr<wan::Account>&) override {
        record("localDeleteMails", rids(m), 0, nullptr, nullptr);
        return !localDeleteFails;
    }
    void changeSessionsFlagStatus(const wan::SessionRows& r, zorvel_gen::FlagType f,
                                  const std::shared_ptr<wan::Account>&, wan::MailSuccess s, wan::MailFailure e) override {
        record("changeSessionsFlagStatus", rids(r), static_cast<int64_t>(f), s, e);
    }
    void changeSessionsReadStatus(const wan::SessionRows& r, bool read, const std::shared_ptr<wan::Account>&,
                                  wan::MailSuccess s, wan::MailFailure e) override {
        record("changeSessionsReadStatus", rids(r), read, s, e);
    }
    void moveSessions(const wan::SessionRows& r, const std::shared_ptr<wan::Folder>& folder,
                      const std::shared_ptr<wan::Account>&, wan::MailSuccess s, wan::MailFailure e) override {
        record("moveSessions", rids(r), folder ? static_cast<int64_t>(folder->rid()) : 0, s, e);
    }
    void deleteSessions(const wan::SessionRows& r, const std::shared_ptr<wan::Account>&, wan::MailSuccess s,
                        wan::MailFailure e) override {
        record("deleteSessions", rids(r), 0, s, e);
    }

    // No mail can be scripted for this one: the success callback is dropped and the failure comes
    // with code 404, whatever failCode says.
    std::shared_ptr<zorvel_gen::ICancel> loadMailDetailWithMailID(
        const std::string&, const std::shared_ptr<wan::Account>&, std::function<void(const std::shared_ptr<wan::Mail>&)>,
        wan::MailFailure failure) override {
        record("loadMailDetailWithMailID", {}, 0, nullptr, failure, true);
        // The handle is not tied to the answer already posted, so cancelling it does not hold that
        // answer back.
        return std::make_shared<wan::CancelItems>();
    }
    // Both callbacks also take the address, which record cannot pass on. The call is therefore
    // logged with null callbacks and answered by a job of its own, steered by failNext instead of
    // failCode.
    std::shared_ptr<zorvel_gen::ICancel> searchMailsBetweenWith(
        const std::string& address, const std::shared_ptr<wan::Account>&, int32_t, int32_t limit,
        std::function<void(const std::string&, const wan::MailRows&)> success,
        std::function<void(const std::string&, const wan::ErrorPtr&)> failure) override {
        record("searchMailsBetweenWith", {}, limit, nullptr, nullptr);
        // Rows and flag are copied at the time of the call, so a test that changes them afterwards
        // alters later answers and not the one already queued. The copies also keep the posted job
        // from reading this object.
        auto rows = betweenMails;
        const bool fail = failNext;
        wan::postToMain([=] {
            if (fail) {
                failure(address, std::make_shared<wan::Error>(500, "search failed", false));
            } else {
                success(address, rows);
            }
        });
        return std::make_shared<wan::CancelItems>();
    }
    // Works like searchMailsBetweenWith. maxCount is recorded but not applied: with three scripted
    // attendees and a maxCount of 2, all three come back.
    std::shared_ptr<zorvel_gen::ICancel> searchAttendees(
        const std::string&, const std::shared_ptr<wan::Account>&, int32_t maxCount,
        std::function<void(const std::vector<std::shared_ptr<wan::Attendee>>&)> success,
        wan::MailFailure failure) override {
        record("searchAttendees", {}, maxCount, nullptr, nullptr);
        auto found = attendees;
        const bool fail = failNext;
        wan::postToMain([=] {
            if (fail) {
                failure(std::make_shared<wan::Error>(500, "search failed", false));
            } else {
                success(found);
            }
        });
        return std::make_shared<wan::CancelItems>();
    }
    // Answers with an empty list whatever failNext and failCode are set to.
    void queryComposingMails(const std::shared_ptr<wan::Account>&, bool,
                             std::function<void(const wan::MailRows&)> done) override {
        record("queryComposingMails", {}, 0, nullptr, nullptr);
        wan::postToMain([done] { done({}); });
    }
    // The rid of the last mail is recorded, or an empty list when there is none, so `rows` is 1
    // when paging on from a mail and 0 for a first page. A success brings no mails; failCode
    // applies as usual.
    std::shared_ptr<zorvel_gen::ICancel> loadMoreUnreadMails(
        const std::shared_ptr<wan::Folder>&, const std::shared_ptr<wan::Mail>& last, int32_t length,
        const std::shared_ptr<wan::Account>&, std::function<void(const wan::MailRows&)> success,
        wan::MailFailure failure) override {
        record("loadMoreUnreadMails", last ? std::vector<int64_t>{static_cast<int64_t>(last->rid())} : std::vector<int64_t>{},
               length, [success] { success({}); }, failure);
        return std::make_shared<wan::CancelItems>();
    }
    // Fails with 404 like loadMailDetailWithMailID, and the success callback is dropped.
    std::shared_ptr<zorvel_gen::ICancel> importAttachmentEML(
        const std::shared_ptr<wan::Account>&, const std::string&, const std::string&, const std::string&,
        std::function<void(const std::shared_ptr<wan::Mail>&)>, wan::MailFailure failure) override {
        record("importAttachmentEML", {}, 0, nullptr, failure, true);
        return std::make_shared<wan::CancelItems>();
    }

    // Hands out a copy made under the lock, so the caller can walk it while further calls are
    // being recorded.
    std::vector<Call> calls() {
        std::lock_guard<std::mutex> lock(mutex);
        return calls_;
    }

    // Answers failures with this code from the next call on (0: success).
    std::atomic<int64_t> failCode{0};
    // Read by the two searches with their own answers. It is not reset by a call: once set, each
    // such search fails until the test clears it.
    std::atomic<bool> failNext{false};
    // The local delete rolls back (its rows stay).
    std::atomic<bool> localDeleteFails{false};
    // Starts at -1, which lets a test see whether a policy has been set at all.
    std::atomic<int32_t> pushPolicy{-1};
    std::vector<std::shared_ptr<zorvel_gen::MailSendStatusListener>> listeners;
    std::map<int32_t, std::shared_ptr<wan::EmlConvertServiceFactory>> emlFactories;
    // The rows that searchMailsBetweenWith gives on success; `attendees` below does the same for
    // searchAttendees.
    wan::MailRows betweenMails;
    std::vector<std::shared_ptr<wan::Attendee>> attendees;
    // Held inside this class around calls_ and emlFactories. It is public, so code that reads
    // emlFactories directly can take it as well.
    std::mutex mutex;

private:
    // Serves mail rows and session rows alike. A null row becomes 0 instead of being skipped,
    // which keeps count and order: a row with rid 7 followed by a null gives {7, 0}.
    template <class Rows>
    static std::vector<int64_t> rids(const Rows& rows) {
        std::vector<int64_t> out;
        for (const auto& row : rows) out.push_back(row ? static_cast<int64_t>(row->rid()) : 0);
        return out;
    }
    // Logs the call first and posts the answer afterwards, so a test that has received an answer
    // finds its call in calls(). The lock ends with the inner block and is not held while the
    // answer is posted.
    void record(const std::string& op, std::vector<int64_t> rowRids, int64_t value, wan::MailSuccess success,
                wan::MailFailure failure, bool fails = false) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // A braced list is evaluated from left to right, so the size is read before the vector
            // is moved out. Reordering the members of Call would have to keep that order.
            calls_.push_back({op, rowRids.size(), value, std::move(rowRids)});
        }
        // The code is settled at the time of the call, not when "main" gets to the answer. With
        // failCode at 500 an ordinary call fails with 500, while one recorded with `fails` set
        // gets 404.
        const int64_t code = fails ? 404 : failCode.load();
        // Captures the callbacks and the code but not this object, so the answer can still run
        // after the module has been replaced or destroyed.
        wan::postToMain([success, failure, code] {
            if (code != 0) {
                if (failure) failure(std::make_shared<wan::Error>(code, "stand-in failure", false));
            } else if (success) {
                success();
            }
        });
    }
    std::vector<Call> calls_;
};

// A callback that records every answer it gets (code and message).
class Answers final : public zorvel_gen::BaseErrorCallback {
public:
    // Takes the lock because the reading test and the answering code need not be on the same
    // thread. The third argument is not kept.
    void call(int64_t code, const std::string& message, const std::string&) override {
        std::lock_guard<std::mutex> lock(mutex_);
        codes_.push_back(code);
        messages_.push_back(message);
    }
    std::vector<int64_t> codes() {
        std::lock_guard<std::mutex> lock(mutex_);
        return codes_;
    }
    // Goes through codes(), so the count is taken from a copy made under the lock.
    size_t count() { return codes().size(); }

private:
    std::mutex mutex_;
    std::vector<int64_t> codes_;
    std::vector<std::string> messages_;
};

// The global mail service's stand-in: counts the increments it gets.
class StandInGlobalService final : public wan::MailGlobalServiceApi {
public:
    // `phone` has three states: -1 before any set-up, 1 for a phone and 0 for another device.
    void SetUp(bool isPhone) override { phone = isPhone ? 1 : 0; }
    // The content of the increment is not looked at; a test can check how many came, not what they
    // held.
    void OnIncrement(const std::shared_ptr<const wan::IncrementDataGroup>&) override { increments++; }
    void OnResponseUpdate(const std::shared_ptr<wan::MutableCalendar>&, const std::shared_ptr<wan::MutableCalendarEvent>&,
                          int32_t, const std::shared_ptr<gem::ReadWriteConnection>&) override {}
    void setCrawlPolicy(const zorvel_gen::MailCrawlPolicy&) override {}
    void setSyncConfig(const zorvel_gen::BizConfig&) override {}
    void setNotificationDelegate(const std::shared_ptr<zorvel_gen::MailNotificationDelegate>&) override {}
    std::atomic<int> increments{0};
    std::atomic<int> phone{-1};
};

// The stand-ins of the layers above the mail service, as the factory finds
// them. The module and the global service made last are kept for checks.
struct StandIns {
    // Made once and not destroyed, because the lambdas that install() leaves in the seams hold
    // `this` and may be called as long as the process runs.
    static StandIns& shared() {
        static StandIns* instance = new StandIns();
        return *instance;
    }
    void install() {
        wan::MailKitSeams::Update([this](wan::MailKitSeams& seams) {
            // Each call makes a new module and puts it in `module`, so a pointer that a test took
            // from an earlier world no longer names the current one. Fetch it after the SDK has
            // started.
            seams.module = [this](const std::shared_ptr<wan::SDKContext>&) {
                module = std::make_shared<StandInMailModule>();
                return module;
            };
            seams.globalService = [this](wan::ObjectPool*) {
                global = std::make_shared<StandInGlobalService>();
                return global;
            };
            seams.tagEntities = wan::TagSyncEntityFactory::Shared();
        });
    }
    // Null until the factory first asks for a module. After a world has ended it still holds that
    // world's module, until the next one takes its place; `global` follows the same rule.
    std::shared_ptr<StandInMailModule> module;
    std::shared_ptr<StandInGlobalService> global;
};

// Notices of one name, with the thread they came on.
// Records the times reported to the platform's monitor.
class CostLog final : public wan::DummyAppMonitor {
public:
    // Keeps the pair as one text, so module "mail" and point "open" give "mail/open". The cost
    // itself is not stored, just checked for being zero or more.
    void commitCost(const std::string& module, const std::string& point, double cost) override {
        std::lock_guard<std::mutex> lock(mutex);
        points.push_back(module + "/" + point);
        EXPECT_GE(cost, 0.0);
    }
    std::vector<std::string> all() {
        std::lock_guard<std::mutex> lock(mutex);
        return points;
    }
    std::mutex mutex;
    std::vector<std::string> points;
};

// Collects the user info of the notices of one name for as long as the object lives. Notices sent
// before it was made are missed, so create it ahead of the step under test.
class NoticeLog {
public:
    explicit NoticeLog(const std::string& name) {
        // The observer holds `this`, so the registration must not outlive the object; the
        // destructor takes it back.
        registration_ = wan::NotificationCenter::defaultCenter()->addObserver(
            name, [this](const std::shared_ptr<wan::Notification>& notice) {
                std::lock_guard<std::mutex> lock(mutex_);
                infos_.push_back(json11::Json(notice->userInfo));
            });
    }
    // The body of a destructor runs before the members go, so the lock and the list still exist
    // while the observer is being removed.
    ~NoticeLog() { wan::NotificationCenter::defaultCenter()->removeObserver(registration_); }
    std::vector<json11::Json> all() {
        std::lock_guard<std::mutex> lock(mutex_);
        return infos_;
    }

private:
    std::mutex mutex_;
    std::vector<json11::Json> infos_;
    wan::NotificationCenter::RegistrationPtr registration_;
};

// What one sync ended with. `created` holds the item ids named in the final report; those of
// intermediate reports are not gathered.
struct SyncReport {
    bool ok = false;
    int32_t code = 0;
    std::string message;
    std::vector<std::string> created;
};

// Sets up both ends of one mailbox, and its helpers then work on either end: folder, mail, rows,
// value and exec on the local database, state and file on the service, while sync and run drive
// the program between them. The static versions take a database, so they also serve a test that
// opened its own.
class MailWorld {
public:
    // `installMore` runs after the kits' stand-ins are installed and before
    // the SDK starts (to install a real layer in a stand-in's place).
    explicit MailWorld(const std::function<void()>& installMore = {}) {
        // Comes before Start, because the SDK's set-up builds the mail service through these
        // factories and seams.
        InstallKits();
        if (installMore) installMore();
        world.Start();
        account = world.module->SignIn(kEmail);
        // The context found under the account's email. All the local helpers below read and write
        // through it.
        database = wan::SDKContext::sharedInstance()->GetContext(kEmail);
        world.service.addAccount(kEmail, kToken);
        wan::RPCClientFactory::sharedInstance()->get_client(kEmail)->setToken(kToken);
        PrepareMailbox(database, account);
        world.service.state().with([](testservice::StateData& d) {
            // The service gets the same folder ids as the local rows, so one id names a folder in
            // sync(), file() and folder() alike.
            for (const auto& folder : kFolders) d.items.addFolder(kEmail, folder.folderId);
            // Sent comes first and drafts second, as their ids in kFolders show.
            d.mailbox.setSendFolders(kEmail, "3", "2");
        });
    }

    // The kits' factories (once per process) and the stand-ins of the
    // layers above the mail service (before every SDK set-up).
    static void InstallKits() {
        // A static local is initialised once even with several threads, so a second world in the
        // same process does not register the factories again.
        static bool registered = [] {
            wan::ServiceManager::RegistServiceFactory(new wan::CommonBizFactory());
            wan::ServiceManager::RegistServiceFactory(new wan::MailServiceFactory());
            return true;
        }();
        (void)registered;
        StandIns::shared().install();
    }

    // The account's local rows and its mail folders (as on the service);
    // the database named `name`, as the account module names it (the test
    // module does not).
    static void PrepareMailbox(const std::shared_ptr<gem::Context>& database, const std::shared_ptr<wan::Account>& account,
                               const std::string& name = kEmail) {
        database->setName(name);
        // Local data and folders go in as one write job, and the call waits for it, so the rows
        // can be read as soon as this returns.
        database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            wan::MailPersistentService().PrepareLocalData(database, c, account);
            for (const auto& folder : kFolders) {
                // Type and ancestor type are the same, as for a folder without a parent, and the
                // path is the name with a slash: "Inbox" gives "Inbox/".
                auto row = std::make_shared<wan::MutableFolder>();
                row->setFolderID(folder.folderId);
                row->setType(folder.localType);
                row->setAncestorType(folder.localType);
                row->setName(folder.name);
                row->setPath(std::string(folder.name) + "/");
                // The row was made without a context, so it is tied to this database before the
                // insert.
                row->addToContext(database);
                row->insertObject(c);
            }
        });
    }

    ~MailWorld() {
        // Each world uses the same email as key, so the sync service working on this world's
        // database is taken out before a later world asks for one.
        wan::RemoveSyncService<wan::SyncServiceV1>(kEmail);
        // Queued writes are finished first and "main" is emptied second, since a write may leave
        // work for "main". All this happens while `world` still exists, as members are destroyed
        // after this body.
        quenrak::test::flushWrites(database);
        quenrak::test::drainMain();
    }

    // Runs `f` on the service's state inside its `with` call. The inner lambda returns by value,
    // so even when `f` answers a reference the caller gets a copy and not a way into the state.
    template <class F>
    decltype(auto) state(F&& f) {
        return world.service.state().with([&](testservice::StateData& d) { return f(d); });
    }

    // Null when no local row has this folder id. The row is read afresh on each call.
    std::shared_ptr<wan::Folder> folder(const std::string& folderId) { return FolderOf(database, folderId); }
    static std::shared_ptr<wan::Folder> FolderOf(const std::shared_ptr<gem::Context>& database,
                                                 const std::string& folderId) {
        std::shared_ptr<wan::Folder> row;
        database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            auto q = wan::Folder::queryWithCondition("folderID = ?", c);
            q->bind(folderId);
            if (q->next()) row = wan::Folder::objectFromQuery(q, 0, false);
        });
        return row;
    }

    // Syncs one folder (or pages its older mails with filter type 9) until
    // its final report.
    SyncReport sync(const std::string& folderId, int32_t filterType = 0, int32_t window = 500) {
        return Sync(database, folderId, filterType, window);
    }
    // Starts the sync, then runs "main" until the final report is in. The folder must have a local
    // row, since the parent entity is built from it.
    static SyncReport Sync(const std::shared_ptr<gem::Context>& database, const std::string& folderId,
                           int32_t filterType = 0, int32_t window = 500) {
        auto parent = std::make_shared<wan::MailFolderSyncEntity>();
        parent->InitWithFolder(FolderOf(database, folderId));
        SyncReport report;
        std::atomic<bool> done{false};
        auto service = wan::GetSyncService<wan::SyncServiceV1>(kEmail, database);
        // The callback refers to `report` and `done` in this frame, so the wait below has to stay
        // in this function.
        service->SyncItemsInParents({parent}, filterType, wan::MailSyncEntity::kItemType,
                                    [&](bool ok, int32_t code, const std::string& message,
                                        const wan::SyncEntityList& created, bool willContinue) {
                                        // Reports that announce more to come are dropped whole,
                                        // together with the items they list.
                                        if (willContinue) return;
                                        report.ok = ok;
                                        report.code = code;
                                        report.message = message;
                                        for (const auto& e : created) {
                                            // The cast is unchecked and rests on the item type
                                            // asked for above, MailSyncEntity::kItemType.
                                            report.created.push_back(
                                                std::static_pointer_cast<wan::MailSyncEntity>(e)->itemID());
                                        }
                                        // Set last, so that whoever sees it finds the report
                                        // already filled in.
                                        done = true;
                                    },
                                    window, 0);
        // When the wait gives up, the test is marked as failed but still gets a report, with `ok`
        // left at false.
        EXPECT_TRUE(runMainUntil([&] { return done.load(); }));
        return report;
    }

    // Rows of a query, each as its columns' texts.
    std::vector<std::vector<std::string>> rows(const std::string& sql) { return RowsOf(database, sql); }
    // Uses SQLite directly on the connection's handle, so a test sees what is stored without the
    // row classes in between.
    static std::vector<std::vector<std::string>> RowsOf(const std::shared_ptr<gem::Context>& database,
                                                        const std::string& sql) {
        std::vector<std::vector<std::string>> out;
        database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            sqlite3_stmt* statement = nullptr;
            // A statement that does not compile leaves the pointer null: the test is marked as
            // failed, the loop is skipped, finalize accepts the null, and the result is empty.
            EXPECT_EQ(sqlite3_prepare_v2(c->handle(), sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
            while (statement && sqlite3_step(statement) == SQLITE_ROW) {
                std::vector<std::string> row;
                for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                    const auto* text = sqlite3_column_text(statement, i);
                    // SQLite turns each value into text, so the integer 120 is compared as "120".
                    // An SQL NULL becomes the word NULL, which looks the same as that word stored
                    // as text.
                    row.emplace_back(text ? reinterpret_cast<const char*>(text) : "NULL");
                }
                out.push_back(std::move(row));
            }
            sqlite3_finalize(statement);
        });
        return out;
    }
    std::string value(const std::string& sql) { return ValueOf(database, sql); }
    static std::string ValueOf(const std::shared_ptr<gem::Context>& database, const std::string& sql) {
        auto all = RowsOf(database, sql);
        return all.empty() || all.front().empty() ? std::string("<none>") : all.front().front();
    }

    std::shared_ptr<wan::Mail> mail(const std::string& itemId) { return MailOf(database, itemId); }
    // Null when no mail has this item id. The object shows the row as it was when read; after a
    // change, ask again.
    static std::shared_ptr<wan::Mail> MailOf(const std::shared_ptr<gem::Context>& database, const std::string& itemId) {
        std::shared_ptr<wan::Mail> row;
        database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            auto q = wan::Mail::queryWithCondition("itemID = ?", c);
            q->bind(itemId);
            if (q->next()) row = wan::Mail::objectFromQuery(q, 0, false);
        });
        return row;
    }

    void exec(const std::string& sql) { Exec(database, sql); }
    // Takes several statements separated by semicolons, all within one write job, and waits for it
    // to end.
    static void Exec(const std::shared_ptr<gem::Context>& database, const std::string& sql) {
        auto result = database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            char* error = nullptr;
            EXPECT_EQ(sqlite3_exec(c->handle(), sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
                << (error ? error : "") << " in " << sql;
            // SQLite allocates the message and leaves it to the caller to free; freeing a null is
            // allowed.
            sqlite3_free(error);
        });
        // Checked apart from the statement itself, because a job can also fail when it is
        // committed.
        EXPECT_TRUE(result.committed()) << result.message;
    }

    // How a task ended. `calls` counts successes and failures together, so a test can check that
    // there was exactly one answer. A failure without an error object has code -1.
    struct Outcome {
        int calls = 0;
        bool ok = false;
        int64_t code = 0;
        std::string message;
    };
    // Runs one task to its callback, then drains the writes and "main".
    template <class Task>
    Outcome run(const std::shared_ptr<Task>& task) {
        // Shared with both callbacks, so an answer that arrives after this function has returned
        // still writes to living memory.
        auto outcome = std::make_shared<Outcome>();
        task->successCallback = [outcome] {
            outcome->calls++;
            outcome->ok = true;
        };
        task->failureCallback = [outcome](const wan::ErrorPtr& error) {
            outcome->calls++;
            outcome->code = error ? error->error_code() : -1;
            outcome->message = error ? error->error_msg() : "";
        };
        // Both callbacks must be in place by now, since the task may answer from here on.
        task->process();
        EXPECT_TRUE(runMainUntil([&] { return outcome->calls > 0; }));
        // Draining after the first answer gives a wrongly repeated one the chance to arrive and be
        // counted in `calls` before the copy is returned.
        quenrak::test::flushWrites(database);
        quenrak::test::drainMain();
        return *outcome;
    }

    // Files a mail on the service; answers its id.
    std::string file(const std::string& folderId, const json& mail, const std::string& id = "") {
        // The mail exists on the service alone until a sync of that folder brings it into the
        // local tables.
        return state([&](testservice::StateData& d) { return d.mailbox.file(d.items, kEmail, folderId, mail, id); });
    }

    // Declared first and so destroyed last: the account and the database are let go while the
    // SDK's world is still there.
    quenrak::test::SdkWorld world;
    std::shared_ptr<wan::Account> account;
    std::shared_ptr<gem::Context> database;
};

// A server mail object: the keys the service keeps.
inline json serverMail(const std::string& subject, const std::string& from, int64_t dateMs, bool read = false) {
    // Most texts derive from the subject: "pair" gives the summary "summary of pair", the body
    // "<p>pair</p>" and the session "s-pair". Mails with equal subjects thus share a conversation,
    // and a test that wants another grouping overwrites sessionId. No tags are set; a test adds
    // that key itself.
    return {{"subject", subject},
            {"from", {{"address", from}, {"alias", "Sender " + from}}},
            {"to", json::array({{{"address", "mia@example.com"}, {"alias", "Mia"}}})},
            {"cc", json::array()},
            {"date", dateMs},
            {"read", read},
            {"summary", "summary of " + subject},
            {"bodyHTML", "<p>" + subject + "</p>"},
            {"sessionId", "s-" + subject},
            {"priority", 3}};
}

}  // namespace mailworld
