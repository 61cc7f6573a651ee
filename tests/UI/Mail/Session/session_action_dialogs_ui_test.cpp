// The export's folder question: a directory dialog on the key window,
// answering the chosen folder, or nothing on Cancel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>

#include "UI/Mail/Session/session_action_dialogs.h"
#include "tests/UI/ui_test_app.h"

namespace session_action_dialogs {

// The question hands back no pointer, so the dialog is looked up among the top-level windows.
// Hidden ones are skipped, as a dismissed dialog may still exist.
QFileDialog* openDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) return dialog;
    }
    return nullptr;
}

TEST(ExportFolderQuestion, AsksForOneFolderAndAnswersItOrNothing) {
    quenrak::test::uiApp();
    QWidget window;
    window.show();
    QApplication::setActiveWindow(&window);
    // The dialog takes the active window as its parent, so the window must be active before the
    // question is asked.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTemporaryDir folder;

    for (bool accept : {false, true}) {
        // Tells "not answered yet" apart from the empty answer that Cancel gives.
        std::optional<QString> answer;
        kvm::chooseDirectoryWithDialog([&](const QString& directory) { answer = directory; });
        QFileDialog* dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
        EXPECT_EQ(dialog->parentWidget(), &window);
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        EXPECT_FALSE(answer.has_value());  // it does not block
        if (accept) {
            dialog->setDirectory(folder.path());
            dialog->selectFile(folder.path());
            // QFileDialog makes done() protected; through the base class it is callable and still
            // runs the override.
            static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
            ASSERT_TRUE(answer.has_value());
            // Canonical paths, since the temporary folder may lie behind a symbolic link.
            EXPECT_EQ(QDir(*answer).canonicalPath(), QDir(folder.path()).canonicalPath());
        } else {
            dialog->reject();
            ASSERT_TRUE(answer.has_value());
            EXPECT_TRUE(answer->isEmpty());
        }
        // Carries out pending deleteLater() calls before the next pass looks for its dialog.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace session_action_dialogs
