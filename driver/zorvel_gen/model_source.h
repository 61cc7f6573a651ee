// How a list source hands changes of its rows to the user interface.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace zorvel_gen {

// One change set: index paths of updated, deleted and inserted rows, deleted
// and inserted sections, and the predicate size.
class ModelSourceDelta {
public:
    virtual ~ModelSourceDelta() = default;

    virtual std::vector<int64_t> updates() = 0;
    virtual std::vector<int64_t> deletes() = 0;
    virtual std::vector<int64_t> inserts() = 0;
    virtual std::vector<int32_t> sectionDeletes() = 0;
    virtual std::vector<int32_t> sectionInserts() = 0;
    virtual int32_t willInsertPredicateSize() = 0;
};

class ModelSourceDelegate {
public:
    virtual ~ModelSourceDelegate() = default;

    virtual void modelWillChange() = 0;
    virtual void modelDidChange() = 0;
    virtual void modelWillChangeWithDelta(const std::shared_ptr<ModelSourceDelta>& delta) = 0;
    virtual void modelDidChangeWithDelta(const std::shared_ptr<ModelSourceDelta>& delta) = 0;
    virtual void modelDidReset(int32_t reason) = 0;
};

}  // namespace zorvel_gen
