#include "bridge/assistant/wan_micro_app.h"

#include <utility>

#include "bridge/foundation/border.h"
#include "bridge/foundation/closure.h"
#include "bridge/foundation/deliver.h"
#include "bridge/foundation/guard.h"

// The forwarders that follow the rules are generated (wan_micro_app_ops.cpp,
// from wan_micro_app.proxy.json); here are those whose success and failure
// share one answer.

namespace {

using TextClosure = bridge::Closure<zorvel_gen::StringCallback, bridge::Shots::Once, const std::string&>;
using AppsClosure = bridge::Closure<zorvel_gen::MicroAppsCallback, bridge::Shots::Once,
                                    const std::vector<std::shared_ptr<zorvel_gen::MicroApp>>&>;

// Of an operation's success and failure, only the first answer is let
// through; both run on the GUI thread.
struct FirstAnswer {
    bool answered = false;
    bool claim() { return !std::exchange(answered, true); }
};

bridge::StatusBlock onceFailure(const std::shared_ptr<FirstAnswer>& first, bridge::StatusBlock failure) {
    if (!failure) return nullptr;
    return [first, failure](qint64 code, const QString& message, const QString& domain) {
        if (first->claim()) failure(code, message, domain);
    };
}

}  // namespace

void WANMicroAppService::GetAppToken(QObject* receiver, TextBlock success, bridge::StatusBlock failure) {
    auto first = std::make_shared<FirstAnswer>();
    std::shared_ptr<TextClosure> coreSuccess;
    if (success) {
        coreSuccess = TextClosure::make(receiver, [first, success](std::string text) {
            if (first->claim()) success(bridge::toQString(text));
        });
    }
    auto coreFailure = failure ? bridge::statusClosure(receiver, onceFailure(first, failure)) : nullptr;
    bridge::guardedAsync(
        "GetAppToken", [&] { core_->GetAppToken(coreSuccess, coreFailure); },
        [&](const WANError& error) {
            if (coreFailure) bridge::failWith(coreFailure, error);
        });
}

void WANMicroAppService::GetAppList(QObject* receiver, std::shared_ptr<WANMicroAppsCallback> callback,
                                    bridge::StatusBlock failure) {
    auto first = std::make_shared<FirstAnswer>();
    std::shared_ptr<AppsClosure> coreCallback;
    if (callback) {
        // The list of proxies is built afresh for each answer, in the core's
        // order, on the GUI thread.
        coreCallback = std::make_shared<AppsClosure>(
            receiver, [first, callback](std::vector<std::shared_ptr<zorvel_gen::MicroApp>> apps) {
                if (!first->claim()) return;
                WANMicroAppList list;
                list.reserve(static_cast<qsizetype>(apps.size()));
                for (const auto& app : apps) list.push_back(WANMicroApp::fromCore(app));
                callback->call(list);
            });
    }
    auto coreFailure = failure ? bridge::statusClosure(receiver, onceFailure(first, failure)) : nullptr;
    bridge::guardedAsync(
        "GetAppList", [&] { core_->GetAppList(coreCallback, coreFailure); },
        [&](const WANError& error) {
            if (coreFailure) bridge::failWith(coreFailure, error);
        });
}
