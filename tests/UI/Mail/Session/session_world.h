// The world of the mail list's tests: the real mail module over a synced
// user database and the local test service (inbox "1", drafts "2", sent
// "3", trash "4", user folder "5"), "main" on the Qt event loop of the one
// offscreen QApplication, the world's account as the first account, the
// system folders looked up in the world's database, and every notice the
// shell's bus carries recorded.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <map>
#include <optional>

#include "Infrastructure/Shell/notification_bus.h"
#include "Infrastructure/Category/kvm_sdk_context.h"
#include "UI/Mail/Session/session_list_actions.h"
#include "UI/Mail/Session/session_mail_rules.h"
#include "bridge/mail/mail_class_map.h"
#include "bridge/mail/wan_mail_module.h"
#include "bridge/start.h"
#include "driver/zorvel_gen/network_reachability.h"
#include "platform/linux/manual_network_reachability.h"
#include "src/mail/eml/eml_convert_service.h"
#include "tests/UI/ui_test_app.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/src/mail/module/module_world.h"
#include "tests/UI/Mail/Session/session_recorders.h"

namespace sessionworld {

// The Qt loop helpers, on the one offscreen QApplication.
inline bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return quenrak::test::runEventsUntil(done, timeout);
}
inline void drain() { quenrak::test::drainEvents(); }

// A reachability service driven by hand, set before the SDK starts so that
// the network queues follow it too (reachable until told otherwise).
struct InjectedReachability {
    InjectedReachability() { zorvel_gen::NetworkTools::injectNetworkMsg(service); }
    ~InjectedReachability() { zorvel_gen::NetworkTools::injectNetworkMsg(nullptr); }
    std::shared_ptr<zorvel::platform::ManualNetworkReachability> service =
        zorvel::platform::ManualNetworkReachability::create();
};

class FixedAccount final : public kvm::KVMSDKContext {
public:
    explicit FixedAccount(WANAccount account) : account_(std::move(account)) {}
    std::optional<WANAccount> firstAccount() override { return account_; }
    std::optional<bool> checkEmailInFriendDomain(const QString&) override { return std::nullopt; }

private:
    WANAccount account_;
};

struct Notice {
    QString name;
    QVariantMap info;
};

class SessionWorld {
public:
    // `seed` files and syncs the mails the test needs: it runs before "main"
    // moves onto the Qt event loop, where the world's own waits would not
    // see it.
    explicit SessionWorld(const std::function<void(SessionWorld&)>& seed = {}) {
        if (seed) seed(*this);
        // The account's EML service, for exports.
        w.module->RegisterEmlConvertServiceFactory(0, std::make_shared<wan::QuenrakEmlConvertServiceFactory>());
        bridge::Start();
        bridge::mail::loadMailClassMap();
        module = WANMailModule::GetInstance();
        account = WANAccount(w.world.account);
        kvm::setSDKContext(std::make_shared<FixedAccount>(account));
        kvm::setFolderRidLookup([this](qint32 type) { return ridOf(type); });
        compose = std::make_shared<kvm::RecordingComposeWindows>();
        kvm::SessionActionEnvironment environment;
        environment.folderWithType = [this](qint32 type) { return folderOfType(type); };
        environment.compose = compose;
        kvm::setSessionActionEnvironment(environment);
        kvm::registerSessionActionExecutors();
        listening = QObject::connect(&biz::NotificationBus::shared(), &biz::NotificationBus::postedWithInfo,
                                     [this](const QString& name, const QVariantMap& info) {
                                         notices.push_back({name, info});
                                     });
    }
    ~SessionWorld() {
        QObject::disconnect(listening);
        kvm::setSessionActionEnvironment({});
        compose.reset();
        kvm::setFolderRidLookup({});
        kvm::setSDKContext(nullptr);
        module.reset();
        drain();
        bridge::Stop();
    }

    qint64 ridOf(qint32 type) {
        const std::string rid =
            w.world.value("SELECT rid FROM Folder WHERE type = " + std::to_string(type) + " ORDER BY rid LIMIT 1");
        // The world's database answers "<none>" for no row.
        return rid.empty() || rid == "<none>" ? -1 : std::stoll(rid);
    }
    WANFolder folderOfType(qint32 type) {
        const std::string id =
            w.world.value("SELECT folderID FROM Folder WHERE type = " + std::to_string(type) + " ORDER BY rid LIMIT 1");
        return id.empty() || id == "<none>" ? WANFolder() : folder(id);
    }
    WANFolder folder(const std::string& folderId) { return WANFolder(w.world.folder(folderId)); }
    WANMail mail(const std::string& itemId) { return WANMail(w.world.mail(itemId)); }
    WANSession sessionOf(const std::string& itemId) { return module->readSession(account, mail(itemId).sessionID()); }

    // Files one conversation `name` of `count` mails in a folder, a minute
    // apart, the newest last, and syncs it (seeding only); its ids, oldest
    // first, are `ids[name]`.
    void conversation(const std::string& name, size_t count, const std::string& folderId = "1") {
        ids[name] = w.seed(folderId, count, count, 1700000000000 + int64_t(ids.size()) * 3600000, name);
    }
    // Puts a stored mail into the local folder of `type`.
    void placeIn(const std::string& itemId, qint32 type) {
        w.world.exec("UPDATE Mail SET folderRID = " + std::to_string(ridOf(type)) + " WHERE itemID = '" + itemId + "'");
    }

    std::vector<QString> names() const {
        std::vector<QString> out;
        for (const auto& notice : notices) out.push_back(notice.name);
        return out;
    }
    size_t count(const char* name) const {
        size_t n = 0;
        for (const auto& notice : notices) n += notice.name == QLatin1String(name);
        return n;
    }
    // Waits for the core's writes and "main" to settle.
    void settle() {
        drain();
        quenrak::test::flushWrites(w.world.database);
        drain();
    }

    quenrak::test::UiAppFirst app;
    InjectedReachability reachability;
    moduleworld::ModuleWorld w;
    std::shared_ptr<WANMailModule> module;
    WANAccount account;
    std::shared_ptr<kvm::RecordingComposeWindows> compose;
    std::map<std::string, std::vector<std::string>> ids;
    std::vector<Notice> notices;
    QMetaObject::Connection listening;
};

}  // namespace sessionworld
