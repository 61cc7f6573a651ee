// The declared shape of a table: its columns and its extra indexes.
#pragma once

#include <string>
#include <vector>

namespace gem {

struct ColumnSchema {
    std::string name;
    // The SQL type word ("INTEGER", "TEXT", "BIGINT", "BLOB"), without DEFAULT.
    std::string type;
    // Set on "rid" (the row-id key, which never gets an extra index) and on
    // every column that gets an index of its own.
    bool indexed = false;
    // Raw SQL of the default ("0", "-1", "''"); empty when there is none.
    std::string defaultValue;
    // Names the column had in older schemas, tried in order when the column
    // is added to a stored table.
    std::vector<std::string> formerNames;
};

struct IndexSchema {
    std::string name;
    std::vector<std::string> columns;
};

}  // namespace gem
