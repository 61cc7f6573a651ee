#include "bridge/mail_common/wan_signatures.h"

#include "bridge/foundation/border.h"
#include "bridge/foundation/closure.h"
#include "bridge/foundation/guard.h"
#include "src/mail_common/zorvel_gen/signature.h"

using bridge::guarded;
using bridge::toQString;
using bridge::toStd;

namespace {
const QString kNoSignatureText = QStringLiteral("");
}

QString WANSignature::itemId() const {
    return core_ ? guarded("Signature.itemId", [&] { return toQString(bridge::need(core_)->itemId()); }, kNoSignatureText) : kNoSignatureText;
}
QString WANSignature::body() const {
    return core_ ? guarded("Signature.body", [&] { return toQString(bridge::need(core_)->body()); }, kNoSignatureText) : kNoSignatureText;
}
void WANSignature::setBody(const QString& body) {
    if (core_) bridge::guardedVoid("Signature.setBody", [&] { bridge::need(core_)->setBody(toStd(body)); });
}
bool WANSignature::isLocal() const { return core_ && guarded("Signature.isLocal", [&] { return bridge::need(core_)->isLocal(); }); }
bool WANSignature::needSync() const { return core_ && guarded("Signature.needSync", [&] { return bridge::need(core_)->needSync(); }); }
QString WANSignature::signatureTitle() const {
    return core_ ? guarded("Signature.signatureTitle", [&] { return toQString(bridge::need(core_)->signatureTitle()); }, kNoSignatureText)
                 : kNoSignatureText;
}
void WANSignature::setSignatureTitle(const QString& title) {
    if (core_) bridge::guardedVoid("Signature.setSignatureTitle", [&] { bridge::need(core_)->setSignatureTitle(toStd(title)); });
}
void WANSignature::setIsForNew(bool value) {
    if (core_) bridge::guardedVoid("Signature.setIsForNew", [&] { bridge::need(core_)->setIsForNew(value); });
}
void WANSignature::setIsForResponse(bool value) {
    if (core_) bridge::guardedVoid("Signature.setIsForResponse", [&] { bridge::need(core_)->setIsForResponse(value); });
}
bool WANSignature::isForNew() const { return core_ && guarded("Signature.isForNew", [&] { return bridge::need(core_)->isForNew(); }); }
bool WANSignature::isForResponse() const {
    return core_ && guarded("Signature.isForResponse", [&] { return bridge::need(core_)->isForResponse(); });
}
bool WANSignature::hasResource() const {
    return core_ && guarded("Signature.hasResource", [&] { return bridge::need(core_)->hasResource(); });
}
std::shared_ptr<WANAttachments> WANSignature::resources() const {
    auto found = core_ ? guarded("Signature.resources", [&] { return bridge::need(core_)->resources(); }) : nullptr;
    return found ? std::make_shared<WANAttachments>(found) : nullptr;
}
void WANSignature::Save() {
    if (core_) bridge::guardedVoid("Signature.Save", [&] { bridge::need(core_)->Save(); });
}

qint32 WANSignatures::count() { return guarded("Signatures.count", [&] { return bridge::need(core_)->count(); }); }
WANSignature WANSignatures::item(qint32 index) {
    return guarded("Signatures.item", [&] { return WANSignature(bridge::need(core_)->item(index)); });
}
bool WANSignatures::hasLocal() { return guarded("Signatures.hasLocal", [&] { return bridge::need(core_)->hasLocal(); }); }
QString WANSignatures::defaultSignatureId() {
    return guarded("Signatures.defaultSignatureId", [&] { return toQString(bridge::need(core_)->defaultSignatureId()); }, kNoSignatureText);
}
void WANSignatures::setDefaultSignatureId(const QString& id) {
    bridge::guardedVoid("Signatures.setDefaultSignatureId", [&] { bridge::need(core_)->setDefaultSignatureId(toStd(id)); });
}
bool WANSignatures::autoSelect() { return guarded("Signatures.autoSelect", [&] { return bridge::need(core_)->autoSelect(); }); }
void WANSignatures::setAutoSelect(bool value) {
    bridge::guardedVoid("Signatures.setAutoSelect", [&] { bridge::need(core_)->setAutoSelect(value); });
}

void WANSignatures::Ready(QObject* receiver, std::function<void()> ready) {
    using Answer = bridge::Closure<zorvel_gen::BaseCallback, bridge::Shots::Once>;
    auto answer = Answer::make(receiver, [ready] {
        if (ready) ready();
    });
    bridge::guardedAsync("Signatures.Ready", [&] { bridge::need(core_)->Ready(answer); }, [&](const WANError&) { answer->call(); });
}

void WANSignatures::Sync(QObject* receiver, bridge::StatusBlock done) {
    auto closure = bridge::statusClosure(receiver, std::move(done));
    bridge::guardedAsync("Signatures.Sync", [&] { bridge::need(core_)->Sync(closure); },
                         [&](const WANError& error) { bridge::failWith(closure, error); });
}

WANSignature WANSignatures::GetSignature(const QString& itemId) {
    return guarded("Signatures.GetSignature", [&] { return WANSignature(bridge::need(core_)->GetSignature(toStd(itemId))); });
}
WANSignature WANSignatures::GetSignatureForNew() {
    return guarded("Signatures.GetSignatureForNew", [&] { return WANSignature(bridge::need(core_)->GetSignatureForNew()); });
}
WANSignature WANSignatures::GetSignatureForReply() {
    return guarded("Signatures.GetSignatureForReply", [&] { return WANSignature(bridge::need(core_)->GetSignatureForReply()); });
}
WANSignature WANSignatures::CreateSignature(const QString& title) {
    return guarded("Signatures.CreateSignature", [&] { return WANSignature(bridge::need(core_)->CreateSignature(toStd(title))); });
}
void WANSignatures::ChangeSignatureForResponse(const WANSignature& signature) {
    bridge::guardedVoid("Signatures.ChangeSignatureForResponse",
                        [&] { bridge::need(core_)->ChangeSignatureForResponse(signature.toCore()); });
}
void WANSignatures::ChangeSignatureForNew(const WANSignature& signature) {
    bridge::guardedVoid("Signatures.ChangeSignatureForNew", [&] { bridge::need(core_)->ChangeSignatureForNew(signature.toCore()); });
}
void WANSignatures::DeleteSignature(const WANSignature& signature, QObject* receiver, bridge::StatusBlock done) {
    auto closure = bridge::statusClosure(receiver, std::move(done));
    bridge::guardedAsync("Signatures.DeleteSignature", [&] { bridge::need(core_)->DeleteSignature(signature.toCore(), closure); },
                         [&](const WANError& error) { bridge::failWith(closure, error); });
}
