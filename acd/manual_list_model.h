// `acd::ManualListModel`: an in-memory list changed object by object by its
// owner, at index paths the owner chooses; each change reaches the delegates
// as one `IndexPathDelta` (will-change, the change, did-change).
//
// Input is checked before anything is announced: a change that would not be
// applied (counts that differ, rows out of range or out of order) sends
// nothing and leaves the list as it was, so a view never shows rows that do
// not exist. Each operation returns whether it changed the list.
#pragma once

#include <functional>
#include <vector>

#include "acd/list_model.h"

namespace acd {

class ManualListModel : public ListModel {
public:
    using ListModel::ListModel;

    // `ips` (one per object, strictly ascending) are the rows the new
    // objects have in the final list; the old objects keep their order
    // around them.
    bool insertObjects(const std::vector<ACDVariant>& objects, const std::vector<ACDIP>& ips);
    // Replaces the object at each index path by the one at the same position.
    bool updateObjects(const std::vector<ACDVariant>& objects, const std::vector<ACDIP>& ips);
    // Lets `update` replace the stored variant at each index path in turn.
    bool updateObjects(const std::vector<ACDIP>& ips, const std::function<void(ACDIP, ACDVariant&)>& update);
    // Removes the objects at `ips` (strictly ascending). Index paths at or
    // beyond the end are ignored and not announced.
    bool removeObjects(const std::vector<ACDIP>& ips);
    // Inserts at (0, n), (0, n + 1), ... for n the count before.
    bool appendObjects(const std::vector<ACDVariant>& objects);
};

}  // namespace acd
