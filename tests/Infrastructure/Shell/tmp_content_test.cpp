// The background store of compose content: nothing for an empty key or
// content, nothing at all without a sealer (no mail reaches the disk in the
// clear); keys that differ in case are two files, named by their MD5; the
// later of two saves of one key is what stays, as the sealer made it.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include "Infrastructure/Shell/tmp_content.h"
#include "tests/support/temp_dir.h"

namespace infrastructure_tmp_content_test {

QByteArray stored(const QString& folder, const char* key) {
    const QString name = QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Md5).toHex());
    QFile file(QDir(folder).filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(TmpContent, SavesSealedByTheDigestOfTheKeyInOrder) {
    quenrak::test::TempDir dir;
    const QString folder = QString::fromStdString(dir.file("temp"));
    // No sealer: the text stays off the disk.
    biz::installTmpContentSealer({});
    biz::saveTmpContent(folder, "Draft", "in the clear");
    biz::flushTmpContent();
    EXPECT_FALSE(QDir(folder).exists());

    biz::installTmpContentSealer([](const QByteArray& plain) {
        return plain == "refused" ? QByteArray() : QByteArray("sealed:") + plain;
    });
    biz::saveTmpContent(folder, "", "content");
    biz::saveTmpContent(folder, "key", "");
    biz::saveTmpContent(folder, "key", "refused");
    biz::flushTmpContent();
    EXPECT_FALSE(QDir(folder).exists());

    biz::saveTmpContent(folder, "Draft", "first");
    biz::saveTmpContent(folder, "draft", "other");
    biz::saveTmpContent(folder, "Draft", "second");
    biz::flushTmpContent();
    biz::installTmpContentSealer({});
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(stored(folder, "Draft"), "sealed:second");
    EXPECT_EQ(stored(folder, "draft"), "sealed:other");
    EXPECT_EQ(QFile::permissions(QDir(folder).filePath(QString::fromLatin1(
                  QCryptographicHash::hash("Draft", QCryptographicHash::Md5).toHex()))) &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
}

}  // namespace infrastructure_tmp_content_test
