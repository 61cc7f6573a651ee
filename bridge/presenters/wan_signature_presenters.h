// The Qt faces of the signature presenters: `WANSignatureComposeUI` (the
// editor of one account's signature: load, body, update, its attachment
// list) and `WANSignatureManager` (a user's live list of signatures). Each
// is held over one core presenter. Calls run on the caller's thread; a throw
// in the core is logged and gives the empty value. The editor's callback
// object is the core's `zorvel_gen::SignatureComposeInterface` (one
// implementer, the editor: no Qt protocol stands between). The
// preferences' signature pane edits the collection (`WANSignatures`)
// instead: the editor here stores only the account's one local signature.
#pragma once

#include <QString>
#include <memory>

#include "presenters/zorvel_gen/signature_compose.h"

class WANAccount;
class WANAttachmentsUI;
class WANUser;

class WANSignatureComposeUI {
public:
    explicit WANSignatureComposeUI(std::shared_ptr<zorvel_gen::SignatureComposeUI> core) : core_(std::move(core)) {}
    // Null when the core makes none.
    static std::shared_ptr<WANSignatureComposeUI> CreateInstance(const WANAccount& account);
    const std::shared_ptr<zorvel_gen::SignatureComposeUI>& toCore() const { return core_; }

    // The same proxy while it is held; null when the editor has no list.
    std::shared_ptr<WANAttachmentsUI> attachmentsUi();
    // Never null: "" when there is none.
    QString signatureBody();
    void AddInterface(std::shared_ptr<zorvel_gen::SignatureComposeInterface> ui);
    void LoadSignature();
    // A null text passes as "".
    void UpdateSignature(const QString& body);

private:
    const std::shared_ptr<zorvel_gen::SignatureComposeUI> core_;
};

class WANSignatureManager {
public:
    explicit WANSignatureManager(std::shared_ptr<zorvel_gen::SignatureManager> core) : core_(std::move(core)) {}
    // Takes the user, not an account; a null user reaches the core as null.
    static std::shared_ptr<WANSignatureManager> CreateInstance(const WANUser& user);
    const std::shared_ptr<zorvel_gen::SignatureManager>& toCore() const { return core_; }

    // The user's live list (null without one).
    std::shared_ptr<acd::ProxyModel> signatureListProxyModel();

private:
    const std::shared_ptr<zorvel_gen::SignatureManager> core_;
};
