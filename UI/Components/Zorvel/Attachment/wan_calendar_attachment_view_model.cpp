#include "UI/Components/Zorvel/Attachment/wan_calendar_attachment_view_model.h"

#include <QFileInfo>

#include "Infrastructure/Category/nsstring_wanex.h"
#include "bridge/mail_common/wan_attachments.h"
#include "src/mail_common/attachment/preview_service.h"

WANCalendarAttachmentViewModel::WANCalendarAttachmentViewModel(WANAttachment attachment, WANCalendar calendar,
                                                               WANCalendarEvent event, WANAccount account)
    : attachment_(std::move(attachment)),
      calendar_(std::move(calendar)),
      event_(std::move(event)),
      account_(std::move(account)) {}

QString WANCalendarAttachmentViewModel::localUrl() const {
    return attachment_.isNull() ? QString() : attachment_.localURL();
}

QString WANCalendarAttachmentViewModel::thumbnailUrl() const {
    if (attachment_.isNull()) return QString();
    // The preview service keeps the token out of the address it answers.
    WANIPreviewService preview(wan::PreviewService::Create());
    return preview.GetThumbnailURLForAttachment(hostItemId(), attachment_.attachmentID(), attachment_.originSpaceID(),
                                                80, 80, account_.isNull() ? QString() : account_.accessToken());
}

QString WANCalendarAttachmentViewModel::hostItemId() const { return calendar_.isNull() ? QString() : calendar_.itemID(); }

QString WANCalendarAttachmentViewModel::fileName() const {
    return attachment_.isNull() ? QString() : attachment_.fileNameInServer();
}

QString WANCalendarAttachmentViewModel::extension() const {
    const QString name = fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || name.indexOf(u'/', dot) >= 0) return QString();
    return name.mid(dot + 1);
}

QString WANCalendarAttachmentViewModel::sizeText(qint64 bytes) {
    // The quotient in single precision, as the size is shown elsewhere.
    const float n = static_cast<float>(bytes);
    if (bytes < 1024) return QStringLiteral("%1 Bytes").arg(bytes);
    if (bytes <= 1048575) return QString::asprintf("%.2f kBytes", double(n * (1.0f / 1024.0f)));
    if (bytes <= 1073741823) return QString::asprintf("%.2f MBytes", double(n * (1.0f / 1048576.0f)));
    return QString::asprintf("%.2f GBytes", double(n * (1.0f / 1073741824.0f)));
}

QString WANCalendarAttachmentViewModel::displaySize() const {
    return sizeText(attachment_.isNull() ? 0 : attachment_.byteLength());
}

bool WANCalendarAttachmentViewModel::isLocalExist() const {
    if (attachment_.isNull()) return false;
    const QString path = fullPath();
    const QFileInfo file(path);
    if (path.isEmpty() || !file.exists()) return false;
    if (attachment_.downloadStatus() == 2) return true;
    if (!file.isFile()) return false;
    if (kvm::string::isFileAtPathModified(path)) return true;
    return file.size() == attachment_.byteLength();
}

QList<WANAttachmentViewModelPtr> WANCalendarAttachmentViewModel::modelsOf(const QList<WANAttachment>& attachments,
                                                                          const WANCalendar& calendar,
                                                                          const WANCalendarEvent& event,
                                                                          const WANAccount& account) {
    QList<WANAttachmentViewModelPtr> models;
    for (const WANAttachment& attachment : attachments) {
        if (attachment.isInline()) continue;
        models.push_back(std::make_shared<WANCalendarAttachmentViewModel>(attachment, calendar, event, account));
    }
    return models;
}
