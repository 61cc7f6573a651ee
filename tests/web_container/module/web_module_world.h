// A world for the web container's module: the web container's world (the
// mail world with the real mail module and the recording page), a
// web-container module of the signed-in account, a recording
// local-operation handler and a recording notification listener.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/skeleton/sdk/post_to_main.h"
#include "tests/web_container/web_world.h"
#include "web_container/handler/common_ajax_util.h"
#include "web_container/module/web_container_module.h"

namespace webmodule {

using mailworld::json;
using quenrak::test::runMainUntil;
using webworld::RecordingPage;

// The first answer's text, or a marker when there is none.
inline std::string firstText(const std::shared_ptr<RecordingPage>& page) {
    auto texts = page->texts();
    return texts.empty() ? std::string("<no answer>") : texts.front();
}
inline std::vector<bool> onMain(const std::shared_ptr<RecordingPage>& page) {
    std::vector<bool> out;
    for (const auto& answer : page->answers()) out.push_back(answer.onMain);
    return out;
}

// The desktop interface's local operations, recorded in call order.
class LocalOperations final : public zorvel_gen::LocalOperationHandler {
public:
    struct Call {
        std::string op;
        std::string mailId;
        bool replyAll = false;
        std::string name;
        std::string email;
        bool onMain = false;
    };
    void ReplayMail(const std::shared_ptr<wan::Mail>& mail, bool replyAll) override {
        add("ReplayMail", mail->itemID(), replyAll);
    }
    void ForwardMail(const std::shared_ptr<wan::Mail>& mail) override { add("ForwardMail", mail->itemID()); }
    void WriteMail(const std::shared_ptr<wan::Attendee>& attendee) override {
        add("WriteMail", "", false, attendee->name(), attendee->email());
    }
    void ViewMail(const std::shared_ptr<wan::Mail>& mail) override { add("ViewMail", mail->itemID()); }
    void EditContact(const std::shared_ptr<wan::Contact>&) override { add("EditContact"); }
    void AddContact() override { add("AddContact"); }
    void CreateContact() override { add("CreateContact"); }

    std::vector<Call> calls() {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }

private:
    void add(std::string op, std::string mailId = "", bool replyAll = false, std::string name = "",
             std::string email = "") {
        Call call{std::move(op), std::move(mailId), replyAll, std::move(name), std::move(email), wan::onMainThread()};
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(std::move(call));
    }
    std::mutex mutex_;
    std::vector<Call> calls_;
};

class Listener final : public zorvel_gen::WebModuleNotificationListener {
public:
    void onNotification(const std::string& name, const std::string& msg) override {
        std::lock_guard<std::mutex> lock(mutex_);
        got_.push_back(name + " " + msg);
    }
    std::vector<std::string> got() {
        std::lock_guard<std::mutex> lock(mutex_);
        return got_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> got_;
};

class ModuleWebWorld {
public:
    ModuleWebWorld() : web(wan::WebContainerModule::Create(mail.world.account)) {}
    ~ModuleWebWorld() { settle(); }

    // One type-0 request; waits for `answers` answers.
    std::shared_ptr<RecordingPage> ajax(const std::string& module, const std::string& method, const json& params,
                                       size_t answers = 1) {
        return ajaxText(module, method, params.is_null() ? std::string() : params.dump(), answers);
    }
    std::shared_ptr<RecordingPage> ajaxText(const std::string& module, const std::string& method,
                                           const std::string& params, size_t answers = 1) {
        auto page = std::make_shared<RecordingPage>();
        web->ajaxRequest(mail.world.account, module, method, params, page);
        EXPECT_TRUE(runMainUntil([&] { return page->count() >= answers; })) << module << " " << method;
        settle();
        return page;
    }
    // Lets the look-ups queued on the shared worker thread end (a task run
    // after them there) and then what they posted to "main".
    void settle() {
        if (auto worker = wan::CommonAjaxUtil::GetThread(wan::kCommonAjaxHandleThread)) worker->DispatchSync([] {});
        quenrak::test::flushWrites(mail.world.database);
        quenrak::test::drainMain();
    }
    // Requests the service got on the web-mail service.
    std::vector<quenrak::testservice::RecordedRequest> webmailRequests() {
        std::vector<quenrak::testservice::RecordedRequest> out;
        for (auto& request : service().requests()) {
            if (request.service == "webmail") out.push_back(std::move(request));
        }
        return out;
    }
    quenrak::testservice::TestService& service() { return mail.world.world.service; }

    webworld::WebWorld base;
    moduleworld::ModuleWorld& mail = base.module;
    std::shared_ptr<wan::WebContainerModule> web;
};

}  // namespace webmodule
