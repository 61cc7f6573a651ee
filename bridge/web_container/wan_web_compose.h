// `WANWebCompose`: the Qt face of the core object behind one compose page
// (our mail compose page, or the calendar's), made anew for every page:
// its attachment lists, signature editing, the account's profile and the
// page's requests, each answered once through the page's
// `WANAjaxCallback`. The compose window is its delegate.
//
// Calls run the core on the caller's thread (the GUI thread) and never
// change threads. A throw in the core is logged and gives the empty value;
// a null object answers empty values.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtGlobal>
#include <memory>

#include "bridge/presenters/wan_attachments_ui.h"
#include "bridge/web_container/wan_web_callbacks.h"

namespace zorvel_gen {
class WebCompose;
}

class WANWebCompose {
public:
    explicit WANWebCompose(std::shared_ptr<zorvel_gen::WebCompose> core) : core_(std::move(core)) {}
    static const QStringList& operationNames();

    // A new object, and so a new proxy, on every call: fresh attachment
    // lists for the signed-in account of `email` (none without one, and
    // every request answered as refused). `type` narrowed to 32 bits: 0 the
    // mail compose page, 1 the calendar's.
    static std::shared_ptr<WANWebCompose> GetWebCompose(const QString& email, qint64 type);
    // The one proxy of a core object while it is held; null for null.
    static std::shared_ptr<WANWebCompose> fromCore(std::shared_ptr<zorvel_gen::WebCompose> core);
    const std::shared_ptr<zorvel_gen::WebCompose>& toCore() const { return core_; }

    // Null lets the delegate go.
    void AddDelegate(const std::shared_ptr<WANWebComposeDelegate>& delegate);
    // Null without an account.
    std::shared_ptr<WANAttachmentsUI> attachmentManager();
    // Null until signature editing was first switched on.
    std::shared_ptr<WANAttachmentsUI> signatureAttachmentManager();
    bool isSignatureEditing();
    void setSignatureEditing(bool editing);
    // Texts by key ("aliases" a JSON array text).
    QVariantMap GetUserProfile();
    void AjaxRequest(const QString& module, const QString& method, const QString& data,
                     const std::shared_ptr<WANAjaxCallback>& callback);

private:
    const std::shared_ptr<zorvel_gen::WebCompose> core_;
};
