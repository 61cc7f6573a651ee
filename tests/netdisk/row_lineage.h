// Whether the drive's rows form a tree: following parentRid from any row
// never comes back to a row already passed.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace netdisktest {

// `pairs`: "rid|parentRid" texts, as a query of the table gives them.
// Answers the rids that are their own ancestors (empty for a tree).
inline std::set<int64_t> RowsThatAreTheirOwnAncestors(const std::vector<std::string>& pairs) {
    std::map<int64_t, int64_t> parentOf;
    for (const auto& pair : pairs) {
        const size_t bar = pair.find('|');
        parentOf[std::stoll(pair.substr(0, bar))] = std::stoll(pair.substr(bar + 1));
    }
    std::set<int64_t> looping;
    for (const auto& [rid, parent] : parentOf) {
        std::set<int64_t> passed{rid};
        for (auto at = parentOf.find(parent); at != parentOf.end(); at = parentOf.find(at->second)) {
            if (at->first == rid) {
                looping.insert(rid);
                break;
            }
            if (!passed.insert(at->first).second) break;
        }
    }
    return looping;
}

}  // namespace netdisktest
