/*
 * Answers an event attachment's questions from the four records handed over at construction. A
 * null attachment or calendar yields empty strings, and a null attachment a size of zero.
 * Thumbnail, extension, size text and the on-disk check go through the helpers declared with the
 * mail view model, so both kinds of row follow the same rules.
 */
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
    // No null check here: the helper returns an empty string for a null attachment.
    return kvm::attachment::thumbnailUrlOf(hostItemId(), attachment_, account_);
}

QString WANCalendarAttachmentViewModel::hostItemId() const { return calendar_.isNull() ? QString() : calendar_.itemID(); }

QString WANCalendarAttachmentViewModel::fileName() const {
    return attachment_.isNull() ? QString() : attachment_.fileNameInServer();
}

QString WANCalendarAttachmentViewModel::extension() const { return kvm::attachment::extensionOf(fileName()); }

// An event's attachments read as a mail's do ("1.00 kBytes", "1.00 MBytes").
QString WANCalendarAttachmentViewModel::sizeText(qint64 bytes) {
    return kvm::attachment::byteSizeText(bytes, kvm::attachment::ByteSizeStyle::Words);
}

QString WANCalendarAttachmentViewModel::displaySize() const {
    // A null attachment reads "0 Bytes", not an empty text.
    return sizeText(attachment_.isNull() ? 0 : attachment_.byteLength());
}

bool WANCalendarAttachmentViewModel::isLocalExist() const {
    // The helper itself refuses a null attachment or an empty path.
    return kvm::attachment::isStoredFileWhole(attachment_, fullPath());
}

QList<WANAttachmentViewModelPtr> WANCalendarAttachmentViewModel::modelsOf(const QList<WANAttachment>& attachments,
                                                                          const WANCalendar& calendar,
                                                                          const WANCalendarEvent& event,
                                                                          const WANAccount& account) {
    QList<WANAttachmentViewModelPtr> models;
    for (const WANAttachment& attachment : attachments) {
        // Skipping shifts the rows: of three attachments whose second is inline, the third becomes
        // row 1, so a row number is no index into `attachments`.
        if (attachment.isInline()) continue;
        models.push_back(std::make_shared<WANCalendarAttachmentViewModel>(attachment, calendar, event, account));
    }
    return models;
}
