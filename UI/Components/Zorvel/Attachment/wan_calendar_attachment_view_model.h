// The attachment view model of an event's attachment: the strip shows it as
// a mail's, but the file belongs to the event's calendar item, so downloads
// and thumbnails are addressed under the calendar's server item id. A
// calendar attachment is never a big attachment. Immutable; any thread.
#pragma once

#include <QList>

#include "UI/Components/Zorvel/Attachment/wan_attachment_view_model.h"
#include "bridge/records/wan_account.h"
#include "bridge/records/wan_attachment.h"
#include "bridge/records/wan_calendar.h"
#include "bridge/records/wan_calendar_event.h"

class WANCalendarAttachmentViewModel final : public WANAttachmentViewModel {
public:
    WANCalendarAttachmentViewModel(WANAttachment attachment, WANCalendar calendar, WANCalendarEvent event,
                                   WANAccount account);

    bool isBigAttachment() const override { return false; }
    qint32 modelId() const override { return 0; }
    QString localUrl() const override;
    QString thumbnailUrl() const override;
    WANAttachment dataModel() const override { return attachment_; }
    WANBigAttachment bigDataModel() const override { return {}; }
    // The calendar item's server id.
    QString hostItemId() const override;
    QString fileName() const override;
    QString extension() const override;
    // "%lld Bytes", "%.2f kBytes", "%.2f MBytes", "%.2f GBytes" (up to 1023
    // bytes, up to 1,048,575, up to 1,073,741,823, beyond).
    QString displaySize() const override;
    bool isLocalExist() const override;

    static QString sizeText(qint64 bytes);
    // The strip's rows of an event: one per attachment that is not inline,
    // in order.
    static QList<WANAttachmentViewModelPtr> modelsOf(const QList<WANAttachment>& attachments,
                                                     const WANCalendar& calendar, const WANCalendarEvent& event,
                                                     const WANAccount& account);

private:
    WANAttachment attachment_;
    WANCalendar calendar_;
    WANCalendarEvent event_;
    WANAccount account_;
};
