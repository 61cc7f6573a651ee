// Pasted and dropped pictures as PNG files of the editor's inline folders:
// the PNG's name and size, twice the size for PDF content, files used in
// place or copied, and persisted copies of pictures with one name kept
// apart.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include "UI/Components/Zorvel/H5/wan_inline_image.h"
#include "tests/UI/Components/Zorvel/MailBiz/reader_fixtures.h"
#include "tests/UI/Components/Zorvel/web_test_app.h"
#include "tests/support/temp_dir.h"

namespace wan_inline_image_ui_test_cases {

using zorvel::WANInlineImage;

// The two folders lie in one temporary directory and differ in their parent, so a picture written
// to the wrong one shows up in its path.
class InlineImageFileTest : public ::testing::Test, public quenrak::test::WebAppFirst {
protected:
    InlineImageFileTest()
        : folders_{QString::fromStdString(temp_.file("support/inlineImage")),
                   QString::fromStdString(temp_.file("tmp/inlineImage"))} {}

    // A file that cannot be read gives a null image of size 0 by 0, so a size comparison fails too
    // when no picture was written.
    static QImage read(const QString& path) { return QImage(path, "PNG"); }

    // Must stay declared before folders_: members are initialised in the order of declaration, and
    // folders_ takes its paths from temp_.
    quenrak::test::TempDir temp_;
    WANInlineImage::Folders folders_;
};

TEST_F(InlineImageFileTest, PicturesBecomePngFilesOfTheChosenFolder) {
    const QByteArray jpeg = readertest::solidImage(QColor(224, 40, 40), "JPEG", 20);
    struct Case {
        bool persist;
        bool pdf;
        int side;
    };
    // The input is the same 20 pixel JPEG each time. Through fromData it stays 20 by 20 in either
    // folder; through fromPDFData it becomes 40 by 40, although its bytes are no PDF, so the entry
    // point chooses the doubling and not the content.
    for (const Case c : {Case{false, false, 20}, Case{true, false, 20}, Case{false, true, 40}}) {
        const auto image = c.pdf ? WANInlineImage::fromPDFData(jpeg, QStringLiteral("N"), QStringLiteral("jpg"),
                                                               c.persist, folders_)
                                 : WANInlineImage::fromData(jpeg, QStringLiteral("N"), QStringLiteral("jpg"),
                                                            c.persist, folders_);
        const QString folder = c.persist ? folders_.persistent : folders_.temporary;
        // The "jpg" passed in does not survive: the result is always written as PNG here, and its
        // name says so.
        EXPECT_EQ(image->fileName(), QStringLiteral("N.png"));
        EXPECT_EQ(QFileInfo(image->localPath()).absolutePath(), folder);
        // Only the end of the path is fixed, so the name on disk may carry something in front of
        // "N.png" while fileName() stays plain.
        EXPECT_TRUE(image->localPath().endsWith(QStringLiteral("N.png")));
        // The size is that of the PNG written, not of the JPEG bytes handed in.
        EXPECT_EQ(image->byteSize(), QFileInfo(image->localPath()).size());
        EXPECT_GT(image->byteSize(), 0);
        EXPECT_EQ(read(image->localPath()).size(), QSize(c.side, c.side));
        EXPECT_TRUE(image->isEmbedded());
        EXPECT_EQ(image->contentData().size(), image->byteSize());
        // The width is 0 although the file has real dimensions: a picture made from data does not
        // report its pixel size here.
        EXPECT_EQ(image->width(), 0);
        EXPECT_EQ(image->thumbnailPath(), QString());
    }

    // Not a picture: nothing written, size 0, the names as usual.
    const auto none = WANInlineImage::fromData("not a picture", QStringLiteral("x"), QStringLiteral("png"), false, folders_);
    // Failure is told by the size and not by a null result, so a caller has to look at byteSize()
    // before it relies on localPath().
    EXPECT_EQ(none->byteSize(), 0);
    EXPECT_EQ(none->fileName(), QStringLiteral("x.png"));
    EXPECT_FALSE(QFile::exists(none->localPath()));

    // A name from the page stays inside the folder.
    const auto escaped = WANInlineImage::fromData(jpeg, QStringLiteral("../../evil"), QStringLiteral("png"), false,
                                                  folders_);
    // Joined as it stands, "../../evil" would lead from tmp/inlineImage up to the temporary
    // directory itself, and the parent folder would no longer match.
    EXPECT_EQ(QFileInfo(escaped->localPath()).absolutePath(), folders_.temporary);
}

TEST_F(InlineImageFileTest, PdfContentIsDrawnAtTwiceItsSize) {
    const QString pdfPath = QString::fromStdString(temp_.file("page.pdf"));
    {
        // The inner block ends the painter first and the writer after it. The PDF is complete only
        // then, so the file must not be read any earlier.
        QPdfWriter writer(pdfPath);
        writer.setPageSize(QPageSize(QSizeF(100, 50), QPageSize::Point));
        // Without margins the fill covers the whole page, and the page's size is the drawing's
        // size.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        painter.fillRect(QRect(0, 0, writer.width(), writer.height()), Qt::blue);
    }
    QFile file(pdfPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto image =
        WANInlineImage::fromPDFData(file.readAll(), QStringLiteral("pasted"), QStringLiteral("pdf"), false, folders_);
    // The page measures 100 by 50 points; drawn at two pixels a point it gives 200 by 100.
    EXPECT_EQ(read(image->localPath()).size(), QSize(200, 100));
}

TEST_F(InlineImageFileTest, FilesAreUsedInPlaceOrCopiedAndTwoOfOneNameStayApart) {
    // Both files are called image.png and differ only in their folder and colour, which is what
    // makes a clash in the persistent folder possible.
    const QString first = QString::fromStdString(temp_.file("a/image.png"));
    const QString second = QString::fromStdString(temp_.file("b/image.png"));
    QDir().mkpath(QFileInfo(first).absolutePath());
    QDir().mkpath(QFileInfo(second).absolutePath());
    const QByteArray red = readertest::solidImage(QColor(224, 40, 40));
    const QByteArray green = readertest::solidImage(QColor(40, 180, 60));
    ASSERT_TRUE(readertest::writeFile(first, red));
    ASSERT_TRUE(readertest::writeFile(second, green));

    // Without persisting, the original path is kept and nothing is copied, so the byte count
    // equals that of the source file.
    const auto inPlace = WANInlineImage::fromPath(first, false, folders_);
    EXPECT_EQ(inPlace->localPath(), first);
    EXPECT_EQ(inPlace->byteSize(), red.size());
    EXPECT_EQ(inPlace->fileName(), QStringLiteral("image.png"));

    const auto one = WANInlineImage::fromPath(first, true, folders_);
    const auto two = WANInlineImage::fromPath(second, true, folders_);
    EXPECT_EQ(QFileInfo(one->localPath()).absolutePath(), folders_.persistent);
    EXPECT_EQ(one->fileName(), QStringLiteral("image.png"));
    EXPECT_EQ(two->fileName(), QStringLiteral("image.png"));
    // Both copies show the name image.png but need separate paths. With one path the second copy
    // would replace the first, and the red picture's content would turn green.
    EXPECT_NE(one->localPath(), two->localPath());
    EXPECT_EQ(one->contentData(), red);
    EXPECT_EQ(two->contentData(), green);
    // The same picture again is the same file.
    EXPECT_EQ(WANInlineImage::fromPath(first, true, folders_)->localPath(), one->localPath());

    // A missing file still gives an object, with size 0. That differs from a picture too large to
    // keep, which gives a null pointer.
    const auto missing = WANInlineImage::fromPath(QString::fromStdString(temp_.file("none.png")), false, folders_);
    EXPECT_EQ(missing->byteSize(), 0);
}

TEST_F(InlineImageFileTest, APictureTooLargeToKeepIsRefusedWholeAndUsedInPlaceWhenNotKept) {
    // A sparse file: its size is past the limit, its blocks are not on disk.
    const QString path = QString::fromStdString(temp_.file("huge.png"));
    QFile huge(path);
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // One byte past the limit is the smallest size that must be refused.
    ASSERT_TRUE(huge.resize(WANInlineImage::kMaxKeptBytes + 1));
    huge.close();

    // The refusal is a null pointer, so callers that persist must check for it before they use the
    // result.
    EXPECT_EQ(WANInlineImage::fromPath(path, true, folders_), nullptr);
    // Nothing may remain of the refused picture, not even a partial copy. The list is also empty
    // when the folder was never made.
    EXPECT_TRUE(QDir(folders_.persistent).entryList(QDir::Files).isEmpty());

    // The limit holds for kept copies alone: the same file used in place is accepted and reports
    // its full size.
    const auto inPlace = WANInlineImage::fromPath(path, false, folders_);
    ASSERT_TRUE(inPlace);
    EXPECT_EQ(inPlace->localPath(), path);
    EXPECT_EQ(inPlace->byteSize(), WANInlineImage::kMaxKeptBytes + 1);
}

TEST_F(InlineImageFileTest, TheLocalAddressOfAPathWithSpacesIsEscaped) {
    const QString path = QString::fromStdString(temp_.file("with space/my picture.png"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(readertest::writeFile(path, readertest::solidImage(Qt::white)));
    const auto image = WANInlineImage::fromPath(path, false, folders_);
    // Three slashes: the host is empty and the path itself begins with the third.
    EXPECT_TRUE(image->localUrl().startsWith(QStringLiteral("file:///")));
    EXPECT_TRUE(image->localUrl().endsWith(QStringLiteral("with%20space/my%20picture.png"))) << image->localUrl().toStdString();
    // Read back as an address, the escaped text must give exactly the path it came from, so the
    // spaces are escaped once and not twice.
    EXPECT_EQ(QUrl(image->localUrl()).toLocalFile(), path);
}

}  // namespace wan_inline_image_ui_test_cases
