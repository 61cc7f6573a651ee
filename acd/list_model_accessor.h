// `acd::ListModelAccessor`: the window of rows of a live SQL list model. A
// manual list whose owner may also change its objects directly: replace them
// all before anything observes it, or apply one mixed change (updates,
// removals and insertions together) announced as one delta.
//
// Lives on its model's delivery thread.
#pragma once

#include <vector>

#include "acd/manual_list_model.h"

namespace acd {

class ListModelAccessor : public ManualListModel {
public:
    using ManualListModel::ManualListModel;

    // The objects themselves, for an owner that fills the list before any
    // delegate reads it.
    std::vector<ACDVariant>& mutableObjects() { return objects_; }

    // Sends the change sequence with `delta` around one change: the objects
    // at the updated index paths (old positions) are replaced by
    // `updatedItems`, the removed ones (old positions) are removed, and
    // `insertedItems` are inserted at the inserted index paths (new
    // positions). All three lists ascend. Returns false, announcing nothing,
    // when the delta does not fit the list.
    bool applyChange(const IndexPathDelta& delta, const std::vector<ACDVariant>& updatedItems,
                     const std::vector<ACDVariant>& insertedItems);
};

}  // namespace acd
