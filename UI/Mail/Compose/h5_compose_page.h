// The calendar's compose page in a web view of the editors' locked profile,
// at "quenrak://pages/compose/compose_calendar.html?w=<token>", with its
// three objects in the application world: "AppInterceptor" (the core's
// web-compose object: profile, signature editing, requests), "client"
// (the pickers and removals) and "App" (the editor bridge of its
// description). The decisions are the controller's (h5_compose_controller.h);
// this is its surface.
//
// A picture pasted or dropped into the description is kept as an inline
// image of the event; a PDF pasted becomes a picture of its first page;
// files pasted or dropped from elsewhere become attachments, in order. A
// drag that starts in the page's own window is refused. No drop zone shows:
// the event's attachments are of one kind.
//
// GUI thread.
#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "UI/Mail/Compose/h5_compose_controller.h"

class QWebEngineView;

namespace compose {

class ComposeEditorPage;
class H5AppInterceptor;
class H5PageClient;
class PasteHandler;

class H5ComposePageView final : public QWidget, public H5ComposeSurface, private zorvel::KVBaseJSEditorDelegate {
    Q_OBJECT
public:
    static constexpr int kPageWidth = 960;
    static constexpr int kPageHeight = 750;

    H5ComposePageView(std::shared_ptr<WANWebCompose> webCompose, QWidget* parent = nullptr);
    ~H5ComposePageView() override;

    void load();
    H5ComposeController& controller() { return *controller_; }
    QWebEnginePage* page() const;
    zorvel::KVBaseJSEditor& jsEditor() { return *jsEditor_; }
    const QString& pageToken() const;
    // Pastes the clipboard into the page as Ctrl+V does.
    void paste();
    PasteHandler& pasteHandler() { return *paste_; }

    // The choosers and the alert; window-modal dialogs unless replaced.
    std::function<void(std::function<void(const QStringList&)>)> chooseFiles;
    std::function<void(std::function<void(const std::optional<QString>&)>)> chooseImage;
    std::function<void(const H5ComposeAlert&)> alert;

    // H5ComposeSurface
    void pickFiles(std::function<void(const QStringList&)> done) override;
    void pickImage(std::function<void(const std::optional<QString>&)> done) override;
    void insertImage(const std::shared_ptr<zorvel::WANAsset>& asset) override;
    void refreshAttachments(const QVariantList& attachments) override;
    void markInlineAttachments(const QList<zorvel::KVMInlineImageSource>& sources) override;
    void queryInlineImageCids(std::function<void(const QStringList&)> done) override;
    void showAlert(const H5ComposeAlert& alert) override;
    void closeWindow() override;

signals:
    void pageLoaded(bool ok);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void didAddFileFromWebView(const std::shared_ptr<zorvel::WANAsset>& asset, bool isBigAttachment) override;
    void watchFocusProxy();

    QWebEngineView* webView_ = nullptr;
    ComposeEditorPage* page_ = nullptr;
    zorvel::BridgePageHost* host_ = nullptr;
    std::unique_ptr<zorvel::KVBaseJSEditor> jsEditor_;
    std::unique_ptr<PasteHandler> paste_;
    QPointer<QWidget> focusProxy_;
    std::unique_ptr<H5ComposeController> controller_;
    H5AppInterceptor* interceptor_ = nullptr;
    H5PageClient* client_ = nullptr;
};

// "AppInterceptor" of the calendar page and of the mail compose page.
class H5AppInterceptor final : public zorvel::BridgeObject {
    Q_OBJECT
public:
    H5AppInterceptor(WebComposeRequests& controller, QObject* parent);
    QVariantMap callbackParameters() const override;

public slots:
    QVariantMap getUserProfile();
    void setSignatureEditing(bool editing);
    void ajaxRequestWithModuleMethodDataCallback(const QString& module, const QString& method, const QString& data,
                                                 int callback);

private:
    WebComposeRequests& controller_;
};

// "client" of the calendar page.
class H5PageClient final : public zorvel::BridgeObject {
    Q_OBJECT
public:
    H5PageClient(H5ComposeController& controller, QObject* parent);

public slots:
    void pickFilesForAttachments();
    void pickImagesForInlineAttachments();
    void removeAttachment(const QString& id);

private:
    H5ComposeController& controller_;
};

}  // namespace compose
