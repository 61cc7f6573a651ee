// The attachment view model of a stored mail: every answer comes from the
// attachment (or big-attachment) row, the mail and the account it was made
// with, and from the file on disk. Immutable; any thread.
#pragma once

#include <QList>
#include <QString>

#include "UI/Components/Zorvel/Attachment/wan_attachment_view_model.h"
#include "bridge/records/wan_account.h"
#include "bridge/records/wan_mail.h"

class WANMailAttachmentViewModel final : public WANAttachmentViewModel {
public:
    WANMailAttachmentViewModel(WANAttachment attachment, WANMail mail, WANAccount account);
    WANMailAttachmentViewModel(WANBigAttachment bigAttachment, WANMail mail, WANAccount account);

    bool isBigAttachment() const override { return !bigAttachment_.isNull(); }
    qint32 modelId() const override { return 0; }
    // A big attachment's too: the drive's download of it (which resumes
    // after a restart) lands there, and its save and open read it.
    QString localUrl() const override;
    QString thumbnailUrl() const override;
    WANAttachment dataModel() const override { return attachment_; }
    WANBigAttachment bigDataModel() const override { return bigAttachment_; }
    // The mail's item id, or its refer item id when that is empty.
    QString hostItemId() const override;
    QString fileName() const override;
    // The path extension of the file name, its case kept.
    QString extension() const override;
    QString displaySize() const override;
    // False when no file exists; true for a row marked downloaded, and for
    // a file the application handed to another program (it may have been
    // edited since); else true exactly when the file's size is the row's
    // byte length. A big attachment's file counts once it has its row's
    // size.
    bool isLocalExist() const override;

    const WANMail& mail() const { return mail_; }
    const WANAccount& account() const { return account_; }

private:
    WANAttachment attachment_;
    WANBigAttachment bigAttachment_;
    WANMail mail_;
    WANAccount account_;
};

namespace kvm::attachment {

// Where a received big attachment is kept once downloaded: below the
// cache, by account, attachment id and name, each reduced to one safe
// name; empty without an id.
QString bigAttachmentPath(const QString& account, const QString& attachId, const QString& name);

// "1023 B", "1.50 kB", "1.00 MB", "1.00 GB": the size style of the compose
// window's chips (`wan::AttachmentSizeText`).
QString sizeText(qint64 size);

// A stored attachment's size as its list and the reader's card write it, in
// binary units scaled in single precision (the size made a 32-bit float and
// multiplied by the unit's factor as one), two decimals from a kilobyte on:
// `Words` "1023 Bytes", "1.50 kBytes", "1.00 MBytes", "1.00 GBytes";
// `Letters` "1023B", "1.50kB", "1.00MB", "1.00GB".
enum class ByteSizeStyle { Words, Letters };
QString byteSizeText(qint64 size, ByteSizeStyle style);
// The sum of the rows' byte lengths.
qint64 attachmentsSize(const QList<WANAttachment>& rows);

// What the views of stored attachments (a mail's, an event's) share:
// the name's extension, empty for none or a hidden file's leading dot;
QString extensionOf(const QString& name);
// the preview service's 80 x 80 thumbnail of `attachment` of the item
// `hostItemId` (the service keeps the token out of the address);
QString thumbnailUrlOf(const QString& hostItemId, const WANAttachment& attachment, const WANAccount& account);
// whether the file at `path` is the attachment's whole download: marked
// downloaded, changed since (the user's own copy), or of its byte length.
bool isStoredFileWhole(const WANAttachment& attachment, const QString& path);

}  // namespace kvm::attachment
