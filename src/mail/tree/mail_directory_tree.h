// `wan::MailDirectoryTreeImpl`: the sidebar of one account as one flat,
// sectioned list of entries (`wan::MailDirectoryEntryImpl`): favourites
// (section of group 0), the folders (1), the POP folders (2) and the tags
// (3), read from four live lists of the account's mail service through a
// composite and a filtering, sorting, grouping proxy. Sections 0 and 1 are
// always there, also empty.
//
// Top-level folders always show; a sub-folder shows when it is a favourite
// or when an expanded folder above it made it visible. Expanding a folder
// makes every descendant visible at once (each was met after its parent in
// the folder list's order); collapsing hides all of them again, also those
// shown by an expanded folder below it. The expansion state outlives every
// rebuild of the entries.
//
// Threads: no lock. The tree lives on the thread its lists notify on (the
// mail service's lists notify on "main"); the interface is called there and
// the delegate is called there. Entries and the filter hold the tree
// weakly; the tree is held by the account's mail service.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "acd/filter_sort_proxy_model.h"
#include "acd/model_delegate.h"
#include "src/mail/zorvel_gen/mail_directory_entry.h"
#include "src/mail/zorvel_gen/mail_items.h"
#include "src/mail/zorvel_gen/mail_service.h"

namespace wan {

class MailDirectoryTreeImpl;
class User;

class MailDirectoryEntryImpl final : public zorvel_gen::MailDirectoryEntry {
public:
    static std::shared_ptr<MailDirectoryEntryImpl> ForFolder(std::shared_ptr<zorvel_gen::FolderItem> folder,
                                                             std::weak_ptr<MailDirectoryTreeImpl> tree);
    static std::shared_ptr<MailDirectoryEntryImpl> ForTag(std::shared_ptr<zorvel_gen::TagItem> tag);
    static std::shared_ptr<MailDirectoryEntryImpl> ForGroup(int32_t groupValue);

    bool is_folder() override { return folder_ != nullptr; }
    bool is_tag() override { return tag_ != nullptr; }
    bool is_group() override { return group_ >= 0; }
    std::shared_ptr<zorvel_gen::FolderItem> folder() override { return folder_; }
    std::shared_ptr<zorvel_gen::TagItem> tag() override { return tag_; }
    int32_t group_value() override;
    bool can_expand() override { return folder_ && folder_->has_children(); }
    bool is_expand() override { return expanded_; }
    // Only a folder with children whose tree still exists toggles.
    void ToggleExpand() override;

    void SetExpanded(bool expanded) { expanded_ = expanded; }

private:
    MailDirectoryEntryImpl() = default;

    std::shared_ptr<zorvel_gen::FolderItem> folder_;
    std::shared_ptr<zorvel_gen::TagItem> tag_;
    std::weak_ptr<MailDirectoryTreeImpl> tree_;
    int32_t group_ = -1;
    bool expanded_ = false;
};

class MailDirectoryTreeImpl final : public zorvel_gen::MailDirectoryTree,
                                    public acd::ModelDelegate,
                                    public std::enable_shared_from_this<MailDirectoryTreeImpl> {
public:
    // Group values above this read as it.
    static constexpr int32_t kMaxGroupValue = 4;

    // The maker the mail service calls for its tree: a tree over the user's
    // mail service, or null without one.
    static std::shared_ptr<zorvel_gen::MailDirectoryTree> Make(const std::shared_ptr<User>& user);
    // Makes the mail kit hand out this tree.
    static void Install();

    // Builds the model chain over the service's four lists; the entries stay
    // empty until the proxy first reports a change or a reset.
    void BuildData(const std::shared_ptr<zorvel_gen::MailService>& service);

    void set_group_as_entry(bool groupAsEntry) override { groupAsEntry_ = groupAsEntry; }
    std::vector<std::shared_ptr<zorvel_gen::MailDirectoryEntry>> entries() override { return entries_; }
    std::vector<int32_t> groups() override { return sectionRows_; }
    int32_t group_value(int32_t section) override;
    std::shared_ptr<zorvel_gen::MailDirectoryEntry> entry_at_index(int32_t section, int32_t row) override;
    void set_recursive_expand(bool recursive) override { recursiveExpand_ = recursive; }
    void set_delegate(const std::shared_ptr<zorvel_gen::ModelSourceDelegate>& delegate) override {
        delegate_ = delegate;
    }

    // Expands or collapses the folder (see the file comment) and reports
    // the touched rows of the folder list as updated, so that the proxy
    // filters them again.
    void ToggleFolder(const std::shared_ptr<zorvel_gen::FolderItem>& folder);

    void acdModelWillChangeContent(acd::Model* model) override;
    void acdModelDidChangeContent(acd::Model* model) override;
    void acdModelReset(acd::Model* model) override;
    void acdModelWillChangeWithDelta(acd::Model* model, const IndexPathDelta& delta) override;
    void acdModelDidChangeWithDelta(acd::Model* model, const IndexPathDelta& delta) override;

private:
    // Answers the number of rows placed.
    int32_t RebuildEntries();
    bool IsVisible(const std::string& folderId) const { return visible_.count(folderId) > 0; }
    static int32_t ClampGroup(int32_t value) { return value > kMaxGroupValue ? kMaxGroupValue : value; }

    std::shared_ptr<zorvel_gen::ModelSourceDelegate> delegate_;
    std::vector<std::shared_ptr<zorvel_gen::MailDirectoryEntry>> entries_;
    std::shared_ptr<acd::FilterSortProxyModel> proxy_;
    std::shared_ptr<acd::Model> folderModel_;
    std::unordered_map<std::string, std::unordered_set<std::string>> expanded_;
    std::unordered_set<std::string> visible_;
    std::vector<int32_t> sectionRows_;
    std::vector<int32_t> sectionStarts_;
    bool recursiveExpand_ = true;
    bool groupAsEntry_ = false;
};

}  // namespace wan
