/*
 * Turns a row's tag set into tag items for the reader, leaving out the fixed values through the
 * same test that the count uses.
 */
#include "src/mail/item/tags.h"

#include "src/mail/tag/tag_item.h"

namespace wan {

bool IsFixedTagValue(const std::string& value) { return value == "1" || value == "2" || value == "11"; }

// Agrees with count() of a Tags built from the same set: "1", "6" and "11" give 1.
int32_t CustomTagCount(const std::set<std::string>& tags) {
    int32_t count = 0;
    for (const auto& value : tags) count += IsFixedTagValue(value) ? 0 : 1;
    return count;
}

Tags::Tags(std::shared_ptr<Account> account, const std::set<std::string>& tags) : account_(std::move(account)) {
    for (const auto& value : tags) {
        if (!IsFixedTagValue(value)) items_.push_back(std::make_shared<TagItem>(account_, value));
    }
}

// An index out of range gives null, so callers need not check it first.
std::shared_ptr<zorvel_gen::TagItem> Tags::item(int32_t index) {
    if (index < 0 || index >= count()) return nullptr;
    return items_[static_cast<size_t>(index)];
}

std::shared_ptr<zorvel_gen::TagItem> Tags::CreateTag(const std::string&, int32_t) { return nullptr; }

void Tags::AddTag(const std::shared_ptr<zorvel_gen::TagItem>&) {}

}  // namespace wan
