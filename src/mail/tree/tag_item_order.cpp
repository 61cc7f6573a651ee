/*
 * Orders tags for the sidebar with three-way comparisons that go key by key: the category decides
 * first, and a later key counts only on a tie. Both comparisons take category and favourite order
 * from the same two accessors, so a tag is ranked by the same keys against tags and folders.
 */
#include "src/mail/tree/tag_item_order.h"

#include <string>

namespace wan {

namespace {

template <class T>
int32_t tagOrderSign(const T& a, const T& b) {
    if (a < b) return -1;
    return b < a ? 1 : 0;
}

}  // namespace

int32_t TagItemOrder::Type(const TagItem& tag) {
    auto row = tag.row();
    return row ? row->tagType() : 0;
}

int64_t TagItemOrder::OrderAtCategory(const TagItem& tag) { return tag.categoryOrder(); }

int64_t TagItemOrder::OrderAtFavorite(const TagItem& tag) { return tag.favoriteOrder(); }

int32_t TagItemOrder::Compare(const TagItem& a, const TagItem& b) {
    const int64_t category = OrderAtCategory(a);
    if (const int32_t byCategory = tagOrderSign(category, OrderAtCategory(b))) return byCategory;
    if (category == TagItem::kFavoriteCategory) return tagOrderSign(OrderAtFavorite(a), OrderAtFavorite(b));
    auto left = a.row();
    auto right = b.row();
    // Each side falls back to its own value when it has no row. Values compare as text, so "10"
    // sorts before "2".
    return tagOrderSign(left ? left->tagValue() : a.value(), right ? right->tagValue() : b.value());
}

int32_t TagItemOrder::CompareWithFolder(const TagItem& tag, zorvel_gen::FolderItem& folder) {
    if (const int32_t byCategory = tagOrderSign(OrderAtCategory(tag), folder.order_at_category())) return byCategory;
    return tagOrderSign(OrderAtFavorite(tag), folder.order_at_favorite());
}

}  // namespace wan
