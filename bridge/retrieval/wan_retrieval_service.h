// `WANRetrievalService`: the Qt face of a signed-in user's collected
// mailboxes (external mailboxes the service fetches and the client mirrors
// as sub-accounts), one proxy per core service (`fromCore`). Operations
// call the core on the caller's thread; each request answers its receiver
// once, on the GUI thread, with (code, message, domain), code 0 for
// success. A throw of the core is answered as (-1, what, "exception"); a
// read then returns its empty value.
//
// The two records are immutable values. Their descriptions never show the
// password, and the records read back from the core never carry one.
#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "bridge/account/login_values.h"
#include "bridge/foundation/error_closure.h"
#include "bridge/user/wan_user.h"
#include "retrieval/zorvel_gen/retrieval_service.h"

class WANReceiverAccountInfo {
public:
    WANReceiverAccountInfo() = default;
    WANReceiverAccountInfo(QString accountEmail, QString password, QString server, QString userName,
                           qint32 serverPort, qint64 transMethod);
    static WANReceiverAccountInfo ReceiverAccountInfoWithAccountEmail(const QString& accountEmail,
                                                                      const QString& password, const QString& server,
                                                                      const QString& userName, qint32 serverPort,
                                                                      qint64 transMethod);
    static WANReceiverAccountInfo fromCore(const zorvel_gen::ReceiverAccountInfo& info);
    zorvel_gen::ReceiverAccountInfo toCore() const;

    const QString& accountEmail() const { return accountEmail_; }
    const QString& password() const { return password_; }
    const QString& server() const { return server_; }
    const QString& userName() const { return userName_; }
    qint32 serverPort() const { return serverPort_; }
    qint64 transMethod() const { return transMethod_; }

    // Every value but the password, which shows as a fixed mask.
    QString description() const;

    bool operator==(const WANReceiverAccountInfo&) const = default;

private:
    QString accountEmail_;
    QString password_;
    QString server_;
    QString userName_;
    qint32 serverPort_ = 0;
    qint64 transMethod_ = 0;
};

class WANSenderAccountInfo {
public:
    WANSenderAccountInfo() = default;
    WANSenderAccountInfo(QString accountEmail, QString password, QString server, QString userName, qint32 serverPort,
                         qint64 transMethod, qint64 sendType);
    static WANSenderAccountInfo SenderAccountInfoWithAccountEmail(const QString& accountEmail, const QString& password,
                                                                  const QString& server, const QString& userName,
                                                                  qint32 serverPort, qint64 transMethod,
                                                                  qint64 sendType);
    static WANSenderAccountInfo fromCore(const zorvel_gen::SenderAccountInfo& info);
    zorvel_gen::SenderAccountInfo toCore() const;

    const QString& accountEmail() const { return accountEmail_; }
    const QString& password() const { return password_; }
    const QString& server() const { return server_; }
    const QString& userName() const { return userName_; }
    qint32 serverPort() const { return serverPort_; }
    qint64 transMethod() const { return transMethod_; }
    qint64 sendType() const { return sendType_; }

    // Every value but the password, which shows as a fixed mask.
    QString description() const;

    bool operator==(const WANSenderAccountInfo&) const = default;

private:
    QString accountEmail_;
    QString password_;
    QString server_;
    QString userName_;
    qint32 serverPort_ = 0;
    qint64 transMethod_ = 0;
    qint64 sendType_ = 0;
};

// The codes of the collected-mailbox errors (domain "Retrieval"); no state.
class WANRetrievalErrorCode {
public:
    static constexpr qint64 kFirst = zorvel_gen::RetrievalErrorCode::kFirst;
    static constexpr qint64 kLast = zorvel_gen::RetrievalErrorCode::kLast;
    static constexpr qint64 kPasswordRefused = zorvel_gen::RetrievalErrorCode::kPasswordRefused;
    static constexpr qint64 kAccountExists = zorvel_gen::RetrievalErrorCode::kAccountExists;
    static constexpr qint64 kAlreadyCollected = zorvel_gen::RetrievalErrorCode::kAlreadyCollected;
    static constexpr qint64 kNoSuchMailbox = zorvel_gen::RetrievalErrorCode::kNoSuchMailbox;

    static WANRetrievalErrorCode RetrievalErrorCode() { return {}; }
    QString description() const;
};

Q_DECLARE_METATYPE(WANReceiverAccountInfo)
Q_DECLARE_METATYPE(WANSenderAccountInfo)

class WANRetrievalService {
public:
    using StatusBlock = bridge::StatusBlock;

    // The instance operations of the interface, in slot order.
    static const QStringList& operationNames();

    // Registers the collected-mailbox kit.
    static void Install();
    // The service of the signed-in user with that address, or null.
    static std::shared_ptr<WANRetrievalService> GetService(const QString& email);
    static std::shared_ptr<WANRetrievalService> fromCore(const std::shared_ptr<zorvel_gen::RetrievalService>& core);

    explicit WANRetrievalService(std::shared_ptr<zorvel_gen::RetrievalService> core) : core_(std::move(core)) {}
    const std::shared_ptr<zorvel_gen::RetrievalService>& toCore() const { return core_; }

    std::shared_ptr<WANICancel> AddUserWithName(const QString& name, const QString& email, const QString& password,
                                                QObject* receiver, StatusBlock done);
    std::shared_ptr<WANICancel> AddUserWithReceiveInfo(const WANReceiverAccountInfo& receiveInfo,
                                                       const WANSenderAccountInfo& sendInfo, QObject* receiver,
                                                       StatusBlock done);
    std::shared_ptr<WANICancel> UpdateUser(const QString& email, const WANReceiverAccountInfo& receiveInfo,
                                           const WANSenderAccountInfo& sendInfo, QObject* receiver, StatusBlock done);
    std::shared_ptr<WANICancel> UpdateUserPassword(const WANUser& user, const QString& password, QObject* receiver,
                                                   StatusBlock done);
    std::shared_ptr<WANICancel> UpdateUserPasswordByEmail(const QString& email, const QString& password,
                                                          QObject* receiver, StatusBlock done);
    std::shared_ptr<WANICancel> RemoveUser(const QString& email, QObject* receiver, StatusBlock done);
    std::shared_ptr<WANICancel> RefreshUsers(QObject* receiver, StatusBlock done);
    WANReceiverAccountInfo GetImapDetailForUser(const WANUser& user);
    WANSenderAccountInfo GetSmtpDetailForUser(const WANUser& user);
    qint64 GetRetrievalStatus(const WANUser& user);

private:
    const std::shared_ptr<zorvel_gen::RetrievalService> core_;
};
