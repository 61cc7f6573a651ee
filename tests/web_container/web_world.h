// A world for the web container's tests: the mail module world (SDK over
// the local test service, one signed-in account with its mail folders and
// the real mail module), and the recording stand-ins of a web page: answer
// texts with the thread they came on, and integer answers of the directory
// cache.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "tests/src/mail/module/module_world.h"
#include "web_container/zorvel_gen/ajax_callback.h"
#include "web_container/zorvel_gen/company_contact_query.h"

namespace webworld {

using quenrak::test::drainMain;
using quenrak::test::runMainUntil;
namespace testservice = quenrak::testservice;

inline constexpr const char* kEmail = mailworld::kEmail;

// One answer a page received.
struct PageAnswer {
    std::string text;
    bool onMain = false;
    std::thread::id thread;
    json11::Json json() const {
        std::string error;
        return json11::Json::parse(text, error);
    }
};

// A page's answer channel: every text it is called with, in order.
class RecordingPage final : public zorvel_gen::AjaxCallback {
public:
    void call(const std::string& text) override {
        std::lock_guard<std::mutex> lock(mutex_);
        answers_.push_back({text, wan::onMainThread(), std::this_thread::get_id()});
    }
    std::vector<PageAnswer> answers() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return answers_;
    }
    size_t count() const { return answers().size(); }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& answer : answers()) out.push_back(answer.text);
        return out;
    }

private:
    mutable std::mutex mutex_;
    std::vector<PageAnswer> answers_;
};

// A handler's answer function that records each value as the page would
// get it (serialised), with the thread it came on.
class AnswerLog {
public:
    std::function<void(const json11::Json&)> fn() {
        return [this](const json11::Json& value) { page->call(value.dump()); };
    }
    std::vector<PageAnswer> answers() const { return page->answers(); }
    size_t count() const { return page->count(); }
    json11::Json last() const { return answers().back().json(); }
    bool waitFor(size_t n) {
        return runMainUntil([&] { return count() >= n; });
    }
    std::shared_ptr<RecordingPage> page = std::make_shared<RecordingPage>();
};

// Integer answers, each tagged with the caller's label, in arrival order.
class IntAnswers {
public:
    class Callback final : public zorvel_gen::WebIntCallback {
    public:
        Callback(IntAnswers* owner, std::string label) : owner_(owner), label_(std::move(label)) {}
        void call(int32_t value) override { owner_->add(label_, value); }

    private:
        IntAnswers* owner_;
        std::string label_;
    };
    std::shared_ptr<zorvel_gen::WebIntCallback> make(const std::string& label) {
        return std::make_shared<Callback>(this, label);
    }
    std::vector<std::pair<std::string, int32_t>> all() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return answers_;
    }
    size_t count() const { return all().size(); }

private:
    void add(const std::string& label, int32_t value) {
        std::lock_guard<std::mutex> lock(mutex_);
        answers_.emplace_back(label, value);
    }
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, int32_t>> answers_;
};

class WebWorld {
public:
    testservice::TestService& service() { return module.world.world.service; }
    std::shared_ptr<wan::Account> account() { return module.world.account; }

    template <class F>
    decltype(auto) state(F&& f) {
        return service().state().with([&](testservice::StateData& d) { return f(d); });
    }

    // Requests of one open-API path ("navigate/getCompanyContactNavData.txt").
    std::vector<testservice::RecordedRequest> openApi(const std::string& path) {
        return service().requestsTo("webmail", "quenrak/openapi/" + path);
    }
    // Scripts a fault for the next request of one open-API path.
    void script(const std::string& path, testservice::FaultScript fault) {
        service().script("webmail", "quenrak/openapi/" + path, std::move(fault));
    }
    // Waits until every request of the path has been answered.
    bool settled(const std::string& path) {
        return service().waitForInFlight("webmail", "quenrak/openapi/" + path, 0, std::chrono::seconds(20));
    }

    // After `settled`: lets the replies reach "main", for outcomes that
    // leave nothing to wait for (a failure that stores nothing). The reply
    // crosses the client's parse thread, so this runs "main" for a while.
    void letRepliesLand(const std::string& path) {
        EXPECT_TRUE(settled(path));
        runMainUntil([] { return false; }, std::chrono::milliseconds(300));
    }

    moduleworld::ModuleWorld module;
};

// A 200 reply whose body is not JSON.
inline testservice::FaultScript notJson() {
    testservice::Reply reply;
    reply.contentType = "text/plain";
    reply.body = "<html>busy</html>";
    return testservice::faults::answer(reply);
}

}  // namespace webworld
