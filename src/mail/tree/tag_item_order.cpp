#include "src/mail/tree/tag_item_order.h"

#include <string>

namespace wan {

namespace {

constexpr int64_t kFavoriteCategory = 0;
constexpr int64_t kTagCategory = 3;

template <class T>
int32_t Sign(const T& a, const T& b) {
    if (a < b) return -1;
    return b < a ? 1 : 0;
}

}  // namespace

int32_t TagItemOrder::Type(const TagItem& tag) { return tag.row() ? tag.row()->tagType() : 0; }

int64_t TagItemOrder::OrderAtCategory(const TagItem& tag) {
    const auto& row = tag.row();
    if (!row) return kTagCategory;
    const std::string value = row->tagValue();
    if (value == "1" || value == "11") return kFavoriteCategory;
    if (tag.mode() == kFavoriteMode && row->isFavorited()) return kFavoriteCategory;
    return kTagCategory;
}

int64_t TagItemOrder::OrderAtFavorite(const TagItem& tag) { return tag.row() ? tag.row()->orderAtFavorite() : 0; }

int32_t TagItemOrder::Compare(const TagItem& a, const TagItem& b) {
    const int64_t category = OrderAtCategory(a);
    if (const int32_t byCategory = Sign(category, OrderAtCategory(b))) return byCategory;
    if (category == kFavoriteCategory) return Sign(OrderAtFavorite(a), OrderAtFavorite(b));
    const std::string left = a.row() ? a.row()->tagValue() : std::string();
    const std::string right = b.row() ? b.row()->tagValue() : std::string();
    return Sign(left, right);
}

int32_t TagItemOrder::CompareWithFolder(const TagItem& tag, zorvel_gen::FolderItem& folder) {
    if (const int32_t byCategory = Sign(OrderAtCategory(tag), folder.order_at_category())) return byCategory;
    return Sign(OrderAtFavorite(tag), folder.order_at_favorite());
}

}  // namespace wan
