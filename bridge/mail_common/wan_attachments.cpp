#include "bridge/mail_common/wan_attachments.h"

#include "attachment.h"
#include "bridge/foundation/border.h"
#include "bridge/foundation/closure.h"
#include "bridge/foundation/guard.h"
#include "driver/zorvel_gen/i_cancel.h"
#include "src/mail_common/file/file_module.h"
#include "src/mail_common/zorvel_gen/attachments.h"
#include "src/mail_common/zorvel_gen/file_module.h"
#include "src/mail_common/zorvel_gen/preview_service.h"

using bridge::guarded;
using bridge::toQString;
using bridge::toStd;

namespace {

const QString kNoText = QStringLiteral("");

using ProgressClosure = bridge::Closure<zorvel_gen::ProgressCallback, bridge::Shots::Many, int64_t, int64_t>;
using TextClosure = bridge::Closure<zorvel_gen::StringCallback, bridge::Shots::Once, const std::string&>;
using DataClosure = bridge::Closure<zorvel_gen::DataCallback, bridge::Shots::Once, const std::vector<uint8_t>&,
                                    const std::string&>;

std::shared_ptr<ProgressClosure> progressClosure(QObject* receiver, WANProgressBlock block) {
    if (!block) return nullptr;
    return ProgressClosure::make(receiver, [block](int64_t current, int64_t total) { block(current, total); });
}

std::shared_ptr<TextClosure> textClosure(QObject* receiver, WANTextBlock block) {
    return TextClosure::make(receiver, [block](std::string text) {
        if (block) block(toQString(text));
    });
}

// The core's failure function over a status closure.
std::function<void(const std::shared_ptr<zorvel_gen::Error>&)> failureOf(
    const std::shared_ptr<bridge::StatusClosure>& closure) {
    return [closure](const std::shared_ptr<zorvel_gen::Error>& error) {
        if (error) {
            closure->call(error->error_code(), error->error_msg(), error->domain());
        } else {
            closure->call(-1, "", "");
        }
    };
}

}  // namespace

qint32 WANAttachmentItem::index() const { return core_ ? guarded("AttachmentItem.index", [&] { return bridge::need(core_)->index(); }) : 0; }
qint64 WANAttachmentItem::size() const { return core_ ? guarded("AttachmentItem.size", [&] { return bridge::need(core_)->size(); }) : 0; }
QString WANAttachmentItem::fileName() const {
    return core_ ? guarded("AttachmentItem.fileName", [&] { return toQString(bridge::need(core_)->fileName()); }, kNoText) : kNoText;
}
QString WANAttachmentItem::localPath() const {
    return core_ ? guarded("AttachmentItem.localPath", [&] { return toQString(bridge::need(core_)->localPath()); }, kNoText) : kNoText;
}
QString WANAttachmentItem::attachmentId() const {
    return core_ ? guarded("AttachmentItem.attachmentId", [&] { return toQString(bridge::need(core_)->attachmentId()); }, kNoText)
                 : kNoText;
}
QString WANAttachmentItem::itemId() const {
    return core_ ? guarded("AttachmentItem.itemId", [&] { return toQString(bridge::need(core_)->itemId()); }, kNoText) : kNoText;
}
QString WANAttachmentItem::contentId() const {
    return core_ ? guarded("AttachmentItem.contentId", [&] { return toQString(bridge::need(core_)->contentId()); }, kNoText) : kNoText;
}
qint64 WANAttachmentItem::downloadStatus() const {
    return core_ ? guarded("AttachmentItem.downloadStatus", [&] { return bridge::need(core_)->downloadStatus(); }) : 0;
}
bool WANAttachmentItem::previewable() const {
    return core_ && guarded("AttachmentItem.previewable", [&] { return bridge::need(core_)->previewable(); });
}
QString WANAttachmentItem::thumbnailUrl(float width, float height) const {
    return core_ ? guarded("AttachmentItem.thumbnailUrl", [&] { return toQString(bridge::need(core_)->thumbnailUrl(width, height)); },
                           kNoText)
                 : kNoText;
}
QString WANAttachmentItem::downloadUrl() const {
    return core_ ? guarded("AttachmentItem.downloadUrl", [&] { return toQString(bridge::need(core_)->downloadUrl()); }, kNoText)
                 : kNoText;
}

std::shared_ptr<WANICancel> WANAttachmentItem::GetPreviewURL(QObject* receiver, WANTextBlock success,
                                                             bridge::StatusBlock failure) {
    auto failed = bridge::statusClosure(receiver, std::move(failure));
    if (!core_) {
        bridge::failWith(failed, WANError(-1, QStringLiteral("no attachment"), QStringLiteral("bridge")));
        return nullptr;
    }
    std::shared_ptr<zorvel_gen::ICancel> handle;
    bridge::guardedAsync(
        "AttachmentItem.GetPreviewURL",
        [&] { handle = bridge::need(core_)->GetPreviewURL(textClosure(receiver, std::move(success)), failed); },
        [&](const WANError& error) { bridge::failWith(failed, error); });
    return WANICancel::fromCore(handle);
}

void WANAttachmentItem::Delete() {
    if (core_) bridge::guardedVoid("AttachmentItem.Delete", [&] { bridge::need(core_)->Delete(); });
}

std::shared_ptr<WANICancel> WANAttachmentItem::SaveAsFile(const QString& targetPath, QObject* receiver,
                                                          WANProgressBlock progress, bridge::StatusBlock completion) {
    auto done = bridge::statusClosure(receiver, std::move(completion));
    if (!core_) {
        bridge::failWith(done, WANError(-1, QStringLiteral("no attachment"), QStringLiteral("bridge")));
        return nullptr;
    }
    std::shared_ptr<zorvel_gen::ICancel> handle;
    bridge::guardedAsync(
        "AttachmentItem.SaveAsFile",
        [&] { handle = bridge::need(core_)->SaveAsFile(toStd(targetPath), progressClosure(receiver, std::move(progress)), done); },
        [&](const WANError& error) { bridge::failWith(done, error); });
    return WANICancel::fromCore(handle);
}

std::shared_ptr<WANICancel> WANAttachmentItem::GetThumbnail(float width, float height, QObject* receiver,
                                                            WANProgressBlock progress, WANDataBlock data,
                                                            bridge::StatusBlock failure) {
    auto failed = bridge::statusClosure(receiver, std::move(failure));
    if (!core_) {
        bridge::failWith(failed, WANError(-1, QStringLiteral("no attachment"), QStringLiteral("bridge")));
        return nullptr;
    }
    auto image = DataClosure::make(receiver, [data](std::vector<uint8_t> bytes, std::string mime) {
        if (data) data(QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())),
                       toQString(mime));
    });
    std::shared_ptr<zorvel_gen::ICancel> handle;
    bridge::guardedAsync(
        "AttachmentItem.GetThumbnail",
        [&] { handle = bridge::need(core_)->GetThumbnail(width, height, progressClosure(receiver, std::move(progress)), image, failed); },
        [&](const WANError& error) { bridge::failWith(failed, error); });
    return WANICancel::fromCore(handle);
}

WANAttachmentItem WANAttachments::item(qint32 index) {
    return guarded("Attachments.item", [&] { return WANAttachmentItem(bridge::need(core_)->item(index)); });
}
qint32 WANAttachments::count() { return guarded("Attachments.count", [&] { return bridge::need(core_)->count(); }); }
WANAttachmentItem WANAttachments::lastItem() {
    return guarded("Attachments.lastItem", [&] { return WANAttachmentItem(bridge::need(core_)->lastItem()); });
}
qint32 WANAttachments::AddFile(const QString& path, bool isInline) {
    return guarded("Attachments.AddFile", [&] { return bridge::need(core_)->AddFile(toStd(path), isInline); }, qint32{-1});
}
qint32 WANAttachments::AddAsset(const std::shared_ptr<zorvel_gen::Asset>& asset) {
    return guarded("Attachments.AddAsset", [&] { return bridge::need(core_)->AddAsset(asset); }, qint32{-1});
}
void WANAttachments::Remove(qint32 index) { bridge::guardedVoid("Attachments.Remove", [&] { bridge::need(core_)->Remove(index); }); }
void WANAttachments::Clear() { bridge::guardedVoid("Attachments.Clear", [&] { bridge::need(core_)->Clear(); }); }

std::shared_ptr<WANFileModule> WANFileModule::GetInstance() {
    auto core = guarded("FileModule.GetInstance", [] { return wan::FileModule::GetInstance(); });
    return core ? std::make_shared<WANFileModule>(core) : nullptr;
}

QList<WANAttachment> WANFileModule::queryAttachments(const WANAccount& account, qint64 parentId, qint32 parentType,
                                                     qint32 type) {
    return guarded("FileModule.queryAttachments", [&] {
        return WANAttachment::fromCore(bridge::need(core_)->queryAttachments(account.toCore(), parentId, parentType,
                                                               static_cast<zorvel_gen::AttachmentType>(type)));
    });
}

std::shared_ptr<WANICancel> WANFileModule::downloadAttachment(const WANAttachment& row, const QString& parentItemId,
                                                              const QString& ownerEmail, const WANAccount& account,
                                                              QObject* receiver, std::function<void()> success,
                                                              bridge::StatusBlock failure, WANProgressBlock progress) {
    // Success and failure share one end: whichever the core calls first.
    auto end = bridge::statusClosure(receiver, [success, failure](qint64 code, const QString& m, const QString& d) {
        if (code == 0) {
            if (success) success();
        } else if (failure) {
            failure(code, m, d);
        }
    });
    std::shared_ptr<zorvel_gen::ICancel> handle;
    bridge::guardedAsync(
        "FileModule.downloadAttachment",
        [&] {
            handle = bridge::need(core_)->downloadAttachment(row.toCore(), toStd(parentItemId), toStd(ownerEmail), account.toCore(),
                                               [end] { end->call(0, "", ""); }, failureOf(end),
                                               progressClosure(receiver, std::move(progress)));
        },
        [&](const WANError& error) { bridge::failWith(end, error); });
    return WANICancel::fromCore(handle);
}

std::shared_ptr<WANICancel> WANFileModule::downloadAttachmentByID(const QString& attachmentId,
                                                                  const QString& parentItemId, const QString& fileType,
                                                                  const QString& ownerEmail, const WANAccount& account,
                                                                  QObject* receiver, WANTextBlock success,
                                                                  bridge::StatusBlock failure,
                                                                  WANProgressBlock progress) {
    auto failed = bridge::statusClosure(receiver, std::move(failure));
    std::shared_ptr<zorvel_gen::ICancel> handle;
    bridge::guardedAsync(
        "FileModule.downloadAttachmentByID",
        [&] {
            handle = bridge::need(core_)->downloadAttachmentByID(toStd(attachmentId), toStd(parentItemId), toStd(fileType),
                                                   toStd(ownerEmail), account.toCore(),
                                                   textClosure(receiver, std::move(success)), failureOf(failed),
                                                   progressClosure(receiver, std::move(progress)));
        },
        [&](const WANError& error) { bridge::failWith(failed, error); });
    return WANICancel::fromCore(handle);
}

std::shared_ptr<WANICancel> WANFileModule::downloadPackage(const QString& localPath, const QString& attachmentId,
                                                           const QString& parentItemId, const QString& fileType,
                                                           const QString& ownerEmail, const WANAccount& account,
                                                           QObject* receiver, WANTextBlock success,
                                                           bridge::StatusBlock failure, WANProgressBlock progress) {
    auto failed = bridge::statusClosure(receiver, std::move(failure));
    std::shared_ptr<zorvel_gen::ICancel> handle;
    bridge::guardedAsync(
        "FileModule.downloadPackage",
        [&] {
            handle = bridge::need(core_)->downloadPackage(toStd(localPath), toStd(attachmentId), toStd(parentItemId), toStd(fileType),
                                            toStd(ownerEmail), account.toCore(), textClosure(receiver, std::move(success)),
                                            failureOf(failed), progressClosure(receiver, std::move(progress)));
        },
        [&](const WANError& error) { bridge::failWith(failed, error); });
    return WANICancel::fromCore(handle);
}

QString WANIPreviewService::GetBaseURLForImage(const QString& bizType, const QString& bizId, const QString& objectId,
                                               const QString& attachId) {
    return guarded("PreviewService.GetBaseURLForImage", [&] {
        return toQString(bridge::need(core_)->GetBaseURLForImage(toStd(bizType), toStd(bizId), toStd(objectId), toStd(attachId)));
    }, kNoText);
}

QString WANIPreviewService::GetFullURLForImageFromBaseURL(const QString& baseUrl, qint32 width, qint32 height,
                                                          qint32 quality) {
    return guarded("PreviewService.GetFullURLForImageFromBaseURL", [&] {
        return toQString(bridge::need(core_)->GetFullURLForImageFromBaseURL(toStd(baseUrl), width, height, quality));
    }, kNoText);
}

QString WANIPreviewService::GetThumbnailURLForAttachment(const QString& mailId, const QString& fileId,
                                                         const QString& spaceId, qint32 width, qint32 height,
                                                         const QString& accessToken) {
    return guarded("PreviewService.GetThumbnailURLForAttachment", [&] {
        return toQString(bridge::need(core_)->GetThumbnailURLForAttachment(toStd(mailId), toStd(fileId), toStd(spaceId), width,
                                                             height, toStd(accessToken)));
    }, kNoText);
}

QString WANIPreviewService::GetOriginURLForAttachment(const QString& mailId, const QString& fileId,
                                                      const QString& fileName, const QString& spaceId,
                                                      const QString& accessToken, const QString& fileType,
                                                      const QString& ownerEmail) {
    return guarded("PreviewService.GetOriginURLForAttachment", [&] {
        return toQString(bridge::need(core_)->GetOriginURLForAttachment(toStd(mailId), toStd(fileId), toStd(fileName), toStd(spaceId),
                                                          toStd(accessToken), toStd(fileType), toStd(ownerEmail)));
    }, kNoText);
}

QString WANIPreviewService::GetAvatarURL(const QString& accountKey, const QString& email, qint32 avatarSpec,
                                         qint64 quality) {
    return guarded("PreviewService.GetAvatarURL", [&] {
        return toQString(bridge::need(core_)->GetAvatarURL(toStd(accountKey), toStd(email), avatarSpec, quality));
    }, kNoText);
}

QString WANIPreviewService::GetPreviewUrlFromWebmailByFileExtension(const QString& extension) {
    return guarded("PreviewService.GetPreviewUrlFromWebmailByFileExtension", [&] {
        return toQString(bridge::need(core_)->GetPreviewUrlFromWebmailByFileExtension(toStd(extension)));
    }, kNoText);
}
