// The mail service's live lists, the draft, finder and tree it hands out,
// the sending-state hook and the lookup of one mail.
#include <cstdint>
#include <utility>

#include "driver/util/log_line.h"
#include "gem/context.h"
#include "src/mail/service/list_sql_makers.h"
#include "src/mail/service/mail_service.h"
#include "src/mail/service/mail_util.h"
#include "src/mail/tables/mail_sending_state_cache.h"
#include "src/mail_common/folder/folder_cache.h"
#include "src/mail_common/folder/folder_item.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/user/user.h"

namespace wan {

namespace {

constexpr int32_t kListsFlaggedFolderType = 2;
constexpr int32_t kListsUnreadFolderType = 11;
constexpr const char* kSortByDate = "sendDate:0";

std::shared_ptr<FolderItem> folderItemOf(const std::shared_ptr<zorvel_gen::FolderItem>& item) {
    return std::dynamic_pointer_cast<FolderItem>(item);
}

std::string tagIdOf(const std::shared_ptr<zorvel_gen::TagItem>& tag) { return tag ? tag->tagId() : std::string(); }

}  // namespace

std::shared_ptr<zorvel_gen::MailDraft> MailService::CreateMail() {
    auto make = MailKitSeams::Get().draft;
    return make ? make(user_, nullptr) : nullptr;
}

std::shared_ptr<zorvel_gen::MailFinder> MailService::CreateFinder() {
    auto make = MailKitSeams::Get().finder;
    return make ? make(user_) : nullptr;
}

std::shared_ptr<zorvel_gen::MailDirectoryTree> MailService::GetDirectoryTree() {
    if (!directoryTree_) {
        if (auto make = MailKitSeams::Get().directoryTree) directoryTree_ = make(user_);
    }
    return directoryTree_;
}

std::shared_ptr<zorvel_gen::FolderItemModel> MailService::GetMailFolderModel() {
    if (folderModel_) return folderModel_;
    auto model = makeModel<FolderItem, Folder>(std::make_shared<FolderItem::FolderItemBuilder>(user_, false),
                                               kFolderCondition, "type,calculatedOrder", -1, nullptr, nullptr);
    model->addDelegate(shared_from_this());
    LogDebug(kModule, "GetMailFolderModel", "", "email = %s, sqlModel = %x", user_ ? user_->email().c_str() : "",
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(model.get())));
    folderModel_ = model;
    return folderModel_;
}

std::shared_ptr<zorvel_gen::FolderItemModel> MailService::GetMailFavoriteFolderModel() {
    if (!favoriteFolderModel_) {
        favoriteFolderModel_ =
            makeModel<FolderItem, Folder>(std::make_shared<FolderItem::FolderItemBuilder>(user_, true),
                                          kFavoriteFolderCondition, "orderAtFavorite", -1, nullptr, nullptr);
    }
    return favoriteFolderModel_;
}

std::shared_ptr<zorvel_gen::TagItemModel> MailService::GetTagSQLModel() {
    if (!tagModel_) {
        tagModel_ = makeModel<TagItem, Tag>(std::make_shared<TagItem::TagItemBuilder>(account(), 0), "1 = 1", "", -1,
                                            nullptr, nullptr);
    }
    return tagModel_;
}

std::shared_ptr<zorvel_gen::TagItemModel> MailService::GetFavoriteTagModel() {
    if (!favoriteTagModel_) {
        // The red flag and the local important tag never show as favourites.
        auto bind = [](const std::shared_ptr<gem::SQLQuery>& query) {
            query->bind(std::string("11"));
            query->bind(std::string(MailUtil::kRedFlagTag));
            query->bind(int64_t{1});
        };
        favoriteTagModel_ = makeModel<TagItem, Tag>(std::make_shared<TagItem::TagItemBuilder>(account(), 1),
                                                    kFavoriteTagCondition, "orderAtFavorite", -1, bind, nullptr);
    }
    return favoriteTagModel_;
}

std::shared_ptr<zorvel_gen::ConversationModel> MailService::GetMailConversationSQLModel(
    const std::shared_ptr<zorvel_gen::FolderItem>& folder, int32_t windowSize) {
    auto item = folderItemOf(folder);
    const int64_t rid = item ? item->folderRid() : 0;
    auto maker = std::make_shared<SessionInFolderSQLMaker>("Session", kConversationCondition, kSortByDate, rid);
    return makeModel<Conversation, Session>(std::make_shared<Conversation::ConversationBuilder>(user_),
                                            kConversationCondition, kSortByDate, windowSize, nullptr, maker);
}

std::shared_ptr<zorvel_gen::ConversationModel> MailService::GetMailConversationSQLModelWithTag(
    const std::shared_ptr<zorvel_gen::TagItem>& tag, int32_t windowSize) {
    auto maker = std::make_shared<MailTagSQLMaker>("Session", kConversationCondition, kSortByDate, tagIdOf(tag));
    return makeModel<Conversation, Session>(std::make_shared<Conversation::ConversationBuilder>(user_), "",
                                            kSortByDate, windowSize, nullptr, maker);
}

std::shared_ptr<zorvel_gen::MailItemModel> MailService::GetMailSQLModelWithFolder(
    const std::shared_ptr<zorvel_gen::FolderItem>& folder, int32_t windowSize) {
    auto item = folderItemOf(folder);
    auto builder = std::make_shared<MailItem::MailItemBuilder>(user_);
    const bool local = item && item->is_local();
    const int32_t type = item ? item->folder_type() : -1;
    if (local && type == kListsFlaggedFolderType) {
        return makeModel<MailItem, Mail>(builder, "flagType = ?", kSortByDate, windowSize,
                                         [](const std::shared_ptr<gem::SQLQuery>& q) { q->bind(int32_t{1}); }, nullptr);
    }
    if (local && type == kListsUnreadFolderType) {
        auto maker = std::make_shared<UnreadMailSQLMaker>("isRead = 0", kSortByDate);
        maker->keepCondition = "1=1";
        return makeModel<MailItem, Mail>(builder, "isRead = 0", kSortByDate, windowSize, nullptr, maker);
    }
    const int64_t rid = item ? item->folderRid() : 0;
    return makeModel<MailItem, Mail>(builder, "folderRID = ?", kSortByDate, windowSize,
                                     [rid](const std::shared_ptr<gem::SQLQuery>& q) { q->bind(rid); }, nullptr);
}

std::shared_ptr<zorvel_gen::MailItemModel> MailService::GetMailSQLModelWithTag(
    const std::shared_ptr<zorvel_gen::TagItem>& tag, int32_t windowSize) {
    auto maker = std::make_shared<MailTagSQLMaker>("Mail", "", kSortByDate, tagIdOf(tag));
    return makeModel<MailItem, Mail>(std::make_shared<MailItem::MailItemBuilder>(user_), "", kSortByDate, windowSize,
                                     nullptr, maker);
}

std::shared_ptr<zorvel_gen::MailItemModel> MailService::GetUnreadMailSQLModelWithFolder(
    const std::shared_ptr<zorvel_gen::FolderItem>& folder, int32_t windowSize, const std::unordered_set<std::string>&) {
    auto item = folderItemOf(folder);
    std::string base;
    if (item && item->is_local() && item->folder_type() == kListsFlaggedFolderType) {
        base = "flagType = 1";
    } else {
        base = "folderRID = " + std::to_string(item ? item->folderRid() : 0);
    }
    const std::string filter = base + " AND isRead = 0";
    auto maker = std::make_shared<UnreadMailSQLMaker>(filter, kSortByDate);
    maker->keepCondition = base;
    return makeModel<MailItem, Mail>(std::make_shared<MailItem::MailItemBuilder>(user_), filter, kSortByDate,
                                     windowSize, nullptr, maker);
}

std::shared_ptr<zorvel_gen::MailItemModel> MailService::GetUnreadMailSQLModelWithTag(
    const std::shared_ptr<zorvel_gen::TagItem>& tag, int32_t, const std::unordered_set<std::string>&) {
    auto maker = std::make_shared<UnreadTagMailSQLMaker>("isRead = 0", kSortByDate, tagIdOf(tag));
    return makeModel<MailItem, Mail>(std::make_shared<MailItem::MailItemBuilder>(user_), "", kSortByDate,
                                     kUnreadTagWindow, nullptr, maker);
}

void MailService::fillExcludedFolderRids() {
    if (!excludedFolderRids_.empty()) return;
    auto cache = FolderCache::GetInstance(user_);
    if (!cache) return;
    for (int32_t type : {3, 5, 7}) {
        if (auto folder = cache->folderWithType(type)) excludedFolderRids_.insert(folder->folderRid());
    }
}

std::string MailService::excludedFolderList() const {
    std::string list = "(";
    bool first = true;
    for (int64_t rid : excludedFolderRids_) {
        if (!first) list += ",";
        list += std::to_string(rid);
        first = false;
    }
    return list + ")";
}

std::shared_ptr<zorvel_gen::MailItemModel> MailService::GetMailSQLModelWithConversation(
    const std::shared_ptr<zorvel_gen::Conversation>& conversation, int32_t windowSize) {
    fillExcludedFolderRids();
    const std::string id = conversation ? conversation->conversation_id() : std::string();
    return makeModel<MailItem, Mail>(std::make_shared<MailItem::MailItemBuilder>(user_),
                                     "sessionID = ? and folderRid not in " + excludedFolderList(), kSortByDate,
                                     windowSize, [id](const std::shared_ptr<gem::SQLQuery>& q) { q->bind(id); },
                                     nullptr);
}

void MailService::set_mail_send_status_listener(const std::shared_ptr<zorvel_gen::MailSendStatusListener>& listener) {
    auto states = MailSendingStateCache::InstanceForUser(user_);
    auto module = MailModuleApi::GetInstance();
    if (module) module->removeAllSendStatusListeners();
    if (listener) {
        if (module) module->addSendStatusListener(listener);
        if (states) {
            states->setStateListener([listener](int64_t rid, zorvel_gen::SendingStep step, int32_t code) {
                listener->onMailSendStateChange(std::to_string(rid), static_cast<int32_t>(step), code);
            });
        }
    } else if (states) {
        states->setStateListener(nullptr);
    }
}

void MailService::QueryMailWithId(const std::string& mailId,
                                  const std::shared_ptr<zorvel_gen::MailItemCallback>& callback) {
    LogInfo(kModule, "QueryMailWithId", "", "find or load mail(%s)", mailId.c_str());
    auto db = database();
    std::weak_ptr<MailService> weak = weak_from_this();
    auto answer = [callback](const std::shared_ptr<zorvel_gen::MailItem>& item) {
        if (callback) callback->call(item);
    };
    if (!db) {
        postToMain([answer] { answer(nullptr); });
        return;
    }
    db->executeRead([mailId, weak, answer](const std::shared_ptr<gem::ReadConnection>& connection) {
        auto row = MailUtil::mailWithItemId(connection, mailId);
        postToMain([mailId, weak, answer, row] {
            auto self = weak.lock();
            if (!self) {
                // Every lookup answers once; a released service finds nothing.
                answer(nullptr);
                return;
            }
            if (row) {
                LogInfo(kModule, "QueryMailWithId", "", "mail(%s) local found", mailId.c_str());
                answer(self->makeItem(row));
                return;
            }
            auto module = MailModuleApi::GetInstance();
            if (!module) {
                answer(nullptr);
                return;
            }
            module->loadMailDetailWithMailID(
                mailId, self->account(),
                [weak, answer](const std::shared_ptr<Mail>& stored) {
                    auto service = weak.lock();
                    answer(service && stored ? service->makeItem(stored) : nullptr);
                },
                [answer](const ErrorPtr&) { answer(nullptr); });
        });
    });
}

}  // namespace wan
