/*
 * Stores the new list before announcing the reset, so a delegate reading back during it gets the
 * new objects.
 */
#include "acd/list_model.h"

namespace acd {

void ListModel::setObjects(const std::vector<ACDVariant>& objects) {
    objects_ = objects;
    reset();
}

ACDVariant ListModel::objectAtACDIP(ACDIP ip) const {
    const uint32_t row = rowOfACDIP(ip);
    if (row >= objects_.size()) return ACDVariant();
    return objects_[row];
}

}  // namespace acd
