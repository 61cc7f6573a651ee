// One change set of a list source, as handed to the user interface.
#pragma once

#include <cstdint>
#include <vector>

#include "acd/index_path_delta.h"
#include "driver/zorvel_gen/model_source.h"

namespace wan {

class ModelSourceDeltaImpl : public zorvel_gen::ModelSourceDelta {
public:
    // Copies the list model's change record; index paths keep their 64-bit
    // form.
    explicit ModelSourceDeltaImpl(const IndexPathDelta& delta, int32_t willInsertPredicateSize = 0);
    ModelSourceDeltaImpl(std::vector<int64_t> updates, std::vector<int64_t> deletes, std::vector<int64_t> inserts,
                         std::vector<int32_t> sectionDeletes, std::vector<int32_t> sectionInserts,
                         int32_t willInsertPredicateSize);

    std::vector<int64_t> updates() override { return updates_; }
    std::vector<int64_t> deletes() override { return deletes_; }
    std::vector<int64_t> inserts() override { return inserts_; }
    std::vector<int32_t> sectionDeletes() override { return sectionDeletes_; }
    std::vector<int32_t> sectionInserts() override { return sectionInserts_; }
    int32_t willInsertPredicateSize() override { return willInsertPredicateSize_; }

private:
    const std::vector<int64_t> updates_;
    const std::vector<int64_t> deletes_;
    const std::vector<int64_t> inserts_;
    const std::vector<int32_t> sectionDeletes_;
    const std::vector<int32_t> sectionInserts_;
    const int32_t willInsertPredicateSize_;
};

}  // namespace wan
