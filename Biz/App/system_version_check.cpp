/*
 * Wraps the system module's version request in a function for the update check: the module is
 * looked up at each call, and success and failure alike reach `done` as one `Answer`.
 */
#include "Biz/App/system_version_check.h"

#include "bridge/assistant/wan_system_module.h"

namespace biz {

UpdateCheck::Ask systemModuleVersionCheck(QObject* receiver) {
    return [receiver](const QString& email, std::function<void(const UpdateCheck::Answer&)> done) {
        auto module = WANSystemModule::GetInstance();
        if (!module) {
            // Answered before the call returns, so `done` must cope with running synchronously
            // here.
            done(UpdateCheck::Answer{-1, QString(), QStringLiteral("not available")});
            return;
        }
        module->CheckAppVersion(
            email, receiver,
            WANCheckAppVersionCallbackImp::create([done](const WANAppVersionInfo& info) {
                done(UpdateCheck::Answer{static_cast<int>(info.updateStatus), info.appVersion, QString()});
            }),
            [done](const WANError& error) {
                // An error without a message still gets a text.
                done(UpdateCheck::Answer{-1, QString(),
                                         error.message().isEmpty() ? QStringLiteral("failed") : error.message()});
            });
    };
}

}  // namespace biz
