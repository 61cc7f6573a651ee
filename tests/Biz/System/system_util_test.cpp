// The background store of compose content: nothing for an empty key or
// content; keys that differ in case are two files, named by their MD5; the
// later of two saves of one key is what stays.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include "Biz/System/system_util.h"
#include "tests/support/temp_dir.h"

namespace biz_system_util_test {

TEST(TmpContent, SavesByTheDigestOfTheKeyInOrder) {
    quenrak::test::TempDir dir;
    const QString folder = QString::fromStdString(dir.file("temp"));
    biz::saveTmpContent(folder, "", "content");
    biz::saveTmpContent(folder, "key", "");
    biz::flushTmpContent();
    EXPECT_FALSE(QDir(folder).exists());

    biz::saveTmpContent(folder, "Draft", "first");
    biz::saveTmpContent(folder, "draft", "other");
    biz::saveTmpContent(folder, "Draft", "second");
    biz::flushTmpContent();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
    const QString name = QString::fromLatin1(QCryptographicHash::hash("Draft", QCryptographicHash::Md5).toHex());
    QFile file(QDir(folder).filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "second");
}

}  // namespace biz_system_util_test
