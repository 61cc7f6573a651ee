/*
 * Answers a mail attachment's questions for two kinds of row, ordinary and big, and defines the
 * free helpers the calendar view model shares. The kind is not stored separately: a non-null
 * big-attachment record sends name, size, local URL and on-disk check down the big branch, and
 * otherwise the ordinary record answers. Ordinary rows carry their own local URL, while a big
 * one's is computed from account, id and name.
 */
#include "UI/Components/Zorvel/Attachment/wan_mail_attachment_view_model.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <limits>

#include "driver/cache/safe_path_component.h"

#include "presenters/attachment/attachment_size_text.h"
#include "Infrastructure/Category/nsstring_wanex.h"
#include "bridge/mail_common/wan_attachments.h"

WANMailAttachmentViewModel::WANMailAttachmentViewModel(WANAttachment attachment, WANMail mail, WANAccount account)
    : attachment_(std::move(attachment)), mail_(std::move(mail)), account_(std::move(account)) {}

WANMailAttachmentViewModel::WANMailAttachmentViewModel(WANBigAttachment bigAttachment, WANMail mail,
                                                       WANAccount account)
    : bigAttachment_(std::move(bigAttachment)), mail_(std::move(mail)), account_(std::move(account)) {}

QString WANMailAttachmentViewModel::localUrl() const {
    if (isBigAttachment()) {
        const QString path = kvm::attachment::bigAttachmentPath(account_.isNull() ? QString() : account_.email(),
                                                                bigAttachment_.bigAttachmentID(), bigAttachment_.name());
        // An empty path comes from a missing id or an unknown cache folder.
        return path.isEmpty() ? QString() : QUrl::fromLocalFile(path).toString();
    }
    return attachment_.isNull() ? QString() : attachment_.localURL();
}

QString WANMailAttachmentViewModel::thumbnailUrl() const {
    // The thumbnail request is built from an ordinary row's attachment id and origin space id, so
    // a big attachment has none.
    if (isBigAttachment() || attachment_.isNull()) return QString();
    return kvm::attachment::thumbnailUrlOf(hostItemId(), attachment_, account_);
}

QString WANMailAttachmentViewModel::hostItemId() const {
    if (mail_.isNull()) return QString();
    return mail_.itemID().isEmpty() ? mail_.referItemID() : mail_.itemID();
}

QString WANMailAttachmentViewModel::fileName() const {
    if (isBigAttachment()) return bigAttachment_.name();
    return attachment_.isNull() ? QString() : attachment_.fileNameInServer();
}

QString WANMailAttachmentViewModel::extension() const { return kvm::attachment::extensionOf(fileName()); }

QString WANMailAttachmentViewModel::displaySize() const {
    using kvm::attachment::ByteSizeStyle;
    if (isBigAttachment()) return kvm::attachment::byteSizeText(bigAttachment_.size(), ByteSizeStyle::Words);
    return kvm::attachment::byteSizeText(attachment_.isNull() ? 0 : attachment_.byteLength(), ByteSizeStyle::Words);
}

bool WANMailAttachmentViewModel::isLocalExist() const {
    if (isBigAttachment()) {
        // The drive moves the file here only once it is whole.
        const QFileInfo file(fullPath());
        // Only an exact size match counts; the download mark and the changed-file exception of
        // isStoredFileWhole do not apply to big attachments.
        return !fullPath().isEmpty() && file.isFile() && file.size() == bigAttachment_.size();
    }
    if (attachment_.isNull()) return false;
    // The URL is decoded once, as the file module encoded it once: a second
    // decoding would turn a name holding "%41" into another file's.
    return kvm::attachment::isStoredFileWhole(attachment_, fullPath());
}

namespace kvm::attachment {

// With an empty account, id "42" and an empty name, the parts are "account", "42" and
// "attachment", each then passed through SafePathComponent. The id's own folder keeps two
// attachments of the same name apart, which is why a missing id gives no path.
QString bigAttachmentPath(const QString& account, const QString& attachId, const QString& name) {
    if (attachId.isEmpty()) return QString();
    const auto safe = [](const QString& text) {
        return QString::fromStdString(wan::SafePathComponent(text.toStdString()));
    };
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (folder.isEmpty()) return QString();
    // All four values go into one arg() call, which substitutes them in a single pass. Chained
    // calls would take a "%2" inside an account or file name for a placeholder.
    return QStringLiteral("%1/big_attachments/%2/%3/%4")
        .arg(folder, safe(account.isEmpty() ? QStringLiteral("account") : account), safe(attachId),
             safe(name.isEmpty() ? QStringLiteral("attachment") : name));
}

QString sizeText(qint64 size) { return QString::fromStdString(wan::AttachmentSizeText(size)); }

QString byteSizeText(qint64 size, ByteSizeStyle style) {
    const bool words = style == ByteSizeStyle::Words;
    // Sizes below 1024 are written as whole numbers, without decimals.
    if (size < 1024) return QStringLiteral("%1%2").arg(size).arg(words ? QStringLiteral(" Bytes") : QStringLiteral("B"));
    struct Unit {
        qint64 upTo;
        float factor;
        const char* word;
        const char* letters;
    };
    // The order matters: the loop takes the first unit whose upper bound holds the size, so bounds
    // must ascend. The last bound is the largest qint64, so some unit always matches.
    static constexpr Unit kUnits[] = {
        {1048575, 1.0f / 1024.0f, " kBytes", "kB"},
        {1073741823, 1.0f / 1048576.0f, " MBytes", "MB"},
        {std::numeric_limits<qint64>::max(), 1.0f / 1073741824.0f, " GBytes", "GB"},
    };
    for (const Unit& unit : kUnits) {
        if (size > unit.upTo) continue;
        // 1536 times 1/1024 is 1.5, written "1.50 kBytes". The unit is chosen before rounding, so
        // 1048575 gives 1023.999 and reads "1024.00 kBytes", while one byte more reads "1.00
        // MBytes".
        const float scaled = static_cast<float>(size) * unit.factor;
        return QString::number(static_cast<double>(scaled), 'f', 2) + QLatin1String(words ? unit.word : unit.letters);
    }
    return {};
}

qint64 attachmentsSize(const QList<WANAttachment>& rows) {
    qint64 total = 0;
    // A null row adds nothing to the sum.
    for (const WANAttachment& row : rows) total += row.isNull() ? 0 : row.byteLength();
    return total;
}

// Only the last dot counts: "a.tar.gz" gives "gz". A slash after that dot means it belongs to a
// folder, so "v1.2/readme" gives nothing, as does a name ending in a dot.
QString extensionOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    // A leading dot names a hidden file, not an extension.
    if (dot <= 0 || name.indexOf(u'/', dot) >= 0) return QString();
    return name.mid(dot + 1);
}

QString thumbnailUrlOf(const QString& hostItemId, const WANAttachment& attachment, const WANAccount& account) {
    if (attachment.isNull()) return QString();
    const auto preview = WANIPreviewService::CreateEntrance();
    // Without a preview service there is simply no thumbnail URL.
    if (!preview) return QString();
    return preview->GetThumbnailURLForAttachment(hostItemId, attachment.attachmentID(), attachment.originSpaceID(), 80,
                                                 80, account.isNull() ? QString() : account.accessToken());
}

bool isStoredFileWhole(const WANAttachment& attachment, const QString& path) {
    const QFileInfo file(path);
    if (attachment.isNull() || path.isEmpty() || !file.exists()) return false;
    // The download mark is tested before the file type and size, so for a marked row it is enough
    // that something exists at the path.
    if (attachment.downloadStatus() == 2) return true;
    if (!file.isFile()) return false;
    // An edited copy may no longer have the row's byte length; without this test the size
    // comparison below would report it as not downloaded.
    if (kvm::string::isFileAtPathModified(path)) return true;
    return file.size() == attachment.byteLength();
}

}  // namespace kvm::attachment
