// The world of the reader and recall tests: the real mail module over the
// local test service (tests/src/mail/module/module_world.h), the core's
// clock tied to the main loop's manual clock (so that the recall wait limit
// moves with the timers), the process's file module, a platform timer that counts the timers still
// running, and recording screens.
#pragma once

#include <chrono>
#include <memory>
#include <set>
#include <string>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "driver/util/clock.h"
#include "presenters/zorvel_gen/mail_reader.h"
#include "presenters/zorvel_gen/mail_revoke_controller.h"
#include "src/mail_common/file/file_module.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "tests/presenters/presenter_world.h"
#include "tests/src/mail/module/module_world.h"

namespace readerworld {

using presenterworld::Journal;
using quenrak::test::drainMain;
using quenrak::test::runMainUntil;

// The process's timer, with a count of the timers made and not yet
// invalidated.
class CountingTimer final : public zorvel_gen::PlatformTimer {
public:
    explicit CountingTimer(std::shared_ptr<zorvel_gen::PlatformTimer> inner) : inner_(std::move(inner)) {}
    int32_t CreateTimer(double seconds, bool repeat, const std::function<void()>& callback) override {
        const int32_t id = inner_->CreateTimer(seconds, repeat, callback);
        if (repeat) live_.insert(id);
        return id;
    }
    void InvalidateTimer(int32_t id) override {
        live_.erase(id);
        inner_->InvalidateTimer(id);
    }
    size_t live() const { return live_.size(); }

private:
    const std::shared_ptr<zorvel_gen::PlatformTimer> inner_;
    std::set<int32_t> live_;
};

class RecallScreen final : public zorvel_gen::MailRevokeInterface {
public:
    void OnRevokeTaskFinished(const std::string& id, int32_t status, int32_t failed) override {
        log.add("finished " + id + " " + std::to_string(status) + " " + std::to_string(failed));
    }
    void OnRevokeFailed(const std::string& id) override { log.add("failed " + id); }
    void OnRevokeCanceld(const std::string& id) override { log.add("cancelled " + id); }
    Journal log;
};

class ReaderScreen final : public zorvel_gen::MailReaderInterface {
public:
    void OnLoadMailBody(const std::string& body, int32_t contentType) override {
        log.add("body " + std::to_string(contentType) + " " + body);
    }
    Journal log;
};

class ReaderWorld {
public:
    ReaderWorld() {
        // The attachment lists read through the process's file module,
        // which the mail world does not make.
        if (!wan::FileModule::GetInstance()) {
            wan::SDKRoot::Process()->Set(std::make_shared<wan::FileModule>(wan::SDKContext::sharedInstance()));
        }
        const int64_t startMs = wan::NowMillis();
        const auto startAt = zorvel::platform::MainLoop::instance()->now();
        wan::SetNowMillisSource([startMs, startAt] {
            const auto moved = zorvel::platform::MainLoop::instance()->now() - startAt;
            return startMs + std::chrono::duration_cast<std::chrono::milliseconds>(moved).count();
        });
        w.world.world.service.setTimestampWindow(std::chrono::hours(3));
        auto& holder = zorvel::GlobalNativeImpHolder::sharedInstance()->timer;
        savedTimer_ = holder.load();
        timer = std::make_shared<CountingTimer>(savedTimer_);
        holder.store(timer);
    }
    ~ReaderWorld() {
        drainMain();
        zorvel::GlobalNativeImpHolder::sharedInstance()->timer.store(savedTimer_);
        wan::SetNowMillisSource(nullptr);
    }

    // Moves the main loop's clock, firing the timers due on the way.
    static void advance(std::chrono::milliseconds by) {
        zorvel::platform::MainLoop::instance()->runFor(by);
        drainMain();
    }

    moduleworld::ModuleWorld w;
    quenrak::test::ManualMainClock clock;
    std::shared_ptr<CountingTimer> timer;

private:
    std::shared_ptr<zorvel_gen::PlatformTimer> savedTimer_;
};

}  // namespace readerworld
