/*
 * Keeps key, value and type entries in a list where each entry knows its own position, so that an
 * entry can have itself removed. Add gives an entry its index and a weak link to the list, Delete
 * goes back through that link, and Remove renumbers the entries behind the gap. Rows come in
 * through Add and leave as new rows, a row's flag being the entry's type.
 */
#include "src/contact/item/contact_exts.h"

namespace wan {

void ContactExtInfo::Delete() {
    if (auto owner = owner_.lock()) owner->RemoveAt(index_);
}

std::shared_ptr<zorvel_gen::ContactExtInfo> ContactExts::item(int32_t index) {
    if (index < 0 || index >= count()) return nullptr;
    return entries_[static_cast<size_t>(index)];
}

std::shared_ptr<zorvel_gen::ContactExtInfo> ContactExts::Add(int32_t type, const std::string& key,
                                                             const std::string& value) {
    auto entry = std::make_shared<ContactExtInfo>(key, value, type, count());
    // The link is empty unless a shared_ptr owns the list, and Delete on the entry would then do
    // nothing.
    entry->setOwner(weak_from_this());
    entries_.push_back(entry);
    return entry;
}

void ContactExts::Remove(int32_t index) {
    if (index < 0 || index >= count()) return;
    // Later entries move up one place and keep their index equal to it.
    for (size_t i = static_cast<size_t>(index) + 1; i < entries_.size(); ++i) {
        // With four entries, Remove(1) gives those at 2 and 3 the indexes 1 and 2, the places the
        // erase then moves them to.
        entries_[i]->setIndex(static_cast<int32_t>(i) - 1);
    }
    entries_.erase(entries_.begin() + index);
}

void ContactExts::LoadFromBadKeyValues(const std::vector<std::shared_ptr<BadKeyValue>>& rows) {
    for (const auto& row : rows) {
        if (row) Add(row->flag(), row->key(), row->value());
    }
}

std::vector<std::shared_ptr<MutableBadKeyValue>> ContactExts::ToBadKeyValues() const {
    std::vector<std::shared_ptr<MutableBadKeyValue>> rows;
    rows.reserve(entries_.size());
    for (const auto& entry : entries_) {
        auto row = std::make_shared<MutableBadKeyValue>();
        row->setKey(entry->key());
        row->setValue(entry->value());
        row->setFlag(entry->type());
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace wan
