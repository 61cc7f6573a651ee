// The core's signatures behind the signature editor's interfaces: one
// account's collection and each signature in it, their pictures as the
// signature's resources. The core answers on the GUI thread.
#pragma once

#include <QPointer>

#include "UI/Mail/Compose/signature_editor_controller.h"
#include "bridge/mail_common/wan_signatures.h"

namespace compose {

// Wraps one core signature. The inline setters pass their value straight to the held WANSignature
// and do not call Save() themselves, so an edit such as setBody() and the write through save() are
// separate steps, and the caller decides when the second one comes.
class CoreSignatureItem final : public SignatureItem {
public:
    explicit CoreSignatureItem(WANSignature signature) : signature_(std::move(signature)) {}
    const WANSignature& signature() const { return signature_; }

    QString title() const override { return signature_.signatureTitle(); }
    QString body() const override { return signature_.body(); }
    void setBody(const QString& body) override { signature_.setBody(body); }
    bool isForNew() const override { return signature_.isForNew(); }
    void setIsForNew(bool value) override { signature_.setIsForNew(value); }
    bool isForResponse() const override { return signature_.isForResponse(); }
    void setIsForResponse(bool value) override { signature_.setIsForResponse(value); }
    std::vector<SignatureResource> resources() const override;
    void removeResource(int index) override;
    void addAsset(const std::shared_ptr<zorvel::WANAsset>& asset) override;
    void saveResource(int index, std::function<void(qint64, const QString&)> done) override;
    void save() override { signature_.Save(); }
    bool sameAs(const SignatureItem& other) const override;

    // Makes the core's face of an asset (the compose window's converter).
    static std::function<std::shared_ptr<zorvel_gen::Asset>(const std::shared_ptr<zorvel::WANAsset>&)> coreAsset;

private:
    WANSignature signature_;
    // Has the lifetime of the item. Being declared after signature_, it is destroyed first, so Qt
    // drops connections that use it as receiver or context before the signature goes. As a QObject
    // member it also makes the item impossible to copy, so items are passed by pointer.
    QObject receiver_;
};

class CoreSignatureCollection final : public SignatureCollection {
public:
    CoreSignatureCollection(WANSignatures signatures, QObject* receiver)
        : signatures_(std::move(signatures)), receiver_(receiver) {}

    int count() override { return signatures_.count(); }
    SignaturePtr item(int index) override;
    SignaturePtr signatureForNew() override;
    SignaturePtr signatureForReply() override;
    SignaturePtr create(const QString& title) override;
    void remove(const SignaturePtr& signature, std::function<void()> done) override;
    void ready(std::function<void()> done) override;
    void sync(std::function<void()> done) override;

private:
    SignaturePtr wrap(const WANSignature& signature);

    WANSignatures signatures_;
    // Not owned, unlike the receiver inside each item. The QPointer turns null when the object is
    // destroyed, so the collection may outlive it, and code using it has to test for null.
    QPointer<QObject> receiver_;
};

}  // namespace compose
