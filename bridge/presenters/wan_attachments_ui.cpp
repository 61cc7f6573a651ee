#include "bridge/presenters/wan_attachments_ui.h"

#include <QUrl>
#include <mutex>
#include <unordered_map>

#include "account.h"
#include "attachment.h"
#include "big_attachment.h"
#include "bridge/foundation/border.h"
#include "bridge/foundation/guard.h"
#include "bridge/records/wan_account.h"

// The forwarders that follow the rules are generated (wan_attachments_ui_ops.cpp,
// from wan_attachments_ui.proxy.json); here are the one proxy of each row and
// list, a row's download and its file's path.

using bridge::guarded;
using bridge::guardedAsync;
using bridge::guardedVoid;
using bridge::need;
using bridge::toQString;
using bridge::toStd;

namespace {

// One proxy per core object while the proxy lives. The proxy holds its
// core object, so an entry whose proxy lives names the same object; the
// entries of proxies gone are dropped as the book grows.
template <class Proxy, class Core>
class ProxyBook {
public:
    std::shared_ptr<Proxy> proxyOf(std::shared_ptr<Core> core) {
        if (!core) return nullptr;
        std::lock_guard<std::mutex> lock(mutex_);
        const Core* key = core.get();
        if (auto found = held_.find(key); found != held_.end()) {
            if (auto proxy = found->second.lock(); proxy && proxy->toCore() == core) return proxy;
        }
        auto proxy = std::make_shared<Proxy>(std::move(core));
        held_[key] = proxy;
        if (held_.size() > 2 * swept_ + 64) {
            std::erase_if(held_, [](const auto& entry) { return entry.second.expired(); });
            swept_ = held_.size();
        }
        return proxy;
    }

private:
    std::mutex mutex_;
    std::unordered_map<const Core*, std::weak_ptr<Proxy>> held_;
    size_t swept_ = 0;
};

ProxyBook<WANAttachmentViewModel, zorvel_gen::AttachmentViewModel>& rowBook() {
    static ProxyBook<WANAttachmentViewModel, zorvel_gen::AttachmentViewModel> book;
    return book;
}

ProxyBook<WANAttachmentsUI, zorvel_gen::AttachmentsUI>& listBook() {
    static ProxyBook<WANAttachmentsUI, zorvel_gen::AttachmentsUI> book;
    return book;
}

}  // namespace

// ---------------------------------------------------------------- row

std::shared_ptr<WANAttachmentViewModel> WANAttachmentViewModel::fromCore(
    std::shared_ptr<zorvel_gen::AttachmentViewModel> core) {
    return rowBook().proxyOf(std::move(core));
}

QList<WANAttachmentViewModelPtr> WANAttachmentViewModel::fromCore(const zorvel_gen::AttachmentViewModels& rows) {
    QList<WANAttachmentViewModelPtr> out;
    out.reserve(static_cast<qsizetype>(rows.size()));
    for (const auto& row : rows) {
        if (auto proxy = fromCore(row)) out.push_back(std::move(proxy));
    }
    return out;
}

void WANAttachmentViewModel::download(DownloadSuccess success, DownloadFailure failure,
                                      std::shared_ptr<zorvel_gen::ProgressCallback> progress) const {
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

// ---------------------------------------------------------------- list

std::shared_ptr<WANAttachmentsUI> WANAttachmentsUI::fromCore(std::shared_ptr<zorvel_gen::AttachmentsUI> core) {
    return listBook().proxyOf(std::move(core));
}
