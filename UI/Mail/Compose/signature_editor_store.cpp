/*
 * Puts the core's signature objects behind the interfaces the signature editor works with. The
 * collection wraps each core signature in a new item on every request, so items are compared by
 * their core object and not by pointer. Assets cross over as copied values, and core answers are
 * cut down to the callbacks the interfaces declare.
 */
#include "UI/Mail/Compose/signature_editor_store.h"

#include <QFileInfo>

#include "driver/zorvel_gen/asset.h"

namespace compose {

namespace {

// What the core reads of an asset, taken once on the GUI thread.
class SignatureCoreAsset final : public zorvel_gen::Asset {
public:
    // Copies the values, so the core's object does not depend on how long the editor's asset
    // lives.
    explicit SignatureCoreAsset(const zorvel::WANAsset& asset)
        : localUrl_(asset.localUrl().toStdString()),
          resourceName_(asset.resourceName().toStdString()),
          byteSize_(asset.byteSize()) {}
    std::string localUrl() override { return localUrl_; }
    // No thumbnail or dimensions are passed on: the path is empty and the size is 0 by 0.
    std::string thumbnailPath() override { return {}; }
    std::string resourceName() override { return resourceName_; }
    bool isEmbedded() override { return true; }
    int64_t byteSize() override { return byteSize_; }
    float width() override { return 0; }
    float height() override { return 0; }

private:
    const std::string localUrl_;
    const std::string resourceName_;
    const int64_t byteSize_;
};

}  // namespace

// A replaceable function; this default wraps a copy of the asset and gives null for null.
std::function<std::shared_ptr<zorvel_gen::Asset>(const std::shared_ptr<zorvel::WANAsset>&)>
    CoreSignatureItem::coreAsset = [](const std::shared_ptr<zorvel::WANAsset>& asset)
    -> std::shared_ptr<zorvel_gen::Asset> { return asset ? std::make_shared<SignatureCoreAsset>(*asset) : nullptr; };

std::vector<SignatureResource> CoreSignatureItem::resources() const {
    std::vector<SignatureResource> out;
    const auto list = signature_.resources();
    if (!list || !signature_.hasResource()) return out;
    for (qint32 i = 0; i < list->count(); ++i) {
        const WANAttachmentItem item = list->item(i);
        // Entry i is the core list's item i, which removeResource and saveResource rely on for
        // their index. Only status 2 counts as downloaded; with any other the controller has the
        // picture saved before it serves it.
        out.push_back({item.contentId(), item.localPath(), item.downloadStatus() == 2});
    }
    return out;
}

void CoreSignatureItem::removeResource(int index) {
    if (const auto list = signature_.resources()) list->Remove(index);
}

void CoreSignatureItem::addAsset(const std::shared_ptr<zorvel::WANAsset>& asset) {
    const auto list = signature_.resources();
    if (list && coreAsset) list->AddAsset(coreAsset(asset));
}

void CoreSignatureItem::saveResource(int index, std::function<void(qint64, const QString&)> done) {
    const auto list = signature_.resources();
    // With two resources, index 2 answers -1, which the controller passes on as a failure because
    // it is not 0.
    if (!list || index >= list->count()) {
        if (done) done(-1, QString());
        return;
    }
    WANAttachmentItem item = list->item(index);
    // Written to the item's own local path, the same path the controller hands out on success.
    item.SaveAsFile(item.localPath(), &receiver_, {},
                    [done](qint64 code, const QString& message, const QString&) {
                        if (done) done(code, message);
                    });
}

// Two wrappers of one core signature are the same; an item of another class never is.
bool CoreSignatureItem::sameAs(const SignatureItem& other) const {
    const auto* core = dynamic_cast<const CoreSignatureItem*>(&other);
    return core && core->signature_.toCore() == signature_.toCore();
}

SignaturePtr CoreSignatureCollection::wrap(const WANSignature& signature) {
    // A null core signature becomes a null pointer, which is what the controller tests for.
    return signature.isNull() ? nullptr : std::make_shared<CoreSignatureItem>(signature);
}

SignaturePtr CoreSignatureCollection::item(int index) { return wrap(signatures_.item(index)); }
SignaturePtr CoreSignatureCollection::signatureForNew() { return wrap(signatures_.GetSignatureForNew()); }
SignaturePtr CoreSignatureCollection::signatureForReply() { return wrap(signatures_.GetSignatureForReply()); }
SignaturePtr CoreSignatureCollection::create(const QString& title) { return wrap(signatures_.CreateSignature(title)); }

void CoreSignatureCollection::remove(const SignaturePtr& signature, std::function<void()> done) {
    const auto* core = dynamic_cast<const CoreSignatureItem*>(signature.get());
    if (!core || !receiver_) {
        // done must run here too, because the controller shows its busy state until it does.
        if (done) done();
        return;
    }
    signatures_.DeleteSignature(core->signature(), receiver_, [done](qint64, const QString&, const QString&) {
        if (done) done();
    });
}

void CoreSignatureCollection::ready(std::function<void()> done) {
    if (receiver_) signatures_.Ready(receiver_, std::move(done));
}

void CoreSignatureCollection::sync(std::function<void()> done) {
    if (!receiver_) return;
    // The answer's values are not passed on; the controller reads the list again when done runs.
    signatures_.Sync(receiver_, [done](qint64, const QString&, const QString&) {
        if (done) done();
    });
}

}  // namespace compose
