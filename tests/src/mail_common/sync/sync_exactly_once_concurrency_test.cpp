// Exactly one final report per parent, under random schedules: overlapping
// 12-parent folder and space syncs against scripted answers (more changes,
// unknown folders, keys changed meanwhile by another call, short, empty and
// malformed answers, dropped connections, 500s, delays, cancels); and
// grouped dispatcher requests whose workers answer from other threads.
//
// Reports do not name their parent, so each is weighed: a report given
// while the transport hands a request its outcome stands for all parents of
// that request (a tap on the platform client says how many); the failure
// of a whole answer that could not be applied (empty, not an object) stands
// for the parents of the answer, which the tap counts as it passes; any
// other report stands for one parent.
#include <random>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "src/mail_common/sync/sync_dispatcher.h"
#include "src/skeleton/sdk/cb_wrapper.h"
#include "tests/src/mail_common/mail_common_test_support.h"
#include "tests/src/mail_common/sync/sync_test_support.h"

namespace synctest {
namespace {

// The parents of the request whose outcome is being delivered on "main".
thread_local int tCurrentParents = 0;

// Totals over all calls, filled while answers pass through the tap and compared with what the
// callbacks saw. They outlive a round, so expectEveryParentOnce sets them back to zero.
struct TapCounts {
    std::mutex mutex;
    int blankReports = 0;  // blank reports (see CallReports) the answers passing by will give
    int blankWeight = 0;   // the parents those reports stand for
};

// Allocated on first use and never deleted, so a request that ends while the process is shutting
// down still finds valid counters.
TapCounts& tapCounts() {
    static TapCounts* counts = new TapCounts();
    return *counts;
}

// Wraps a request and forwards everything unchanged. Around the two outcome calls it publishes the
// request's parent count in `tCurrentParents`, so a report given synchronously inside the outcome
// can be weighed. Reports given later, after the outcome call has returned, see 0 and are weighed
// by their contents.
class TapRequest final : public zorvel_gen::RpcRequest {
public:
    // Learns from the payload how many parents the request carries: a folder sync lists them under
    // "folders", a space sync under "sync", so 12 folders give 12. A request without such a list,
    // or whose data is not a JSON object, keeps an empty `list_` and a weight of 0, and the tap
    // then counts nothing for it.
    explicit TapRequest(std::shared_ptr<zorvel_gen::RpcRequest> inner) : inner_(std::move(inner)) {
        const auto params = inner_->getParam();
        auto it = params.find("data");
        if (it == params.end()) return;
        const auto data = json::parse(it->second, nullptr, false);
        if (data.is_discarded() || !data.is_object()) return;
        list_ = data.contains("folders") ? "folders" : data.contains("sync") ? "sync" : "";
        if (!list_.empty()) parents_ = static_cast<int>(data[list_].size());
    }
    void setCancelable(const std::shared_ptr<zorvel_gen::RpcCancelable>& c) override { inner_->setCancelable(c); }
    std::string getPath() override { return inner_->getPath(); }
    std::unordered_map<std::string, std::string> getParam() override { return inner_->getParam(); }
    std::string getServiceHost() override { return inner_->getServiceHost(); }
    std::string getHttpMethod() override { return inner_->getHttpMethod(); }
    std::unordered_map<std::string, std::string> getHttpHeader() override { return inner_->getHttpHeader(); }
    std::shared_ptr<zorvel_gen::FileRange> getFileRange() override { return inner_->getFileRange(); }
    std::string getUploadFileUrl() override { return inner_->getUploadFileUrl(); }
    std::string getUploadFileName() override { return inner_->getUploadFileName(); }
    std::string getUploadKey() override { return inner_->getUploadKey(); }
    std::string getOutputPath() override { return inner_->getOutputPath(); }
    bool isBinaryResponse() override { return inner_->isBinaryResponse(); }
    bool isForcePayloadInUrlParam() override { return inner_->isForcePayloadInUrlParam(); }
    bool isTransparentRequest() override { return inner_->isTransparentRequest(); }
    int64_t timeout() override { return inner_->timeout(); }
    void OnSuccess(const std::string& body) override {
        // Counted before the answer is handed on, so the totals already include any blank report
        // this answer is about to cause.
        countBlank(body);
        tCurrentParents = parents_;
        inner_->OnSuccess(body);
        // Must be reset, or a later report on this thread that has nothing to do with the request
        // would be given its weight.
        tCurrentParents = 0;
    }
    void OnFailure(int32_t code, const std::string& msg) override {
        tCurrentParents = parents_;
        inner_->OnFailure(code, msg);
        tCurrentParents = 0;
    }
    void OnUpprogress(int64_t b, int64_t t) override { inner_->OnUpprogress(b, t); }
    void OnDownprogress(int64_t b, int64_t t) override { inner_->OnDownprogress(b, t); }

private:
    // Works out from the answer's body which blank reports the sync will give for it and how many
    // parents they stand for. The callback cannot tell by itself, since a blank report looks the
    // same whether it covers one parent or all of them.
    void countBlank(const std::string& body) {
        if (list_.empty()) return;
        const auto answer = json::parse(body, nullptr, false);
        if (answer.is_discarded() || !answer.is_object()) return;
        // The code may be a number or a string, and an answer without one counts as 200.
        const auto code = answer.value("resultCode", json(200));
        // Such failures are reported while `tCurrentParents` is set, so weighed() already gives
        // them the full weight; adding them here would count their parents twice.
        if (!(code == 200 || code == "success")) return;  // a failed request: reported at once
        const json data = answer.value("data", json());
        std::lock_guard<std::mutex> lock(tapCounts().mutex);
        // No usable list at all: one report will speak for the whole request. With 12 parents this
        // adds 1 to the reports and 12 to the weight.
        if (!data.is_object() || !data.contains(list_) || !data[list_].is_array() || data[list_].empty()) {
            tapCounts().blankReports++;
            tapCounts().blankWeight += parents_;
            return;
        }
        // A folder answer that has results adds nothing to the blank totals; its final reports are
        // counted one by one in weighed().
        if (list_ != "sync") return;
        // Space results that failed, and the parents the answer has no
        // result for, each report (false, 0, "").
        const int results = static_cast<int>(data[list_].size());
        // For 12 parents and 10 results of which 2 failed, this starts at 2 and ends at 4. The
        // lower bound of 0 covers an answer with more results than parents, and a result without a
        // "success" field counts as failed.
        int failed = std::max(0, parents_ - results);
        for (const auto& r : data[list_]) failed += r.value("success", false) ? 0 : 1;
        // Here each report stands for exactly one parent, so both totals grow by the same number.
        tapCounts().blankReports += failed;
        tapCounts().blankWeight += failed;
    }

    std::shared_ptr<zorvel_gen::RpcRequest> inner_;
    // The key of the parent list, used for the request and for its answer alike; empty when the
    // request is not a sync.
    std::string list_;
    int parents_ = 0;
};

// Forwards every call to the world's client; only send() differs, by wrapping the request so that
// its outcome passes through the tap.
class TapClient final : public zorvel_gen::RpcClient {
public:
    explicit TapClient(std::shared_ptr<zorvel_gen::RpcClient> inner) : inner_(std::move(inner)) {}
    void setCocurrentOperationCount(int32_t count) override { inner_->setCocurrentOperationCount(count); }
    bool vembMode() override { return inner_->vembMode(); }
    void setCookie(const std::string& d, const std::string& p, const std::string& n, const std::string& v) override {
        inner_->setCookie(d, p, n, v);
    }
    void send(const std::shared_ptr<zorvel_gen::RpcRequest>& request, const std::string& baseUrl,
              const std::shared_ptr<zorvel_gen::DataCallback>& callback) override {
        // A null request stays null, so the inner client sees what the caller passed and the
        // wrapper never has to read from a null pointer.
        inner_->send(request ? std::make_shared<TapRequest>(request) : nullptr, baseUrl, callback);
    }
    void setLocalTestEnvironment(bool enabled) override { inner_->setLocalTestEnvironment(enabled); }

private:
    std::shared_ptr<zorvel_gen::RpcClient> inner_;
};

// One call's reports, weighed.
struct CallReports {
    int weight = 0;       // parents accounted for by weighed reports
    // (false, 300, "the sync answer has no results") reports of either
    // sync, and (false, 0, "") ones of a space the space sync's answer
    // failed or left out, outside a transport outcome
    int blankReports = 0;
    int all = 0;
    // Set by the first report off "main" and never cleared, so a single one is enough to fail the
    // check.
    bool offMain = false;
};

class ExactlyOnce : public ::testing::Test {
protected:
    // Static because SyncWorld takes it as a constructor argument while the fixture itself is
    // still being built.
    static void tap(quenrak::test::SdkWorld& sdk) {
        // The world's client, tapped, before any RPC client is made.
        zorvel_gen::SDKEntrance::InjectImp(std::make_shared<TapClient>(sdk.rpcClient), nullptr,
                                           std::make_shared<zorvel::platform::LinuxSecurityUtil>(), nullptr,
                                           sdk.keyChain);
        wan::RPCClientFactory::sharedInstance()->ClearConfig(sdk.folder.path());
    }

    // Builds the callback for one sync call. It keeps a reference to `call`, so that object must
    // neither move nor die while reports can still arrive. Reports announcing that more will
    // follow are not final and carry no weight.
    wan::SyncCallback weighed(CallReports& call) {
        return [&call](bool ok, int32_t code, const std::string& message, const wan::SyncEntityList&,
                       bool willContinue) {
            call.all++;
            if (!onMain()) call.offMain = true;
            if (willContinue) return;
            // Checked before the blank pattern: inside a transport outcome the weight is known,
            // whatever the report looks like. A dropped connection for 12 parents thus gives one
            // report worth 12.
            if (tCurrentParents > 0) {
                call.weight += tCurrentParents;
            } else if (!ok && ((code == 0 && message.empty()) ||
                               (code == wan::SyncServiceV2::kMalformedAnswerCode &&
                                message == "the sync answer has no results"))) {
                // Not weighed here, since it may stand for one parent or for all of an answer;
                // expectEveryParentOnce settles it against the tap's totals.
                call.blankReports++;
            } else {
                // Any other final report, success or failure, names the outcome of a single
                // parent.
                call.weight += 1;
            }
        };
    }

    // Queues `count` random faults. Delays, server errors and drops are scripted for the HTTP
    // path, while odd answer shapes go to the item store under `shapeRoute`, so the two kinds wait
    // in separate queues and one request may meet both.
    void scriptRandomFaults(const std::string& path, const std::string& shapeRoute, std::mt19937& rng, int count) {
        for (int i = 0; i < count; ++i) {
            // Values 6 and 7 both fall to the default, so a short delay of 0 to 39 ms comes up
            // twice as often as any other fault.
            switch (rng() % 8) {
                case 0:
                    world.service().script("api", path, testservice::faults::delay(std::chrono::milliseconds(rng() % 150)));
                    break;
                case 1:
                    world.service().script("api", path, testservice::faults::serverError());
                    break;
                case 2:
                    world.service().script("api", path, testservice::faults::drop());
                    break;
                case 3:
                    world.items([&](testservice::ItemStore& s) { s.shapeNext(shapeRoute, testservice::AnswerShape::ShortList); return 0; });
                    break;
                case 4:
                    world.items([&](testservice::ItemStore& s) { s.shapeNext(shapeRoute, testservice::AnswerShape::EmptyList); return 0; });
                    break;
                case 5:
                    world.items([&](testservice::ItemStore& s) { s.shapeNext(shapeRoute, testservice::AnswerShape::DataNotObject); return 0; });
                    break;
                default:
                    world.service().script("api", path, testservice::faults::delay(std::chrono::milliseconds(rng() % 40)));
                    break;
            }
        }
    }

    // Runs the calls' passes to their end; checks every parent was
    // accounted for once and nothing came after.
    void expectEveryParentOnce(std::vector<CallReports>& calls, int parentsPerCall) {
        // The number of parents known to have had their final report so far. It is polled while
        // reports are still arriving, so it may be too low for a time.
        auto accounted = [&] {
            int weight = 0;
            int blanks = 0;
            for (const auto& c : calls) {
                weight += c.weight;
                blanks += c.blankReports;
            }
            std::lock_guard<std::mutex> lock(tapCounts().mutex);
            // Blank reports count only once as many were heard as the tap announced. With a weight
            // of 20 and 5 blanks announced for 16 parents, hearing 4 gives 20 and hearing the
            // fifth gives 36. Before that there is no telling which parents the missing ones stand
            // for.
            return weight + (blanks == tapCounts().blankReports ? tapCounts().blankWeight : 0);
        };
        const int expected = parentsPerCall * static_cast<int>(calls.size());
        ASSERT_TRUE(runMainUntil([&] { return accounted() >= expected; }, std::chrono::seconds(60)))
            << "accounted " << accounted() << " of " << expected;
        // Nothing more may come: wait a while longer.
        runMainUntil([] { return false; }, std::chrono::milliseconds(300));
        // Writes are finished first and the main loop is drained after them, so that reports
        // posted by those writes are still counted.
        quenrak::test::flushWrites(world.database);
        quenrak::test::drainMain();
        int blanks = 0;
        int weight = 0;
        for (const auto& c : calls) {
            EXPECT_FALSE(c.offMain);
            // Only an upper bound per call, because the tap's totals do not say which call a blank
            // report belongs to. It still catches a call that reports too often while another one
            // reports too seldom.
            EXPECT_LE(c.weight, parentsPerCall);
            blanks += c.blankReports;
            weight += c.weight;
        }
        std::lock_guard<std::mutex> lock(tapCounts().mutex);
        EXPECT_EQ(blanks, tapCounts().blankReports);
        // The wait above accepts `>=`; this asks for equality, so one report too many fails as
        // surely as one too few.
        EXPECT_EQ(weight + tapCounts().blankWeight, expected);
        tapCounts().blankReports = 0;
        tapCounts().blankWeight = 0;
    }

    // Handing over `tap` lets the world install the tapped client during its own setup.
    SyncWorld world{tap};
};

// Each round changes items on the service, starts three overlapping syncs of the same 12 folders
// under random faults, and expects 3 x 12 = 36 parents accounted for. The seed fixes the random
// choices, but not how the threads interleave.
TEST_F(ExactlyOnce, RandomFolderSyncSchedulesGiveEveryParentOneFinalReport) {
    std::mt19937 rng(20261217);
    std::vector<std::string> ids;
    for (int f = 0; f < 12; ++f) {
        ids.push_back("f" + std::to_string(f));
        if (f == 7) {
            // Known here, unknown to the service: its results carry an error.
            world.exec("INSERT INTO Folder (rid, folderID, type, name, syncKey) VALUES (500, 'f7', 8, 'f7', '')");
            continue;
        }
        world.addFolder(ids.back());
    }
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (const auto& id : ids) {
            if (id == "f7") continue;
            const int changes = static_cast<int>(rng() % 45);
            // At most 44 changes fall on 60 possible ids and rounds build on each other, so items
            // are changed again, deleted and put back; a delete may also name an item that does
            // not exist.
            for (int i = 0; i < changes; ++i) {
                const std::string item = id + "-" + std::to_string(rng() % 60);
                if (rng() % 5 == 0) {
                    world.remove(id, item);
                } else {
                    world.put(id, item, "r" + std::to_string(round));
                }
            }
        }
        scriptRandomFaults("v1/items/sync", "v1", rng, 3);
        // Given its full size at once: the callbacks hold references to the elements, and a
        // growing vector would move them.
        std::vector<CallReports> calls(3);
        std::vector<std::shared_ptr<zorvel_gen::ICancel>> handles;
        for (auto& call : calls) {
            std::vector<std::shared_ptr<wan::IAsSyncV1Parent>> parents;
            // Parents are built anew for each call, so a call can start from keys that an earlier,
            // still running one is about to replace.
            for (const auto& id : ids) parents.push_back(world.parentOf(id));
            handles.push_back(world.v1()->SyncItemsInParents(parents, 0, kItemType, weighed(call),
                                                             static_cast<int32_t>(10 + rng() % 20), 0));
            // At most 29 ms of main loop between the starts, so that the calls overlap in varying
            // ways.
            runMainUntil([] { return false; }, std::chrono::milliseconds(rng() % 30));
        }
        // About every second round cancels one call. The expected total stays at 36: a cancelled
        // sync owes its parents a final report as well.
        if (rng() % 2 == 0) handles[rng() % handles.size()]->cancel();
        expectEveryParentOnce(calls, 12);
        // Faults that no request used up must not spill into the next round or the closing sync.
        world.service().clearScripts("api", "v1/items/sync");
    }

    // Whatever happened, one clean sync brings every folder to the service's
    // state: nothing lost, duplicated or brought back.
    world.items([](testservice::ItemStore& s) {
        for (int i = 0; i < 8; ++i) (void)s.syncV1("", json::object());  // use up leftover shapes
        return 0;
    });
    for (const auto& id : ids) {
        if (id == "f7") continue;
        Reports reports;
        ASSERT_TRUE(syncToEnd(world, {world.parentOf(id)}, reports));
        EXPECT_EQ(world.localItems(id), world.serviceItems(id)) << id;
    }
}

// The same scheme for spaces. Here a missing or failed result gives a blank report of its own, so
// the space unknown to the service exercises that path in addition to the random faults. Only the
// reports are checked, not the rows stored.
TEST_F(ExactlyOnce, RandomSpaceSyncSchedulesGiveEveryParentOneFinalReport) {
    std::mt19937 rng(4711);
    std::vector<std::string> ids;
    for (int s = 0; s < 12; ++s) {
        ids.push_back("s" + std::to_string(s));
        if (s != 5) world.addSpace(ids.back());  // s5 is unknown to the service
    }
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (const auto& id : ids) {
            const int changes = static_cast<int>(rng() % 50);
            for (int i = 0; i < changes; ++i) {
                // Items are only added or changed, never removed; 70 possible ids and up to 49
                // changes a round make repeats likely.
                world.items([&](testservice::ItemStore& s) {
                    return s.putInSpace(kEmail, id, id + "-" + std::to_string(rng() % 70), {{"body", "x"}});
                });
            }
        }
        scriptRandomFaults("v2/items/sync", "v2", rng, 3);
        std::vector<CallReports> calls(3);
        std::vector<std::shared_ptr<zorvel_gen::ICancel>> handles;
        for (auto& call : calls) {
            std::vector<std::shared_ptr<wan::IAsSyncV2Parent>> parents;
            for (const auto& id : ids) parents.push_back(std::make_shared<TestSpaceParent>(id));
            handles.push_back(world.v2()->SyncItemsInParents(parents, 11, kItemType, weighed(call), 20, 0));
            runMainUntil([] { return false; }, std::chrono::milliseconds(rng() % 30));
        }
        if (rng() % 2 == 0) handles[rng() % handles.size()]->cancel();
        expectEveryParentOnce(calls, 12);
        world.service().clearScripts("api", "v2/items/sync");
    }
}

// ---- grouped dispatcher requests

class GroupWorker final : public wan::ISyncWorker {
public:
    // Each worker gets a thread of its own, so answers of different workers can arrive at the same
    // time.
    GroupWorker(std::string name, std::shared_ptr<zorvel_gen::PlatformThread> thread)
        : name_(std::move(name)), thread_(std::move(thread)) {}
    std::string GetName() override { return name_; }
    void DoSync(const std::vector<std::shared_ptr<wan::Folder>>& folders,
                const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override {
        answer(folders, callback, false);
    }
    void LoadMore(const std::vector<std::shared_ptr<wan::Folder>>& folders,
                  const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override {
        answer(folders, callback, true);
    }
    // Running totals over all batches; the test compares them with a snapshot taken before each
    // one.
    std::atomic<int> syncCalls{0};
    std::atomic<int> moreCalls{0};

private:
    // Counts the call at once and answers it later on the worker's thread. The folders are
    // ignored, since the test asks only how often a worker is called and whether every callback is
    // reached. The lambda holds its own copy of the callback, which keeps it alive until the
    // answer is given.
    void answer(const std::vector<std::shared_ptr<wan::Folder>>&, const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback,
                bool more) {
        (more ? moreCalls : syncCalls)++;
        // Answers from a thread of its own, as workers do.
        thread_->DispatchAsync([callback] { callback->call(0, "", ""); });
    }
    std::string name_;
    std::shared_ptr<zorvel_gen::PlatformThread> thread_;
};

// Sends 20 random batches on the manual clock and compares each worker's number of calls with the
// distinct requests of the batch. Calls are checked after each batch, answers only at the end,
// because they come from real threads that the manual clock does not drive.
TEST(GroupedDispatch, RandomBatchesReachEachWorkerOncePerKindAndEveryCallbackOnce) {
    auto clock = std::make_shared<zorvel::platform::ManualClock>();
    auto loop = zorvel::platform::MainLoop::instance();
    loop->setTimeSource(clock);
    mailcommontest::UserDatabase db;
    wan::ObjectPool pool(wan::kRootPoolSize);
    auto dispatcher = wan::SyncDispatcher::GetInstance(&pool);
    auto threads = zorvel::GlobalNativeImpHolder::sharedInstance()->thread_factory.load();
    const std::vector<std::string> emails = {"ada@example.com", "bob@example.com", "cy@example.com"};
    std::map<std::pair<std::string, int32_t>, std::shared_ptr<GroupWorker>> workers;
    for (const auto& email : emails) {
        for (int32_t type : {0, 1, 2}) {
            auto worker = std::make_shared<GroupWorker>(email, threads->CreateThread("worker-" + email, zorvel_gen::ThreadType::SERIAL));
            workers[{email, type}] = worker;
            dispatcher->RegisterSyncWorker(type, worker);
        }
    }
    // The position is the worker type a folder type belongs to: 8 is 0, 100 is 1 and 200 is 2.
    // `kind` serves both as the index here and as the worker type expected below, so the order
    // matters.
    const int32_t folderTypes[] = {8, 100, 200};
    std::mt19937 rng(99);
    std::atomic<int> answered{0};
    std::mutex mutex;
    // Written by the workers' threads, hence guarded by `mutex`.
    std::map<int, int> heard;  // request number -> answers
    int requests = 0;
    for (int batch = 0; batch < 20; ++batch) {
        // A set, because requests with the same account, kind and flag share a call: 12 requests
        // with 5 distinct combinations must give 5 calls.
        std::set<std::pair<std::pair<std::string, int32_t>, bool>> expectedCalls;
        std::map<std::pair<std::string, int32_t>, std::pair<int, int>> before;
        for (auto& [key, worker] : workers) before[key] = {worker->syncCalls.load(), worker->moreCalls.load()};
        const int count = 1 + static_cast<int>(rng() % 12);
        for (int i = 0; i < count; ++i) {
            const std::string email = emails[rng() % emails.size()];
            const int32_t kind = static_cast<int32_t>(rng() % 3);
            const bool more = rng() % 4 == 0;
            auto folder = std::make_shared<wan::MutableFolder>(db.context);
            folder->setType(folderTypes[kind]);
            folder->setName("f");
            // Gives each request its own number. The callback takes a copy, as `requests` has
            // moved on by the time an answer arrives; the rest is captured by reference and must
            // live until the wait at the end is over.
            const int n = requests++;
            auto callback = std::make_shared<wan::_cbwrapper<zorvel_gen::BaseErrorCallback, void, int64_t,
                                                             const std::string&, const std::string&>>(
                [&, n](int64_t, const std::string&, const std::string&) {
                    std::lock_guard<std::mutex> lock(mutex);
                    heard[n]++;
                    // Raised after the map entry is written, so a total that reaches `requests`
                    // means those answers are already recorded.
                    answered++;
                });
            dispatcher->SyncByGroup(quenrak::test::makeAccount(email), folder, callback, more);
            expectedCalls.insert({{email, kind}, more});
            // Still inside the batch's half second.
            loop->runFor(std::chrono::milliseconds(rng() % (450 / count + 1)));
        }
        // Passes the half second even if all the steps above were 0, so this batch has run and the
        // next one starts with no timer pending.
        loop->runFor(std::chrono::milliseconds(600));
        for (auto& [key, worker] : workers) {
            const int syncs = worker->syncCalls.load() - before[key].first;
            const int mores = worker->moreCalls.load() - before[key].second;
            // Also checks the workers no request was meant for: their count must not have moved.
            EXPECT_EQ(syncs, expectedCalls.count({key, false}) ? 1 : 0) << key.first << " " << key.second;
            EXPECT_EQ(mores, expectedCalls.count({key, true}) ? 1 : 0) << key.first << " " << key.second;
        }
    }
    // A callback answered twice could let this total be reached while another is still missing;
    // the checks of `heard` below tell the two cases apart, by its size and by the count of each
    // entry.
    ASSERT_TRUE(runMainUntil([&] { return answered.load() >= requests; }));
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(static_cast<int>(heard.size()), requests);
        for (const auto& [n, times] : heard) EXPECT_EQ(times, 1) << n;
    }
    // The main loop is shared by the whole process, so later tests must not inherit a clock that
    // moves only by hand.
    loop->setTimeSource(nullptr);
}

}  // namespace
}  // namespace synctest
