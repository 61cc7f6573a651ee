/*
 * Splits a query or form body on the raw text and only then decodes each name and value, so an
 * escaped "%26" or "%3D" ends up inside a value and divides nothing.
 */
#include "tests/service/form_codec.h"

namespace quenrak::testservice {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string percentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // An escape needs two more characters: "%41" passes, as 2 < 3, and gives "A", while "%4"
        // is copied as it stands.
        if (c == '%' && i + 2 < text.size()) {
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>((hi << 4) | lo));
                i += 2;
                continue;
            }
        }
        out.push_back(plusIsSpace && c == '+' ? ' ' : c);
    }
    return out;
}

ParamList parseUrlEncoded(std::string_view text) {
    ParamList params;
    size_t start = 0;
    // With `<=` a start at the very end still gives a valid, empty pair; the step to size + 1 ends
    // the loop.
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view pair = text.substr(start, end - start);
        if (!pair.empty()) {
            const size_t eq = pair.find('=');
            if (eq == std::string_view::npos) {
                params.emplace_back(percentDecode(pair, true), std::string());
            } else {
                params.emplace_back(percentDecode(pair.substr(0, eq), true),
                                    percentDecode(pair.substr(eq + 1), true));
            }
        }
        start = end + 1;
    }
    return params;
}

}  // namespace quenrak::testservice
