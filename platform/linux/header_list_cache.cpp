/*
 * Turns a shared set of header lines into a libcurl list, searching a few recent sets before
 * building one and keeping the set asked for last in front.
 */
#include "platform/linux/header_list_cache.h"

#include <algorithm>

namespace zorvel::platform {

std::shared_ptr<curl_slist> HeaderListCache::listFor(const std::shared_ptr<const std::vector<std::string>>& lines) {
    if (!lines || lines->empty()) return nullptr;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].lines != lines) continue;
        // The latest first: the set asked for longest ago is the one to go.
        std::rotate(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(i),
                    entries_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        return entries_.front().list;
    }
    curl_slist* list = nullptr;
    for (const std::string& line : *lines) {
        curl_slist* longer = curl_slist_append(list, line.c_str());
        // A failed append returns null and leaves the earlier nodes to be freed here. Nothing is
        // cached, so a later call tries again.
        if (!longer) {
            curl_slist_free_all(list);
            return nullptr;
        }
        list = longer;
    }
    // A transfer still holding the dropped list keeps it alive.
    if (entries_.size() == kSets) entries_.pop_back();
    entries_.insert(entries_.begin(), Entry{lines, std::shared_ptr<curl_slist>(list, &curl_slist_free_all)});
    return entries_.front().list;
}

}  // namespace zorvel::platform
