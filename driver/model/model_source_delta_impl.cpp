/*
 * Turns a list model's change record into the integer vectors the user interface reads; one
 * constructor converts and delegates to the other, which stores them.
 */
#include "driver/model/model_source_delta_impl.h"

namespace wan {

namespace {

// Casts value by value, keeping order and length; a cast to int32_t does not check the range.
template <class To, class From>
std::vector<To> convert(const std::vector<From>& from) {
    std::vector<To> out;
    out.reserve(from.size());
    for (const auto& value : from) out.push_back(static_cast<To>(value));
    return out;
}

}  // namespace

// The three index path lists become the same type, so the compiler would not notice removed and
// inserted being swapped here.
ModelSourceDeltaImpl::ModelSourceDeltaImpl(const IndexPathDelta& delta, int32_t willInsertPredicateSize)
    : ModelSourceDeltaImpl(convert<int64_t>(delta.updated), convert<int64_t>(delta.removed),
                           convert<int64_t>(delta.inserted), convert<int32_t>(delta.removedSections),
                           convert<int32_t>(delta.insertedSections), willInsertPredicateSize) {}

ModelSourceDeltaImpl::ModelSourceDeltaImpl(std::vector<int64_t> updates, std::vector<int64_t> deletes,
                                           std::vector<int64_t> inserts, std::vector<int32_t> sectionDeletes,
                                           std::vector<int32_t> sectionInserts, int32_t willInsertPredicateSize)
    : updates_(std::move(updates)),
      deletes_(std::move(deletes)),
      inserts_(std::move(inserts)),
      sectionDeletes_(std::move(sectionDeletes)),
      sectionInserts_(std::move(sectionInserts)),
      willInsertPredicateSize_(willInsertPredicateSize) {}

}  // namespace wan
