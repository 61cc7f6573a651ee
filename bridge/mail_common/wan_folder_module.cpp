#include "bridge/mail_common/wan_folder_module.h"

#include <atomic>

#include "bridge/foundation/border.h"
#include "bridge/foundation/deliver.h"
#include "bridge/foundation/guard.h"
#include "src/mail_common/folder/folder_module.h"
#include "src/mail_common/zorvel_gen/folder_module.h"

using bridge::guarded;
using bridge::toStd;

namespace {

// The shared end of one refresh or edit: the first of success and failure
// is delivered.
struct FolderReply {
    explicit FolderReply(QObject* receiver) : receiver(receiver) {}
    template <class Work>
    void answer(Work&& work) {
        if (answered.exchange(true)) return;
        bridge::deliver(receiver, std::forward<Work>(work));
    }
    const bridge::Receiver receiver;
    std::atomic<bool> answered{false};
};

struct Ends {
    std::function<void()> success;
    std::function<void(const std::shared_ptr<zorvel_gen::Error>&)> failure;
    std::function<void(const WANError&)> fail;
};

Ends endsOf(QObject* receiver, WANFolderModule::DoneBlock success, WANFolderModule::ErrorBlock failure) {
    auto reply = std::make_shared<FolderReply>(receiver);
    auto fail = [reply, failure](const WANError& error) {
        reply->answer([failure, error] {
            if (failure) failure(error);
        });
    };
    return {[reply, success] {
                reply->answer([success] {
                    if (success) success();
                });
            },
            [fail](const std::shared_ptr<zorvel_gen::Error>& error) {
                fail(error ? WANError::fromCore(error) : WANError(-1, QStringLiteral(""), QStringLiteral("")));
            },
            fail};
}

QList<WANFolder> folders(const std::vector<std::shared_ptr<wan::Folder>>& rows) { return WANFolder::fromCore(rows); }

std::unique_ptr<bridge::ACDItemModel> itemModelOver(const std::shared_ptr<zorvel_gen::FolderModule::FolderModel>& list) {
    if (!list) return nullptr;
    WANFolder::registerListClass();
    auto model = std::make_unique<bridge::ACDItemModel>();
    const std::shared_ptr<acd::Model> source = list;
    model->setSourceModel(source);
    return model;
}

}  // namespace

std::shared_ptr<WANFolderModule> WANFolderModule::GetInstance() {
    auto core = guarded("FolderModule.GetInstance", [] { return wan::FolderModule::GetInstance(); });
    return core ? std::make_shared<WANFolderModule>(core) : nullptr;
}

std::shared_ptr<WANICancel> WANFolderModule::refreshAllFolders(const WANAccount& account, QObject* receiver,
                                                               DoneBlock success, ErrorBlock failure) {
    Ends ends = endsOf(receiver, std::move(success), std::move(failure));
    std::shared_ptr<zorvel_gen::ICancel> handle;
    bridge::guardedAsync("FolderModule.refreshAllFolders",
                         [&] { handle = bridge::need(core_)->refreshAllFolders(account.toCore(), ends.success, ends.failure); },
                         ends.fail);
    return WANICancel::fromCore(handle);
}

void WANFolderModule::refreshFoldersForBizType(const WANAccount& account, const QString& bizType, QObject* receiver,
                                               DoneBlock success, ErrorBlock failure) {
    Ends ends = endsOf(receiver, std::move(success), std::move(failure));
    bridge::guardedAsync("FolderModule.refreshFoldersForBizType",
                         [&] { bridge::need(core_)->refreshFoldersForBizType(account.toCore(), toStd(bizType), ends.success, ends.failure); },
                         ends.fail);
}

void WANFolderModule::createFolder(const WANAccount& account, const QString& name, qint64 folderType,
                                   const WANFolder& parent, QObject* receiver, DoneBlock success, ErrorBlock failure) {
    Ends ends = endsOf(receiver, std::move(success), std::move(failure));
    bridge::guardedAsync("FolderModule.createFolder",
                         [&] {
                             bridge::need(core_)->createFolder(account.toCore(), toStd(name), folderType, parent.toCore(),
                                                 ends.success, ends.failure);
                         },
                         ends.fail);
}

void WANFolderModule::renameFolder(const WANAccount& account, const WANFolder& folder, const QString& name,
                                   QObject* receiver, DoneBlock success, ErrorBlock failure) {
    Ends ends = endsOf(receiver, std::move(success), std::move(failure));
    bridge::guardedAsync(
        "FolderModule.renameFolder",
        [&] { bridge::need(core_)->renameFolder(account.toCore(), folder.toCore(), toStd(name), ends.success, ends.failure); },
        ends.fail);
}

void WANFolderModule::deleteFolder(const WANAccount& account, const WANFolder& folder, QObject* receiver,
                                   DoneBlock success, ErrorBlock failure) {
    Ends ends = endsOf(receiver, std::move(success), std::move(failure));
    bridge::guardedAsync("FolderModule.deleteFolder",
                         [&] { bridge::need(core_)->deleteFolder(account.toCore(), folder.toCore(), ends.success, ends.failure); },
                         ends.fail);
}

WANFolder WANFolderModule::getFolderWithType(const WANAccount& account, qint32 folderType) {
    return guarded("FolderModule.getFolderWithType",
                   [&] { return WANFolder(bridge::need(core_)->getFolderWithType(account.toCore(), folderType)); });
}

std::unique_ptr<bridge::ACDItemModel> WANFolderModule::mailFolderModel(const WANAccount& account) {
    return itemModelOver(guarded("FolderModule.mailFolderModel", [&] { return bridge::need(core_)->mailFolderModel(account.toCore()); }));
}
std::unique_ptr<bridge::ACDItemModel> WANFolderModule::calendarFolderModel(const WANAccount& account) {
    return itemModelOver(
        guarded("FolderModule.calendarFolderModel", [&] { return bridge::need(core_)->calendarFolderModel(account.toCore()); }));
}
std::unique_ptr<bridge::ACDItemModel> WANFolderModule::contactFolderModel(const WANAccount& account) {
    return itemModelOver(
        guarded("FolderModule.contactFolderModel", [&] { return bridge::need(core_)->contactFolderModel(account.toCore()); }));
}

QList<WANFolder> WANFolderModule::mailFolders(const WANAccount& account) {
    return guarded("FolderModule.mailFolders", [&] {
        auto found = bridge::need(core_)->mailFolders(account.toCore());
        return folders(std::vector<std::shared_ptr<wan::Folder>>(found.begin(), found.end()));
    });
}
QList<WANFolder> WANFolderModule::contactFolders(const WANAccount& account) {
    return guarded("FolderModule.contactFolders", [&] { return folders(bridge::need(core_)->contactFolders(account.toCore())); });
}
QList<WANFolder> WANFolderModule::calendarFolders(const WANAccount& account) {
    return guarded("FolderModule.calendarFolders", [&] { return folders(bridge::need(core_)->calendarFolders(account.toCore())); });
}
WANFolder WANFolderModule::readFolder(const WANAccount& account, const QString& folderId) {
    return guarded("FolderModule.readFolder", [&] { return WANFolder(bridge::need(core_)->readFolder(account.toCore(), toStd(folderId))); });
}
QList<WANFolder> WANFolderModule::foldersWithType(const WANAccount& account, qint32 folderType) {
    return guarded("FolderModule.foldersWithType",
                   [&] { return folders(bridge::need(core_)->foldersWithType(account.toCore(), folderType)); });
}
QList<WANFolder> WANFolderModule::foldersWithTypes(const WANAccount& account, const QList<qint32>& folderTypes) {
    return guarded("FolderModule.foldersWithTypes", [&] {
        return folders(bridge::need(core_)->foldersWithTypes(account.toCore(), std::vector<int32_t>(folderTypes.begin(), folderTypes.end())));
    });
}
QList<WANFolder> WANFolderModule::foldersWithFolderIds(const WANAccount& account, const QStringList& folderIds) {
    return guarded("FolderModule.foldersWithFolderIds", [&] {
        return folders(bridge::need(core_)->foldersWithFolderIds(account.toCore(), bridge::toStdStrings(folderIds)));
    });
}
WANFolder WANFolderModule::folderWithFolderIdAndType(const WANAccount& account, const QString& folderId, qint32 type) {
    return guarded("FolderModule.folderWithFolderIdAndType",
                   [&] { return WANFolder(bridge::need(core_)->folderWithFolderIdAndType(account.toCore(), toStd(folderId), type)); });
}
WANFolder WANFolderModule::folderWithFolderRid(const WANAccount& account, qint64 folderRid) {
    return guarded("FolderModule.folderWithFolderRid",
                   [&] { return WANFolder(bridge::need(core_)->folderWithFolderRid(account.toCore(), folderRid)); });
}
void WANFolderModule::changeFolderOrder(const WANAccount& account, const WANFolder& folder, const QString& nextFolderId,
                                        const QString& newParentId) {
    bridge::guardedVoid("FolderModule.changeFolderOrder", [&] {
        bridge::need(core_)->changeFolderOrder(account.toCore(), folder.toCore(), toStd(nextFolderId), toStd(newParentId));
    });
}
void WANFolderModule::updateLastVisitDate(const WANAccount& account, const WANFolder& folder, qint64 date) {
    bridge::guardedVoid("FolderModule.updateLastVisitDate",
                        [&] { bridge::need(core_)->updateLastVisitDate(account.toCore(), folder.toCore(), date); });
}
