/*
 * Builds one account's sidebar list lazily and answers the screen's questions about what is
 * collapsed. proxyModel() makes the source lists first, joins them in buildProxy() and keeps the
 * result until changeAccount() drops it. The proxy calls back into GroupOf, SortKeyOf and shows(),
 * which tell rows apart by the kind text attached to them. Those callbacks read displayType_ and
 * groupCollapsedStatus_, so a setter must update these fields before it makes the proxy filter
 * again. Folder changes take another path: they are written to the database and leave the lists
 * here untouched.
 */
#include "presenters/folder_list/folder_list_presenter.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "account.h"
#include "acd/composite_model.h"
#include "driver/preferences/preferences.h"
#include "driver/util/log_line.h"
#include "folder.h"
#include "gem/context.h"
#include "src/mail_common/folder/folder_tree.h"
#include "src/mail_common/tables/folder_lookup.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "tag.h"

namespace wan {

namespace {

constexpr const char* kFolderListPresenterModule = "FolderListPresenter";
constexpr const char* kCollapsedStatus = "_collapsed_status";
// Indexed by the Group enum, so the order must match it. The names also end the stored preference
// keys; renaming one loses the collapse state saved under the old name.
constexpr const char* kGroupNames[FolderListPresenter::kGroupCount] = {"Favorite", "Folder", "Tag", "Other"};
// The protocol whose mailboxes have no favourites and no group headers.
constexpr int32_t kProtocolWithoutFavorites = 1;
// padded() uses this as the width of the order alone, while SortKeyOf uses it for a tag's whole
// key, lead digit included.
constexpr size_t kOrderDigits = 9;

// Folder types the filter treats apart.
constexpr int32_t kTypeInbox = 0;
constexpr int32_t kTypeRecentRead = 1;
constexpr int32_t kTypeFlagged = 2;
constexpr int32_t kTypeOutbox = 7;
constexpr int32_t kTypeUserFolder = 8;
constexpr int32_t kTypeAllUnread = 11;

// Folder and Tag objects each come from two lists, so a cast can't tell a favourite row from a
// plain one; the attached text can. An item without an object gives an empty kind, which matches
// none of the four.
std::string kindOf(const acd::ACDVariant& item) {
    const auto& object = item.objectValue();
    return object ? object->attachedValue().stringValue() : std::string();
}

std::shared_ptr<Folder> folderOf(const acd::ACDVariant& item) {
    return std::dynamic_pointer_cast<Folder>(item.objectValue());
}

std::shared_ptr<Tag> tagOf(const acd::ACDVariant& item) { return std::dynamic_pointer_cast<Tag>(item.objectValue()); }

// Zero padding makes text order follow numeric order: lead "1" and order 42 give "1000000042",
// which sorts before order 100 as "1000000100". This holds for orders from 0 to 999999999; a
// longer number widens the key and a minus sign breaks the order. The buffer fits any 64-bit
// value.
std::string padded(const char* lead, int64_t order) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%0*lld", static_cast<int>(kOrderDigits), static_cast<long long>(order));
    return lead + std::string(digits);
}

std::shared_ptr<Preferences> preferences() {
    auto root = SDKRoot::Process();
    return root ? root->preferences() : nullptr;
}

}  // namespace

FolderListPresenter::FolderListPresenter(std::shared_ptr<Account> account,
                                         std::shared_ptr<zorvel_gen::FolderListInterface> ui)
    : ui_(std::move(ui)), account_(std::move(account)) {
    loadGroupStates();
}

// Group 1 gives the address followed by "_collapsed_statusFolder". The range check guards the
// array index; an unknown group gets an empty key.
std::string FolderListPresenter::GroupPreferenceKey(const std::string& email, int32_t group) {
    if (group < 0 || group >= kGroupCount) return std::string();
    return email + kCollapsedStatus + kGroupNames[group];
}

void FolderListPresenter::loadGroupStates() {
    auto prefs = preferences();
    const std::string email = account_ ? account_->email() : std::string();
    for (int32_t group = 0; group < kGroupCount; ++group) {
        // A stored 1 means collapsed and any other number means open. Without preferences the four
        // groups start open.
        groupCollapsedStatus_[group] = prefs && prefs->GetInt(GroupPreferenceKey(email, group)) == 1;
    }
}

std::shared_ptr<gem::Context> FolderListPresenter::database() const {
    if (!account_) return nullptr;
    auto context = SDKContext::sharedInstance();
    return context ? context->GetContext(account_->email()) : nullptr;
}

bool FolderListPresenter::protocolHasFavorites() const {
    return !account_ || account_->emailProtocolType() != kProtocolWithoutFavorites;
}

void FolderListPresenter::changeAccount(const std::shared_ptr<Account>& account) {
    account_ = account;
    loadGroupStates();
    // The proxy goes first, then the composite, then the lists they were built on. Clearing them
    // all matters because proxyModel() rebuilds just what is null, so a list left here would still
    // show the previous account. displayType_ is kept across the switch.
    proxyModel_.reset();
    compositeModel_.reset();
    favoriteTagModel_.reset();
    favoriteFolderModel_.reset();
    folderTree_.reset();
    tagModel_.reset();
    folderModel_.reset();
    if (!ui_) return;
    // The weak pointer lets the presenter be destroyed before the notice runs; the notice is then
    // dropped.
    std::weak_ptr<FolderListPresenter> weak = weak_from_this();
    postToMain([weak] {
        auto self = weak.lock();
        if (self && self->ui_) self->ui_->AccountChanged();
    });
}

std::shared_ptr<acd::ProxyModel> FolderListPresenter::proxyModel() {
    auto context = database();
    if (!context) LogError(kFolderListPresenterModule, "proxyModel", "", "the account has no database; its lists stay empty");
    // The source lists must exist before buildProxy() collects them. With no database they are
    // still created, but without setup, and stay that way until changeAccount() resets them.
    if (protocolHasFavorites()) buildFavorites(context);
    if (!folderTree_) buildFolderTree(context);
    if (!tagModel_) buildTags(context);
    if (!proxyModel_) buildProxy();
    return proxyModel_;
}

void FolderListPresenter::buildFavorites(const std::shared_ptr<gem::Context>& context) {
    if (!favoriteFolderModel_) {
        favoriteFolderModel_ = std::make_shared<FolderModel>();
        if (context) {
            favoriteFolderModel_->setup(context, "isFavorited = 1", "", "", -1, nullptr, nullptr, false, nullptr,
                                        acd::ACDVariant(kKindFavoriteFolder), false);
        }
    }
    if (!favoriteTagModel_) {
        favoriteTagModel_ = std::make_shared<TagModel>();
        if (context) {
            favoriteTagModel_->setup(context, "isFavorited = 1 and tagValue not in('1','2')", "", "", -1, nullptr,
                                     nullptr, false, nullptr, acd::ACDVariant(kKindFavoriteTag), false);
        }
    }
}

void FolderListPresenter::buildFolderTree(const std::shared_ptr<gem::Context>& context) {
    folderTree_ = std::make_shared<FolderTree>();
    // The tree reads from folderModel_, so the flat list is made first and reused if it already
    // exists.
    if (!folderModel_) {
        folderModel_ = std::make_shared<FolderModel>();
        if (context) {
            folderModel_->setup(context, "type <= 8 and type >= 0", "calculatedOrder", "", -1, nullptr, nullptr, false,
                                nullptr, acd::ACDVariant(kKindFolder), false);
        }
    }
    folderTree_->setSourceModel(folderModel_);
}

void FolderListPresenter::buildTags(const std::shared_ptr<gem::Context>& context) {
    tagModel_ = std::make_shared<TagModel>();
    if (context) {
        tagModel_->setup(context, "tagValue not in('1','2','6','11') and tagType = 0", "tagValue", "", -1, nullptr,
                         nullptr, false, nullptr, acd::ACDVariant(kKindTag), false);
    }
}

void FolderListPresenter::buildProxy() {
    proxyModel_ = std::make_shared<acd::FilterSortProxyModel>();
    if (!compositeModel_) {
        std::vector<std::shared_ptr<acd::Model>> sources;
        for (const std::shared_ptr<acd::Model>& model :
             {std::shared_ptr<acd::Model>(favoriteTagModel_), std::shared_ptr<acd::Model>(favoriteFolderModel_),
              std::shared_ptr<acd::Model>(folderTree_), std::shared_ptr<acd::Model>(tagModel_)}) {
            // The favourite lists are null for the protocol without favourites and are left out of
            // the composite.
            if (model) sources.push_back(model);
        }
        compositeModel_ = acd::CompositeModel::create(sources);
    }
    proxyModel_->setSourceModel(compositeModel_);

    // The presenter owns the proxy and the proxy holds these functions, so a strong capture would
    // form a cycle and keep both alive. weak_from_this() needs an object owned by a shared_ptr;
    // otherwise the pointer is expired from the start and the functions give their fallbacks.
    std::weak_ptr<FolderListPresenter> weak = weak_from_this();
    // Kept in a member so that switchDisplayType() can install it again after compact mode has
    // removed it.
    groupFunc_ = [weak](const std::shared_ptr<acd::Model>&, const acd::ACDVariant& item) {
        if (weak.expired()) return acd::ACDVariant(int32_t{kGroupFavorite});
        return acd::ACDVariant(GroupOf(item));
    };
    proxyModel_->setGroupFunc(displayType_ == kDisplayCompact ? nullptr : groupFunc_);
    proxyModel_->setGroupOrderFunc([weak](const std::shared_ptr<acd::Model>&, const acd::ACDVariant& item) {
        if (weak.expired()) return acd::ACDVariant(std::string());
        return acd::ACDVariant(SortKeyOf(item));
    });
    FolderListPresenter* raw = this;
    filterFunc_ = [weak, raw](const std::shared_ptr<acd::Model>&, const acd::ACDVariant& item) {
        // The lock keeps the presenter alive while shows() runs, which is what makes the raw
        // pointer valid here.
        auto self = weak.lock();
        return !self || raw->shows(item);
    };
    proxyModel_->setFilterFunc(filterFunc_);
    if (protocolHasFavorites()) {
        proxyModel_->setReservedGroupValues({acd::ACDVariant(int32_t{kGroupFavorite}), acd::ACDVariant(int32_t{kGroupFolder}),
                                             acd::ACDVariant(int32_t{kGroupTag}), acd::ACDVariant(int32_t{kGroupOther})});
    }
    // The lists load later, on "main"; what they already hold is indexed now.
    proxyModel_->reindex();
}

int32_t FolderListPresenter::GroupOf(const acd::ACDVariant& item) {
    const std::string kind = kindOf(item);
    if (kind == kKindFolder) {
        auto folder = folderOf(item);
        return folder && folder->pop() ? kGroupOther : kGroupFolder;
    }
    if (kind == kKindTag) return kGroupTag;
    // Both favourite kinds end here, and so does any unknown kind.
    return kGroupFavorite;
}

// The lead digit of a key equals the number GroupOf returns for the same row; change the two
// together. A row whose object fails the cast sorts as order 0, and an unknown kind gets an empty
// key, ahead of the rest.
std::string FolderListPresenter::SortKeyOf(const acd::ACDVariant& item) {
    const std::string kind = kindOf(item);
    if (kind == kKindFavoriteFolder) {
        auto folder = folderOf(item);
        return padded("0", folder ? folder->orderAtFavorite() : 0);
    }
    if (kind == kKindFavoriteTag) {
        auto tag = tagOf(item);
        return padded("0", tag ? tag->orderAtFavorite() : 0);
    }
    if (kind == kKindFolder) {
        auto folder = folderOf(item);
        const bool pop = folder && folder->pop();
        return padded(pop ? "3" : "1", folder ? folder->calculatedOrder() : 0);
    }
    if (kind == kKindTag) {
        auto tag = tagOf(item);
        const std::string value = tag ? tag->tagValue() : std::string();
        // "2", then the value right-aligned in a key of 9 characters.
        const size_t used = 1 + value.size();
        // Value "12" uses 3 characters with the lead, so 6 zeros are added: "200000012". It then
        // sorts after "9", which becomes "200000009", though plain text would put it first. Values
        // of 8 characters or more are not padded.
        return "2" + std::string(used < kOrderDigits ? kOrderDigits - used : 0, '0') + value;
    }
    return std::string();
}

bool FolderListPresenter::shows(const acd::ACDVariant& item) const {
    const std::string kind = kindOf(item);
    if (kind == kKindFavoriteFolder || kind == kKindFavoriteTag) return !groupCollapsed(kGroupFavorite);
    if (kind == kKindTag) return !groupCollapsed(kGroupTag);
    if (kind != kKindFolder) return true;
    auto folder = folderOf(item);
    if (!folder) return true;
    const int32_t type = folder->type();
    // The group check comes before the type rules, so a collapsed group hides its folders whatever
    // their type.
    if (!folder->pop() && groupCollapsed(kGroupFolder)) return false;
    if (folder->pop() && (groupCollapsed(kGroupOther) || type == kTypeRecentRead)) return false;
    switch (type) {
        // Listed once: under the favourites when favourited, else here.
        case kTypeInbox:
        case kTypeFlagged:
        // The favourite flag alone decides, so a favourited inbox stays hidden here even while the
        // favourites group is collapsed. A favourited user folder has no such rule and can appear
        // in both groups.
        case kTypeAllUnread: return !folder->isFavorited();
        case kTypeRecentRead: return false;
        case kTypeOutbox: return folder->mailsCount() != 0;
        default: break;
    }
    if (displayType_ == kDisplayCompact && type == kTypeUserFolder) return false;
    // Top-level folders have no parent that could hide them. Deeper ones depend on the tree, and
    // are hidden if there is none.
    if (folder->level() == 0) return true;
    return folderTree_ && folderTree_->isShown(folder);
}

// Answers from the tree alone, so it can be true for a folder that shows() hides because of its
// group or type. It is false until proxyModel() has built the tree.
bool FolderListPresenter::isShown(const std::shared_ptr<Folder>& folder) {
    return folderTree_ && folderTree_->isShown(folder);
}

bool FolderListPresenter::isCollapsed(const std::shared_ptr<Folder>& folder) {
    return folderTree_ && folderTree_->isCollapsed(folder);
}

bool FolderListPresenter::isGroupCollapsed(int32_t group) { return groupCollapsed(group); }

bool FolderListPresenter::groupCollapsed(int32_t group) const {
    // Compact mode ignores the stored states: groups 0 and 1 count as open, 2 and 3 as collapsed.
    if (displayType_ == kDisplayCompact) return group > kGroupFolder;
    auto found = groupCollapsedStatus_.find(group);
    return found != groupCollapsedStatus_.end() && found->second;
}

void FolderListPresenter::updateGroupCollapsedStatus(int32_t group, bool isCollapsed) {
    if (isGroupCollapsed(group) == isCollapsed) return;
    if (auto prefs = preferences()) {
        // A group outside 0 to 3 has no key, so its state is kept in memory but not saved.
        if (group >= 0 && group < kGroupCount) {
            prefs->SetValue(isCollapsed ? 1 : 0, GroupPreferenceKey(account_ ? account_->email() : "", group));
        }
        if (auto error = prefs->Save()) {
            LogError(kFolderListPresenterModule, "updateGroupCollapsedStatus", "", "preferences not saved (%lld)",
                     static_cast<long long>(error->error_code()));
        }
    }
    // Set before the filter is applied again, because shows() reads this map. A failed save is
    // logged and the new state still holds for this presenter.
    groupCollapsedStatus_[group] = isCollapsed;
    if (proxyModel_) proxyModel_->updateFilterFunc(filterFunc_);
}

void FolderListPresenter::updateFolderCollapsedStatus(const std::shared_ptr<Folder>& folder, bool isCollapsed) {
    auto context = database();
    if (!folder || !context) {
        LogError(kFolderListPresenterModule, "updateFolderCollapsedStatus", "", "no folder or no database");
        return;
    }
    // The copies are made here and only written on the write queue.
    auto row = folder->mutableCopy();
    // The row stores 1 for collapsed and -1 for open, while the folders below get a plain hidden
    // flag. Before the tree is built, just the folder's own row is written.
    row->setCollapseStatus(isCollapsed ? 1 : -1);
    std::vector<std::shared_ptr<MutableFolder>> below;
    if (folderTree_) {
        for (const auto& descendant : folderTree_->subFolders(folder)) {
            auto copy = descendant->mutableCopy();
            copy->setCalculatedHiddenStatus(isCollapsed);
            below.push_back(std::move(copy));
        }
    }
    context->executeReadWrite([row, below](const std::shared_ptr<gem::ReadWriteConnection>& connection) {
        row->updateObject(connection);
        for (const auto& copy : below) copy->updateObject(connection);
    });
}

void FolderListPresenter::calculateFolderOrder() {
    auto context = database();
    if (!context) {
        LogError(kFolderListPresenterModule, "calculateFolderOrder", "", "the account has no database");
        return;
    }
    context->executeReadWrite([](const std::shared_ptr<gem::ReadWriteConnection>& connection) {
        // A local tree, filled from rows read on this same connection, keeps the write queue away
        // from folderTree_, which "main" uses. The function captures nothing, so it can outlive
        // the presenter.
        FolderTree tree;
        tree.buildTree(GetMailFolders(connection));
        tree.calculateFolderOrder(connection);
    });
}

void FolderListPresenter::switchDisplayType(int32_t displayType) {
    // Stored even without a proxy, since buildProxy() reads it later. With one, the mode and group
    // function must be in place before reset().
    displayType_ = displayType;
    if (!proxyModel_) return;
    if (groupFunc_) proxyModel_->setGroupFunc(displayType == kDisplayCompact ? nullptr : groupFunc_);
    proxyModel_->reset();
}

}  // namespace wan

namespace zorvel_gen {

std::shared_ptr<FolderListPresenter> FolderListPresenter::CreateInstance(
    const std::shared_ptr<wan::Account>& account, const std::shared_ptr<FolderListInterface>& ui) {
    if (!account) return nullptr;
    // Shared ownership is required here: changeAccount() and buildProxy() call weak_from_this(). A
    // null ui is accepted and just means no account notices.
    return std::make_shared<wan::FolderListPresenter>(account, ui);
}

}  // namespace zorvel_gen
