/*
 * Runs WANFileOpenUtil on real files and checks whether each is opened, only shown in the file
 * manager, or refused. The fixture installs one openable folder and a recording desktop as shared
 * static settings, and resets both when a test ends, so no real application is started. Tests
 * write a file, call the util, then compare the recorded paths, which are canonical, with the
 * expected ones. The last two tests need neither setting: they check the judgement by name,
 * content and mode, and the raster types, directly.
 */
#include "UI/Components/Common/wan_file_open_util.h"

#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "Infrastructure/Category/nsstring_wanex.h"
#include "tests/UI/Components/Common/file_open_desktop_recorder.h"
#include "tests/support/temp_dir.h"

namespace wan_file_open_util_test {

using kvm::WANFileOpenUtil;
using Result = WANFileOpenUtil::Result;

using quenrak::test::RecordingDesktop;

// One PNG serves as file content, as the payload of data URLs and, cut to 16 bytes, as a sniffing
// sample. Its bytes stay the same while the names and declared types around it change.
const QByteArray kPng = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==");

class FileOpenUtilTest : public ::testing::Test {
protected:
    FileOpenUtilTest() {
        // Built where user attributes can be written (not every /tmp can).
        root = QDir::currentPath() + QStringLiteral("/file-open-util-test");
        // An interrupted run can leave files behind, and a stale file or attribute would change
        // later results, so the folder is emptied before use as well as after.
        QDir(root).removeRecursively();
        QDir().mkpath(root + QStringLiteral("/cache"));
        QDir().mkpath(root + QStringLiteral("/elsewhere"));
        // Only "cache" is openable. "elsewhere" lies beside it under the same root, to hold files
        // that exist but must be refused.
        WANFileOpenUtil::setOpenableFolders({root + QStringLiteral("/cache")});
        // The recorder is initialised at its declaration, so it is already built when the
        // constructor body runs.
        WANFileOpenUtil::setDesktop(desktop);
    }
    ~FileOpenUtilTest() override {
        WANFileOpenUtil::setDesktop(nullptr);
        WANFileOpenUtil::setOpenableFolders({});
        QDir(root).removeRecursively();
    }

    // Takes a path relative to the root and creates missing parent folders. An existing file is
    // truncated in place. The QFile closes as the function returns, so the bytes are on disk
    // before the caller opens the path.
    QString write(const QString& relative, const QByteArray& bytes) {
        const QString path = root + u'/' + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QString cache() const { return root + QStringLiteral("/cache"); }

    QString root;
    std::shared_ptr<RecordingDesktop> desktop = std::make_shared<RecordingDesktop>();
};

TEST_F(FileOpenUtilTest, OnlyWholeHarmlessFilesUnderTheOpenableFoldersOpen) {
    struct Case {
        const char* what;
        QString path;
        QByteArray bytes;
        // Empty when the full size is unknown; the size check then cannot refuse the file.
        std::optional<qint64> expectedSize;
        Result result;
    };
    // The literal is split because "\x7fE" would be read as one hex escape, E being a hex digit.
    // The explicit length 7 counts the escape, the three letters and the three bytes after them.
    const QByteArray elf = QByteArray("\x7f" "ELF\x02\x01\x01", 7) + QByteArray(100, '\0');
    const QByteArray pdf = "%PDF-1.4\n1 0 obj\n<<>>\nendobj\n";
    // A remote name reduced to one component stays in its folder.
    const QString remote = WANFileOpenUtil::safeChildPath(cache(), QStringLiteral("../x.sh"));
    const Case cases[] = {
        {"a remote ../x.sh", remote, "#!/bin/sh\necho hi\n", std::nullopt, Result::ShownInFileManager},
        {"an ELF named a.pdf", cache() + "/a.pdf", elf, std::nullopt, Result::ShownInFileManager},
        {"a desktop launcher", cache() + "/open.desktop", "[Desktop Entry]\nExec=sh\n", std::nullopt,
         Result::ShownInFileManager},
        {"a launcher named notes.txt", cache() + "/notes.txt", "\n[Desktop Entry]\nExec=sh\n", std::nullopt,
         Result::ShownInFileManager},
        {"a script named report.pdf", cache() + "/report.pdf", "#!/usr/bin/python3\n", std::nullopt,
         Result::ShownInFileManager},
        {"a Windows program", cache() + "/setup.dat", QByteArray("MZ\x90\0", 4) + QByteArray(60, '\0'),
         std::nullopt, Result::ShownInFileManager},
        {"a Java archive", cache() + "/tool.jar", QByteArray("PK\3\4", 4), std::nullopt, Result::ShownInFileManager},
        {"an AppImage", cache() + "/app.AppImage", "AI\2", std::nullopt, Result::ShownInFileManager},
        {"a partial download", cache() + "/big.pdf", pdf, pdf.size() + 500, Result::Refused},
        {"a whole download", cache() + "/whole.pdf", pdf, pdf.size(), Result::Opened},
        {"a file of unknown size", cache() + "/any.pdf", pdf, std::nullopt, Result::Opened},
        {"a climbing path", cache() + "/../elsewhere/out.pdf", pdf, std::nullopt, Result::Refused},
        {"outside the folders", root + "/elsewhere/b.pdf", pdf, std::nullopt, Result::Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The recorder gathers calls across cases, so both lists are emptied for each case to be
        // judged alone.
        desktop->opened.clear();
        desktop->shown.clear();
        // The file is written before the call even for the refused cases, so a refusal cannot come
        // from a missing file. openFile still gets the path as the case spells it, ".." included.
        const QString path = write(QDir(root).relativeFilePath(c.path), c.bytes);
        EXPECT_EQ(WANFileOpenUtil::openFile(c.path, c.expectedSize), c.result);
        // Resolved after the write, since canonicalFilePath() returns an empty string for a file
        // that does not exist.
        const QString real = QFileInfo(path).canonicalFilePath();
        // At most one list holds the path: a refused file must appear in neither.
        EXPECT_EQ(desktop->opened, c.result == Result::Opened ? QStringList{real} : QStringList());
        EXPECT_EQ(desktop->shown, c.result == Result::ShownInFileManager ? QStringList{real} : QStringList());
    }
    EXPECT_TRUE(QFileInfo(remote).absolutePath() == cache());
    EXPECT_EQ(WANFileOpenUtil::openFile(cache() + "/missing.pdf"), Result::Refused);
    // A folder is refused even when it is the openable folder itself.
    EXPECT_EQ(WANFileOpenUtil::openFile(cache()), Result::Refused);
}

TEST_F(FileOpenUtilTest, ALinkOutOfTheFoldersIsNotFollowed) {
    const QString outside = write("elsewhere/secret.pdf", "%PDF-1.4\n");
    // The link's own path lies inside the openable folder, so a check of the text alone would let
    // it through; the target it resolves to decides.
    ASSERT_TRUE(QFile::link(outside, cache() + "/link.pdf"));
    EXPECT_EQ(WANFileOpenUtil::openFile(cache() + "/link.pdf"), Result::Refused);
    EXPECT_TRUE(desktop->opened.isEmpty());
}

TEST_F(FileOpenUtilTest, AnOpenedFileIsMarkedAndAChangedOneOpensWhateverItsSize) {
    const QString path = write("cache/doc.pdf", "%PDF-1.4\n");
    const QByteArray name = QFile::encodeName(path);
    // Some file systems take no user attributes, and there the test is skipped instead of failing.
    // The probe is not the mark itself: the file still counts as unmodified on the next line.
    if (::setxattr(name.constData(), "user.probe", "1", 1, 0) != 0) GTEST_SKIP() << "no user attributes here";
    EXPECT_FALSE(kvm::string::isFileAtPathModified(path));
    // 9 is the exact length of "%PDF-1.4\n", so this first opening passes the size check on its
    // own.
    EXPECT_EQ(WANFileOpenUtil::openFile(path, 9), Result::Opened);
    EXPECT_TRUE(kvm::string::isFileAtPathModified(path));
    // Opening it again marks it again and opens it again.
    EXPECT_EQ(WANFileOpenUtil::openFile(path, 9), Result::Opened);
    EXPECT_EQ(desktop->opened.size(), 2);
    // The user's program made it longer: it still opens.
    write("cache/doc.pdf", "%PDF-1.4\nmore and more\n");
    // The file now has 23 bytes against the expected 9. Rewriting in place keeps the attributes of
    // the file, so the mark from the earlier opening is still there and the size no longer
    // decides.
    EXPECT_EQ(WANFileOpenUtil::openFile(path, 9), Result::Opened);
}

TEST_F(FileOpenUtilTest, AFileNoApplicationTakesIsNeitherMarkedNorOpened) {
    const QString path = write("cache/data.qqq", "opaque bytes");
    const QByteArray name = QFile::encodeName(path);
    // Without attribute support the last check below would pass for the wrong reason, as no mark
    // could ever be set.
    if (::setxattr(name.constData(), "user.probe", "1", 1, 0) != 0) GTEST_SKIP() << "no user attributes here";
    // The recorder is told the canonical path, the form in which the util hands files to the
    // desktop.
    desktop->unhandled << QFileInfo(path).canonicalFilePath();
    EXPECT_EQ(WANFileOpenUtil::openFile(path), Result::Refused);
    EXPECT_TRUE(desktop->opened.isEmpty());
    // A failed opening must leave no mark, because a marked file is later opened whatever its
    // size.
    EXPECT_FALSE(kvm::string::isFileAtPathModified(path));
}

TEST_F(FileOpenUtilTest, PicturesOpenOnlyAsSniffedRasters) {
    const QString named = write("cache/chart.png", kPng);
    EXPECT_EQ(WANFileOpenUtil::openImageFile(named), Result::Opened);
    EXPECT_EQ(desktop->opened, QStringList{QFileInfo(named).canonicalFilePath()});

    // A file URL with an encoded space names the real file.
    const QString spaced = write("cache/my chart.png", kPng);
    desktop->opened.clear();
    // FullyEncoded turns the space into %20, so the util has to decode the URL before it looks for
    // the file.
    EXPECT_EQ(WANFileOpenUtil::openImageFile(QUrl::fromLocalFile(spaced).toString(QUrl::FullyEncoded)),
              Result::Opened);
    EXPECT_EQ(desktop->opened, QStringList{QFileInfo(spaced).canonicalFilePath()});

    // A PNG named as something else opens from a copy named by its type.
    const QString misnamed = write("cache/photo.html", kPng);
    desktop->opened.clear();
    EXPECT_EQ(WANFileOpenUtil::openImageFile(misnamed), Result::Opened);
    ASSERT_EQ(desktop->opened.size(), 1);
    EXPECT_TRUE(desktop->opened.first().endsWith(".png"));
    // The original keeps its .html name; what the desktop gets is the copy in the temporary
    // picture folder, so the program is chosen by the sniffed type.
    EXPECT_TRUE(desktop->opened.first().startsWith(QFileInfo(WANFileOpenUtil::imageTempFolder()).absoluteFilePath()));

    desktop->opened.clear();
    struct Refused {
        const char* what;
        QString text;
    };
    // The write() calls run while this table is built, so each file named through them exists
    // before the loop starts.
    const Refused refused[] = {
        {"an SVG", write("cache/logo.svg", "<svg xmlns='http://www.w3.org/2000/svg'><script/></svg>")},
        {"markup named .png", write("cache/fake.png", "<html><script>x()</script></html>")},
        {"a script named .jpg", write("cache/run.jpg", "#!/bin/sh\n")},
        {"a picture outside the folders", write("elsewhere/pic.png", kPng)},
        {"file:// alone", QStringLiteral("file://")},
        {"a missing file", cache() + "/none.png"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(WANFileOpenUtil::openImageFile(r.text), Result::Refused);
    }
    EXPECT_TRUE(desktop->opened.isEmpty());
    // Unlike openFile, which shows a script in the file manager, the picture path refuses it
    // outright.
    EXPECT_TRUE(desktop->shown.isEmpty());
}

TEST_F(FileOpenUtilTest, DataPicturesOpenFromAFileOfTheirOwn) {
    const QString url = QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(kPng.toBase64());
    EXPECT_EQ(WANFileOpenUtil::openDataImage(url), Result::Opened);
    EXPECT_EQ(WANFileOpenUtil::openDataImage(url), Result::Opened);
    ASSERT_EQ(desktop->opened.size(), 2);
    // The same URL twice gives two files, so a second opening does not overwrite the one a program
    // may still be reading.
    EXPECT_NE(desktop->opened[0], desktop->opened[1]);
    for (const QString& path : desktop->opened) {
        EXPECT_TRUE(path.endsWith(".png")) << path.toStdString();  // the bytes decide, not the declared type
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), kPng);
    }
    desktop->opened.clear();
    // Both halves must hold: the URL has to declare a raster picture in base64, and the decoded
    // bytes have to be one. PNG bytes declared as text/html fail the first, the bytes "text"
    // declared as image/png fail the second.
    for (const QString& bad : {QStringLiteral("data:image/svg+xml;base64,") + QString::fromLatin1(QByteArray("<svg/>").toBase64()),
                               QStringLiteral("data:image/png;base64,") + QString::fromLatin1(QByteArray("text").toBase64()),
                               QStringLiteral("data:image/png,") + QString::fromLatin1(kPng),
                               QStringLiteral("data:text/html;base64,") + QString::fromLatin1(kPng.toBase64()),
                               QStringLiteral("data:image/png;base64,!!!")}) {
        EXPECT_EQ(WANFileOpenUtil::openDataImage(bad), Result::Refused) << bad.left(40).toStdString();
    }
    EXPECT_TRUE(desktop->opened.isEmpty());
}

TEST(FileOpenUtilExecutableTest, LaunchersScriptsAndProgramsAreKnownByNameContentOrMode) {
    // This folder is not registered as openable; isExecutableFile judges a file wherever it lies.
    quenrak::test::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    const struct {
        const char* name;
        QByteArray content;
        bool executable;
        bool launchable;
    } cases[] = {
        {"evil.desktop", "[Desktop Entry]\nType=Application\nExec=sh -c id\n", false, true},
        {"invoice.txt", "  [Desktop Entry]\nExec=x\n", false, true},  // a launcher whatever its name
        {"setup.sh", "echo hi\n", false, true},
        {"README", "#!/bin/sh\nid\n", false, true},
        {"photo.jpg", QByteArray("\x7f" "ELF\x02\x01\x01", 7), false, true},
        {"tool.EXE", "MZ\x90", false, true},
        {"run.py", "print(1)\n", false, true},
        {"app.jar", "PK\x03\x04", false, true},
        {"notes", "plain words\n", true, true},  // the execute bit
        {"notes.txt", "plain words\n", false, false},
        {"report.pdf", "%PDF-1.4\n", false, false},
        {"image.png", QByteArray("\x89PNG\r\n\x1a\n", 8), false, false},
    };
    for (const auto& c : cases) {
        const QString path = folder + u'/' + QLatin1String(c.name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        // Closed by hand because the QFile stays in scope until the end of the pass, and unflushed
        // bytes would be missing when the util reads the content.
        file.close();
        // Adds the owner's execute bit to the existing mode. It is the only difference in content
        // or mode between "notes", which is launchable, and "notes.txt", which is not.
        if (c.executable) QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
        EXPECT_EQ(WANFileOpenUtil::isExecutableFile(path), c.launchable) << c.name;
    }
}

TEST(FileOpenUtilSniffTest, RasterTypesFromTheirLeadingBytes) {
    const struct {
        // Heads with NUL bytes are given a length, since a plain literal ends at the first NUL:
        // the GIF sample is just 7 bytes long. The two RIFF samples differ from byte 8 on, where
        // WEBP or WAVE decides.
        QByteArray head;
        const char* type;
    } cases[] = {
        {kPng.left(16), "png"},
        {QByteArray("\xff\xd8\xff\xe0\0\x10JFIF", 10), "jpeg"},
        {"GIF89a\1\0\1\0", "gif"},
        {QByteArray("BM") + QByteArray(20, '\0'), "bmp"},
        {QByteArray("RIFF\0\0\0\0WEBPVP8 ", 16), "webp"},
        {QByteArray("II*\0\x08\0", 6), "tiff"},
        {QByteArray("\0\0\1\0\1\0", 6), "ico"},
        {"<svg", ""},
        {QByteArray("RIFF\0\0\0\0WAVEfmt ", 16), ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WANFileOpenUtil::sniffRasterType(c.head), QString::fromLatin1(c.type)) << c.type;
    }
}

}  // namespace wan_file_open_util_test
