/*
 * Sits between a source model and its own delegates. Questions travel down: index paths go through
 * mapToSource for object lookups, while counts, table rows and group values go to the source
 * unmapped. Notifications travel up: the source calls the acdModel methods, and each repeats the
 * call to this proxy's delegates with this proxy as the sender. Chained proxies repeat both steps
 * at each level.
 */
#include "acd/proxy_model.h"

#include <algorithm>
#include <cstdio>

#include "ZorvelSDK-Depends/common/logger/logger.h"

namespace acd {

namespace {

// "%x" of an address: its low 32 bits in hexadecimal.
std::string hexAddress(const void* address) {
    // Eight hexadecimal digits of a 32-bit value and the terminating null.
    char text[9];
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(reinterpret_cast<uintptr_t>(address)));
    return text;
}

}  // namespace

void ProxyModel::setSourceModel(const std::shared_ptr<Model>& source) {
    // weak_from_this gives an empty pointer when no shared pointer owns the proxy, where
    // shared_from_this would throw.
    std::shared_ptr<ProxyModel> self = weak_from_this().lock();
    if (!self) {
        zorvel::Logger::error(zorvel::GenerateLogPrefix("ProxyModel", "setSourceModel",
                                                        "proxy is not owned by a shared pointer; source unchanged"));
        return;
    }
    // This has to precede the assignment, while source_ still names the old model. Setting the
    // same source again moves the proxy to the end of that model's delegate order.
    if (source_) source_->removeDelegate(self);
    source_ = source;
    if (source_) source_->addDelegate(self);
}

ACDIP ProxyModel::acdipInSourceModel(ACDIP ip, const std::shared_ptr<Model>& model) const {
    if (model.get() == this) return ip;
    if (!source_) return kInvalidACDIP;
    if (model == source_) return mapToSource(ip);
    if (auto proxy = std::dynamic_pointer_cast<ProxyModel>(source_)) {
        // Each level maps the path by one step and lets the next proxy continue. The search ends
        // at `model`, at a proxy without a source, or at a source that is not a proxy.
        return proxy->acdipInSourceModel(mapToSource(ip), model);
    }
    return kInvalidACDIP;
}

uint32_t ProxyModel::numberOfSections() const { return source_ ? source_->numberOfSections() : 0; }

uint32_t ProxyModel::numberOfRowsInSection(uint32_t section) const {
    return source_ ? source_->numberOfRowsInSection(section) : 0;
}

uint32_t ProxyModel::numberOfObjects() const { return source_ ? source_->numberOfObjects() : 0; }

ACDIP ProxyModel::acdipForRow(uint32_t row, bool withGroupRows, bool& isGroupRow) const {
    if (!source_) return Model::acdipForRow(row, withGroupRows, isGroupRow);
    return source_->acdipForRow(row, withGroupRows, isGroupRow);
}

uint32_t ProxyModel::rowForACDIP(ACDIP ip, bool withGroupRows, bool groupRowOfSection) const {
    if (!source_) return Model::rowForACDIP(ip, withGroupRows, groupRowOfSection);
    return source_->rowForACDIP(ip, withGroupRows, groupRowOfSection);
}

ACDVariant ProxyModel::objectAtACDIP(ACDIP ip) const {
    if (!source_) return ACDVariant();
    // Overriding mapToSource redirects this lookup, but a subclass that adds or drops rows must
    // override the counts too.
    return source_->objectAtACDIP(mapToSource(ip));
}

ACDVariant ProxyModel::groupValueForSection(uint32_t section) const {
    if (!source_) return Model::groupValueForSection(section);
    return source_->groupValueForSection(section);
}

void ProxyModel::updateACDIPsDirectly(const std::vector<ACDIP>& ips, const std::shared_ptr<Model>& sinceSourceModel) {
    if (!sinceSourceModel || sinceSourceModel.get() == this) {
        // The qualified call announces from this proxy to its own delegates; null passes the base
        // method's check on the named model.
        Model::updateACDIPsDirectly(ips, nullptr);
        return;
    }
    if (!source_) return;
    std::vector<ACDIP> mapped;
    mapped.reserve(ips.size());
    for (ACDIP ip : ips) mapped.push_back(mapToSource(ip));
    // A mapping that reorders rows can leave the paths unsorted, for example rows 0, 1 mapped to
    // 5, 2; sorting makes the delta ascend again.
    std::sort(mapped.begin(), mapped.end());
    // Once the named model announces the update, it returns through the acdModel methods below and
    // so reaches this proxy's delegates.
    source_->updateACDIPsDirectly(mapped, sinceSourceModel);
}

void ProxyModel::acdModelWillChangeContent(Model*) {
    forEachDelegate([&](ModelDelegate& d) { d.acdModelWillChangeContent(this); });
}

void ProxyModel::acdModelDidChangeContent(Model*) {
    forEachDelegate([&](ModelDelegate& d) { d.acdModelDidChangeContent(this); });
}

void ProxyModel::acdModelWillReset(Model*) {
    forEachDelegate([&](ModelDelegate& d) { d.acdModelWillReset(this); });
}

void ProxyModel::acdModelReset(Model*) {
    forEachDelegate([&](ModelDelegate& d) { d.acdModelReset(this); });
}

// The delta goes on untranslated, which fits only a one-to-one mapping. A subclass that maps
// differently has to override this and the did-change counterpart together.
void ProxyModel::acdModelWillChangeWithDelta(Model*, const IndexPathDelta& delta) {
    forEachDelegate([&](ModelDelegate& d) { d.acdModelWillChangeWithDelta(this, delta); });
}

void ProxyModel::acdModelDidChangeWithDelta(Model*, const IndexPathDelta& delta) {
    forEachDelegate([&](ModelDelegate& d) {
        zorvel::Logger::debug(zorvel::GenerateLogPrefix(
            "ProxyModel", "acdModelDidChangeWithDelta",
            "proxy(" + hexAddress(this) + ") notify delegate " + hexAddress(&d), ""));
        d.acdModelDidChangeWithDelta(this, delta);
    });
}

}  // namespace acd
