/*
 * Makes tag items for the live lists and passes their key look-ups on to the tag row; a row that
 * is not a Tag gives null instead of an item.
 */
#include "src/mail/service/mail_view_items.h"

namespace wan {

// ---- tag item

std::shared_ptr<acd::IACDKV> TagItem::TagItemBuilder::build(const std::shared_ptr<acd::IACDKV>& row,
                                                            const std::shared_ptr<gem::ReadConnection>&) {
    auto tag = std::dynamic_pointer_cast<Tag>(row);
    return tag ? std::make_shared<TagItem>(account_, tag, mode_) : nullptr;
}

acd::ACDVariant TagItem::valueForKey(const std::string& key) const {
    return row_ ? row_->valueForKey(key) : acd::ACDVariant();
}

}  // namespace wan
