#include "bridge/presenters/wan_signature_presenters.h"

#include "account.h"
#include "bridge/foundation/border.h"
#include "bridge/foundation/guard.h"
#include "bridge/presenters/wan_attachments_ui.h"
#include "bridge/records/wan_account.h"
#include "bridge/user/wan_user.h"
#include "src/skeleton/zorvel_gen/user.h"

using bridge::guarded;
using bridge::guardedVoid;
using bridge::need;

std::shared_ptr<WANSignatureComposeUI> WANSignatureComposeUI::CreateInstance(const WANAccount& account) {
    auto core = guarded("SignatureComposeUI::CreateInstance",
                        [&] { return zorvel_gen::SignatureComposeUI::CreateInstance(account.toCore()); });
    return core ? std::make_shared<WANSignatureComposeUI>(std::move(core)) : nullptr;
}

std::shared_ptr<WANAttachmentsUI> WANSignatureComposeUI::attachmentsUi() {
    return WANAttachmentsUI::fromCore(guarded("attachmentsUi", [&] { return need(core_)->attachmentsUi(); }));
}

QString WANSignatureComposeUI::signatureBody() {
    return guarded("signatureBody", [&] { return bridge::toQString(need(core_)->signatureBody()); }, QStringLiteral(""));
}

void WANSignatureComposeUI::AddInterface(std::shared_ptr<zorvel_gen::SignatureComposeInterface> ui) {
    guardedVoid("AddInterface:", [&] { need(core_)->AddInterface(ui); });
}

void WANSignatureComposeUI::LoadSignature() { guardedVoid("LoadSignature", [&] { need(core_)->LoadSignature(); }); }

void WANSignatureComposeUI::UpdateSignature(const QString& body) {
    guardedVoid("UpdateSignature:", [&] { need(core_)->UpdateSignature(bridge::toStd(body)); });
}

std::shared_ptr<WANSignatureManager> WANSignatureManager::CreateInstance(const WANUser& user) {
    auto core = guarded("SignatureManager::CreateInstance",
                        [&] { return zorvel_gen::SignatureManager::CreateInstance(user.toCore()); });
    return core ? std::make_shared<WANSignatureManager>(std::move(core)) : nullptr;
}

std::shared_ptr<acd::ProxyModel> WANSignatureManager::signatureListProxyModel() {
    return guarded("signatureListProxyModel", [&] { return need(core_)->signatureListProxyModel(); });
}
