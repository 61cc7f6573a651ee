// The generated interfaces of the mail sidebar: `FolderListPresenter`, the
// presenter the screen drives, and `FolderListInterface`, the screen's
// callback object. Slot order is the order below.
//
// The screen calls the presenter on "main"; the list model it hands out
// notifies on "main", and `AccountChanged` arrives there too, posted after
// `changeAccount` returned.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace acd {
class ProxyModel;
}

namespace wan {
class Account;
class Folder;
}  // namespace wan

namespace zorvel_gen {

class FolderListInterface {
public:
    virtual ~FolderListInterface() = default;

    virtual void ShowLoading(const std::string& text) = 0;
    virtual void HideLoading() = 0;
    virtual void AccountChanged() = 0;
};

class FolderListPresenter {
public:
    virtual ~FolderListPresenter() = default;

    // A new presenter for the account's sidebar; nothing is read from the
    // database until `proxyModel` is asked for. Null without an account.
    static std::shared_ptr<FolderListPresenter> CreateInstance(const std::shared_ptr<wan::Account>& account,
                                                               const std::shared_ptr<FolderListInterface>& ui);

    virtual void changeAccount(const std::shared_ptr<wan::Account>& account) = 0;
    virtual std::shared_ptr<acd::ProxyModel> proxyModel() = 0;
    // The two tree questions need the model built: ask after `proxyModel`.
    virtual bool isShown(const std::shared_ptr<wan::Folder>& folder) = 0;
    virtual bool isCollapsed(const std::shared_ptr<wan::Folder>& folder) = 0;
    virtual bool isGroupCollapsed(int32_t group) = 0;
    virtual void updateFolderCollapsedStatus(const std::shared_ptr<wan::Folder>& folder, bool isCollapsed) = 0;
    virtual void updateGroupCollapsedStatus(int32_t group, bool isCollapsed) = 0;
    virtual void calculateFolderOrder() = 0;
    virtual void switchDisplayType(int32_t displayType) = 0;
};

}  // namespace zorvel_gen
