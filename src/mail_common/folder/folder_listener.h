// What the folder kit tells the kits that follow an account's folder list
// (the mail module): a folder-list sync is about to start, it succeeded, and
// the account's set-up has loaded its folders.
//
// Listeners are held weakly by whoever calls them; calls come on the thread
// on which the folder sync reported (the task queue's thread, "main").
#pragma once

#include <memory>
#include <vector>

#include "account.h"
#include "folder.h"

namespace wan {

class IFolderListener {
public:
    virtual ~IFolderListener() = default;

    virtual void OnFoldersSyncBegin(const std::shared_ptr<Account>& account) = 0;
    virtual void OnFoldersSyncComplete(const std::shared_ptr<Account>& account) = 0;
    // `folders`: the rows of the account's inbox, drafts, sent and user
    // folders as the folder cache holds them.
    virtual void OnFoldersLoaded(const std::shared_ptr<Account>& account,
                                 const std::vector<std::shared_ptr<Folder>>& folders) = 0;
};

}  // namespace wan
