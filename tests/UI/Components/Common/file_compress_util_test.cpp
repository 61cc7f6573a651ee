// Archives read back with minizip's reader: entries in order with their
// contents, an empty list, a name twice, an unreadable file, a replaced
// archive and one that cannot be written.
#include <gtest/gtest.h>
#include <minizip/unzip.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <optional>
#include <utility>
#include <vector>

#include "UI/Components/Common/file_compress_util.h"

namespace {

using ZipEntries = std::vector<std::pair<QString, QByteArray>>;

// The entries of an archive; nullopt when minizip cannot open it.
std::optional<ZipEntries> readZip(const QString& path) {
    unzFile uf = unzOpen64(QFile::encodeName(path).constData());
    if (!uf) return std::nullopt;
    ZipEntries entries;
    for (int rc = unzGoToFirstFile(uf); rc == UNZ_OK; rc = unzGoToNextFile(uf)) {
        char name[512];
        unz_file_info64 info;
        EXPECT_EQ(unzGetCurrentFileInfo64(uf, &info, name, sizeof name, nullptr, 0, nullptr, 0), UNZ_OK);
        EXPECT_EQ(info.compression_method, 8u);  // deflate
        EXPECT_EQ(unzOpenCurrentFile(uf), UNZ_OK);
        QByteArray content(static_cast<qsizetype>(info.uncompressed_size), '\0');
        const int got = content.isEmpty() ? 0 : unzReadCurrentFile(uf, content.data(), unsigned(content.size()));
        EXPECT_EQ(got, content.size());
        EXPECT_EQ(unzCloseCurrentFile(uf), UNZ_OK);  // also checks the CRC
        entries.emplace_back(QString::fromUtf8(name), content);
    }
    unzClose(uf);
    return entries;
}

void writeFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

TEST(FileCompressUtilTest, PacksEachFileByLastComponentInOrder) {
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("a"));
    QDir().mkpath(dir.filePath("b"));
    const QByteArray big = QByteArray("log line 0123456789\n").repeated(5000);
    writeFile(dir.filePath("a/app.log"), big);
    writeFile(dir.filePath("b/app.log"), "second");
    writeFile(dir.filePath("b/\u00e9t\u00e9.txt"), "");
    const QString zip = dir.filePath("logs.zip");
    QString error;
    ASSERT_TRUE(FileCompressUtil::zipCompressFiles(
        {dir.filePath("a/app.log"), dir.filePath("missing.log"), dir.filePath("b/app.log"),
         dir.filePath("b/\u00e9t\u00e9.txt")},
        zip, &error));
    EXPECT_TRUE(error.isEmpty());
    const auto entries = readZip(zip);
    ASSERT_TRUE(entries);
    const ZipEntries expected = {{"app.log", big}, {"missing.log", {}}, {"app.log", "second"},
                                 {"\u00e9t\u00e9.txt", {}}};
    EXPECT_EQ(*entries, expected);
    EXPECT_LT(QFileInfo(zip).size(), big.size() / 20);  // deflated
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"logs.zip"});
}

TEST(FileCompressUtilTest, EmptyListAndReplacedArchive) {
    QTemporaryDir dir;
    const QString zip = dir.filePath("out.zip");
    writeFile(zip, "an older file that is not an archive");
    ASSERT_TRUE(FileCompressUtil::zipCompressFiles({}, zip));
    // minizip's reader never finds the end record at offset 0, so an
    // archive without entries is checked by its bytes: the end-of-central-
    // directory record alone, counting no entries.
    QFile f(zip);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));

    writeFile(dir.filePath("x.log"), "x");
    ASSERT_TRUE(FileCompressUtil::zipCompressFiles({dir.filePath("x.log")}, zip));
    const auto entries = readZip(zip);
    ASSERT_TRUE(entries);
    EXPECT_EQ(*entries, (ZipEntries{{"x.log", "x"}}));
}

TEST(FileCompressUtilTest, AnArchiveThatCannotBeWrittenAnswersFalse) {
    QTemporaryDir dir;
    writeFile(dir.filePath("x.log"), "x");
    QString error;
    const QStringList files = {dir.filePath("x.log")};
    EXPECT_FALSE(FileCompressUtil::zipCompressFiles(files, dir.filePath("no/such/dir/out.zip"), &error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_FALSE(FileCompressUtil::zipCompressFiles(files, dir.filePath("x.log/out.zip"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(FileCompressUtil::zipCompressFiles(files, QString(), &error));
    // A folder in the way is not replaced, and no temporary file is left.
    QDir().mkpath(dir.filePath("taken.zip"));
    EXPECT_FALSE(FileCompressUtil::zipCompressFiles(files, dir.filePath("taken.zip"), &error));
    EXPECT_TRUE(QFileInfo(dir.filePath("taken.zip")).isDir());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"x.log"});
}

}  // namespace
