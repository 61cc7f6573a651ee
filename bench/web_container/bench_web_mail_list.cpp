// A chat view's mail list answered from the local database: 200
// "queryMailList" requests for the 200 mails exchanged with one address
// (100 it sent, 100 the account sent to it), in a database of 50,000 other
// mails each with a sender and a recipient, each request parsed, searched
// through the mail module, written as 200 mail summaries, handed to "main"
// and written as the page's text. Next to it, in the same run and on the
// same database, the mail module's `searchMailsBetweenWith` alone for the
// same page, 200 times. The ratio is printed after the figures.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "account.h"
#include "bench/support/bench_database.h"
#include "bench/support/mail_common_database.h"
#include "bench/support/recording_reporter.h"
#include "gem/context.h"
#include "platform/linux/main_loop.h"
#include "src/mail/module/mail_module.h"
#include "src/mail/service/mail_persistent_service.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "web_container/handlers/query_mail_list_handler.h"

namespace {

constexpr int kStored = 50000;
constexpr int kExchanged = 200;
constexpr int kRequests = 200;
constexpr const char* kAccount = "bench@bench.test";
constexpr const char* kPal = "pal@bench.test";
constexpr const char* kMethod = "/quenrak/openapi/mail/queryMailList.txt";

std::string benchDir() {
    static const std::string dir = quenrak::bench::freshBenchFolder("quenrak-bench-web-mail-list");
    return dir;
}

// Stored mails: rids 1..50,000 from one of 5,000 senders to the account;
// exchanged mails: the next 200, the even ones from the address to the
// account, the odd ones from the account to the address.
std::shared_ptr<gem::Context> openDatabase() {
    return quenrak::bench::freshMailCommonDatabase(
        benchDir() + "/list.db", kAccount,
        [](const std::shared_ptr<gem::Context>& c) { wan::MailPersistentService().RegisterTables(c); },
        [](const std::shared_ptr<gem::Context>& c, const std::shared_ptr<gem::ReadWriteConnection>& rw) {
            using quenrak::bench::execOrAbort;
            wan::MailPersistentService().SetupTables(c, rw);
            const std::string all = std::to_string(kStored + kExchanged);
            const std::string stored = std::to_string(kStored);
            const std::string account = std::string("'") + kAccount + "'";
            const std::string pal = std::string("'") + kPal + "'";
            execOrAbort(rw, "INSERT INTO Folder (rid, folderID, type, name) VALUES (1, '1', 0, 'Inbox')");
            execOrAbort(rw, "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " + all +
                                ") INSERT INTO Mail (rid, itemID, subject, brief, folderRID, isRead, sendDate, "
                                "sessionID) SELECT i, 'm-' || i, 'subject ' || i, 'brief ' || i, 1, i % 2, "
                                "1600000000 + i, 's-' || (i / 4) FROM k");
            // Sender (type 0) and one recipient (type 2) of every mail.
            execOrAbort(rw, "INSERT INTO MailAttendeeRelation (rid, mailRid, type, email, name) SELECT rid, rid, 0, "
                            "CASE WHEN rid <= " + stored + " THEN 'p' || (rid % 5000) || '@x.test' WHEN rid % 2 = 0 "
                            "THEN " + pal + " ELSE " + account + " END, 'Sender' FROM Mail");
            execOrAbort(rw, "INSERT INTO MailAttendeeRelation (rid, mailRid, type, email, name) SELECT 1000000 + rid, "
                            "rid, 2, CASE WHEN rid > " + stored + " AND rid % 2 = 1 THEN " + pal + " ELSE " +
                            account + " END, 'To' FROM Mail");
        });
}

struct World {
    World() {
        sdk->SetDataContext(kAccount, context);
        account->setEmail(kAccount);
        wan::SDKRoot::Process()->Set(module);
    }
    ~World() { sdk->RemoveDataContext(kAccount); }

    std::shared_ptr<gem::Context> context = openDatabase();
    std::shared_ptr<wan::SDKContext> sdk = wan::SDKContext::sharedInstance();
    std::shared_ptr<wan::MutableAccount> account = std::make_shared<wan::MutableAccount>();
    std::shared_ptr<wan::MailModule> module = wan::MailModule::Create(sdk);
};

World& world() {
    static World* instance = new World();
    return *instance;
}

// Every answer must list the whole page, or the figures measure a failure.
void checkPage(benchmark::State& state, size_t mails) {
    if (mails != static_cast<size_t>(kExchanged)) state.SkipWithError("the page lacks mails");
}

void BM_MailList_Handler(benchmark::State& state) {
    auto& w = world();
    auto handler = std::make_shared<wan::QueryMailListHandler>(w.account);
    const json11::Json params = json11::Json::object{
        {"query", zorvel::StringUtils::url_encode(
                      json11::Json(json11::Json::object{{"chatStrings", json11::Json::array{kPal}}}).dump())},
        {"offset", 0},
        {"length", kExchanged}};
    auto loop = zorvel::platform::MainLoop::instance();
    std::atomic<int> answered{0};
    size_t mails = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        answered = 0;
        for (int i = 0; i < kRequests; ++i) {
            handler->InterpectAjax(kMethod, params, [&](const json11::Json& answer) {
                mails = answer["dataList"].array_items().size();
                bytes += answer.dump().size();
                answered++;
            });
        }
        loop->runUntil([&] { return answered.load() == kRequests; }, std::chrono::seconds(120));
        checkPage(state, answered == kRequests ? mails : 0);
    }
    state.counters["bytes_per_answer"] = static_cast<double>(bytes) / (kRequests * state.iterations());
}

void BM_MailList_SearchAlone(benchmark::State& state) {
    auto& w = world();
    auto loop = zorvel::platform::MainLoop::instance();
    std::atomic<int> answered{0};
    size_t mails = 0;
    for (auto _ : state) {
        answered = 0;
        for (int i = 0; i < kRequests; ++i) {
            w.module->searchMailsBetweenWith(
                kPal, w.account, 0, kExchanged,
                [&](const std::string&, const wan::MailRows& rows) {
                    mails = rows.size();
                    answered++;
                },
                [&](const std::string&, const wan::ErrorPtr&) { answered++; });
        }
        loop->runUntil([&] { return answered.load() == kRequests; }, std::chrono::seconds(120));
        checkPage(state, answered == kRequests ? mails : 0);
    }
}

BENCHMARK(BM_MailList_Handler)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_MailList_SearchAlone)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    quenrak::bench::RecordingReporter reporter(quenrak::bench::RecordingReporter::Key::FunctionName);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRealTimeRatio("BM_MailList_Handler", "BM_MailList_SearchAlone",
                                "200 local mail list requests of 200 exchanged mails beside 50,000, handler answers / "
                                "searchMailsBetweenWith alone",
                                "at most 1.3");
    quenrak::bench::removeBenchFolder(benchDir());
    return 0;
}
