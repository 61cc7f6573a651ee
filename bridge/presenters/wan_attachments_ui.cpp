/*
 * Starts an attachment row's download, handing core errors and throws to one failure callback, and
 * turns the row's local URL into a plain file path.
 */
#include "bridge/presenters/wan_attachments_ui.h"

#include <QUrl>

#include "bridge/foundation/border.h"
#include "bridge/foundation/guard.h"

// The forwarders that follow the rules are generated (wan_attachments_ui_ops.cpp,
// from wan_attachments_ui.proxy.json); here are a row's download and its
// file's path.

using bridge::guardedAsync;
using bridge::need;

void WANAttachmentViewModel::download(DownloadSuccess success, DownloadFailure failure,
                                      std::shared_ptr<zorvel_gen::ProgressCallback> progress) const {
    // Shared because both the core's error callback and the guard's throw handler need it; moving
    // it into one would leave the other empty.
    auto fail = std::make_shared<DownloadFailure>(std::move(failure));
    guardedAsync(
        "download:failure:progress:",
        [&] {
            need(core_)->download(
                [success = std::move(success)] {
                    if (success) success();
                },
                [fail](const std::shared_ptr<zorvel_gen::Error>& error) {
                    if (*fail) (*fail)(WANError::fromCore(error));
                },
                progress);
        },
        [&](const WANError& error) {
            if (*fail) (*fail)(error);
        });
}

QString WANAttachmentViewModel::fullPath() const {
    const QString url = localUrl();
    if (url.isEmpty()) return QString();
    const QUrl parsed(url);
    if (!parsed.isValid()) return QString();
    return parsed.path(QUrl::FullyDecoded);
}

