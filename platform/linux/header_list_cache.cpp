#include "platform/linux/header_list_cache.h"

namespace zorvel::platform {

std::shared_ptr<curl_slist> HeaderListCache::listFor(const std::shared_ptr<const std::vector<std::string>>& lines) {
    if (!lines || lines->empty()) return nullptr;
    if (lines == lines_) return list_;
    curl_slist* list = nullptr;
    for (const std::string& line : *lines) {
        curl_slist* longer = curl_slist_append(list, line.c_str());
        if (!longer) {
            curl_slist_free_all(list);
            return nullptr;
        }
        list = longer;
    }
    lines_ = lines;
    list_ = std::shared_ptr<curl_slist>(list, &curl_slist_free_all);
    return list_;
}

}  // namespace zorvel::platform
