// The program's options: the accepted forms, and the refused ones (a
// password without an address or twice over, a flag without its value); a
// password file must be the user's own and 0600.
#include <gtest/gtest.h>

#include <QDir>

#include <sys/stat.h>

#include <fstream>

#include "Biz/Launch/command_line.h"
#include "tests/support/temp_dir.h"

namespace biz_command_line_test {

using biz::CommandLine;

TEST(CommandLine, AcceptedAndRefusedForms) {
    CommandLine out;
    QString error;
    ASSERT_TRUE(CommandLine::parse({"quenrak", "--settings", "s.json", "--sign-in", "a@b.example", "--password-stdin",
                                    "mailto:x@y.example", "/tmp/m.eml"},
                                   out, error))
        << error.toStdString();
    EXPECT_EQ(out.settingsFile, "s.json");
    EXPECT_EQ(out.signInAddress, "a@b.example");
    EXPECT_TRUE(out.passwordStdin);
    EXPECT_EQ(out.documents, (QStringList{"mailto:x@y.example", "/tmp/m.eml"}));
    // The first process runs elsewhere: files reach it as absolute paths,
    // the desktop's file: URLs as paths.
    ASSERT_TRUE(CommandLine::parse({"quenrak", "m.eml", "file:///tmp/a%20b.eml", "MAILTO:z@y.example"}, out, error));
    EXPECT_EQ(out.documents, (QStringList{QDir::current().absoluteFilePath("m.eml"), "/tmp/a b.eml",
                                          "MAILTO:z@y.example"}));
    ASSERT_TRUE(CommandLine::parse({"quenrak", "--after-pid", "42"}, out, error));
    EXPECT_EQ(out.afterPid, 42);
    EXPECT_FALSE(out.sessionEnded);
    ASSERT_TRUE(CommandLine::parse({"quenrak", "--after-pid", "42", "--session-ended"}, out, error));
    EXPECT_TRUE(out.sessionEnded);

    const std::vector<QStringList> refused{
        {"quenrak", "--sign-in", "a@b.example"},
        {"quenrak", "--password-stdin"},
        {"quenrak", "--sign-in", "a@b.example", "--password-stdin", "--password-file", "f"},
        {"quenrak", "--settings"},
        {"quenrak", "--after-pid", "x"},
        {"quenrak", "--password", "secret"},
    };
    for (const QStringList& args : refused) {
        EXPECT_FALSE(CommandLine::parse(args, out, error)) << args.join(' ').toStdString();
    }
}

TEST(CommandLine, APasswordFileMustBeTheUsersOwnAndPrivate) {
    quenrak::test::TempDir dir;
    const std::string path = dir.file("password");
    std::ofstream(path) << "s3cret\nignored\n";
    QString password, error;
    ::chmod(path.c_str(), 0644);
    EXPECT_FALSE(biz::readPasswordFile(QString::fromStdString(path), password, error));
    ::chmod(path.c_str(), 0600);
    ASSERT_TRUE(biz::readPasswordFile(QString::fromStdString(path), password, error)) << error.toStdString();
    EXPECT_EQ(password, "s3cret");
    EXPECT_FALSE(biz::readPasswordFile(QString::fromStdString(dir.file("missing")), password, error));
}

}  // namespace biz_command_line_test
