#include "UI/Components/Zorvel/Attachment/attachment_opener.h"

#include <gtest/gtest.h>

#include <QFile>

#include "UI/Components/Zorvel/Attachment/attachment_list_controller.h"
#include "tests/support/temp_dir.h"

namespace {

using kvm::attachment::uniqueTargetPath;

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
