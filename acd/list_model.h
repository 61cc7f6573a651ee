// `acd::ListModel`: objects kept in memory as one flat list, replaced as a
// whole and announced with a reset. One section while the list has objects,
// none while it is empty; the section part of an index path is ignored.
//
// Belongs to the thread that changes it; no locks.
#pragma once

#include <vector>

#include "acd/model.h"

namespace acd {

class ListModel : public Model {
public:
    ListModel() = default;
    explicit ListModel(std::vector<ACDVariant> objects) : objects_(std::move(objects)) {}

    // Replaces the content, then resets (no delta).
    void setObjects(const std::vector<ACDVariant>& objects);
    const std::vector<ACDVariant>& objects() const { return objects_; }

    uint32_t numberOfSections() const override { return objects_.empty() ? 0 : 1; }
    uint32_t numberOfRowsInSection(uint32_t) const override { return static_cast<uint32_t>(objects_.size()); }
    // A row at or beyond the end gives the null value.
    ACDVariant objectAtACDIP(ACDIP ip) const override;

protected:
    std::vector<ACDVariant> objects_;
};

}  // namespace acd
