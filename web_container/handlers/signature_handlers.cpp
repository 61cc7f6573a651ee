#include "web_container/handlers/signature_handlers.h"

#include <utility>

#include "account.h"
#include "compose_signature.h"
#include "src/mail/module/mail_module.h"
#include "src/mail_common/signature/signature_sync_entity.h"
#include "web_container/handler/common_ajax_util.h"

namespace wan {

namespace {

// Bit of `tagType`: the default signature of new mails.
constexpr int32_t kForNewBit = 1;

json11::Json ListItem(const Account& account, const ComposeSignature& row) {
    json11::Json::object defaults;
    if (row.isLocal() || (row.tagType() & kForNewBit) != 0) defaults[SignatureSyncEntity::kTagForNew] = true;
    return json11::Json::object{
        {"type", "signature"},
        {"timestamp", static_cast<long long>(row.date())},
        {"encSubject", row.title()},
        // The page shows no summary; the service sends this fixed text.
        {"encSummary", "fasdfasfasfasf"},
        {"folderId", "8"},
        {"id", row.itemID()},
        {"mailId", row.itemID()},
        {"owner", account.email()},
        {"saveToSendFolder", true},
        {"separatedSend", false},
        {"subject", row.title()},
        {"clientExtraInfo", json11::Json::object{{"displaySize", "1KB"}}},
        {"defaultTypeSet", std::move(defaults)},
    };
}

}  // namespace

GetSignatureHandler::GetSignatureHandler(std::shared_ptr<Account> account) : IAjaxHandler(std::move(account)) {}

json11::Json GetSignatureHandler::SignatureJson(const Account& account, const ComposeSignature& row) {
    return json11::Json::object{{"data", json11::Json::object{
                                             {"mailId", row.itemID()},
                                             {"owner", account.email()},
                                             {"body", row.signature()},
                                             {"html", true},
                                             {"full", true},
                                             {"type", "signature"},
                                             {"timestamp", static_cast<long long>(row.date())},
                                         }}};
}

void GetSignatureHandler::InterpectAjax(const std::string&, const json11::Json& params, AjaxAnswer answer) {
    const std::string id = params["signatureId"].string_value();
    auto module = CommonAjaxUtil::GetMailModule();
    if (!module) {
        if (answer) answer(CommonAjaxUtil::FailureResult("mail not available"));
        return;
    }
    std::weak_ptr<GetSignatureHandler> weak = weakSelf<GetSignatureHandler>();
    module->getSignaturesById(account(), id, [weak, answer](const std::shared_ptr<ComposeSignature>& row) {
        auto self = weak.lock();
        if (!self) return;
        if (auto delegate = self->delegate_.lock(); delegate && row) delegate->OnSignatureLoaded(row);
        if (!answer) return;
        // Without a row the page would wait for ever; it hears why instead.
        answer(row ? SignatureJson(*self->account(), *row) : CommonAjaxUtil::FailureResult(kNotFound));
    });
}

GetSignatureListHandler::GetSignatureListHandler(std::shared_ptr<Account> account) : IAjaxHandler(std::move(account)) {}

json11::Json GetSignatureListHandler::ListJson(const Account& account,
                                               const std::vector<std::shared_ptr<ComposeSignature>>& rows) {
    json11::Json::array list;
    for (const auto& row : rows) {
        if (row) list.push_back(ListItem(account, *row));
    }
    return json11::Json::object{{"email", account.email()}, {"dataList", std::move(list)}};
}

void GetSignatureListHandler::InterpectAjax(const std::string&, const json11::Json&, AjaxAnswer answer) {
    auto module = CommonAjaxUtil::GetMailModule();
    if (!module) {
        if (answer) answer(CommonAjaxUtil::FailureResult("mail not available"));
        return;
    }
    std::weak_ptr<GetSignatureListHandler> weak = weakSelf<GetSignatureListHandler>();
    module->getSignatures(account(), false,
                          [weak, answer](const std::vector<std::shared_ptr<ComposeSignature>>& rows) {
                              auto self = weak.lock();
                              if (!self || !answer) return;
                              answer(ListJson(*self->account(), rows));
                          });
}

}  // namespace wan
