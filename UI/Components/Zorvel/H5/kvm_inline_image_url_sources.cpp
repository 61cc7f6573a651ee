/*
 * Gives each page's key-to-address table a random token at construction and keeps the registered
 * tables in the order they were added. Lookups go either through one token or across the tables,
 * and an empty address means not found.
 */
#include "UI/Components/Zorvel/H5/kvm_inline_image_url_sources.h"

#include <QUuid>
#include <algorithm>

namespace zorvel {

KVMInlineImageURLSources::KVMInlineImageURLSources()
    : token_(QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

void KVMInlineImageURLSources::addSource(const QString& key, const QUrl& url) {
    // A refused address leaves one stored earlier under the same key in place, while an accepted
    // one replaces it.
    if (!url.isValid() || url.isEmpty()) return;
    sources_.insert(key, url);
}

InlineImageSourceRegistry& InlineImageSourceRegistry::shared() {
    static InlineImageSourceRegistry registry;
    return registry;
}

void InlineImageSourceRegistry::add(const std::shared_ptr<KVMInlineImageURLSources>& sources) {
    // Adding a table again does not move it to the newest place.
    if (!sources || contains(sources->token())) return;
    tables_.push_back(sources);
}

void InlineImageSourceRegistry::remove(const QString& token) {
    tables_.erase(std::remove_if(tables_.begin(), tables_.end(),
                                 [&](const auto& table) { return table->token() == token; }),
                  tables_.end());
}

bool InlineImageSourceRegistry::contains(const QString& token) const {
    return std::any_of(tables_.begin(), tables_.end(), [&](const auto& table) { return table->token() == token; });
}

QUrl InlineImageSourceRegistry::sourceURL(const QString& token, const QString& key) const {
    for (const auto& table : tables_) {
        if (table->token() == token) return table->sourceURL(key);
    }
    return {};
}

QUrl InlineImageSourceRegistry::sourceURLForCid(const QString& key) const {
    // `add` appends, so the backward walk meets the newest table first.
    for (auto it = tables_.rbegin(); it != tables_.rend(); ++it) {
        const QUrl url = (*it)->sourceURL(key);
        if (!url.isEmpty()) return url;
    }
    return {};
}

}  // namespace zorvel
