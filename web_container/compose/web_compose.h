// `wan::WebCompose`: the core object behind the bundled compose page. The
// page's script bridge hands it every request as a module, a method and a
// JSON data text; it answers from its own handler table or forwards the
// request to the web mail's open API, and owns the page's two attachment
// lists (the mail's, and a signature's while one is edited).
//
// Roads: "callCommonMethod" is always answered by its handler; any other
// pair with a handler goes to the open API while the network is reachable
// and to the handler only when it is not; a pair without a handler always
// goes to the open API, under "quenrak/openapi/<module>/<method>.txt". A
// module or method that is not one word of letters, digits and "_" is
// answered {"code": 400, "msg": "invalid open-API path"} and nothing is
// sent. Every request is answered exactly once.
//
// Before the road is taken, the save requests get what they will send:
// "saveMimeItem" tells the delegate `beforeSend` and hands the mail list's
// rows and the delegate to its handler; "saveSignature" hands the
// signature list's rows (none before signature editing); "getSignature"
// makes this object the handler's signature delegate, so that a signature
// with images loads them into the list being edited.
//
// Only the module and method of a request are logged, never its data
// (bodies, signatures and recipients pass through here).
//
// Threads: the operations are called on the interface's main thread, where
// the attachment lists live. Open-API answers reach the callback on "main";
// handler answers on the thread their handler answers on. Answer functions
// hold the object weakly: a page answer arriving after it is gone is still
// delivered, the directory cache is not told.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "web_container/cache/recipient_search_results_aware.h"
#include "web_container/handler/ajax_handler_factory.h"
#include "web_container/handlers/get_signature_delegate.h"
#include "web_container/zorvel_gen/web_compose.h"

namespace wan {

class Account;

class WebCompose final : public zorvel_gen::WebCompose,
                         public IGetSignatureDelegate,
                         public std::enable_shared_from_this<WebCompose> {
public:
    static constexpr int32_t kRefusedCode = 400;
    static constexpr const char* kNoAccount = "no account";
    static constexpr const char* kInvalidPath = "invalid open-API path";
    // A failure without a service connection for the account.
    static constexpr int32_t kNoConnectionCode = -1;
    static constexpr const char* kNoConnection = "no service connection";
    // The parent type of a signature's attachment rows.
    static constexpr int32_t kSignatureParentType = 2;

    // The object of the signed-in account whose e-mail is `email` (the
    // first the account module lists), or one without an account.
    static std::shared_ptr<WebCompose> Create(const std::string& email, int32_t type);

    // zorvel_gen::WebCompose
    void AddDelegate(const std::shared_ptr<zorvel_gen::WebComposeDelegate>& delegate) override;
    std::shared_ptr<zorvel_gen::AttachmentsUI> attachmentManager() override { return attachmentManager_; }
    std::shared_ptr<zorvel_gen::AttachmentsUI> signatureAttachmentManager() override {
        return signatureAttachmentManager_;
    }
    bool isSignatureEditing() override { return signatureEditing_; }
    void setSignatureEditing(bool editing) override;
    // Empty without an account.
    std::map<std::string, std::string> GetUserProfile() override;
    void AjaxRequest(const std::string& module, const std::string& method, const std::string& data,
                     const std::shared_ptr<zorvel_gen::AjaxCallback>& callback) override;

    // IGetSignatureDelegate: a signature with attachments loads them into
    // the signature list while editing, else into the mail list.
    void OnSignatureLoaded(const std::shared_ptr<ComposeSignature>& row) override;

    // Sends one request to the web mail's open API (see the roads above).
    void DirectCallWebmail(const std::string& module, const std::string& method, const std::string& data,
                           const std::shared_ptr<zorvel_gen::AjaxCallback>& callback);

    // Empty without an account.
    const std::shared_ptr<AjaxHandlerFactory>& handlerFactory() const { return handlerFactory_; }
    const std::shared_ptr<Account>& account() const { return account_; }
    const std::string& email() const { return email_; }
    int32_t type() const { return type_; }

private:
    WebCompose(std::string email, int32_t type) : email_(std::move(email)), type_(type) {}

    // Hands the save handlers what they send, whatever road follows.
    void prepareHandler(const std::string& method, const AjaxHandlerPtr& handler);
    void answerLocally(const AjaxHandlerPtr& handler, const std::string& method, const std::string& data,
                       const std::shared_ptr<zorvel_gen::AjaxCallback>& callback);
    // {"code": code, "msg": message} as the page gets it.
    static std::string failureText(int32_t code, const std::string& message);

    std::shared_ptr<zorvel_gen::AttachmentsUI> attachmentManager_;
    std::shared_ptr<zorvel_gen::AttachmentsUI> signatureAttachmentManager_;
    std::shared_ptr<zorvel_gen::WebComposeDelegate> delegate_;
    std::shared_ptr<AjaxHandlerFactory> handlerFactory_;
    std::shared_ptr<RecipientSearchResultsAware> recipientResults_;
    std::shared_ptr<Account> account_;
    const std::string email_;
    // Kept for the interface; nothing here depends on it.
    const int32_t type_;
    bool signatureEditing_ = false;
};

}  // namespace wan
