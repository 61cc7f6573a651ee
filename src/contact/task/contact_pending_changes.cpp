#include "src/contact/task/contact_pending_changes.h"

namespace wan {

ContactPendingChanges& ContactPendingChanges::Instance() {
    static auto* instance = new ContactPendingChanges();  // lives as long as the process
    return *instance;
}

std::shared_ptr<void> ContactPendingChanges::Hold(const std::string& email, uint64_t rid, const std::string& itemID,
                                                  uint64_t folderRID) {
    if (rid == 0) return nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Held& held = held_[{email, rid}];
        ++held.count;
        if (!itemID.empty()) held.itemID = itemID;
        if (folderRID != 0) held.folderRID = folderRID;
    }
    return std::shared_ptr<void>(nullptr, [email, rid](void*) { Instance().release(email, rid); });
}

void ContactPendingChanges::release(const std::string& email, uint64_t rid) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = held_.find({email, rid});
    if (it == held_.end()) return;
    if (--it->second.count <= 0) held_.erase(it);
}

void ContactPendingChanges::Name(const std::string& email, uint64_t rid, const std::string& itemID) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = held_.find({email, rid});
    if (it != held_.end() && it->second.itemID.empty()) it->second.itemID = itemID;
}

bool ContactPendingChanges::IsHeldRow(const std::string& email, uint64_t rid) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_.count({email, rid}) != 0;
}

bool ContactPendingChanges::IsHeldItem(const std::string& email, const std::string& itemID,
                                       uint64_t folderRID) const {
    if (itemID.empty()) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = held_.lower_bound({email, 0}); it != held_.end() && it->first.first == email; ++it) {
        if (it->second.itemID == itemID && it->second.folderRID == folderRID) return true;
    }
    return false;
}

std::vector<uint64_t> ContactPendingChanges::HeldRows(const std::string& email) const {
    std::vector<uint64_t> rows;
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = held_.lower_bound({email, 0}); it != held_.end() && it->first.first == email; ++it) {
        rows.push_back(it->first.second);
    }
    return rows;
}

std::shared_ptr<void> ContactPendingChanges::Upload(const std::string& email, uint64_t rid) {
    if (rid == 0) return nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++uploads_[{email, rid}];
    }
    return std::shared_ptr<void>(nullptr, [email, rid](void*) { Instance().endUpload(email, rid); });
}

bool ContactPendingChanges::UploadIfIdle(const std::string& email, uint64_t rid, std::shared_ptr<void>& token) {
    if (rid == 0) return false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        int32_t& count = uploads_[{email, rid}];
        if (count != 0) return false;
        count = 1;
    }
    token = std::shared_ptr<void>(nullptr, [email, rid](void*) { Instance().endUpload(email, rid); });
    return true;
}

void ContactPendingChanges::endUpload(const std::string& email, uint64_t rid) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = uploads_.find({email, rid});
    if (it != uploads_.end() && --it->second <= 0) uploads_.erase(it);
}

bool ContactPendingChanges::IsUploading(const std::string& email, uint64_t rid) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return uploads_.count({email, rid}) != 0;
}

}  // namespace wan
