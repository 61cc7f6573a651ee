/*
 * Checks how a desktop entry's command line becomes an argument list and which applications are
 * offered for an extension or a file. The command lines are a plain table of cases. The lookups
 * run on a fixture that writes desktop entries and association lists into a temporary folder and
 * passes those paths in, so the applications installed on the machine do not affect the result.
 */
#include "UI/Components/Common/xdg_applications.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "tests/support/temp_dir.h"

namespace {

using kvm::attachment::applicationsForExtension;
using kvm::attachment::desktopExecArguments;

TEST(XdgApplicationsTest, ExecLinesSplitAsQuotedAndTakeTheFileAsOneArgument) {
    // The name holds a space, a semicolon and a command substitution, so it would come apart if it
    // were split or read by a shell. It has to arrive as a single argument.
    const QString file = QStringLiteral("/tmp/a b;$(rm -rf x).txt");
    const QString url = QStringLiteral("file:///tmp/a%20b;$(rm%20-rf%20x).txt");
    const struct {
        const char* exec;
        QStringList arguments;
    } cases[] = {
        {"editor %f", {"editor", file}},
        {"editor --new %F", {"editor", "--new", file}},
        {"viewer %U", {"viewer", url}},
        {"viewer", {"viewer", file}},  // no field code: the file is appended
        {"\"/opt/My App/run\" --x %f", {"/opt/My App/run", "--x", file}},
        {"sh -c \"echo \\\"hi\\\"\" %f", {"sh", "-c", "echo \"hi\"", file}},
        {"app %i %c %k %f", {"app", file}},  // icon, name and entry codes dropped
        {"app 100%% %f", {"app", "100%", file}},
        {"app --file=%f", {"app", "--file=", file}},  // a code inside a word is dropped, the file appended
        {"\"unterminated %f", {}},
        {"", {}},
    };
    // An unterminated quote and an empty line both give an empty list, so there is no program to
    // start.
    for (const auto& c : cases) EXPECT_EQ(desktopExecArguments(QString::fromLatin1(c.exec), file), c.arguments) << c.exec;
}

class XdgFolders : public ::testing::Test {
protected:
    XdgFolders() {
        QDir().mkpath(root_ + "/home/applications");
        QDir().mkpath(root_ + "/system/applications/kde");
        QDir().mkpath(root_ + "/config");
    }
    QList<kvm::attachment::DesktopApplication> applications(const char* extension) {
        // Folders and lists are passed in order of precedence, and the home folder comes before
        // the system one.
        return applicationsForExtension(QString::fromLatin1(extension),
                                        {root_ + "/home/applications", root_ + "/system/applications"},
                                        {root_ + "/config/mimeapps.list", root_ + "/home/applications/mimeapps.list"});
    }
    void write(const QString& relative, const QByteArray& text) {
        QFile file(root_ + u'/' + relative);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    static QByteArray entry(const char* name, const char* types, const char* extra = "") {
        return QByteArray("[Desktop Entry]\nType=Application\nName=") + name + "\nExec=" + name + " %f\nMimeType=" +
               types + "\n" + extra;
    }

    // root_ is built from dir_, and members are initialised in the order they are declared, so
    // dir_ has to stay first.
    quenrak::test::TempDir dir_;
    QString root_ = QString::fromStdString(dir_.path());
};

TEST_F(XdgFolders, ATypesApplicationsComeDefaultsFirstThenAddedThenTheRestEachOnce) {
    write("system/applications/editor.desktop", entry("Editor", "text/plain;"));
    write("system/applications/viewer.desktop", entry("Viewer", "text/x-log;"));
    write("system/applications/kde/writer.desktop", entry("Writer", "text/plain;"));
    write("system/applications/hidden.desktop", entry("Hidden", "text/plain;", "Hidden=true\n"));
    // This entry claims text/plain and would be offered, but the list written below removes the
    // association.
    write("system/applications/gone.desktop", entry("Gone", "text/plain;"));
    write("system/applications/images.desktop", entry("Images", "image/png;"));
    // The user's own copy of an entry stands for the system's.
    write("home/applications/editor.desktop", entry("My Editor", "text/plain;"));
    // The default names kde-writer.desktop, which is the file kde/writer.desktop: a subfolder
    // becomes a prefix with a dash.
    write("config/mimeapps.list",
          "[Default Applications]\ntext/plain=kde-writer.desktop;\n"
          "[Added Associations]\ntext/plain=viewer.desktop;editor.desktop;\n"
          "[Removed Associations]\ntext/plain=gone.desktop;\n");

    QStringList names;
    for (const auto& app : applications("txt")) names << app.name;
    // Writer is the default. Viewer and the editor follow in the order they were added, Viewer
    // although its own entry does not name text/plain. Editor and Writer also claim the type
    // themselves but are not listed again.
    EXPECT_EQ(names, (QStringList{"Writer", "Viewer", "My Editor"}));
    // Subtypes find their parents' applications.
    names.clear();
    // A .log file is text/x-log, a subtype of text/plain, so the editor is offered beside the
    // viewer.
    for (const auto& app : applications("log")) names << app.name;
    EXPECT_TRUE(names.contains("Viewer"));
    EXPECT_TRUE(names.contains("My Editor"));
}

// A file's applications follow the type its name and content give; a file
// no entry handles has none.
TEST_F(XdgFolders, AFilesApplicationsFollowItsTypeAndNoneHandleAnUnknownOne) {
    write("system/applications/editor.desktop", entry("Editor", "text/plain;"));
    write("notes.txt", "plain words");
    // The length is given because the first byte is zero and would otherwise end the string.
    write("blob", QByteArray("\x00\x01\x02\xff\xfe", 5));
    const QStringList folders{root_ + "/home/applications", root_ + "/system/applications"};
    const QStringList lists{root_ + "/config/mimeapps.list"};
    const auto names = [&](const char* file) {
        QStringList out;
        for (const auto& app : kvm::attachment::applicationsForFile(root_ + u'/' + QLatin1String(file), folders, lists)) {
            out << app.name;
        }
        return out;
    };
    EXPECT_EQ(names("notes.txt"), QStringList{"Editor"});
    EXPECT_TRUE(names("blob").isEmpty());
}

}  // namespace
