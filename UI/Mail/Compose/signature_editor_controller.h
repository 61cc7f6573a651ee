// The signature editor's decisions, without a widget: the account's list of
// at most ten signatures, creating and deleting, loading the chosen one into
// the editor page and saving the one shown before another is loaded (its
// body, the pictures still in it and the two marks), and serving the shown
// signature's pictures by content id.
//
// A signature is known by itself, not by its item id: every signature not
// yet synchronised carries the same id ("local_signature"), so two new ones
// would otherwise be one. After a save at most one signature carries each
// mark (for new mails, for replies).
//
// The collection, the editor page and the surface are interfaces; the
// program puts the core's signatures, the editor web view and the pane's
// widgets behind them. GUI thread; the answers handed in are called there,
// at most once.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "UI/Components/Zorvel/H5/kv_base_js_editor.h"
#include "UI/Components/Zorvel/H5/kvm_inline_image_url_protocol.h"

namespace compose {

// One picture of a signature.
struct SignatureResource {
    QString contentId;
    QString localPath;
    bool downloaded = false;
};

class SignatureItem {
public:
    virtual ~SignatureItem() = default;
    virtual QString title() const = 0;
    virtual QString body() const = 0;
    virtual void setBody(const QString& body) = 0;
    virtual bool isForNew() const = 0;
    virtual void setIsForNew(bool value) = 0;
    virtual bool isForResponse() const = 0;
    virtual void setIsForResponse(bool value) = 0;
    virtual std::vector<SignatureResource> resources() const = 0;
    virtual void removeResource(int index) = 0;
    virtual void addAsset(const std::shared_ptr<zorvel::WANAsset>& asset) = 0;
    // Stores the resource at its own path; `done` gets 0 or an error code.
    virtual void saveResource(int index, std::function<void(qint64 code, const QString& message)> done) = 0;
    virtual void save() = 0;
    // The same signature (the same core object).
    virtual bool sameAs(const SignatureItem& other) const = 0;
};
using SignaturePtr = std::shared_ptr<SignatureItem>;

class SignatureCollection {
public:
    virtual ~SignatureCollection() = default;
    virtual int count() = 0;
    virtual SignaturePtr item(int index) = 0;
    virtual SignaturePtr signatureForNew() = 0;
    virtual SignaturePtr signatureForReply() = 0;
    // Appends a signature with that title.
    virtual SignaturePtr create(const QString& title) = 0;
    virtual void remove(const SignaturePtr& signature, std::function<void()> done) = 0;
    virtual void ready(std::function<void()> done) = 0;
    virtual void sync(std::function<void()> done) = 0;
};

// The editor page of the signature being edited.
class SignatureEditorPage {
public:
    virtual ~SignatureEditorPage() = default;
    virtual void prepareForReuse() = 0;
    virtual void loadBody(const QString& body) = 0;
    virtual void message(std::function<void(const std::optional<zorvel::KVMComposeBodyResult>&)> done) = 0;
    // The content ids of the pictures in the signature being edited.
    virtual void signatureCids(std::function<void(const QStringList&)> done) = 0;
    virtual void insertImage(const std::shared_ptr<zorvel::WANAsset>& asset) = 0;
};

// The pane's widgets.
class SignatureEditorSurface {
public:
    virtual ~SignatureEditorSurface() = default;
    virtual void reloadList() = 0;
    virtual void setCreateTitle(const QString& title) = 0;
    virtual void selectRow(int row) = 0;
    virtual void setMarks(bool forNew, bool forReply) = 0;
    // A text-only tip that hides itself.
    virtual void showTip(const QString& text) = 0;
    // Asks for a new signature's title; none when cancelled.
    virtual void askTitle(std::function<void(const std::optional<QString>&)> done) = 0;
    virtual void setBusy(bool busy) = 0;
    // An image file to insert; none when cancelled.
    virtual void pickImage(std::function<void(const std::optional<QString>&)> done) = 0;
};

class SignatureEditorController final : public zorvel::KVMInlineImageProvider {
public:
    static constexpr int kMaxSignatures = 10;

    // Makes a signature's inline asset from a picked image file; none when
    // the picture is refused (too large to keep).
    using ImageAssetMaker = std::function<std::shared_ptr<zorvel::WANAsset>(const QString& path)>;
    // The content id of an asset (as the editor names it in the page).
    using AssetCid = std::function<QString(const zorvel::WANAsset& asset)>;

    SignatureEditorController(SignatureCollection& signatures, SignatureEditorPage& page,
                              SignatureEditorSurface& surface);
    ~SignatureEditorController() override;

    ImageAssetMaker imageAssetMaker;
    AssetCid assetCid;

    void start();
    // The create button's title for a count: the glyph and " (n/10)".
    static QString createTitle(int count);
    // The list's text of a signature title.
    static QString rowTitle(const QString& title);

    void createSignature();
    void deleteSignature(int row);
    void selectionChanged(int row);
    void setUseForNewMail(bool on);
    void setUseForReply(bool on);
    // Saves the shown signature and synchronises the list (the pane closes).
    void syncChanges(std::function<void()> done = {});

    // From the editor page.
    void contentDidLoaded() { contentLoaded_ = true; }
    void didAddFile(const std::shared_ptr<zorvel::WANAsset>& asset) { added_.push_back(asset); }
    void willPickImage();
    // A picture the editor refused: the tip says why nothing was added.
    void imageRefused();

    // KVMInlineImageProvider
    bool canProvide(const QString& contentId) override;
    void doDownload(const QString& contentId, Success success, Failure failure) override;

    const SignaturePtr& current() const { return current_; }
    bool isContentLoaded() const { return contentLoaded_; }
    bool isSaving() const { return saving_; }

private:
    void loadSignature(const SignaturePtr& signature);
    void saveCurrent(std::function<void()> done);
    void refreshList();

    SignatureCollection& signatures_;
    SignatureEditorPage& page_;
    SignatureEditorSurface& surface_;
    SignaturePtr current_;
    SignaturePtr forNew_;
    SignaturePtr forReply_;
    SignaturePtr pending_;
    std::vector<std::shared_ptr<zorvel::WANAsset>> added_;
    bool contentLoaded_ = false;
    bool saving_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace compose
