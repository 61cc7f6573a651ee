// The contacts of each account whose update or delete is on its way to the
// service (an `UpdateContactTask` queued and not yet answered). The item
// sync leaves such a contact alone: a full resync, a change or a removal
// from the service would otherwise put the service's older copy over the
// edit, or bring a deleted contact back, until the task has run. The task's
// end releases the contact; after a success the next sync brings the
// service's state, after a refusal the contact's row is marked as waiting
// (update_contact_task.h), which the sync leaves alone in the same way.
//
// Keyed by the account's e-mail address (the name of its database) and the
// Contact row id, with the row's item id and folder (a deleted row is found
// by them alone); a row is held once per queued change, so two changes of
// one contact keep it until both have ended.
//
// Apart from the hold, every queued create or update of a row counts as an
// upload of it until it ends: a change the service refused is sent again
// only while no other upload of the row is on its way, so that a contact is
// never created twice.
//
// Threads: any; one lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace wan {

class ContactPendingChanges final {
public:
    static ContactPendingChanges& Instance();

    // Holds the row until the answered token is released.
    std::shared_ptr<void> Hold(const std::string& email, uint64_t rid, const std::string& itemID,
                               uint64_t folderRID);
    // The item id a create's answer gave a held row that had none.
    void Name(const std::string& email, uint64_t rid, const std::string& itemID);

    bool IsHeldRow(const std::string& email, uint64_t rid) const;
    // Whether a held row of the folder carries the item id.
    bool IsHeldItem(const std::string& email, const std::string& itemID, uint64_t folderRID) const;
    // The held rows of the account.
    std::vector<uint64_t> HeldRows(const std::string& email) const;

    // Counts an upload of the row until the answered token is released.
    std::shared_ptr<void> Upload(const std::string& email, uint64_t rid);
    bool IsUploading(const std::string& email, uint64_t rid) const;
    // Counts an upload of the row, as Upload, only when none is counted
    // (else false, and `token` is left alone), in one step.
    bool UploadIfIdle(const std::string& email, uint64_t rid, std::shared_ptr<void>& token);

private:
    struct Held {
        int32_t count = 0;
        std::string itemID;
        uint64_t folderRID = 0;
    };
    void release(const std::string& email, uint64_t rid);
    void endUpload(const std::string& email, uint64_t rid);

    mutable std::mutex mutex_;
    std::map<std::pair<std::string, uint64_t>, Held> held_;
    std::map<std::pair<std::string, uint64_t>, int32_t> uploads_;
};

}  // namespace wan
