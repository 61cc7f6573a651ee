// Where each declared column of a table sits in "SELECT * FROM table": the
// generated readers read every value through it, so they do not depend on
// the stored column order.
//
// The order is a property of one database file: a table that gained a
// column by "ALTER TABLE ADD COLUMN" has it last, while a table created from
// the current statement has it in place. One table class may live in several
// databases at once (the account table is in the account database and in
// every user database), so the positions belong to the database: set-up
// records them in its context's class registry
// (`gem::Context::setColumnPositions`), and a read goes through those of the
// context it reads from. They go with the context.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gem {

class ColumnIndexMap {
public:
    using Positions = std::vector<int32_t>;

    // The stored position of declared column `i` under `positions`; the
    // declared position itself when there is no map or it is too short.
    static int32_t at(const Positions* positions, size_t i) {
        if (positions == nullptr || i >= positions->size()) return static_cast<int32_t>(i);
        return (*positions)[i];
    }
};

}  // namespace gem
