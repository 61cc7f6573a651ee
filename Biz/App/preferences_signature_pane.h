// The preferences' signature pane for the signed-in account: the signature
// editor over the account's signatures in the core. Without the account's
// mail data (no signed-in account) the pane says that signatures are not
// available. The pane owns its signature list, and follows the user's live
// signature list: signatures that sync or another writer adds, changes or
// deletes show without reopening the pane.
// GUI thread.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

namespace biz {

struct SignaturePane {
    QWidget* widget = nullptr;
    // Saves the shown signature and synchronises the list, then `done`
    // (empty when the pane shows no signatures).
    std::function<void(std::function<void()> done)> syncChanges;
};

SignaturePane makeSignaturePane(const QString& email, QWidget* parent = nullptr);

}  // namespace biz
