#include "bridge/account/login_values.h"

#include "bridge/foundation/border.h"
#include "bridge/foundation/guard.h"
#include "driver/zorvel_gen/i_cancel.h"

using bridge::toQString;
using bridge::toStd;

namespace {

QString describe(const char* name, const void* address, const QStringList& fields) {
    return QStringLiteral("<%1 %2 %3>")
        .arg(QLatin1String(name), QStringLiteral("0x%1").arg(reinterpret_cast<quintptr>(address), 0, 16),
             fields.join(u' '));
}

// Stands for a token in descriptions.
QString masked(const QString& token) { return token.isEmpty() ? QStringLiteral("") : QStringLiteral("***"); }

class ChallengeOutput final : public zorvel_gen::LoginChallengeOutput {
public:
    explicit ChallengeOutput(WANLoginChallengeOutput output) : output_(std::move(output)) {}
    std::string resultStr() override { return toStd(output_.resultStr); }
    std::unordered_map<std::string, std::string> answers() override {
        std::unordered_map<std::string, std::string> out;
        out.reserve(static_cast<size_t>(output_.answers.size()));
        for (auto it = output_.answers.cbegin(); it != output_.answers.cend(); ++it) {
            out.emplace(toStd(it.key()), toStd(it.value().toString()));
        }
        return out;
    }
    int32_t errorCode() override { return output_.errorCode; }
    std::string errorMsg() override { return toStd(output_.errorMsg); }

private:
    const WANLoginChallengeOutput output_;
};

}  // namespace

zorvel_gen::AppParam WANAppParam::toCore() const {
    return {toStd(appDisplayName), toStd(appVersion), toStd(appDocPath), toStd(appCachePath), toStd(appDbPath),
            toStd(appLanguage),    toStd(osVersion),  toStd(deviceModel), toStd(i18nPath),    toStd(appLogPath),
            toStd(appConfigPath)};
}

WANAppParam WANAppParam::fromCore(const zorvel_gen::AppParam& p) {
    return {toQString(p.appDisplayName), toQString(p.appVersion), toQString(p.appDocPath),
            toQString(p.appCachePath),   toQString(p.appDbPath),  toQString(p.appLanguage),
            toQString(p.osVersion),      toQString(p.deviceModel), toQString(p.i18nPath),
            toQString(p.appLogPath),     toQString(p.appConfigPath)};
}

QString WANAppParam::description() const {
    return describe("WANAppParam", this,
                    {"appDisplayName:" + appDisplayName, "appVersion:" + appVersion, "appDocPath:" + appDocPath,
                     "appCachePath:" + appCachePath, "appDbPath:" + appDbPath, "appLanguage:" + appLanguage,
                     "osVersion:" + osVersion, "deviceModel:" + deviceModel, "i18nPath:" + i18nPath,
                     "appLogPath:" + appLogPath, "appConfigPath:" + appConfigPath});
}

zorvel_gen::AuthResponse WANAuthResponse::toCore() const {
    zorvel_gen::AuthResponse r;
    r.email = toStd(email);
    r.accessToken = toStd(accessToken);
    r.refreshToken = toStd(refreshToken);
    r.tokenExpirationTime = tokenExpirationTime;
    r.userId = toStd(userId);
    r.nickName = toStd(nickName);
    r.masterAccount = toStd(masterAccount);
    r.avatarId = toStd(avatarId);
    r.accountType = accountType;
    return r;
}

WANAuthResponse WANAuthResponse::fromCore(const zorvel_gen::AuthResponse& r) {
    return {toQString(r.email),   toQString(r.accessToken),   toQString(r.refreshToken),
            r.tokenExpirationTime, toQString(r.userId),       toQString(r.nickName),
            toQString(r.masterAccount), toQString(r.avatarId), r.accountType};
}

QString WANAuthResponse::description() const {
    return describe("WANAuthResponse", this,
                    {"email:" + email, "accessToken:" + masked(accessToken), "refreshToken:" + masked(refreshToken),
                     "tokenExpirationTime:" + QString::number(tokenExpirationTime), "userId:" + userId,
                     "nickName:" + nickName, "masterAccount:" + masterAccount, "avatarId:" + avatarId,
                     "accountType:" + QString::number(accountType)});
}

zorvel_gen::FaceCertParams WANFaceCertParams::toCore() const {
    zorvel_gen::FaceCertParams p;
    p.appId = toStd(appId);
    p.sign = toStd(sign);
    p.params = toStd(params);
    return p;
}

WANFaceCertParams WANFaceCertParams::fromCore(const zorvel_gen::FaceCertParams& p) {
    return {toQString(p.appId), toQString(p.sign), toQString(p.params)};
}

QString WANFaceCertParams::description() const {
    return describe("WANFaceCertParams", this, {"appId:" + appId, "sign:" + sign, "params:" + params});
}

zorvel_gen::LoginChallengeInput WANLoginChallengeInput::toCore() const {
    zorvel_gen::LoginChallengeInput in;
    in.challengeType = challengeType;
    in.email = toStd(email);
    in.sessionId = toStd(sessionId);
    in.phoneNumber = toStd(phoneNumber);
    in.oauth2Url = toStd(oauth2Url);
    in.questions = bridge::toStdStrings(questions);
    return in;
}

WANLoginChallengeInput WANLoginChallengeInput::fromCore(const zorvel_gen::LoginChallengeInput& in) {
    return {in.challengeType,        toQString(in.email),     toQString(in.sessionId),
            toQString(in.phoneNumber), toQString(in.oauth2Url), bridge::toQStringList(in.questions)};
}

QString WANLoginChallengeInput::description() const {
    return describe("WANLoginChallengeInput", this,
                    {"challengeType:" + QString::number(challengeType), "email:" + email, "sessionId:" + sessionId,
                     "phoneNumber:" + phoneNumber, "oauth2Url:" + oauth2Url, "questions:(" + questions.join(", ") + ")"});
}

std::shared_ptr<WANLoginChallengeComplete> WANLoginChallengeComplete::fromCore(
    const std::shared_ptr<zorvel_gen::LoginChallengeComplete>& core) {
    return core ? std::make_shared<WANLoginChallengeComplete>(core) : nullptr;
}

void WANLoginChallengeComplete::call(const WANLoginChallengeOutput& output) {
    bridge::guardedVoid("LoginChallengeComplete.call", [&] { core_->call(std::make_shared<ChallengeOutput>(output)); });
}

void WANLoginChallengeComplete::callWithoutOutput() {
    bridge::guardedVoid("LoginChallengeComplete.call", [&] { core_->call(nullptr); });
}

std::shared_ptr<WANICancel> WANICancel::fromCore(const std::shared_ptr<zorvel_gen::ICancel>& core) {
    return core ? std::make_shared<WANICancel>(core) : nullptr;
}

void WANICancel::cancel() {
    bridge::guardedVoid("ICancel.cancel", [&] { core_->cancel(); });
}

bool WANICancel::isCancel() {
    return bridge::guarded("ICancel.isCancel", [&] { return core_->isCancel(); });
}
