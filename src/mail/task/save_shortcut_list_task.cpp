/*
 * Rebuilds the account's shortcut list from the favourites cache, applies one addition or removal,
 * and sends the result as JSON text. The cache must be ready before the list is built, and the
 * parameters must be set before the base's `process` runs. The answer is reduced to success or one
 * fixed refusal code.
 */
#include "src/mail/task/save_shortcut_list_task.h"

#include <utility>

#include "folder.h"
#include "src/mail/favorites/favorites_globle_cache.h"
#include "tag.h"

namespace wan {

namespace {

constexpr const char* kSaveShortcutListTaskGlobalUnreadFolderId = "localIDForGlobalUnread";
constexpr const char* kSaveShortcutListTaskFlagFolderId = "localIDForFlagFolder";
constexpr const char* kSaveShortcutListTaskFlagTagValue = "1";

}  // namespace

SaveShortCutListTask::SaveShortCutListTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                                           std::string objectId, std::string type, bool add)
    : LiteBizTask(std::move(context), std::move(account), std::make_shared<RPCWebProxyRequest>("", kPath, "")),
      objectId_(std::move(objectId)),
      type_(std::move(type)),
      add_(add) {}

// With tag "7", the unread folder and folder "F" in the cache, removing "F" gives the tag and the
// unread entry. Adding folder "G" instead gives all three, then "G". The cache itself is not
// changed.
json11::Json::array SaveShortCutListTask::BuildShortcuts(const FavoritesGlobleCache& cache) const {
    json11::Json::array shortcuts;
    auto list = cache.getSqlModel();
    // No list counts as no rows, so an addition then yields just the new entry.
    const uint32_t rows = list ? list->numberOfRowsInSection(0) : 0;
    for (uint32_t row = 0; row < rows; ++row) {
        const auto object = list->objectAtACDIP(makeACDIP(0, row)).objectValue();
        // The two local folders are always kept: only a tag or a server
        // folder is the object being removed.
        if (auto tag = std::dynamic_pointer_cast<Tag>(object)) {
            // A removal matches by id; `type_` is used only for the entry that an addition
            // appends.
            if (!add_ && tag->tagValue() == objectId_) continue;
            shortcuts.push_back(json11::Json::object{{"objectId", tag->tagValue()}, {"type", "tag"}});
        } else if (auto folder = std::dynamic_pointer_cast<Folder>(object)) {
            const std::string& id = folder->folderID();
            if (id == kSaveShortcutListTaskGlobalUnreadFolderId) {
                // The local folder id is not sent: the type alone identifies this entry.
                shortcuts.push_back(json11::Json::object{{"type", "unread"}});
            } else if (id == kSaveShortcutListTaskFlagFolderId) {
                // Sent as a tag, the same form in which the refresh task recognises the flag
                // folder when it reads the list back.
                shortcuts.push_back(json11::Json::object{{"objectId", kSaveShortcutListTaskFlagTagValue}, {"type", "tag"}});
            } else if (add_ || id != objectId_) {
                shortcuts.push_back(json11::Json::object{{"objectId", id}, {"type", "folder"}});
            }
        }
    }
    if (add_) shortcuts.push_back(json11::Json::object{{"objectId", objectId_}, {"type", type_}});
    return shortcuts;
}

void SaveShortCutListTask::process() {
    auto cache = FavoritesGlobleCache::GetInstance(context, account);
    if (!cache || !cache->isSqlModelReady()) {
        complete(std::make_shared<Error>(kRefusedCode, "", false));
        return;
    }
    webRequest->setParam("app", kApp);
    webRequest->setParam("shortcuts", json11::Json(BuildShortcuts(*cache)).dump());
    LiteBizTask::process();
}

bool SaveShortCutListTask::OnHandleWebResponse(const std::string& body) {
    std::string error;
    const json11::Json answer = json11::Json::parse(body, error);
    // Indexing a value that is not an object yields null, so an unreadable body or a missing code
    // ends as a refusal, as does a code that is not a string.
    const json11::Json& code = answer["resultCode"];
    const bool saved = code.is_string() && code.string_value() == "success";
    complete(saved ? nullptr : std::make_shared<Error>(kRefusedCode, "", false));
    return true;
}

}  // namespace wan
