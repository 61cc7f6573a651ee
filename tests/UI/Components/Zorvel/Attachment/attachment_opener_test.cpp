/*
 * Checks, against real files in a temporary folder, how a free target name is chosen and what the
 * desktop's opener answers when it has no program for a file. The first test fills the folder and
 * compares paths. The second redirects the process environment, asks the opener, and then puts the
 * environment back.
 */
#include "UI/Components/Zorvel/Attachment/attachment_opener.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QtGlobal>

#include "Infrastructure/Category/nsstring_wanex.h"
#include "UI/Components/Zorvel/Attachment/attachment_list_controller.h"
#include "tests/support/temp_dir.h"

namespace {

using kvm::attachment::uniqueTargetPath;

TEST(AttachmentOpenerTest, ATakenNameIsNumberedBeforeItsExtension) {
    quenrak::test::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    // The files stay empty because only their existence matters. With both a.txt and a-1.txt
    // taken, the first case has to try a second number.
    for (const char* name : {"a.txt", "a-1.txt", "NOTES", "report.pdf"}) {
        QFile file(folder + u'/' + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const struct {
        const char* name;
        const char* target;
    } cases[] = {
        {"a.txt", "a-2.txt"}, {"NOTES", "NOTES-1"}, {"report.pdf", "report-1.pdf"}, {"free.txt", "free.txt"}};
    // For a.txt the plain name and a-1.txt are taken, so a-2.txt is returned. NOTES has no
    // extension, so its number goes at the end. A free name comes back unchanged.
    for (const auto& c : cases) {
        EXPECT_EQ(uniqueTargetPath(folder, QLatin1String(c.name)), folder + u'/' + QLatin1String(c.target)) << c.name;
    }
}

// With no application registered for a file's type, the desktop's opener
// neither marks the file nor hands it on: its size stays checked against
// the attachment's.
TEST(AttachmentOpenerTest, AFileNothingHandlesIsNeitherMarkedNorOpened) {
    quenrak::test::TempDir dir;
    const QString root = QString::fromStdString(dir.path());
    const char* variables[] = {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"};
    QList<QByteArray> saved;
    for (const char* name : variables) {
        // qgetenv gives a null array for an unset variable and an empty, non-null one for a
        // variable set to nothing. The restore loop relies on that difference.
        saved << qgetenv(name);
        qputenv(name, (root + u'/' + QLatin1String(name)).toUtf8());
    }
    const QString path = root + QStringLiteral("/report.quenrak-unknown");
    {
        // The inner scope closes the file, so its bytes are on disk before the opener looks at it.
        // The length is passed explicitly because the data starts with a zero byte, which would
        // end a C string.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("\x00\x01\x02\xff\xfe", 5));
    }
    kvm::attachment::setAttachmentOpener(nullptr);
    EXPECT_FALSE(kvm::attachment::attachmentOpener().openFile(path));
    EXPECT_FALSE(kvm::string::isFileAtPathModified(path)) << "the file was marked";
    EXPECT_FALSE(kvm::attachment::attachmentOpener().openFile(root + QStringLiteral("/missing.pdf")));
    for (int i = 0; i < static_cast<int>(std::size(variables)); ++i) {
        if (saved[i].isNull()) {
            qunsetenv(variables[i]);
        } else {
            qputenv(variables[i], saved[i]);
        }
    }
}

}  // namespace
