/*
 * Forwards the folder sidebar's calls to one core presenter and turns failures into empty answers.
 * The instance methods run inside a guard, where `need` stops a null core presenter, so a proxy
 * over none answers as if the core had thrown. The lambdas can capture by reference because the
 * guard runs them before it returns.
 */
#include "bridge/presenters/wan_folder_list_presenter.h"

#include "account.h"
#include "bridge/foundation/guard.h"
#include "bridge/records/wan_account.h"
#include "bridge/records/wan_folder.h"
#include "folder.h"

using bridge::guarded;
using bridge::guardedVoid;
using bridge::need;

// A throw leaves a null core pointer, which `fromCore` passes on as null, so the caller sees the
// same result as when the core makes no presenter.
std::shared_ptr<WANFolderListPresenter> WANFolderListPresenter::CreateInstance(
    const WANAccount& account, std::shared_ptr<zorvel_gen::FolderListInterface> ui) {
    return fromCore(guarded("FolderListPresenter::CreateInstance", [&] {
        return zorvel_gen::FolderListPresenter::CreateInstance(account.toCore(), ui);
    }));
}

// Each call makes a new proxy, so two proxies of one core presenter share its state but differ as
// pointers.
std::shared_ptr<WANFolderListPresenter> WANFolderListPresenter::fromCore(
    std::shared_ptr<zorvel_gen::FolderListPresenter> core) {
    if (!core) return nullptr;
    return std::make_shared<WANFolderListPresenter>(std::move(core));
}

void WANFolderListPresenter::changeAccount(const WANAccount& account) {
    guardedVoid("changeAccount:", [&] { need(core_)->changeAccount(account.toCore()); });
}

std::shared_ptr<acd::ProxyModel> WANFolderListPresenter::proxyModel() {
    return guarded("proxyModel", [&] { return need(core_)->proxyModel(); });
}

// The core reads the folder's row: a null folder stops here.
bool WANFolderListPresenter::isShown(const WANFolder& folder) {
    return guarded("isShown:", [&] {
        need(folder.toCore());
        return need(core_)->isShown(folder.toCore());
    });
}

bool WANFolderListPresenter::isCollapsed(const WANFolder& folder) {
    return guarded("isCollapsed:", [&] {
        // Stops a null folder inside the guard, which then answers false; false can therefore mean
        // expanded or no folder.
        need(folder.toCore());
        return need(core_)->isCollapsed(folder.toCore());
    });
}

bool WANFolderListPresenter::isGroupCollapsed(qint64 group) {
    // Only the low 32 bits reach the core: group 4294967297 would arrive as group 1.
    return guarded("isGroupCollapsed:", [&] { return need(core_)->isGroupCollapsed(static_cast<int32_t>(group)); });
}

void WANFolderListPresenter::updateFolderCollapsedStatus(const WANFolder& folder, bool isCollapsed) {
    guardedVoid("updateFolderCollapsedStatus:isCollapsed:", [&] {
        // A null folder ends the call here, before the core's collapsed state is touched.
        need(folder.toCore());
        need(core_)->updateFolderCollapsedStatus(folder.toCore(), isCollapsed);
    });
}

void WANFolderListPresenter::updateGroupCollapsedStatus(qint64 group, bool isCollapsed) {
    guardedVoid("updateGroupCollapsedStatus:isCollapsed:",
                [&] { need(core_)->updateGroupCollapsedStatus(static_cast<int32_t>(group), isCollapsed); });
}

void WANFolderListPresenter::calculateFolderOrder() {
    guardedVoid("calculateFolderOrder", [&] { need(core_)->calculateFolderOrder(); });
}

void WANFolderListPresenter::switchDisplayType(qint64 displayType) {
    guardedVoid("switchDisplayType:", [&] { need(core_)->switchDisplayType(static_cast<int32_t>(displayType)); });
}
