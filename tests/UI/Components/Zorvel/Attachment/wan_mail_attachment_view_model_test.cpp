/*
 * Checks what the attachment view model answers from a row, its mail and the disk: size texts,
 * names and extensions, the host item, the local path and whether the file is complete. Rows and
 * mails are built in memory by small helpers, while the tests about files write real ones to a
 * temporary folder.
 */
#include "UI/Components/Zorvel/Attachment/wan_mail_attachment_view_model.h"

#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <QFile>
#include <QUrl>

#include "Infrastructure/Category/nsstring_wanex.h"
#include "tests/support/temp_dir.h"

namespace {

using kvm::attachment::ByteSizeStyle;
using kvm::attachment::byteSizeText;

WANMail mailWith(const QString& itemId, const QString& referItemId) {
    WANMutableMail mail;
    mail.setItemID(itemId);
    mail.setReferItemID(referItemId);
    return mail;
}

// Sets just the fields these tests vary; the name matters to the extension test alone and so has a
// default.
WANAttachment rowWith(const QString& localUrl, qint64 byteLength, qint32 downloadStatus,
                      const QString& name = QStringLiteral("a.txt")) {
    WANMutableAttachment row;
    row.setLocalURL(localUrl);
    row.setByteLength(byteLength);
    row.setDownloadStatus(downloadStatus);
    row.setFileNameInServer(name);
    return row;
}

// A failed assertion here leaves this helper but not the test that called it. The file is closed
// on return, so its full size is on disk for the checks that follow.
void writeFile(const QString& path, qint64 size) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'x'));
}

TEST(WANMailAttachmentViewModelTest, SizeTextsUseBinaryUnitsScaledInSinglePrecision) {
    // The unit is chosen from the exact size and the number is rounded afterwards: 1048575 is
    // still below a mebibyte, so it reads "1024.00 kBytes" and not "1.00 MBytes". A negative size
    // stays in plain bytes.
    const struct {
        qint64 size;
        const char* text;
    } cases[] = {
        {-5, "-5 Bytes"},
        {0, "0 Bytes"},
        {1023, "1023 Bytes"},
        {1024, "1.00 kBytes"},
        {1536, "1.50 kBytes"},
        {1048575, "1024.00 kBytes"},
        {1048576, "1.00 MBytes"},
        // The 32-bit float of 2^30 - 1 is 2^30.
        {1073741823, "1024.00 MBytes"},
        {1073741824, "1.00 GBytes"},
        {5368709120, "5.00 GBytes"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(byteSizeText(c.size, ByteSizeStyle::Words), QLatin1String(c.text)) << c.size;
    }
}

// A big attachment has no ordinary row behind it, so whatever depends on one comes back empty,
// null or 0, while name, extension and size are still answered.
TEST(WANMailAttachmentViewModelTest, ABigAttachmentHasNoLocalFileAndAnswersFromItsOwnRow) {
    WANMutableBigAttachment big;
    big.setName(QStringLiteral("film.mov"));
    big.setSize(1536);
    const WANMailAttachmentViewModel model(big, mailWith(QStringLiteral("m1"), QString()), WANAccount());
    EXPECT_TRUE(model.isBigAttachment());
    EXPECT_TRUE(model.localUrl().isEmpty());
    EXPECT_TRUE(model.thumbnailUrl().isEmpty());
    EXPECT_TRUE(model.dataModel().isNull());
    EXPECT_TRUE(model.fullPath().isEmpty());
    EXPECT_FALSE(model.isLocalExist());
    EXPECT_EQ(model.fileName(), QStringLiteral("film.mov"));
    EXPECT_EQ(model.extension(), QStringLiteral("mov"));
    EXPECT_EQ(model.displaySize(), QStringLiteral("1.50 kBytes"));
    EXPECT_EQ(model.modelId(), 0);
}

TEST(WANMailAttachmentViewModelTest, TheHostItemIsTheMailsItemIdElseItsReferItemId) {
    const WANAttachment row = rowWith(QString(), 1, 0);
    EXPECT_EQ(WANMailAttachmentViewModel(row, mailWith("m1", "r1"), WANAccount()).hostItemId(), QStringLiteral("m1"));
    // The refer item id counts just when the item id is empty; above, with both present, it is
    // passed over.
    EXPECT_EQ(WANMailAttachmentViewModel(row, mailWith("", "r1"), WANAccount()).hostItemId(), QStringLiteral("r1"));
}

TEST(WANMailAttachmentViewModelTest, TheExtensionKeepsItsCaseAndADotFileHasNone) {
    const WANMail mail = mailWith("m1", "");
    // The text after the last dot counts, so "archive.tar.gz" gives "gz". A dot at the very start
    // or the very end gives no extension.
    const struct {
        const char* name;
        const char* extension;
    } cases[] = {{"Report.PDF", "PDF"}, {"archive.tar.gz", "gz"}, {"NOTES", ""}, {".bashrc", ""}, {"a.", ""}};
    for (const auto& c : cases) {
        const WANMailAttachmentViewModel model(rowWith(QString(), 1, 0, c.name), mail, WANAccount());
        EXPECT_EQ(model.extension(), QLatin1String(c.extension)) << c.name;
    }
}

TEST(WANMailAttachmentViewModelTest, AFileCountsAsCompleteByItsRowItsOpenedMarkOrItsSize) {
    quenrak::test::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    const QString path = folder + QStringLiteral("/my file.txt");
    const QString url = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);  // "my%20file.txt"
    const WANMail mail = mailWith("m1", "");
    // Builds a new model for every question, so an answer kept from an earlier state of the disk
    // cannot hide a change.
    const auto exists = [&](qint64 byteLength, qint32 status) {
        return WANMailAttachmentViewModel(rowWith(url, byteLength, status), mail, WANAccount()).isLocalExist();
    };

    // No file: missing, even when the row says downloaded.
    EXPECT_FALSE(exists(10, 2));
    writeFile(path, 10);
    EXPECT_EQ(WANMailAttachmentViewModel(rowWith(url, 10, 0), mail, WANAccount()).fullPath(), path);
    EXPECT_TRUE(exists(10, 0));   // the size matches
    EXPECT_FALSE(exists(11, 0));  // a partial file
    EXPECT_TRUE(exists(11, 2));   // marked downloaded: the size is not checked

    // A file handed to another program may have been edited: its size no
    // longer counts.
    const QByteArray name = QFile::encodeName(path);
    if (::setxattr(name.constData(), kvm::string::kModifiedAttribute, "1", 1, 0) != 0) {
        GTEST_SKIP() << "the file system refuses user attributes";
    }
    // The same size and status gave false before the mark was set, so the mark alone makes the
    // difference.
    EXPECT_TRUE(exists(11, 0));
}

TEST(WANMailAttachmentViewModelTest, ANameHoldingAnEscapeNamesItsOwnFile) {
    quenrak::test::TempDir dir;
    // The name really contains "%41". Decoding the URL once gives it back; decoding twice would
    // turn "%41" into "A" and look for "100A done.txt", which does not exist.
    const QString path = QString::fromStdString(dir.path()) + QStringLiteral("/100%41 done.txt");
    writeFile(path, 4);
    // The file module's URL: each name escaped once ("100%2541%20done.txt").
    const QString url = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    // Makes sure that the URL has the doubly escaped look this case depends on before the model is
    // asked.
    ASSERT_TRUE(url.endsWith(QStringLiteral("100%2541%20done.txt")));
    const WANMailAttachmentViewModel model(rowWith(url, 4, 0), mailWith("m1", ""), WANAccount());
    EXPECT_EQ(model.fullPath(), path);
    EXPECT_TRUE(model.isLocalExist());
}

TEST(WANMailAttachmentViewModelTest, TheSizeOfRowsIsTheSumOfTheirByteLengths) {
    // No rows add up to 0, so callers need no special case for an empty list.
    EXPECT_EQ(kvm::attachment::attachmentsSize({}), 0);
    EXPECT_EQ(kvm::attachment::attachmentsSize({rowWith("", 1000, 0), rowWith("", 24, 0)}), 1024);
}

}  // namespace
