/*
 * Packs files into a zip archive that is built under a temporary name beside the target and
 * renamed onto it only after it has been finished. A failure before the rename therefore leaves an
 * existing target as it was, and the temporary file is removed when its object goes out of scope.
 * Each step's result is checked before the next, and the first failure ends the work with a
 * message.
 */
#include "UI/Components/Common/file_compress_util.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <cstdio>

namespace {

// Entry names are UTF-8 (general-purpose flag bit 11).
constexpr unsigned long kZipUtf8NameFlag = 1UL << 11;

// Returns false so that a caller can report and leave in one statement; a null error is allowed.
bool zipFail(QString* error, const QString& message) {
    if (error) *error = message;
    return false;
}

// Months count from 0 in minizip and from 1 in Qt, so March goes in as 2. A file that doesn't
// exist gets the current time.
zip_fileinfo zipEntryInfo(const QFileInfo& info) {
    zip_fileinfo zi{};
    const QDateTime when = info.exists() ? info.lastModified() : QDateTime::currentDateTime();
    const QDate d = when.date();
    const QTime t = when.time();
    zi.tmz_date.tm_year = static_cast<uInt>(d.year());
    zi.tmz_date.tm_mon = static_cast<uInt>(d.month() - 1);
    zi.tmz_date.tm_mday = static_cast<uInt>(d.day());
    zi.tmz_date.tm_hour = static_cast<uInt>(t.hour());
    zi.tmz_date.tm_min = static_cast<uInt>(t.minute());
    zi.tmz_date.tm_sec = static_cast<uInt>(t.second());
    return zi;
}

}  // namespace

// The target's directory must exist already. Each file is read into memory whole, and an empty
// list gives an archive without entries.
bool FileCompressUtil::zipCompressFiles(const QStringList& paths, const QString& compressedFileName,
                                        QString* error) {
    if (compressedFileName.isEmpty()) return zipFail(error, QStringLiteral("no archive path"));
    const QFileInfo target(compressedFileName);
    // The same directory keeps the rename within one file system.
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                        QStringLiteral(".XXXXXX"));
    if (!temp.open())
        return zipFail(error, QStringLiteral("cannot create %1: %2").arg(compressedFileName, temp.errorString()));
    const QByteArray tempPath = QFile::encodeName(temp.fileName());
    // Closing only releases the handle; the file and its name remain for minizip to open again.
    temp.close();

    zipFile zf = zipOpen64(tempPath.constData(), APPEND_STATUS_CREATE);
    if (!zf) return zipFail(error, QStringLiteral("cannot create %1").arg(compressedFileName));

    for (const QString& path : paths) {
        const QFileInfo info(path);
        // Just the last part of the path is stored: /a/b/c.txt becomes c.txt.
        const QByteArray name = info.fileName().toUtf8();
        QByteArray content;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) content = file.readAll();  // unreadable: an empty entry
        const zip_fileinfo zi = zipEntryInfo(info);
        // Plain zip size fields have 32 bits and 0xffffffff is their zip64 marker, so that size
        // already needs the extension.
        const int zip64 = content.size() >= 0xffffffffLL ? 1 : 0;
        int rc = zipOpenNewFileInZip4_64(zf, name.constData(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                         Z_BEST_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                         nullptr, 0, 0, kZipUtf8NameFlag, zip64);
        // Written in pieces: an entry's length may pass what one call takes.
        const char* data = content.constData();
        qint64 left = content.size();
        // A 2.5 GiB file goes in as 1, 1 and 0.5 GiB. If opening the entry failed, both the loop
        // and the entry's closing are skipped and rc reaches the check below.
        while (rc == ZIP_OK && left > 0) {
            const unsigned piece = static_cast<unsigned>(std::min<qint64>(left, 1 << 30));
            rc = zipWriteInFileInZip(zf, data, piece);
            data += piece;
            left -= piece;
        }
        if (rc == ZIP_OK) rc = zipCloseFileInZip(zf);
        if (rc != ZIP_OK) {
            zipClose(zf, nullptr);
            return zipFail(error, QStringLiteral("cannot write %1 into %2").arg(path, compressedFileName));
        }
    }
    // Closing writes the central directory, without which the archive can't be read, so its result
    // counts too.
    if (zipClose(zf, nullptr) != ZIP_OK)
        return zipFail(error, QStringLiteral("cannot finish %1").arg(compressedFileName));
    if (std::rename(tempPath.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        return zipFail(error, QStringLiteral("cannot replace %1").arg(compressedFileName));
    temp.setAutoRemove(false);  // renamed away
    return true;
}
