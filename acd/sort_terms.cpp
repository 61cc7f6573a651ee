/*
 * Parses sort terms separated by semicolons or commas, each a key with an optional number after a
 * colon, into two parallel lists. Parsing stops at the first bad term, which is recorded, and the
 * terms before it stay.
 */
#include "acd/sort_terms.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "ZorvelSDK-Depends/common/util/string_utils.h"

namespace acd {

std::optional<int> parseDirection(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    // strtol reports overflow only through errno, hence the reset above; the int limits matter
    // where long is wider.
    if (end == begin || errno == ERANGE || value < INT_MIN || value > INT_MAX) return std::nullopt;
    return static_cast<int>(value);
}

SortTerms parseSortTerms(const std::string& text) {
    SortTerms terms;
    for (const std::string& piece : zorvel::StringUtils::string_split(text, ";,")) {
        const std::vector<std::string> parts = zorvel::StringUtils::string_split(piece, ":");
        if (parts.empty() || parts.size() > 2) {
            terms.complete = false;
            terms.badTerm = piece;
            break;
        }
        bool ascending = true;
        if (parts.size() == 2) {
            const std::optional<int> direction = parseDirection(parts[1]);
            if (!direction) {
                terms.complete = false;
                terms.badTerm = piece;
                break;
            }
            // "name:0;size" sorts name descending and size ascending; any nonzero number, even -1,
            // means ascending.
            ascending = *direction != 0;
        }
        terms.keys.push_back(parts[0]);
        terms.ascending.push_back(ascending);
    }
    return terms;
}

}  // namespace acd
