// `acd::FilterSortProvider`: an object that filters, compares and groups the
// rows of a filter-sort proxy in place of its functions and keys. The proxy
// holds it weakly; its owner keeps it alive while a mode chosen for it is in
// force.
#pragma once

#include <cstdint>
#include <memory>

#include "acd/values/acd_variant.h"

namespace acd {

class Model;

class FilterSortProvider {
public:
    enum Capability : uint32_t {
        kFilters = 1,
        kCompares = 2,
        kGroups = 4,
    };

    virtual ~FilterSortProvider() = default;
    virtual uint32_t capabilities() const = 0;
    virtual bool filter(const std::shared_ptr<Model>& source, const ACDVariant& object) = 0;
    // Negative when a comes first.
    virtual int compare(const std::shared_ptr<Model>& source, const ACDVariant& a, const ACDVariant& b) = 0;
    virtual ACDVariant groupValue(const std::shared_ptr<Model>& source, const ACDVariant& object) = 0;
};

}  // namespace acd
