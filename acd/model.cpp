/*
 * Keeps the weak delegate list, sends the change and reset sequences through it, and supplies
 * default answers built on the virtual section and row counts. Subclasses make their edits inside
 * notifyChange or before reset, which is what keeps the content in step with what delegates are
 * told.
 */
#include "acd/model.h"

#include <algorithm>

namespace acd {

void Model::forEachDelegate(const std::function<void(ModelDelegate&)>& call) const {
    const std::vector<std::weak_ptr<ModelDelegate>> entries = delegates_;
    for (const auto& entry : entries) {
        // The locked pointer keeps the delegate alive until its call returns, even if its last
        // other owner lets go meanwhile.
        if (auto delegate = entry.lock()) call(*delegate);
    }
}

void Model::notifyChange(const IndexPathDelta& delta, const std::function<void()>& apply) {
    forEachDelegate([&](ModelDelegate& d) {
        d.acdModelWillChangeContent(this);
        d.acdModelWillChangeWithDelta(this, delta);
    });
    // This runs between two full passes, so no delegate gets a did-change before all live ones had
    // their will-change. It is empty when only a redraw is announced.
    if (apply) apply();
    forEachDelegate([&](ModelDelegate& d) {
        d.acdModelDidChangeWithDelta(this, delta);
        d.acdModelDidChangeContent(this);
    });
}

void Model::reset() {
    forEachDelegate([&](ModelDelegate& d) {
        d.acdModelWillReset(this);
        d.acdModelReset(this);
    });
    std::erase_if(delegates_, [](const std::weak_ptr<ModelDelegate>& entry) { return entry.expired(); });
}

void Model::addDelegate(const std::shared_ptr<ModelDelegate>& delegate) {
    if (!delegate) return;
    for (const auto& entry : delegates_) {
        // An expired entry locks to null and so cannot match, `delegate` being non-null here.
        if (entry.lock() == delegate) return;
    }
    delegates_.push_back(delegate);
}

void Model::removeDelegate(const std::shared_ptr<ModelDelegate>& delegate) {
    if (!delegate) return;
    std::erase_if(delegates_, [&](const std::weak_ptr<ModelDelegate>& entry) {
        auto live = entry.lock();
        return !live || live == delegate;
    });
}

uint32_t Model::numberOfObjects() const {
    uint32_t total = 0;
    const uint32_t sections = numberOfSections();
    for (uint32_t s = 0; s < sections; ++s) total += numberOfRowsInSection(s);
    return total;
}

bool Model::hasObjects() const {
    const uint32_t sections = numberOfSections();
    for (uint32_t s = 0; s < sections; ++s) {
        // Stops at the first section with rows, where numberOfObjects would count them all.
        if (numberOfRowsInSection(s) > 0) return true;
    }
    return false;
}

ACDIP Model::acdipForRow(uint32_t row, bool withGroupRows, bool& isGroupRow) const {
    if (!withGroupRows) {
        isGroupRow = false;
        return makeACDIP(0, row);
    }
    if (row == 0) {
        isGroupRow = true;
        return makeACDIP(0, 0);
    }
    isGroupRow = false;
    // Table row 0 is the group row, so table row 3 shows object row 2; rowForACDIP adds the 1
    // back.
    return makeACDIP(0, row - 1);
}

uint32_t Model::rowForACDIP(ACDIP ip, bool withGroupRows, bool groupRowOfSection) const {
    if (groupRowOfSection) return 0;
    return rowOfACDIP(ip) + (withGroupRows ? 1 : 0);
}

ACDVariant Model::lastObject() const {
    // Counting from the section count down to 1 and using s - 1 keeps the unsigned index from
    // wrapping below zero.
    for (uint32_t s = numberOfSections(); s > 0; --s) {
        const uint32_t rows = numberOfRowsInSection(s - 1);
        if (rows > 0) return objectAtACDIP(makeACDIP(s - 1, rows - 1));
    }
    return ACDVariant();
}

void Model::updateACDIPsDirectly(const std::vector<ACDIP>& ips, const std::shared_ptr<Model>& sinceSourceModel) {
    // A plain model has no source to pass the request to, so one naming another model ends here.
    if (sinceSourceModel && sinceSourceModel.get() != this) return;
    IndexPathDelta delta;
    delta.updated = ips;
    notifyChange(delta, nullptr);
}

}  // namespace acd
