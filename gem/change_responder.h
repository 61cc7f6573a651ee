// Receivers of committed changes.
//
// After each successful commit the database's change queue hands every
// registered responder one notice per changed table: the table name and the
// ids of the rows inserted, updated or deleted (not told apart). Responders
// run on the change queue while the context's responder lock is held, so they
// must return quickly and must not add or remove responders themselves.
#pragma once

#include <cstdint>
#include <set>
#include <string>

namespace gem {

using RowIdSet = std::set<int64_t>;

class ChangeResponder {
public:
    virtual ~ChangeResponder() = default;
    virtual void didReceiveChanges(const std::string& table, const RowIdSet& rids) = 0;
};

}  // namespace gem
