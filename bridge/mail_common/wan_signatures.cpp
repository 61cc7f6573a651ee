/*
 * Asks the core to load the signatures and turns its answer into one call of `ready`.
 */
#include "bridge/mail_common/wan_signatures.h"

#include "bridge/foundation/closure.h"
#include "bridge/foundation/guard.h"
#include "src/mail_common/zorvel_gen/signature.h"

// The forwarders that follow the rules are generated (wan_signatures_ops.cpp,
// from wan_signatures.proxy.json).

void WANSignatures::Ready(QObject* receiver, std::function<void()> ready) {
    using Answer = bridge::Closure<zorvel_gen::BaseCallback, bridge::Shots::Once>;
    auto answer = Answer::make(receiver, [ready] {
        if (ready) ready();
    });
    // A failed call answers as well, so `ready` means the wait is over, not that loading
    // succeeded.
    bridge::guardedAsync("Signatures.Ready", [&] { bridge::need(core_)->Ready(answer); }, [&](const WANError&) { answer->call(); });
}
