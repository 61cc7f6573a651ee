#include "bridge/presenters/wan_reader_services.h"

#include <mutex>

#include "account.h"
#include "attachment.h"
#include "bridge/account/login_values.h"
#include "bridge/foundation/border.h"
#include "bridge/foundation/guard.h"
#include "bridge/records/wan_account.h"
#include "bridge/records/wan_attachment.h"

// The forwarders that follow the rules are generated (wan_reader_services_ops.cpp,
// from wan_reader_services.proxy.json); here are the services' one proxies and
// the search, whose failure is called where the core calls it.

using bridge::guarded;
using bridge::need;
using bridge::toQString;
using bridge::toStd;

namespace {

// One proxy per core service while the proxy lives.
template <class Proxy, class Core>
std::shared_ptr<Proxy> proxyOf(std::shared_ptr<Core> core) {
    static std::mutex mutex;
    static std::weak_ptr<Proxy> held;
    if (!core) return nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    if (auto proxy = held.lock(); proxy && proxy->toCore() == core) return proxy;
    auto proxy = std::make_shared<Proxy>(std::move(core));
    held = proxy;
    return proxy;
}

}  // namespace

std::shared_ptr<WANRichBodyProcessor> WANRichBodyProcessor::GetInstance() {
    return proxyOf<WANRichBodyProcessor>(
        guarded("RichBodyProcessor::GetInstance", [] { return zorvel_gen::RichBodyProcessor::GetInstance(); }));
}

std::shared_ptr<WANSearchModule> WANSearchModule::GetInstance() {
    return proxyOf<WANSearchModule>(
        guarded("SearchModule::GetInstance", [] { return zorvel_gen::SearchModule::GetInstance(); }));
}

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
