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

std::vector<std::shared_ptr<zorvel_gen::Asset>> coreAssets(const QList<std::shared_ptr<zorvel_gen::Asset>>& assets) {
    std::vector<std::shared_ptr<zorvel_gen::Asset>> out;
    out.reserve(assets.size());
    for (const auto& asset : assets) {
        if (asset) out.push_back(asset);
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------- inline image source

QString WANInlineImageSource::description() const {
    return QStringLiteral("<WANInlineImageSource %1 cid:%2 src:%3 download:%4>")
        .arg(QStringLiteral("0x%1").arg(reinterpret_cast<quintptr>(this), 0, 16), cid, src)
        .arg(download ? 1 : 0);
}

zorvel_gen::InlineImageSource WANInlineImageSource::toCore() const {
    return {toStd(cid), toStd(src), download};
}

WANInlineImageSource WANInlineImageSource::fromCore(const zorvel_gen::InlineImageSource& source) {
    return {toQString(source.cid), toQString(source.src), source.download};
}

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

QString WANAttachmentViewModel::GenerateCIDFromURL(const QString& url) {
    return guarded("GenerateCIDFromURL:",
                   [&] { return toQString(zorvel_gen::AttachmentViewModel::GenerateCIDFromURL(toStd(url))); });
}

qint32 WANAttachmentViewModel::modelId() const {
    return guarded("modelId", [&] { return need(core_)->modelId(); });
}

QString WANAttachmentViewModel::localUrl() const {
    return guarded("localUrl", [&] { return toQString(need(core_)->localUrl()); });
}

QString WANAttachmentViewModel::thumbnailUrl() const {
    return guarded("thumbnailUrl", [&] { return toQString(need(core_)->thumbnailUrl()); });
}

WANAttachment WANAttachmentViewModel::dataModel() const {
    return guarded("dataModel", [&] { return WANAttachment(need(core_)->dataModel()); });
}

WANBigAttachment WANAttachmentViewModel::bigDataModel() const {
    return guarded("bigDataModel", [&] { return WANBigAttachment(need(core_)->bigDataModel()); });
}

QString WANAttachmentViewModel::hostItemId() const {
    return guarded("hostItemId", [&] { return toQString(need(core_)->hostItemId()); });
}

QString WANAttachmentViewModel::contentId() const {
    return guarded("contentId", [&] { return toQString(need(core_)->contentId()); });
}

QString WANAttachmentViewModel::fileName() const {
    return guarded("fileName", [&] { return toQString(need(core_)->fileName()); });
}

QString WANAttachmentViewModel::extension() const {
    return guarded("extension", [&] { return toQString(need(core_)->extension()); });
}

QString WANAttachmentViewModel::displaySize() const {
    return guarded("displaySize", [&] { return toQString(need(core_)->displaySize()); });
}

bool WANAttachmentViewModel::isLocalExist() const {
    return guarded("isLocalExist", [&] { return need(core_)->isLocalExist(); });
}

bool WANAttachmentViewModel::isBigAttachment() const {
    return guarded("isBigAttachment", [&] { return need(core_)->isBigAttachment(); });
}

bool WANAttachmentViewModel::isBigAttachmentCompleted() const {
    return guarded("isBigAttachmentCompleted", [&] { return need(core_)->isBigAttachmentCompleted(); });
}

void WANAttachmentViewModel::restartBigAttachmentUpload() const {
    guardedVoid("restartBigAttachmentUpload", [&] { need(core_)->restartBigAttachmentUpload(); });
}

void WANAttachmentViewModel::pauseBigAttachmentUpload() const {
    guardedVoid("pauseBigAttachmentUpload", [&] { need(core_)->pauseBigAttachmentUpload(); });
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

std::shared_ptr<WANAttachmentsUI> WANAttachmentsUI::CreateInstance(const WANAccount& account) {
    return fromCore(guarded("AttachmentsUI::CreateInstance",
                            [&] { return zorvel_gen::AttachmentsUI::CreateInstance(account.toCore()); }));
}

std::shared_ptr<WANAttachmentsUI> WANAttachmentsUI::fromCore(std::shared_ptr<zorvel_gen::AttachmentsUI> core) {
    return listBook().proxyOf(std::move(core));
}

void WANAttachmentsUI::LoadAttachments(qint64 parentId, qint32 parentType, const QString& parentBizId, qint64 type) {
    guardedVoid("LoadAttachments:parentType:parentBizId:type:", [&] {
        need(core_)->LoadAttachments(parentId, parentType, toStd(parentBizId),
                                     static_cast<zorvel_gen::AttachmentType>(static_cast<int32_t>(type)));
    });
}

void WANAttachmentsUI::AddAssetsAsAttachment(const QList<std::shared_ptr<zorvel_gen::Asset>>& assets) {
    guardedVoid("AddAssetsAsAttachment:", [&] { need(core_)->AddAssetsAsAttachment(coreAssets(assets)); });
}

qint64 WANAttachmentsUI::getAttachmentSize() {
    return guarded("getAttachmentSize", [&] { return need(core_)->getAttachmentSize(); });
}

void WANAttachmentsUI::AddAssetsAsBigAttachment(const QList<std::shared_ptr<zorvel_gen::Asset>>& assets) {
    guardedVoid("AddAssetsAsBigAttachment:", [&] { need(core_)->AddAssetsAsBigAttachment(coreAssets(assets)); });
}

void WANAttachmentsUI::AddInlineAttachment(const WANAttachment& attachment, const QString& mailId) {
    guardedVoid("AddInlineAttachment:mailId:",
                [&] { need(core_)->AddInlineAttachment(attachment.toCore(), toStd(mailId)); });
}

void WANAttachmentsUI::RemoveAttachments(const Rows& rows) {
    guardedVoid("RemoveAttachments:", [&] {
        zorvel_gen::AttachmentViewModels core;
        core.reserve(static_cast<size_t>(rows.size()));
        for (const auto& row : rows) {
            if (row && row->toCore()) core.push_back(row->toCore());
        }
        need(core_)->RemoveAttachments(core);
    });
}

void WANAttachmentsUI::UpdateInlineAttachments(const QStringList& contentIds) {
    guardedVoid("UpdateInlineAttachments:", [&] {
        std::vector<std::string> ids;
        ids.reserve(static_cast<size_t>(contentIds.size()));
        for (const QString& id : contentIds) ids.push_back(toStd(id));
        need(core_)->UpdateInlineAttachments(ids);
    });
}

QList<WANAttachment> WANAttachmentsUI::GenerateDataModel() {
    return guarded("GenerateDataModel", [&] {
        QList<WANAttachment> out;
        for (auto& row : need(core_)->GenerateDataModel()) {
            if (row) out.push_back(WANAttachment(std::move(row)));
        }
        return out;
    });
}

QList<WANBigAttachment> WANAttachmentsUI::GenerateBigAttachmentDataModel() {
    return guarded("GenerateBigAttachmentDataModel", [&] {
        QList<WANBigAttachment> out;
        for (auto& row : need(core_)->GenerateBigAttachmentDataModel()) {
            if (row) out.push_back(WANBigAttachment(std::move(row)));
        }
        return out;
    });
}

void WANAttachmentsUI::Discard() {
    guardedVoid("Discard", [&] { need(core_)->Discard(); });
}

void WANAttachmentsUI::AddInterface(std::shared_ptr<zorvel_gen::AttachmentsInterface> ui) {
    guardedVoid("AddInterface:", [&] { need(core_)->AddInterface(ui); });
}

bool WANAttachmentsUI::hasChanged() {
    return guarded("hasChanged", [&] { return need(core_)->hasChanged(); });
}

qint64 WANAttachmentsUI::totalByteSize() {
    return guarded("totalByteSize", [&] { return need(core_)->totalByteSize(); });
}

QList<WANInlineImageSource> WANAttachmentsUI::inlineResources() {
    return guarded("inlineResources", [&] {
        QList<WANInlineImageSource> out;
        for (const auto& source : need(core_)->inlineResources()) out.push_back(WANInlineImageSource::fromCore(source));
        return out;
    });
}

WANAttachmentsUI::Rows WANAttachmentsUI::inlineAttachments() {
    return guarded("inlineAttachments", [&] { return WANAttachmentViewModel::fromCore(need(core_)->inlineAttachments()); });
}

WANAttachmentsUI::Rows WANAttachmentsUI::attachments() {
    return guarded("attachments", [&] { return WANAttachmentViewModel::fromCore(need(core_)->attachments()); });
}

WANAttachmentsUI::Rows WANAttachmentsUI::bigAttachments() {
    return guarded("bigAttachments", [&] { return WANAttachmentViewModel::fromCore(need(core_)->bigAttachments()); });
}

WANAttachmentsUI::Rows WANAttachmentsUI::attachmentsIncludeBigAttachment() {
    return guarded("attachmentsIncludeBigAttachment",
                   [&] { return WANAttachmentViewModel::fromCore(need(core_)->attachmentsIncludeBigAttachment()); });
}

void WANAttachmentsUI::SetAsCalendarMode(bool calendarMode) {
    guardedVoid("SetAsCalendarMode:", [&] { need(core_)->SetAsCalendarMode(calendarMode); });
}
