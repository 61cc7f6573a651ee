// The generated interfaces of the signature settings: the editor of the
// account's local signature (`SignatureComposeUI`), the editor screen's
// callback object, and the live list of a user's signatures
// (`SignatureManager`). Slot order is the order below; the bridge calls
// them by that order.
//
// Threads: the screens call on "main"; see the implementations for where
// the callbacks arrive.
#pragma once

#include <memory>
#include <string>

namespace acd {
class ProxyModel;
}  // namespace acd

namespace wan {
class Account;
}  // namespace wan

namespace zorvel_gen {

class AttachmentsUI;
class User;

class SignatureComposeInterface {
public:
    virtual ~SignatureComposeInterface() = default;
    // The body of the signature to edit.
    virtual void OnLoadSignature(const std::string& body) = 0;
};

class SignatureComposeUI {
public:
    virtual ~SignatureComposeUI() = default;

    // An editor for the account's signature; null for a null account.
    static std::shared_ptr<SignatureComposeUI> CreateInstance(const std::shared_ptr<wan::Account>& account);

    virtual std::shared_ptr<AttachmentsUI> attachmentsUi() = 0;
    virtual std::string signatureBody() = 0;
    virtual void AddInterface(const std::shared_ptr<SignatureComposeInterface>& ui) = 0;
    virtual void LoadSignature() = 0;
    virtual void UpdateSignature(const std::string& body) = 0;
};

class SignatureManager {
public:
    virtual ~SignatureManager() = default;

    // The signature list of the user; null for a null user.
    static std::shared_ptr<SignatureManager> CreateInstance(const std::shared_ptr<User>& user);

    // The proxy over the live list of every ComposeSignature row of the
    // user; the same object on every call.
    virtual std::shared_ptr<acd::ProxyModel> signatureListProxyModel() = 0;
};

}  // namespace zorvel_gen
