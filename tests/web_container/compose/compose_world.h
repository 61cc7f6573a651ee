// A world for the compose object: the web module world (signed-in account
// over the local test service, a recording page, a settle step), the
// platform's reachability driven by hand, a compose object of the account
// and a recording compose delegate.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "driver/zorvel_gen/network_reachability.h"
#include "platform/linux/manual_network_reachability.h"
#include "src/mail_common/file/attachments_kit.h"
#include "tests/web_container/module/web_module_world.h"
#include "web_container/compose/web_compose.h"
#include "web_container/zorvel_gen/web_compose.h"

namespace composeworld {

using webmodule::json;
using webworld::RecordingPage;
namespace faults = quenrak::testservice::faults;

// What the compose window heard, in order; `onBeforeSend` runs inside
// `beforeSend`, to look at the world at that moment.
class RecordingDelegate final : public zorvel_gen::WebComposeDelegate {
public:
    void beforeSend() override {
        heard.push_back("beforeSend");
        if (onBeforeSend) onBeforeSend();
    }
    void composeDone() override { heard.push_back("composeDone"); }

    std::vector<std::string> heard;
    std::function<void()> onBeforeSend;
};

class ComposeWorld {
public:
    ComposeWorld() {
        zorvel_gen::NetworkTools::injectNetworkMsg(network);
        compose = wan::WebCompose::Create(webworld::kEmail, 0);
        compose->AddDelegate(delegate);
    }
    ~ComposeWorld() {
        compose.reset();
        module.settle();
        zorvel_gen::NetworkTools::injectNetworkMsg(nullptr);
    }

    void setReachable(bool reachable) {
        network->setStatus(reachable ? zorvel_gen::NetworkStatus::kReachableViaWiFi
                                     : zorvel_gen::NetworkStatus::kNotReachable);
        quenrak::test::drainMain();
        ASSERT_EQ(network->isReachable(), reachable);
    }

    // One page request of the compose object; waits for its answer.
    std::shared_ptr<RecordingPage> askText(const std::string& pageModule, const std::string& method,
                                           const std::string& data) {
        auto page = std::make_shared<RecordingPage>();
        compose->AjaxRequest(pageModule, method, data, page);
        EXPECT_TRUE(webmodule::runMainUntil([&] { return page->count() >= 1; })) << pageModule << " " << method;
        module.settle();
        return page;
    }
    std::shared_ptr<RecordingPage> ask(const std::string& pageModule, const std::string& method,
                                       const json& data = json::object()) {
        return askText(pageModule, method, data.dump());
    }

    // Paths of the web-mail requests sent so far.
    std::vector<std::string> sentPaths() {
        std::vector<std::string> paths;
        for (const auto& request : module.webmailRequests()) paths.push_back(request.path);
        return paths;
    }
    quenrak::testservice::TestService& service() { return module.service(); }
    template <class F>
    decltype(auto) state(F&& f) {
        return module.base.state(std::forward<F>(f));
    }
    std::shared_ptr<wan::Account> account() { return module.mail.world.account; }

    // The attachment lists read through the process's file module, which
    // the SDK makes only with the attachments kit installed before it starts.
    const bool attachmentsKit = [] {
        wan::InstallAttachmentsKit();
        return true;
    }();
    webmodule::ModuleWebWorld module;
    std::shared_ptr<zorvel::platform::ManualNetworkReachability> network =
        zorvel::platform::ManualNetworkReachability::create();
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<wan::WebCompose> compose;
};

// {"code": code, "msg": message} as the page reads it.
inline std::string failureText(int32_t code, const std::string& message) {
    return json11::Json(json11::Json::object{{"code", code}, {"msg", message}}).dump();
}

}  // namespace composeworld
