// The libcurl header lists of the sets of header lines transfers sent last,
// kept while transfers send the same sets (most requests share one of a few:
// a query's, a form's), so that a transfer does not build and free the same
// list every time. Network thread only.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>
#include <vector>

namespace zorvel::platform {

class HeaderListCache {
public:
    // The list for `lines` (null for none or when libcurl cannot make it),
    // which stays valid while the caller holds it. Sets are told apart by
    // address: the requests that share one set share one vector.
    std::shared_ptr<curl_slist> listFor(const std::shared_ptr<const std::vector<std::string>>& lines);

private:
    // The sets asked for last, the latest first.
    static constexpr size_t kSets = 4;
    struct Entry {
        // Held, so that no other set can come to live at the address it is
        // known by.
        std::shared_ptr<const std::vector<std::string>> lines;
        std::shared_ptr<curl_slist> list;
    };
    std::vector<Entry> entries_;
};

}  // namespace zorvel::platform
