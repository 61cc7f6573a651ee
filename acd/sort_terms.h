// The sort-terms text shared by the filter-sort proxy and the SQL window
// builder: terms separated by ';' or ',' (empty pieces skipped, no trimming),
// each a key optionally followed by ':' and a direction read as a decimal
// integer (leading blanks skipped, trailing characters ignored); 0 means
// descending, any other number, or none, ascending.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace acd {

struct SortTerms {
    std::vector<std::string> keys;
    std::vector<bool> ascending;
    // False when a term was malformed: no key, more than one direction, or a
    // direction that is not a number that fits an int. Parsing stops at that
    // term; the terms before it stay.
    bool complete = true;
    // The malformed term, for the caller's log line.
    std::string badTerm;
};

SortTerms parseSortTerms(const std::string& text);

// The direction number as the standard text-to-integer conversion reads it,
// or nothing when the text holds no number or one too large for an int.
std::optional<int> parseDirection(const std::string& text);

}  // namespace acd
