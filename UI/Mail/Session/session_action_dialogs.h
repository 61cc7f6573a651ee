// The dialogs of the list actions: the export's folder question and the
// debug alert. Declared apart from their widgets so that the executors stay
// free of widget headers. GUI thread.
#pragma once

#include <QString>
#include <functional>

namespace kvm {

// A directory dialog, window-modal on the key window when there is one:
// one existing folder, new folders allowed; answers its path, or an empty
// text on Cancel.
void chooseDirectoryWithDialog(std::function<void(const QString& directory)> answer);
// A modal message box with one "OK" button.
void showAlertWithOneButton(const QString& message);

}  // namespace kvm
