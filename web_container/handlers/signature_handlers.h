// The signature settings page's reads: `wan::GetSignatureHandler` answers
// "settingsGeneral" + "getSignature" (one compose signature by its server
// item id) and `wan::GetSignatureListHandler` answers "getSignatureList"
// (every signature, after a refresh from the service), from the account's
// ComposeSignature rows in the shape the web-mail service gives them.
//
// Both answer on "main" through the mail module, exactly once while the
// handler lives: an unknown or missing id gets {"resultCode": "failure",
// "message"}; a failed refresh still lists the local rows.
//
// `wan::SaveSignatureHandler` answers "saveSignature", which the compose
// page sends while the network is unreachable. Only the device's own
// (local) signature can be saved then: its title and body from the page are
// written to its row before the page hears "Save Signature Success" with
// the signature item; a synced signature cannot be uploaded and answers a
// failure, as does a request naming no row. Telling the page "Save
// Signature Success" for an edit that nothing stores would be a failure
// reported as success.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "web_container/handler/attachment_hand_over.h"
#include "web_container/handler/i_ajax_handler.h"
#include "web_container/handlers/get_signature_delegate.h"

namespace wan {

class Account;
class ComposeSignature;
class MutableAttachment;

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

class SaveSignatureHandler final : public IAjaxHandler, public AttachmentHandOver {
public:
    using AttachmentRows = AttachmentHandOver::Rows;

    static constexpr const char* kSaved = "Save Signature Success";
    static constexpr const char* kInvalid = "invalid signature";
    static constexpr const char* kOffline = "offline";
    static constexpr const char* kNotSaved = "signature not saved";

    explicit SaveSignatureHandler(std::shared_ptr<Account> account);

    // "signature": JSON text of {"mailId": the row's item id, "subject":
    // its title, "body": its HTML}. Answers on "main", once while the
    // handler lives.
    void InterpectAjax(const std::string& method, const json11::Json& params, AjaxAnswer answer) override;

    // The signature's attachment rows for the next saves: each hand-over
    // replaces the earlier one, so that a save never lists the files of a
    // signature edited before. Any thread.
    void AddAttachments(const AttachmentRows& attachments) override;

    // {"signature": {...the item, "resourceList": one entry per row...},
    //  "msg": "Save Signature Success", "email"}.
    static json11::Json SavedJson(const Account& account, const ComposeSignature& row,
                                  const AttachmentRows& attachments);

private:
    void storeAndAnswer(const std::shared_ptr<ComposeSignature>& stored, const std::string& subject,
                        const std::string& body, AjaxAnswer answer);
    AttachmentRows attachments() const;

    mutable std::mutex mutex_;
    AttachmentRows attachments_;
};

}  // namespace wan
