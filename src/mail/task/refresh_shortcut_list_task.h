// Reads the account's shortcut list from the web mail
// ("quenrak/openapi/navigate/getShortcutList.txt", answer "dataMap"."go_mail":
// entries {"objectId", "type": "folder" | "tag" | "unread"}) and writes it
// into the favourite marks of the Folder and Tag rows: each listed entry
// becomes a favourite at its position in the list (every entry counts, of
// any type), folders of the listed kinds and tags no longer listed lose the
// mark, and the inbox, the flag folder, the important tag "11" and the
// global-unread folder are always favourites (appended after the list).
//
// Ends once, on "main": with success (also for an answer that is not an
// object), then, when a listed tag had no row yet, "TagNeedsSyncNotification"
// {"email"} asks for a tag sync; with the request's error when it fails.
//
// Threads: runs on "main"; the marks are written in one job of the account
// database's write queue.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "gem/connection.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class RefreshShortcutListTask final : public LiteBizTask {
public:
    static constexpr const char* kPath = "quenrak/openapi/navigate/getShortcutList.txt";

    RefreshShortcutListTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account);

    const char* className() override { return "RefreshShortcutListTask"; }
    void process() override;
    // Stops the request in flight.
    void cancel() override;
    bool OnHandleWebResponse(const std::string& body) override;
    // `done` gets the failure of a write that did not commit (else null) and
    // true when a listed tag had no local row.
    void processFolderExtensionResponse(const std::string& body, std::function<void(const ErrorPtr&, bool)> done);
    // Marks the defaults that are not favourites yet from `position` on, one
    // position each; returns the next free position.
    static int64_t SetDefaultFavorites(const std::shared_ptr<gem::ReadWriteConnection>& connection, int64_t position);
};

// Makes the module's shortcut list refresh with this task.
void InstallRefreshShortcutListTask();

}  // namespace wan
