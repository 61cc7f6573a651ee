/*
 * Finds objects by walking the source list and subtracting counts as it goes, so no offsets are
 * cached and a source that grows or shrinks needs no bookkeeping here. Change notices travel
 * upward: the sources call the delegate methods, which pass the notice on with the composite as
 * sender, deltas going through `forwardDelta`. Direct row updates travel the other way, cut into
 * one list of local positions per source. A null entry in the source list is skipped and counts as
 * holding no objects.
 */
#include "acd/composite_model.h"

#include "ZorvelSDK-Depends/common/logger/logger.h"

namespace acd {

std::shared_ptr<CompositeModel> CompositeModel::create(const std::vector<std::shared_ptr<Model>>& sources) {
    auto composite = std::make_shared<CompositeModel>();
    composite->setSourceModels(sources);
    return composite;
}

void CompositeModel::setSourceModels(const std::vector<std::shared_ptr<Model>>& sources) {
    // Sources are handed a shared pointer to this object, and none exists until `make_shared` has
    // finished; hence `create` sets the sources after construction.
    std::shared_ptr<CompositeModel> self = weak_from_this().lock();
    if (!self) {
        zorvel::Logger::error(zorvel::GenerateLogPrefix(
            "CompositeModel", "setSourceModels", "composite is not owned by a shared pointer; sources unchanged"));
        return;
    }
    for (const auto& source : sources_) {
        if (source) source->removeDelegate(self);
    }
    sources_ = sources;
    for (const auto& source : sources_) {
        if (source) source->addDelegate(self);
    }
}

uint32_t CompositeModel::numberOfObjects() const {
    uint32_t total = 0;
    for (const auto& source : sources_) {
        if (source) total += source->numberOfObjects();
    }
    return total;
}

ACDVariant CompositeModel::objectAtACDIP(ACDIP ip) const {
    // With sources of 3 and 5 objects, position 4 is not below 3, becomes 1 and is read as row 1
    // of the second source. An empty source is stepped over, as no row is below 0.
    uint64_t row = ip;
    for (const auto& source : sources_) {
        if (!source) continue;
        const uint32_t count = source->numberOfObjects();
        if (row < count) return source->objectAtACDIP(makeACDIP(0, static_cast<uint32_t>(row)));
        row -= count;
    }
    return ACDVariant(int32_t{0});
}

ACDIP CompositeModel::acdipForRow(uint32_t row, bool, bool& isGroupRow) const {
    isGroupRow = false;
    return makeACDIP(0, row);
}

uint32_t CompositeModel::rowForACDIP(ACDIP ip, bool, bool) const { return rowOfACDIP(ip); }

void CompositeModel::updateACDIPsDirectly(const std::vector<ACDIP>& ips,
                                          const std::shared_ptr<Model>& sinceSourceModel) {
    if (!sinceSourceModel || sinceSourceModel.get() == this || sources_.empty()) {
        Model::updateACDIPsDirectly(ips, nullptr);
        return;
    }
    // Each source takes the half-open range from `start` to `start + count`. With counts 3 and 5,
    // positions 2 and 6 go out as row 2 of the first and row 3 of the second. Positions past the
    // last source fall in no range and are dropped.
    uint64_t start = 0;
    for (const auto& source : sources_) {
        if (!source) continue;
        const uint64_t count = source->numberOfObjects();
        std::vector<ACDIP> local;
        for (ACDIP ip : ips) {
            if (ip >= start && ip < start + count) local.push_back(makeACDIP(0, static_cast<uint32_t>(ip - start)));
        }
        if (!local.empty()) source->updateACDIPsDirectly(local, sinceSourceModel);
        start += count;
    }
}

uint32_t CompositeModel::offsetOf(const Model* source) const {
    uint32_t offset = 0;
    for (const auto& candidate : sources_) {
        if (candidate.get() == source) break;
        if (candidate) offset += candidate->numberOfObjects();
    }
    return offset;
}

// The offset depends on the sources before the sender, not on the sender's own count, so its
// change does not move the offset between the will and did notices. With 3 objects ahead, row 5 is
// reported as 8; at offset 0 the delta is passed on uncopied.
void CompositeModel::forwardDelta(Model* source, const IndexPathDelta& delta, bool did) {
    const uint32_t offset = offsetOf(source);
    IndexPathDelta shifted;
    const IndexPathDelta* passed = &delta;
    if (offset != 0) {
        auto shift = [offset](const std::vector<ACDIP>& from, std::vector<ACDIP>& to) {
            to.reserve(from.size());
            for (ACDIP ip : from) to.push_back(ip + offset);
        };
        shift(delta.updated, shifted.updated);
        shift(delta.removed, shifted.removed);
        shift(delta.inserted, shifted.inserted);
        shifted.removedSections = delta.removedSections;
        shifted.insertedSections = delta.insertedSections;
        passed = &shifted;
    }
    forEachDelegate([&](ModelDelegate& d) {
        if (did) {
            d.acdModelDidChangeWithDelta(this, *passed);
        } else {
            d.acdModelWillChangeWithDelta(this, *passed);
        }
    });
}

void CompositeModel::acdModelWillChangeContent(Model*) {
    forEachDelegate([&](ModelDelegate& d) { d.acdModelWillChangeContent(this); });
}

void CompositeModel::acdModelDidChangeContent(Model*) {
    forEachDelegate([&](ModelDelegate& d) { d.acdModelDidChangeContent(this); });
}

// A reset of one source is announced as a reset of the whole composite, so no positions need
// shifting.
void CompositeModel::acdModelWillReset(Model*) {
    forEachDelegate([&](ModelDelegate& d) { d.acdModelWillReset(this); });
}

void CompositeModel::acdModelReset(Model*) {
    forEachDelegate([&](ModelDelegate& d) { d.acdModelReset(this); });
}

void CompositeModel::acdModelWillChangeWithDelta(Model* model, const IndexPathDelta& delta) {
    forwardDelta(model, delta, false);
}

void CompositeModel::acdModelDidChangeWithDelta(Model* model, const IndexPathDelta& delta) {
    forwardDelta(model, delta, true);
}

}  // namespace acd
