#include "bridge/user/wan_user.h"

#include <mutex>

#include "bridge/foundation/border.h"
#include "bridge/foundation/class_registry.h"
#include "bridge/foundation/closure.h"
#include "bridge/foundation/guard.h"
#include "driver/zorvel_gen/local_cache.h"
#include "src/skeleton/zorvel_gen/user.h"

using bridge::guarded;
using bridge::toQString;
using bridge::toStd;

QString WANUser::userId() const {
    return core_ ? guarded("User.userId", [&] { return toQString(core_->userId()); }, QStringLiteral("")) : QStringLiteral("");
}
QString WANUser::email() const {
    return core_ ? guarded("User.email", [&] { return toQString(core_->email()); }, QStringLiteral("")) : QStringLiteral("");
}
QString WANUser::name() const {
    return core_ ? guarded("User.name", [&] { return toQString(core_->name()); }, QStringLiteral("")) : QStringLiteral("");
}
bool WANUser::isRetrieval() const { return core_ && guarded("User.isRetrieval", [&] { return core_->isRetrieval(); }); }
bool WANUser::isMirror() const { return core_ && guarded("User.isMirror", [&] { return core_->isMirror(); }); }
qint32 WANUser::type() const { return core_ ? guarded("User.type", [&] { return core_->type(); }) : 0; }
qint32 WANUser::protocolType() const {
    return core_ ? guarded("User.protocolType", [&] { return core_->protocolType(); }) : 0;
}
qint32 WANUser::status() const { return core_ ? guarded("User.status", [&] { return core_->status(); }) : 0; }

std::shared_ptr<WANSessionObserver> WANUser::observer() const {
    if (!core_) return nullptr;
    return WANSessionObserver::fromCoreOpt(guarded("User.observer", [&] { return core_->observer(); }));
}

std::shared_ptr<zorvel_gen::LocalCache> WANUser::localCache(const QString& name) const {
    if (!core_) return nullptr;
    return guarded("User.localCache", [&] { return core_->localCache(toStd(name)); });
}

QList<std::shared_ptr<zorvel_gen::LocalCache>> WANUser::allLocalCaches() const {
    QList<std::shared_ptr<zorvel_gen::LocalCache>> out;
    if (!core_) return out;
    for (auto& cache : guarded("User.allLocalCaches", [&] { return core_->allLocalCaches(); })) out.push_back(cache);
    return out;
}

std::shared_ptr<WANUserProfile> WANUser::profile() const {
    if (!core_) return nullptr;
    return WANUserProfile::fromCoreOpt(guarded("User.profile", [&] { return core_->profile(); }));
}

QList<WANUser> WANUser::fromCore(const std::vector<std::shared_ptr<zorvel_gen::User>>& users) {
    QList<WANUser> out;
    out.reserve(static_cast<qsizetype>(users.size()));
    for (const auto& user : users) {
        if (user) out.push_back(WANUser(user));
    }
    return out;
}

void WANUser::registerListClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        ACDVariantUiConvertor::registerClassWithName("User", [](const std::shared_ptr<acd::IACDKV>& row) -> QVariant {
            auto user = std::dynamic_pointer_cast<zorvel_gen::User>(row);
            if (!user) return {};
            return QVariant::fromValue(WANUser(std::move(user)));
        });
    });
}

std::shared_ptr<WANUserProfile> WANUserProfile::fromCoreOpt(const std::shared_ptr<zorvel_gen::UserProfile>& core) {
    return core ? std::make_shared<WANUserProfile>(core) : nullptr;
}

QStringList WANUserProfile::aliases() {
    return guarded("UserProfile.aliases", [&] { return bridge::toQStringList(core_->aliases()); });
}
QString WANUserProfile::avatarId() {
    return guarded("UserProfile.avatarId", [&] { return toQString(core_->avatarId()); }, QStringLiteral(""));
}
QString WANUserProfile::defaultName() {
    return guarded("UserProfile.defaultName", [&] { return toQString(core_->defaultName()); }, QStringLiteral(""));
}
QString WANUserProfile::nickName() {
    return guarded("UserProfile.nickName", [&] { return toQString(core_->nickName()); }, QStringLiteral(""));
}
void WANUserProfile::setNickName(const QString& name) {
    bridge::guardedVoid("UserProfile.setNickName", [&] { core_->setNickName(toStd(name)); });
}
bool WANUserProfile::faceCertifyEnabled() {
    return guarded("UserProfile.faceCertifyEnabled", [&] { return core_->faceCertifyEnabled(); });
}
QStringList WANUserProfile::popAccounts() {
    return guarded("UserProfile.popAccounts", [&] { return bridge::toQStringList(core_->popAccounts()); });
}
QStringList WANUserProfile::smtpAccounts() {
    return guarded("UserProfile.smtpAccounts", [&] { return bridge::toQStringList(core_->smtpAccounts()); });
}
qint64 WANUserProfile::attachmentLimitSize() {
    return guarded("UserProfile.attachmentLimitSize", [&] { return core_->attachmentLimitSize(); });
}
qint32 WANUserProfile::recipientLimitCount() {
    return guarded("UserProfile.recipientLimitCount", [&] { return core_->recipientLimitCount(); });
}
bool WANUserProfile::loadFaceCertify() {
    return guarded("UserProfile.loadFaceCertify", [&] { return core_->loadFaceCertify(); });
}
QSet<QString> WANUserProfile::friendDomains() {
    return guarded("UserProfile.friendDomains", [&] {
        QSet<QString> out;
        for (const auto& domain : core_->friendDomains()) out.insert(toQString(domain));
        return out;
    });
}
bool WANUserProfile::CheckEmailInFriendDomain(const QString& email) {
    return guarded("UserProfile.CheckEmailInFriendDomain", [&] { return core_->CheckEmailInFriendDomain(toStd(email)); });
}
bool WANUserProfile::IncludeEmail(const QString& email) {
    return guarded("UserProfile.IncludeEmail", [&] { return core_->IncludeEmail(toStd(email)); });
}
void WANUserProfile::UploadAvatar(const QByteArray& image, float size, QObject* receiver,
                                  std::function<void(qint64, const QString&, const QString&)> done) {
    using Answer = bridge::Closure<zorvel_gen::BaseErrorCallback, bridge::Shots::Once, int64_t, const std::string&,
                                   const std::string&>;
    auto answer = Answer::make(receiver, [done](int64_t code, std::string message, std::string domain) {
        if (done) done(code, toQString(message), toQString(domain));
    });
    bridge::guardedAsync(
        "UserProfile.UploadAvatar",
        [&] { core_->UploadAvatar(std::vector<uint8_t>(image.begin(), image.end()), size, answer); },
        [&](const WANError& error) { answer->call(error.code(), toStd(error.message()), toStd(error.domain())); });
}
QString WANUserProfile::departmentID() {
    return guarded("UserProfile.departmentID", [&] { return toQString(core_->departmentID()); }, QStringLiteral(""));
}

std::shared_ptr<WANSessionObserver> WANSessionObserver::fromCoreOpt(
    const std::shared_ptr<zorvel_gen::SessionObserver>& core) {
    return core ? std::make_shared<WANSessionObserver>(core) : nullptr;
}

void WANSessionObserver::OnRrefresh(const QString& accessToken, const QString& refreshToken) {
    bridge::guardedVoid("SessionObserver.OnRrefresh", [&] { core_->OnRrefresh(toStd(accessToken), toStd(refreshToken)); });
}

QString WANUserStatus::description() const { return bridge::objectDescription("WANUserStatus", this); }

QString WANUserType::description() const { return bridge::objectDescription("WANUserType", this); }
