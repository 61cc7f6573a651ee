/*
 * Puts up the two dialogs of the list actions: the folder dialog opens without blocking and
 * answers later through its callback, while the alert blocks until it is closed.
 */
#include "UI/Mail/Session/session_action_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

#include "Infrastructure/Category/kvm_localized.h"

namespace kvm {

void chooseDirectoryWithDialog(std::function<void(const QString& directory)> answer) {
    auto* dialog = new QFileDialog(QApplication::activeWindow());
    // `open` returns at once, so the dialog lives on the heap and deletes itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setWindowTitle(localized(QStringLiteral("mail.attachment.save.title")));
    dialog->setLabelText(QFileDialog::Accept, localized(QStringLiteral("mail.attachment.save")));
    if (dialog->parentWidget()) dialog->setWindowModality(Qt::WindowModal);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, answer = std::move(answer)](int result) {
        // The selection may name a folder even after Cancel, so the result decides first.
        const QStringList chosen = dialog->selectedFiles();
        answer(result == QDialog::Accepted && !chosen.isEmpty() ? chosen.first() : QString());
    });
    dialog->open();
}

void showAlertWithOneButton(const QString& message) {
    QMessageBox box(QApplication::activeWindow());
    box.setText(message);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}

}  // namespace kvm
