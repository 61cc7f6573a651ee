// A tour of the foundation the client is built on, runnable on its own: the
// platform services injected into the shared utilities framework (serial
// threads, the main loop, timers, the file manager, the system zone) and the
// logging front end writing through an installed console logger.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <vector>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/common/util/date_time.h"
#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/json11/json11.h"
#include "ZorvelSDK-Depends/pinyin/pinyin.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "platform/linux/main_loop.h"

namespace {

const char* levelName(int32_t level) {
    static const char* kNames[] = {"info", "warning", "debug", "error", "fatal", "trace", "verbose"};
    return level >= 0 && level <= 6 ? kNames[level] : "?";
}

// Writes each line to standard output; runs on the thread "log".
class ConsoleLogger : public zorvel::ILogger {
public:
    void log(const std::string& message, int32_t level) override {
        std::printf("  log [%s] %s\n", levelName(level), message.c_str());
        std::fflush(stdout);
    }
    std::string get_log_archive() override { return ""; }
};

}  // namespace

int main() {
    using namespace std::chrono_literals;
    auto holder = zorvel::GlobalNativeImpHolder::sharedInstance();
    auto loop = zorvel::platform::MainLoop::instance();

    std::printf("Quenrak foundation tour\n");
    std::printf("- system time zone: %s\n", holder->timezone_provider->CurrentSystemTimeZoneID().c_str());
    std::printf("- data folder:      %s\n", holder->file_manager->HomeDir().c_str());

    zorvel::Logger::_log_imp = std::make_shared<ConsoleLogger>();
    zorvel::Logger::info(zorvel::GenerateLogPrefix("Tour", "start", "logger installed", ""));
    // Secrets are masked before any logger sees a line.
    zorvel::Logger::warning(zorvel::GenerateLogPrefix("Tour", "login", "retrying with access_token=abc123", "fp-1"));

    // Three serial threads each sum their share; results come back to "main".
    std::printf("- three serial threads sum 1..3,000,000 in parts, results posted to \"main\"\n");
    std::vector<std::shared_ptr<zorvel_gen::PlatformThread>> workers;
    std::atomic<int> reported{0};
    long long total = 0;
    for (int w = 0; w < 3; ++w) {
        auto thread = holder->thread_factory->CreateThread("tour_worker_" + std::to_string(w),
                                                           zorvel_gen::ThreadType::SERIAL);
        thread->DispatchAsync([w, thread, holder, &total, &reported] {
            long long sum = 0;
            for (long long i = w * 1000000LL + 1; i <= (w + 1) * 1000000LL; ++i) sum += i;
            const std::string name = thread->name();
            holder->main_thread->DispatchAsync([sum, name, &total, &reported] {
                std::printf("  %s reports %lld\n", name.c_str(), sum);
                total += sum;
                ++reported;
            });
        });
        workers.push_back(thread);
    }
    loop->runUntil([&] { return reported == 3; }, 10s);
    std::printf("  total %lld (expected %lld)\n", total, 3000000LL * 3000001LL / 2);

    // A repeating timer on "main", stopped after three ticks.
    std::printf("- a 50 ms repeating timer on \"main\", invalidated after three ticks\n");
    int ticks = 0;
    int32_t timer_id = 0;
    timer_id = holder->timer->CreateTimer(0.05, true, [&] {
        std::printf("  tick %d\n", ++ticks);
        if (ticks == 3) holder->timer->InvalidateTimer(timer_id);
    });
    loop->runUntil([&] { return ticks == 3; }, 10s);

    // JSON keeps 64-bit ids exact; objects dump with their keys in order.
    std::printf("- JSON: parse and dump a small sync answer\n");
    std::string error;
    const auto answer = json11::Json::parse(
        R"({"resultCode": 200, "data": {"mails": [{"id": 123456789012345678, "subject": "Q3 \u62a5\u544a"}]}})",
        error);
    std::printf("  %s\n", answer.dump().c_str());
    std::printf("  id as 64-bit integer: %lld\n",
                static_cast<long long>(answer["data"]["mails"][0]["id"].longLong_value()));

    // One instant in three zones, including one the system zone database
    // supplies and an old alias.
    std::printf("- one instant (1,800,000,000 s) in three zones\n");
    for (const char* zone : {"Asia/Shanghai", "Asia/Kolkata", "US/Pacific"}) {
        zorvel::DateTime at(1800000000LL, zone);
        std::printf("  %-14s %s\n", zone, at.toString().c_str());
    }

    std::printf("- pinyin of 张三 and 阿里: %s %s, initials %s\n", pinYinConvert(L"张三").c_str(),
                pinYinConvert(L"阿里").c_str(), jianPinConvert(L"张三").c_str());
    std::printf("- address check: %s is %s\n", "first.last@example.com",
                zorvel::StringUtils::isValidEmail("first.last@example.com") ? "valid" : "invalid");

    zorvel::Logger::info(zorvel::GenerateLogPrefix("Tour", "end", "done", ""));
    zorvel::Logger::getLogThread()->DispatchSync([] {});
    std::printf("Done.\n");
    return total == 3000000LL * 3000001LL / 2 && ticks == 3 ? 0 : 1;
}
