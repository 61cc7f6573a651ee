/*
 * Drives the editing of a list of signatures through three interfaces: the collection, the page
 * and the surface. Choosing a row first saves the signature shown, by asking the page for its body
 * and then for its picture ids, and only then loads the chosen one. saving_ keeps a second save
 * from starting meanwhile, and contentLoaded_ keeps a half-loaded page from being saved. Callbacks
 * that use the controller hold a weak reference to alive_ and do nothing once it is gone.
 */
#include "UI/Mail/Compose/signature_editor_controller.h"

#include <QLoggingCategory>
#include <utility>

#include "Infrastructure/Category/kvm_localized.h"

namespace compose {

Q_LOGGING_CATEGORY(lcSignatureEditor, "quenrak.compose.signature")

namespace {

const QString kCidPrefix = QStringLiteral("cid:");

}  // namespace

SignatureEditorController::SignatureEditorController(SignatureCollection& signatures, SignatureEditorPage& page,
                                                     SignatureEditorSurface& surface)
    : signatures_(signatures), page_(page), surface_(surface) {}

// The controller holds the only strong reference to the flag, so once it is destroyed expired() is
// true in each waiting callback, before that callback touches a member.
SignatureEditorController::~SignatureEditorController() { *alive_ = false; }

// A count of 3 gives "+ (3/10)".
QString SignatureEditorController::createTitle(int count) {
    // The add sign leads the count; our icon font has no glyph at the
    // private code point the add icon had, so the sign is the text's own.
    return QStringLiteral("+ (%1/%2)").arg(count).arg(kMaxSignatures);
}

QString SignatureEditorController::rowTitle(const QString& title) {
    return title.isEmpty() ? kvm::localized(QStringLiteral("signature.title.none")) : title;
}

void SignatureEditorController::refreshList() {
    surface_.setCreateTitle(createTitle(signatures_.count()));
    surface_.reloadList();
}

// The title starts at zero because the count is not read before the collection is ready. The list
// is then shown twice: as it stands when ready, and again after the sync.
void SignatureEditorController::start() {
    surface_.setCreateTitle(createTitle(0));
    std::weak_ptr<bool> alive = alive_;
    signatures_.ready([this, alive] {
        if (alive.expired()) return;
        refreshList();
        signatures_.sync([this, alive] {
            if (!alive.expired()) refreshList();
        });
    });
}

void SignatureEditorController::createSignature() {
    if (signatures_.count() >= kMaxSignatures) {
        surface_.showTip(kvm::localized(QStringLiteral("signature.exceed_limit.tip")));
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    surface_.askTitle([this, alive](const std::optional<QString>& title) {
        if (alive.expired() || !title) return;
        signatures_.create(*title);
        // The list must be reloaded before the selection, or the new row would not be there to
        // select. Creation appends, so with three signatures before, the new one is row 3.
        refreshList();
        // The selection change saves the signature shown and loads the new one.
        surface_.selectRow(signatures_.count() - 1);
    });
}

void SignatureEditorController::deleteSignature(int row) {
    const SignaturePtr signature = signatures_.item(row);
    // Leaves before the busy state is set, since only the answer to remove() ends that state.
    if (!signature) return;
    surface_.setBusy(true);
    std::weak_ptr<bool> alive = alive_;
    signatures_.remove(signature, [this, alive] {
        if (alive.expired()) return;
        surface_.setBusy(false);
        refreshList();
    });
}

void SignatureEditorController::selectionChanged(int row) {
    if (row < 0 || row >= signatures_.count()) return;
    const SignaturePtr chosen = signatures_.item(row);
    if (!chosen) return;
    // Choosing the shown signature again neither saves nor reloads, so edits in the page stay as
    // they are.
    if (current_ && current_->sameAs(*chosen)) return;
    // While the shown one is being saved its page must stay as it is: the
    // newest choice loads once the save is done.
    if (saving_) {
        pending_ = chosen;
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    // With nothing to save, as on the first choice, the callback runs at once and the signature
    // loads directly.
    saveCurrent([this, alive, chosen] {
        if (alive.expired()) return;
        loadSignature(chosen);
        // Only the newest waiting choice is kept. With A shown, choosing B starts the save of A;
        // choosing C and then D leaves D in pending_, so B loads and D right after it. B has only
        // just been put into the page, so it is replaced without a save.
        if (const SignaturePtr later = std::exchange(pending_, nullptr); later && !later->sameAs(*chosen)) {
            loadSignature(later);
        }
    });
}

void SignatureEditorController::loadSignature(const SignaturePtr& signature) {
    page_.prepareForReuse();
    // These pictures belong to the signature shown before; left here, they would be weighed again
    // when the next one is saved.
    added_.clear();
    if (!signature) {
        page_.loadBody(QString());
        return;
    }
    // The holders of the two marks are noted at load, before the user can change a mark, so that
    // the save knows whom to take it from.
    forNew_ = signatures_.signatureForNew();
    forReply_ = signatures_.signatureForReply();
    current_ = signature;
    surface_.setMarks(signature->isForNew(), signature->isForResponse());
    // Must be reset before loadBody: the page reports through contentDidLoaded(), and a reset
    // after a quick report would block later saves.
    contentLoaded_ = false;
    page_.loadBody(signature->body());
}

void SignatureEditorController::setUseForNewMail(bool on) {
    // Changes the item only; it is stored with the next save of this signature.
    if (current_) current_->setIsForNew(on);
}

void SignatureEditorController::setUseForReply(bool on) {
    if (current_) current_->setIsForResponse(on);
}

void SignatureEditorController::saveCurrent(std::function<void()> done) {
    // A signature whose page has not finished loading is not saved: its
    // page does not hold it yet.
    if (!current_ || !contentLoaded_ || saving_) {
        // done runs even when nothing is saved, because a load or a sync may be waiting behind it.
        if (done) done();
        return;
    }
    saving_ = true;
    // The answers come later, so the save works on copies of what is shown now.
    const SignaturePtr signature = current_;
    const SignaturePtr forNew = forNew_;
    const SignaturePtr forReply = forReply_;
    const auto added = added_;
    std::weak_ptr<bool> alive = alive_;
    page_.message([this, alive, signature, forNew, forReply, added,
                   done = std::move(done)](const std::optional<zorvel::KVMComposeBodyResult>& message) mutable {
        if (alive.expired()) return;
        page_.signatureCids([this, alive, signature, forNew, forReply, added, message,
                             done = std::move(done)](const QStringList& cids) {
            if (alive.expired()) return;
            // Pictures no longer in the signature leave its resources, the
            // last first so that the indexes stay right.
            const std::vector<SignatureResource> resources = signature->resources();
            // With resources a, b, c and only b still in the page, index 2 goes and then index 0.
            // From the front, removing a would move c to index 1.
            for (int index = static_cast<int>(resources.size()) - 1; index >= 0; --index) {
                if (!cids.contains(resources[static_cast<size_t>(index)].contentId)) signature->removeResource(index);
            }
            // Pictures added and still there join them, in order.
            for (const auto& asset : added) {
                if (asset && assetCid && cids.contains(assetCid(*asset))) signature->addAsset(asset);
            }
            // An unchanged or missing body leaves the stored one alone; marks and pictures are
            // saved either way.
            if (message && message->isChanged) signature->setBody(message->body);
            signature->save();
            // If X held the reply mark at load and the signature shown, Y, has it now, X loses it
            // and is saved too. The sameAs test keeps a signature from clearing its own mark.
            if (signature->isForResponse() && forReply && !forReply->sameAs(*signature)) {
                forReply->setIsForResponse(false);
                forReply->save();
            }
            if (signature->isForNew() && forNew && !forNew->sameAs(*signature)) {
                forNew->setIsForNew(false);
                forNew->save();
            }
            // Cleared before done, so that a choice made from within it starts its own save and
            // does not wait in pending_.
            saving_ = false;
            if (done) done();
        });
    });
}

void SignatureEditorController::syncChanges(std::function<void()> done) {
    std::weak_ptr<bool> alive = alive_;
    saveCurrent([this, alive, done = std::move(done)] {
        if (alive.expired()) return;
        // done follows the save and does not wait for the sync to answer.
        signatures_.sync([] {});
        if (done) done();
    });
}

void SignatureEditorController::willPickImage() {
    std::weak_ptr<bool> alive = alive_;
    surface_.pickImage([this, alive](const std::optional<QString>& path) {
        if (alive.expired() || !path || !imageAssetMaker) return;
        const auto asset = imageAssetMaker(*path);
        if (!asset) {
            imageRefused();
            return;
        }
        page_.insertImage(asset);
        // Recorded as added, so the next save attaches it if its id is still in the page.
        didAddFile(asset);
    });
}

void SignatureEditorController::imageRefused() {
    surface_.showTip(kvm::localized(QStringLiteral("signature.image.too_large")));
}

bool SignatureEditorController::canProvide(const QString& contentId) {
    if (!current_ || !contentId.startsWith(kCidPrefix)) return false;
    // "cid:abc" is looked up as "abc", since resources carry the bare id.
    const QString id = contentId.mid(kCidPrefix.size());
    for (const auto& resource : current_->resources()) {
        if (resource.contentId == id) return true;
    }
    return false;
}

void SignatureEditorController::doDownload(const QString& contentId, Success success, Failure failure) {
    const QString id = contentId.mid(kCidPrefix.size());
    const std::vector<SignatureResource> resources = current_ ? current_->resources() : std::vector<SignatureResource>{};
    for (size_t index = 0; index < resources.size(); ++index) {
        const SignatureResource& resource = resources[index];
        if (!contentId.startsWith(kCidPrefix) || resource.contentId != id) continue;
        if (resource.downloaded) {
            if (success) success(resource.localPath);
            return;
        }
        const QString path = resource.localPath;
        // Captures copies and not the controller, so it needs no alive test; the path is copied
        // because the resource list ends with this call.
        current_->saveResource(static_cast<int>(index), [success, failure, path](qint64 code, const QString& message) {
            if (code != 0) {
                if (failure) failure(code, message);
            } else if (success) {
                success(path);
            }
        });
        return;
    }
    // No matching picture is reported as a failure with code 0 and an empty message.
    if (failure) failure(0, QString());
}

}  // namespace compose
