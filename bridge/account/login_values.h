// The small values start-up and login pass across the border: the start-up
// parameters, a login obtained outside the core, face-certification
// parameters, what a login challenge asks for and the screen's answer to
// it, the continuation through which that answer goes back, and the
// cancel handle of a running request. Records are plain values, copied
// field by field each way; texts never cross as null.
#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>

#include "src/skeleton/zorvel_gen/account_module.h"
#include "src/skeleton/zorvel_gen/open_sdk.h"
#include "src/skeleton/zorvel_gen/sdk_entrance.h"

namespace zorvel_gen {
class ICancel;
}

struct WANAppParam {
    QString appDisplayName;
    QString appVersion;
    QString appDocPath;
    QString appCachePath;
    QString appDbPath;
    QString appLanguage;
    QString osVersion;
    QString deviceModel;
    QString i18nPath;
    QString appLogPath;
    QString appConfigPath;

    static WANAppParam AppParamWithAppDisplayName(const QString& appDisplayName, const QString& appVersion,
                                                  const QString& appDocPath, const QString& appCachePath,
                                                  const QString& appDbPath, const QString& appLanguage,
                                                  const QString& osVersion, const QString& deviceModel,
                                                  const QString& i18nPath, const QString& appLogPath,
                                                  const QString& appConfigPath);
    zorvel_gen::AppParam toCore() const;
    static WANAppParam fromCore(const zorvel_gen::AppParam& param);
    QString description() const;
    bool operator==(const WANAppParam&) const = default;
};

struct WANAuthResponse {
    QString email;
    QString accessToken;
    QString refreshToken;
    qint64 tokenExpirationTime = 0;
    QString userId;
    QString nickName;
    QString masterAccount;
    QString avatarId;
    qint32 accountType = 0;

    static WANAuthResponse authResponseWithEmail(const QString& email, const QString& accessToken,
                                                 const QString& refreshToken, qint64 tokenExpirationTime,
                                                 const QString& userId, const QString& nickName,
                                                 const QString& masterAccount, const QString& avatarId,
                                                 qint32 accountType);
    zorvel_gen::AuthResponse toCore() const;
    static WANAuthResponse fromCore(const zorvel_gen::AuthResponse& response);
    // The tokens are masked: the text goes to logs.
    QString description() const;
    bool operator==(const WANAuthResponse&) const = default;
};

struct WANFaceCertParams {
    QString appId;
    QString sign;
    QString params;

    static WANFaceCertParams FaceCertParamsWithAppId(const QString& appId, const QString& sign, const QString& params);
    zorvel_gen::FaceCertParams toCore() const;
    static WANFaceCertParams fromCore(const zorvel_gen::FaceCertParams& params);
    QString description() const;
    bool operator==(const WANFaceCertParams&) const = default;
};

struct WANLoginChallengeInput {
    // The core's 32-bit kind, widened with its sign; the core keeps the low
    // 32 bits.
    qint64 challengeType = 0;
    QString email;
    QString sessionId;
    QString phoneNumber;
    QString oauth2Url;
    QStringList questions;

    static WANLoginChallengeInput LoginChallengeInputWithChallengeType(qint64 challengeType, const QString& email,
                                                                       const QString& sessionId,
                                                                       const QString& phoneNumber,
                                                                       const QString& oauth2Url,
                                                                       const QStringList& questions);
    zorvel_gen::LoginChallengeInput toCore() const;
    static WANLoginChallengeInput fromCore(const zorvel_gen::LoginChallengeInput& input);
    QString description() const;
    bool operator==(const WANLoginChallengeInput&) const = default;
};

// The screen's answer to a challenge: the result text (for the OAuth
// sign-in the address the page redirected to), answers to security
// questions, or a non-zero error code when the user gave up. A value, not
// an interface the screen implements: the core reads the four values once,
// and an object of four getters over them gives it nothing a value does not.
struct WANLoginChallengeOutput {
    QString resultStr;
    QVariantMap answers;
    qint32 errorCode = 0;
    QString errorMsg;
};

// The continuation of the login step that asked: `call` hands the answer
// back to the core, on the caller's thread. A throw from the core is
// logged and the answer dropped.
class WANLoginChallengeComplete {
public:
    explicit WANLoginChallengeComplete(std::shared_ptr<zorvel_gen::LoginChallengeComplete> core)
        : core_(std::move(core)) {}
    static std::shared_ptr<WANLoginChallengeComplete> fromCore(
        const std::shared_ptr<zorvel_gen::LoginChallengeComplete>& core);
    void call(const WANLoginChallengeOutput& output);
    // No answer at all (the core fails the login as abandoned).
    void callWithoutOutput();

private:
    const std::shared_ptr<zorvel_gen::LoginChallengeComplete> core_;
};

// The cancel handle of a running request; null core gives no handle.
class WANICancel {
public:
    explicit WANICancel(std::shared_ptr<zorvel_gen::ICancel> core) : core_(std::move(core)) {}
    static std::shared_ptr<WANICancel> fromCore(const std::shared_ptr<zorvel_gen::ICancel>& core);
    void cancel();
    bool isCancel();

private:
    const std::shared_ptr<zorvel_gen::ICancel> core_;
};

Q_DECLARE_METATYPE(WANLoginChallengeInput)
