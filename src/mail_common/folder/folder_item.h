// `wan::FolderItem`: the view object of one Folder row of the signed-in
// user's database. It answers the folder's properties from its row, starts
// the folder's sync and load-more through the sync dispatcher, re-reads its
// row afterwards, and starts the delete, sub-folder creation and rename tasks.
//
// Items are made by the live folder lists (through `FolderItemBuilder`), by
// the folder cache over a row, and by `AddSubFolder` for a folder that does
// not exist yet (no row until its creation succeeds; the getters then answer
// empty values).
//
// Threads: callers use one item from one thread at a time; the row, which a
// refresh replaces on "main", is swapped under a small lock. Asynchronous continuations hold the item weakly: once it is gone they
// change nothing, but the caller's callback is still answered. Every
// callback is answered exactly once (the operations that cannot run, such
// as `MoveTo` or `Sync` of a local folder, fail at once).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "acd/model_builder_ex.h"
#include "acd/values/iacd_kv.h"
#include "folder.h"
#include "src/mail_common/zorvel_gen/folder_item.h"

namespace wan {

class Account;
class User;

class FolderItem final : public zorvel_gen::FolderItem,
                         public std::enable_shared_from_this<FolderItem>,
                         public acd::IACDKV {
public:
    using Callback = std::shared_ptr<zorvel_gen::BaseErrorCallback>;

    // The code of the failures the item reports itself (an operation that
    // cannot run), with domain "ZorvelSDKCommon".
    static constexpr int64_t kUnsupportedErrorCode = -1;

    // Row-to-item builder of the live folder lists.
    class FolderItemBuilder final : public acd::ModelBuilderEx {
    public:
        FolderItemBuilder(std::shared_ptr<zorvel_gen::User> user, bool favorite);
        std::shared_ptr<acd::IACDKV> build(const std::shared_ptr<acd::IACDKV>& row,
                                           const std::shared_ptr<gem::ReadConnection>& connection) override;

    private:
        const std::shared_ptr<zorvel_gen::User> user_;
        const bool favorite_;
    };

    FolderItem(std::shared_ptr<zorvel_gen::User> user, std::shared_ptr<Folder> row, bool favorite);
    // An item of a folder still to be created under `parent` (`Create`).
    FolderItem(std::shared_ptr<zorvel_gen::User> user, std::shared_ptr<Folder> parent, std::string newFolderName);
    ~FolderItem() override;

    // zorvel_gen::FolderItem
    std::shared_ptr<zorvel_gen::User> user() override;
    std::string entry_id() override;
    std::string folder_id() override;
    int32_t folder_type() override;
    std::string folder_path() override;
    std::string group_name() override;
    int32_t level() override;
    int64_t order() override;
    bool should_push() override;
    void set_should_push(bool value) override;
    bool is_local() override;
    bool is_system() override;
    bool is_pop() override;
    bool is_favorite() override;
    int64_t order_at_category() override;
    int64_t order_at_favorite() override;
    std::string owner_email() override;
    std::string name() override;
    void set_name(const std::string& name) override;
    int32_t unread_item_count() override;
    bool has_more() override;
    int32_t items_count() override;
    bool has_children() override;
    bool is_shared_from_other() override;
    std::string color() override;
    int64_t last_visited_date() override;
    void set_last_visited_date(int64_t date) override;
    int64_t unread_count_since_last_visit() override;
    std::string parent_id() override;
    std::vector<std::shared_ptr<zorvel_gen::FolderItem>> subfolders() override;
    void Sync(const Callback& callback) override;
    void LoadMore(const Callback& callback) override;
    void Delete(const Callback& callback) override;
    void MoveTo(const std::shared_ptr<zorvel_gen::FolderItem>& target, const Callback& callback) override;
    std::shared_ptr<zorvel_gen::FolderItem> AddSubFolder(const std::string& name, const Callback& callback) override;
    int32_t Compare(const std::shared_ptr<zorvel_gen::FolderItem>& other) override;

    // acd::IACDKV: the row's columns; class name "FolderItem".
    acd::ACDVariant valueForKey(const std::string& key) const override;
    std::string className() const override { return "FolderItem"; }

    // The row's rid (0 without a row).
    int64_t folderRid();
    // The row shown (null for an item still to be created).
    std::shared_ptr<Folder> folder() const;
    void set_subfolders(std::vector<std::shared_ptr<zorvel_gen::FolderItem>> subfolders);
    // The two ways of `Sync`: at once, and in the dispatcher's 0.5 s batch.
    void SingleSync(const Callback& callback);
    void AggregationSync(const Callback& callback);
    // Creates the folder of an item made by `AddSubFolder`.
    void Create(const Callback& callback);
    // Re-reads the row by its rid and installs it on "main"; then runs
    // `completion` (also when the row was not found or the item is gone).
    void RefreshLocalData(std::function<void()> completion);

private:
    std::shared_ptr<User> wanUser() const;
    std::shared_ptr<Account> account() const;
    void setRow(std::shared_ptr<Folder> row);

    mutable std::mutex rowMutex_;
    std::shared_ptr<Folder> row_;
    std::shared_ptr<Folder> parentRow_;
    std::string newFolderName_;
    std::string entryId_;
    std::shared_ptr<zorvel_gen::User> user_;
    std::vector<std::shared_ptr<zorvel_gen::FolderItem>> subfolders_;
    bool favorite_ = false;
};

}  // namespace wan
