// `wan::FolderListPresenter`: the mail sidebar of one account as one live,
// grouped, sorted and filtered list. Four live lists of the account's
// database — favourite folders, favourite tags, the mail folders (through
// their tree, which knows what is collapsed) and the tags — are joined
// into one composite and shown through a filter-sort proxy in four groups:
// 0 favourites, 1 folders, 2 tags, 3 the folders of other mailboxes ("pop").
// Within a group rows sort by a text key (group digit, then a 9-digit
// order). Collapsed groups are kept per account in the SDK preferences;
// collapsed folders in the Folder rows, which the lists read back through
// the database's change notices.
//
// Threads: the screen calls on "main"; the lists have no delivery thread of
// their own, so their changes — and every call of the group, key and filter
// functions — come on "main" too. The collapse and order writes run on the
// database's write queue, posted without a completion. The installed
// functions hold the presenter weakly and fall back to group 0, an empty
// key and "shown" once it is gone. No lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "acd/filter_sort_proxy_model.h"
#include "acd/filter_sort_sql_model.h"
#include "presenters/zorvel_gen/folder_list.h"

namespace acd {
class CompositeModel;
}

namespace gem {
class Context;
}

namespace wan {

class Folder;
class FolderTree;
class Tag;

class FolderListPresenter final : public zorvel_gen::FolderListPresenter,
                                  public std::enable_shared_from_this<FolderListPresenter> {
public:
    enum Group : int32_t { kGroupFavorite = 0, kGroupFolder = 1, kGroupTag = 2, kGroupOther = 3 };
    static constexpr int32_t kGroupCount = 4;
    enum DisplayType : int32_t { kDisplayFull = 0, kDisplayCompact = 1 };

    // The item kinds the four lists put on their rows.
    static constexpr const char* kKindFavoriteFolder = "FavoriteFolder";
    static constexpr const char* kKindFavoriteTag = "FavoriteTag";
    static constexpr const char* kKindFolder = "Folder";
    static constexpr const char* kKindTag = "Tag";

    using FolderModel = acd::FilterSortSQLModel<Folder, Folder>;
    using TagModel = acd::FilterSortSQLModel<Tag, Tag>;

    FolderListPresenter(std::shared_ptr<Account> account, std::shared_ptr<zorvel_gen::FolderListInterface> ui);

    // The preference key of a group's collapse state for an address.
    static std::string GroupPreferenceKey(const std::string& email, int32_t group);

    void changeAccount(const std::shared_ptr<Account>& account) override;
    std::shared_ptr<acd::ProxyModel> proxyModel() override;
    bool isShown(const std::shared_ptr<Folder>& folder) override;
    bool isCollapsed(const std::shared_ptr<Folder>& folder) override;
    bool isGroupCollapsed(int32_t group) override;
    void updateFolderCollapsedStatus(const std::shared_ptr<Folder>& folder, bool isCollapsed) override;
    void updateGroupCollapsedStatus(int32_t group, bool isCollapsed) override;
    void calculateFolderOrder() override;
    void switchDisplayType(int32_t displayType) override;

    // The row's group and its order within the group (what the proxy is
    // given), for an item of the merged list.
    static int32_t GroupOf(const acd::ACDVariant& item);
    static std::string SortKeyOf(const acd::ACDVariant& item);

private:
    void loadGroupStates();
    std::shared_ptr<gem::Context> database() const;
    bool protocolHasFavorites() const;
    bool shows(const acd::ACDVariant& item) const;
    bool groupCollapsed(int32_t group) const;
    void buildFavorites(const std::shared_ptr<gem::Context>& database);
    void buildFolderTree(const std::shared_ptr<gem::Context>& database);
    void buildTags(const std::shared_ptr<gem::Context>& database);
    void buildProxy();

    std::shared_ptr<zorvel_gen::FolderListInterface> ui_;
    std::shared_ptr<Account> account_;
    std::shared_ptr<FolderModel> favoriteFolderModel_;
    std::shared_ptr<TagModel> favoriteTagModel_;
    std::unordered_map<int32_t, bool> groupCollapsedStatus_;
    std::shared_ptr<FolderModel> folderModel_;
    std::shared_ptr<FolderTree> folderTree_;
    std::shared_ptr<TagModel> tagModel_;
    std::shared_ptr<acd::CompositeModel> compositeModel_;
    std::shared_ptr<acd::FilterSortProxyModel> proxyModel_;
    acd::FilterSortProxyModel::FilterFunc filterFunc_;
    acd::FilterSortProxyModel::GroupFunc groupFunc_;
    int32_t displayType_ = kDisplayFull;
};

}  // namespace wan
