#include "UI/Components/Zorvel/Attachment/attachment_opener.h"

#include <gtest/gtest.h>

#include <QFile>

#include "UI/Components/Zorvel/Attachment/attachment_list_controller.h"
#include "tests/support/temp_dir.h"

namespace {

using kvm::attachment::isLaunchableFile;
using kvm::attachment::uniqueTargetPath;

TEST(AttachmentOpenerTest, LaunchersScriptsAndProgramsAreKnownByNameContentOrMode) {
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
        file.close();
        if (c.executable) QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
        EXPECT_EQ(isLaunchableFile(path), c.launchable) << c.name;
    }
}

TEST(AttachmentOpenerTest, ATakenNameIsNumberedBeforeItsExtension) {
    quenrak::test::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    for (const char* name : {"a.txt", "a-1.txt", "NOTES", "report.pdf"}) {
        QFile file(folder + u'/' + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const struct {
        const char* name;
        const char* target;
    } cases[] = {
        {"a.txt", "a-2.txt"}, {"NOTES", "NOTES-1"}, {"report.pdf", "report-1.pdf"}, {"free.txt", "free.txt"}};
    for (const auto& c : cases) {
        EXPECT_EQ(uniqueTargetPath(folder, QLatin1String(c.name)), folder + u'/' + QLatin1String(c.target)) << c.name;
    }
}

}  // namespace
