// Saves the account's favourites to the service as the web mail's whole
// shortcut list ("quenrak/openapi/navigate/saveShortcutList.txt?", "app" =
// "go_mail", "shortcuts" = the list's JSON text), rebuilt from the account's
// favourites cache with one entry added at the end or one left out.
//
// Entries, in the cache's order: a tag {"objectId": its value, "type":
// "tag"}; the all-unread folder {"type": "unread"}; the flagged folder
// {"objectId": "1", "type": "tag"}; any other folder {"objectId": its id,
// "type": "folder"}.
//
// Ends once: with success when the answer's "resultCode" is "success"; with
// 300 and an empty message for any other answer, and at once, unsent, while
// the cache has not read both of its tables (the list would be partial);
// with the request's own code and message when the request fails.
//
// Threads: runs on its queue's thread, "main", where the cache's list lives.
#pragma once

#include <memory>
#include <string>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class FavoritesGlobleCache;

class SaveShortCutListTask final : public LiteBizTask {
public:
    static constexpr const char* kPath = "quenrak/openapi/navigate/saveShortcutList.txt?";
    static constexpr const char* kApp = "go_mail";
    static constexpr int32_t kRefusedCode = 300;

    SaveShortCutListTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                         std::string objectId, std::string type, bool add);

    const char* className() override { return "SaveShortCutListTask"; }
    void process() override;
    // The answer's handling (the task's `ProcessResponse`), under the name of
    // the base's hook, through which every web-mail task hears its answer.
    bool OnHandleWebResponse(const std::string& body) override;

    // The list the cache's rows give, with the task's change applied; the
    // array rather than its text, which `process` writes as the parameter.
    json11::Json::array BuildShortcuts(const FavoritesGlobleCache& cache) const;

private:
    const std::string objectId_;
    const std::string type_;
    const bool add_;
};

}  // namespace wan
