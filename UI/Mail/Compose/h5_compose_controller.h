// The calendar's compose page, without a widget: the core's web-compose
// object for one account, the page's requests and picks, the attachment
// list's news and failures, and the end of the page's save.
//
// The page's requests are answered asynchronously, so the save request
// ("saveMimeItem") first asks the page which inline pictures it still holds
// and hands them to the attachment list, and only then goes to the core
// (whose `beforeSend` then finds the list up to date). The calendar kit's
// save answers it: once the event is saved `composeDone` comes and the
// window closes; a failed save answers the page and keeps its content.
//
// Attachment failures become an alert; code 2 (the list's limit of
// 52,428,800 bytes in all, or a folder) also carries the size suggestion.
//
// GUI thread; the core's answers and `composeDone` may come on another and
// are moved to it.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "UI/Components/Zorvel/H5/kv_base_js_editor.h"
#include "bridge/presenters/wan_attachments_ui.h"
#include "bridge/web_container/wan_web_compose.h"
#include "presenters/zorvel_gen/attachments_ui.h"

namespace compose {

struct H5ComposeAlert {
    QString message;
    QString suggestion;
};

// The page's view.
class H5ComposeSurface {
public:
    virtual ~H5ComposeSurface() = default;
    // Any files, several at once; none when cancelled.
    virtual void pickFiles(std::function<void(const QStringList&)> done) = 0;
    // One picture ("jpg", "png", "gif", "bmp"); none when cancelled.
    virtual void pickImage(std::function<void(const std::optional<QString>&)> done) = 0;
    virtual void insertImage(const std::shared_ptr<zorvel::WANAsset>& asset) = 0;
    // The page's "refreshAttachments" with [{"name", "size"}].
    virtual void refreshAttachments(const QVariantList& attachments) = 0;
    virtual void markInlineAttachments(const QList<zorvel::KVMInlineImageSource>& sources) = 0;
    virtual void queryInlineImageCids(std::function<void(const QStringList&)> done) = 0;
    virtual void showAlert(const H5ComposeAlert& alert) = 0;
    virtual void closeWindow() = 0;
};

// What a page's "AppInterceptor" asks of the core's web-compose object:
// the profile with its aliases parsed (left out when they do not parse),
// signature editing, and one request whose answer text reaches `done` on
// the GUI thread.
class WebComposeRequests {
public:
    using Answer = std::function<void(const QString& text)>;
    virtual ~WebComposeRequests() = default;
    virtual QVariantMap userProfile() const = 0;
    virtual void setSignatureEditing(bool editing) = 0;
    virtual void ajaxRequest(const QString& module, const QString& method, const QString& data, Answer done) = 0;
};

// A page's requests as they go to the account's web-compose object itself:
// the mail compose page's (type 0) and, beneath its picture bookkeeping,
// the calendar page's. Without an object the page gets an empty profile and
// no answers. GUI thread.
class AccountWebComposeRequests final : public WebComposeRequests {
public:
    static constexpr int32_t kMailComposeType = 0;
    explicit AccountWebComposeRequests(std::shared_ptr<WANWebCompose> webCompose);
    ~AccountWebComposeRequests() override;

    const std::shared_ptr<WANWebCompose>& webCompose() const { return webCompose_; }
    QVariantMap userProfile() const override;
    void setSignatureEditing(bool editing) override;
    void ajaxRequest(const QString& module, const QString& method, const QString& data, Answer done) override;

private:
    std::shared_ptr<WANWebCompose> webCompose_;
    // Receives what the core hands over from other threads.
    std::unique_ptr<QObject> context_;
};

class H5ComposeController final : public WebComposeRequests {
public:
    static constexpr int32_t kCalendarComposeType = 1;
    static constexpr int64_t kAttachmentLimitBytes = 52428800;

    using FileAsset = std::function<std::shared_ptr<zorvel::WANAsset>(const QString& path, bool inlineImage)>;
    using CoreAsset = std::function<std::shared_ptr<zorvel_gen::Asset>(const std::shared_ptr<zorvel::WANAsset>&)>;
    H5ComposeController(std::shared_ptr<WANWebCompose> webCompose, H5ComposeSurface& surface);
    ~H5ComposeController() override;

    FileAsset fileAsset;
    CoreAsset coreAsset;

    const std::shared_ptr<WANWebCompose>& webCompose() const { return webCompose_; }

    // "AppInterceptor"; the save request first brings the inline pictures
    // up to date.
    QVariantMap userProfile() const override;
    static QVariantMap profileForPage(const QVariantMap& profile);
    void setSignatureEditing(bool editing) override;
    void ajaxRequest(const QString& module, const QString& method, const QString& data, Answer done) override;

    // "client".
    void pickFilesForAttachments();
    void pickImagesForInlineAttachments();
    // Removes the first attachment named by the id after its four-character
    // prefix; a shorter id or no match removes nothing.
    void removeAttachment(const QString& id);

    // From the page's editor bridge.
    void didAddFileFromWebView(const std::shared_ptr<zorvel::WANAsset>& asset);

    // From the core.
    void beforeSend();
    void composeDone();
    void onAttachmentsUpdate(zorvel_gen::AttachmentType type);
    void onUpdateAttachmentFailure(int32_t code, const QString& message);
    static H5ComposeAlert failureAlert(int32_t code, const QString& message);

    bool isDone() const { return done_; }

private:
    class Listener;
    void addAssets(const QList<std::shared_ptr<zorvel::WANAsset>>& assets);
    std::shared_ptr<WANAttachmentsUI> attachments() const;

    std::shared_ptr<WANWebCompose> webCompose_;
    AccountWebComposeRequests requests_;
    H5ComposeSurface& surface_;
    std::shared_ptr<Listener> listener_;
    QStringList lastCids_;
    bool done_ = false;
    // Receives what the core hands over from other threads.
    std::unique_ptr<QObject> context_;
};

}  // namespace compose
