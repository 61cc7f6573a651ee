#include "UI/Components/Zorvel/Attachment/wan_calendar_attachment_view_model.h"

#include "UI/Components/Zorvel/Attachment/wan_mail_attachment_view_model.h"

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
    return kvm::attachment::thumbnailUrlOf(hostItemId(), attachment_, account_);
}

QString WANCalendarAttachmentViewModel::hostItemId() const { return calendar_.isNull() ? QString() : calendar_.itemID(); }

QString WANCalendarAttachmentViewModel::fileName() const {
    return attachment_.isNull() ? QString() : attachment_.fileNameInServer();
}

QString WANCalendarAttachmentViewModel::extension() const { return kvm::attachment::extensionOf(fileName()); }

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
    return kvm::attachment::isStoredFileWhole(attachment_, fullPath());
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
