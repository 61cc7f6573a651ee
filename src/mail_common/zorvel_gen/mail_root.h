// The generated interface of an account's mail root as the user interface
// sees it: set-up after login, the reset of the account's data, the
// folder-list sync, signatures and push settings, the mailbox name and
// unread counts, folder look-ups in the folder cache, the folders that
// receive pushes, address suggestions and avatars. Slot order is the order
// below.
//
// Every callback is called at most once — set-up and sync callbacks exactly
// once — on "main"; code 0 with empty message and domain means success.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "driver/zorvel_gen/callbacks.h"
#include "driver/zorvel_gen/i_cancel.h"
#include "src/mail_common/push/push_interfaces.h"
#include "src/mail_common/zorvel_gen/address_entry.h"
#include "src/mail_common/zorvel_gen/folder_item.h"

namespace zorvel_gen {

// The account's compose signatures (the signatures kit's interface).
class Signatures;

// The quality of an avatar image the interface asks for; carried, not sent.
enum AvatarQulity : int32_t { AvatarQulityNormal = 0, AvatarQulityHigh = 1 };

class MailRoot {
public:
    virtual ~MailRoot() = default;

    virtual void Setup(const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual void ResetData(const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual void Sync(const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual std::shared_ptr<Signatures> allSignatures() = 0;
    virtual std::shared_ptr<PushConfiguration> pushSetting() = 0;
    virtual void setMailboxName(const std::string& name) = 0;
    virtual std::string mailboxName() = 0;
    virtual int32_t unreadCount() = 0;
    virtual int32_t unreadCountSinceLastVisited() = 0;
    virtual void SetLocalStorePath(const std::string& path) = 0;
    virtual std::shared_ptr<FolderItem> GetFolderByEntryId(const std::string& entryId) = 0;
    virtual std::shared_ptr<FolderItem> GetFolderByIdAndType(const std::string& folderId, int32_t type) = 0;
    virtual std::shared_ptr<FolderItem> GetAnyFolderByType(int32_t type) = 0;
    virtual std::vector<std::shared_ptr<FolderItem>> FoldersWithPushAbility() = 0;
    virtual std::vector<std::shared_ptr<FolderItem>> FoldersWithPush(bool includeInbox) = 0;
    virtual void Weekup() = 0;
    virtual std::shared_ptr<ICancel> SearchAddressEntries(const std::string& keyword,
                                                          const std::unordered_set<std::string>& exclude,
                                                          const std::shared_ptr<AddressEntryCallback>& callback) = 0;
    virtual std::string GetAvatarURL(const std::string& email, int32_t avatarSpec, AvatarQulity quality) = 0;
    virtual std::shared_ptr<ICancel> DownloadAvatar(const std::string& email, int32_t avatarSpec,
                                                    AvatarQulity quality,
                                                    const std::shared_ptr<DataCallback>& callback,
                                                    const std::shared_ptr<BaseErrorCallback>& failback) = 0;
};

}  // namespace zorvel_gen
