// `WANFolderListPresenter`: the Qt face of the folder sidebar's presenter
// (its live folder list, collapsed folders and groups, display type), held
// by the screens that share it over one core presenter. Calls run on the
// caller's thread; a throw in the core is logged and gives the empty value.
// The screen object given to `CreateInstance` is the core's callback object
// (`zorvel_gen::FolderListInterface`); the presenter keeps it for its life.
// (It has one implementer, its screen: no Qt protocol stands between it
// and the core.)
#pragma once

#include <QtGlobal>
#include <memory>

#include "presenters/zorvel_gen/folder_list.h"

class WANAccount;
class WANFolder;

class WANFolderListPresenter {
public:
    explicit WANFolderListPresenter(std::shared_ptr<zorvel_gen::FolderListPresenter> core) : core_(std::move(core)) {}

    // A presenter of `account`'s folders (null when the core makes none);
    // `ui` may be null (no callbacks): the mail page hands in none, as its
    // sidebar does nothing on `ShowLoading`, `HideLoading` or
    // `AccountChanged`.
    static std::shared_ptr<WANFolderListPresenter> CreateInstance(const WANAccount& account,
                                                                  std::shared_ptr<zorvel_gen::FolderListInterface> ui);
    // Null for a null core presenter.
    static std::shared_ptr<WANFolderListPresenter> fromCore(std::shared_ptr<zorvel_gen::FolderListPresenter> core);

    const std::shared_ptr<zorvel_gen::FolderListPresenter>& toCore() const { return core_; }

    void changeAccount(const WANAccount& account);
    // The presenter's live list (null without one).
    std::shared_ptr<acd::ProxyModel> proxyModel();
    // A null folder is neither shown nor collapsed.
    bool isShown(const WANFolder& folder);
    bool isCollapsed(const WANFolder& folder);
    bool isGroupCollapsed(qint64 group);
    void updateFolderCollapsedStatus(const WANFolder& folder, bool isCollapsed);
    void updateGroupCollapsedStatus(qint64 group, bool isCollapsed);
    void calculateFolderOrder();
    void switchDisplayType(qint64 displayType);

private:
    const std::shared_ptr<zorvel_gen::FolderListPresenter> core_;
};
