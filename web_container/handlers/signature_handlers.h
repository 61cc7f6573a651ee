// The signature settings page's reads: `wan::GetSignatureHandler` answers
// "settingsGeneral" + "getSignature" (one compose signature by its server
// item id) and `wan::GetSignatureListHandler` answers "getSignatureList"
// (every signature, after a refresh from the service), from the account's
// ComposeSignature rows in the shape the web-mail service gives them.
//
// Both answer on "main" through the mail module, exactly once while the
// handler lives: an unknown or missing id gets {"resultCode": "failure",
// "message"}; a failed refresh still lists the local rows.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "web_container/handler/i_ajax_handler.h"
#include "web_container/handlers/get_signature_delegate.h"

namespace wan {

class Account;
class ComposeSignature;

class GetSignatureHandler final : public IAjaxHandler {
public:
    static constexpr const char* kNotFound = "signature not found";

    explicit GetSignatureHandler(std::shared_ptr<Account> account);
    void InterpectAjax(const std::string& method, const json11::Json& params, AjaxAnswer answer) override;

    // {"data": {"mailId", "owner", "body", "html", "full", "type", "timestamp"}}
    static json11::Json SignatureJson(const Account& account, const ComposeSignature& row);

    // Told each row found from now on; held weakly, so that a compose
    // object gone meanwhile is simply not told.
    void SetSignatureDelegate(std::weak_ptr<IGetSignatureDelegate> delegate) { delegate_ = std::move(delegate); }

private:
    std::weak_ptr<IGetSignatureDelegate> delegate_;
};

class GetSignatureListHandler final : public IAjaxHandler {
public:
    explicit GetSignatureListHandler(std::shared_ptr<Account> account);
    void InterpectAjax(const std::string& method, const json11::Json& params, AjaxAnswer answer) override;

    // {"email", "dataList": [...]}, in the order of `rows`.
    static json11::Json ListJson(const Account& account, const std::vector<std::shared_ptr<ComposeSignature>>& rows);

};

}  // namespace wan
