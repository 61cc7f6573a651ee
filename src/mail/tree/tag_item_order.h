// How the sidebar orders and groups tag items among folder items: the tag
// side of the directory tree's comparison, read from the item's Tag row and
// from whether the item came from the favourite tag list.
//
// Pure functions over immutable rows; any thread.
#pragma once

#include <cstdint>
#include <memory>

#include "src/mail/tag/tag_item.h"
#include "src/mail_common/zorvel_gen/folder_item.h"

namespace wan {

struct TagItemOrder {
    // The Tag row's `tagType`; 0 without a row.
    static int32_t Type(const TagItem& tag);
    // 0 for the flag and importance tags ("1", "11") and for a favourited
    // tag shown as a favourite; 3 for every other tag.
    static int64_t OrderAtCategory(const TagItem& tag);
    static int64_t OrderAtFavorite(const TagItem& tag);
    // -1, 0 or 1: by category, then inside the favourites by their order,
    // elsewhere by tag value (bytes).
    static int32_t Compare(const TagItem& a, const TagItem& b);
    // -1, 0 or 1: by category, then by the order among favourites.
    static int32_t CompareWithFolder(const TagItem& tag, zorvel_gen::FolderItem& folder);
};

}  // namespace wan
