// A web page's mail navigation request to its answer text: 1,000
// "getMailNavData" requests over an account of 500 mail folders, each
// dispatched by the account's web-container module (parameter text parsed,
// handler found), read on the handler's worker thread, built into the
// page's JSON, handed to "main" and written as the page's text. Next to it, in the same run and on the same
// database, the work the answer is made of: the folder module's
// `mailFolders` read and the same JSON written as text, 1,000 times on one
// thread. The ratio is printed after the figures.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "account.h"
#include "bench/support/bench_database.h"
#include "bench/support/mail_common_database.h"
#include "bench/support/recording_reporter.h"
#include "folder.h"
#include "gem/context.h"
#include "platform/linux/main_loop.h"
#include "src/mail_common/folder/folder_module.h"
#include "src/skeleton/sdk/open_sdk_imp.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "web_container/handlers/get_mail_nav_data_handler.h"
#include "web_container/module/web_container_module.h"
#include "web_container/zorvel_gen/ajax_callback.h"

namespace {

constexpr int kFolders = 500;
constexpr int kRequests = 1000;
constexpr const char* kAccount = "bench@bench.test";

std::string benchDir() {
    static const std::string dir = quenrak::bench::freshBenchFolder("quenrak-bench-web-nav");
    return dir;
}

// 500 mail folders: the eight system types, the rest user folders nested
// one level under the first of them.
std::shared_ptr<gem::Context> openDatabase(const std::string& file) {
    return quenrak::bench::freshMailCommonDatabase(
        benchDir() + "/" + file, kAccount, {},
        [](const std::shared_ptr<gem::Context>&, const std::shared_ptr<gem::ReadWriteConnection>& rw) {
            quenrak::bench::execOrAbort(
                rw, "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < " +
                        std::to_string(kFolders - 1) +
                        ") INSERT INTO Folder (rid, folderID, type, name, parentID, unreadCount, mailsCount, "
                        "\"order\", pop) SELECT 1000000 + i, 'f' || i, CASE WHEN i < 8 THEN i ELSE 8 END, "
                        "'Folder ' || i, CASE WHEN i < 8 THEN '0' ELSE 'f8' END, i % 17, i * 3, i, i % 2 FROM k");
        });
}

struct World {
    World() {
        sdk->SetDataContext(kAccount, context);
        account->setEmail(kAccount);
        auto open = std::static_pointer_cast<wan::OpenSDKImp>(zorvel_gen::OpenSDK::GetSDK());
        if (!open->root()) open->Load();
        open->root()->Set(folders);
    }
    ~World() { sdk->RemoveDataContext(kAccount); }

    std::shared_ptr<gem::Context> context = openDatabase("nav.db");
    std::shared_ptr<wan::SDKContext> sdk = wan::SDKContext::sharedInstance();
    std::shared_ptr<wan::MutableAccount> account = std::make_shared<wan::MutableAccount>();
    std::shared_ptr<wan::FolderModule> folders = std::make_shared<wan::FolderModule>(sdk);
};

World& world() {
    static World* instance = new World();
    return *instance;
}

// Counts the answer texts a page gets (on "main" only).
class Page final : public zorvel_gen::AjaxCallback {
public:
    void call(const std::string& text) override {
        bytes += text.size();
        answered++;
    }
    std::atomic<int> answered{0};
    size_t bytes = 0;
};

void BM_MailNavData_Module(benchmark::State& state) {
    auto& w = world();
    auto module = wan::WebContainerModule::Create(w.account);
    auto page = std::make_shared<Page>();
    auto loop = zorvel::platform::MainLoop::instance();
    int failures = 0;
    for (auto _ : state) {
        const int before = page->answered;
        for (int i = 0; i < kRequests; ++i) {
            module->ajaxRequest(w.account, "navigate", "getMailNavData", "{\"queryFolder\": 1}", page);
        }
        loop->runUntil([&] { return page->answered.load() == before + kRequests; }, std::chrono::seconds(120));
        if (page->answered != before + kRequests) failures++;
    }
    state.counters["failures"] = failures;
    state.counters["bytes_per_answer"] = static_cast<double>(page->bytes) / (kRequests * state.iterations());
}

void BM_MailNavData_ReadAndText(benchmark::State& state) {
    auto& w = world();
    size_t bytes = 0;
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            bytes += wan::GetMailNavDataHandler::NavData(*w.account, w.folders->mailFolders(w.account)).dump().size();
        }
    }
    state.counters["bytes_per_answer"] = static_cast<double>(bytes) / (kRequests * state.iterations());
}

BENCHMARK(BM_MailNavData_Module)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_MailNavData_ReadAndText)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    quenrak::bench::RecordingReporter reporter(quenrak::bench::RecordingReporter::Key::FunctionName);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRealTimeRatio("BM_MailNavData_Module", "BM_MailNavData_ReadAndText",
                                "1,000 mail navigation requests over 500 folders to their answer texts / folder read "
                                "and JSON text",
                                "at most 1.5");
    quenrak::bench::removeBenchFolder(benchDir());
    return 0;
}
