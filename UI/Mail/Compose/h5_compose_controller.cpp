/*
 * Passes the page's requests on to the core's web-compose object and turns the core's news into
 * calls on the surface. Ordinary requests go straight through `requests_`. A save first collects
 * the page's inline cids into `lastCids_`, updates the attachment list with them and is then sent.
 * News from the core enters through `Listener`, which queues it to the GUI thread, except
 * `beforeSend`, which runs in the caller's thread. Queued work and surface answers check
 * `context_` or the listener's pointer before touching the controller, so what arrives after its
 * end is dropped.
 */
#include "UI/Mail/Compose/h5_compose_controller.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMetaObject>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Zorvel/H5/kv_web_container_interceptor.h"
#include "UI/Components/Zorvel/H5/kvm_js_caller.h"

namespace compose {

Q_LOGGING_CATEGORY(lcH5Compose, "quenrak.compose.h5")

namespace {

// Runs `work` on the GUI thread while `context` lives.
void onGuiThread(QObject* context, std::function<void()> work) {
    // The work runs in the thread `context` belongs to, so contexts must be created on the GUI
    // thread. It is queued even when the caller is already there, so it never runs inside the
    // caller's own stack.
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

// One answer of the core to a page request, carried to the GUI thread.
class H5AjaxAnswer final : public WANAjaxCallback {
public:
    H5AjaxAnswer(QPointer<QObject> context, WebComposeRequests::Answer done)
        : context_(std::move(context)), done_(std::move(done)) {}
    void call(const QString& text) override {
        QPointer<QObject> context = context_;
        if (!context || !done_) return;
        // The queued lambda holds its own copy of `done`, because this answer object may be gone
        // by the time the event loop reaches it.
        auto done = done_;
        onGuiThread(context, [done, text] { done(text); });
    }

private:
    QPointer<QObject> context_;
    WebComposeRequests::Answer done_;
};

}  // namespace

AccountWebComposeRequests::AccountWebComposeRequests(std::shared_ptr<WANWebCompose> webCompose)
    : webCompose_(std::move(webCompose)), context_(std::make_unique<QObject>()) {}

AccountWebComposeRequests::~AccountWebComposeRequests() = default;

QVariantMap AccountWebComposeRequests::userProfile() const {
    return webCompose_ ? H5ComposeController::profileForPage(webCompose_->GetUserProfile()) : QVariantMap{};
}

void AccountWebComposeRequests::setSignatureEditing(bool editing) {
    if (webCompose_) webCompose_->setSignatureEditing(editing);
}

void AccountWebComposeRequests::ajaxRequest(const QString& module, const QString& method, const QString& data,
                                          Answer done) {
    // Without an object `done` is dropped uncalled.
    if (!webCompose_) return;
    // The answer holds `context_` only weakly: once this object is destroyed, answers still on
    // their way are discarded.
    webCompose_->AjaxRequest(module, method, data,
                             std::make_shared<H5AjaxAnswer>(QPointer<QObject>(context_.get()), std::move(done)));
}

// The core's two callers of the controller: the web-compose delegate and
// the attachment list's interface. They hold the controller only while it
// lives.
class H5ComposeController::Listener final : public WANWebComposeDelegate,
                                           public zorvel_gen::AttachmentsInterface {
public:
    Listener(H5ComposeController& controller, QObject* context) : controller_(&controller), context_(context) {}
    // Called when the controller ends; from then on `beforeSend` and work already posted find no
    // controller and do nothing.
    void forget() { controller_ = nullptr; }

    // Not posted like the others: the attachment list must have its cids before control returns to
    // the core, and queued work would come too late for that.
    void beforeSend() override {
        if (controller_) controller_->beforeSend();
    }
    void composeDone() override { post([](H5ComposeController& c) { c.composeDone(); }); }
    // The string is ignored; the type alone decides which part of the list is read again.
    void OnAttachmentsUpdate(zorvel_gen::AttachmentType type, const std::string&) override {
        post([type](H5ComposeController& c) { c.onAttachmentsUpdate(type); });
    }
    void OnUpdateAttachmentFailure(int32_t code, const std::string& message) override {
        // Converted and captured by value, since the reference need not outlast this call while
        // the work runs later.
        const QString text = QString::fromStdString(message);
        post([code, text](H5ComposeController& c) { c.onUpdateAttachmentFailure(code, text); });
    }
    void OnAttachmentUploadProgressChanged(const std::shared_ptr<zorvel_gen::AttachmentViewModel>&, int64_t,
                                           int64_t) override {}
    void onAttachmentUploadFinished(const std::shared_ptr<zorvel_gen::AttachmentViewModel>&) override {}
    void onAttachmentUploadFailed(const std::shared_ptr<zorvel_gen::AttachmentViewModel>&,
                                  const std::shared_ptr<zorvel_gen::Error>&) override {}

private:
    void post(std::function<void(H5ComposeController&)> work) {
        QPointer<QObject> context = context_;
        if (!context) return;
        // The listener outlives the controller in the core's hands; it
        // looks again on the GUI thread.
        std::weak_ptr<Listener> self = weakSelf;
        onGuiThread(context, [self, work = std::move(work)] {
            // Two things can have ended since the post: the listener itself, when the lock fails,
            // or the controller, when `forget` has cleared the pointer.
            if (auto listener = self.lock(); listener && listener->controller_) work(*listener->controller_);
        });
    }

public:
    // Set by the controller right after construction. While it is empty the lock in `post` fails
    // and posted work is lost.
    std::weak_ptr<Listener> weakSelf;

private:
    H5ComposeController* controller_;
    QPointer<QObject> context_;
};

// `requests_` is built from the member `webCompose_`, which must therefore stay declared before
// it. `context_` is declared last and so is destroyed first, which cancels queued work before the
// other members go.
H5ComposeController::H5ComposeController(std::shared_ptr<WANWebCompose> webCompose,
                                         H5ComposeSurface& surface)
    : webCompose_(std::move(webCompose)), requests_(webCompose_), surface_(surface),
      context_(std::make_unique<QObject>()) {
    listener_ = std::make_shared<Listener>(*this, context_.get());
    // Must come before the registrations below, or news arriving during them would be posted with
    // an empty `weakSelf` and dropped.
    listener_->weakSelf = listener_;
    if (webCompose_) {
        webCompose_->AddDelegate(listener_);
        if (auto list = attachments()) list->AddInterface(listener_);
    }
}

H5ComposeController::~H5ComposeController() {
    // The core may keep the listener beyond this point, so its raw pointer to the controller is
    // cleared before anything else.
    listener_->forget();
    // When `done_` is set, `composeDone` has already made this call.
    if (webCompose_ && !done_) webCompose_->AddDelegate(nullptr);
}

std::shared_ptr<WANAttachmentsUI> H5ComposeController::attachments() const {
    return webCompose_ ? webCompose_->attachmentManager() : nullptr;
}

// AppInterceptor -------------------------------------------------------------------

QVariantMap H5ComposeController::profileForPage(const QVariantMap& profile) {
    return zorvel::KVWebContainerInterceptor::pageProfile(profile);
}

QVariantMap H5ComposeController::userProfile() const { return requests_.userProfile(); }

void H5ComposeController::setSignatureEditing(bool editing) { requests_.setSignatureEditing(editing); }

void H5ComposeController::ajaxRequest(const QString& module, const QString& method, const QString& data,
                                      Answer done) {
    if (!webCompose_) return;
    // Only the save takes the detour through the page; other methods go out at once.
    if (method != QLatin1String("saveMimeItem")) {
        requests_.ajaxRequest(module, method, data, std::move(done));
        return;
    }
    // Holds copies of all arguments, because the page answers after this method has returned. The
    // lambda is not mutable, so `done` is const inside it and is copied into the request.
    auto send = [this, module, method, data, done = std::move(done)] {
        requests_.ajaxRequest(module, method, data, done);
    };
    // The page's answer about its pictures comes later: the list is brought
    // up to date first, then the save goes to the core.
    QPointer<QObject> context = context_.get();
    surface_.queryInlineImageCids([this, context, send](const QStringList& cids) {
        // `this` is captured raw; a cleared `context` tells that the controller has gone, and then
        // no member may be touched.
        if (!context) return;
        // Kept as a member because the core's own `beforeSend` uses it again. If the page still
        // holds cids a and c, the list gets [a, c] here, the save goes out, and a later call from
        // the core passes [a, c] once more.
        lastCids_ = cids;
        beforeSend();
        send();
    });
}

// client -------------------------------------------------------------------------------

void H5ComposeController::addAssets(const QList<std::shared_ptr<zorvel::WANAsset>>& assets) {
    auto list = attachments();
    // Without a converter nothing can be added; assets it returns null for are skipped, and the
    // list is not called when none remain.
    if (!list || !coreAsset) return;
    QList<std::shared_ptr<zorvel_gen::Asset>> core;
    for (const auto& asset : assets) {
        if (auto made = coreAsset(asset)) core.push_back(made);
    }
    if (!core.isEmpty()) list->AddAssetsAsAttachment(core);
}

void H5ComposeController::pickFilesForAttachments() {
    QPointer<QObject> context = context_.get();
    surface_.pickFiles([this, context](const QStringList& paths) {
        if (!context || !fileAsset) return;
        QList<std::shared_ptr<zorvel::WANAsset>> assets;
        for (const QString& path : paths) {
            if (auto asset = fileAsset(path, false)) assets.push_back(asset);
        }
        addAssets(assets);
    });
}

void H5ComposeController::pickImagesForInlineAttachments() {
    QPointer<QObject> context = context_.get();
    surface_.pickImage([this, context](const std::optional<QString>& path) {
        if (!context || !path || !fileAsset) return;
        const auto asset = fileAsset(*path, true);
        if (!asset) return;
        // The same asset goes into the page and then into the attachment list, so the picture
        // shown and the one to be sent come from one object.
        surface_.insertImage(asset);
        addAssets({asset});
    });
}

void H5ComposeController::removeAttachment(const QString& id) {
    auto list = attachments();
    // The prefix is only counted, not compared. "abc_plan.pdf" gives the name "plan.pdf"; an id of
    // exactly four characters gives an empty name, which matches only a row whose file name is
    // empty.
    if (!list || id.size() < 4) return;
    const QString name = id.mid(4);
    for (const auto& row : list->attachments()) {
        if (row->fileName() == name) {
            // Returning at once leaves later rows of the same name in place and avoids going on
            // with a loop over rows that have just changed.
            list->RemoveAttachments({row});
            return;
        }
    }
}

void H5ComposeController::didAddFileFromWebView(const std::shared_ptr<zorvel::WANAsset>& asset) {
    if (asset) addAssets({asset});
}

// The core -------------------------------------------------------------------------------

void H5ComposeController::beforeSend() {
    // Reached from the save path with fresh cids and from the core through the listener. Before
    // the first save `lastCids_` is empty, so the list is given no cids at all.
    auto list = attachments();
    if (!list) return;
    list->UpdateInlineAttachments(lastCids_);
}

void H5ComposeController::composeDone() {
    // Set before the window closes, so that a destructor run as a result does not repeat the
    // delegate call. Closing stays last because it may end this controller; no member is used
    // after it.
    done_ = true;
    if (webCompose_) webCompose_->AddDelegate(nullptr);
    surface_.closeWindow();
}

void H5ComposeController::onAttachmentsUpdate(zorvel_gen::AttachmentType type) {
    auto list = attachments();
    if (!list) return;
    // `All` takes this branch and returns, so the inline sources are sent only for the remaining
    // types. Either way the surface gets the whole current set, not a difference.
    if (type == zorvel_gen::AttachmentType::Normal || type == zorvel_gen::AttachmentType::All) {
        QVariantList rows;
        for (const auto& row : list->attachments()) {
            rows.push_back(
                QVariantMap{{QStringLiteral("name"), row->fileName()}, {QStringLiteral("size"), row->displaySize()}});
        }
        surface_.refreshAttachments(rows);
        return;
    }
    QList<zorvel::KVMInlineImageSource> sources;
    for (const WANInlineImageSource& source : list->inlineResources())
        sources.push_back({source.cid, source.src, source.download});
    surface_.markInlineAttachments(sources);
}

H5ComposeAlert H5ComposeController::failureAlert(int32_t code, const QString& message) {
    H5ComposeAlert alert;
    alert.message = kvm::localized(message);
    // Code 2 yields message and suggestion; any other code, say 5, yields the message alone and
    // leaves `suggestion` empty.
    if (code == 2) alert.suggestion = kvm::localized(QStringLiteral("mail.compose.error.attachment.toolarge.suggest"));
    return alert;
}

void H5ComposeController::onUpdateAttachmentFailure(int32_t code, const QString& message) {
    // The log gets the code only; the message text goes to the alert.
    qCInfo(lcH5Compose) << "<H5Compose> attachment failure" << code;
    surface_.showAlert(failureAlert(code, message));
}

}  // namespace compose
