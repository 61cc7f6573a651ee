// The Qt faces of attachments: one attachment (`WANAttachmentItem`), an
// owner's collection of them (`WANAttachments`), the file module that
// downloads them (`WANFileModule`) and the builder of preview, thumbnail and
// icon addresses (`WANIPreviewService`). Values over the core objects;
// operations call the core on the caller's thread; progress, data and
// completions reach the receiver on the GUI thread (a completion once), and
// nothing reaches a receiver that is gone. A request that cannot start
// answers its failure once and gives no handle. The core's one-text,
// progress, data and attachment-items callbacks cross as closures: a class
// that only holds and calls one closure adds nothing in C++.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "bridge/account/login_values.h"
#include "bridge/foundation/error_closure.h"
#include "bridge/records/wan_account.h"
#include "bridge/records/wan_attachment.h"

namespace zorvel_gen {
class AttachmentItem;
class Attachments;
class Asset;
class IPreviewService;
class FileModule;
}  // namespace zorvel_gen

// The event names an attachment collection posts after it loaded or copied
// its attachments or its inline resources. A holder of constants: an
// instance carries nothing but its description.
class WANAttachmentEvent {
public:
    static inline const QString AttachmentsUpdate = QStringLiteral("AttachmentsUpdate");
    static inline const QString ResourcesUpdate = QStringLiteral("ResourcesUpdate");

    static WANAttachmentEvent AttachmentEvent() { return {}; }
    // "<WANAttachmentEvent 0x…>".
    QString description() const;
};

using WANProgressBlock = std::function<void(qint64 current, qint64 total)>;
using WANTextBlock = std::function<void(const QString& text)>;
using WANDataBlock = std::function<void(const QByteArray& data, const QString& mimeType)>;

class WANAttachmentItem {
public:
    WANAttachmentItem() = default;
    explicit WANAttachmentItem(std::shared_ptr<zorvel_gen::AttachmentItem> core) : core_(std::move(core)) {}
    const std::shared_ptr<zorvel_gen::AttachmentItem>& toCore() const { return core_; }
    bool isNull() const { return !core_; }
    static const QStringList& operationNames();

    qint32 index() const;
    qint64 size() const;
    QString fileName() const;
    QString localPath() const;
    QString attachmentId() const;
    QString itemId() const;
    QString contentId() const;
    qint64 downloadStatus() const;
    bool previewable() const;
    QString thumbnailUrl(float width, float height) const;
    QString downloadUrl() const;
    std::shared_ptr<WANICancel> GetPreviewURL(QObject* receiver, WANTextBlock success, bridge::StatusBlock failure);
    void Delete();
    std::shared_ptr<WANICancel> SaveAsFile(const QString& targetPath, QObject* receiver, WANProgressBlock progress,
                                           bridge::StatusBlock completion);
    std::shared_ptr<WANICancel> GetThumbnail(float width, float height, QObject* receiver, WANProgressBlock progress,
                                             WANDataBlock data, bridge::StatusBlock failure);

private:
    std::shared_ptr<zorvel_gen::AttachmentItem> core_;
};

class WANAttachments {
public:
    explicit WANAttachments(std::shared_ptr<zorvel_gen::Attachments> core) : core_(std::move(core)) {}
    const std::shared_ptr<zorvel_gen::Attachments>& toCore() const { return core_; }
    static const QStringList& operationNames();

    WANAttachmentItem item(qint32 index);
    qint32 count();
    WANAttachmentItem lastItem();
    // 0 when added; otherwise the reason (see the core's collection).
    qint32 AddFile(const QString& path, bool isInline);
    // The core's asset, not a screen's class: the bridge lies below the
    // screens and cannot name theirs, so a screen's asset implements the
    // core's interface itself (as the attachment lists' assets do).
    qint32 AddAsset(const std::shared_ptr<zorvel_gen::Asset>& asset);
    void Remove(qint32 index);
    void Clear();

private:
    const std::shared_ptr<zorvel_gen::Attachments> core_;
};

class WANFileModule {
public:
    explicit WANFileModule(std::shared_ptr<zorvel_gen::FileModule> core) : core_(std::move(core)) {}
    // The process's file module; null before the mail-common kit is set up.
    static std::shared_ptr<WANFileModule> GetInstance();
    static const QStringList& operationNames();

    // The attachment kind reaches the core as its low 32 bits.
    QList<WANAttachment> queryAttachments(const WANAccount& account, qint64 parentId, qint32 parentType,
                                          qint64 attachmentType);
    std::shared_ptr<WANICancel> downloadAttachment(const WANAttachment& row, const QString& parentItemId,
                                                   const QString& ownerEmail, const WANAccount& account,
                                                   QObject* receiver, std::function<void()> success,
                                                   bridge::StatusBlock failure, WANProgressBlock progress);
    std::shared_ptr<WANICancel> downloadAttachmentByID(const QString& attachmentId, const QString& parentItemId,
                                                       const QString& fileType, const QString& ownerEmail,
                                                       const WANAccount& account, QObject* receiver,
                                                       WANTextBlock success, bridge::StatusBlock failure,
                                                       WANProgressBlock progress);
    std::shared_ptr<WANICancel> downloadPackage(const QString& localPath, const QString& attachmentId,
                                                const QString& parentItemId, const QString& fileType,
                                                const QString& ownerEmail, const WANAccount& account,
                                                QObject* receiver, WANTextBlock success, bridge::StatusBlock failure,
                                                WANProgressBlock progress);

private:
    const std::shared_ptr<zorvel_gen::FileModule> core_;
};

class WANIPreviewService {
public:
    explicit WANIPreviewService(std::shared_ptr<zorvel_gen::IPreviewService> core) : core_(std::move(core)) {}
    // A new preview service over the current environment's addresses, for
    // no account (no token in the addresses it builds).
    static std::shared_ptr<WANIPreviewService> CreateEntrance();
    // The one proxy of a live service (null for null).
    static std::shared_ptr<WANIPreviewService> fromCore(const std::shared_ptr<zorvel_gen::IPreviewService>& core);
    const std::shared_ptr<zorvel_gen::IPreviewService>& toCore() const { return core_; }
    static const QStringList& operationNames();

    QString GetBaseURLForImage(const QString& bizType, const QString& bizId, const QString& objectId,
                               const QString& attachId);
    QString GetFullURLForImageFromBaseURL(const QString& baseUrl, qint32 width, qint32 height, qint32 quality);
    QString GetThumbnailURLForAttachment(const QString& mailId, const QString& fileId, const QString& spaceId,
                                         qint32 width, qint32 height, const QString& accessToken);
    QString GetOriginURLForAttachment(const QString& mailId, const QString& fileId, const QString& fileName,
                                      const QString& spaceId, const QString& accessToken, const QString& fileType,
                                      const QString& ownerEmail);
    QString GetAvatarURL(const QString& accountKey, const QString& email, qint32 avatarSpec, qint64 quality);
    QString GetPreviewUrlFromWebmailByFileExtension(const QString& extension);

private:
    const std::shared_ptr<zorvel_gen::IPreviewService> core_;
};
