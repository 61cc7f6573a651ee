// The Qt faces of the compose signatures: one signature (`WANSignature`)
// and an account's collection of them (`WANSignatures`). Values over the
// core objects; operations call the core on the caller's thread; readiness,
// sync and delete answers reach the receiver on the GUI thread, once, and
// nothing reaches a receiver that is gone.
#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "bridge/foundation/error_closure.h"
#include "bridge/mail_common/wan_attachments.h"

namespace zorvel_gen {
class Signature;
class Signatures;
}  // namespace zorvel_gen

class WANSignature {
public:
    WANSignature() = default;
    explicit WANSignature(std::shared_ptr<zorvel_gen::Signature> core) : core_(std::move(core)) {}
    const std::shared_ptr<zorvel_gen::Signature>& toCore() const { return core_; }
    bool isNull() const { return !core_; }
    static const QStringList& operationNames();

    QString itemId() const;
    QString body() const;
    void setBody(const QString& body);
    bool isLocal() const;
    bool needSync() const;
    QString signatureTitle() const;
    void setSignatureTitle(const QString& title);
    void setIsForNew(bool value);
    void setIsForResponse(bool value);
    bool isForNew() const;
    bool isForResponse() const;
    bool hasResource() const;
    std::shared_ptr<WANAttachments> resources() const;
    void Save();

private:
    std::shared_ptr<zorvel_gen::Signature> core_;
};

class WANSignatures {
public:
    explicit WANSignatures(std::shared_ptr<zorvel_gen::Signatures> core) : core_(std::move(core)) {}
    const std::shared_ptr<zorvel_gen::Signatures>& toCore() const { return core_; }
    static const QStringList& operationNames();

    qint32 count();
    WANSignature item(qint32 index);
    bool hasLocal();
    QString defaultSignatureId();
    void setDefaultSignatureId(const QString& id);
    bool autoSelect();
    void setAutoSelect(bool value);
    // `ready` runs once the list is loaded (on the GUI thread, later).
    void Ready(QObject* receiver, std::function<void()> ready);
    void Sync(QObject* receiver, bridge::StatusBlock done);
    WANSignature GetSignature(const QString& itemId);
    WANSignature GetSignatureForNew();
    WANSignature GetSignatureForReply();
    WANSignature CreateSignature(const QString& title);
    void ChangeSignatureForResponse(const WANSignature& signature);
    void ChangeSignatureForNew(const WANSignature& signature);
    void DeleteSignature(const WANSignature& signature, QObject* receiver, bridge::StatusBlock done);

private:
    const std::shared_ptr<zorvel_gen::Signatures> core_;
};

Q_DECLARE_METATYPE(WANSignature)
