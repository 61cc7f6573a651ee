// Marking a folder's or a tag's mails read in batches.
#include <algorithm>
#include <vector>

#include "tests/service/auth_support.h"
#include "tests/service/mailbox_store.h"

namespace quenrak::testservice {

// Marks at most "size" matching mails and answers how many are left, so a caller can repeat the
// request until "remaining" is 0. A folder id takes precedence over a tag id; with neither,
// nothing matches.
nlohmann::json MailboxStore::batchSetRead(ItemStore& items, const std::string& account, const nlohmann::json& data) {
    const std::string folderId = auth_support::text(data, "folderId");
    const std::string tagId = auth_support::text(data, "tagId");
    const bool read = data.value("read", true);
    const int size = data.value("size", 0);
    auto matches = [&](const Stored& stored) {
        // Mails already in the wanted state don't count, which is what lets repeated calls
        // advance.
        if (stored.mail.value("read", false) == read) return false;
        if (!folderId.empty()) return stored.folderId == folderId;
        const auto tags = stored.mail.find("tags");
        if (tagId.empty() || tags == stored.mail.end() || !tags->is_array()) return false;
        for (const auto& tag : *tags) {
            if (tag.is_string() && tag.get<std::string>() == tagId) return true;
        }
        return false;
    };
    std::vector<std::string> pending;
    for (const auto& [id, stored] : boxes_[account].mails) {
        if (matches(stored)) pending.push_back(id);
    }
    // Clamped before the cast, as a negative size would become a huge count. With 5 pending, size
    // 2 leaves 3, and size -1 marks none and leaves 5.
    const size_t marked = std::min(pending.size(), static_cast<size_t>(std::max(size, 0)));
    for (size_t i = 0; i < marked; ++i) change(items, account, pending[i], kChangeRead, {{"read", read}});
    return {{"remaining", static_cast<int64_t>(pending.size() - marked)}};
}

}  // namespace quenrak::testservice
