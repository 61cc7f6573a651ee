/*
 * Validates and compares the text parts of HTTP requests, and keeps header fields as a plain
 * vector of name and value pairs. Names are matched without regard to case by a linear search,
 * which setField relies on to avoid adding a second spelling of a name already there.
 */
#include "platform/linux/http_fields.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace zorvel::platform::http {

namespace {

// Spelled out as ASCII ranges so that the locale has no say, as it would with isalnum.
bool isTokenChar(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

bool isToken(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return isTokenChar(c); });
}

bool isSafeFieldValue(const std::string& value) {
    // The length is given because the NUL would otherwise end the literal after two characters.
    return value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

bool equalsNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

void setField(Fields& fields, const std::string& name, const std::string& value) {
    for (auto& field : fields) {
        if (equalsNoCase(field.first, name)) {
            // The first match takes the value and keeps its own spelling of the name.
            field.second = value;
            return;
        }
    }
    fields.emplace_back(name, value);
}

bool hasField(const Fields& fields, const std::string& name) {
    return std::any_of(fields.begin(), fields.end(), [&](const auto& field) { return equalsNoCase(field.first, name); });
}

Fields sortedCopy(const std::unordered_map<std::string, std::string>& map) {
    Fields fields(map.begin(), map.end());
    // Compares bytes, so upper case sorts before lower: "Z" precedes "a".
    std::sort(fields.begin(), fields.end());
    return fields;
}

Fields sortedCopy(std::unordered_map<std::string, std::string>&& map) {
    Fields fields;
    fields.reserve(map.size());
    while (!map.empty()) {
        // Keys inside a map are const; a node taken out of it lets the key be moved.
        auto node = map.extract(map.begin());
        fields.emplace_back(std::move(node.key()), std::move(node.mapped()));
    }
    std::sort(fields.begin(), fields.end());
    return fields;
}

bool containsNoCase(std::string_view text, std::string_view lowerNeedle) {
    if (lowerNeedle.size() > text.size()) return false;
    // With "ABC" and "bc", offset 0 fails and offset 1 matches. An empty needle matches at once.
    for (size_t at = 0; at + lowerNeedle.size() <= text.size(); ++at) {
        size_t i = 0;
        while (i < lowerNeedle.size() &&
               std::tolower(static_cast<unsigned char>(text[at + i])) == static_cast<unsigned char>(lowerNeedle[i])) {
            ++i;
        }
        if (i == lowerNeedle.size()) return true;
    }
    return false;
}

}  // namespace zorvel::platform::http
