#include "bridge/presenters/wan_reader_services.h"

#include "account.h"
#include "attachment.h"
#include "bridge/account/login_values.h"
#include "bridge/foundation/border.h"
#include "bridge/foundation/guard.h"
#include "bridge/records/wan_account.h"
#include "bridge/records/wan_attachment.h"

// The forwarders that follow the rules are generated (wan_reader_services_ops.cpp,
// from wan_reader_services.proxy.json); here is the search, whose failure is
// called where the core calls it.

using bridge::guarded;
using bridge::need;
using bridge::toStd;

std::shared_ptr<WANICancel> WANSearchModule::search(const QString& keyword, const WANAccount& account,
                                                    std::shared_ptr<zorvel_gen::SearchSuccessCallback> complete,
                                                    FailBlock fail) {
    return guarded("search:account:completeBlock:failBlock:", [&] {
        auto failure = [fail = std::move(fail)](const std::shared_ptr<zorvel_gen::Error>& error) {
            if (fail) fail(WANError::fromCore(error));
        };
        return WANICancel::fromCore(need(core_)->search(toStd(keyword), account.toCore(), complete, failure));
    });
}
