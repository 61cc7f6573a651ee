#include "bridge/presenters/wan_mail_composer.h"

#include <atomic>

#include "bridge/foundation/guard.h"

// The composer's forwarders are generated (wan_mail_composer_ops.cpp, from
// wan_mail_composer.proxy.json); here are its saves, whose local step and
// one end reach the screen each once.

using bridge::need;

void WANMailComposer::Save(bool closeAfterSave, Done localDone, Done serverDone, Failure failure,
                           std::shared_ptr<zorvel_gen::ProgressCallback> progress) {
    // The core may answer the local save first, then ends the save once,
    // on its own thread: with the server's success or a failure. A throw
    // after (or instead of) that end must not give the screen a second one.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    auto fail = [ended, failure](const WANError& error) {
        if (!ended->exchange(true) && failure) failure(error);
    };
    auto serverEnd = [ended, serverDone = std::move(serverDone)] {
        if (!ended->exchange(true) && serverDone) serverDone();
    };
    auto localEnd = [localDone = std::move(localDone)] {
        if (localDone) localDone();
    };
    auto coreFail = [fail](const std::shared_ptr<zorvel_gen::Error>& error) { fail(WANError::fromCore(error)); };
    bridge::guardedAsync(
        "Save:toLocalCompleteBlock:toServerCompleteBlock:failBlock:progressBlock:",
        [&] { need(core_)->Save(closeAfterSave, localEnd, serverEnd, coreFail, progress); }, fail);
}


void WANMailComposer::SaveOrFailOffline(bool closeAfterSave, Done serverDone, Failure failure) {
    auto ended = std::make_shared<std::atomic<bool>>(false);
    auto fail = [ended, failure](const WANError& error) {
        if (!ended->exchange(true) && failure) failure(error);
    };
    auto serverEnd = [ended, serverDone = std::move(serverDone)] {
        if (!ended->exchange(true) && serverDone) serverDone();
    };
    auto coreFail = [fail](const std::shared_ptr<zorvel_gen::Error>& error) { fail(WANError::fromCore(error)); };
    bridge::guardedAsync(
        "SaveOrFailOffline", [&] { need(core_)->SaveOrFailOffline(closeAfterSave, serverEnd, coreFail); }, fail);
}
