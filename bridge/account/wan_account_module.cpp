#include "bridge/account/wan_account_module.h"

#include <atomic>
#include <mutex>

#include "account.h"
#include "acd/filter_sort_sql_model.h"
#include "bridge/account/wan_account_module_support.h"
#include "bridge/account/wan_account_sql_model.h"
#include "bridge/foundation/border.h"
#include "bridge/foundation/deliver.h"
#include "bridge/foundation/guard.h"
#include "bridge/foundation/proxy_cache.h"
#include "driver/zorvel_gen/i_cancel.h"
#include "src/skeleton/account/account_module.h"

// The forwarders that follow the rules are generated (wan_account_module_ops.cpp,
// from wan_account_module.proxy.json); here are the host's hooks, the account
// list and the database key.

using bridge::toQString;
using bridge::toStd;
using namespace bridge::account_proxy;

namespace {

// The host's sign-in hooks as the core calls them; one adapter per host
// object, which it keeps alive while the core holds the adapter.
class AuthProxyAdapter final : public zorvel_gen::AuthProxy {
public:
    explicit AuthProxyAdapter(std::shared_ptr<WANAuthProxy> proxy) : proxy_(std::move(proxy)) {}

    void Login(const std::string& address, const std::string& password,
               const std::shared_ptr<zorvel_gen::UnivseralCallback>& callback) override {
        runOnGui(callback, [address = toQString(address), password = toQString(password)](
                               WANAuthProxy& proxy, WANAuthProxy::Complete complete) {
            proxy.Login(address, password, std::move(complete));
        });
    }
    void Logout(const std::string& address) override {
        auto proxy = proxy_;
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        bridge::deliver(app, [proxy, address = toQString(address)] { proxy->Logout(address); });
    }
    void RefreshSession(const std::string& address,
                        const std::shared_ptr<zorvel_gen::UnivseralCallback>& callback) override {
        runOnGui(callback, [address = toQString(address)](WANAuthProxy& proxy, WANAuthProxy::Complete complete) {
            proxy.RefreshSession(address, std::move(complete));
        });
    }
    zorvel_gen::AuthResponse response() override {
        return bridge::guarded("AuthProxy.response", [&] { return proxy_->response().toCore(); });
    }

private:
    // Calls the host on the GUI thread; its answer (once) goes back to the
    // core on whatever thread the host answers on. Without a GUI thread it
    // answers -1.
    template <class Ask>
    void runOnGui(const std::shared_ptr<zorvel_gen::UnivseralCallback>& callback, Ask ask) {
        auto answered = std::make_shared<std::atomic<bool>>(false);
        auto complete = [callback, answered](qint64 code, const QString& message, const QString& domain) {
            if (answered->exchange(true) || !callback) return;
            callback->call(code, toStd(message), toStd(domain));
        };
        auto proxy = proxy_;
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) {
            complete(-1, QStringLiteral("The sign-in hooks are gone."), QString::fromLatin1(bridge::kExceptionDomain));
            return;
        }
        bridge::deliver(app, [proxy, ask, complete] {
            bridge::guardedAsync(
                "AuthProxy", [&] { ask(*proxy, complete); },
                [&](const WANError& error) { complete(error.code(), error.message(), error.domain()); });
        });
    }

    const std::shared_ptr<WANAuthProxy> proxy_;
};

}  // namespace

WANAccountModule::WANAccountModule(std::shared_ptr<wan::AccountModule> core)
    : core_(std::move(core)), ownerThread_(std::this_thread::get_id()) {
    WANAccount::registerListClass();
}

void WANAccountModule::SetAuthProxy(const std::shared_ptr<WANAuthProxy>& proxy) {
    bridge::guardedVoid("SetAuthProxy", [&] {
        core_->SetAuthProxy(bridge::adapterOf<AuthProxyAdapter>(proxy));
    });
}

QList<WANAccount> WANAccountModule::getAllAccounts() {
    return bridge::guarded("getAllAccounts", [&] {
        // The count is read before the core's list: a change that comes
        // in between moves it again, so the next call asks once more.
        // While it stands still the last list is answered without asking
        // the core (a module that does not count, 0, is asked every time).
        // The wrappers read their rows' values live, so a row changed in
        // place shows through the same list.
        const uint64_t generation = core_->accountsGeneration();
        auto answer = [&](LastAccounts& last) {
            if (generation != 0 && generation == last.generation) return last.accounts;
            auto rows = core_->getAllAccounts();
            // While the core answers the same account objects, the same
            // list is answered, with the texts its wrappers already
            // converted.
            if (rows != last.rows) {
                last.accounts = WANAccount::fromCore(rows);
                last.rows = std::move(rows);
            }
            last.generation = generation;
            return last.accounts;
        };
        if (std::this_thread::get_id() == ownerThread_) return answer(ownerLast_);
        std::lock_guard<std::mutex> lock(lastAccountsMutex_);
        return answer(sharedLast_);
    });
}

