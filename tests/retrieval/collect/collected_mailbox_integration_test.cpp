// Collected mailboxes against the local test service: the owner adds an
// external mailbox, which the refresh mirrors as a sub-account row (no
// password kept), signs in with the owner's token and gives its own user
// database; a refused add stores nothing, one answered 504 still
// refreshes, a change by address without a row is 518, a removal deletes
// the row, a collection problem is announced, and a refresh leaves other
// owners' rows and, without a list, every row alone.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "retrieval/collect/retrieval_service_impl.h"
#include "retrieval/login/builtin_server_config.h"
#include "src/skeleton/sdk/cb_wrapper.h"
#include "src/skeleton/user/user.h"
#include "tests/service/auth_support.h"
#include "tests/src/skeleton/account/account_world.h"

namespace {

using quenrak::test::AccountWorld;
using quenrak::test::drainMain;
using quenrak::test::flushWrites;
using quenrak::test::runMainUntil;
using quenrak::test::storedAccounts;
namespace faults = quenrak::testservice::faults;

const std::string kOwner = "owner@quenrak.example";
const std::string kExternal = "ext@mail.example";
// The password the seeded external mailbox accepts. receiver() and sender() use it unless a test
// passes another, as the refused add does.
const std::string kExternalPassword = "pw-QSECRET-ext";
// The tests count requests to this path to tell whether a refresh ran.
constexpr const char* kListPath = "v1/cj/MMS/ListMultiAccount";

// What the notices of the kit said, in order.
class NoticeLog {
public:
    // Registers one observer for each of the four names, so only notices posted after construction
    // are recorded. Tests that call add() first as preparation build the log afterwards, to keep
    // that add's notices out of it.
    NoticeLog() {
        for (const char* name : {"USER_BEGIN_CHANGE_NOTIFCATION", "USER_END_CHANGE_NOTIFICATION",
                                 "RetrievalStatusException", "RetrievalStatusUpdated"}) {
            registrations_.push_back(wan::NotificationCenter::defaultCenter()->addObserver(
                name, [this, name](const std::shared_ptr<wan::Notification>& n) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    // An entry is the name followed directly by the JSON of its user info, so an
                    // empty one ends in "{}". json11 puts a space after each colon, and the
                    // expected strings must have it too.
                    entries_.push_back(std::string(name) + json11::Json(n->userInfo).dump());
                }));
        }
    }
    // The observers capture a raw this, so they must be removed before the log goes. Both ends
    // call through the default centre, so a log must not live in a scope where that centre is set
    // to null.
    ~NoticeLog() {
        for (auto& r : registrations_) wan::NotificationCenter::defaultCenter()->removeObserver(r);
    }
    // Returns a copy taken under the lock, so a notice arriving during a comparison cannot change
    // it.
    std::vector<std::string> all() {
        std::lock_guard<std::mutex> lock(mutex_);
        return entries_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> entries_;
    std::vector<wan::NotificationCenter::RegistrationPtr> registrations_;
};

// What one callback received. The code starts at -1 so that an answer that never came is not
// mistaken for success, which is 0.
struct Answer {
    int calls = 0;
    int64_t code = -1;
    std::string message;
    std::string domain;
};

class CollectedMailboxTest : public ::testing::Test {
protected:
    // The service is installed before the world starts and the owner signs in, and is looked up
    // only after the sign-in, since GetService gives nothing for an address without a user. The
    // external mailbox is then put on the test service, but it is not yet collected for the owner:
    // a test has to add it.
    CollectedMailboxTest() {
        zorvel_gen::RetrievalService::Install();
        world.Start();
        world.seed(kOwner);
        owner = world.signIn(kOwner);
        service = zorvel_gen::RetrievalService::GetService(kOwner);
        world.service.state().with([](quenrak::testservice::StateData& d) {
            quenrak::testservice::ExternalMailbox box;
            box.host = "imap.mail.example";
            box.port = 993;
            box.user = "ext";
            box.password = kExternalPassword;
            for (int i = 0; i < 3; ++i) box.mails.push_back({{"subject", "collected " + std::to_string(i)}});
            d.retrieval.external[kExternal] = box;
            return 0;
        });
    }

    // With the default password this matches the seeded mailbox in host, port and user, so an add
    // is accepted. Another password makes it a refused one.
    zorvel_gen::ReceiverAccountInfo receiver(const std::string& password = kExternalPassword) {
        return {kExternal, password, "imap.mail.example", "ext", 993, 3};
    }
    zorvel_gen::SenderAccountInfo sender(const std::string& password = kExternalPassword) {
        return {kExternal, password, "smtp.mail.example", "ext", 465, 1, 1};
    }
    // The callback shares ownership of the answer, so a call that comes after run() has returned
    // still writes to live memory and not to a dead stack frame.
    std::shared_ptr<zorvel_gen::BaseErrorCallback> recorder(const std::shared_ptr<Answer>& answer) {
        return std::make_shared<wan::_cbwrapper<zorvel_gen::BaseErrorCallback, void, int64_t, const std::string&,
                                                const std::string&>>(
            [answer](int64_t code, const std::string& message, const std::string& domain) {
                ++answer->calls;
                answer->code = code;
                answer->message = message;
                answer->domain = domain;
            });
    }
    // Hands a recording callback to the given start function and runs the main queue until it is
    // called. A missing answer is a non-fatal failure, and the result then still has code -1.
    template <class Start>
    std::shared_ptr<Answer> run(Start start) {
        auto answer = std::make_shared<Answer>();
        start(recorder(answer));
        EXPECT_TRUE(runMainUntil([&] { return answer->calls > 0; })) << "no answer";
        // Work queued behind the answer may write rows, and a finished write may post to main
        // again, so the two are drained in turn three times. This lets the rows settle before a
        // test reads them, and gives a second, wrong call of the callback time to show up in the
        // count below.
        for (int i = 0; i < 3; ++i) {
            flushWrites(world.accountDatabase());
            drainMain();
        }
        EXPECT_EQ(answer->calls, 1);
        return answer;
    }
    std::shared_ptr<Answer> add() {
        return run([&](auto cb) { service->AddUserWithReceiveInfo(receiver(), sender(), cb); });
    }
    // Reads the rows from the account database and not the accounts the module holds in memory.
    // Gives null when no row has the address, so tests use it for absence as well.
    std::shared_ptr<wan::Account> row(const std::string& email) {
        for (const auto& r : storedAccounts(world.accountDatabase())) {
            if (r->email() == email) return r;
        }
        return nullptr;
    }
    // The count runs over the whole test and is not reset between steps, so a later expectation
    // includes the requests of earlier ones.
    size_t requests(const std::string& path) { return world.service.requestsTo("api", path).size(); }

    // Declared first and so destroyed last: the owner and the service are released while the world
    // still exists.
    AccountWorld world;
    std::shared_ptr<wan::Account> owner;
    std::shared_ptr<zorvel_gen::RetrievalService> service;
};

TEST_F(CollectedMailboxTest, AnAddedMailboxBecomesASignedInSubAccountWithoutAStoredPassword) {
    ASSERT_TRUE(service) << "every loaded user gets the service";
    NoticeLog notices;
    auto answer = add();
    EXPECT_EQ(answer->code, 0) << answer->message;
    // One add makes exactly one add request and one list request. The row checked below comes from
    // the list the refresh fetched.
    EXPECT_EQ(requests("v1/cj/MMS/AddMultiAccount"), 1u);
    EXPECT_EQ(requests(kListPath), 1u);

    auto sub = row(kExternal);
    ASSERT_TRUE(sub);
    EXPECT_TRUE(sub->isRetrievalAccount());
    EXPECT_EQ(sub->parentEmail(), kOwner);
    EXPECT_EQ(sub->defaultSender(), kExternal);
    EXPECT_FALSE(sub->masterAccount().empty());
    // The search is for the key's name and not for the password's value, so even an empty password
    // field in the stored settings would fail here.
    EXPECT_EQ(sub->imapInfoStr().find("Password"), std::string::npos) << sub->imapInfoStr();
    EXPECT_EQ(sub->smtpInfoStr().find("Password"), std::string::npos) << sub->smtpInfoStr();
    EXPECT_NE(sub->imapInfoStr().find("imap.mail.example"), std::string::npos);
    EXPECT_FALSE(sub->accessToken().empty()) << "signed in";
    EXPECT_FALSE(sub->userID().empty());

    // Only the latest login is examined, because earlier ones may belong to other accounts such as
    // the owner.
    const auto logins = world.service.requestsTo("auth", "v1/system/login");
    ASSERT_FALSE(logins.empty());
    const auto data = quenrak::testservice::auth_support::dataObject(logins.back());
    ASSERT_TRUE(data);
    EXPECT_EQ(quenrak::testservice::auth_support::param(logins.back(), "authtype"), "4");
    // The login names the master account from the stored row, not the external address, and
    // carries a master access token.
    EXPECT_EQ(quenrak::testservice::auth_support::text(*data, "account"), sub->masterAccount());
    EXPECT_FALSE(quenrak::testservice::auth_support::text(*data, "masterAccessToken").empty());
    EXPECT_TRUE(wan::SDKContext::sharedInstance()->GetContext(kExternal)) << "its own user database";
    EXPECT_EQ(notices.all(), (std::vector<std::string>{"USER_BEGIN_CHANGE_NOTIFCATION{}",
                                                      "USER_END_CHANGE_NOTIFICATION{}"}));

    // The read gives the settings back without the password.
    auto user = std::make_shared<wan::User>(sub, wan::SDKContext::sharedInstance(), world.root());
    const auto read = service->GetImapDetailForUser(user);
    EXPECT_EQ(read.server, "imap.mail.example");
    EXPECT_EQ(read.serverPort, 993);
    EXPECT_EQ(read.password, "");
    EXPECT_EQ(service->GetRetrievalStatus(user), 0);
}

TEST_F(CollectedMailboxTest, ARefusedAddStoresNothingAnd504StillRefreshes) {
    // The wrong password is answered with 503 and the add ends there: no row and no list request.
    auto refused = run([&](auto cb) { service->AddUserWithReceiveInfo(receiver("wrong-QSECRET"), sender(), cb); });
    EXPECT_EQ(refused->code, 503);
    EXPECT_EQ(refused->domain, "Retrieval");
    EXPECT_FALSE(row(kExternal));
    EXPECT_EQ(requests(kListPath), 0u) << "no refresh after a plain refusal";

    // The scripted reply carries result code 4, the 504 of the test's name. The caller does not
    // see that code: the add goes on to a refresh and reports the refresh's 0 instead. The list
    // count goes from 0 to 1, which shows that only this second add refreshed.
    world.service.script("api", "v1/cj/MMS/AddMultiAccount", faults::resultCode(4, "password refused"));
    auto refreshed = add();
    EXPECT_EQ(refreshed->code, 0) << "the refresh's outcome";
    EXPECT_EQ(requests(kListPath), 1u);
}

TEST_F(CollectedMailboxTest, ChangesByAddressNeedARowAndARemovalDeletesIt) {
    // Without a row there are no stored settings to send, so the call answers 518 itself and no
    // modify request goes out.
    auto missing = run([&](auto cb) { service->UpdateUserPasswordByEmail("none@mail.example", "x", cb); });
    EXPECT_EQ(missing->code, 518);
    EXPECT_EQ(missing->domain, "Retrieval");
    EXPECT_EQ(requests("v1/cj/MMS/ModifyMultiAccount"), 0u);

    ASSERT_EQ(add()->code, 0);
    NoticeLog notices;
    auto changed = run([&](auto cb) { service->UpdateUserPasswordByEmail(kExternal, kExternalPassword, cb); });
    EXPECT_EQ(changed->code, 0) << changed->message;
    const auto modify = world.service.requestsTo("api", "v1/cj/MMS/ModifyMultiAccount");
    ASSERT_EQ(modify.size(), 1u);
    const auto sent = quenrak::testservice::auth_support::dataObject(modify[0]);
    ASSERT_TRUE(sent);
    // The call passed only an address and a password, so the server name in the request must come
    // from the row. The defaults turn a missing object or key into an empty string, which fails
    // the comparison instead of throwing. This request names the object ReceiverAccountInfo, while
    // an add names it ReceiverAccountDetail.
    EXPECT_EQ(sent->value("ReceiverAccountInfo", nlohmann::json::object()).value("ReceiverServer", ""),
              "imap.mail.example")
        << "the stored settings";
    // A password change posts only the update notice, without the begin and end pair of a refresh.
    EXPECT_EQ(notices.all(), (std::vector<std::string>{"RetrievalStatusUpdated{\"email\": \"ext@mail.example\"}"}));

    auto removed = run([&](auto cb) { service->RemoveUser(kExternal, cb); });
    EXPECT_EQ(removed->code, 0);
    EXPECT_FALSE(row(kExternal));
    // The removal must also reach the accounts the module holds, not just the database row.
    for (const auto& account : world.module()->getAllAccounts()) EXPECT_NE(account->email(), kExternal);
    EXPECT_TRUE(row(kOwner)) << "the owner stays";
}

TEST_F(CollectedMailboxTest, ACollectionProblemIsAnnouncedAndOtherOwnersRowsAndAMissingListChangeNothing) {
    ASSERT_EQ(add()->code, 0);
    // A sub-account of another signed-in owner.
    world.accountDatabase()->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        // The row is inserted directly, past the service, and the owner's list never names it. A
        // refresh that removed every unlisted sub-account, without looking at the parent address,
        // would delete it.
        auto other = std::make_shared<wan::MutableAccount>(wan::SDKContext::sharedInstance()->rootContext());
        other->setEmail("theirs@mail.example");
        other->setIsRetrievalAccount(true);
        other->setParentEmail("other-owner@quenrak.example");
        other->insertObject(c);
    });
    world.service.state().with([](quenrak::testservice::StateData& d) {
        // front() needs an entry in the owner's collected list, which the add above made; on an
        // empty list the call would be undefined.
        d.retrieval.collected[kOwner].front().receiverStatus = "3";
        return 0;
    });
    NoticeLog notices;
    auto refreshed = run([&](auto cb) { service->RefreshUsers(cb); });
    EXPECT_EQ(refreshed->code, 0);
    // The service's text "3" arrives in the row as the number 3.
    EXPECT_EQ(row(kExternal)->retrievalStatus(), 3);
    EXPECT_TRUE(row("theirs@mail.example")) << "another owner's sub-account stays";
    // The problem is announced between the begin and end notices and names only the owner's own
    // mailbox.
    EXPECT_EQ(notices.all(),
              (std::vector<std::string>{"USER_BEGIN_CHANGE_NOTIFCATION{}",
                                        "RetrievalStatusException{\"emails\": [\"ext@mail.example\"]}",
                                        "USER_END_CHANGE_NOTIFICATION{}"}));

    // The reply reports success but has no list. That must not be taken for an empty list, which
    // would mean every mailbox is gone: the refresh answers 300 and deletes nothing.
    world.service.script("api", kListPath,
                         faults::answer(quenrak::testservice::Reply::json({{"resultCode", 200}, {"resultMsg", ""}})));
    auto noList = run([&](auto cb) { service->RefreshUsers(cb); });
    EXPECT_EQ(noList->code, 300);
    EXPECT_TRUE(row(kExternal)) << "nothing removed";
    EXPECT_TRUE(row("theirs@mail.example"));
}

TEST_F(CollectedMailboxTest, ARefreshWhoseRowsWereNotStoredFailsAndStillEndsTheChange) {
    ASSERT_EQ(add()->code, 0);
    world.service.state().with([](quenrak::testservice::StateData& d) {
        // Changing the status gives the refresh a row to update, which the trigger below then
        // refuses.
        d.retrieval.collected[kOwner].front().receiverStatus = "3";
        return 0;
    });
    // The account database throws away the whole store.
    world.accountDatabase()->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        // RAISE(ROLLBACK) undoes the whole transaction, where ABORT would undo only the failing
        // statement. The trigger fires on updates alone and stays for the rest of the test.
        c->query("CREATE TRIGGER refuse_rows BEFORE UPDATE ON Account BEGIN SELECT RAISE(ROLLBACK, 'no'); END")
            ->execute();
    });
    NoticeLog notices;
    auto refreshed = run([&](auto cb) { service->RefreshUsers(cb); });
    EXPECT_NE(refreshed->code, 0);
    EXPECT_EQ(row(kExternal)->retrievalStatus(), 0);
    // No problem announced for a state that was not stored; the change ends.
    EXPECT_EQ(notices.all(), (std::vector<std::string>{"USER_BEGIN_CHANGE_NOTIFCATION{}",
                                                       "USER_END_CHANGE_NOTIFICATION{}"}));
}

// A reply that comes back once the SDK has let its notice centre go (a
// sign-out or quit while a refresh or a change is on its way) still ends
// its request; the notices it would post have nobody to reach.
TEST_F(CollectedMailboxTest, RepliesAfterTheNoticeCentreIsGoneStillAnswer) {
    ASSERT_EQ(add()->code, 0);
    // Holds the centre while the default is null and puts it back at the end of the test body,
    // also when an assertion leaves early. That is before the fixture's world is torn down and
    // before the next test needs a centre.
    struct CentreGone {
        std::shared_ptr<wan::NotificationCenter> kept = wan::NotificationCenter::defaultCenter();
        CentreGone() { wan::NotificationCenter::setDefaultCenter(nullptr); }
        ~CentreGone() { wan::NotificationCenter::setDefaultCenter(kept); }
    } gone;
    // The refresh gets a failing reply and must answer with an error; the update after it must
    // still answer 0. Neither has a centre to post to.
    world.service.script("api", kListPath, faults::resultCode(500, "busy"));
    EXPECT_NE(run([&](auto cb) { service->RefreshUsers(cb); })->code, 0);
    EXPECT_EQ(run([&](auto cb) { service->UpdateUser(kExternal, receiver(), sender(), cb); })->code, 0);
}

// The login chain goes on past a sub-account whose login fails; that one
// stays without a session for the next refresh to try again.
TEST_F(CollectedMailboxTest, AFailedSubAccountLoginIsSkippedAndTheOthersSignIn) {
    world.service.state().with([](quenrak::testservice::StateData& d) {
        auto* master = d.auth.find(kOwner);
        // Each mailbox is set up in three places: the owner's collected list, an account to log in
        // to, and the binding under the owner. Index 1 lacks only the binding, so the failing
        // login has a good one on either side and a chain that stopped there would leave index 2
        // without a session.
        for (int i = 0; i < 3; ++i) {
            const std::string outer = "chain" + std::to_string(i) + "@mail.example";
            quenrak::testservice::CollectedMailbox box;
            box.slaveAccount = "chain-slave" + std::to_string(i) + "." + kOwner;
            box.outerAccount = outer;
            d.retrieval.collected[kOwner].push_back(box);
            quenrak::testservice::AccountSeed seed;
            seed.email = outer;
            seed.masterAccount = box.slaveAccount;
            d.auth.seed(seed);
            // The second is not bound under the owner: its login is refused.
            if (i != 1) master->bound.push_back({box.slaveAccount, outer, outer});
        }
        return 0;
    });
    auto refreshed = run([&](auto cb) { service->RefreshUsers(cb); });
    // A failed sub-account login does not make the refresh itself fail.
    EXPECT_EQ(refreshed->code, 0);
    for (int i = 0; i < 3; ++i) {
        auto sub = row("chain" + std::to_string(i) + "@mail.example");
        ASSERT_TRUE(sub) << i;
        // All three rows are stored, but the middle one has no token and, by the next check, no
        // user database.
        EXPECT_EQ(sub->accessToken().empty(), i == 1) << i;
        EXPECT_EQ(static_cast<bool>(wan::SDKContext::sharedInstance()->GetContext(sub->email())), i != 1) << i;
    }
}

// A mailbox of a known provider added by name and address alone gets the
// provider's "imap." and "smtp." hosts and the usual ports and methods.
TEST_F(CollectedMailboxTest, AnAddByNameFillsAKnownProvidersServersAndNoUserHasNoService) {
    EXPECT_FALSE(zorvel_gen::RetrievalService::GetService("nobody@quenrak.example"));
    wan::RoutingData data;
    data.knownProviderDomains = {"plainmail.example"};
    // The routing data is installed globally, not for this test's world, so it is reset right
    // after the add. Doing that before the assertions keeps a failing one from leaving it to later
    // tests.
    wan::RoutingData::Install(data);
    world.service.state().with([](quenrak::testservice::StateData& d) {
        quenrak::testservice::ExternalMailbox box;
        box.host = "imap.plainmail.example";
        box.user = "bob";
        box.password = "pw-QSECRET-bob";
        d.retrieval.external["bob@plainmail.example"] = box;
        return 0;
    });
    auto added = run([&](auto cb) { service->AddUserWithName("bob", "bob@plainmail.example", "pw-QSECRET-bob", cb); });
    wan::RoutingData::Install({});
    EXPECT_EQ(added->code, 0) << added->message;
    const auto adds = world.service.requestsTo("api", "v1/cj/MMS/AddMultiAccount");
    ASSERT_EQ(adds.size(), 1u);
    const auto sent = quenrak::testservice::auth_support::dataObject(adds[0]);
    ASSERT_TRUE(sent);
    const auto in = sent->value("ReceiverAccountDetail", nlohmann::json::object());
    const auto out = sent->value("SenderAccountDetail", nlohmann::json::object());
    EXPECT_EQ(in.value("ReceiverServer", ""), "imap.plainmail.example");
    EXPECT_EQ(in.value("ReceiverServerPort", 0), 993);
    EXPECT_EQ(in.value("ReceiverUserName", ""), "bob");
    EXPECT_EQ(in.value("TransMethod", 0), 3);
    EXPECT_EQ(out.value("SenderServer", ""), "smtp.plainmail.example");
    EXPECT_EQ(out.value("SenderServerPort", 0), 465);
    EXPECT_EQ(out.value("TransMethod", 0), 1);
    EXPECT_EQ(out.value("SendType", 0), 1);
    EXPECT_TRUE(row("bob@plainmail.example"));
}

}  // namespace
