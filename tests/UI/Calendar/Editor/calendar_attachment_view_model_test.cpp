/*
 * Checks what the attachment strip of a calendar event is built from: the size text, the choice of
 * attachments and whether a local copy counts as present. Attachments come from one small builder
 * and are passed in with a calendar, an event and a default account. The presence cases work on a
 * real file in a temporary directory, so the declared size can be set against the size on disk.
 */
#include "UI/Components/Zorvel/Attachment/wan_calendar_attachment_view_model.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "tests/UI/Calendar/Editor/event_editor_fakes.h"

namespace {

TEST(WANCalendarAttachmentViewModel, SizeTextsReadAsAMailsDo) {
    // Units change at exact powers of 1024, and the unit is picked before rounding: 1048575 bytes
    // are 1023.999 kBytes, which prints as "1024.00 kBytes" and not as "1.00 MBytes".
    const std::pair<qint64, QString> cases[] = {
        {0, "0 Bytes"},
        {1023, "1023 Bytes"},
        {1024, "1.00 kBytes"},
        {1048575, "1024.00 kBytes"},
        {1048576, "1.00 MBytes"},
        {1073741824, "1.00 GBytes"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(WANCalendarAttachmentViewModel::sizeText(bytes), text) << bytes;
    }
}

WANMutableAttachment attachmentOf(const QString& name, qint64 bytes, bool isInline, const QString& localUrl = {}) {
    WANMutableAttachment attachment;
    attachment.setFileNameInServer(name);
    attachment.setByteLength(bytes);
    attachment.setIsInline(isInline);
    attachment.setLocalURL(localUrl);
    return attachment;
}

TEST(WANCalendarAttachmentViewModel, TheStripShowsTheEventsOwnOrdinaryAttachments) {
    WANMutableCalendar calendar;
    calendar.setItemID("cal-item-7");
    WANMutableCalendarEvent event;
    const QList<WANAttachment> inlineOnly = {attachmentOf("p.png", 10, true)};
    EXPECT_TRUE(WANCalendarAttachmentViewModel::modelsOf(inlineOnly, calendar, event, WANAccount()).isEmpty());

    const QList<WANAttachment> mixed = {attachmentOf("a.pdf", 10, false), attachmentOf("p.png", 10, true),
                                        attachmentOf("b.txt", 3, false)};
    const auto models = WANCalendarAttachmentViewModel::modelsOf(mixed, calendar, event, WANAccount());
    // Stops the test here on a wrong count, since the lines below index into the list.
    ASSERT_EQ(models.size(), 2);
    EXPECT_EQ(models[0]->fileName(), "a.pdf");
    EXPECT_EQ(models[1]->fileName(), "b.txt");
    EXPECT_EQ(models[0]->hostItemId(), "cal-item-7") << "requests name the calendar's item";
    EXPECT_FALSE(models[0]->isBigAttachment());
    EXPECT_EQ(models[0]->extension(), "pdf");
}

TEST(WANCalendarAttachmentViewModel, PresenceOfTheLocalFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.pdf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("12345");
    file.close();
    // The local location is held as a file URL, not as a plain path.
    const QString url = QUrl::fromLocalFile(path).toString();
    struct Case {
        qint64 bytes;
        qint32 status;
        bool present;
    };
    // The file holds 5 bytes. A declared size of 9 does not match, so with status 0 the file
    // counts as absent; status 2 makes it present despite the mismatch.
    const Case cases[] = {{5, 0, true}, {9, 0, false}, {9, 2, true}};
    for (const Case& c : cases) {
        WANMutableAttachment attachment = attachmentOf("a.pdf", c.bytes, false, url);
        attachment.setDownloadStatus(c.status);
        const WANCalendarAttachmentViewModel model(attachment, WANCalendar(), WANCalendarEvent(), WANAccount());
        EXPECT_EQ(model.isLocalExist(), c.present) << c.bytes << " " << c.status;
    }
    const WANCalendarAttachmentViewModel missing(attachmentOf("x", 5, false, QUrl::fromLocalFile(dir.filePath("x")).toString()),
                                                 WANCalendar(), WANCalendarEvent(), WANAccount());
    EXPECT_FALSE(missing.isLocalExist());
}

}  // namespace
