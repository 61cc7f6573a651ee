// Attachments of the compose window: chosen files, files dropped or pasted
// into the editor, the editor's inline images, removal and retries, and the
// attachment list's news. The first file of a mail without subject names it.
#include <QFileInfo>
#include <QUrl>
#include <utility>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Mail/Compose/compose_attachments.h"
#include "UI/Mail/Compose/compose_window_controller.h"
#include "src/mail_common/zorvel_gen/attachment_item.h"
#include "src/mail_common/zorvel_gen/signature.h"

namespace compose {

namespace {

// A file on disk as the compose window hands it on.
class ComposePlainFileAsset final : public zorvel::WANAsset {
public:
    // Name and size are read once, here; a later change of the file does not show in them. For a
    // path that does not exist the size is 0.
    ComposePlainFileAsset(const QString& path, bool embedded) : path_(path), embedded_(embedded) {
        const QFileInfo info(path);
        name_ = info.fileName();
        size_ = info.size();
    }
    QString localUrl() const override { return QUrl::fromLocalFile(path_).toString(); }
    QString resourceName() const override { return name_; }
    qint64 byteSize() const override { return size_; }
    bool isEmbedded() const override { return embedded_; }
    // The bytes are not loaded; a reader that needs them has to open the file at localPath().
    QByteArray contentData() const override { return {}; }
    QString localPath() const override { return path_; }

private:
    QString path_;
    QString name_;
    qint64 size_ = 0;
    bool embedded_ = false;
};

// The core's face of an asset: what the presenter reads, on its own thread.
// The values are taken once, on the GUI thread, so no Qt object is touched
// from the core's side.
class ComposeCoreAsset final : public zorvel_gen::Asset {
public:
    // Copies every value while the source asset is at hand and keeps no reference to it, so the
    // source may go away afterwards. The members are const, so the core's thread can read them
    // without a lock.
    explicit ComposeCoreAsset(const zorvel::WANAsset& asset)
        : localUrl_(asset.localUrl().toStdString()),
          thumbnailPath_(asset.thumbnailPath().toStdString()),
          resourceName_(asset.resourceName().toStdString()),
          embedded_(asset.isEmbedded()),
          byteSize_(asset.byteSize()),
          width_(static_cast<float>(asset.width())),
          height_(static_cast<float>(asset.height())) {}

    std::string localUrl() override { return localUrl_; }
    std::string thumbnailPath() override { return thumbnailPath_; }
    std::string resourceName() override { return resourceName_; }
    bool isEmbedded() override { return embedded_; }
    int64_t byteSize() override { return byteSize_; }
    float width() override { return width_; }
    float height() override { return height_; }

private:
    const std::string localUrl_;
    const std::string thumbnailPath_;
    const std::string resourceName_;
    const bool embedded_;
    const int64_t byteSize_;
    const float width_;
    const float height_;
};

}  // namespace

AssetPtr makePlainFileAsset(const QString& path, bool embedded) {
    return std::make_shared<ComposePlainFileAsset>(path, embedded);
}

// A null asset gives a null result, which addAssets() relies on to leave such entries out.
std::shared_ptr<zorvel_gen::Asset> toCoreAsset(const AssetPtr& asset) {
    if (!asset) return nullptr;
    return std::make_shared<ComposeCoreAsset>(*asset);
}

// The message may arrive as the bare key or already translated, so both forms are compared. The
// match is exact: a message with any text added does not count.
bool isBigAttachmentUnavailableMessage(const QString& message) {
    return message == QLatin1String(kBigAttachmentsUnavailable) ||
           message == kvm::localized(QLatin1String(kBigAttachmentsUnavailable));
}

// ---------------------------------------------------------------- window

void ComposeWindowController::chooseAttachments(bool big) {
    if (closed_) return;
    // The chooser may answer after the window is gone. The weak guard is therefore tested first,
    // since reading `closed_` or any other member goes through `this`. An empty list, as from a
    // cancelled choice, ends here as well.
    views_.prompts.chooseFiles([guard = std::weak_ptr<bool>(alive_), this, big](const QStringList& paths) {
        auto a = guard.lock();
        if (!a || !*a || closed_ || paths.isEmpty()) return;
        QList<AssetPtr> assets;
        for (const QString& path : paths) {
            // The environment's maker takes precedence when one is set. It may return null for a
            // path, and that file is then left out while the others go on.
            AssetPtr asset = environment_.makeFileAsset ? environment_.makeFileAsset(path, false)
                                                        : makePlainFileAsset(path, false);
            if (asset) assets.push_back(asset);
        }
        if (assets.isEmpty()) return;
        // Only the first usable file can name the mail, and the subject is set before the files
        // reach the attachment list.
        applyAttachmentAsSubject(assets.first());
        addAssets(assets, big);
    });
}

// Hands the assets to the presenter's list, either all as big attachments or, when `big` is false,
// after the oversized ones are set apart. With `big` true the size check is skipped, which is why
// the answer to the prompt can call this method again without asking twice.
void ComposeWindowController::addAssets(const QList<AssetPtr>& assets, bool big) {
    auto list = attachments();
    if (!list) return;
    if (!big) {
        // A file that alone passes the mail's size limit could never go as
        // an ordinary attachment: it is offered as a big one instead.
        QList<AssetPtr> ordinary;
        QList<AssetPtr> tooLarge;
        QStringList names;
        for (const AssetPtr& asset : assets) {
            // The limit is exclusive: a file of exactly kMaxAttachmentBytes stays ordinary. Each
            // file is judged alone, so the sum of several is not checked here. Embedded images
            // stay ordinary at any size, because they belong to the mail's body.
            if (asset && !asset->isEmbedded() && asset->byteSize() > kMaxAttachmentBytes) {
                tooLarge.push_back(asset);
                names.push_back(asset->resourceName());
            } else {
                ordinary.push_back(asset);
            }
        }
        if (!tooLarge.isEmpty()) {
            views_.prompts.askBigAttachment(
                names, [guard = std::weak_ptr<bool>(alive_), this, tooLarge](bool asBig) {
                    auto a = guard.lock();
                    // Declining leaves out only the oversized files; the ordinary ones are added
                    // below whatever the answer is.
                    if (!a || !*a || closed_ || !asBig) return;
                    addAssets(tooLarge, true);
                });
            if (ordinary.isEmpty()) return;
            // This second pass finds nothing oversized, so it goes straight to the conversion and
            // cannot recurse further.
            addAssets(ordinary, false);
            return;
        }
    }
    QList<std::shared_ptr<zorvel_gen::Asset>> core;
    for (const AssetPtr& asset : assets)
        if (auto c = toCoreAsset(asset)) core.push_back(c);
    // Null assets were dropped by the conversion, so a list of nothing but nulls does not reach
    // the presenter.
    if (core.isEmpty()) return;
    if (big)
        list->AddAssetsAsBigAttachment(core);
    else
        list->AddAssetsAsAttachment(core);
}

// Acts only while the header's subject is empty, so text the user typed is not overwritten and a
// second file does not rename the mail. Embedded images do not name it either.
void ComposeWindowController::applyAttachmentAsSubject(const AssetPtr& asset) {
    if (!asset || asset->isEmbedded()) return;
    if (!views_.header.subject().isEmpty()) return;
    const QString name = asset->resourceName();
    if (name.isEmpty()) return;
    views_.header.setSubject(name);
    // Header, window title and presenter must agree, so all three take the name here. The
    // presenter may be null; the visible parts are then set all the same.
    title_ = name;
    views_.window.setWindowTitle(title_);
    if (presenter_) presenter_->SetSubject(name);
}

void ComposeWindowController::didAddFileFromWebView(const AssetPtr& asset, bool isBigAttachment) {
    if (!asset || closed_) return;
    applyAttachmentAsSubject(asset);
    addAssets({asset}, isBigAttachment);
}

void ComposeWindowController::didAddInlineAttachment(const WANAttachment& attachment, const QString& mailId) {
    if (auto list = attachments()) list->AddInlineAttachment(attachment, mailId);
}

QList<zorvel::KVMInlineImageSource> ComposeWindowController::inlineResources() {
    QList<zorvel::KVMInlineImageSource> out;
    if (auto list = attachments()) {
        for (const WANInlineImageSource& s : list->inlineResources()) out.push_back({s.cid, s.src, s.download});
    }
    return out;
}

void ComposeWindowController::toolbarOnInsertImage(const QString& path) {
    if (path.isEmpty() || closed_) return;
    // The asset is marked as embedded, which keeps addAssets() from offering a large picture as a
    // big attachment and keeps its name out of the subject.
    AssetPtr asset = environment_.makeFileAsset ? environment_.makeFileAsset(path, true) : makePlainFileAsset(path, true);
    if (!asset) return;
    // The editor and the attachment list get the same asset object, the editor first.
    views_.editor.insertImage(asset);
    addAssets({asset}, false);
}

// Uploads are paused before the rows leave the list. Null rows are passed over in that loop, but
// the list is handed on as it came.
void ComposeWindowController::removeAttachments(const QList<WANAttachmentViewModelPtr>& rows) {
    for (const auto& row : rows)
        if (row) row->pauseBigAttachmentUpload();
    if (auto list = attachments()) list->RemoveAttachments(rows);
}

void ComposeWindowController::retryUploadAttachment(const WANAttachmentViewModelPtr& row) {
    if (row) row->restartBigAttachmentUpload();
}

// ---- the attachment list's news

void ComposeWindowController::onAttachmentsUpdate(int64_t event) {
    // Events outside 1 to 3 cause no refresh. For the others the window gets the whole list again,
    // big attachments included, rather than a single change.
    if (event < 1 || event > 3) return;
    if (auto list = attachments()) views_.window.refreshAttachments(list->attachmentsIncludeBigAttachment());
}

void ComposeWindowController::onUpdateAttachmentFailure(int64_t type, const QString& message) {
    // Without the cloud drive a big attachment is refused as unavailable:
    // no size advice then.
    const bool suggest = type == 2 && !isBigAttachmentUnavailableMessage(message);
    showAlert(type, message, suggest);
}

void ComposeWindowController::onAttachmentUploadProgressChanged(const WANAttachmentViewModelPtr& row, int64_t sent,
                                                                int64_t total) {
    // 50 of 200 bytes give 0.25. A total of zero or less gives 0.0, which avoids a division by
    // zero.
    const double progress = total > 0 ? static_cast<double>(sent) / static_cast<double>(total) : 0.0;
    views_.window.updateAttachmentProgress(row, progress);
}

void ComposeWindowController::onAttachmentUploadFinished(const WANAttachmentViewModelPtr& row) {
    // The row is set to full here, so it does not depend on a last progress report, and only then
    // is the automatic send tried.
    views_.window.updateAttachmentProgress(row, 1.0);
    tryAutoSend();
}

void ComposeWindowController::onAttachmentUploadFailed(const WANAttachmentViewModelPtr& row, qint64 code,
                                                       const QString& error) {
    views_.window.updateAttachmentError(row, code, error);
}

}  // namespace compose

// ---------------------------------------------------------------- signature pictures

namespace compose {

namespace {

constexpr int64_t kComposeDownloaded = 2;

// Finds the signature's picture for a reference as the mail body writes it. The prefix is added to
// the item's own id before comparing: an item with id `logo1` matches `cid:logo1`, but not the
// bare `logo1`. The first match wins; null means no signature, no resources or no match.
std::shared_ptr<zorvel_gen::AttachmentItem> composeSignatureResource(
    const std::shared_ptr<zorvel_gen::Signature>& signature, const QString& contentId) {
    if (!signature || !signature->hasResource()) return nullptr;
    auto resources = signature->resources();
    if (!resources) return nullptr;
    for (int32_t i = 0; i < resources->count(); ++i) {
        auto item = resources->item(i);
        if (item && QStringLiteral("cid:%1").arg(QString::fromStdString(item->contentId())) == contentId) return item;
    }
    return nullptr;
}

class ComposeSaveEnd final : public zorvel_gen::BaseErrorCallback {
public:
    explicit ComposeSaveEnd(std::function<void(int64_t, const std::string&)> done) : done_(std::move(done)) {}
    void call(int64_t code, const std::string& msg, const std::string&) override {
        // The closure is taken out before it runs, so a repeated call finds nothing to do, and
        // whatever it captured is released once it returns.
        if (auto done = std::exchange(done_, nullptr)) done(code, msg);
    }

private:
    std::function<void(int64_t, const std::string&)> done_;
};

}  // namespace

SignatureImageProvider::SignatureImageProvider(std::function<std::shared_ptr<zorvel_gen::Signature>()> currentSignature,
                                               std::function<void(std::function<void()>)> post)
    : currentSignature_(std::move(currentSignature)), post_(std::move(post)) {}

// Answers still on their way hold only a weak reference to this flag, so after this point they
// call neither closure.
SignatureImageProvider::~SignatureImageProvider() { *alive_ = false; }

bool SignatureImageProvider::canProvide(const QString& contentId) {
    // The signature is asked for anew each time, so a change of signature takes effect with the
    // next lookup.
    return currentSignature_ && composeSignatureResource(currentSignature_(), contentId) != nullptr;
}

// Answers with the picture's local path, saving the picture first when needed. An unknown picture
// or one already downloaded is answered before this method returns; otherwise the answer comes
// later through `post`. Callers must therefore cope with both orders.
void SignatureImageProvider::doDownload(const QString& contentId, Success success, Failure failure) {
    auto item = currentSignature_ ? composeSignatureResource(currentSignature_(), contentId) : nullptr;
    if (!item) {
        // An unknown picture is reported with code 0 and no text, while a failed save carries its
        // own nonzero code, so code 0 in the failure closure does not mean success.
        if (failure) failure(0, QString());
        return;
    }
    const QString path = QString::fromStdString(item->localPath());
    if (item->downloadStatus() == kComposeDownloaded) {
        if (success) success(path);
        return;
    }
    // The closures below capture copies and this weak flag instead of `this`, since the provider
    // may be destroyed while the save runs.
    const std::weak_ptr<bool> alive = alive_;
    auto post = post_;
    item->SaveAsFile(item->localPath(), nullptr,
                     std::make_shared<ComposeSaveEnd>([alive, post, path, success, failure](int64_t code,
                                                                                             const std::string& msg) {
                         // The message is converted to a QString while the callback's reference is
                         // still valid; the posted closure may run after it is gone.
                         post([alive, path, success, failure, code, m = QString::fromStdString(msg)] {
                             auto a = alive.lock();
                             // Checked inside the posted closure, not before posting, because the
                             // provider can also go away while the closure waits its turn.
                             if (!a || !*a) return;
                             if (code != 0) {
                                 if (failure) failure(code, m);
                             } else if (success) {
                                 success(path);
                             }
                         });
                     }));
}

}  // namespace compose
