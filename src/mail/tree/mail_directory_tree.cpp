/*
 * Merges mail folders, tags and their favorite counterparts into one filtered, sorted and grouped
 * list, and flattens that list into entries which a caller looks up by section and row. The four
 * source models feed a composite, the composite feeds a proxy, and RebuildEntries copies the
 * proxy's rows into entries_ together with the section offsets. Expanding a folder does not edit
 * the entries: ToggleFolder changes the set of visible ids that the proxy's filter reads, then has
 * the folder model report the affected rows. Proxy notifications come back through the acdModel
 * callbacks, which pass them on to the delegate.
 */
#include "src/mail/tree/mail_directory_tree.h"

#include <set>
#include <utility>

#include "acd/composite_model.h"
#include "driver/model/model_source_delta_impl.h"
#include "src/mail/service/mail_kit_seams.h"
#include "src/mail/service/mail_view_items.h"
#include "src/mail/tag/tag_item.h"
#include "src/mail_common/folder/folder_item.h"

namespace wan {

namespace {

constexpr const char* kFolderClass = "FolderItem";
// Local folders that the sidebar lists: the outbox and all unread mails.
constexpr int32_t kMailDirectoryTreeOutboxType = 7;
constexpr int32_t kAllUnreadType = 11;

// Rows are told apart by class name, so kFolderClass has to equal what the folder objects return
// from className(). On a mismatch a folder would be handled as a tag, fail the cast in TagOf and
// be dropped by the filter.
bool IsFolderRow(const acd::ACDVariant& value) {
    const auto& object = value.objectValue();
    return object && object->className() == kFolderClass;
}

std::shared_ptr<FolderItem> FolderOf(const acd::ACDVariant& value) {
    return std::dynamic_pointer_cast<FolderItem>(value.objectValue());
}

std::shared_ptr<TagItem> TagOf(const acd::ACDVariant& value) {
    return std::dynamic_pointer_cast<TagItem>(value.objectValue());
}

// Gives the number that the proxy groups by. A row that casts to neither type falls into group 0.
int64_t OrderAtCategoryOf(const acd::ACDVariant& value) {
    if (IsFolderRow(value)) {
        auto folder = FolderOf(value);
        return folder ? folder->order_at_category() : 0;
    }
    auto tag = TagOf(value);
    return tag ? tag->categoryOrder() : 0;
}

}  // namespace

// ---- entries

std::shared_ptr<MailDirectoryEntryImpl> MailDirectoryEntryImpl::ForFolder(
    std::shared_ptr<zorvel_gen::FolderItem> folder, std::weak_ptr<MailDirectoryTreeImpl> tree) {
    std::shared_ptr<MailDirectoryEntryImpl> entry(new MailDirectoryEntryImpl());
    entry->folder_ = std::move(folder);
    // Held weakly because the tree owns its entries through entries_; a strong pointer back would
    // keep both alive forever.
    entry->tree_ = std::move(tree);
    return entry;
}

std::shared_ptr<MailDirectoryEntryImpl> MailDirectoryEntryImpl::ForTag(std::shared_ptr<zorvel_gen::TagItem> tag) {
    std::shared_ptr<MailDirectoryEntryImpl> entry(new MailDirectoryEntryImpl());
    entry->tag_ = std::move(tag);
    return entry;
}

std::shared_ptr<MailDirectoryEntryImpl> MailDirectoryEntryImpl::ForGroup(int32_t groupValue) {
    std::shared_ptr<MailDirectoryEntryImpl> entry(new MailDirectoryEntryImpl());
    entry->group_ = groupValue;
    return entry;
}

int32_t MailDirectoryEntryImpl::group_value() {
    // Caps from above only: a larger value reads as kMaxGroupValue, a smaller one is returned
    // unchanged.
    return group_ > MailDirectoryTreeImpl::kMaxGroupValue ? MailDirectoryTreeImpl::kMaxGroupValue : group_;
}

void MailDirectoryEntryImpl::ToggleExpand() {
    // Tag and group entries have no folder_, so toggling them ends here, as it does for a folder
    // without children.
    if (!folder_ || !folder_->has_children()) return;
    auto tree = tree_.lock();
    // Checked before the flag flips, so an entry that outlives its tree keeps its look.
    if (!tree) return;
    expanded_ = !expanded_;
    tree->ToggleFolder(folder_);
}

// ---- the tree

std::shared_ptr<zorvel_gen::MailDirectoryTree> MailDirectoryTreeImpl::Make(const std::shared_ptr<User>& user) {
    auto service = zorvel_gen::MailService::GetInstance(user);
    if (!service) return nullptr;
    // The tree must already be owned by a shared_ptr when BuildData runs, since that calls
    // weak_from_this and shared_from_this; on a plain object the latter throws.
    auto tree = std::make_shared<MailDirectoryTreeImpl>();
    tree->BuildData(service);
    return tree;
}

void MailDirectoryTreeImpl::Install() {
    MailKitSeams::Update([](MailKitSeams& seams) { seams.directoryTree = &MailDirectoryTreeImpl::Make; });
}

void MailDirectoryTreeImpl::BuildData(const std::shared_ptr<zorvel_gen::MailService>& service) {
    if (!service) return;
    auto folders = service->GetMailFolderModel();
    // Kept apart from the proxy because ToggleFolder has to walk the unfiltered folders, including
    // the sub-folders that are hidden at that moment.
    folderModel_ = folders;
    auto composite = acd::CompositeModel::create(
        {folders, service->GetTagSQLModel(), service->GetMailFavoriteFolderModel(), service->GetFavoriteTagModel()});

    auto proxy = std::make_shared<acd::FilterSortProxyModel>();
    // The filter is stored in the proxy, which the tree holds in proxy_, so capturing a shared_ptr
    // here would form a cycle.
    std::weak_ptr<MailDirectoryTreeImpl> weak = weak_from_this();
    proxy->setFilterFunc([weak](const std::shared_ptr<acd::Model>&, const acd::ACDVariant& value) {
        if (!IsFolderRow(value)) {
            auto tag = TagOf(value);
            return tag && tag->type() == 0;
        }
        auto folder = FolderOf(value);
        if (!folder) return false;
        // Local folders are decided by type alone, whatever their level: types 7 and 11 pass, any
        // other is hidden.
        if (folder->is_local()) {
            const int32_t type = folder->folder_type();
            return type == kMailDirectoryTreeOutboxType || type == kAllUnreadType;
        }
        // A server folder at level 1 with category order 3 shows only while its id is in visible_;
        // with order 0 it shows regardless of what is expanded.
        if (folder->level() == 0 || folder->order_at_category() == 0) return true;
        auto tree = weak.lock();
        return tree && tree->IsVisible(folder->folder_id());
    });
    proxy->setSortFunc([](const std::shared_ptr<acd::Model>&, const acd::ACDVariant& a, const acd::ACDVariant& b) {
        const bool aFolder = IsFolderRow(a);
        const bool bFolder = IsFolderRow(b);
        auto folderA = aFolder ? FolderOf(a) : nullptr;
        auto folderB = bFolder ? FolderOf(b) : nullptr;
        auto tagA = aFolder ? nullptr : TagOf(a);
        auto tagB = bFolder ? nullptr : TagOf(b);
        if (folderA && folderB) return static_cast<int>(folderA->Compare(folderB));
        if (tagA && tagB) return static_cast<int>(tagA->Compare(tagB));
        if (tagA && folderB) return static_cast<int>(tagA->CompareWithFolder(folderB));
        // Only tags can compare themselves with folders, so the folder-first case asks the tag and
        // negates the result. If the tag answers -1 against the folder, this returns 1, which
        // keeps both argument orders consistent.
        if (folderA && tagB) return static_cast<int>(-tagB->CompareWithFolder(folderA));
        return 0;
    });
    proxy->setGroupFunc([](const std::shared_ptr<acd::Model>&, const acd::ACDVariant& value) {
        return acd::ACDVariant(static_cast<int64_t>(OrderAtCategoryOf(value)));
    });
    proxy->setReservedGroupValues({acd::ACDVariant(int32_t{0}), acd::ACDVariant(int32_t{1})});
    proxy->setSourceModel(composite);
    proxy->reset();
    proxy->addDelegate(shared_from_this());
    proxy_ = proxy;
}

int32_t MailDirectoryTreeImpl::group_value(int32_t section) {
    // The sign is tested before the cast, as -1 would turn into section 4294967295.
    if (!proxy_ || section < 0) return 0;
    return ClampGroup(proxy_->groupValueForSection(static_cast<uint32_t>(section)).intValue());
}

std::shared_ptr<zorvel_gen::MailDirectoryEntry> MailDirectoryTreeImpl::entry_at_index(int32_t section, int32_t row) {
    // sectionRows_ and sectionStarts_ are filled in step by RebuildEntries, so this one bound
    // covers the indexing of both.
    if (section < 0 || row < 0 || static_cast<size_t>(section) >= sectionStarts_.size()) return nullptr;
    // A row past its section's end would otherwise name an entry of the next
    // section (its header or its first row).
    if (row >= sectionRows_[static_cast<size_t>(section)]) return nullptr;
    const size_t index = static_cast<size_t>(sectionStarts_[static_cast<size_t>(section)]) + static_cast<size_t>(row);
    return index < entries_.size() ? entries_[index] : nullptr;
}

// Returns the number of folder and tag rows, without group headers. With groupAsEntry_ on and
// sections of 2 and 3 rows, entries_ holds 7 items, the starts are 1 and 4, and the result is 5;
// section 1, row 2 is then entry 6.
int32_t MailDirectoryTreeImpl::RebuildEntries() {
    sectionRows_.clear();
    entries_.clear();
    sectionStarts_.clear();
    int32_t placed = 0;
    if (!proxy_) return placed;
    std::weak_ptr<MailDirectoryTreeImpl> weak = weak_from_this();
    const uint32_t sections = proxy_->numberOfSections();
    for (uint32_t s = 0; s < sections; ++s) {
        const uint32_t rows = proxy_->numberOfRowsInSection(s);
        sectionRows_.push_back(static_cast<int32_t>(rows));
        if (groupAsEntry_) {
            entries_.push_back(MailDirectoryEntryImpl::ForGroup(ClampGroup(proxy_->groupValueForSection(s).intValue())));
        }
        // Recorded after the header is pushed, so that row 0 names the section's first real row.
        sectionStarts_.push_back(static_cast<int32_t>(entries_.size()));
        for (uint32_t r = 0; r < rows; ++r) {
            const auto value = proxy_->objectAtACDIP(makeACDIP(s, r));
            if (IsFolderRow(value)) {
                auto folder = FolderOf(value);
                auto entry = MailDirectoryEntryImpl::ForFolder(folder, weak);
                // Only top-level folders keep their expanded look across a
                // rebuild; a sub-folder's stays in the map but shows collapsed.
                if (folder && folder->level() == 0 && expanded_.count(folder->folder_id()) > 0) entry->SetExpanded(true);
                entries_.push_back(std::move(entry));
            } else {
                entries_.push_back(MailDirectoryEntryImpl::ForTag(TagOf(value)));
            }
            ++placed;
        }
    }
    return placed;
}

void MailDirectoryTreeImpl::ToggleFolder(const std::shared_ptr<zorvel_gen::FolderItem>& folder) {
    if (!folder || !folderModel_) return;
    const std::string id = folder->folder_id();
    auto found = expanded_.find(id);
    const bool collapsing = found != expanded_.end();
    // Collapsing works from the ids stored when the folder was expanded, and copies them so that
    // they survive the erase from expanded_ below.
    std::unordered_set<std::string> descendants = collapsing ? found->second : std::unordered_set<std::string>();
    std::vector<ACDIP> touched;

    // The folder list is in tree order ("type,calculatedOrder"), so a
    // parent is met before its children and one walk finds every depth.
    const uint32_t sections = folderModel_->numberOfSections();
    for (uint32_t s = 0; s < sections; ++s) {
        const uint32_t rows = folderModel_->numberOfRowsInSection(s);
        for (uint32_t r = 0; r < rows; ++r) {
            const ACDIP ip = makeACDIP(s, r);
            auto item = FolderOf(folderModel_->objectAtACDIP(ip));
            if (!item) continue;
            const std::string itemId = item->folder_id();
            if (collapsing) {
                if (descendants.count(itemId) > 0 || itemId == id) touched.push_back(ip);
                continue;
            }
            const std::string parent = item->parent_id();
            // Expanding collects the whole subtree, not just direct children. For A, B under A and
            // C under B, B matches by its parent id and C because B is already in the set; all
            // three rows are touched.
            if (parent == id || descendants.count(parent) > 0) {
                descendants.insert(itemId);
                touched.push_back(ip);
            } else if (itemId == id) {
                touched.push_back(ip);
            }
        }
    }

    if (collapsing) {
        for (const auto& hidden : descendants) visible_.erase(hidden);
        expanded_.erase(id);
    } else {
        visible_.insert(descendants.begin(), descendants.end());
        expanded_[id] = std::move(descendants);
    }
    // Comes last because the filter consults visible_ through IsVisible: rows evaluated before the
    // sets change would keep their old visibility.
    folderModel_->updateACDIPsDirectly(touched, folderModel_);
}

// ---- notifications of the proxy

void MailDirectoryTreeImpl::acdModelWillChangeContent(acd::Model*) {
    if (delegate_) delegate_->modelWillChange();
}

void MailDirectoryTreeImpl::acdModelDidChangeContent(acd::Model*) {
    // Rebuilt before the delegate hears of the change, so that a lookup from its callback finds
    // the new rows.
    RebuildEntries();
    if (delegate_) delegate_->modelDidChange();
}

void MailDirectoryTreeImpl::acdModelReset(acd::Model*) {
    RebuildEntries();
    // The count passed on includes group headers, unlike the value RebuildEntries returns.
    if (delegate_) delegate_->modelDidReset(static_cast<int32_t>(entries_.size()));
}

void MailDirectoryTreeImpl::acdModelWillChangeWithDelta(acd::Model*, const IndexPathDelta& delta) {
    if (delegate_) delegate_->modelWillChangeWithDelta(std::make_shared<ModelSourceDeltaImpl>(delta));
}

void MailDirectoryTreeImpl::acdModelDidChangeWithDelta(acd::Model*, const IndexPathDelta& delta) {
    if (delegate_) delegate_->modelDidChangeWithDelta(std::make_shared<ModelSourceDeltaImpl>(delta));
}

}  // namespace wan
